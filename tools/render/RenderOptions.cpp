#include "RenderOptions.h"

#include "RenderFormats.h"
#include "state/KelParameters.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace MurelRender
{
namespace
{
struct ParameterFlag
{
    const char* flag;
    const char* argument;
    const char* description;
    const KelParameters::Spec& spec;
    std::optional<float> Options::*field;

    /** " dB" after a value, or nothing for a plain number. */
    juce::String unit() const
    {
        return juce::String (spec.label).isEmpty() ? juce::String() : " " + juce::String (spec.label);
    }
};

// Ranges and defaults come from the plug-in's own parameter table, so that
// the tool's checks and help can never drift from what the knobs do.
const ParameterFlag parameterFlags[] = {
    {"--frontier", "DB", "level at which the gate is fully open", KelParameters::frontier, &Options::frontier},
    {"--deviance", "X", "curve from level to cutoff", KelParameters::deviance, &Options::deviance},
    {"--dissolve", "SEC", "release time of the level follower", KelParameters::dissolve, &Options::dissolve},
};

/** Two paths name the same file: the same inode when both exist (catches
    symbolic and hard links), otherwise the same path once resolved.
*/
bool sameFile (const juce::File& a, const juce::File& b)
{
    namespace fs = std::filesystem;
    const fs::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());
    std::error_code error;

    if (fs::exists (pa, error) && fs::exists (pb, error))
    {
        const auto equivalent = fs::equivalent (pa, pb, error);

        if (! error)
            return equivalent;
    }

    const auto ca = fs::weakly_canonical (pa, error);
    const auto cb = fs::weakly_canonical (pb, error);
    return ! error && ca == cb;
}

juce::String quoted (const juce::String& text) { return "'" + text + "'"; }

/** "16 or 24": the depths, smallest first. */
juce::String depthList (juce::Array<int> depths)
{
    depths.sort();
    juce::StringArray texts;

    for (const auto depth : depths)
        texts.add (juce::String (depth));

    return joinWithOr (texts);
}

/** One line per format for --help, from the same table the tool uses. */
juce::String formatLines()
{
    juce::String lines;

    for (const auto& format : fileFormats())
    {
        juce::StringArray extensions;

        for (const auto& extension : format.extensions)
            extensions.add ("." + extension);

        auto what = juce::String (format.name) + ", ";

        if (format.bitDepths.isEmpty())
            what << "lossy, at the encoder's best quality; takes no --bits";
        else
            what << "--bits " << depthList (format.bitDepths) << " (default " << format.bitDepths.getFirst()
                 << (format.bitDepths.getFirst() == 32 ? ", float)" : ")");

        lines << "  " << extensions.joinIntoString (" ").paddedRight (' ', 12) << "  " << what << "\n";
    }

    return lines;
}

juce::String formatValue (float value)
{
    return juce::String (value, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

/** The knobs' lines for --help, from the same table. */
juce::String parameterLines()
{
    juce::String lines;

    for (const auto& flag : parameterFlags)
    {
        const auto usage = juce::String (flag.flag) + " " + flag.argument;
        lines << "  " << usage.paddedRight (' ', 19) << flag.description << ", " << formatValue (flag.spec.start)
              << " to " << formatValue (flag.spec.end) << " (default " << formatValue (flag.spec.defaultValue) << ")\n";
    }

    return lines;
}
} // namespace

juce::int64 randomSeed() { return juce::Random().nextInt64() & maxSeed; }

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed != text)
        return std::nullopt;

    // Only plain decimal notation: strtod would also take "inf", "nan" and hex.
    if (! trimmed.containsOnly ("+-.0123456789eE"))
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

ParseResult parseArguments (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ParseResult result;
    auto& options = result.options;
    juce::StringArray files;
    bool optionsEnded = false;

    auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };

    auto toFile = [&workingDirectory] (const juce::String& path) { return workingDirectory.getChildFile (path); };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            files.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        auto name = argument;
        juce::String value;
        auto hasValue = false;

        if (argument.startsWith ("--") && argument.containsChar ('='))
        {
            name = argument.upToFirstOccurrenceOf ("=", false, false);
            value = argument.fromFirstOccurrenceOf ("=", false, false);
            hasValue = true;
        }

        const juce::StringArray switches{"--tail", "--quiet", "--verbose", "--help", "-h"};
        const juce::StringArray valued{"--frontier",
                                       "--deviance",
                                       "--dissolve",
                                       "--design",
                                       "--block-size",
                                       "--bits",
                                       "--seed",
                                       "--state",
                                       "--save-state",
                                       "--plot"};

        if (switches.contains (name))
        {
            if (hasValue)
                return fail (name + " takes no value");

            if (name == "--tail")
                options.tail = true;
            else if (name == "--quiet")
                options.quiet = true;
            else if (name == "--verbose")
                options.verbose = true;
            else
                options.help = true;

            continue;
        }

        if (! valued.contains (name))
            return fail ("unknown option " + quoted (name));

        if (! hasValue)
        {
            if (i + 1 >= arguments.size())
                return fail ("missing value after " + name);

            value = arguments[++i];
        }

        if (name == "--design")
        {
            if (value.equalsIgnoreCase ("light"))
                options.design = DesignMode::Light;
            else if (value.equalsIgnoreCase ("dark"))
                options.design = DesignMode::Dark;
            else
                return fail ("--design must be light or dark, got " + quoted (value));
        }
        else if (name == "--block-size" || name == "--bits")
        {
            const auto isInteger = value.isNotEmpty() && value.length() <= 9 && value.containsOnly ("0123456789");
            const auto number = isInteger ? value.getIntValue() : -1;

            if (name == "--block-size")
            {
                if (number < 1 || number > 65536)
                    return fail ("--block-size must be a whole number from 1 to 65536, got " + quoted (value));

                options.blockSize = number;
            }
            else
            {
                if (number != 16 && number != 24 && number != 32)
                    return fail ("--bits must be 16, 24 or 32, got " + quoted (value));

                options.bits = number;
            }
        }
        else if (name == "--seed")
        {
            // Digits only: no sign, space, exponent or fraction slips through.
            const auto text = value.toStdString();
            juce::int64 seed = -1;
            const auto digitsOnly = value.isNotEmpty() && value.containsOnly ("0123456789");
            const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), seed);

            if (! digitsOnly || error != std::errc() || end != text.data() + text.size() || seed > maxSeed)
                return fail ("--seed must be a whole number from 0 to " + juce::String (maxSeed) + ", got "
                             + quoted (value));

            options.seed = seed;
        }
        else if (name == "--state" || name == "--save-state" || name == "--plot")
        {
            if (value.isEmpty())
                return fail (name + " needs a file name");

            (name == "--state"        ? options.stateFile
             : name == "--save-state" ? options.saveStateFile
                                      : options.plotFile) = toFile (value);
        }
        else
        {
            for (const auto& flag : parameterFlags)
            {
                if (name != flag.flag)
                    continue;

                const auto number = parseNumber (value);

                if (! number.has_value())
                    return fail (name + " needs a number, got " + quoted (value));

                if (*number < flag.spec.start || *number > flag.spec.end)
                    return fail (name + " must be between " + formatValue (flag.spec.start) + " and "
                                 + formatValue (flag.spec.end) + flag.unit() + ", got " + value);

                options.*flag.field = static_cast<float> (*number);
            }
        }
    }

    if (options.help)
        return result;

    if (options.quiet && options.verbose)
        return fail ("--quiet and --verbose contradict each other: give one of them");

    if (files.isEmpty())
        return fail ("missing OUTPUT file");

    if (files.size() > 2)
        return fail ("too many files: give at most INPUT and OUTPUT, got " + quoted (files[2]) + " as well");

    if (files.size() == 2)
        options.input = toFile (files[0]);

    options.output = toFile (files[files.size() - 1]);

    const auto* outputFormat = fileFormatFor (options.output);

    if (outputFormat == nullptr)
        return fail ("OUTPUT must end in " + extensionList() + ": " + quoted (files[files.size() - 1]));

    if (options.bits != 0 && outputFormat->bitDepths.isEmpty())
        return fail (juce::String (outputFormat->name) + " is lossy and has no bit depth: leave out --bits");

    if (options.bits != 0 && ! outputFormat->bitDepths.contains (options.bits))
        return fail (juce::String (outputFormat->name) + " output takes --bits " + depthList (outputFormat->bitDepths)
                     + "; use a .wav OUTPUT for 32-bit float");

    if (options.plotFile != juce::File() && ! options.plotFile.hasFileExtension ("png"))
        return fail ("--plot writes a PNG picture: its file name must end in .png");

    // Nothing this tool writes may land on a file it reads or on another of its outputs.
    const std::pair<juce::File, const char*> sources[] = {{options.input, "INPUT"},
                                                          {options.stateFile, "the --state file"}};
    const auto targets = options.outputs();

    for (size_t t = 0; t < targets.size(); ++t)
    {
        if (targets[t].file == juce::File())
            continue;

        for (const auto& source : sources)
            if (source.first != juce::File() && sameFile (targets[t].file, source.first))
                return fail (juce::String ("refusing to overwrite ") + source.second + ": " + targets[t].what
                             + " is the same file");

        for (size_t other = t + 1; other < targets.size(); ++other)
            if (targets[other].file != juce::File() && sameFile (targets[t].file, targets[other].file))
                return fail (juce::String (targets[t].what) + " and " + targets[other].what + " are the same file");
    }

    return result;
}

juce::String usageText()
{
    return juce::String (R"(Usage: murel-render [options] [INPUT] OUTPUT

Runs the Murel low-pass gate over INPUT block by block, as a host would, and
writes the result to OUTPUT. Without INPUT it renders a built-in demo signal
(6 seconds of stereo plucks and noise bursts at 48 kHz).

INPUT and OUTPUT are audio files, mono or stereo, in any of the formats below;
OUTPUT's extension picks the format it is written in. OUTPUT keeps the
input's sample rate and channel count.

Formats:
)" + formatLines() + R"(
Options:
)" + parameterLines() + R"(  --design MODE      light or dark; dark adds cutoff drift, a noise bed and
                     saturation (default light, or the design saved in --state)
  --seed N           start the dark design's cutoff drift from N, a whole
                     number from 0 to )"
                         + juce::String (maxSeed) + R"(, so that a dark render
                     can be repeated exactly (default: a random seed, as in
                     the plug-in; --verbose prints it)
  --block-size N     samples per processing block, 1 to 65536 (default 512)
  --bits N           16, 24 or 32 (float), where OUTPUT's format allows it
                     (see Formats; default: the format's best)
  --state FILE       start from a plug-in state saved by a host; the options
                     above override its values
  --save-state FILE  write the plug-in state as it is after the render
  --tail             append silence as long as the release time so the gate
                     is heard closing
  --plot FILE.png    draw the waveforms, followed levels and cutoffs of the run
  --quiet            print nothing but errors and warnings
  --verbose          also print the seed the run uses
  --help             show this text

Parameter values snap to steps of 0.1, as the plug-in's controls do.
The dark design's noise bed starts from the same point in every run, as it
does in the plug-in; with the same --seed, a dark render is the same to the bit.

16- and 24-bit output cannot hold samples beyond full scale: they are clipped,
and a warning gives how many and the peak level; a 32-bit float .wav keeps
them. An INPUT without samples gives an empty OUTPUT, with a warning.
32-bit float WAV is written as WAVE_FORMAT_IEEE_FLOAT with the full 18-byte
format chunk and a fact chunk, the header sox and other readers expect.
OUTPUT is written to a temporary file beside it and replaces an existing file
only once the render has succeeded; it may never be INPUT itself.

Exit status: 0 on success, 2 for bad usage, 1 for any other failure.
)");
}
} // namespace MurelRender
