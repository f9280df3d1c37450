#include "KelNumberText.h"

#include "common/JuceCompat.h"

#include <cmath>
#include <limits>

double KelNumberText::toDouble (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const auto afterSign = utf8.compare (0, 1, "-") == 0 || utf8.compare (0, 1, "+") == 0 ? size_t{1} : size_t{0};

    // strtod reads "0x10" as hexadecimal; the framework reads a 0 and stops.
    if (utf8.compare (afterSign, 2, "0x") == 0 || utf8.compare (afterSign, 2, "0X") == 0)
        return 0.0;

    const auto locale = Compat::cLocale();

    if (locale == nullptr)
        return 0.0;

    const auto value = Compat::toDouble (utf8.c_str(), locale);

    // "nan" is no more a number than "abc" is.
    return std::isnan (value) ? 0.0 : value;
}

int KelNumberText::toInt (const juce::String& text)
{
    // The framework reads with atoi, whose result past an int is undefined;
    // strtol reports the overflow, and the number saturates instead.
    const auto locale = Compat::cLocale();

    if (locale == nullptr)
        return 0;

    const auto utf8 = text.toStdString();
    const auto value = Compat::toLong (utf8.c_str(), locale);

    return static_cast<int> (juce::jlimit (static_cast<long> (std::numeric_limits<int>::min()),
                                           static_cast<long> (std::numeric_limits<int>::max()),
                                           value));
}
