// murel-parameter-table FILE: writes the parameter table as JSON, for the
// build step that completes the LV2 description (complete-lv2-metadata.py).
// Numbers are the shortest text that reads back as the same float.

#include "state/KelParameters.h"

#include <charconv>
#include <fstream>
#include <iostream>

namespace
{
std::string number (float value)
{
    char text[32];
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    return {text, result.ptr};
}

std::string quoted (const char* text)
{
    return juce::JSON::toString (juce::var (juce::String::fromUTF8 (text))).toStdString();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: murel-parameter-table FILE" << std::endl;
        return 2;
    }

    std::ofstream out (argv[1]);
    out << "{\"parameters\": [";

    const char* separator = "";

    for (const auto& spec : KelParameters::all)
    {
        out << separator << "\n  {\"id\": " << quoted (spec.id) << ", \"name\": " << quoted (spec.name)
            << ", \"label\": " << quoted (spec.label) << ", \"minimum\": " << number (spec.start)
            << ", \"maximum\": " << number (spec.end) << ", \"default\": " << number (spec.defaultValue) << "}";
        separator = ",";
    }

    out << "\n]}\n";
    out.close();

    if (! out)
    {
        std::cerr << "murel-parameter-table: cannot write " << argv[1] << std::endl;
        return 1;
    }

    return 0;
}
