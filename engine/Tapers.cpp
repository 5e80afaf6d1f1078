/*
 * Converts limiter control positions to threshold and slope with closed formulas, and back by
 * bisection on those same formulas. The inverses rely on each curve rising over the whole travel.
 * Ratio text goes through the slope in both directions, and nothing here keeps state between
 * calls.
 */
#include "engine/Tapers.h"

#include "engine/ParameterText.h"

#include <algorithm>
#include <cmath>

namespace k76
{
namespace
{
constexpr double thresholdNetwork = 9090.90909090909;
constexpr double potOhms = 20000.0;

constexpr double gA = 0.00012121212121212121;
constexpr double gB = 0.0002314814814814815;
constexpr double gC = 0.000018656716417910448;
constexpr double gD = 0.00017241379310344826;
constexpr double networkK = 0.0011619004968758664;
constexpr double offsetN = 5.8644147314098044e-8;
constexpr double offsetD = 2.9726516052318664e-8;

// n/d of the ratio network at a position strictly inside 0..1.
double ratioNetwork (double p)
{
    const double h = 1.0 / ((1.0 - p) * potOhms) + gA;
    const double n = h * networkK + offsetN;
    const double d = (1.0 / (potOhms * p) + gB + gC + h + gD) * networkK - offsetD;
    return n / d;
}
} // namespace

float thresholdTaper (float position)
{
    const double p = std::clamp (static_cast<double> (position), 0.0, 1.0);
    // The product p(1 - p) vanishes at both ends and loads the middle, flattening the curve there:
    // position 0.25 gives about -42.6 dB, where a straight line would give -47.
    const double x = 30.0 * (2.0 * p - 1.0) * thresholdNetwork / ((1.0 - p) * p * potOhms + thresholdNetwork) - 10.0;
    const float xs = static_cast<float> (x);
    return xs - 4.0f - 18.0f;
}

float thresholdTaperInverse (float thresholdDb)
{
    // Forty halvings exceed float precision; a target outside the curve's range converges to the
    // nearer end.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 40; ++i)
    {
        const double mid = (lo + hi) / 2.0;
        if (thresholdDb > thresholdTaper (static_cast<float> (mid)))
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<float> ((lo + hi) / 2.0);
}

float snapLimiterThreshold (float rangeStart, float rangeEnd, float value)
{
    // Rounding comes before the limits, so it cannot push the result outside the range: -17.26
    // becomes -17.3.
    const float r = std::round (10.0f * value) / 10.0f;
    if (r < rangeStart)
        return rangeStart;
    if (r > rangeEnd)
        return rangeEnd;
    return r;
}

float ratioTaper (float position)
{
    const float p = std::clamp (position, 0.0f, 1.0f);
    // The ends return early because the network divides by p and by 1 - p.
    if (p <= 0.0f)
        return 0.0f;
    if (p >= 1.0f)
        return 2.0f;
    return static_cast<float> (2.0 * ratioNetwork (p));
}

float ratioTaperInverse (float slope)
{
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 40; ++i)
    {
        const double mid = (lo + hi) / 2.0;
        const float f = std::clamp (static_cast<float> (mid), 0.0f, 1.0f);
        // Late midpoints can round to exactly 1.0f, so the ends need fixed values here too.
        const double g = f <= 0.0f ? 0.0 : (f >= 1.0f ? 1.0 : ratioNetwork (f));
        if (slope > static_cast<float> (2.0 * g))
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<float> ((lo + hi) / 2.0);
}

juce::String limiterRatioText (float position)
{
    const float x = 1.0f - ratioTaper (position);
    // Catches a zero divisor and ratios beyond about 250:1.
    if (std::abs (x) < 0.004f)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1"));

    const float r = 1.0f / x;
    // From 9.95 one decimal would round to 10.0, so whole numbers take over.
    if (std::abs (r) < 9.95f)
        return juce::String (r, 1) + ":1";
    return juce::String (roundHalfEven (r)) + ":1";
}

float ratioFromText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t.startsWith ("inf") || t[0] == static_cast<juce::juce_wchar> (0x221e))
        return ratioTaperInverse (1.0f);

    const float v = numberFromText (t);
    // Magnitudes below 1 have no slope within 0..2; negative ones go to the end of travel, others
    // to the start.
    if (std::abs (v) < 1.0f)
        return v < 0.0f ? 1.0f : 0.0f;
    // 4 gives slope 0.75, and -2 gives 1.5, past the infinite point.
    return ratioTaperInverse (1.0f - 1.0f / v);
}
} // namespace k76
