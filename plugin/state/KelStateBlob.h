#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/DesignMode.h"

#include <optional>

/** The state blob a host saves with a project: the parameter tree as XML with
    the instance's window width and design as attributes, in the framework's
    binary envelope. Blobs come back from project files that may be damaged or
    hostile, so nothing reaches the framework's parser except through KelXmlGate.
*/
namespace KelStateBlob
{
struct Contents
{
    juce::ValueTree parameters;
    /** None when the blob has no width, as a preset has none: the instance
        keeps the width it has. */
    std::optional<int> windowWidth;
    DesignMode designMode = DesignMode::Light;
};

/** Without a width (a preset's blob) the root carries no width attribute. */
void write (const juce::ValueTree& parameters,
            std::optional<int> windowWidth,
            DesignMode designMode,
            juce::MemoryBlock& destination);

/** Unwraps the envelope like AudioProcessor::getXmlFromBinary (length field,
    bytes present, up to the zero byte) and parses the text through KelXmlGate;
    null for anything else.
*/
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes);

/** A blob with the parameter tree's root, or nothing. A parameter the blob does
    not mention keeps its current value: left to the framework it would be
    reset to its default while its entry is re-created.
*/
std::optional<Contents>
    read (const void* data, int sizeInBytes, const juce::Array<juce::AudioProcessorParameter*>& current);
} // namespace KelStateBlob
