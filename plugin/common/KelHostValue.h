#pragma once

#include <cmath>

/** The one rule for a parameter value a host hands over, whatever the way in
    (a VST3 controller or process call, an LV2 control port, the framework's
    parameter interface): NaN means nothing and is refused, so the parameter
    keeps its last good value; every other value, the infinities included,
    is clamped to the parameter's range as any value beyond it is (+inf is
    the maximum, as 1e38 is).
*/
namespace KelHostValue
{
template <typename Value>
inline bool isTaken (Value value) noexcept
{
    return ! std::isnan (value);
}
} // namespace KelHostValue
