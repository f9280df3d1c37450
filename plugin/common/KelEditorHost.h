#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/DesignMode.h"
#include "dsp/KelGateMeters.h"

/** What the editor sees of its processor, and no more: the parameters, the
    meters, the instance's width and design, and the per-user settings.

    A host may restore a state from a thread of its own while the editor is
    open, so the width and the design are safe to read and write from any
    thread, and a change of design reaches an open editor as a change message
    on the message thread.
*/
class KelEditorHost
{
public:
    virtual ~KelEditorHost() = default;

    virtual juce::AudioProcessorValueTreeState& getParameterTree() = 0;
    virtual const KelGateMeters& getMeters() const = 0;

    virtual int getWindowWidth() const = 0;
    virtual void setWindowWidth (int newWidth) = 0;

    virtual DesignMode getDesignMode() const = 0;

    /** Switches the look and the sound together; any thread. */
    virtual void setDesignMode (DesignMode newMode) = 0;

    /** Broadcasts after every change of design, whoever made it. */
    virtual juce::ChangeBroadcaster& getDesignChanges() = 0;

    /** Reads a per-user startup preference; the default's text when it is absent. */
    virtual juce::var loadSetting (const juce::String& key, const juce::var& defaultValue) = 0;

    /** Stores a per-user startup preference and writes the file at once if it changed. */
    virtual void saveSetting (const juce::String& key, const juce::var& value) = 0;
};
