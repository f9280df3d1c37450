#pragma once

#include "common/KelGateScale.h"

#include <atomic>

/** What the gate publishes once per block for the editor's meters: per channel
    the followed input level (dB, from KelGateScale::floorDb for silence up;
    loud input may go past 0) and the cutoff the filter used (Hz).
    A mono gate shows its one channel on both sides.
*/
struct KelGateMeters
{
    static constexpr int numSides = 2;

    std::atomic<float> level[numSides]{{KelGateScale::floorDb}, {KelGateScale::floorDb}};
    std::atomic<float> cutoff[numSides]{{KelGateScale::maxCutoff}, {KelGateScale::maxCutoff}};
};
