#pragma once

// Compiled into the framework's VST3 wrapper (formats/vst3/edits.cmake calls
// it from the processor's setStateInformation and setJucePrivateStateInformation).
//
// The wrapper appends its own part to the plug-in's state: the private data
// (a value tree holding the bypass), its length, and an identifier. Both the
// length and the tree were read as they came: a damaged length underflowed
// the sizes and read outside the state, and the tree reader trusts the counts
// in its input (a damaged count asked for gigabytes, or kept setState busy
// for minutes).

#include <cstddef>
#include <cstdint>
#include <optional>

namespace KelVst3PrivateState
{
/** Whether a trailer claiming privateDataSize bytes fits inside a state of
    size bytes that ends in the identifier (identifierSize bytes) and two
    64-bit lengths. A state whose trailer does not fit is refused whole:
    where its plug-in part ends is unknown.
*/
inline bool lengthFits (std::uint64_t size, std::uint64_t privateDataSize, std::size_t identifierSize) noexcept
{
    const auto framing = (std::uint64_t) identifierSize + 2 * sizeof (std::uint64_t);
    return size >= framing && privateDataSize <= size - framing;
}

/** The tree the wrapper writes for one bypass state (as its
    writeJucePrivateStateInformation does).
*/
inline juce::MemoryBlock treeFor (bool bypassed, const char* identifier)
{
    juce::MemoryOutputStream out;
    juce::ValueTree privateData (identifier);
    privateData.setProperty ("Bypass", juce::var (bypassed), nullptr);
    privateData.writeToStream (out);
    return out.getMemoryBlock();
}

/** The bypass the private data holds, when it is byte for byte one of the
    two trees the wrapper writes; nothing otherwise (it is never parsed).
*/
inline std::optional<bool> readBypass (const void* data, std::size_t size, const char* identifier)
{
    for (const auto bypassed : { false, true })
        if (treeFor (bypassed, identifier).matches (data, size))
            return bypassed;

    return std::nullopt;
}
} // namespace KelVst3PrivateState
