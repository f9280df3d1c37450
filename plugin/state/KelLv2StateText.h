#pragma once

#include <juce_core/juce_core.h>

/** The LV2's saved state: the state blob as the framework's base64 text,
    "<count>.<characters>", where count is the blob's length in bytes and each
    character carries six bits of it.

    The framework's reader takes the count on trust: "-1." or "4294967295."
    (one edited character in a preset or a session) asks for every byte there
    is, and the allocation's failure ends the host. Here the count is checked
    against the text first, and a text that does not hold what it says is
    refused, with the reason.
*/
namespace KelLv2StateText
{
/** The blob the text holds, decoded by the framework's reader once the text
    is known to be sound: the count a plain decimal number (digits only, no
    sign or spaces, at most an int's range, as the processor takes a blob's
    size as an int), followed by exactly as many characters of the
    framework's alphabet as the framework's writer gives a blob of that many
    bytes. White space between the characters is skipped, as the framework's
    reader skips it. The text ends at its first zero byte or after size
    bytes. Anything else fails, blob left empty.
*/
juce::Result decode (const char* text, size_t size, juce::MemoryBlock& blob);
} // namespace KelLv2StateText
