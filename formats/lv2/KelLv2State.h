#pragma once

// Compiled into the framework's LV2 wrapper (formats/lv2/edits.cmake calls it
// from the instance's retrieve; it needs the LV2 state header first).
//
// The saved state is the framework's base64 text ("<count>.<characters>").
// Its reader trusted the count (one edited character asked for every byte
// there is, and the uncaught std::bad_alloc ended the host), and every state
// was reported as restored, the ones the processor refused too.

#include "state/KelBase64Text.h"
#include "state/KelStateReceiver.h"

#include <cstddef>

namespace KelLv2State
{
/** Restores the state text of size bytes: LV2_STATE_ERR_UNKNOWN when its text
    is not what the framework writes or the processor refuses it, and then
    the instance stays as it was.
*/
inline LV2_State_Status restore (juce::AudioProcessor& processor, const void* text, std::size_t size)
{
    juce::MemoryBlock block;

    if (KelBase64Text::decode (static_cast<const char*> (text), size, block).failed())
        return LV2_STATE_ERR_UNKNOWN;

    return KelStateReceiver::restore (processor, block.getData(), (int) block.getSize()) ? LV2_STATE_SUCCESS
                                                                                         : LV2_STATE_ERR_UNKNOWN;
}
} // namespace KelLv2State
