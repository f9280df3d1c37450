// Feeds whole byte strings to the built CLAP's state load through the
// project's raw CLAP host, in chunks whose size the input's first byte picks,
// as a host would from a damaged project file. Nothing may crash; a refused
// load leaves every parameter where it was; whatever is taken leaves every
// parameter finite and in range, the sound finite, and the state saveable.
#include "support/RawClapHost.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
struct Range
{
    clap_id id;
    double min, max;
};

constexpr Range ranges[] = { { 1, -60.0, 6.0 }, { 2, 1.0, 16.0 }, { 3, 0.5, 5.0 } };

bool processesFinitely (RawClap::Instance& instance)
{
    std::vector<float> left (64), right (64);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = i % 16 < 8 ? 0.9f : -0.9f;
        right[i] = -0.5f * left[i];
    }

    if (instance.process (left, right) != CLAP_PROCESS_CONTINUE)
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
    if (size == 0)
        return 0;

    static RawClap::Instance instance (RawClap::modulePath(), RawClap::Loop::none);
    static const bool activated = instance.activate (48000.0, 64);
    if (! activated)
        std::abort();

    const size_t chunk = 1 + data[0] % 64;
    const std::vector<char> bytes (data + 1, data + size);

    std::vector<double> before;
    for (const auto& r : ranges)
        before.push_back (instance.value (r.id));

    const auto loaded = instance.loadState (bytes, chunk);

    for (size_t i = 0; i < std::size (ranges); ++i)
    {
        const auto value = instance.value (ranges[i].id);
        if (! std::isfinite (value) || value < ranges[i].min || value > ranges[i].max)
            std::abort();
        if (! loaded && value != before[i])
            std::abort(); // a refused state changed a parameter
    }

    if (! processesFinitely (instance) || instance.saveState (7).empty())
        std::abort();
    return 0;
}
