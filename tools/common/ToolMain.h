#pragma once

#include <juce_core/juce_core.h>

#include <exception>
#include <iostream>

namespace ToolMain
{
/** Runs a command-line tool's body on its arguments (as UTF-8 text) and makes
    sure no exception leaves main: one becomes "<tool>: error: ..." on stderr
    and the tool's failure code.
*/
template <typename Body>
int run (const char* toolName, int argc, char** argv, int failureCode, Body&& body)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return body (arguments);
    }
    catch (const std::exception& e)
    {
        std::cerr << toolName << ": error: " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cerr << toolName << ": error: unexpected failure" << std::endl;
    }

    return failureCode;
}
} // namespace ToolMain
