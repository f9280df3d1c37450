#pragma once

#include <charconv>
#include <iterator>
#include <string>

/** A float as the shortest text that reads back as the same float ("-60",
    "0.5"), for the files the build writes for other parsers to read.
*/
inline std::string shortestNumber (float value)
{
    char text[32];
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    return {text, result.ptr};
}
