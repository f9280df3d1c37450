/*
 * Looks presets up in a generated table and turns one into plug-in state: state() builds a fresh
 * processor, lets apply() set it up and serialises the result.
 */
#include "FactoryPresets.h"

#include "MurelAudioProcessor.h"
#include "common/EditorSize.h"

namespace FactoryPresets
{
// Generated from resources/presets.csv into the build folder.
extern const Preset table[];
extern const size_t tableSize;

Table all() { return {table, tableSize}; }

juce::String slug (const Preset& preset)
{
    return juce::String (preset.name).toLowerCase().replaceCharacter (' ', '-');
}

const Preset* find (const juce::String& nameOrSlug)
{
    // The first match in table order wins. The pointer refers to the table itself, so the caller
    // must not free it.
    for (const auto& preset : all())
        if (nameOrSlug.equalsIgnoreCase (preset.name) || nameOrSlug.equalsIgnoreCase (slug (preset)))
            return &preset;

    return nullptr;
}

void apply (MurelAudioProcessor& processor, const Preset& preset)
{
    const std::pair<const char*, float> values[] = {
        {"frontier", preset.frontier}, {"deviance", preset.deviance}, {"dissolve", preset.dissolve}};

    for (const auto& [id, value] : values)
    {
        // The table holds values in the parameter's own range, but the setter takes 0 to 1. Each
        // ID must exist in the tree, as the pointer is used at once.
        auto* parameter = processor.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    processor.setDesignMode (preset.design);
}

juce::MemoryBlock state (const Preset& preset)
{
    MurelAudioProcessor processor;
    apply (processor, preset);
    processor.setWindowWidth (EditorSize::defaultWidth);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}
} // namespace FactoryPresets
