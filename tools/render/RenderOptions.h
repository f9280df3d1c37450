#pragma once

#include "FactoryPresets.h"
#include "common/DesignMode.h"
#include "state/KelParameters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace MurelRender
{
/** Everything one run of murel-render was asked to do. Values are already
    validated: a ParseResult that carries Options is ready to run.
*/
struct Options
{
    juce::File input; // none: render the built-in demo signal
    juce::File output;

    // Where the run starts: a factory preset, or a state file, never both.
    const FactoryPresets::Preset* preset = nullptr;

    std::optional<float> frontier, deviance, dissolve;
    std::optional<DesignMode> design;

    int blockSize = 512;
    int bits = 0; // 0: the best the output format takes (32-bit float WAV, 24-bit AIFF)

    juce::File stateFile, saveStateFile, plotFile;

    // Where the dark design's drift starts; none: a random seed, as in the plug-in.
    std::optional<juce::int64> seed;

    bool tail = false;
    bool quiet = false;
    bool verbose = false;
    bool help = false;
    bool listPresets = false;

    bool usesDemoSignal() const { return input == juce::File(); }

    /** A file the run writes, with the words its messages name it by. */
    struct Output
    {
        juce::File file; // none: not asked for
        const char* what;
    };

    /** Every file the run may write, OUTPUT first. */
    std::array<Output, 3> outputs() const
    {
        return {{{output, "OUTPUT"}, {saveStateFile, "the --save-state file"}, {plotFile, "the --plot file"}}};
    }
};

/** A knob's option: its words on the command line, the parameter it sets
    (whose table gives its range, default, unit and the sentence --help
    prints), and where Options keeps the value asked for.
*/
struct ParameterFlag
{
    const char* flag;
    const char* argument;
    const KelParameters::Spec& spec;
    std::optional<float> Options::*field;
};

/** One flag a parameter, in the parameter table's order. */
const std::array<ParameterFlag, std::size (KelParameters::all)>& parameterFlags();

/** "frontier -12.0 dB": a parameter and its value as the tool's summary and plot word them. */
juce::String settingText (const KelParameters::Spec& spec, float value);

/** The largest --seed: the drift's generator keeps 48 bits of its seed, so
    every seed up to this one gives a drift of its own.
*/
constexpr juce::int64 maxSeed = (juce::int64{1} << 48) - 1;

/** A seed from 0 to maxSeed, different on every call. */
juce::int64 randomSeed();

struct ParseResult
{
    Options options;
    juce::String error; // empty when the arguments were good

    bool ok() const { return error.isEmpty(); }
};

/** Reads the command line (without the program name). Relative paths are
    resolved against workingDirectory.
*/
ParseResult parseArguments (const juce::StringArray& arguments,
                            const juce::File& workingDirectory = juce::File::getCurrentWorkingDirectory());

/** The text --help prints. */
juce::String usageText();

/** The text --list-presets prints: each factory preset's name, values and
    description.
*/
juce::String presetListText();

/** Strict number parsing: the whole text must be one finite decimal number. */
std::optional<double> parseNumber (const juce::String& text);
} // namespace MurelRender
