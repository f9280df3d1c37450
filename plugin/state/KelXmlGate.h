#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Upper bounds for a document KelXmlGate accepts. A real state or settings
    file is two elements deep, holds a handful of elements and is a few hundred
    bytes.
*/
struct KelXmlLimits
{
    size_t maxBytes = 1 << 20;
    int maxDepth = 16;
    int maxElements = 10000;
    int maxAttributes = 20000;
};

/** The one way outside XML (a host's state blob, a settings file, a state file
    given to a tool) reaches the framework's XML parser.

    The framework's parser is recursive and trusts its input: deep nesting runs
    it out of stack, malformed UTF-8 makes it read past its buffer, and some
    processing instructions make it loop for ever. Everything is therefore read
    first by expat, a streaming, non-recursive parser, and only a document that
    this program could have written is let through: well-formed UTF-8, an
    optional XML declaration, one root element, no document type or entity
    declarations, no processing instructions, and sizes far below anything that
    could hurt.
*/
class KelXmlGate
{
public:
    using Limits = KelXmlLimits;

    /** True when the bytes form a document the gate lets through. */
    static bool accepts (const void* data, size_t numBytes, const Limits& limits = {});

    /** Parses the bytes with the framework's parser if the gate accepts them;
        nullptr for anything else.
    */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, const Limits& limits = {});

    /** What the gate makes of a file. */
    enum class FileVerdict
    {
        absent,   ///< nothing there
        accepted, ///< a document the gate lets through, with the expected root tag
        refused   ///< anything else: unreadable, too large, a folder, not such a document
    };

    /** Checks a file before the framework is allowed to read it. The root tag is
        compared ignoring case, as juce::XmlElement::hasTagName does.
    */
    static FileVerdict checkFile (const juce::File& file, const juce::String& rootTag, const Limits& limits = {});
};
