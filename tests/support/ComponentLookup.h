#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <vector>

// Finds an editor's parts by what they are and what they say, as a host's
// accessibility tree would, rather than through the editor's members.
namespace TestSupport
{
template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> result;

    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            result.push_back (typed);

    return result;
}

template <typename ButtonType = juce::Button>
ButtonType& buttonNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* button : childrenOfType<ButtonType> (parent))
        if (button->getName() == name)
            return *button;

    throw std::runtime_error ("no button named " + name.toStdString());
}

template <typename ButtonType = juce::Button>
ButtonType& buttonCaptioned (juce::Component& parent, const juce::String& text)
{
    for (auto* button : childrenOfType<ButtonType> (parent))
        if (button->getButtonText() == text)
            return *button;

    throw std::runtime_error ("no button captioned " + text.toStdString());
}
} // namespace TestSupport
