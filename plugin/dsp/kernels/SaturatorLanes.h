#pragma once

// glibc's single-precision expm1f and tanhf, one vector lane per sample, written
// once for any lane count with the compiler's vector extensions. Each lane takes
// every branch's value and keeps the one its own input would have taken, so the
// operations, and therefore the roundings, are the library's own.
//
// Included only by the saturator's own sources, each compiled for one
// instruction set: everything here has internal linkage so that no copy built
// for one set can stand in for another.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
namespace KelSaturatorLanes
{
template <typename F>
struct Lanes
{
    using I = decltype (F{} < F{});
    // Exponent arithmetic is done unsigned, where wrapping and shifts are defined.
    typedef std::uint32_t U __attribute__ ((vector_size (sizeof (F))));
    static constexpr std::size_t width = sizeof (F) / sizeof (float);

    static F select (I mask, F a, F b) noexcept { return (F) ((mask & (I) a) | (~mask & (I) b)); }
    static I select (I mask, I a, I b) noexcept { return (mask & a) | (~mask & b); }
    static F splat (float v) noexcept { return F{} + v; }
    static I splat (std::int32_t v) noexcept { return I{} + v; }

    /** Whether any lane of a comparison's result is set. */
    static bool anyLane (I mask) noexcept
    {
        std::int32_t any = 0;

        for (std::size_t lane = 0; lane < width; ++lane)
            any |= mask[lane];

        return any != 0;
    }

    /** Multiplies each lane by 2^k by adding k to its exponent field. */
    static F addToExponent (F y, I k) noexcept { return (F) ((U) y + ((U) k << 23)); }

    /** expm1f for -27 ln 2 < a < 88.72 (finite, no overflow). */
    static F expm1 (F a) noexcept
    {
        const auto one = splat (1.0f);
        const auto hx = (I) a & 0x7fffffff;
        const auto negative = (I) a >> 31;

        // Argument reduction: a = k ln2 + x, with c the rounding error of x.
        auto k =
            __builtin_convertvector(splat (1.4426950216e+00f) * a + select (negative, splat (-0.5f), splat (0.5f)), I);
        const auto aboveHalfLn2 = hx > 0x3eb17218;
        const auto belowOneAndHalfLn2 = hx < 0x3f851592;
        k = select (aboveHalfLn2 & belowOneAndHalfLn2, select (negative, splat (-1), splat (1)), k);
        k = select (aboveHalfLn2, k, splat (0));

        // With t = k these are the library's hi and lo for every k, +-1 and 0 included.
        const auto t = __builtin_convertvector(k, F);
        const auto hi = a - t * 6.9313812256e-01f;
        const auto lo = t * 9.0580006145e-06f;
        const auto x = hi - lo;
        const auto c = (hi - x) - lo;

        const auto hfx = 0.5f * x;
        const auto hxs = x * hfx;
        const auto r1 =
            one
            + hxs
                  * (-3.3333335072e-02f
                     + hxs
                           * (1.5873016091e-03f
                              + hxs * (-7.9365076090e-05f + hxs * (4.0082177293e-06f + hxs * -2.0109921195e-07f))));
        const auto tt = 3.0f - r1 * hfx;
        const auto e = hxs * ((r1 - tt) / (6.0f - x * tt));

        const auto resultK0 = x - (x * e - hxs);

        const auto ec = (x * (e - c) - c) - hxs;
        const auto resultKMinus1 = 0.5f * (x - ec) - 0.5f;
        const auto resultK1 = select (x < -0.25f, -2.0f * (ec - (x + 0.5f)), one + 2.0f * (x - ec));

        auto result = addToExponent (one - (ec - x), k) - one;

        // k > 1 comes only from tanh inputs of magnitude 1 and more, which
        // audio seldom has: skip those two branches when no lane takes them.
        if (anyLane (k > 1))
        {
            const auto twoToMinusK = (F) ((U{} + 0x7fu - (U) k) << 23);
            const auto resultNear = addToExponent ((one - twoToMinusK) - (ec - x), k);
            const auto resultMid = addToExponent ((x - (ec + twoToMinusK)) + one, k);
            result = select ((k > 22) & (k < 57), resultMid, result);
            result = select ((k > 1) & (k < 23), resultNear, result);
        }
        result = select (k == 1, resultK1, result);
        result = select (k == -1, resultKMinus1, result);
        result = select (k == 0, resultK0, result);
        return select (hx < 0x33000000, a, result);
    }

    /** tanhf for 2^-55 <= |v| < 22; other lanes are left to the caller. */
    static F tanh (F input) noexcept
    {
        // Lanes the caller will replace work on 1 instead, so that no lane
        // converts a NaN or a huge value to an integer.
        const auto v = select (outside (input), splat (1.0f), input);
        const auto ix = (I) v & 0x7fffffff;
        const auto absolute = (F) ix;
        const auto atLeastOne = ix > 0x3f7fffff;

        const auto a = select (atLeastOne, absolute + absolute, absolute * -2.0f);
        const auto t = expm1 (a);
        // The library's two quotients share their divisor: one division serves both.
        const auto quotient = select (atLeastOne, splat (2.0f), -t) / (t + 2.0f);
        const auto z = select (atLeastOne, 1.0f - quotient, quotient);

        return (F) ((I) z ^ ((I) v & splat (static_cast<std::int32_t> (0x80000000u))));
    }

    /** Lanes tanh() does not cover: zero and |v| < 2^-55, |v| >= 22, inf, NaN. */
    static I outside (F v) noexcept
    {
        const auto ix = (I) v & 0x7fffffff;
        return (ix < 0x24000000) | (ix > 0x41afffff);
    }

    /** tanhf on every sample; `scalar` takes the lanes and the tail the vectors do not. */
    static void process (float* samples, std::size_t count, float (*scalar) (float)) noexcept
    {
        // The vectors' end, worked out once: GCC reads a bound it has to
        // derive from the loop as a possible overflow in the tail below.
        const auto vectorEnd = count - count % width;
        std::size_t i = 0;

        for (; i < vectorEnd; i += width)
        {
            F v;
            std::memcpy (&v, samples + i, sizeof v);
            const auto result = tanh (v);
            std::memcpy (samples + i, &result, sizeof result);

            const auto uncovered = outside (v);

            if (anyLane (uncovered))
                for (std::size_t lane = 0; lane < width; ++lane)
                    if (uncovered[lane] != 0)
                        samples[i + lane] = scalar (v[lane]);
        }

        for (; i < count; ++i)
            samples[i] = scalar (samples[i]);
    }
};

typedef float Float4 __attribute__ ((vector_size (16)));
typedef float Float8 __attribute__ ((vector_size (32)));
typedef float Float16 __attribute__ ((vector_size (64)));
} // namespace KelSaturatorLanes
} // namespace
