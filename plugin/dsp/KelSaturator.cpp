#include "KelSaturator.h"

void KelSaturator::prepare (const KelDspSpec&)
{
    // The spot check runs once per process, not once per instance.
    static const auto chosen = SaturatorKernels::choose();
    path = chosen;
}
