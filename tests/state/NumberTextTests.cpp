#include "support/OutsideNumbers.h"
#include "state/KelNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }
} // namespace

TEST (NumberText, ReadsEveryOrdinaryNumberAsTheFrameworkDoes)
{
    // Whatever a host, an earlier version or a person editing a file may have
    // written, including the oddities the framework has always tolerated.
    const char* texts[] = {
        "0",          "345",         "-12.5",   "3.0",     "6",      "-60",   "0.1",       "0.30000000000000004",
        "-0.0",       "  7",         "\t-0.25", "+4.5",    "1e3",    "1E-3",  "2.5e+2",    "1e",
        "1e+",        ".5",          "-.5",     "5.",      "345px",  "12 34", "1.2.3",     "",
        "-",          "+",           "abc",     "0x10",    "-0X1p3", "inf",   "-Infinity", "1.7976931348623157e308",
        "2147483647", "-2147483647", "007",     "-007.50",
    };

    for (const auto* text : texts)
    {
        const juce::String string (text);
        auto framework = string.getDoubleValue();

#if JUCE_MINGW
        // Built with MinGW, the framework reads numbers with a parser of its
        // own that it calls approximate. Where it differs, the reading it gives
        // everywhere else is what stored states were written against.
        const std::pair<const char*, double> elsewhere[] = {
            {"-", 0.0},
            {"-0X1p3", 0.0},
            {"1.7976931348623157e308", std::numeric_limits<double>::max()}};

        for (const auto& [differing, reading] : elsewhere)
            if (string == differing)
                framework = reading;
#endif

        EXPECT_TRUE (sameBits (KelNumberText::toDouble (string), framework))
            << '"' << text << "\": " << KelNumberText::toDouble (string) << " vs " << framework;
    }
}

TEST (NumberText, EveryClassOfOutsideNumberReadsAsTheTableSays)
{
    for (const auto& row : OutsideNumbers::cases())
    {
        EXPECT_TRUE (OutsideNumbers::sameBits (KelNumberText::toDouble (row.text), row.asDouble))
            << '"' << row.text << "\": " << KelNumberText::toDouble (row.text);
        EXPECT_EQ (KelNumberText::toInt (row.text), row.asInt) << '"' << row.text << '"';
    }
}

TEST (NumberText, WholeNumbersMeanWhatTheFrameworkAlwaysReadThemAs)
{
    // Every text whose framework reading (atoi) is defined: the number fits
    // an int. Past that the table of outside numbers says what they read as.
    const char* texts[] = {
        "0",
        "200",
        "345px",
        "  7",
        "\t-12",
        "+5",
        "-",
        "",
        "abc",
        "12 34",
        "007",
        "-007",
        "2147483647",
        "-2147483648",
        "-2147483647",
        "1e3",
        "0x10",
        "\xc2\xa0"
        "5",
        "\n\v\f\r 9",
    };

    for (const auto* text : texts)
    {
        const auto string = juce::String::fromUTF8 (text);
        EXPECT_EQ (KelNumberText::toInt (string), string.getIntValue()) << '"' << text << '"';
    }
}

TEST (NumberText, AbsurdExponentsSaturateInsteadOfOverflowing)
{
    // The framework's own reading overflows a signed int on each of these.
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    const std::pair<const char*, double> rows[] = {
        {"1e9999999999", infinity},
        {"-06.999999e9999999999999", -infinity},
        {"1e-9999999999", 0.0},
        {"-1e-9999999999", -0.0},
        {"5e+99999999999999999999", infinity},
    };

    for (const auto& [text, expected] : rows)
        EXPECT_TRUE (sameBits (KelNumberText::toDouble (text), expected))
            << text << ": " << KelNumberText::toDouble (text);
}
