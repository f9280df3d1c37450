/*
 * Builds and parses preset files in memory. write() lays out header, state and a one-entry chunk
 * list in sequence, while readComponentState() follows the stored offsets back from header to list
 * to state, checking each against the file's size before reading there.
 */
#include "VstPresetFile.h"

namespace VstPresetFile
{
namespace
{
constexpr size_t classIdSize = 32;
// Comes to 48 bytes, which is also where write() puts the state.
constexpr size_t headerSize = 4 + 4 + classIdSize + 8; // "VST3", version, class ID, list offset
constexpr size_t entrySize = 4 + 8 + 8;                // chunk ID, offset, size
constexpr juce::int32 formatVersion = 1;

juce::int64 readInt64 (const char* at) { return static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (at)); }
} // namespace

juce::String murelClassId() { return MUREL_VST3_CLASS_ID; }

bool hasHeader (const void* data, size_t numBytes)
{
    // The size test guards the comparison, and lets readComponentState() read any header field
    // after this check.
    return data != nullptr && numBytes >= headerSize && std::memcmp (data, "VST3", 4) == 0;
}

juce::MemoryBlock write (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    jassert (classId.length() == static_cast<int> (classIdSize));

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (formatVersion);
    out.write (classId.toRawUTF8(), classIdSize);
    // The list follows the state directly: 100 bytes of state put it at 48 + 100 = 148.
    out.writeInt64 (static_cast<juce::int64> (headerSize + componentState.getSize())); // where the list starts
    out.write (componentState.getData(), componentState.getSize());

    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (static_cast<juce::int64> (headerSize));
    out.writeInt64 (static_cast<juce::int64> (componentState.getSize()));
    return out.getMemoryBlock();
}

juce::Result readComponentState (const void* data, size_t numBytes, juce::MemoryBlock& componentState)
{
    if (! hasHeader (data, numBytes))
        return juce::Result::fail ("not a VST3 preset file");

    const auto* bytes = static_cast<const char*> (data);
    const auto classId = juce::String (juce::CharPointer_UTF8 (bytes + 8), classIdSize);

    if (! classId.equalsIgnoreCase (murelClassId()))
        return juce::Result::fail ("a VST3 preset for another plug-in (class " + classId + ")");

    const auto size = static_cast<juce::int64> (numBytes);
    const auto listOffset = readInt64 (bytes + 8 + classIdSize);

    // The last 8 bytes are kept for "List" and the count, so both can be read. The range tests
    // must precede the comparison, which would otherwise read outside the data.
    if (listOffset < static_cast<juce::int64> (headerSize) || listOffset > size - 8
        || std::memcmp (bytes + listOffset, "List", 4) != 0)
        return juce::Result::fail ("a damaged VST3 preset: its chunk list is missing");

    const auto count = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (bytes + listOffset + 4));

    for (juce::int64 i = 0; i < count; ++i)
    {
        const auto entry = listOffset + 8 + i * static_cast<juce::int64> (entrySize);

        // Ends the search at the first entry that doesn't fit, so an overlarge count can't lead
        // past the data.
        if (entry + static_cast<juce::int64> (entrySize) > size)
            break;

        if (std::memcmp (bytes + entry, "Comp", 4) != 0)
            continue;

        const auto offset = readInt64 (bytes + entry + 4);
        const auto length = readInt64 (bytes + entry + 12);

        // Subtracting from size avoids the overflow that offset + length could cause. An empty
        // state is refused too.
        if (offset < 0 || length <= 0 || offset > size || length > size - offset)
            return juce::Result::fail ("a damaged VST3 preset: its component state lies outside the file");

        // The output is only touched here, so a failure leaves the caller's block as it was.
        componentState.replaceAll (bytes + offset, static_cast<size_t> (length));
        return juce::Result::ok();
    }

    return juce::Result::fail ("a VST3 preset without a component state");
}
} // namespace VstPresetFile
