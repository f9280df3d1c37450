#include "Interruption.h"

#include <atomic>
#include <csignal>

namespace MurelRender
{
namespace
{
// Lock-free, so the handler may store to it (the only thing it does).
std::atomic<int> received{0};
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void note (int signal) { received.store (signal); }

#if ! defined(_WIN32)
struct sigaction previousInt, previousTerm;
#endif
} // namespace

Interruption::Interruption()
{
    received.store (0);
#if ! defined(_WIN32)
    struct sigaction action = {};
    action.sa_handler = note;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, &previousInt);
    sigaction (SIGTERM, &action, &previousTerm);

    // A signal the caller chose to ignore (a shell's background job) stays ignored.
    if (previousInt.sa_handler == SIG_IGN)
        sigaction (SIGINT, &previousInt, nullptr);

    if (previousTerm.sa_handler == SIG_IGN)
        sigaction (SIGTERM, &previousTerm, nullptr);
#endif
}

Interruption::~Interruption()
{
#if ! defined(_WIN32)
    sigaction (SIGINT, &previousInt, nullptr);
    sigaction (SIGTERM, &previousTerm, nullptr);
#endif
}

int Interruption::pending() { return received.load(); }

const char* Interruption::name (int signal) { return signal == SIGTERM ? "SIGTERM" : "SIGINT"; }
} // namespace MurelRender
