// murel-parameter-table FILE: writes the parameter table as JSON, for the
// build step that completes the LV2 description (complete-lv2-metadata.py).
// Numbers are the shortest text that reads back as the same float.

#include "ShortestNumber.h"
#include "state/KelParameters.h"

#include <fstream>
#include <iostream>

namespace
{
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
            << ", \"label\": " << quoted (spec.label) << ", \"minimum\": " << shortestNumber (spec.start)
            << ", \"maximum\": " << shortestNumber (spec.end) << ", \"default\": " << shortestNumber (spec.defaultValue) << "}";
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
