#include "KelBase64Text.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// The framework's base64 alphabet: the character for each six-bit value.
constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool inAlphabet (char c) { return c != 0 && std::strchr (alphabet, c) != nullptr; }
} // namespace

juce::Result KelBase64Text::decode (const char* text, size_t size, juce::MemoryBlock& blob)
{
    blob.reset();

    if (text == nullptr)
        return juce::Result::fail ("it is empty");

    const auto length = static_cast<size_t> (std::find (text, text + size, '\0') - text);
    const auto* dot = std::find (text, text + length, '.');

    if (dot == text + length)
        return juce::Result::fail ("it has no byte count (\"<count>.\" before its characters)");

    const juce::String countText (text, static_cast<size_t> (dot - text));
    constexpr auto maxCount = static_cast<juce::uint64> (std::numeric_limits<int>::max());
    juce::uint64 count = 0;

    if (dot == text)
        return juce::Result::fail ("its byte count is missing");

    for (const auto* c = text; c < dot; ++c)
    {
        if (*c < '0' || *c > '9')
            return juce::Result::fail ("its byte count \"" + countText.substring (0, 24)
                                       + "\" is not a plain whole number");

        count = count * 10 + static_cast<juce::uint64> (*c - '0');

        if (count > maxCount)
            return juce::Result::fail ("its byte count " + countText.substring (0, 24) + " is far more than any state");
    }

    juce::uint64 characters = 0;

    for (const auto* c = dot + 1; c < text + length; ++c)
    {
        if (isSpace (*c))
            continue;

        if (! inAlphabet (*c))
            return juce::Result::fail ("it holds a character outside the framework's base64 (byte "
                                       + juce::String (static_cast<int> (static_cast<unsigned char> (*c))) + ")");
        ++characters;
    }

    // What the framework's writer gives a blob of count bytes.
    const auto expected = (count * 8 + 5) / 6;

    if (characters != expected)
        return juce::Result::fail ("its byte count says " + juce::String (count) + " bytes, but its "
                                   + juce::String (characters) + " characters hold "
                                   + juce::String (characters * 6 / 8));

    // Only the alphabet and white space remain: plain ASCII for the framework's reader.
    if (! blob.fromBase64Encoding (juce::String (text, length)) || blob.getSize() != count)
    {
        blob.reset();
        return juce::Result::fail ("the framework's base64 reader refused it");
    }

    return juce::Result::ok();
}
