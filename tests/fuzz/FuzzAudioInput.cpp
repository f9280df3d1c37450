// Feeds arbitrary bytes to murel-render as its INPUT file, in every format it
// reads. Nothing may crash, hang or grow without bound; the length found must
// never exceed the header's claim nor, for the mapped formats, the file, and
// must read; a file found short must be refused, nothing written, and one that
// is not must render to exactly the samples it holds.
#include "HeldLength.h"
#include "RenderFormats.h"
#include "RenderOptions.h"
#include "ChunkSizes.h"
#include "Renderer.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
struct Fixture
{
    Fixture()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("murel-fuzz-audio-" + juce::String (getpid()));
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        MurelRender::registerFormats (formats);
    }


    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder;
    juce::AudioFormatManager formats;
};

// Inputs that hold more than this are read but not rendered: a few bytes of
// FLAC or Vorbis may rightly hold hours of silence.
constexpr juce::int64 maxRendered = 48000;
constexpr juce::int64 maxRead = 1 << 21;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed, as in the other targets: the framework's shutdown at
    // exit freed its singletons twice. Only the scratch folder goes.
    static auto& fixture = *new Fixture();
    static const auto cleanUp = std::atexit ([] { fixture.folder.deleteRecursively(); });
    juce::ignoreUnused (cleanUp);

    const auto input = fixture.folder.getChildFile ("in.audio");
    const auto output = fixture.folder.getChildFile ("out.wav");
    input.replaceWithData (data, size);
    output.deleteFile();

    // By content, as the renderer opens it: the file's own name has no extension.
    // A chunk longer than the file is refused before any reader sees it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        MurelRender::checkChunkSizes (input).wasOk()
            ? fixture.formats.createReaderFor (std::make_unique<juce::FileInputStream> (input))
            : nullptr);
    juce::AudioFormat* format = nullptr;

    for (int i = 0; reader != nullptr && i < fixture.formats.getNumKnownFormats(); ++i)
        if (fixture.formats.getKnownFormat (i)->getFormatName() == reader->getFormatName())
            format = fixture.formats.getKnownFormat (i);

    // What the renderer refuses before it measures or reads anything.
    if (reader == nullptr || format == nullptr || reader->lengthInSamples < 0 || reader->numChannels < 1
        || reader->numChannels > 2 || reader->bitsPerSample < 1 || reader->bitsPerSample > 32)
    {
        reader.reset();
        const auto outcome = MurelRender::render (
            MurelRender::parseArguments ({input.getFullPathName(), output.getFullPathName()}, fixture.folder).options);

        if (outcome.code != MurelRender::Outcome::failure || outcome.message.isEmpty() || output.exists())
            std::abort();

        return 0;
    }

    MurelRender::HeldLength length;

    if (MurelRender::HeldLength::measure (input, *format, *reader, length).failed())
        return 0;

    if (length.held < 0 || length.held > length.claimed || length.held > reader->lengthInSamples)
        std::abort();

    const auto mapped = std::unique_ptr<juce::MemoryMappedAudioFormatReader> (format->createMemoryMappedReader (input));

    if (mapped != nullptr && length.held * reader->numChannels * (reader->bitsPerSample / 8) > static_cast<juce::int64> (size))
        std::abort();

    // Everything held reads (a float file may rightly hold NaN: the gate takes it).
    juce::AudioBuffer<float> block (static_cast<int> (reader->numChannels), 4096);

    for (juce::int64 at = 0; at < juce::jmin (length.held, maxRead); at += block.getNumSamples())
    {
        const auto n = static_cast<int> (juce::jmin (static_cast<juce::int64> (block.getNumSamples()), length.held - at));

        if (! reader->read (&block, 0, n, at, true, true))
            std::abort();
    }

    if (length.claimed > maxRendered || ! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 384000.0))
        return 0;

    reader.reset();
    const auto parsed = MurelRender::parseArguments ({"--quiet", "--seed", "1", input.getFullPathName(), output.getFullPathName()},
                                                     fixture.folder);

    if (! parsed.ok())
        std::abort();

    const auto outcome = MurelRender::render (parsed.options);

    if (length.isShort())
    {
        if (outcome.code != MurelRender::Outcome::failure || ! outcome.message.contains ("is cut short")
            || output.exists())
            std::abort();
    }
    else if (outcome.code == MurelRender::Outcome::success)
    {
        std::unique_ptr<juce::AudioFormatReader> written (
            fixture.formats.createReaderFor (std::make_unique<juce::FileInputStream> (output)));

        if (written == nullptr || written->lengthInSamples != length.held)
            std::abort();
    }
    else if (outcome.message.isEmpty())
    {
        std::abort(); // every failure names its reason
    }

    return 0;
}
