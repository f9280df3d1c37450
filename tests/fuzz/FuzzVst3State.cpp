// Feeds whole VST3 component states, the framework's own trailer included
// (its length field and the "JUCEPrivateData" tag), to the built VST3 through
// the project's raw host, as a host would from a damaged project file.
// Nothing may crash; a state whose trailer length cannot be right is refused
// whole; whatever is taken leaves every parameter finite and in range, the
// sound finite, and the state saveable.
#include "support/RawVst3Host.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* trailerTag = "JUCEPrivateData";

/** Whether the trailer's length field points outside the state. */
bool hasDamagedTrailerLength (const char* data, size_t size)
{
    const auto tagSize = std::strlen (trailerTag);

    if (size < tagSize + sizeof (std::uint64_t) || std::memcmp (data + size - tagSize, trailerTag, tagSize) != 0)
        return false;

    std::uint64_t length = 0;
    std::memcpy (&length, data + size - tagSize - sizeof (length), sizeof (length));
    return size < tagSize + 2 * sizeof (length) || length > size - tagSize - 2 * sizeof (length);
}

bool inRange (const std::vector<double>& values)
{
    for (const auto value : values)
        if (! std::isfinite (value) || value < 0.0 || value > 1.0)
            return false;
    return true;
}

bool processesFinitely (RawVst3::Instance& instance)
{
    std::vector<float> left (64), right (64);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = i % 16 < 8 ? 0.9f : -0.9f;
        right[i] = -0.5f * left[i];
    }

    if (instance.process (left, right) != Steinberg::kResultOk)
        return false;

    for (size_t i = 0; i < left.size(); ++i)
        if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Never destroyed: the framework's shutdown must not race the fuzzer's exit handlers.
    static auto& instance = *[]
    {
        auto* created = new RawVst3::Instance (RawVst3::modulePath());
        if (! created->setup (48000.0, 64))
            std::abort();
        return created;
    }();
    static const auto saved = instance.getState();

    // Each input starts from the same saved state.
    if (instance.setState (saved) != Steinberg::kResultOk)
        std::abort();
    const auto before = instance.parameterValues();

    const auto* bytes = reinterpret_cast<const char*> (data);
    instance.setState (std::vector<char> (bytes, bytes + size));
    const auto after = instance.parameterValues();

    if (hasDamagedTrailerLength (bytes, size) && after != before)
        std::abort(); // taken although where its own part ends is unknown

    if (! inRange (after) || ! processesFinitely (instance))
        std::abort();

    (void) instance.getState();
    return 0;
}
