#include "ChunkSizes.h"
#include <cstring>

namespace MurelRender
{
juce::Result checkChunkSizes (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return juce::Result::ok(); // the reader says what is wrong with it

    const auto fileSize = in.getTotalLength();
    char kind[4] {};
    char form[4] {};

    if (in.read (kind, 4) != 4 || (in.readInt(), in.read (form, 4)) != 4)
        return juce::Result::ok();

    const auto is = [] (const char* id, const char* name) { return std::memcmp (id, name, 4) == 0; };
    const bool riff = is (kind, "RIFF") || is (kind, "RF64");
    const bool aiff = is (kind, "FORM") && (is (form, "AIFF") || is (form, "AIFC"));

    if (! riff && ! aiff)
        return juce::Result::ok();

    // The audio's own chunk may claim more than the file holds (or a
    // placeholder, in RF64): what it really holds is measured later.
    const char* audio = riff ? "data" : "SSND";

    while (in.getPosition() + 8 <= fileSize)
    {
        char id[4] {};
        in.read (id, 4);
        const juce::int64 length = riff ? (juce::int64) (juce::uint32) in.readInt()
                                        : (juce::int64) (juce::uint32) in.readIntBigEndian();

        if (is (id, audio))
            return juce::Result::ok();

        const auto left = fileSize - in.getPosition();

        if (length > left)
            return juce::Result::fail ("its '" + juce::String (juce::CharPointer_ASCII (id), 4).retainCharacters (
                                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ")
                                       + "' chunk claims " + juce::String (length) + " bytes, more than the "
                                       + juce::String (left) + " left in the file");

        // Chunks are padded to an even length.
        if (! in.setPosition (in.getPosition() + length + (length & 1)))
            return juce::Result::ok();
    }

    return juce::Result::ok();
}
} // namespace MurelRender
