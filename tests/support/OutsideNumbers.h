#pragma once

#include <cmath>
#include <limits>
#include <vector>

/** Number texts that a project, a settings file or a command line may hold,
    by class, with what each of the product's readers makes of them: the
    whole-number reading the window widths get, and the real-number reading a
    parameter value gets before its range clamps it. Shared by every test of a
    reader, so that each one meets the same hostile values.
*/
namespace OutsideNumbers
{
struct Case
{
    const char* text;
    int asInt;       // as a stored window width reads
    double asDouble; // as a stored parameter value reads, before the range
};

inline std::vector<Case> cases()
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();

    return {
        // NaN in every spelling reads as no number at all, like "abc".
        {"nan", 0, 0.0},
        {"-nan", 0, 0.0},
        {"NaN", 0, 0.0},
        {" nan ", 0, 0.0},
        {"abc", 0, 0.0},
        // Infinities and numbers past a double saturate; the range clamps them.
        {"inf", 0, inf},
        {"-inf", 0, -inf},
        {"Infinity", 0, inf},
        {"1e999", 1, inf},
        {"-1e999", -1, -inf},
        // Tiny and signed zero.
        {"4.9e-324", 4, 4.9e-324},
        {"-0", 0, -0.0},
        // The int limits and one past them: whole numbers saturate.
        {"2147483647", intMax, 2147483647.0},
        {"-2147483648", intMin, -2147483648.0},
        {"2147483648", intMax, 2147483648.0},
        {"-2147483649", intMin, -2147483649.0},
        {"4294967496", intMax, 4294967496.0},
        {"+5", 5, 5.0},
        // Hexadecimal forms read as the 0 before the x.
        {"0x7FFFFFFF", 0, 0.0},
        {"-0x1p4", 0, 0.0},
        // Nothing, or only spaces.
        {"", 0, 0.0},
        {"   ", 0, 0.0},
        // Ordinary values, as before.
        {"345", 345, 345.0},
        {"-12.5", -12, -12.5},
    };
}

/** True when both are the same double, bit for bit (so -0 differs from 0). */
inline bool sameBits (double a, double b)
{
    return std::signbit (a) == std::signbit (b) && (a == b || (std::isnan (a) && std::isnan (b)));
}
} // namespace OutsideNumbers
