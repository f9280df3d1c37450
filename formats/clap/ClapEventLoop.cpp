// The framework's message thread names its X11 window system, which its
// module header declares only with the X11 headers in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ClapEventLoop.h"

#include "common/JuceCompat.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
    #include MUREL_COMPAT_LINUX_MESSAGE_THREAD_HEADER
    #include MUREL_COMPAT_LINUX_EVENT_LOOP_HEADER

using MessageThread = MUREL_COMPAT_PLUGIN_CLIENT_DETAIL::MessageThread;
using HostDrivenEventLoop = MUREL_COMPAT_PLUGIN_CLIENT_DETAIL::HostDrivenEventLoop;
#endif

namespace
{
// Often enough for the editor's meters and animations.
constexpr uint32_t timerPeriodMs = 16;
} // namespace

#if JUCE_LINUX || JUCE_BSD
// Every instance in the binary shares the one framework message thread.
struct ClapEventLoop::Shared
{
    juce::SharedResourcePointer<MessageThread> messageThread;
};

// Held while this instance's host runs the messages; the framework's thread
// stops while any instance holds one, and starts again when the last goes.
struct ClapEventLoop::HostLoop : private juce::LinuxEventLoopInternal::Listener
{
    explicit HostLoop (ClapEventLoop& o) : owner (o) { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this); }
    ~HostLoop() override { juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this); }

    void fdCallbacksChanged() override
    {
        owner.unregisterFds();
        owner.registerFds();
    }

    ClapEventLoop& owner;
    juce::SharedResourcePointer<HostDrivenEventLoop> loop;
};
#else
struct ClapEventLoop::Shared
{
};

struct ClapEventLoop::HostLoop
{
};
#endif

ClapEventLoop::ClapEventLoop (const clap_host_t& h) : host (h), shared (std::make_unique<Shared>())
{
#if JUCE_LINUX || JUCE_BSD
    timers = static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));
    fds = static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));

    if (timers != nullptr && (timers->register_timer == nullptr || timers->unregister_timer == nullptr))
        timers = nullptr;

    if (fds != nullptr && (fds->register_fd == nullptr || fds->unregister_fd == nullptr))
        fds = nullptr;
#endif
}

ClapEventLoop::~ClapEventLoop() { editorClosed(); }

void ClapEventLoop::editorOpened()
{
#if JUCE_LINUX || JUCE_BSD
    if (hostLoop != nullptr || (timers == nullptr && fds == nullptr))
        return;

    hostLoop = std::make_unique<HostLoop> (*this);

    if (timers != nullptr && ! timers->register_timer (&host, timerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;

    registerFds();
#endif
}

void ClapEventLoop::editorClosed()
{
#if JUCE_LINUX || JUCE_BSD
    if (hostLoop == nullptr)
        return;

    if (timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);

    timerId = CLAP_INVALID_ID;
    unregisterFds();
    hostLoop.reset();
#endif
}

void ClapEventLoop::registerFds()
{
#if JUCE_LINUX || JUCE_BSD
    if (fds == nullptr)
        return;

    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (fds->register_fd (&host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            registeredFds.push_back (fd);
#endif
}

void ClapEventLoop::unregisterFds()
{
    for (const auto fd : registeredFds)
        fds->unregister_fd (&host, fd);

    registeredFds.clear();
}

void ClapEventLoop::onTimer (clap_id id)
{
#if JUCE_LINUX || JUCE_BSD
    if (hostLoop != nullptr && id == timerId)
        hostLoop->loop->processPendingEvents();
#else
    juce::ignoreUnused (id);
#endif
}

void ClapEventLoop::onFd (int)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework's loop polls every descriptor it has and runs what is ready.
    if (hostLoop != nullptr)
        hostLoop->loop->processPendingEvents();
#endif
}

void ClapEventLoop::call (const std::function<void()>& fn)
{
    auto* messages = juce::MessageManager::getInstance();

    if (messages->isThisTheMessageThread())
    {
        fn();
        return;
    }

    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&fn, &done]
                                     {
                                         fn();
                                         done.signal();
                                     });
    done.wait();
}
