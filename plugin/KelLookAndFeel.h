#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Utils.h"

#include <cstdint>

/** The editor's one look and feel. Drawing bodies are being written; until
    then the framework's drawing is used.
*/
class KelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KelLookAndFeel() = default;
    ~KelLookAndFeel() override = default;

    /** 0 draws the light design, anything else the dark one; the editor writes it. */
    std::int32_t currentDesignMode = 0;

private:
    juce::SharedResourcePointer<Utils::AppTypeface> sharedTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelLookAndFeel)
};
