#pragma once

#include <juce_core/juce_core.h>

namespace MurelRender
{
/** Reads a plug-in state in any form a host saves one, and returns the
    plug-in's own blob from it:
    - a .vstpreset (a VST3 host's export, or a factory preset),
    - an LV2 state or preset: a Turtle file (Ardour's state.ttl, a preset's
      .ttl) or the folder of a saved preset bundle (jalv's, Ardour's),
    - the raw blob, as --save-state writes it for any other name.
    The blob found must unwrap, through the plug-in's own guarded reader, to a
    Murel state; anything else fails with a message saying what was found.
*/
juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& blob);

/** Writes the blob as a .vstpreset when the name ends so, otherwise as it is. */
juce::Result writeStateFile (const juce::File& file, const juce::MemoryBlock& blob);
} // namespace MurelRender
