#pragma once

#include <string>
#include <vector>

/** Documents that a damaged or hostile project or settings file may hold, by
    class. Each one wraps values that would change the plug-in if it were
    accepted, so a test can tell that it was refused.
*/
namespace HostileXml
{
struct Document
{
    std::string name;
    std::string bytes;
};

inline std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * static_cast<size_t> (times));

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

/** The hostile documents for a root element and what it carries inside, e.g.
    "murelparameters" with a "designMode" attribute, or "PROPERTIES" with VALUE
    children.
*/
inline std::vector<Document>
    documents (const std::string& rootStart, const std::string& rootEnd, const std::string& content)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const auto wrap = [&] (const std::string& prolog, const std::string& inside)
    { return declaration + prolog + rootStart + content + inside + rootEnd; };

    const int deep = 200000;
    const std::string laughs = "<!DOCTYPE r [<!ENTITY l0 \"ha\">"
                               "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
                               "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
                               "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">"
                               "<!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
                               "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\">"
                               "<!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">"
                               "<!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\">"
                               "<!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">]>";

    return {
        {"nesting plain", wrap ("", repeated ("<a>", deep))},
        {"nesting hidden by a closing tag in a comment", wrap ("", repeated ("<a><!--</a>-->", deep / 4))},
        {"nesting hidden by a closing tag in CDATA", wrap ("", repeated ("<a><![CDATA[</a>]]>", deep / 4))},
        {"nesting hidden by /> in an attribute value", wrap ("", repeated ("<a x=\"/>\">", deep / 4))},
        {"nesting just past the limit", wrap ("", repeated ("<a>", 20) + repeated ("</a>", 20))},
        {"entity loop", wrap ("<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]>", "&a;")},
        {"entity amplification", wrap (laughs, "&l8;")},
        {"external entity", wrap ("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>", "&x;")},
        {"document type alone", wrap ("<!DOCTYPE r>", "")},
        {"undeclared entity", wrap ("", "&nowhere;")},
        {"malformed UTF-8 at the end", wrap ("", "") + "\xf0"},
        {"malformed UTF-8 inside", wrap ("", "\xe2\x82 text")},
        {"overlong UTF-8", wrap ("", "\xc0\xbc")},
        {"UTF-8 encoded surrogate", wrap ("", "\xed\xa0\x80")},
        {"encoding declared as Latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + rootStart + content + "\xe9" + rootEnd},
        {"processing instruction in an element", wrap ("", "<?pi?>text")},
        {"processing instruction before the root", wrap ("<?pi?>", "")},
        {"huge attribute value", wrap ("", "<a x=\"" + std::string (2 << 20, 'x') + "\"/>")},
        {"a hundred thousand siblings", wrap ("", repeated ("<a/>", 100000))},
        {"a hundred thousand attributes",
         wrap (
             "",
             "<a" +
                 []
                 {
                     std::string attributes;
                     for (int i = 0; i < 100000; ++i)
                         attributes += " a" + std::to_string (i) + "=\"\"";
                     return attributes;
                 }()
                 + "/>")},
        {"text after the root", wrap ("", "") + "<second/>"},
        {"NUL inside", wrap ("", std::string ("\0", 1))},
    };
}
} // namespace HostileXml
