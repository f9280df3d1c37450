#include "KelStateBlob.h"

#include "state/KelNumberText.h"
#include "state/KelParameters.h"
#include "state/KelXmlGate.h"

#include <cstring>

namespace
{
const juce::Identifier windowWidthAttribute{"windowWidth"};
const juce::Identifier designModeAttribute{"designMode"};
} // namespace

void KelStateBlob::write (const juce::ValueTree& parameters,
                          std::optional<int> windowWidth,
                          DesignMode designMode,
                          juce::MemoryBlock& destination)
{
    auto state = parameters.createCopy();

    if (windowWidth.has_value())
    {
        // After a preset, which has no width, both are appended again, the
        // width first, as a fresh instance writes them.
        if (! state.hasProperty (windowWidthAttribute))
            state.removeProperty (designModeAttribute, nullptr);

        state.setProperty (windowWidthAttribute, *windowWidth, nullptr);
    }
    else
    {
        state.removeProperty (windowWidthAttribute, nullptr);
    }

    state.setProperty (designModeAttribute, Utils::designModeToText (designMode), nullptr);

    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

std::unique_ptr<juce::XmlElement> KelStateBlob::parse (const void* data, int sizeInBytes)
{
    // The framework's envelope: "VC2!", a length, the XML text and a zero byte.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return {};

    // Like the framework's reader, take no more than the length field says or
    // the blob holds, and stop at the terminating zero byte.
    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = static_cast<size_t> (juce::jmin (sizeInBytes - 8, length));
    const auto* end = static_cast<const char*> (std::memchr (text, 0, available));

    return KelXmlGate::parse (text, end != nullptr ? static_cast<size_t> (end - text) : available);
}

std::optional<KelStateBlob::Contents>
    KelStateBlob::read (const void* data, int sizeInBytes, const juce::Array<juce::AudioProcessorParameter*>& current)
{
    const auto xml = parse (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (KelParameters::treeType))
        return std::nullopt;

    Contents contents;
    if (xml->hasAttribute (windowWidthAttribute))
        contents.windowWidth = KelNumberText::toInt (xml->getStringAttribute (windowWidthAttribute));
    contents.designMode =
        Utils::designModeFromText (xml->getStringAttribute (designModeAttribute, Utils::lightDesignText));
    contents.parameters = juce::ValueTree::fromXml (*xml);

    for (auto* parameter : current)
    {
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            // The parameters take their values as numbers, so the framework
            // never parses the stored text itself. Other children are kept as
            // they were written.
            auto stored = false;

            for (auto child : contents.parameters)
            {
                if (child.getProperty ("id") != withId->paramID)
                    continue;

                stored = true;

                // Clamped here as the parameter clamps it, so that the tree
                // (which the next save writes) holds what the knob holds.
                if (child.hasProperty ("value"))
                {
                    const auto& range = withId->getNormalisableRange();
                    const auto value = KelNumberText::toDouble (child.getProperty ("value").toString());
                    child.setProperty (
                        "value",
                        juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value),
                        nullptr);
                }
            }

            if (! stored)
            {
                juce::ValueTree child ("PARAM");
                child.setProperty ("id", withId->paramID, nullptr);
                child.setProperty ("value", withId->convertFrom0to1 (withId->getValue()), nullptr);
                contents.parameters.appendChild (child, nullptr);
            }
        }
    }

    return contents;
}
