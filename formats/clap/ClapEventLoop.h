#pragma once

#include <juce_events/juce_events.h>

#include <clap/clap.h>

#include <functional>
#include <memory>
#include <vector>

/** Where the framework's messages run for one instance. On Linux the
    framework keeps a message thread of its own; while an editor is open on a
    host that offers timers or file descriptors, the host's main thread runs
    the messages instead (its timer and the framework's file descriptors
    call in), as the editor's windows expect of a host's main thread. A host
    that offers neither keeps the framework's thread, and the editor's calls
    are carried over to it. Elsewhere the host's main thread is the message
    thread throughout.
*/
class ClapEventLoop
{
public:
    ClapEventLoop (const clap_host_t& host);
    ~ClapEventLoop();

    /** The editor opens and closes; the host's loop takes the messages over
        (and gives them back) where it can.
    */
    void editorOpened();
    void editorClosed();

    /** Runs fn on the framework's message thread, waiting for it. */
    void call (const std::function<void()>& fn);

    void onTimer (clap_id timerId);
    void onFd (int fd);

    bool hasTimers() const { return timers != nullptr; }
    bool hasFds() const { return fds != nullptr; }

    struct Shared;

private:
    void registerFds();
    void unregisterFds();

    const clap_host_t& host;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fds = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> registeredFds;
    std::unique_ptr<Shared> shared;
    struct HostLoop;
    std::unique_ptr<HostLoop> hostLoop;
};
