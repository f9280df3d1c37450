#include "RenderFormats.h"

#include <cstring>

namespace MurelRender
{
namespace
{
// FLAC's middle compression level, the flac tool's own default: compression
// changes only the file's size, never the samples.
constexpr int flacCompressionLevel = 5;

// The header of a finished float WAV as the framework writes it when it
// writes no metadata: RIFF and WAVE, a JUNK chunk that keeps room for an RF64
// header, the 16-byte format chunk, then the data chunk's header.
constexpr int junkAt = 12, shortFormatAt = 72, dataAt = 96;
constexpr int frameworkJunkSize = 52, shortFormatSize = 16;

// The same bytes rewritten: a shorter JUNK chunk, the 18-byte format chunk
// (with its extension size, zero) and a fact chunk end where the data starts.
constexpr int newJunkSize = 38, floatFormatAt = junkAt + 8 + newJunkSize, floatFormatSize = 18;
constexpr int factAt = floatFormatAt + 8 + floatFormatSize;
static_assert (factAt + 12 == dataAt);

constexpr juce::uint16 waveFormatIeeeFloat = 3;

bool hasTag (const juce::uint8* bytes, int at, const char* tag) { return std::memcmp (bytes + at, tag, 4) == 0; }
juce::uint32 read32 (const juce::uint8* bytes, int at) { return juce::ByteOrder::littleEndianInt (bytes + at); }
juce::uint16 read16 (const juce::uint8* bytes, int at) { return juce::ByteOrder::littleEndianShort (bytes + at); }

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
        FileFormat{"WAV", {"wav"}, {32, 24, 16}}, FileFormat{"AIFF", {"aif", "aiff"}, {24, 16}},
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

std::unique_ptr<juce::AudioFormatWriter> createWriter (
    const juce::File& target, std::unique_ptr<juce::OutputStream>& stream, double sampleRate, int numChannels, int bits)
{
    const auto* fileFormat = fileFormatFor (target);

    if (fileFormat == nullptr)
        return {};

    const auto format = makeFormat (*fileFormat);
    const auto lossy = fileFormat->bitDepths.isEmpty();

    // A lossy format is asked for its best quality, at the depth it reports.
    const auto depth = lossy ? format->getPossibleBitDepths().getLast() : bits;
    const auto quality = lossy ? format->getQualityOptions().size() - 1 : flacCompressionLevel;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format
            ->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), depth, {}, quality));

    if (writer != nullptr)
        stream.release(); // the writer owns it now

    return writer;
}
juce::Result completeFloatWavHeader (const juce::File& file)
{
    juce::uint8 header[dataAt + 8] = {};

    {
        juce::FileInputStream in (file);

        if (in.failedToOpen())
            return juce::Result::fail (in.getStatus().getErrorMessage());

        if (in.read (header, sizeof (header)) != static_cast<int> (sizeof (header)))
            return juce::Result::ok(); // too short to be a file of that shape
    }

    const auto channels = read16 (header, shortFormatAt + 10);
    const auto blockAlign = read16 (header, shortFormatAt + 20);
    const auto isFrameworksFloatHeader =
        hasTag (header, 0, "RIFF") && hasTag (header, 8, "WAVE") && hasTag (header, junkAt, "JUNK")
        && read32 (header, junkAt + 4) == frameworkJunkSize && hasTag (header, shortFormatAt, "fmt ")
        && read32 (header, shortFormatAt + 4) == shortFormatSize
        && read16 (header, shortFormatAt + 8) == waveFormatIeeeFloat && read16 (header, shortFormatAt + 22) == 32
        && (channels == 1 || channels == 2) && blockAlign == channels * 4 && hasTag (header, dataAt, "data");

    if (! isFrameworksFloatHeader)
        return juce::Result::ok();

    juce::MemoryOutputStream rewritten;
    rewritten.write ("JUNK", 4);
    rewritten.writeInt (newJunkSize);
    rewritten.writeRepeatedByte (0, newJunkSize);

    rewritten.write ("fmt ", 4);
    rewritten.writeInt (floatFormatSize);
    rewritten.write (header + shortFormatAt + 8, shortFormatSize); // the format as it was
    rewritten.writeShort (0);                                      // no further extension

    rewritten.write ("fact", 4);
    rewritten.writeInt (4);
    rewritten.writeInt (static_cast<int> (read32 (header, dataAt + 4) / blockAlign)); // frames in the data chunk

    jassert (rewritten.getDataSize() == static_cast<size_t> (dataAt - junkAt));

    juce::FileOutputStream out (file);

    if (out.failedToOpen() || ! out.setPosition (junkAt) || ! out.write (rewritten.getData(), rewritten.getDataSize()))
        return juce::Result::fail ("cannot rewrite its header: " + out.getStatus().getErrorMessage());

    out.flush();

    if (out.getStatus().failed())
        return juce::Result::fail ("cannot rewrite its header: " + out.getStatus().getErrorMessage());

    return juce::Result::ok();
}
} // namespace MurelRender
