// Writes the alarm's sound: two short tones, high then low, as a 16-bit mono WAV file.
//   make_alarm_sound FILE
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr int Rate = 22050;

void Put16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}

// A tone with soft edges, so that it starts and ends without a click.
void Tone(std::vector<int16_t>& samples, double hz, double seconds) {
    const int n = int(seconds * Rate);
    const int edge = Rate / 100;
    for (int i = 0; i < n; ++i) {
        const double fade = std::min({1.0, double(i) / edge, double(n - i) / edge});
        samples.push_back(int16_t(std::lround(12000 * fade * std::sin(2 * M_PI * hz * i / Rate))));
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_alarm_sound FILE\n");
        return 2;
    }
    std::vector<int16_t> samples;
    Tone(samples, 1320, 0.12);
    samples.insert(samples.end(), Rate / 25, 0);
    Tone(samples, 880, 0.18);
    std::string out = "RIFF";
    const uint32_t data = uint32_t(samples.size() * 2);
    Put32(out, 36 + data);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, Rate);
    Put32(out, Rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, data);
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    std::ofstream f(argv[1], std::ios::binary);
    f << out;
    f.close();
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
