#pragma once

#include "engine/dsp/Primitives.h"

#include <cmath>
#include <cstdint>

// The eight-lane forms are only ever inlined into functions built for AVX2,
// so no eight-lane value crosses a call between differently built code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace k76
{
// Hyperbolic tangent of four (or eight) floats at once, with the same result
// bits as the C library's tanhf on this platform (glibc: tanh from expm1,
// with its argument reduction, polynomial and final steps done in the same
// order with the same float roundings), so a caller can swap one for the
// other without changing its output. Lanes outside the common range (|x|
// under 2^-20, 22 and above, NaN) are passed to std::tanh.
namespace floattanh
{
using F4 = float __attribute__ ((vector_size (16)));
using I4 = std::int32_t __attribute__ ((vector_size (16)));
using F8 = float __attribute__ ((vector_size (32)));
using I8 = std::int32_t __attribute__ ((vector_size (32)));
using U4 = std::uint32_t __attribute__ ((vector_size (16)));
using U8 = std::uint32_t __attribute__ ((vector_size (32)));

template <typename I>
struct Unsigned;
template <>
struct Unsigned<I4>
{
    using type = U4;
};
template <>
struct Unsigned<I8>
{
    using type = U8;
};
template <typename I>
using UnsignedOf = typename Unsigned<I>::type;

template <typename V, typename T>
[[gnu::always_inline]] inline V splat (T x) noexcept
{
    return x - V {};
}

template <typename F, typename I>
[[gnu::always_inline]] inline F select (I mask, F a, F b) noexcept
{
    return (F) (((I) a & mask) | ((I) b & ~mask));
}

// e^x - 1 for x in (-2, -2^-19] or [2, 44), reduced by k = x / ln 2.
template <typename F>
[[gnu::always_inline]] inline F expm1 (F x) noexcept
{
    using I = decltype (F {} < F {});
    const F one = splat<F> (1.0f), half = splat<F> (0.5f);
    const F ln2Hi = splat<F> (6.9313812256e-01f), ln2Lo = splat<F> (9.0580006145e-06f);
    const F invLn2 = splat<F> (1.4426950216e+00f);
    const F q1 = splat<F> (-3.3333335072e-02f), q2 = splat<F> (1.5873016091e-03f),
            q3 = splat<F> (-7.9365076090e-05f), q4 = splat<F> (4.0082177293e-06f),
            q5 = splat<F> (-2.0109921195e-07f);

    const I bits = (I) x;
    const I magnitude = bits & splat<I> (0x7fffffff);
    const I negative = bits < splat<I> (0);

    // Reduction: none up to ln 2 / 2, k = +-1 up to 1.5 ln 2, else rounded.
    const I reduced = magnitude > splat<I> (0x3eb17218);
    const I near = magnitude < splat<I> (0x3F851592);
    const F rounding = select (negative, splat<F> (-0.5f), half);
    const I kFar = __builtin_convertvector(invLn2 * x + rounding, I);
    const I kNear = (negative & splat<I> (-1)) | (~negative & splat<I> (1));
    I k = (near & kNear) | (~near & kFar);
    k = k & reduced;
    const F t = __builtin_convertvector(k, F);
    // For k = +-1 near the centre, t * ln2Hi is ln2Hi exactly, as the
    // library's own special case computes it.
    const F hi = x - t * ln2Hi;
    const F lo = t * ln2Lo;
    const F xr = select (reduced, hi - lo, x);
    const F c = (hi - xr) - lo;

    const F hfx = half * xr;
    const F hxs = xr * hfx;
    const F r1 = one + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    const F t3 = splat<F> (3.0f) - r1 * hfx;
    F e = hxs * ((r1 - t3) / (splat<F> (6.0f) - xr * t3));

    const F unreduced = xr - (xr * e - hxs);

    e = (xr * (e - c) - c);
    e -= hxs;
    const F minusOne = half * (xr - e) - half;
    const F plusOne = select (xr < splat<F> (-0.25f), splat<F> (-2.0f) * (e - (xr + half)), one + splat<F> (2.0f) * (xr - e));

    // Exponent arithmetic on the bits, unsigned so that the lanes a select
    // drops may wrap freely.
    using U = UnsignedOf<I>;
    const U scale = (U) k << 23;
    // k <= -2 or k > 56.
    const F wide = (F) ((U) (one - (e - xr)) + scale) - one;
    // 2 <= k < 23: t = 1 - 2^-k, exact.
    const F twoPowMinusK = (F) ((splat<U> (0x7fu) - (U) k) << 23);
    const F small = (F) ((U) ((one - twoPowMinusK) - (e - xr)) + scale);
    // 23 <= k <= 56.
    const F large = (F) ((U) ((xr - (e + twoPowMinusK)) + one) + scale);

    F y = select (k < splat<I> (23), small, large);
    y = select ((k <= splat<I> (-2)) | (k > splat<I> (56)), wide, y);
    y = select (k == splat<I> (1), plusOne, y);
    y = select (k == splat<I> (-1), minusOne, y);
    y = select (k == splat<I> (0), unreduced, y);
    return y;
}
} // namespace floattanh

// F is floattanh::F4, or F8 in functions built for AVX2.
template <typename F>
[[gnu::always_inline]] inline F tanhLanes (F x) noexcept
{
    using namespace floattanh;
    using I = decltype (F {} < F {});
    constexpr int lanes = (int) (sizeof (F) / sizeof (float));
    const I bits = (I) x;
    const I magnitude = bits & splat<I> (0x7fffffff);
    const F absolute = (F) magnitude;
    const F one = splat<F> (1.0f), two = splat<F> (2.0f);

    const I large = magnitude >= splat<I> (0x3f800000);
    const F t = expm1 (select (large, two * absolute, -two * absolute));
    const F z = select (large, one - two / (t + two), -t / (t + two));
    F y = (F) ((I) z ^ (bits & splat<I> ((std::int32_t) 0x80000000)));

    const I outside = (magnitude < splat<I> (0x35800000)) | (magnitude >= splat<I> (0x41b00000));
    std::int32_t any = 0;
    for (int lane = 0; lane < lanes; ++lane)
        any |= outside[lane];
    if (__builtin_expect (any != 0, 0))
        for (int lane = 0; lane < lanes; ++lane)
            if (outside[lane] != 0)
                y[lane] = std::tanh (x[lane]);
    return y;
}

inline floattanh::F4 tanh4 (floattanh::F4 x) noexcept
{
    return tanhLanes (x);
}

// The soft clipper on a vector of samples, with the same bits as
// SoftClipper::process lane by lane; a vector with no lane above the knee
// costs one comparison.
template <typename F>
[[gnu::always_inline]] inline F clipLanes (const SoftClipper& clip, F x) noexcept
{
    using namespace floattanh;
    using I = decltype (F {} < F {});
    constexpr int lanes = (int) (sizeof (F) / sizeof (float));
    const F a = (F) ((I) x & splat<I> (0x7fffffff));
    const I over = a > splat<F> (clip.knee); // false for NaN, which passes through
    std::int32_t any = 0;
    for (int lane = 0; lane < lanes; ++lane)
        any |= over[lane];
    if (any == 0)
        return x;
    const float span = clip.limit - clip.knee;
    const F ratio = select (over, (a - splat<F> (clip.knee)) / splat<F> (span), splat<F> (1.0f));
    const F y = splat<F> (clip.knee) + splat<F> (span) * tanhLanes (ratio);
    const F signedY = select (x < splat<F> (0.0f), -y, y);
    return select (over, signedY, x);
}

inline floattanh::F4 clip4 (const SoftClipper& clip, floattanh::F4 x) noexcept
{
    return clipLanes (clip, x);
}
} // namespace k76

#pragma GCC diagnostic pop
