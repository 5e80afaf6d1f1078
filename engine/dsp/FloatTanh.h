#pragma once

#include <cmath>
#include <cstdint>

namespace k76
{
// Hyperbolic tangent of four floats at once, with the same result bits as the
// C library's tanhf on this platform (glibc: tanh from expm1, with its
// argument reduction, polynomial and final steps done in the same order
// with the same float roundings), so a caller can swap one for the other
// without changing its output. Lanes outside the common range (|x| under
// 2^-20, 22 and above, NaN) are passed to std::tanh.
namespace floattanh
{
using F4 = float __attribute__ ((vector_size (16)));
using I4 = std::int32_t __attribute__ ((vector_size (16)));

inline F4 splat (float x) noexcept { return F4 { x, x, x, x }; }
inline I4 splat (std::int32_t x) noexcept { return I4 { x, x, x, x }; }

inline F4 select (I4 mask, F4 a, F4 b) noexcept
{
    return (F4) (((I4) a & mask) | ((I4) b & ~mask));
}

// e^x - 1 for x in (-2, -2^-19] or [2, 44), reduced by k = x / ln 2.
inline F4 expm1 (F4 x) noexcept
{
    const F4 one = splat (1.0f), half = splat (0.5f);
    const F4 ln2Hi = splat (6.9313812256e-01f), ln2Lo = splat (9.0580006145e-06f);
    const F4 invLn2 = splat (1.4426950216e+00f);
    const F4 q1 = splat (-3.3333335072e-02f), q2 = splat (1.5873016091e-03f), q3 = splat (-7.9365076090e-05f),
             q4 = splat (4.0082177293e-06f), q5 = splat (-2.0109921195e-07f);

    const I4 bits = (I4) x;
    const I4 magnitude = bits & splat (0x7fffffff);
    const I4 negative = bits < splat (0);

    // Reduction: none up to ln 2 / 2, k = +-1 up to 1.5 ln 2, else rounded.
    const I4 reduced = magnitude > splat (0x3eb17218);
    const I4 near = magnitude < splat (0x3F851592);
    const F4 rounding = select (negative, splat (-0.5f), half);
    const I4 kFar = __builtin_convertvector(invLn2 * x + rounding, I4);
    const I4 kNear = (negative & splat (-1)) | (~negative & splat (1));
    I4 k = (near & kNear) | (~near & kFar);
    k = k & reduced;
    const F4 t = __builtin_convertvector(k, F4);
    // For k = +-1 near the centre, t * ln2Hi is ln2Hi exactly, as the
    // library's own special case computes it.
    const F4 hi = x - t * ln2Hi;
    const F4 lo = t * ln2Lo;
    const F4 xr = select (reduced, hi - lo, x);
    const F4 c = (hi - xr) - lo;

    const F4 hfx = half * xr;
    const F4 hxs = xr * hfx;
    const F4 r1 = one + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    const F4 t3 = splat (3.0f) - r1 * hfx;
    F4 e = hxs * ((r1 - t3) / (splat (6.0f) - xr * t3));

    const F4 unreduced = xr - (xr * e - hxs);

    e = (xr * (e - c) - c);
    e -= hxs;
    const F4 minusOne = half * (xr - e) - half;
    const F4 plusOne = select (xr < splat (-0.25f), splat (-2.0f) * (e - (xr + half)), one + splat (2.0f) * (xr - e));

    const I4 scale = k << 23;
    // k <= -2 or k > 56.
    const F4 wide = (F4) ((I4) (one - (e - xr)) + scale) - one;
    // 2 <= k < 23: t = 1 - 2^-k, exact.
    const F4 twoPowMinusK = (F4) ((splat (0x7f) - k) << 23);
    const F4 small = (F4) ((I4) ((one - twoPowMinusK) - (e - xr)) + scale);
    // 23 <= k <= 56.
    const F4 large = (F4) ((I4) ((xr - (e + twoPowMinusK)) + one) + scale);

    F4 y = select (k < splat (23), small, large);
    y = select ((k <= splat (-2)) | (k > splat (56)), wide, y);
    y = select (k == splat (1), plusOne, y);
    y = select (k == splat (-1), minusOne, y);
    y = select (k == splat (0), unreduced, y);
    return y;
}
} // namespace floattanh

inline floattanh::F4 tanh4 (floattanh::F4 x) noexcept
{
    using namespace floattanh;
    const I4 bits = (I4) x;
    const I4 magnitude = bits & splat (0x7fffffff);
    const F4 absolute = (F4) magnitude;
    const F4 one = splat (1.0f), two = splat (2.0f);

    const I4 large = magnitude >= splat (0x3f800000);
    const F4 t = expm1 (select (large, two * absolute, -two * absolute));
    const F4 z = select (large, one - two / (t + two), -t / (t + two));
    F4 y = (F4) ((I4) z ^ (bits & splat ((std::int32_t) 0x80000000)));

    const I4 outside = (magnitude < splat (0x35800000)) | (magnitude >= splat (0x41b00000));
    if (__builtin_expect ((outside[0] | outside[1] | outside[2] | outside[3]) != 0, 0))
        for (int lane = 0; lane < 4; ++lane)
            if (outside[lane] != 0)
                y[lane] = std::tanh (x[lane]);
    return y;
}
} // namespace k76
