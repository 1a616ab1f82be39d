// The sensor's own seven settings as the program holds them, and the rules that turn its data
// units into volts by distance and mode.
#pragma once

#include <cstdint>

// A copy of each setting as last read from or written to the sensor; no validity flags.
struct TSensorSettings {
    int16_t FDistance = 0;       // d: mm
    int16_t FOutputInterval = 0; // v: index into the interval table
    int16_t FOperationMode = 0;  // u: 0 average, 1 real, 2 IB monitor
    int16_t FDataOutput = 0;     // t: 0 off, 1 on
    int16_t FRangeCheck = 0;     // e: comparison output enabled
    int16_t FUpperLimit = 0;     // a: data units
    int16_t FLowerLimit = 0;     // b: data units
};

constexpr int16_t IBMonitorMode = 2;
constexpr int16_t OverRangeValue = -999;

// Volts per data unit. Distances beyond the bands (a sensor may report one) use the nearest.
int DistanceFactor(int16_t distance, int16_t mode);

// Volts for a value in data units. Computed in 32 bits: 900 units at 40 V/unit do not fit 16.
int32_t ChgDataToV(int16_t value, int16_t distance, int16_t mode);
// Data units for a value in volts, truncated toward zero.
int16_t ChgVToData(int16_t value, int16_t distance, int16_t mode);

// Output interval table: index -> milliseconds text, and back.
const char* IntervalText(int index);
int IntervalIndex(int milliseconds);

// Volts named by the scale labels at +-500 data units.
int32_t FullScaleValue(int16_t distance, int16_t mode);
// Pixels a limit marker stands above the scale's zero line (5 data units per pixel).
int MarkerOffset(int16_t limit);

// Mode names: on the main window's settings panel (nullptr for a value with no name) and in
// the monitor setup's radio group.
const char* ModeName(int16_t mode);
const char* MonitorModeItem(int index);
