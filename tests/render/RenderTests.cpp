#include "support/TestHelpers.h"

#include "ChunkPipeline.h"
#include "DemoSignal.h"
#include "support/HostileXml.h"
#include "RenderFormats.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "RunTrace.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace TestHelpers;

namespace
{
/** A scratch folder per test: the tool's files are written and read here. */
class RenderFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A name of its own: test programs run side by side, and a free name
        // picked by two of them at once would be one folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("murel-render-test-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    MurelRender::Options parse (const juce::StringArray& arguments) const
    {
        const auto parsed = MurelRender::parseArguments (arguments, folder);
        EXPECT_TRUE (parsed.ok()) << parsed.error;
        return parsed.options;
    }

    MurelRender::Outcome run (const juce::StringArray& arguments) const
    {
        return MurelRender::render (parse (arguments));
    }

    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;

        for (const auto& entry :
             juce::RangedDirectoryIterator (folder,
                                            false,
                                            "*",
                                            juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }

    juce::File folder;
};

struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bits = 0;
    bool floatingPoint = false;
};

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits = 32)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;

    // The framework's own writers, not the renderer's table: inputs must not
    // depend on the code under test.
    if (file.hasFileExtension ("wav"))
        format = std::make_unique<juce::WavAudioFormat>();
#if JUCE_USE_FLAC
    else if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
#endif
#if JUCE_USE_OGGVORBIS
    else if (file.hasFileExtension ("ogg"))
    {
        format = std::make_unique<juce::OggVorbisAudioFormat>();
        bits = 32; // the only depth its writer takes; the encoding is lossy anyway
    }
#endif
    else
        format = std::make_unique<juce::AiffAudioFormat>();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(),
                                 sampleRate,
                                 static_cast<unsigned int> (samples.getNumChannels()),
                                 bits,
                                 {},
                                 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

AudioFile readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    AudioFile result;

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return result;
    }

    result.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&result.samples, 0, result.samples.getNumSamples(), 0, true, true);
    result.sampleRate = reader->sampleRate;
    result.bits = static_cast<int> (reader->bitsPerSample);
    result.floatingPoint = reader->usesFloatingPointData;
    return result;
}

/** Loud noise bursts between near-silences, so the gate opens and closes. */
juce::AudioBuffer<float> burstyNoise (int channels, int samples, double sampleRate)
{
    juce::Random random (1234);
    const auto period = static_cast<int> (sampleRate * 0.4);

    return makeBuffer (channels,
                       samples,
                       [&] (int channel, int i)
                       {
                           const auto loud = (i + channel * period / 3) % period < period / 4;
                           return (random.nextFloat() * 2.0f - 1.0f) * (loud ? 0.5f : 0.002f);
                       });
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c),
                         b.getReadPointer (c),
                         sizeof (float) * static_cast<size_t> (a.getNumSamples()))
            != 0)
            return false;

    return true;
}

/** A WAV file's bytes as a writer that lies or fails might leave them: a
    plain 44-byte header, or an RF64 one, whose data chunk claims dataBytes
    whatever follows it, then frames of 16-bit samples.
*/
juce::MemoryBlock wavBytes (int channels, int frames, juce::int64 dataBytes, bool rf64 = false)
{
    juce::MemoryOutputStream data;

    for (int i = 0; i < frames * channels; ++i)
        data.writeShort (static_cast<short> ((i * 37) % 2000 - 1000));

    juce::MemoryOutputStream out;
    const auto fmtSize = 16;
    const auto bodySize = 4 + (rf64 ? 8 + 28 : 0) + 8 + fmtSize + 8 + static_cast<int> (data.getDataSize());
    out.write (rf64 ? "RF64" : "RIFF", 4);
    out.writeInt (rf64 ? -1 : bodySize);
    out.write ("WAVE", 4);

    if (rf64)
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (dataBytes + bodySize); // the RIFF size
        out.writeInt64 (dataBytes);
        out.writeInt64 (dataBytes / (2 * channels)); // the sample count
        out.writeInt (0);
    }

    out.write ("fmt ", 4);
    out.writeInt (fmtSize);
    out.writeShort (1); // integer PCM
    out.writeShort (static_cast<short> (channels));
    out.writeInt (44100);
    out.writeInt (44100 * 2 * channels);
    out.writeShort (static_cast<short> (2 * channels));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (rf64 ? -1 : static_cast<int> (static_cast<juce::uint32> (dataBytes)));
    out << data.getMemoryBlock();
    return out.getMemoryBlock();
}

/** An AIFF of nothing but its format chunk, at 8000 Hz. */
juce::MemoryBlock aiffHeader (int channels, int bits, int frames = 1000)
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (static_cast<short> (channels));
    comm.writeIntBigEndian (frames);
    comm.writeShortBigEndian (static_cast<short> (bits));
    comm.write ("\x40\x0b\xfa\x00\x00\x00\x00\x00\x00\x00", 10); // 8000 Hz, as an 80-bit float
    juce::MemoryOutputStream aiff;
    aiff.write ("FORM", 4);
    aiff.writeIntBigEndian (4 + 8 + static_cast<int> (comm.getDataSize()));
    aiff.write ("AIFFCOMM", 8);
    aiff.writeIntBigEndian (static_cast<int> (comm.getDataSize()));
    aiff << comm.getMemoryBlock();
    return aiff.getMemoryBlock();
}

/** The first bytes of a file, as a copy cut short in transfer would hold. */
void cutShort (const juce::File& from, const juce::File& to, size_t bytes)
{
    juce::MemoryBlock whole;
    ASSERT_TRUE (from.loadFileAsData (whole));
    ASSERT_GT (whole.getSize(), bytes);
    ASSERT_TRUE (to.replaceWithData (whole.getData(), bytes));
}
} // namespace

//==============================================================================
TEST (RenderOptions, GoodCommandLinesFillTheOptions)
{
    const auto cwd = juce::File::getSpecialLocation (juce::File::tempDirectory);

    const auto defaults = MurelRender::parseArguments ({"out.wav"}, cwd);
    ASSERT_TRUE (defaults.ok()) << defaults.error;
    EXPECT_TRUE (defaults.options.usesDemoSignal());
    EXPECT_EQ (defaults.options.output, cwd.getChildFile ("out.wav"));
    EXPECT_EQ (defaults.options.blockSize, 512);
    EXPECT_EQ (defaults.options.bits, 0);
    EXPECT_FALSE (defaults.options.frontier.has_value());
    EXPECT_FALSE (defaults.options.design.has_value());
    EXPECT_FALSE (defaults.options.tail || defaults.options.quiet || defaults.options.verbose || defaults.options.help);
    EXPECT_FALSE (defaults.options.seed.has_value());

    const auto full = MurelRender::parseArguments (
        {"--frontier",   "-60",          "--deviance=16", "--dissolve", "0.5",     "--design", "Dark",
         "--block-size", "65536",        "--bits",        "16",         "--tail",  "--quiet",  "--state",
         "a.state",      "--save-state", "b.state",       "--plot",     "run.png", "in.aiff",  "sub/out.aif"},
        cwd);
    ASSERT_TRUE (full.ok()) << full.error;
    const auto& o = full.options;
    EXPECT_EQ (o.input, cwd.getChildFile ("in.aiff"));
    EXPECT_EQ (o.output, cwd.getChildFile ("sub/out.aif"));
    EXPECT_FLOAT_EQ (*o.frontier, -60.0f);
    EXPECT_FLOAT_EQ (*o.deviance, 16.0f);
    EXPECT_FLOAT_EQ (*o.dissolve, 0.5f);
    EXPECT_EQ (*o.design, DesignMode::Dark);
    EXPECT_EQ (o.blockSize, 65536);
    EXPECT_EQ (o.bits, 16);
    EXPECT_TRUE (o.tail && o.quiet);
    EXPECT_EQ (o.stateFile, cwd.getChildFile ("a.state"));
    EXPECT_EQ (o.saveStateFile, cwd.getChildFile ("b.state"));
    EXPECT_EQ (o.plotFile, cwd.getChildFile ("run.png"));

    // "--" ends the options, so a file may start with a dash; the last value of a repeated flag wins.
    const auto dashed =
        MurelRender::parseArguments ({"--frontier", "6", "--frontier", "-3.5", "--", "-in.wav", "-out.wav"}, cwd);
    ASSERT_TRUE (dashed.ok()) << dashed.error;
    EXPECT_FLOAT_EQ (*dashed.options.frontier, -3.5f);
    EXPECT_EQ (dashed.options.input, cwd.getChildFile ("-in.wav"));

    const auto help = MurelRender::parseArguments ({"--help"}, cwd);
    EXPECT_TRUE (help.ok() && help.options.help);

    // Seeds from 0 to the largest one the drift can tell apart.
    for (const auto seed : {juce::int64{0}, juce::int64{42}, MurelRender::maxSeed})
    {
        const auto seeded = MurelRender::parseArguments ({"--verbose", "--seed", juce::String (seed), "out.wav"}, cwd);
        ASSERT_TRUE (seeded.ok()) << seeded.error;
        EXPECT_EQ (seeded.options.seed, seed);
        EXPECT_TRUE (seeded.options.verbose);
    }

    EXPECT_EQ (MurelRender::parseArguments ({"--seed=007", "out.wav"}, cwd).options.seed, 7);
}

TEST (RenderOptions, BadCommandLinesAreRefusedWithTheReason)
{
    struct Row
    {
        juce::StringArray arguments;
        const char* expected;
    };

    const Row rows[] = {
        {{"--frontier", "6.1", "o.wav"}, "--frontier must be between -60 and 6 dB, got 6.1"},
        {{"--frontier", "-60.01", "o.wav"}, "--frontier must be between -60 and 6 dB"},
        {{"--deviance", "0.9", "o.wav"}, "--deviance must be between 1 and 16, got 0.9"},
        {{"--dissolve=5.01", "o.wav"}, "--dissolve must be between 0.5 and 5 s"},
        {{"--dissolve", "abc", "o.wav"}, "--dissolve needs a number, got 'abc'"},
        {{"--frontier", "", "o.wav"}, "--frontier needs a number"},
        {{"--frontier", "nan", "o.wav"}, "needs a number"},
        {{"--deviance", "inf", "o.wav"}, "needs a number"},
        {{"--deviance", "2x", "o.wav"}, "needs a number"},
        {{"--deviance", " 2", "o.wav"}, "needs a number"},
        {{"--deviance", "0x2", "o.wav"}, "needs a number"},
        {{"--bogus", "o.wav"}, "unknown option '--bogus'"},
        {{"-x", "o.wav"}, "unknown option '-x'"},
        {{"o.wav", "--frontier"}, "missing value after --frontier"},
        {{"--design", "grey", "o.wav"}, "--design must be light or dark, got 'grey'"},
        {{"--block-size", "0", "o.wav"}, "--block-size must be a whole number from 1 to 65536"},
        {{"--block-size", "65537", "o.wav"}, "--block-size must be"},
        {{"--block-size", "12.5", "o.wav"}, "--block-size must be"},
        {{"--block-size", "-4", "o.wav"}, "--block-size must be"},
        {{"--bits", "8", "o.wav"}, "--bits must be 16, 24 or 32"},
        {{"--bits", "32", "o.aiff"}, "AIFF output takes --bits 16 or 24"},
        {{"--tail=yes", "o.wav"}, "--tail takes no value"},
        {{"--plot", "run.jpg", "o.wav"}, "must end in .png"},
        {{"--state", "", "o.wav"}, "--state needs a file name"},
        {{"--seed", "-1", "o.wav"}, "--seed must be a whole number from 0 to 281474976710655, got '-1'"},
        {{"--seed", "281474976710656", "o.wav"}, "--seed must be a whole number"},
        {{"--seed", "99999999999999999999999", "o.wav"}, "--seed must be a whole number"},
        {{"--seed", "+5", "o.wav"}, "--seed must be a whole number"},
        {{"--seed", "1e3", "o.wav"}, "--seed must be a whole number"},
        {{"--seed", "12.0", "o.wav"}, "--seed must be a whole number"},
        {{"--seed", " 7", "o.wav"}, "--seed must be a whole number"},
        {{"--seed", "0x10", "o.wav"}, "--seed must be a whole number"},
        {{"--seed=", "o.wav"}, "--seed must be a whole number"},
        {{"o.wav", "--seed"}, "missing value after --seed"},
        {{"--quiet", "--verbose", "o.wav"}, "--quiet and --verbose contradict each other"},
        {{"--verbose=1", "o.wav"}, "--verbose takes no value"},
        {{}, "missing OUTPUT"},
        {{"--tail"}, "missing OUTPUT"},
        {{"a.wav", "b.wav", "c.wav"}, "too many files"},
        {{"o.mp3"}, "OUTPUT must end in .wav, .aif, .aiff"},
        {{"in.wav", "o"}, "OUTPUT must end in"},
        {{"--plot", "x.png", "--save-state", "x.png", "o.wav"},
         "the --save-state file and the --plot file are the same file"},
        {{"--save-state", "in.wav", "in.wav", "o.wav"}, "refusing to overwrite INPUT"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.arguments.joinIntoString (" "));
        const auto parsed =
            MurelRender::parseArguments (row.arguments, juce::File::getSpecialLocation (juce::File::tempDirectory));
        EXPECT_FALSE (parsed.ok());
        EXPECT_TRUE (parsed.error.contains (row.expected)) << parsed.error;
    }
}

TEST_F (RenderFiles, RefusesToWriteOverItsInputByAnyName)
{
    writeAudio (file ("in.wav"), burstyNoise (1, 1000, 44100.0), 44100.0);
    ASSERT_TRUE (file ("sub").createDirectory());
    ASSERT_EQ (symlink (file ("in.wav").getFullPathName().toRawUTF8(), file ("link.wav").getFullPathName().toRawUTF8()),
               0);
    ASSERT_EQ (link (file ("in.wav").getFullPathName().toRawUTF8(), file ("hard.wav").getFullPathName().toRawUTF8()),
               0);
    const auto before = file ("in.wav").loadFileAsString();

    for (const auto* output : {"in.wav", "sub/../in.wav", "./in.wav", "link.wav", "hard.wav"})
    {
        SCOPED_TRACE (output);
        const auto parsed = MurelRender::parseArguments ({"in.wav", output}, folder);
        EXPECT_FALSE (parsed.ok());
        EXPECT_TRUE (parsed.error.contains ("refusing to overwrite INPUT")) << parsed.error;
    }

    // Reading through the link is fine; only writing onto the input is not.
    EXPECT_TRUE (MurelRender::parseArguments ({"link.wav", "out.wav"}, folder).ok());
    EXPECT_EQ (file ("in.wav").loadFileAsString(), before);
}

TEST_F (RenderFiles, RenderingAFileEqualsRunningTheProcessorBlockByBlock)
{
    constexpr double rate = 44100.0;
    // The file's length is not a multiple of the block: the last block is short.
    // It is long enough for the renderer's chunks to be reused several times.
    constexpr int blockSize = 300;
    const auto input = burstyNoise (2, 4 * 44100 + 123, rate);
    writeAudio (file ("in.wav"), input, rate);

    const auto outcome = run ({"--frontier",
                               "-20",
                               "--deviance",
                               "3",
                               "--dissolve",
                               "0.8",
                               "--design",
                               "light",
                               "--block-size",
                               juce::String (blockSize),
                               "in.wav",
                               "out.wav"});
    ASSERT_EQ (outcome.code, MurelRender::Outcome::success) << outcome.message;

    MurelAudioProcessor processor;
    setParameter (processor, KelParameters::frontier.id, -20.0f);
    setParameter (processor, KelParameters::deviance.id, 3.0f);
    setParameter (processor, KelParameters::dissolve.id, 0.8f);
    processor.prepareToPlay (rate, blockSize);
    auto expected = input;

    for (int start = 0; start < expected.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, expected.getNumSamples() - start);
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, length);
        process (processor, block);
    }

    const auto written = readAudio (file ("out.wav"));
    EXPECT_TRUE (written.floatingPoint);
    EXPECT_EQ (written.bits, 32);
    EXPECT_TRUE (sameSamples (written.samples, expected));
    EXPECT_FALSE (sameSamples (written.samples, input)); // the gate did something
    EXPECT_EQ (filesInFolder(), juce::StringArray ({"in.wav", "out.wav"}));
}

TEST_F (RenderFiles, OutputKeepsTheInputsRateAndChannels)
{
    struct Row
    {
        int channels;
        double rate;
        const char* input;
        const char* output;
        const char* bits; // empty: the format's default
        int expectedBits;
        bool expectedFloat;
    };

    const Row rows[] = {
        {1, 22050.0, "mono.wav", "mono-out.aiff", "", 24, false},
        {2, 96000.0, "stereo.aif", "stereo-out.wav", "", 32, true},
        {1, 48000.0, "mono16.aiff", "mono16-out.wav", "16", 16, false},
        {2, 44100.0, "stereo24.wav", "stereo24-out.wav", "24", 24, false},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.input);
        const auto length = static_cast<int> (row.rate * 0.3) + 7;
        writeAudio (file (row.input), burstyNoise (row.channels, length, row.rate), row.rate, 24);

        juce::StringArray arguments{"--block-size", "1000", row.input, row.output};

        if (juce::String (row.bits).isNotEmpty())
        {
            arguments.insert (0, "--bits");
            arguments.insert (1, row.bits);
        }

        const auto outcome = run (arguments);
        ASSERT_EQ (outcome.code, MurelRender::Outcome::success) << outcome.message;

        const auto written = readAudio (file (row.output));
        EXPECT_EQ (written.samples.getNumChannels(), row.channels);
        EXPECT_EQ (written.samples.getNumSamples(), length);
        EXPECT_DOUBLE_EQ (written.sampleRate, row.rate);
        EXPECT_EQ (written.bits, row.expectedBits);
        EXPECT_EQ (written.floatingPoint, row.expectedFloat);
        EXPECT_GT (written.samples.getMagnitude (0, length), 0.01f);
    }
}

TEST_F (RenderFiles, FailedRunsLeaveAnExistingOutputUntouched)
{
    writeAudio (file ("good.wav"), burstyNoise (2, 4410, 44100.0), 44100.0);
    writeAudio (file ("surround.wav"), burstyNoise (3, 4410, 44100.0), 44100.0);
    file ("text.wav").replaceWithText ("this is not audio");
    // The channel count is 16 bits: 65535, which the framework reads as -1.
    auto many = wavBytes (1, 0, 0);
    static_cast<juce::uint8*> (many.getData())[22] = 0xff;
    static_cast<juce::uint8*> (many.getData())[23] = 0xff;
    file ("many.wav").replaceWithData (many.getData(), many.getSize());
    const auto deep = aiffHeader (2, 63719);
    file ("deep.aiff").replaceWithData (deep.getData(), deep.getSize());
    {
        juce::FileOutputStream huge (file ("huge.state"));
        huge.write ("VC2!", 4);
        huge.writeRepeatedByte (' ', (4 << 20) - 3);
    }
    file ("garbage.state").replaceWithText ("VC2! but not really a state");
    ASSERT_TRUE (file ("folder.wav").createDirectory());

    // A blob that unwraps but belongs to someone else.
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("otherplugin"), foreign);
    file ("foreign.state").replaceWithData (foreign.getData(), foreign.getSize());

    // Blobs the framework's own reader would overrun or recurse on until the stack runs out.
    const auto writeBlob = [this] (const char* name, const juce::String& text, const char* rawTail)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        const auto utf8 = text.toUTF8();
        const auto tailLength = std::strlen (rawTail);
        out.writeInt (static_cast<int> (utf8.sizeInBytes() - 1 + tailLength));
        out.write (utf8.getAddress(), utf8.sizeInBytes() - 1);
        out.write (rawTail, tailLength);
        file (name).replaceWithData (out.getData(), out.getDataSize());
    };
    writeBlob ("truncated-utf8.state", "<murelparameters windowWidth=\"300\">", "\xe2\x82");
    writeBlob ("deep.state", "<murelparameters>" + juce::String::repeatedString ("<a>", 200000), "");

    struct Row
    {
        juce::StringArray arguments;
        const char* expected;
    };

    const Row rows[] = {
        {{"text.wav", "out.wav"}, "is not a WAV, AIFF"},
        {{"missing.wav", "out.wav"}, "does not exist"},
        {{"folder.wav", "out.wav"}, "is a folder"},
        {{"surround.wav", "out.wav"}, "has 3 channels; only mono or stereo"},
        {{"many.wav", "out.wav"}, "has 65535 channels; only mono or stereo"},
        // Frames larger than the framework's reading buffer, which then reads nothing for ever.
        {{"deep.aiff", "out.wav"}, "has 63719-bit samples; only 1 to 32 bits can be read"},
        {{"--state", "garbage.state", "good.wav", "out.wav"}, "is not a Murel plug-in state"},
        {{"--state", "foreign.state", "good.wav", "out.wav"}, "is not a Murel plug-in state"},
        {{"--state", "absent.state", "good.wav", "out.wav"}, "does not exist"},
        // A device never ends, and a state is never that large.
        {{"--state", "/dev/zero", "good.wav", "out.wav"}, "'/dev/zero' is not a Murel plug-in state: it is not a regular file"},
        {{"--state", "huge.state", "good.wav", "out.wav"}, "it is larger than 4 MiB, far larger than any state"},
        {{"--state", "truncated-utf8.state", "good.wav", "out.wav"}, "is not a Murel plug-in state"},
        {{"--state", "deep.state", "good.wav", "out.wav"}, "is not a Murel plug-in state"},
        // Named as the user gave them, not by the temporary files they are written through.
        {{"--plot", "no-such-folder/run.png", "good.wav", "out.wav"}, "cannot write the --plot file '"},
        {{"--plot", "no-such-folder/run.png", "good.wav", "out.wav"},
         "no-such-folder/run.png': its folder does not exist"},
        {{"--save-state", "no-such-folder/run.state", "good.wav", "out.wav"}, "cannot write the --save-state file '"},
        {{"good.wav", "no-such-folder/out.wav"}, "cannot write OUTPUT '"},
        {{"good.wav", "no-such-folder/out.wav"}, "no-such-folder/out.wav': its folder does not exist"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.arguments.joinIntoString (" "));
        file ("out.wav").replaceWithText ("precious");
        const auto before = filesInFolder();

        const auto outcome = run (row.arguments);
        EXPECT_EQ (outcome.code, MurelRender::Outcome::failure);
        EXPECT_TRUE (outcome.message.contains (row.expected)) << outcome.message;
        EXPECT_EQ (file ("out.wav").loadFileAsString(), "precious");
        EXPECT_EQ (filesInFolder(), before); // no temporary left behind
    }
}

TEST_F (RenderFiles, HostileStateFilesAreRefusedBeforeAnythingIsRendered)
{
    writeAudio (file ("good.wav"), burstyNoise (2, 4410, 44100.0), 44100.0);

    for (const auto& document : HostileXml::documents ("<murelparameters windowWidth=\"345\" designMode=\"Dark\">",
                                                       "</murelparameters>",
                                                       "<PARAM id=\"deviance\" value=\"9.0\"/>"))
    {
        SCOPED_TRACE (document.name);
        juce::MemoryOutputStream blob;
        blob.write ("VC2!", 4);
        blob.writeInt (static_cast<int> (document.bytes.size()));
        blob.write (document.bytes.data(), document.bytes.size());
        blob.writeByte (0);
        ASSERT_TRUE (file ("hostile.state").replaceWithData (blob.getData(), blob.getDataSize()));

        const auto outcome = run ({"--state", "hostile.state", "good.wav", "out.wav"});
        EXPECT_EQ (outcome.code, MurelRender::Outcome::failure);
        EXPECT_TRUE (outcome.message.contains ("is not a Murel plug-in state")) << outcome.message;
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

TEST_F (RenderFiles, LV2StatesWithADamagedByteCountAreRefusedWithTheReason)
{
    writeAudio (file ("good.wav"), burstyNoise (2, 4410, 44100.0), 44100.0);
    MurelAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto characters = blob.toBase64Encoding().fromFirstOccurrenceOf (".", true, false);

    const auto stateFile = [&] (const juce::String& count)
    {
        return "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n<> state:state [ <" JucePlugin_LV2URI
               ":StateString> \""
               + count + characters + "\" ] .\n";
    };

    // One edited character in a session: the framework's reader asked for
    // every byte there is and the renderer stopped with "std::bad_alloc".
    const std::pair<const char*, const char*> rows[] = {
        {"-1", "its byte count \"-1\" is not a plain whole number"},
        {"-2147483648", "is not a plain whole number"},
        {"4294967295", "its byte count 4294967295 is far more than any state"},
        {"2147483647", "its byte count says 2147483647 bytes"},
    };

    for (const auto& [count, reason] : rows)
    {
        SCOPED_TRACE (count);
        ASSERT_TRUE (file ("damaged.ttl").replaceWithText (stateFile (count)));
        const auto outcome = run ({"--state", "damaged.ttl", "good.wav", "out.wav"});
        EXPECT_EQ (outcome.code, MurelRender::Outcome::failure);
        EXPECT_TRUE (outcome.message.contains ("is not a Murel plug-in state: its " JucePlugin_LV2URI
                                               ":StateString is not in the framework's base64: "))
            << outcome.message;
        EXPECT_TRUE (outcome.message.contains (reason)) << outcome.message;
        EXPECT_FALSE (file ("out.wav").exists());
    }

    // The same file with the right count is a state.
    ASSERT_TRUE (file ("sound.ttl").replaceWithText (stateFile (juce::String (blob.getSize()))));
    EXPECT_EQ (run ({"--state", "sound.ttl", "good.wav", "out.wav"}).code, MurelRender::Outcome::success);
}

TEST_F (RenderFiles, TailAppendsTheReleaseTimeOfSilence)
{
    constexpr double rate = 44100.0;
    constexpr int length = 10000;
    writeAudio (file ("in.wav"), burstyNoise (2, length, rate), rate);

    ASSERT_EQ (run ({"--dissolve", "2.3", "in.wav", "plain.wav"}).code, MurelRender::Outcome::success);
    ASSERT_EQ (run ({"--dissolve", "2.3", "--tail", "in.wav", "tail.wav"}).code, MurelRender::Outcome::success);

    const auto plain = readAudio (file ("plain.wav"));
    const auto tail = readAudio (file ("tail.wav"));
    EXPECT_EQ (plain.samples.getNumSamples(), length);
    ASSERT_EQ (tail.samples.getNumSamples(), length + 101430); // 2.3 s at 44.1 kHz

    // Up to the last full block both runs saw the same blocks; the block that
    // holds the input's end differs, as its silent part is measured too.
    const auto sharedBlocks = (length / 512) * 512;

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (plain.samples.getReadPointer (c),
                                tail.samples.getReadPointer (c),
                                sizeof (float) * sharedBlocks),
                   0);

    // The tail carries the filter's ring-out, then silence.
    EXPECT_GT (tail.samples.getMagnitude (length, 50), 0.0f);
    EXPECT_FLOAT_EQ (tail.samples.getMagnitude (tail.samples.getNumSamples() - 1000, 1000), 0.0f);
}

TEST_F (RenderFiles, SavedStateRestoresTheRunAndExplicitValuesWin)
{
    const auto first = run ({"--frontier",
                             "-17.3",
                             "--deviance",
                             "5.5",
                             "--dissolve",
                             "3.2",
                             "--design",
                             "dark",
                             "--save-state",
                             "run.state",
                             "--block-size",
                             "4096",
                             "demo.wav"});
    ASSERT_EQ (first.code, MurelRender::Outcome::success) << first.message;

    auto values = [] (MurelAudioProcessor& p)
    {
        return std::array<float, 3>{p.getParameterTree().getRawParameterValue (KelParameters::frontier.id)->load(),
                                    p.getParameterTree().getRawParameterValue (KelParameters::deviance.id)->load(),
                                    p.getParameterTree().getRawParameterValue (KelParameters::dissolve.id)->load()};
    };

    MurelAudioProcessor restored;
    ASSERT_TRUE (MurelRender::configureProcessor (restored, parse ({"--state", "run.state", "x.wav"})).wasOk());
    EXPECT_EQ (values (restored), (std::array<float, 3>{-17.3f, 5.5f, 3.2f}));
    EXPECT_EQ (restored.getDesignMode(), DesignMode::Dark);
    EXPECT_TRUE (soundsDark (restored));

    MurelAudioProcessor overridden;
    ASSERT_TRUE (MurelRender::configureProcessor (
                     overridden,
                     parse ({"--state", "run.state", "--frontier", "2", "--design", "light", "x.wav"}))
                     .wasOk());
    EXPECT_EQ (values (overridden), (std::array<float, 3>{2.0f, 5.5f, 3.2f}));
    EXPECT_EQ (overridden.getDesignMode(), DesignMode::Light);
    EXPECT_FALSE (soundsDark (overridden));

    // The startup settings' design never leaks into a render without a state.
    MurelAudioProcessor fresh;
    fresh.setDesignMode (DesignMode::Dark);
    ASSERT_TRUE (MurelRender::configureProcessor (fresh, parse ({"x.wav"})).wasOk());
    EXPECT_EQ (fresh.getDesignMode(), DesignMode::Light);
    EXPECT_FALSE (soundsDark (fresh));

    // A second run from the saved state saves the same state again.
    ASSERT_EQ (run ({"--state", "run.state", "--save-state", "again.state", "demo2.wav"}).code,
               MurelRender::Outcome::success);
    EXPECT_EQ (file ("again.state").loadFileAsString(), file ("run.state").loadFileAsString());
}

TEST_F (RenderFiles, PlotIsAPictureOfTheRun)
{
    writeAudio (file ("mono.wav"), burstyNoise (1, 30000, 44100.0), 44100.0);
    ASSERT_EQ (run ({"--plot", "stereo.png", "demo.wav"}).code, MurelRender::Outcome::success);
    ASSERT_EQ (run ({"--plot", "mono.png", "mono.wav", "out.wav"}).code, MurelRender::Outcome::success);

    const auto stereo = juce::ImageFileFormat::loadFrom (file ("stereo.png"));
    const auto mono = juce::ImageFileFormat::loadFrom (file ("mono.png"));
    ASSERT_TRUE (stereo.isValid() && mono.isValid());
    EXPECT_EQ (stereo.getWidth(), mono.getWidth());
    EXPECT_LT (mono.getHeight(), stereo.getHeight()); // one waveform panel fewer
}

TEST_F (RenderFiles, ADarkRenderIsRepeatedExactlyFromItsSeed)
{
    constexpr double rate = 44100.0;
    writeAudio (file ("in.wav"), burstyNoise (2, 2 * 44100, rate), rate);

    auto dark = [this] (const char* output, std::optional<juce::int64> seed)
    {
        juce::StringArray arguments{"--design", "dark", "--frontier", "-30", "in.wav", output};

        if (seed.has_value())
            arguments.insert (0, "--seed=" + juce::String (*seed));

        const auto outcome = run (arguments);
        EXPECT_EQ (outcome.code, MurelRender::Outcome::success) << outcome.message;
        return std::make_pair (readAudio (file (output)).samples, outcome.seed);
    };

    const auto [first, firstSeed] = dark ("a.wav", 7);
    const auto [again, againSeed] = dark ("b.wav", 7);
    const auto [other, otherSeed] = dark ("c.wav", 8);
    EXPECT_EQ (firstSeed, 7);
    EXPECT_TRUE (sameSamples (first, again));
    EXPECT_FALSE (sameSamples (first, other));

    // Without --seed the run draws one, and reports the one that repeats it.
    const auto [drawn, drawnSeed] = dark ("d.wav", std::nullopt);
    const auto [repeated, repeatedSeed] = dark ("e.wav", drawnSeed);
    EXPECT_TRUE (drawnSeed >= 0 && drawnSeed <= MurelRender::maxSeed);
    EXPECT_TRUE (sameSamples (drawn, repeated));
    EXPECT_NE (dark ("f.wav", std::nullopt).second, drawnSeed);

    // The seed is the processor's own: the plug-in built with it plays the same.
    MurelAudioProcessor processor (7);
    processor.setDesignMode (DesignMode::Dark);
    setParameter (processor, KelParameters::frontier.id, -30.0f);
    processor.prepareToPlay (rate, 512);
    auto expected = readAudio (file ("in.wav")).samples;

    for (int start = 0; start < expected.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(),
                                        2,
                                        start,
                                        juce::jmin (512, expected.getNumSamples() - start));
        process (processor, block);
    }

    EXPECT_TRUE (sameSamples (first, expected));
}

TEST_F (RenderFiles, IntegerOutputWarnsOfClippedSamples)
{
    constexpr double rate = 44100.0;
    constexpr int length = 20000;

    // Twice full scale in a float file; the gate wide open lets most of it through.
    juce::Random random (99);
    writeAudio (file ("hot.wav"),
                makeBuffer (2, length, [&] (int, int) { return (random.nextFloat() * 2.0f - 1.0f) * 2.0f; }),
                rate);
    writeAudio (file ("fine.wav"), burstyNoise (2, length, rate), rate);

    const auto floatRun = run ({"--frontier", "-60", "hot.wav", "float.wav"});
    ASSERT_EQ (floatRun.code, MurelRender::Outcome::success) << floatRun.message;
    EXPECT_TRUE (floatRun.warnings.isEmpty()) << floatRun.warnings.joinIntoString ("\n");

    // What the warnings must report, counted in the float output that kept it all.
    const auto kept = readAudio (file ("float.wav")).samples;
    int beyond = 0;
    float peak = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            if (std::abs (kept.getSample (c, i)) > 1.0f)
            {
                ++beyond;
                peak = juce::jmax (peak, std::abs (kept.getSample (c, i)));
            }

    ASSERT_GT (beyond, 100);
    const auto expectedCount = juce::String (beyond) + " samples beyond full scale clipped";
    const auto expectedPeak = "(peak +" + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS)";

    struct Row
    {
        juce::StringArray options;
        const char* output;
        const char* advice;
    };

    const Row rows[] = {
        {{"--bits", "16"}, "out16.wav", "--bits 32 writes a float WAV that keeps them, or lower the input's level"},
        {{"--bits", "24"}, "out24.wav", "--bits 32 writes a float WAV"},
        {{}, "out.aiff", "a .wav OUTPUT with --bits 32 (float) keeps them"},
#if JUCE_USE_FLAC
        {{"--bits", "16"}, "out.flac", "a .wav OUTPUT with --bits 32 (float) keeps them"},
#endif
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.output);
        auto arguments = row.options;
        arguments.addArray (juce::StringArray{"--frontier", "-60", "hot.wav", row.output});
        const auto outcome = run (arguments);
        ASSERT_EQ (outcome.code, MurelRender::Outcome::success) << outcome.message;
        ASSERT_EQ (outcome.warnings.size(), 1) << outcome.warnings.joinIntoString ("\n");

        const auto& warning = outcome.warnings[0];
        EXPECT_TRUE (warning.startsWith (expectedCount)) << warning;
        EXPECT_TRUE (warning.contains (expectedPeak)) << warning << " vs " << expectedPeak;
        EXPECT_TRUE (warning.contains (row.advice)) << warning;
        EXPECT_TRUE (warning.contains (file (row.output).getFullPathName())) << warning;
    }

    // Within full scale, integer output is quiet.
    const auto fine = run ({"--bits", "16", "fine.wav", "fine16.wav"});
    EXPECT_TRUE (fine.warnings.isEmpty()) << fine.warnings.joinIntoString ("\n");
}

TEST_F (RenderFiles, AnEmptyInputWarnsThatTheOutputIsEmpty)
{
    writeAudio (file ("empty.wav"), juce::AudioBuffer<float> (2, 0), 44100.0);

    const auto plain = run ({"--plot", "empty.png", "empty.wav", "out.wav"});
    ASSERT_EQ (plain.code, MurelRender::Outcome::success) << plain.message;
    ASSERT_EQ (plain.warnings.size(), 1);
    EXPECT_TRUE (plain.warnings[0].contains ("empty.wav' holds no samples: OUTPUT")) << plain.warnings[0];
    EXPECT_TRUE (plain.warnings[0].endsWith ("out.wav' is empty")) << plain.warnings[0];
    EXPECT_EQ (readAudio (file ("out.wav")).samples.getNumSamples(), 0);
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file ("empty.png")).isValid());

    const auto tail = run ({"--tail", "--dissolve", "1", "empty.wav", "tail.wav"});
    ASSERT_EQ (tail.warnings.size(), 1);
    EXPECT_TRUE (tail.warnings[0].endsWith ("tail.wav' holds only the tail's silence")) << tail.warnings[0];
    EXPECT_EQ (readAudio (file ("tail.wav")).samples.getNumSamples(), 44100);
}

TEST_F (RenderFiles, InputsHoldingLessThanTheyClaimAreRefusedWithBothLengths)
{
    const auto save = [this] (const char* name, const juce::MemoryBlock& bytes)
    { ASSERT_TRUE (file (name).replaceWithData (bytes.getData(), bytes.getSize())); };

    // A header claiming 4e9 bytes on a 500-byte file, one cut after 5000
    // bytes of 6 s, and an RF64 header claiming 2^62 bytes.
    save ("forged.wav", wavBytes (1, 228, 4000000000LL));
    save ("whole.wav", wavBytes (1, 6 * 44100, 6 * 44100 * 2));
    cutShort (file ("whole.wav"), file ("cut.wav"), 5000);
    save ("forged-rf64.wav", wavBytes (2, 100, juce::int64 (1) << 62, true));
    writeAudio (file ("whole.aiff"), burstyNoise (2, 44100, 44100.0), 44100.0, 16);
    cutShort (file ("whole.aiff"), file ("cut.aiff"), 20000);

    // Four-bit mono, with no sound chunk: the framework's reader divides by its frame's whole bytes, none.
    save ("four-bit.aiff", aiffHeader (1, 4));

    // A sound chunk whose offset, read as signed, puts the samples 14.8 MB
    // before the file's start, and the claimed 16 MB of them into it.
    {
        juce::MemoryOutputStream aiff;
        aiff << aiffHeader (2, 16, 4000000);
        aiff.write ("SSND", 4);
        aiff.writeIntBigEndian (0x00feffff);
        aiff.writeIntBigEndian (static_cast<int> (0xff1dd436u));
        aiff.writeIntBigEndian (0);
        aiff.writeRepeatedByte (0x11, 64);
        auto bytes = aiff.getMemoryBlock();
        const auto formSize = juce::ByteOrder::swapIfLittleEndian (static_cast<juce::uint32> (bytes.getSize() - 8));
        bytes.copyFrom (&formSize, 4, 4);
        save ("before-start.aiff", bytes);
    }

    // A sampler chunk claiming 1.2 GB in a 74-byte WAV: the framework's reader
    // allocated it and walked it for minutes.
    {
        juce::MemoryOutputStream wav;
        wav.write ("RIFF", 4);
        wav.writeInt (66);
        wav.write ("WAVE", 4);
        wav.write ("smpl", 4);
        wav.writeInt (0x4b4e554a);
        wav.writeRepeatedByte (0, 54);
        save ("huge-chunk.wav", wav.getMemoryBlock());
    }

    struct Row
    {
        const char* input;
        const char* expected;
    };

    std::vector<Row> rows = {
        {"huge-chunk.wav", "is cut short: its 'smpl' chunk claims 1263424842 bytes, more than the 54 left in the file"},
        {"forged.wav", "holds 228 samples (0.01 s) of the 2000000000 samples (45351.47 s) its header claims"},
        {"cut.wav", "holds 2478 samples (0.06 s) of the 264600 samples (6.00 s) its header claims"},
        {"forged-rf64.wav", "holds 100 samples (0.00 s) of the 1152921504606846976 samples"},
        {"cut.aiff", " samples (0.11 s) of the 44100 samples (1.00 s) its header claims"},
        {"four-bit.aiff", "holds 0 samples (0.00 s) of the 1000 samples (0.12 s) its header claims"},
        {"before-start.aiff", "holds 0 samples (0.00 s) of the 4000000 samples (500.00 s) its header claims"},
    };

#if JUCE_USE_FLAC
    // A FLAC header's total of samples is 36 bits: all of them set, on 4410 samples.
    writeAudio (file ("whole.flac"), burstyNoise (1, 4410, 44100.0), 44100.0, 16);
    juce::MemoryBlock flac;
    ASSERT_TRUE (file ("whole.flac").loadFileAsData (flac));
    ASSERT_EQ (flac.toString().substring (0, 4), "fLaC");
    auto* streamInfo = static_cast<juce::uint8*> (flac.getData()) + 8;
    ASSERT_EQ (juce::ByteOrder::bigEndianInt (streamInfo + 14), 4410u); // the total's low 32 bits
    streamInfo[13] |= 0x0f;
    std::memset (streamInfo + 14, 0xff, 4);
    save ("forged.flac", flac);

    writeAudio (file ("long.flac"), burstyNoise (2, 44100, 44100.0), 44100.0, 16);
    cutShort (file ("long.flac"), file ("cut.flac"), static_cast<size_t> (file ("long.flac").getSize() / 2));

    rows.push_back ({"forged.flac", "holds 4410 samples (0.10 s) of the 68719476735 samples"});
    rows.push_back ({"cut.flac", " s) of the 44100 samples (1.00 s) its header claims"});
#endif

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.input);
        file ("out.wav").replaceWithText ("precious");
        const auto before = filesInFolder();

        const auto outcome = run ({row.input, "out.wav"});
        EXPECT_EQ (outcome.code, MurelRender::Outcome::failure);
        EXPECT_TRUE (outcome.message.contains ("' is cut short: it")) << outcome.message;
        EXPECT_TRUE (outcome.message.contains (row.expected)) << outcome.message;
        EXPECT_TRUE (outcome.message.endsWith ("; nothing written")) << outcome.message;
        EXPECT_EQ (file ("out.wav").loadFileAsString(), "precious");
        EXPECT_EQ (filesInFolder(), before);
    }

    // Every byte there and nothing claimed beyond: the whole files still render, to the sample.
    for (const auto* whole : {"whole.wav", "whole.aiff"})
    {
        SCOPED_TRACE (whole);
        const auto outcome = run ({whole, "out.wav"});
        ASSERT_EQ (outcome.code, MurelRender::Outcome::success) << outcome.message;
        EXPECT_EQ (readAudio (file ("out.wav")).samples.getNumSamples(),
                   juce::String (whole).endsWith ("wav") ? 6 * 44100 : 44100);
    }
}

TEST_F (RenderFiles, AWriteCutShortNamesItsReason)
{
    // A limit on file size cuts the write short, which leaves the stream no error.
    rlimit before{};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &before), 0);
    auto* const previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 1 << 20;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto outcome = run ({"out.wav"}); // the demo, 2.3 MB as a float WAV

    setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (outcome.code, MurelRender::Outcome::failure);
    EXPECT_TRUE (outcome.message.startsWith ("writing OUTPUT failed after ")) << outcome.message;
    EXPECT_TRUE (outcome.message.contains (" s): the WAV writer took no more samples (the system reported no error"))
        << outcome.message;
    EXPECT_EQ (filesInFolder(), juce::StringArray());
}

TEST_F (RenderFiles, FloatWavHasAFullFloatHeaderAndIntegerWavIsUntouched)
{
    constexpr double rate = 48000.0;
    constexpr int length = 12345;

    for (const int channels : {1, 2})
    {
        SCOPED_TRACE (channels);
        writeAudio (file ("in.wav"), burstyNoise (channels, length, rate), rate);
        ASSERT_EQ (run ({"in.wav", "out.wav"}).code, MurelRender::Outcome::success);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file ("out.wav").loadFileAsData (bytes));
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        const auto size = bytes.getSize();
        ASSERT_GT (size, 12u);
        EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), 4), "RIFF");
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + 4), size - 8);

        // Walk the chunks: each must lie inside the file, and the last end where it ends.
        std::map<juce::String, size_t> chunks;
        juce::StringArray order;
        size_t at = 12;

        while (at + 8 <= size)
        {
            const auto id = juce::String::fromUTF8 (reinterpret_cast<const char*> (data + at), 4);
            const auto chunkSize = juce::ByteOrder::littleEndianInt (data + at + 4);
            ASSERT_LE (at + 8 + chunkSize, size) << id;
            chunks[id] = at + 8;
            order.add (id);
            at += 8 + chunkSize + (chunkSize & 1);
        }

        EXPECT_EQ (at, size);
        EXPECT_EQ (order, juce::StringArray ({"JUNK", "fmt ", "fact", "data"}));

        // The float format chunk with its (empty) extension, as sox expects it.
        const auto* fmt = data + chunks["fmt "];
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (fmt - 4), 18u);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (fmt), 3); // WAVE_FORMAT_IEEE_FLOAT
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (fmt + 2), channels);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (fmt + 4), 48000u);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (fmt + 8), 48000u * 4u * static_cast<unsigned> (channels));
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (fmt + 12), 4 * channels);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (fmt + 14), 32);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (fmt + 16), 0);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + chunks["fact"]), static_cast<juce::uint32> (length));
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + chunks["data"] - 4),
                   static_cast<juce::uint32> (length * channels * 4));

        // The framework still reads it as the float file it is.
        const auto written = readAudio (file ("out.wav"));
        EXPECT_TRUE (written.floatingPoint);
        EXPECT_EQ (written.samples.getNumChannels(), channels);
        EXPECT_EQ (written.samples.getNumSamples(), length);
    }

    // A second pass, an integer WAV and a file of another kind are all left as they are.
    for (const auto& [name, bits] : {std::pair{"out.wav", 0}, std::pair{"int.wav", 24}, std::pair{"int.aiff", 24}})
    {
        SCOPED_TRACE (name);

        if (bits != 0)
            writeAudio (file (name), burstyNoise (2, 1000, rate), rate, bits);

        juce::MemoryBlock before, after;
        ASSERT_TRUE (file (name).loadFileAsData (before));
        EXPECT_TRUE (MurelRender::completeFloatWavHeader (file (name)).wasOk());
        ASSERT_TRUE (file (name).loadFileAsData (after));
        EXPECT_EQ (before, after);
    }
}

//==============================================================================
#if JUCE_USE_FLAC && JUCE_USE_OGGVORBIS
TEST (RenderFormats, UnknownExtensionsAndDepthsAFormatLacksAreUsageErrors)
{
    struct Row
    {
        juce::StringArray arguments;
        const char* expected;
    };

    const Row rows[] = {
        {{"o.mp3"}, "OUTPUT must end in .wav, .aif, .aiff, .flac or .ogg: 'o.mp3'"},
        {{"in.flac", "o.opus"}, "OUTPUT must end in .wav, .aif, .aiff, .flac or .ogg: 'o.opus'"},
        {{"o.flac.txt"}, "OUTPUT must end in"},
        {{"flac"}, "OUTPUT must end in"},
        {{"--bits", "32", "o.flac"}, "FLAC output takes --bits 16 or 24; use a .wav OUTPUT for 32-bit float"},
        {{"--bits", "16", "o.ogg"}, "Ogg Vorbis is lossy and has no bit depth: leave out --bits"},
        {{"--bits", "32", "o.ogg"}, "Ogg Vorbis is lossy and has no bit depth"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.arguments.joinIntoString (" "));
        const auto parsed =
            MurelRender::parseArguments (row.arguments, juce::File::getSpecialLocation (juce::File::tempDirectory));
        EXPECT_FALSE (parsed.ok());
        EXPECT_TRUE (parsed.error.contains (row.expected)) << parsed.error;
    }

    // A caller that skips the parser gets a failure, not a file in some other format.
    MurelRender::Options options;
    options.output = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("murel-render-test-" + juce::Uuid().toString() + ".mp3");
    const auto outcome = MurelRender::render (options);
    EXPECT_EQ (outcome.code, MurelRender::Outcome::failure);
    EXPECT_TRUE (outcome.message.contains ("no writer for")) << outcome.message;
    EXPECT_FALSE (options.output.exists());
}

TEST_F (RenderFiles, EveryFormatIsReadAndWrittenInMonoAndStereo)
{
    struct Format
    {
        const char* extension;
        const char* magic; // the container's first four bytes
        int bits;          // as read back when written at the format's default
        bool floatingPoint;
        bool lossy;
    };

    const Format formats[] = {
        {"wav", "RIFF", 32, true, false},
        {"aiff", "FORM", 24, false, false},
        {"flac", "fLaC", 24, false, false},
        {"ogg", "OggS", 16, true, true}, // the framework's reader reports 16 bits, as floats
    };

    constexpr double rate = 44100.0;
    constexpr int length = 13230 + 11;

    for (const int channels : {1, 2})
    {
        for (const auto& in : formats)
        {
            const auto input = juce::String ("in") + juce::String (channels) + "." + in.extension;
            writeAudio (file (input), burstyNoise (channels, length, rate), rate, 24);

            // What the gate makes of this input, kept as floats: every output is compared with it.
            const auto reference = juce::String ("reference-") + input + ".wav";
            ASSERT_EQ (run ({"--frontier", "-20", input, reference}).code, MurelRender::Outcome::success);
            const auto expected = readAudio (file (reference)).samples;
            ASSERT_EQ (expected.getNumChannels(), channels);
            ASSERT_EQ (expected.getNumSamples(), length);

            for (const auto& out : formats)
            {
                const auto output = "out-" + input + "." + out.extension;
                SCOPED_TRACE (input + " -> " + output);

                const auto outcome = run ({"--frontier", "-20", input, output});
                ASSERT_EQ (outcome.code, MurelRender::Outcome::success) << outcome.message;

                juce::MemoryBlock head;
                file (output).createInputStream()->readIntoMemoryBlock (head, 4);
                EXPECT_EQ (head.toString(), out.magic);

                const auto written = readAudio (file (output));
                ASSERT_EQ (written.samples.getNumChannels(), channels);
                ASSERT_EQ (written.samples.getNumSamples(), length);
                EXPECT_DOUBLE_EQ (written.sampleRate, rate);
                EXPECT_EQ (written.bits, out.bits);
                EXPECT_EQ (written.floatingPoint, out.floatingPoint);

                for (int c = 0; c < channels; ++c)
                {
                    auto difference = written.samples;
                    difference.addFrom (c, 0, expected, c, 0, length, -1.0f);
                    const auto error = difference.getRMSLevel (c, 0, length);
                    const auto level = expected.getRMSLevel (c, 0, length);
                    ASSERT_GT (level, 0.01f);

                    if (out.lossy)
                        EXPECT_LT (error, 0.1f * level) << "channel " << c;
                    else
                        EXPECT_LE (difference.getMagnitude (c, 0, length), 1.0f / (1 << 23)) << "channel " << c;
                }
            }
        }
    }
}

TEST_F (RenderFiles, FlacKeepsTwentyFourBitsExactly)
{
    constexpr double rate = 48000.0;
    const auto samples = burstyNoise (2, 20000, rate);

    // The same 24-bit samples as WAV and as FLAC: the renderer must read the same numbers from each...
    writeAudio (file ("in.wav"), samples, rate, 24);
    writeAudio (file ("in.flac"), samples, rate, 24);
    ASSERT_EQ (run ({"--frontier", "-20", "in.wav", "from-wav.wav"}).code, MurelRender::Outcome::success);
    ASSERT_EQ (run ({"--frontier", "-20", "in.flac", "from-flac.wav"}).code, MurelRender::Outcome::success);
    EXPECT_TRUE (sameSamples (readAudio (file ("from-wav.wav")).samples, readAudio (file ("from-flac.wav")).samples));

    // ...and write the same 24-bit numbers as a 24-bit WAV does.
    ASSERT_EQ (run ({"--frontier", "-20", "--bits", "24", "in.flac", "out.wav"}).code, MurelRender::Outcome::success);
    ASSERT_EQ (run ({"--frontier", "-20", "in.flac", "out.flac"}).code, MurelRender::Outcome::success);
    const auto wav = readAudio (file ("out.wav"));
    const auto flac = readAudio (file ("out.flac"));
    EXPECT_EQ (wav.bits, 24);
    EXPECT_EQ (flac.bits, 24);
    EXPECT_TRUE (sameSamples (wav.samples, flac.samples));
}
#endif

//==============================================================================
TEST (RenderDemo, DemoSignalIsFixedStereoWithLoudAndSilentPassages)
{
    const auto demo = MurelRender::makeDemoSignal (48000.0);
    ASSERT_EQ (demo.getNumChannels(), 2);
    EXPECT_EQ (demo.getNumSamples(), 6 * 48000);
    EXPECT_TRUE (sameSamples (demo, MurelRender::makeDemoSignal (48000.0)));
    EXPECT_TRUE (allFinite (demo));
    EXPECT_LE (peak (demo), 0.9f);

    // In 50 ms windows: some loud enough to open the gate, some quiet, some silent.
    int loud = 0, quiet = 0, silent = 0;

    for (int start = 0; start + 2400 <= demo.getNumSamples(); start += 2400)
    {
        const auto rms = juce::jmax (demo.getRMSLevel (0, start, 2400), demo.getRMSLevel (1, start, 2400));
        const auto db = juce::Decibels::gainToDecibels (rms, -100.0f);
        loud += db > -20.0f ? 1 : 0;
        quiet += db < -30.0f && db > -60.0f ? 1 : 0;
        silent += db <= -60.0f ? 1 : 0;
    }

    EXPECT_GE (loud, 10);
    EXPECT_GE (quiet, 5);
    EXPECT_GE (silent, 5);
}

TEST (RenderTrace, EveryColumnABlockCoversGetsItsValues)
{
    MurelRender::RunTrace trace (10, 1000, 2, 1000.0);
    const float levels[] = {-12.0f, -30.0f};
    const float cutoffs[] = {400.0f, 9000.0f};

    // One long block spans every column: none may be left empty.
    trace.addDisplay (0, 1000, levels, cutoffs);

    auto samples =
        makeBuffer (2,
                    1000,
                    [] (int channel, int i) { return channel == 0 ? static_cast<float> (i) / 1000.0f : -0.5f; });
    trace.addInput (samples, 0);

    for (int column = 0; column < 10; ++column)
    {
        EXPECT_FLOAT_EQ (trace.level (0, column).high, -12.0f);
        EXPECT_FLOAT_EQ (trace.cutoff (1, column).low, 9000.0f);
        EXPECT_FLOAT_EQ (trace.input (0, column).low, column * 0.1f);
        EXPECT_FLOAT_EQ (trace.input (0, column).high, column * 0.1f + 0.099f);
        EXPECT_TRUE (trace.output (0, column).isEmpty());
    }
}

TEST (RenderPipeline, ChunksArriveInOrderAndAFailureStopsBothEnds)
{
    using MurelRender::ChunkPipeline;
    constexpr int chunkSize = 100;
    constexpr juce::int64 length = 2050; // 21 chunks, the last one short

    struct Row
    {
        int failingFill, failingDrain; // chunk index that fails, or -1
    };

    for (const auto row : {Row{-1, -1}, Row{7, -1}, Row{-1, 5}, Row{0, -1}})
    {
        SCOPED_TRACE ("fill fails at " + juce::String (row.failingFill) + ", drain at "
                      + juce::String (row.failingDrain));
        std::vector<juce::int64> processed, drained;
        std::atomic<int> filled{0};

        ChunkPipeline pipeline (
            1,
            chunkSize,
            length,
            [&] (ChunkPipeline::Chunk& chunk)
            {
                if (chunk.position / chunkSize == row.failingFill)
                    return false;

                ++filled;
                chunk.audio.clear();
                chunk.audio.setSample (0, 0, static_cast<float> (chunk.position));
                return true;
            },
            [&] (const ChunkPipeline::Chunk& chunk)
            {
                if (chunk.position / chunkSize == row.failingDrain)
                    return false;

                EXPECT_EQ (chunk.audio.getSample (0, 0), -static_cast<float> (chunk.position))
                    << "written after processing";
                drained.push_back (chunk.position);
                return true;
            });

        while (auto* chunk = pipeline.next())
        {
            EXPECT_EQ (chunk->audio.getSample (0, 0), static_cast<float> (chunk->position))
                << "filled before processing";
            chunk->audio.setSample (0, 0, -chunk->audio.getSample (0, 0));
            processed.push_back (chunk->position);
            pipeline.processed (chunk);
        }

        const auto ok = pipeline.finish();
        const auto failing = row.failingFill >= 0 ? row.failingFill : row.failingDrain;
        EXPECT_EQ (ok, failing < 0);

        // Everything that was written came in order, with nothing skipped.
        for (size_t i = 0; i < drained.size(); ++i)
            EXPECT_EQ (drained[i], static_cast<juce::int64> (i) * chunkSize);

        if (failing < 0)
        {
            EXPECT_EQ (drained.size(), 21u);
            EXPECT_EQ (processed, drained);
        }
        else
        {
            // Up to a failing write everything is written; after a failing
            // read the run is void, and the writer may stop early.
            if (row.failingDrain >= 0)
                EXPECT_EQ (drained.size(), static_cast<size_t> (failing));
            else
                EXPECT_LE (drained.size(), static_cast<size_t> (failing));

            // The reader stops within the few chunks in flight.
            EXPECT_LE (filled.load(), failing + 4);
        }
    }
}
