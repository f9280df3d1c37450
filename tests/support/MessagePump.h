#pragma once

#include <juce_events/juce_events.h>

namespace TestSupport
{
/** Lets the message thread deliver what is pending (async updates, timers) for a while. */
inline void pump (int milliseconds = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
} // namespace TestSupport
