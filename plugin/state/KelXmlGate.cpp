#include "KelXmlGate.h"

#include <expat.h>

#include <cstring>
#include <limits>

namespace
{
/** Counts what expat reports and stops it at the first thing no real document holds. */
class Inspection
{
public:
    explicit Inspection (const KelXmlGate::Limits& l) : limits (l) {}

    bool run (const char* text, size_t numBytes)
    {
        // Every document is read as UTF-8 whatever its declaration says: the
        // framework's parser is later handed UTF-8 text and nothing else.
        parser = XML_ParserCreate ("UTF-8");

        if (parser == nullptr)
            return false;

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetStartDoctypeDeclHandler (parser, refuseDoctype);
        XML_SetEntityDeclHandler (parser, refuseEntity);
        XML_SetProcessingInstructionHandler (parser, refuseProcessingInstruction);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);

        const auto status = XML_Parse (parser, text, static_cast<int> (numBytes), XML_TRUE);
        XML_ParserFree (parser);
        parser = nullptr;
        return status == XML_STATUS_OK && ! refused && elements > 0;
    }

    juce::String rootTag;

private:
    static Inspection& of (void* userData) { return *static_cast<Inspection*> (userData); }

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = of (userData);

        if (self.elements == 0)
            self.rootTag = juce::String::fromUTF8 (name);

        int count = 0;
        while (attributes[2 * count] != nullptr)
            ++count;

        self.attributes += count;

        if (++self.depth > self.limits.maxDepth || ++self.elements > self.limits.maxElements
            || self.attributes > self.limits.maxAttributes)
            self.refuse();
    }

    static void XMLCALL endElement (void* userData, const XML_Char*) { --of (userData).depth; }

    static void XMLCALL refuseDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    static void XMLCALL refuseEntity (void* userData,
                                      const XML_Char*,
                                      int,
                                      const XML_Char*,
                                      int,
                                      const XML_Char*,
                                      const XML_Char*,
                                      const XML_Char*,
                                      const XML_Char*)
    {
        of (userData).refuse();
    }

    static void XMLCALL refuseProcessingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        of (userData).refuse();
    }

    const KelXmlGate::Limits& limits;
    XML_Parser parser = nullptr;
    bool refused = false;
    int depth = 0;
    int elements = 0;
    int attributes = 0;
};

bool inspect (const void* data, size_t numBytes, const KelXmlGate::Limits& limits, juce::String* rootTag)
{
    if (data == nullptr || numBytes == 0 || numBytes > limits.maxBytes
        || numBytes > static_cast<size_t> (std::numeric_limits<int>::max()))
        return false;

    // expat lets a UTF-16 byte order mark override the encoding it was given.
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (numBytes >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe)))
        return false;

    Inspection inspection (limits);

    if (! inspection.run (static_cast<const char*> (data), numBytes))
        return false;

    if (rootTag != nullptr)
        *rootTag = inspection.rootTag;

    return true;
}
} // namespace

bool KelXmlGate::accepts (const void* data, size_t numBytes, const Limits& limits)
{
    return inspect (data, numBytes, limits, nullptr);
}

std::unique_ptr<juce::XmlElement> KelXmlGate::parse (const void* data, size_t numBytes, const Limits& limits)
{
    if (! accepts (data, numBytes, limits))
        return {};

    auto text = static_cast<const char*> (data);

    // The framework's string parser does not expect a byte order mark.
    if (numBytes >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        numBytes -= 3;
    }

    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (numBytes)));
}

KelXmlGate::FileVerdict
    KelXmlGate::checkFile (const juce::File& file, const juce::String& rootTag, const Limits& limits)
{
    if (! file.exists())
        return FileVerdict::absent;

    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (limits.maxBytes))
        return FileVerdict::refused;

    juce::MemoryBlock content;

    if (! file.loadFileAsData (content))
        return FileVerdict::refused;

    juce::String foundRoot;

    if (! inspect (content.getData(), content.getSize(), limits, &foundRoot) || ! foundRoot.equalsIgnoreCase (rootTag))
        return FileVerdict::refused;

    return FileVerdict::accepted;
}
