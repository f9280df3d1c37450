#pragma once

// Compiled into the framework's LV2 wrapper (formats/lv2/edits.cmake puts it
// in place of the wrapper's ignoreCallbacks flag).
//
// While the wrapper gives a parameter the host's value, it ignores the
// parameter's callbacks, so the value does not go back to the host. The
// flag was a plain bool, written in run and read wherever a parameter moves,
// and one flag for every thread: an editor change made on the message thread
// while run applied a host value was dropped. This remembers the thread that
// is applying the host's value instead, and ignores that thread's callbacks only.

#include <atomic>
#include <thread>

class KelLv2HostValueThread
{
public:
    /** True on the thread that is applying a host value, as the flag was. */
    explicit operator bool() const noexcept { return thread.load() == std::this_thread::get_id(); }

    class Scope
    {
    public:
        explicit Scope (KelLv2HostValueThread& ownerIn) noexcept : owner (ownerIn) { owner.thread = std::this_thread::get_id(); }
        ~Scope() { owner.thread = std::thread::id(); }

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        KelLv2HostValueThread& owner;
    };

    /** For as long as the scope lives, this thread is applying a host value. */
    [[nodiscard]] Scope enter() noexcept { return Scope (*this); }

private:
    // Read on the audio thread: lock-free, unlike thread_local storage
    // (allocated on first use in a loaded library).
    std::atomic<std::thread::id> thread {};
    static_assert (std::atomic<std::thread::id>::is_always_lock_free);
};
