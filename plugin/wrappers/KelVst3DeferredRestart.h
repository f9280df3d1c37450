#pragma once

// Compiled into the framework's VST3 wrapper (cmake/MurelFrameworkPatches.cmake
// patches the wrapper to use it; it needs the framework's VST3 common code
// included first).
//
// The wrapper's controller told the host that its values had changed from
// inside setComponentState, while the host was still in its own state load.
// A host that guards its state with a lock and takes the same lock in
// restartComponent then waits for itself for ever (Ardour 7.3 loading a
// .vstpreset). The host that calls setComponentState reads the values itself
// afterwards when the call answers kResultOk (the patched JUCE 7 wrapper does,
// as JUCE 8's does; its base class said "not implemented", and Ardour then
// read them only on the restart); hosts that do not still hear of the change,
// but from the message loop once the call has returned, where they can take it.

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

private:
    void handleAsyncUpdate() override
    {
        if (const auto pending = flags.exchange (0); pending != 0)
            listener.restartComponentOnMessageThread (pending);
    }

    juce::ComponentRestarter::Listener& listener;
    std::atomic<Steinberg::int32> flags { 0 };
};
