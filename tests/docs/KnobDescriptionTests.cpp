#include "state/KelParameters.h"

#include <gtest/gtest.h>

// What each knob does is said once, in the parameter table; the renderer's
// help, its manual page and the README's knob table must say the same.

namespace
{
juce::String sentenceOf (const KelParameters::Spec& spec) { return spec.description; }

/** The sentence as it continues a line: the renderer's help and the README start it in lower case. */
juce::String continuing (const KelParameters::Spec& spec)
{
    const auto sentence = sentenceOf (spec);
    return sentence.substring (0, 1).toLowerCase() + sentence.substring (1);
}

juce::String squeezed (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text, " \t\r\n", {});
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

juce::StringArray linesOf (const char* path)
{
    const juce::File file (path);
    EXPECT_TRUE (file.existsAsFile()) << path;
    return juce::StringArray::fromLines (file.loadFileAsString());
}
} // namespace

TEST (KnobDescriptions, RenderHelpGivesEachKnobsSentence)
{
    juce::ChildProcess render;
    ASSERT_TRUE (render.start (juce::StringArray{MUREL_RENDER_PATH, "--help"}));
    const auto help = squeezed (render.readAllProcessOutput());
    ASSERT_TRUE (render.waitForProcessToFinish (10000));
    EXPECT_EQ (render.getExitCode(), 0u);

    // The option and its argument, then the sentence, however the lines wrap it.
    const std::pair<const char*, const KelParameters::Spec&> rows[] = {
        {"--frontier DB", KelParameters::frontier},
        {"--deviance X", KelParameters::deviance},
        {"--dissolve SEC", KelParameters::dissolve},
    };

    for (const auto& [usage, spec] : rows)
        EXPECT_TRUE (help.contains (juce::String (usage) + " " + continuing (spec) + ", "))
            << spec.name << ": " << help.fromFirstOccurrenceOf (usage, true, false).substring (0, 120);
}

TEST (KnobDescriptions, ReadmeKnobTableGivesEachKnobsSentence)
{
    const auto readme = linesOf (MUREL_README_PATH);

    for (const auto& spec : KelParameters::all)
    {
        juce::StringArray cells;

        for (const auto& line : readme)
            if (line.startsWith ("| " + juce::String (spec.name) + " |"))
                cells = juce::StringArray::fromTokens (line, "|", {});

        // "| Frontier | -60 … +6 dB | the sentence |": empty, name, range, sentence, empty.
        ASSERT_EQ (cells.size(), 5) << spec.name << " has no row of three cells in the knob table";
        EXPECT_EQ (cells[3].trim(), continuing (spec)) << spec.name;
    }
}

TEST (KnobDescriptions, ManPageGivesEachKnobsSentence)
{
    const auto page = linesOf (MUREL_RENDER_MAN_PAGE);

    for (const auto& spec : KelParameters::all)
    {
        // The option's paragraph: the lines after its .BI line, up to the next request.
        const auto heading = ".BI \\-\\-" + juce::String (spec.id) + " ";
        juce::StringArray paragraph;
        bool inside = false;

        for (const auto& line : page)
        {
            if (inside && line.startsWith ("."))
                break;

            if (inside)
                paragraph.add (line);

            inside = inside || line.startsWith (heading);
        }

        // Roff reads \- as a minus.
        const auto text = paragraph.joinIntoString (" ").replace ("\\-", "-");
        EXPECT_TRUE (text.startsWith (sentenceOf (spec) + ".")) << spec.name << ": " << text;
    }
}
