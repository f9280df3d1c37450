#include "RenderFormats.h"

namespace MurelRender
{
namespace
{
// FLAC's middle compression level, the flac tool's own default: compression
// changes only the file's size, never the samples.
constexpr int flacCompressionLevel = 5;

std::unique_ptr<juce::AudioFormat> makeFormat (const FileFormat& format)
{
    const juce::String name (format.name);

    if (name == "WAV")
        return std::make_unique<juce::WavAudioFormat>();

    if (name == "AIFF")
        return std::make_unique<juce::AiffAudioFormat>();

#if JUCE_USE_FLAC
    if (name == "FLAC")
        return std::make_unique<juce::FlacAudioFormat>();
#endif

#if JUCE_USE_OGGVORBIS
    if (name == "Ogg Vorbis")
        return std::make_unique<juce::OggVorbisAudioFormat>();
#endif

    jassertfalse;
    return {};
}
} // namespace

const juce::Array<FileFormat>& fileFormats()
{
    // The framework writes AIFF and FLAC as integers only; WAV also takes 32-bit float.
    static const juce::Array<FileFormat> formats
    {
        FileFormat{"WAV", {"wav"}, {32, 24, 16}},
            FileFormat{"AIFF", {"aif", "aiff"}, {24, 16}},
#if JUCE_USE_FLAC
            FileFormat{"FLAC", {"flac"}, {24, 16}},
#endif
#if JUCE_USE_OGGVORBIS
            FileFormat{"Ogg Vorbis", {"ogg"}, {}},
#endif
    };

    return formats;
}

const FileFormat* fileFormatFor (const juce::File& file)
{
    for (const auto& format : fileFormats())
        for (const auto& extension : format.extensions)
            if (file.hasFileExtension (extension))
                return &format;

    return nullptr;
}

juce::String extensionList()
{
    juce::StringArray all;

    for (const auto& format : fileFormats())
        for (const auto& extension : format.extensions)
            all.add ("." + extension);

    return joinWithOr (all);
}

juce::String joinWithOr (juce::StringArray items)
{
    const auto last = items[items.size() - 1];
    items.remove (items.size() - 1);
    return items.isEmpty() ? last : items.joinIntoString (", ") + " or " + last;
}

void registerFormats (juce::AudioFormatManager& formats)
{
    auto first = true;

    for (const auto& format : fileFormats())
    {
        formats.registerFormat (makeFormat (format).release(), first);
        first = false;
    }
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& target,
                                                       std::unique_ptr<juce::OutputStream>& stream,
                                                       double sampleRate,
                                                       int numChannels,
                                                       int bits)
{
    const auto* fileFormat = fileFormatFor (target);

    if (fileFormat == nullptr)
        return {};

    const auto format = makeFormat (*fileFormat);
    const auto lossy = fileFormat->bitDepths.isEmpty();

    // A lossy format is asked for its best quality, at the depth it reports.
    const auto depth = lossy ? format->getPossibleBitDepths().getLast() : bits;
    const auto quality = lossy ? format->getQualityOptions().size() - 1 : flacCompressionLevel;

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(),
                                                                              sampleRate,
                                                                              static_cast<unsigned int> (numChannels),
                                                                              depth,
                                                                              {},
                                                                              quality));

    if (writer != nullptr)
        stream.release(); // the writer owns it now

    return writer;
}
} // namespace MurelRender
