#include "support/HostileXml.h"
#include "state/KelXmlGate.h"

#include <gtest/gtest.h>

namespace
{
bool accepts (const std::string& text) { return KelXmlGate::accepts (text.data(), text.size()); }

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
} // namespace

TEST (XmlGate, LetsThroughWhatThisProgramAndTheFrameworkWrite)
{
    const std::string accepted[] = {
        declaration
            + "<murelparameters windowWidth=\"200\" designMode=\"Light\"><PARAM id=\"frontier\" "
              "value=\"0.0\"/></murelparameters>",
        declaration + "\n<PROPERTIES>\n  <VALUE name=\"windowSizeGlobal\" val=\"345\"/>\n</PROPERTIES>\n",
        "<r/>",
        "\xef\xbb\xbf" + declaration + "<r/>",
        "<?xml version=\"1.0\" standalone=\"yes\"?><r/>",
        "<r a=\"&lt;&amp;&gt;&quot;&apos;&#10;&#x263A;\">text &amp; more</r>",
        "<r><!-- a comment --><![CDATA[<not>an element]]></r>",
        "<r>\xe2\x98\xba \xf0\x9f\x8e\xb5</r>",
        "<r>" + HostileXml::repeated ("<a>", 15) + HostileXml::repeated ("</a>", 15) + "</r>",
        "<r>" + HostileXml::repeated ("<PARAM/>", 5000) + "</r>",
    };

    for (const auto& text : accepted)
    {
        EXPECT_TRUE (accepts (text)) << text.substr (0, 200);
        EXPECT_NE (KelXmlGate::parse (text.data(), text.size()), nullptr) << text.substr (0, 200);
    }

    // What reaches the framework parses to the same tree it would have built.
    const std::string text = "\xef\xbb\xbf" + declaration + "<Root b=\"2\" a=\"&#x263A;\"><c d=\"1\"/>x</Root>";
    const auto xml = KelXmlGate::parse (text.data(), text.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Root");
    EXPECT_EQ (xml->getAttributeName (0), "b");
    EXPECT_EQ (xml->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("\xe2\x98\xba")));
    EXPECT_EQ (xml->getChildByName ("c")->getIntAttribute ("d"), 1);
}

TEST (XmlGate, RefusesEveryHostileClass)
{
    for (const auto& document : HostileXml::documents ("<r a=\"1\">", "</r>", "<b/>"))
    {
        EXPECT_FALSE (accepts (document.bytes)) << document.name;
        EXPECT_EQ (KelXmlGate::parse (document.bytes.data(), document.bytes.size()), nullptr) << document.name;
    }

    const std::string refused[] = {
        "",
        "not xml",
        "  " + declaration + "<r/>",
        "<r>",
        "<r></s>",
        "<a/><b/>",
        "<r a=\"1\" a=\"2\"/>",
        std::string ("\xff\xfe<\0r\0/\0>\0", 10),
    };

    for (const auto& text : refused)
        EXPECT_FALSE (accepts (text)) << text;

    EXPECT_FALSE (KelXmlGate::accepts (nullptr, 10));
}

TEST (XmlGate, Utf8IsCheckedStrictlyWhicheverFrameworkIsBuiltIn)
{
    // The framework's own checks differ: JUCE 8 passes a lead byte followed by
    // anything (its string code then overruns), JUCE 7 overlong forms and
    // surrogates. Nothing of that reaches either.
    const struct
    {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"lead byte then ASCII", "a=\"\xc3\"", false},
        {"three-byte lead then ASCII", "\xe2zz", false},
        {"lead byte at the end", "abc\xc3", false},
        {"truncated four bytes", "\xf0\x9d\x84", false},
        {"overlong two bytes", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"above the highest code point", "\xf4\x90\x80\x80", false},
        {"lone continuation byte", "\x80", false},
        {"five-byte lead", "\xf8\x88\x80\x80\x80", false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (accepts ("<r>" + c.bytes + "</r>"), c.valid) << c.name;
        EXPECT_EQ (accepts ("<r a=\"" + c.bytes + "\"/>"), c.valid) << c.name;
    }
}

TEST (XmlGate, LimitsAreWhereTheySay)
{
    KelXmlGate::Limits limits;
    limits.maxBytes = 64;
    limits.maxDepth = 3;
    limits.maxElements = 4;
    limits.maxAttributes = 2;

    const auto check = [&] (const std::string& text) { return KelXmlGate::accepts (text.data(), text.size(), limits); };

    EXPECT_TRUE (check ("<a><b><c/></b></a>"));
    EXPECT_FALSE (check ("<a><b><c><d/></c></b></a>"));
    EXPECT_TRUE (check ("<a><b/><b/><b/></a>"));
    EXPECT_FALSE (check ("<a><b/><b/><b/><b/></a>"));
    EXPECT_TRUE (check ("<a x=\"1\"><b y=\"2\"/></a>"));
    EXPECT_FALSE (check ("<a x=\"1\"><b y=\"2\" z=\"3\"/></a>"));
    EXPECT_TRUE (check ("<a>" + std::string (57, ' ') + "</a>"));
    EXPECT_FALSE (check ("<a>" + std::string (58, ' ') + "</a>"));
}

TEST (XmlGate, FilesAreJudgedByContentAndRootTag)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("murel-gate", "", false);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("test.settings");

    EXPECT_EQ (KelXmlGate::checkFile (file, "PROPERTIES"), KelXmlGate::FileVerdict::absent);

    ASSERT_TRUE (file.replaceWithText (declaration + "<PROPERTIES/>"));
    EXPECT_EQ (KelXmlGate::checkFile (file, "PROPERTIES"), KelXmlGate::FileVerdict::accepted);
    EXPECT_EQ (KelXmlGate::checkFile (file, "properties"), KelXmlGate::FileVerdict::accepted);
    EXPECT_EQ (KelXmlGate::checkFile (file, "OTHER"), KelXmlGate::FileVerdict::refused);

    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>" + juce::String::repeatedString ("<a>", 100)));
    EXPECT_EQ (KelXmlGate::checkFile (file, "PROPERTIES"), KelXmlGate::FileVerdict::refused);

    ASSERT_TRUE (file.deleteFile() && file.createDirectory());
    EXPECT_EQ (KelXmlGate::checkFile (file, "PROPERTIES"), KelXmlGate::FileVerdict::refused);

    folder.deleteRecursively();
}
