#pragma once

#include <juce_core/juce_core.h>

/** The VST3 preset file (.vstpreset), as the VST3 SDK's PresetFile reads and
    writes it: the header "VST3", format version 1, the component's class ID
    as 32 ASCII hex digits and the offset of the chunk list (all little-endian),
    then the chunks' data, then the list: "List", a count, and per chunk its
    four-letter ID ("Comp" for the component state), offset and size.
*/
namespace VstPresetFile
{
/** Murel's component class ID, as the SDK writes it in the header. */
juce::String murelClassId();

/** True when the bytes begin as a .vstpreset does. */
bool hasHeader (const void* data, size_t numBytes);

/** A preset file holding componentState (what the plug-in's getState writes)
    as its one "Comp" chunk.
*/
juce::MemoryBlock write (const juce::String& classId, const juce::MemoryBlock& componentState);

/** Finds the "Comp" chunk of a Murel preset. Fails with a message saying what
    is wrong: not a preset file, one for another plug-in, a damaged chunk list
    or no component state.
*/
juce::Result readComponentState (const void* data, size_t numBytes, juce::MemoryBlock& componentState);
} // namespace VstPresetFile
