#include "sim/Wave.h"

#include <algorithm>
#include <cmath>

namespace qysim {

namespace {

constexpr double Pi = 3.14159265358979323846;
// Main swing 450, a slower drift of 60, noise and zero offset of up to 20 and 40: the value
// reaches past +-330 on every swing and never beyond +-570.
constexpr double Swing = 450, Drift = 60, DriftPeriod = 370;
constexpr int Noise = 20, MaxOffset = 40;

} // namespace

WaveGenerator::WaveGenerator(unsigned seed) : FRandom(seed) {
    FOffset = std::uniform_int_distribution<int>(-MaxOffset, MaxOffset)(FRandom);
    FUntilBurst = NextBurstGap();
}

int WaveGenerator::NextBurstGap() {
    return std::uniform_int_distribution<int>(MaxSamplesToBurst / 4, MaxSamplesToBurst)(FRandom);
}

int WaveGenerator::Next() {
    const double n = static_cast<double>(FSample++);
    const int noise = std::uniform_int_distribution<int>(-Noise, Noise)(FRandom);
    if (FBurstLeft > 0) {
        if (--FBurstLeft == 0)
            FUntilBurst = NextBurstGap();
        return OverRange;
    }
    if (--FUntilBurst <= 0) {
        FBurstLeft = std::uniform_int_distribution<int>(0, 2)(FRandom);
        if (FBurstLeft == 0)
            FUntilBurst = NextBurstGap();
        return OverRange;
    }
    const double value = Swing * std::sin(2 * Pi * n / PeriodSamples) +
                         Drift * std::sin(2 * Pi * n / DriftPeriod) + noise + FOffset;
    return std::clamp(static_cast<int>(std::lround(value)), -998, 998);
}

} // namespace qysim
