#include "RenderOptions.h"

#include "RenderFormats.h"
#include "state/KelParameters.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace MurelRender
{
namespace
{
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

/** " dB" after a parameter's value, or nothing for a plain number. */
juce::String unitSuffix (const KelParameters::Spec& spec)
{
    return juce::String (spec.label).isEmpty() ? juce::String() : " " + juce::String (spec.label);
}

/** Names the presets for messages: "'Plucked Gate', 'Slow Bloom' ...". */
juce::String presetNames()
{
    juce::StringArray names;

    for (const auto& preset : FactoryPresets::all())
        names.add (quoted (preset.name));

    return names.joinIntoString (", ");
}

/** Takes an option's value (none for a switch); the error, or nothing when it was good. */
using Setter = std::function<juce::String (Options&, const juce::String& value, const juce::File& cwd)>;

/** One option: its name, what --help says of it and what it does. */
struct Option
{
    const char* name;
    const char* argument; // nullptr: a switch, which takes no value
    juce::String help;    // the text beside its usage in --help, a line each; empty: not listed
    Setter set;
};

Option switchOption (const char* name, const juce::String& help, bool Options::*field)
{
    return {name,
            nullptr,
            help,
            [field] (Options& options, const juce::String&, const juce::File&)
            {
                options.*field = true;
                return juce::String();
            }};
}

Option fileOption (const char* name, const char* argument, const juce::String& help, juce::File Options::*field)
{
    return {name,
            argument,
            help,
            [name, field] (Options& options, const juce::String& value, const juce::File& cwd)
            {
                if (value.isEmpty())
                    return juce::String (name) + " needs a file name";

                options.*field = cwd.getChildFile (value);
                return juce::String();
            }};
}

/** Words joined into lines no longer than `width` (unless one word is), broken at spaces. */
juce::String wrapped (const juce::StringArray& words, int width)
{
    juce::StringArray lines;

    for (const auto& word : words)
    {
        if (lines.isEmpty() || lines[lines.size() - 1].length() + 1 + word.length() > width)
            lines.add (word);
        else
            lines.getReference (lines.size() - 1) << " " << word;
    }

    return lines.joinIntoString ("\n");
}

Option parameterOption (const ParameterFlag& flag)
{
    const auto& spec = flag.spec;

    // The parameter table's sentence in lower case, as every option's text
    // starts, then the range, which stays on one line.
    const juce::String sentence (spec.description);
    auto words =
        juce::StringArray::fromTokens (sentence.substring (0, 1).toLowerCase() + sentence.substring (1) + ",", " ", {});
    words.add (formatValue (spec.start) + " to " + formatValue (spec.end) + " (default "
               + formatValue (spec.defaultValue) + ")");
    const auto help = wrapped (words, 57);

    return {flag.flag,
            flag.argument,
            help,
            [&flag] (Options& options, const juce::String& value, const juce::File&)
            {
                const auto number = parseNumber (value);

                const auto name = juce::String (flag.flag);

                if (! number.has_value())
                    return name + " needs a number, got " + quoted (value);

                if (*number < flag.spec.start || *number > flag.spec.end)
                    return name + " must be between " + formatValue (flag.spec.start) + " and "
                           + formatValue (flag.spec.end) + unitSuffix (flag.spec) + ", got " + value;

                options.*flag.field = static_cast<float> (*number);
                return juce::String();
            }};
}

juce::String setDesign (Options& options, const juce::String& value, const juce::File&)
{
    if (value.equalsIgnoreCase ("light"))
        options.design = DesignMode::Light;
    else if (value.equalsIgnoreCase ("dark"))
        options.design = DesignMode::Dark;
    else
        return "--design must be light or dark, got " + quoted (value);

    return {};
}

juce::String setPreset (Options& options, const juce::String& value, const juce::File&)
{
    options.preset = FactoryPresets::find (value);

    if (options.preset == nullptr)
        return "no preset " + quoted (value) + ": the presets are " + presetNames() + " (see --list-presets)";

    return {};
}

/** A whole number of at most nine digits, or -1. */
int wholeNumber (const juce::String& value)
{
    const auto isInteger = value.isNotEmpty() && value.length() <= 9 && value.containsOnly ("0123456789");
    return isInteger ? value.getIntValue() : -1;
}

juce::String setBlockSize (Options& options, const juce::String& value, const juce::File&)
{
    const auto number = wholeNumber (value);

    if (number < 1 || number > 65536)
        return "--block-size must be a whole number from 1 to 65536, got " + quoted (value);

    options.blockSize = number;
    return {};
}

juce::String setBits (Options& options, const juce::String& value, const juce::File&)
{
    const auto number = wholeNumber (value);

    if (number != 16 && number != 24 && number != 32)
        return "--bits must be 16, 24 or 32, got " + quoted (value);

    options.bits = number;
    return {};
}

juce::String setSeed (Options& options, const juce::String& value, const juce::File&)
{
    // Digits only: no sign, space, exponent or fraction slips through.
    const auto text = value.toStdString();
    juce::int64 seed = -1;
    const auto digitsOnly = value.isNotEmpty() && value.containsOnly ("0123456789");
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), seed);

    if (! digitsOnly || error != std::errc() || end != text.data() + text.size() || seed > maxSeed)
        return "--seed must be a whole number from 0 to " + juce::String (maxSeed) + ", got " + quoted (value);

    options.seed = seed;
    return {};
}

/** Every option, in the order --help lists them: the one table the parser and
    the help read.
*/
const std::vector<Option>& allOptions()
{
    static const auto options = []
    {
        std::vector<Option> all{
            {"--preset",
             "NAME",
             "start from a factory preset, by its name ('Slow Bloom')\n"
             "or as one word ('slow-bloom'); the options below\n"
             "override its values",
             setPreset},
            switchOption ("--list-presets", "list the factory presets with their values", &Options::listPresets),
        };

        for (const auto& flag : parameterFlags())
            all.push_back (parameterOption (flag));

        const std::vector<Option> rest{
            {"--design",
             "MODE",
             "light or dark; dark adds cutoff drift, a noise bed and\n"
             "saturation (default light, or the design saved in --state)",
             setDesign},
            {"--seed",
             "N",
             "start the dark design's cutoff drift from N, a whole\n"
             "number from 0 to "
                 + juce::String (maxSeed)
                 + ", so that a dark render\n"
                   "can be repeated exactly (default: a random seed, as in\n"
                   "the plug-in; --verbose prints it)",
             setSeed},
            {"--block-size", "N", "samples per processing block, 1 to 65536 (default 512)", setBlockSize},
            {"--bits",
             "N",
             "16, 24 or 32 (float), where OUTPUT's format allows it\n"
             "(see Formats; default: the format's best)",
             setBits},
            fileOption ("--state",
                        "FILE",
                        "start from a plug-in state saved by a host: a .vstpreset,\n"
                        "an LV2 state or preset (a .ttl file, such as Ardour's\n"
                        "state.ttl, or a saved preset's folder, such as jalv's),\n"
                        "or a file --save-state wrote; the options above\n"
                        "override its values",
                        &Options::stateFile),
            fileOption ("--save-state",
                        "FILE",
                        "write the plug-in state as it is after the render: a\n"
                        "VST3 preset when FILE ends in .vstpreset, otherwise the\n"
                        "plug-in's own state blob",
                        &Options::saveStateFile),
            switchOption ("--tail",
                          "append silence as long as the release time so the gate\n"
                          "is heard closing",
                          &Options::tail),
            fileOption ("--plot",
                        "FILE.png",
                        "draw the waveforms, followed levels and cutoffs of the run",
                        &Options::plotFile),
            switchOption ("--quiet", "print nothing but errors and warnings", &Options::quiet),
            switchOption ("--verbose", "also print the seed the run uses", &Options::verbose),
            switchOption ("--help", "show this text", &Options::help),
            switchOption ("-h", {}, &Options::help),
        };

        all.insert (all.end(), rest.begin(), rest.end());
        return all;
    }();

    return options;
}

const Option* findOption (const juce::String& name)
{
    for (const auto& option : allOptions())
        if (name == option.name)
            return &option;

    return nullptr;
}

/** The options' lines for --help: the usage, then the text beside it. */
juce::String optionLines()
{
    juce::String lines;

    for (const auto& option : allOptions())
    {
        if (option.help.isEmpty())
            continue;

        // Every line of the text starts in one column, beside the usage on the first.
        constexpr int usageWidth = 19;
        const auto usage =
            juce::String (option.name) + (option.argument != nullptr ? " " + juce::String (option.argument) : "");
        const auto indent = juce::String::repeatedString (" ", 2 + usageWidth);
        const auto helpLines = juce::StringArray::fromLines (option.help);

        for (int i = 0; i < helpLines.size(); ++i)
            lines << (i == 0 ? "  " + usage.paddedRight (' ', usageWidth) : indent) << helpLines[i] << "\n";
    }

    return lines;
}

/** INPUT and OUTPUT from the file arguments, and what their names allow. */
juce::String setFiles (Options& options, const juce::StringArray& files, const juce::File& cwd)
{
    if (files.isEmpty())
        return "missing OUTPUT file";

    if (files.size() > 2)
        return "too many files: give at most INPUT and OUTPUT, got " + quoted (files[2]) + " as well";

    if (files.size() == 2)
        options.input = cwd.getChildFile (files[0]);

    options.output = cwd.getChildFile (files[files.size() - 1]);

    const auto* outputFormat = fileFormatFor (options.output);

    if (outputFormat == nullptr)
        return "OUTPUT must end in " + extensionList() + ": " + quoted (files[files.size() - 1]);

    if (options.bits != 0 && outputFormat->bitDepths.isEmpty())
        return juce::String (outputFormat->name) + " is lossy and has no bit depth: leave out --bits";

    if (options.bits != 0 && ! outputFormat->bitDepths.contains (options.bits))
        return juce::String (outputFormat->name) + " output takes --bits " + depthList (outputFormat->bitDepths)
               + "; use a .wav OUTPUT for 32-bit float";

    if (options.plotFile != juce::File() && ! options.plotFile.hasFileExtension ("png"))
        return "--plot writes a PNG picture: its file name must end in .png";

    return {};
}

/** Nothing this tool writes may land on a file it reads or on another of its outputs. */
juce::String checkOverlaps (const Options& options)
{
    const std::pair<juce::File, const char*> sources[] = {{options.input, "INPUT"},
                                                          {options.stateFile, "the --state file"}};
    const auto targets = options.outputs();

    for (size_t t = 0; t < targets.size(); ++t)
    {
        if (targets[t].file == juce::File())
            continue;

        for (const auto& source : sources)
            if (source.first != juce::File() && sameFile (targets[t].file, source.first))
                return juce::String ("refusing to overwrite ") + source.second + ": " + targets[t].what
                       + " is the same file";

        for (size_t other = t + 1; other < targets.size(); ++other)
            if (targets[other].file != juce::File() && sameFile (targets[t].file, targets[other].file))
                return juce::String (targets[t].what) + " and " + targets[other].what + " are the same file";
    }

    return {};
}

/** The checks once every argument is read; the first error, or nothing. */
juce::String finish (Options& options, const juce::StringArray& files, const juce::File& cwd)
{
    if (options.quiet && options.verbose)
        return "--quiet and --verbose contradict each other: give one of them";

    if (options.preset != nullptr && options.stateFile != juce::File())
        return "--preset and --state both give the starting point: give one of them";

    if (const auto error = setFiles (options, files, cwd); error.isNotEmpty())
        return error;

    return checkOverlaps (options);
}
} // namespace

const std::array<ParameterFlag, std::size (KelParameters::all)>& parameterFlags()
{
    // Ranges, defaults and descriptions come from the plug-in's own parameter
    // table, so that the tool's checks and help can never drift from the knobs.
    static const std::array<ParameterFlag, std::size (KelParameters::all)> flags{{
        {"--frontier", "DB", KelParameters::frontier, &Options::frontier},
        {"--deviance", "X", KelParameters::deviance, &Options::deviance},
        {"--dissolve", "SEC", KelParameters::dissolve, &Options::dissolve},
    }};

    return flags;
}

juce::String settingText (const KelParameters::Spec& spec, float value)
{
    return juce::String (spec.name).toLowerCase() + " " + juce::String (value, 1) + unitSuffix (spec);
}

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

        const auto hasValue = argument.startsWith ("--") && argument.containsChar ('=');
        const auto name = hasValue ? argument.upToFirstOccurrenceOf ("=", false, false) : argument;
        auto value = hasValue ? argument.fromFirstOccurrenceOf ("=", false, false) : juce::String();

        const auto* option = findOption (name);

        if (option == nullptr)
            return fail ("unknown option " + quoted (name));

        if (option->argument == nullptr && hasValue)
            return fail (name + " takes no value");

        if (option->argument != nullptr && ! hasValue)
        {
            if (i + 1 >= arguments.size())
                return fail ("missing value after " + name);

            value = arguments[++i];
        }

        if (const auto error = option->set (options, value, workingDirectory); error.isNotEmpty())
            return fail (error);
    }

    if (options.help || options.listPresets)
        return result;

    if (const auto error = finish (options, files, workingDirectory); error.isNotEmpty())
        return fail (error);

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
)" + optionLines() + R"(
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

Stopped by SIGINT (Ctrl-C) or SIGTERM, a render removes its temporary files,
leaves OUTPUT as it was and exits with 128 plus the signal's number.

Exit status: 0 on success, 2 for bad usage, 1 for any other failure, 130 or
143 when interrupted.
)");
}

juce::String presetListText()
{
    juce::String text;

    for (const auto& preset : FactoryPresets::all())
    {
        text << juce::String (preset.name).paddedRight (' ', 14) << " ";

        for (size_t index = 0; index < preset.values.size(); ++index)
            text << " " << parameterFlags()[index].flag << " " << formatValue (preset.values[index]);

        text << " --design " << juce::String (Utils::designModeToText (preset.design)).toLowerCase() << "\n"
             << "                " << preset.description << "\n";
    }

    return text;
}
} // namespace MurelRender
