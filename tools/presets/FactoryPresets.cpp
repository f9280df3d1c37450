#include "FactoryPresets.h"

#include "MurelAudioProcessor.h"
#include "state/KelStateBlob.h"

namespace FactoryPresets
{
// Generated from resources/presets.csv into the build folder.
extern const Preset table[];
extern const size_t tableSize;

Table all() { return {table, tableSize}; }

const Preset& defaults()
{
    static const Preset preset = []
    {
        Preset p{"Default", "Every knob at its default, with the Light design.", {},
                 DesignMode::Light};

        for (size_t index = 0; index < p.values.size(); ++index)
            p.values[index] = KelParameters::all[index].defaultValue;

        return p;
    }();

    return preset;
}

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

void apply (KelEditorHost& host, const Preset& preset)
{
    for (size_t index = 0; index < preset.values.size(); ++index)
    {
        auto* parameter = host.getParameterTree().getParameter (KelParameters::all[index].id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (preset.values[index]));
    }

    host.setDesignMode (preset.design);
}

juce::MemoryBlock state (const Preset& preset)
{
    MurelAudioProcessor processor;
    apply (processor, preset);

    juce::MemoryBlock blob;
    KelStateBlob::write (processor.getParameterTree().copyState(), std::nullopt, preset.design, blob);
    return blob;
}
} // namespace FactoryPresets
