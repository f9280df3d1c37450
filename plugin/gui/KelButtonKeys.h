#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Presses a focused button with Space as well as Return. The framework's
    buttons answer only Return; keyboard users expect both.
*/
class KelButtonKeys : public juce::KeyListener
{
public:
    KelButtonKeys() = default;
    ~KelButtonKeys() override = default;

    static bool isPressKey (const juce::KeyPress& key)
    {
        return ! key.getModifiers().isAnyModifierKeyDown()
               && (key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey));
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override
    {
        auto* button = dynamic_cast<juce::Button*> (origin);

        if (button == nullptr || ! button->isEnabled() || ! isPressKey (key))
            return false;

        button->triggerClick();
        return true;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelButtonKeys)
};
