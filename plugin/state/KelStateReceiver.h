#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A processor that says whether it took a state. The framework's
    setStateInformation cannot answer, so a format's wrapper would report a
    refused state to its host as loaded, and the host would take the
    instance's unchanged values for the project's. The wrappers call restore
    instead, and pass its answer on.
*/
class KelStateReceiver
{
public:
    virtual ~KelStateReceiver() = default;

    /** Restores a state as setStateInformation does; false when the state is
        refused, which leaves the instance exactly as it was.
    */
    virtual bool restoreState (const void* data, int sizeInBytes) = 0;

    /** The processor's own answer where it gives one; any other processor's
        state is taken on trust, as the framework does.
    */
    static bool restore (juce::AudioProcessor& processor, const void* data, int sizeInBytes)
    {
        if (auto* receiver = dynamic_cast<KelStateReceiver*> (&processor))
            return receiver->restoreState (data, sizeInBytes);

        processor.setStateInformation (data, sizeInBytes);
        return true;
    }
};
