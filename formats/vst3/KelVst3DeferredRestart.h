#pragma once

// Compiled into the framework's VST3 wrapper (formats/vst3/edits.cmake calls
// it; it needs the framework's VST3 common code included first).
//
// The wrapper's controller told the host that its values had changed from
// inside setComponentState, while the host was still in its own state load.
// A host that guards its state with a lock and takes the same lock in
// restartComponent then waits for itself for ever (Ardour 7.3 loading a
// .vstpreset). Other hosts rely on that very call: the framework's own host
// and the VST3 SDK's preset loader read the values only on the restart. So
// the restart stays where it was, except in Ardour, which reads the values
// itself once setComponentState answers kResultOk (the patched JUCE 7 wrapper
// answers so, as JUCE 8's does; its base class said "not implemented"); it
// still hears of the change, from the message loop once the call has
// returned, where it can take it.

class KelVst3DeferredRestart : private juce::AsyncUpdater
{
public:
    explicit KelVst3DeferredRestart (juce::ComponentRestarter::Listener& listenerIn)
        : listener (listenerIn)
    {
    }

    ~KelVst3DeferredRestart() override { cancelPendingUpdate(); }

    /** Sends these restart flags later from the message loop, never from
        inside the caller (unlike the framework's restarter, which calls at
        once on the message thread). Flags posted before they go out are
        sent together.
    */
    void post (Steinberg::int32 newFlags)
    {
        if (newFlags == 0)
            return;

        flags.fetch_or (newFlags);
        triggerAsyncUpdate();
    }

    /** Ardour (7.3 at least) holds its lock around a state load and takes it
        again in restartComponent: a restart from inside the load would wait
        for ever. Told by the host's own name for itself.
    */
    static bool hostLocksAroundStateLoads (Steinberg::FUnknown* hostContext)
    {
        Steinberg::FUnknownPtr<Steinberg::Vst::IHostApplication> host (hostContext);
        Steinberg::Vst::String128 name {};

        if (host == nullptr || host->getName (name) != Steinberg::kResultOk)
            return false;

        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)))
            .startsWithIgnoreCase ("Ardour");
    }

    /** What the controller's setComponentState does once it holds the
        state's values: tells the host, at once, or later in a host that
        would wait on itself.
    */
    void restartAfterStateLoad (Steinberg::FUnknown* hostContext,
                                Steinberg::Vst::IComponentHandler* handler,
                                Steinberg::int32 restartFlags)
    {
        if (hostLocksAroundStateLoads (hostContext))
            post (restartFlags);
        else if (handler != nullptr)
            handler->restartComponent (restartFlags);
    }

private:
    void handleAsyncUpdate() override
    {
        if (const auto pending = flags.exchange (0); pending != 0)
            listener.restartComponentOnMessageThread (pending);
    }

    juce::ComponentRestarter::Listener& listener;
    std::atomic<Steinberg::int32> flags { 0 };
};
