#include "HeldLength.h"

#if JUCE_USE_FLAC
    #include <FLAC/stream_decoder.h>
#endif

#if JUCE_USE_OGGVORBIS
    #include <vorbis/vorbisfile.h>
#endif

namespace MurelRender
{
namespace
{
/** The data chunk as mapped: the mapping is cut at both ends of the file, and
    the reader's mapped section then runs between the whole frames there.
*/
juce::Result measureMapped (juce::MemoryMappedAudioFormatReader& mapped, HeldLength& result)
{
    result.claimed = mapped.lengthInSamples;

    // A mapping fails only where there is nothing to map: the data chunk
    // starts at or beyond the end of the file. A section that starts after
    // the first frame has a data chunk said to start before the file does.
    const auto section = mapped.mapEntireFile() ? mapped.getMappedSection() : juce::Range<juce::int64>();
    result.held = section.getStart() == 0 ? section.getEnd() : 0;
    return juce::Result::ok();
}

#if JUCE_USE_FLAC
struct FlacCount
{
    juce::int64 claimed = -1, decoded = 0;

    static FLAC__StreamDecoderWriteStatus
        write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* self)
    {
        static_cast<FlacCount*> (self)->decoded += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* self)
    {
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO && block->data.stream_info.total_samples > 0)
            static_cast<FlacCount*> (self)->claimed =
                static_cast<juce::int64> (block->data.stream_info.total_samples);
    }

    // Frames lost to damage are skipped, as the framework's reader skips them.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
};

/** Decodes as far as the reader would deliver, counting the frames' samples. */
juce::Result measureFlac (const juce::File& file, const juce::AudioFormatReader& reader, HeldLength& result)
{
    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return juce::Result::fail ("libFLAC could not make a decoder");

    FlacCount count;
    const auto status = FLAC__stream_decoder_init_file (decoder,
                                                        file.getFullPathName().toRawUTF8(),
                                                        FlacCount::write,
                                                        FlacCount::metadata,
                                                        FlacCount::error,
                                                        &count);

    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        FLAC__stream_decoder_delete (decoder);
        return juce::Result::fail (juce::String ("libFLAC cannot open it: ")
                                   + FLAC__StreamDecoderInitStatusString[status]);
    }

    const auto limit = reader.lengthInSamples;

    while (count.decoded < limit && FLAC__stream_decoder_process_single (decoder))
    {
        const auto state = FLAC__stream_decoder_get_state (decoder);

        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
            break;
    }

    FLAC__stream_decoder_delete (decoder);

    // Without a total in the header the framework counts the samples itself.
    result.claimed = count.claimed >= 0 ? count.claimed : limit;
    result.held = juce::jmin (count.decoded, limit);
    return juce::Result::ok();
}
#endif

#if JUCE_USE_OGGVORBIS
/** Decodes as the framework's reader does, which stops at the first read
    that brings nothing (the end, or a hole in the stream).
*/
juce::Result measureOgg (const juce::File& file, const juce::AudioFormatReader& reader, HeldLength& result)
{
    OggVorbis_File vorbis;

    if (const auto opened = ov_fopen (file.getFullPathName().toRawUTF8(), &vorbis); opened != 0)
        return juce::Result::fail ("libvorbisfile cannot open it (error " + juce::String (opened) + ")");

    const auto total = ov_pcm_total (&vorbis, -1);
    const auto limit = reader.lengthInSamples;
    juce::int64 decoded = 0;
    int section = 0;

    while (decoded < limit)
    {
        float** pcm = nullptr;
        const auto got = ov_read_float (&vorbis, &pcm, 4096, &section);

        if (got <= 0)
            break;

        decoded += got;
    }

    ov_clear (&vorbis);

    result.claimed = total >= 0 ? static_cast<juce::int64> (total) : limit;
    result.held = juce::jmin (decoded, limit);
    return juce::Result::ok();
}
#endif
} // namespace

juce::Result HeldLength::measure (const juce::File& file,
                                  juce::AudioFormat& format,
                                  const juce::AudioFormatReader& reader,
                                  HeldLength& result)
{
    result = {reader.lengthInSamples, 0};

    if (reader.lengthInSamples <= 0)
        return juce::Result::ok();

#if JUCE_USE_FLAC
    if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
        return measureFlac (file, reader, result);
#endif

#if JUCE_USE_OGGVORBIS
    if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
        return measureOgg (file, reader, result);
#endif

    // A header may give frames of less than a byte (four-bit mono, say), which
    // the framework's WAV and AIFF readers divide by: such a file holds nothing.
    if (reader.numChannels * reader.bitsPerSample / 8 == 0)
        return juce::Result::ok();

    if (std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));
        mapped != nullptr)
        return measureMapped (*mapped, result);

    return juce::Result::fail ("its " + format.getFormatName() + " data cannot be mapped to check its length");
}
} // namespace MurelRender
