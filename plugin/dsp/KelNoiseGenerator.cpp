#include "KelNoiseGenerator.h"

void KelNoiseGenerator::prepare (const KelDspSpec&) { reset(); }

void KelNoiseGenerator::reset() noexcept { brownState = 0.0f; }
