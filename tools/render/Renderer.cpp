#include "Renderer.h"

#include "ChunkPipeline.h"
#include "DemoSignal.h"
#include "FactoryPresets.h"
#include "ChunkSizes.h"
#include "HeldLength.h"
#include "Interruption.h"
#include "RenderFormats.h"
#include "RenderPlot.h"
#include "StateFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace MurelRender
{
namespace
{
/** Where the blocks come from: an audio file, or the demo in memory. */
class SignalSource
{
public:
    virtual ~SignalSource() = default;

    virtual double getSampleRate() const = 0;
    virtual int getNumChannels() const = 0;
    virtual juce::int64 getLength() const = 0;
    virtual juce::String describe() const = 0;
    virtual bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) = 0;
};

class FileSource final : public SignalSource
{
public:
    explicit FileSource (std::unique_ptr<juce::AudioFormatReader> r, const juce::File& f) :
        reader (std::move (r)), file (f)
    {
    }

    double getSampleRate() const override { return reader->sampleRate; }
    int getNumChannels() const override { return static_cast<int> (reader->numChannels); }
    juce::int64 getLength() const override { return reader->lengthInSamples; }
    juce::String describe() const override { return file.getFileName(); }

    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) override
    {
        return reader->read (destination.getArrayOfWritePointers(), destination.getNumChannels(), start, numSamples);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::File file;
};

class BufferSource final : public SignalSource
{
public:
    BufferSource (juce::AudioBuffer<float> b, double rate) : buffer (std::move (b)), sampleRate (rate) {}

    double getSampleRate() const override { return sampleRate; }
    int getNumChannels() const override { return buffer.getNumChannels(); }
    juce::int64 getLength() const override { return buffer.getNumSamples(); }
    juce::String describe() const override { return "demo signal"; }

    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) override
    {
        for (int channel = 0; channel < destination.getNumChannels(); ++channel)
            destination.copyFrom (channel, 0, buffer, channel, static_cast<int> (start), numSamples);

        return true;
    }

private:
    juce::AudioBuffer<float> buffer;
    double sampleRate;
};

juce::String quotedName (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

/** "264600 samples (6.00 s)". */
juce::String lengthText (juce::int64 samples, double sampleRate)
{
    return juce::String (samples) + (samples == 1 ? " sample (" : " samples (")
           + juce::String (static_cast<double> (samples) / sampleRate, 2) + " s)";
}

juce::Result openSource (const Options& options, std::unique_ptr<SignalSource>& source)
{
    if (options.usesDemoSignal())
    {
        constexpr double demoRate = 48000.0;
        source = std::make_unique<BufferSource> (makeDemoSignal (demoRate), demoRate);
        return juce::Result::ok();
    }

    const auto& file = options.input;

    if (file.isDirectory())
        return juce::Result::fail ("INPUT " + quotedName (file) + " is a folder, not an audio file");

    if (! file.existsAsFile())
        return juce::Result::fail ("INPUT " + quotedName (file) + " does not exist");

    if (const auto chunks = checkChunkSizes (file); chunks.failed())
        return juce::Result::fail ("INPUT " + quotedName (file) + " is cut short: " + chunks.getErrorMessage()
                                   + "; nothing written");

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (stream->failedToOpen())
        return juce::Result::fail ("cannot read INPUT " + quotedName (file) + ": "
                                   + stream->getStatus().getErrorMessage());

    juce::AudioFormatManager formats;
    registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    juce::AudioFormat* readerFormat = nullptr;

    for (int i = 0; reader != nullptr && i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == reader->getFormatName())
            readerFormat = formats.getKnownFormat (i);

    if (reader == nullptr || readerFormat == nullptr)
    {
        juce::StringArray names;

        for (const auto& format : fileFormats())
            names.add (format.name);

        return juce::Result::fail ("INPUT " + quotedName (file) + " is not a " + joinWithOr (names)
                                   + " file that can be read");
    }

    // The framework reads WAV's and AIFF's 16-bit channel count as a signed
    // number, so 32768 to 65535 arrive sign-extended to 32 bits.
    const auto channels = reader->numChannels > 0xffff ? reader->numChannels & 0xffff : reader->numChannels;

    if (channels < 1 || channels > 2)
        return juce::Result::fail ("INPUT " + quotedName (file) + " has " + juce::String (channels)
                                   + (channels == 1 ? " channel" : " channels")
                                   + "; only mono or stereo can be processed");

    // The framework's AIFF reader takes any depth, and reads nothing, for ever,
    // when a frame is larger than its buffer; no format here has more than 32 bits.
    const auto bits = reader->bitsPerSample > 0xffff ? reader->bitsPerSample & 0xffff : reader->bitsPerSample;

    if (bits < 1 || bits > 32)
        return juce::Result::fail ("INPUT " + quotedName (file) + " has " + juce::String (bits)
                                   + "-bit samples; only 1 to 32 bits can be read");

    if (! (reader->sampleRate > 0.0) || reader->lengthInSamples < 0)
        return juce::Result::fail ("INPUT " + quotedName (file) + " has no usable sample rate or length");

    HeldLength length;

    if (const auto measured = HeldLength::measure (file, *readerFormat, *reader, length); measured.failed())
        return juce::Result::fail ("cannot tell how much audio INPUT " + quotedName (file)
                                   + " holds: " + measured.getErrorMessage());

    // Rendering what is there would replace OUTPUT with a part of the piece.
    if (length.isShort())
        return juce::Result::fail ("INPUT " + quotedName (file) + " is cut short: it holds "
                                   + lengthText (length.held, reader->sampleRate) + " of the "
                                   + lengthText (length.claimed, reader->sampleRate)
                                   + " its header claims; nothing written");

    source = std::make_unique<FileSource> (std::move (reader), file);
    return juce::Result::ok();
}

float parameterValue (KelEditorHost& host, const KelParameters::Spec& spec)
{
    return host.getParameterTree().getRawParameterValue (spec.id)->load();
}

void setParameter (KelEditorHost& host, const KelParameters::Spec& spec, float value)
{
    auto* parameter = host.getParameterTree().getParameter (spec.id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** "frontier 0.0 dB, deviance 1.0, dissolve 0.5 s, light design". */
juce::String settingsText (KelEditorHost& host)
{
    juce::StringArray settings;

    for (const auto& spec : KelParameters::all)
        settings.add (settingText (spec, parameterValue (host, spec)));

    settings.add (juce::String (host.getDesignMode() == DesignMode::Dark ? "dark" : "light") + " design");
    return settings.joinIntoString (", ");
}

/** Counts the samples an integer format cannot hold, beyond full scale
    either way, and the largest of them.
*/
void countClipped (const juce::AudioBuffer<float>& block, juce::int64& count, float& peak)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* data = block.getReadPointer (channel);

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto magnitude = std::abs (data[i]);

            if (magnitude > 1.0f)
            {
                ++count;
                peak = juce::jmax (peak, magnitude);
            }
        }
    }
}

juce::String
    clippingWarning (const juce::File& output, const FileFormat& format, int bits, juce::int64 count, float peak)
{
    const auto keep = juce::String (format.name) == "WAV"
                          ? juce::String ("--bits 32 writes a float WAV that keeps them")
                          : juce::String ("a .wav OUTPUT with --bits 32 (float) keeps them");

    return juce::String (count) + (count == 1 ? " sample" : " samples") + " beyond full scale clipped in the "
           + juce::String (bits) + "-bit OUTPUT " + quotedName (output) + " (peak +"
           + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS); " + keep
           + ", or lower the input's level";
}

juce::String formatText (double sampleRate, int channels, const FileFormat& format, int bits)
{
    const auto depth = format.bitDepths.isEmpty() ? juce::String ("lossy")
                                                  : juce::String (bits) + (bits == 32 ? "-bit float" : "-bit");

    return juce::String (sampleRate, 0) + " Hz " + (channels == 1 ? "mono" : "stereo") + ", " + format.name + " "
           + depth;
}
} // namespace

//==============================================================================
BlockRenderer::BlockRenderer (MurelAudioProcessor& p, double sampleRate, int numChannels, int maxBlockSize) :
    processor (p)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    const auto accepted = processor.setBusesLayout (layout);
    jassert (accepted);
    juce::ignoreUnused (accepted);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor.prepareToPlay (sampleRate, maxBlockSize);
}

BlockRenderer::~BlockRenderer() { processor.releaseResources(); }

void BlockRenderer::process (juce::AudioBuffer<float>& block)
{
    const juce::ScopedLock lock (processor.getCallbackLock());
    midi.clear();
    processor.processBlock (block, midi);
}

//==============================================================================
juce::Result configureProcessor (MurelAudioProcessor& processor, const Options& options)
{
    processor.setDesignMode (DesignMode::Light);

    if (options.preset != nullptr)
        FactoryPresets::apply (processor, *options.preset);

    if (options.stateFile != juce::File())
    {
        juce::MemoryBlock blob;
        const auto result = readStateFile (options.stateFile, blob);

        if (result.failed())
            return result;

        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    }

    for (const auto& flag : parameterFlags())
        if (const auto& value = options.*flag.field; value.has_value())
            setParameter (processor, flag.spec, *value);

    if (options.design.has_value())
        processor.setDesignMode (*options.design);

    return juce::Result::ok();
}

//==============================================================================
namespace
{
/** What the stages of one render share. */
struct Run
{
    Run (const Options& o,
         const ProgressCallback& p,
         MurelAudioProcessor& processorToRun,
         SignalSource& s,
         const FileFormat& f,
         int b,
         juce::int64 tail) :
        options (o),
        progress (p),
        processor (processorToRun),
        source (s),
        format (f),
        bits (b),
        inputLength (s.getLength()),
        tailLength (tail)
    {
    }

    const Options& options;
    const ProgressCallback& progress;
    MurelAudioProcessor& processor;
    SignalSource& source;
    const FileFormat& format;
    int bits;
    juce::int64 inputLength, tailLength;

    std::unique_ptr<juce::TemporaryFile> audioTemp, stateTemp, plotTemp;
    juce::FileOutputStream* rawStream = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<RunTrace> trace;
    juce::int64 clipped = 0;
    float clippedPeak = 0.0f;

    double sampleRate() const { return source.getSampleRate(); }
    int numChannels() const { return source.getNumChannels(); }
    juce::int64 totalLength() const { return inputLength + tailLength; }
};

juce::String interruptedMessage (int signal)
{
    return juce::String ("interrupted by ") + Interruption::name (signal)
           + ": nothing written (OUTPUT, if it existed, is as it was; the temporary files are removed)";
}

/** The writer, on a temporary file beside OUTPUT. */
juce::String openWriter (Run& run)
{
    const auto& output = run.options.output;
    run.audioTemp = std::make_unique<juce::TemporaryFile> (output);
    auto stream = std::make_unique<juce::FileOutputStream> (run.audioTemp->getFile());

    if (stream->failedToOpen())
        return "cannot write beside OUTPUT " + quotedName (output) + ": " + stream->getStatus().getErrorMessage();

    run.rawStream = stream.get();
    std::unique_ptr<juce::OutputStream> ownedStream (std::move (stream));
    run.writer = createWriter (output, ownedStream, run.sampleRate(), run.numChannels(), run.bits);

    if (run.writer == nullptr)
        return "cannot write " + formatText (run.sampleRate(), run.numChannels(), run.format, run.bits);

    if (run.options.plotFile != juce::File())
        run.trace = std::make_unique<RunTrace> (plotColumns(), run.totalLength(), run.numChannels(), run.sampleRate());

    return {};
}

/** Why a write failed. The stream keeps the system's error only when a write
    failed outright; one cut short (a full disk, a limit on file size) and an
    encoder's refusal leave none, so those are named by what is known.
*/
juce::String writeFailure (const Run& run, juce::int64 position)
{
    const auto status = run.rawStream->getStatus();
    const auto where = "writing OUTPUT failed after " + lengthText (position, run.sampleRate()) + ": ";

    if (status.failed())
        return where + status.getErrorMessage();

    const auto free = run.options.output.getParentDirectory().getBytesFreeOnVolume();

    if (free < (16 << 20))
        return where + "the disk holding it is full";

    return where + "the " + juce::String (run.format.name)
           + " writer took no more samples (the system reported no error: a limit on file size, or the encoder "
             "refused them)";
}

/** The gate over one chunk, block by block, as the host would call it. */
void processChunk (Run& run, BlockRenderer& renderer, ChunkPipeline::Chunk& chunk)
{
    const auto blockSize = run.options.blockSize;
    // Integer samples stop at full scale; the float formats keep what lies beyond.
    const auto integerOutput = ! run.format.bitDepths.isEmpty() && run.bits < 32;

    for (int offset = 0; offset < chunk.numSamples; offset += blockSize)
    {
        const auto position = chunk.position + offset;
        const auto numSamples = juce::jmin (blockSize, chunk.numSamples - offset);
        juce::AudioBuffer<float> block (chunk.audio.getArrayOfWritePointers(), run.numChannels(), offset, numSamples);

        if (run.trace != nullptr)
            run.trace->addInput (block, position);

        renderer.process (block);

        if (integerOutput)
            countClipped (block, run.clipped, run.clippedPeak);

        if (run.trace != nullptr)
        {
            const auto& meters = run.processor.getMeters();
            const float levels[] = {meters.level[0].load(), meters.level[1].load()};
            const float cutoffs[] = {meters.cutoff[0].load(), meters.cutoff[1].load()};
            run.trace->addDisplay (position, numSamples, levels, cutoffs);
            run.trace->addOutput (block, position);
        }
    }
}

/** Reading and writing run on threads of their own while the gate works
    here, in chunks of whole blocks so that the gate sees the same blocks.
*/
juce::String processAll (Run& run)
{
    BlockRenderer renderer (run.processor, run.sampleRate(), run.numChannels(), run.options.blockSize);
    const auto blocksPerChunk = juce::jmax (1, 32768 / run.options.blockSize);
    juce::String readError, writeError;

    ChunkPipeline pipeline (
        run.numChannels(),
        blocksPerChunk * run.options.blockSize,
        run.totalLength(),
        [&] (ChunkPipeline::Chunk& chunk)
        {
            chunk.audio.clear();
            const auto fromInput = static_cast<int> (std::clamp (
                run.inputLength - chunk.position, juce::int64{0}, static_cast<juce::int64> (chunk.numSamples)));

            if (fromInput > 0 && ! run.source.read (chunk.audio, chunk.position, fromInput))
            {
                readError = "reading INPUT failed at sample " + juce::String (chunk.position);
                return false;
            }

            return true;
        },
        [&] (const ChunkPipeline::Chunk& chunk)
        {
            if (run.writer->writeFromAudioSampleBuffer (chunk.audio, 0, chunk.numSamples))
                return true;

            writeError = writeFailure (run, chunk.position);
            return false;
        });

    while (auto* chunk = pipeline.next())
    {
        // The pipeline's threads stop and join as it goes out of scope.
        if (const auto signal = Interruption::pending(); signal != 0)
            return interruptedMessage (signal);

        processChunk (run, renderer, *chunk);

        // Once handed on, the chunk belongs to the writer and then the reader.
        const auto end = chunk->position + chunk->numSamples;
        pipeline.processed (chunk);

        if (run.progress)
            run.progress (static_cast<double> (end) / static_cast<double> (run.totalLength()));
    }

    if (! pipeline.finish())
        return readError.isNotEmpty() ? readError : writeError;

    return {};
}

juce::String finishAudio (Run& run)
{
    run.writer->flush();

    if (run.rawStream->getStatus().failed())
        return "writing OUTPUT failed: " + run.rawStream->getStatus().getErrorMessage();

    run.writer.reset();

    if (juce::String (run.format.name) == "WAV" && run.bits == 32)
        if (const auto rewritten = completeFloatWavHeader (run.audioTemp->getFile()); rewritten.failed())
            return "writing OUTPUT failed: " + rewritten.getErrorMessage();

    return {};
}

juce::String writePlot (Run& run, juce::int64 seed)
{
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    const auto arrow = juce::String::fromUTF8 ("  \xe2\x86\x92  ");
    const auto& options = run.options;
    auto& processor = run.processor;

    PlotCaption caption;
    caption.title = "Murel" + dot + run.source.describe() + arrow + options.output.getFileName();
    caption.details = settingsText (processor) + dot + formatText (run.sampleRate(), run.numChannels(), run.format, run.bits)
                      + dot + "blocks of " + juce::String (options.blockSize)
                      + (options.tail ? dot + "with tail" : juce::String())
                      + (processor.getDesignMode() == DesignMode::Dark ? dot + "seed " + juce::String (seed)
                                                                       : juce::String());
    caption.frontier = parameterValue (processor, KelParameters::frontier);
    caption.design = processor.getDesignMode();

    run.plotTemp = std::make_unique<juce::TemporaryFile> (options.plotFile);

    if (const auto written = writePng (drawPlot (*run.trace, caption), run.plotTemp->getFile()); written.failed())
        return "cannot write the --plot file " + quotedName (options.plotFile) + ": " + written.getErrorMessage();

    return {};
}

/** Everything else goes to temporaries too, so that a late failure leaves
    every existing file as it was.
*/
juce::String writeSideFiles (Run& run, juce::int64 seed)
{
    if (run.options.saveStateFile != juce::File())
    {
        juce::MemoryBlock blob;
        run.processor.getStateInformation (blob);
        run.stateTemp = std::make_unique<juce::TemporaryFile> (run.options.saveStateFile);

        if (const auto written = writeStateFile (run.stateTemp->getFile(), blob); written.failed())
            return "cannot write state file " + quotedName (run.options.saveStateFile);
    }

    return run.trace != nullptr ? writePlot (run, seed) : juce::String();
}

juce::String moveIntoPlace (Run& run)
{
    if (const auto signal = Interruption::pending(); signal != 0)
        return interruptedMessage (signal);

    for (auto* temp : {run.audioTemp.get(), run.stateTemp.get(), run.plotTemp.get()})
        if (temp != nullptr && ! temp->overwriteTargetFileWithTemporary())
            return "cannot move the result into place at " + quotedName (temp->getTargetFile());

    return {};
}

Outcome summarise (const Run& run, juce::int64 seed)
{
    const auto& options = run.options;
    auto summary = "wrote " + options.output.getFileName() + ": "
                   + juce::String (static_cast<double> (run.totalLength()) / run.sampleRate(), 2) + " s, "
                   + formatText (run.sampleRate(), run.numChannels(), run.format, run.bits) + " ("
                   + settingsText (run.processor) + ")";

    if (options.saveStateFile != juce::File())
        summary << "; state " << options.saveStateFile.getFileName();

    if (options.plotFile != juce::File())
        summary << "; plot " << options.plotFile.getFileName();

    juce::StringArray warnings;

    if (run.inputLength == 0)
        warnings.add ("INPUT " + quotedName (options.input) + " holds no samples: OUTPUT " + quotedName (options.output)
                      + (run.tailLength > 0 ? " holds only the tail's silence" : " is empty"));

    if (run.clipped > 0)
        warnings.add (clippingWarning (options.output, run.format, run.bits, run.clipped, run.clippedPeak));

    return {Outcome::success, summary, warnings, seed};
}
} // namespace

Outcome render (const Options& options, const ProgressCallback& progress)
{
    auto fail = [] (const juce::String& message) { return Outcome{Outcome::failure, message, {}, 0}; };

    const auto seed = options.seed.value_or (randomSeed());

    std::unique_ptr<SignalSource> source;

    if (const auto opened = openSource (options, source); opened.failed())
        return fail (opened.getErrorMessage());

    MurelAudioProcessor processor (seed);

    if (const auto configured = configureProcessor (processor, options); configured.failed())
        return fail (configured.getErrorMessage());

    const auto* format = fileFormatFor (options.output);

    if (format == nullptr)
        return fail ("no writer for " + quotedName (options.output));

    // Every file to be written is checked before the work starts, with the same words.
    for (const auto& [target, what] : options.outputs())
        if (target != juce::File() && ! target.getParentDirectory().isDirectory())
            return fail (juce::String ("cannot write ") + what + " " + quotedName (target)
                         + ": its folder does not exist");

    const auto sampleRate = source->getSampleRate();
    const auto tailLength =
        options.tail ? static_cast<juce::int64> (std::llround (processor.getTailLengthSeconds() * sampleRate)) : 0;
    const auto bits = options.bits != 0 ? options.bits : format->bitDepths.getFirst();
    Run run (options, progress, processor, *source, *format, bits, tailLength);

    // A signal may also make a stage fail on its way (a write cut short): it is named either way.
    auto stopped = [seed] (const juce::String& error)
    {
        const auto signal = Interruption::pending();
        return signal != 0 ? Outcome{Outcome::interrupted, interruptedMessage (signal), {}, seed, signal}
                           : Outcome{Outcome::failure, error, {}, seed};
    };

    for (auto* stage : {openWriter, processAll, finishAudio})
        if (const auto error = stage (run); error.isNotEmpty())
            return stopped (error);

    if (const auto error = writeSideFiles (run, seed); error.isNotEmpty())
        return stopped (error);

    if (const auto error = moveIntoPlace (run); error.isNotEmpty())
        return stopped (error);

    return summarise (run, seed);
}
} // namespace MurelRender
