// The reading the simulated sensor measures: a slow wave with noise that swings past the default
// limits (+-300) both ways, plus now and then a short over-range burst (-999).
#pragma once

#include <random>

namespace qysim {

class WaveGenerator {
public:
    static constexpr int OverRange = -999;
    static constexpr int PeriodSamples = 100;     // one swing of the main wave
    static constexpr int MaxSamplesToBurst = 160; // an over-range burst starts within this many

    explicit WaveGenerator(unsigned seed);
    // The next sample in data units: -999 or a value within -998..998.
    int Next();
    // Zero adjustment: removes the offset the sensor has drifted to.
    void Calibrate() { FOffset = 0; }

private:
    int NextBurstGap();

    std::mt19937 FRandom;
    long FSample = 0;
    int FOffset;
    int FUntilBurst;
    int FBurstLeft = 0;
};

} // namespace qysim
