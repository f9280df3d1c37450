#pragma once

#include <juce_core/juce_core.h>

/** A memory block as the framework's base64 text, "<count>.<characters>",
    where count is the block's length in bytes and each character carries six
    bits of it: the LV2 saves its state so, and the Standalone's settings file
    keeps the plug-in's state so.

    The framework's reader takes the count on trust: "-1." or "4294967295."
    (one edited character in a preset, a session or a settings file) asks for
    every byte there is, and the allocation's failure ends the host. Here the
    count is checked against the text first, and a text that does not hold
    what it says is refused, with the reason.
*/
namespace KelBase64Text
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
} // namespace KelBase64Text
