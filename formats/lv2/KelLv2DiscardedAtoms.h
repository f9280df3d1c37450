#pragma once

// Compiled into the framework's LV2 wrapper (formats/lv2/edits.cmake calls it
// from the ports' prepareToWrite).
//
// The atom output port is not declared optional, yet a host may leave it
// unconnected (NULL), and the wrapper wrote its messages through the null
// pointer. Then they go to room of the wrapper's own, which they overflow
// as they would a full port's: written, never read.

#include <array>
#include <cstdint>

class KelLv2DiscardedAtoms
{
public:
    template <typename Forge>
    void receive (Forge& forge) noexcept
    {
        forge.setBuffer (room.data(), sizeof (room));
    }

private:
    std::array<std::uint64_t, 4> room {};
};
