#include "KelNumberText.h"

#include <cstdlib>
#include <locale.h>

#if JUCE_MAC || JUCE_IOS
    #include <xlocale.h>
#endif

double KelNumberText::toDouble (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const auto afterSign = utf8.compare (0, 1, "-") == 0 || utf8.compare (0, 1, "+") == 0 ? size_t{1} : size_t{0};

    // strtod reads "0x10" as hexadecimal; the framework reads a 0 and stops.
    if (utf8.compare (afterSign, 2, "0x") == 0 || utf8.compare (afterSign, 2, "0X") == 0)
        return 0.0;

    // A host may have set a locale whose decimal point is a comma.
    static const auto cLocale = newlocale (LC_ALL_MASK, "C", nullptr);

    if (cLocale == nullptr)
        return 0.0;

    return strtod_l (utf8.c_str(), nullptr, cLocale);
}
