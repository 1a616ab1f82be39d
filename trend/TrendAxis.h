// Where the trend plot puts its grid lines: round steps for values and for times of day.
#pragma once

#include <cstdint>
#include <vector>

// Values between lo and hi at a step of 1, 2 or 5 times a power of ten, about `wanted` of them.
std::vector<double> ValueTicks(double lo, double hi, int wanted);
// Times (ms since the epoch) between from and to at a step from 1 s to 1 day, on whole steps of
// local time, about `wanted` of them.
std::vector<int64_t> TimeTicks(int64_t from, int64_t to, int wanted, int64_t* stepMs = nullptr);
