#pragma once

#include <atomic>

/** What the gate publishes once per block for the editor's meters: per channel
    the followed input level (dB, -60 for silence and above; loud input may go
    past 0) and the cutoff the filter used (Hz).
    A mono gate shows its one channel on both sides.
*/
struct KelGateMeters
{
    static constexpr int numSides = 2;

    std::atomic<float> level[numSides]{{-60.0f}, {-60.0f}};
    std::atomic<float> cutoff[numSides]{{20000.0f}, {20000.0f}};
};
