#pragma once

#include "common/DesignMode.h"
#include "state/KelParameters.h"

#include <juce_core/juce_core.h>

#include <array>

class KelEditorHost;

/** The factory presets, generated from resources/presets.csv: the one table
    the LV2 bundle's presets, the .vstpreset files and murel-render's --preset
    all come from.
*/
namespace FactoryPresets
{
struct Preset
{
    const char* name;
    const char* description;
    std::array<float, std::size (KelParameters::all)> values; // in the parameter table's order
    DesignMode design;
};

/** The whole table, in its order. */
struct Table
{
    const Preset* first;
    size_t count;

    const Preset* begin() const { return first; }
    const Preset* end() const { return first + count; }
    size_t size() const { return count; }
};

Table all();

/** "Default": every parameter at its default and the Light design, listed
    beside the table's presets in each format, so that a host's "Default"
    gives what a fresh instance has.
*/
const Preset& defaults();

/** "Plucked Gate" -> "plucked-gate": for URIs and command lines. */
juce::String slug (const Preset& preset);

/** By name (ignoring case) or by slug; nullptr when there is none. */
const Preset* find (const juce::String& nameOrSlug);

/** Sets every parameter and the design; nothing else changes. */
void apply (KelEditorHost& host, const Preset& preset);

/** The preset as a state blob: the plug-in's own with the preset applied,
    but without a window width, so that loading it leaves the instance's
    width as it is.
*/
juce::MemoryBlock state (const Preset& preset);
} // namespace FactoryPresets
