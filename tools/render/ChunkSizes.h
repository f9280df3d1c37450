#pragma once

#include <juce_core/juce_core.h>

namespace MurelRender
{
/** Whether every chunk before the audio of a WAV (RIFF, RF64) or AIFF (FORM)
    file fits inside the file. The framework's readers allocate what a chunk's
    length field claims and then walk it: a 74-byte WAV whose sampler chunk
    claims 1.2 GB took gigabytes and minutes before anything else could look
    at it. Only the lengths are checked, against the bytes the file holds; the
    readers still read everything else. Other files pass unread.
*/
juce::Result checkChunkSizes (const juce::File& file);
} // namespace MurelRender
