// The sensor's settings commands in one table. Each letter L asks for its setting with L CR and
// writes it with the value before L; a new command is a row here, the code that uses it, and
// the simulator's answer to it.
#pragma once

#include "sensor/SensorSettings.h"

#include <cstdint>

// How the value stands in a reply, after the letter and one byte the program does not
// interpret.
enum class TValueForm {
    OneDigit,     // the digit at byte 2; later bytes are ignored
    Digits,       // digits from byte 2 to the line's end
    SignedDigits, // an optional '-' at byte 2, then digits to the line's end
};

struct TSettingCommand {
    char letter;
    // Bytes of 0x03 laid into the reply buffer before each read, so that a reply of the letter
    // alone reads as 0.
    int filler;
    // What the port has received and not yet delivered is discarded before the question: an
    // old limit reply must not be taken for the new one.
    bool purgeFirst;
    int16_t TSensorSettings::*field; // the setting the reply fills
    TValueForm form;
};

// In the order the settings are read: the data output state, which is read first and on its
// own (it decides whether data lines must be stopped), stands last.
inline constexpr TSettingCommand SettingCommands[] = {
    {'d', 5, false, &TSensorSettings::FDistance, TValueForm::Digits},
    {'v', 5, false, &TSensorSettings::FOutputInterval, TValueForm::OneDigit},
    {'a', 5, true, &TSensorSettings::FUpperLimit, TValueForm::SignedDigits},
    {'b', 5, true, &TSensorSettings::FLowerLimit, TValueForm::SignedDigits},
    {'e', 4, false, &TSensorSettings::FRangeCheck, TValueForm::OneDigit},
    {'u', 4, false, &TSensorSettings::FOperationMode, TValueForm::OneDigit},
    {'t', 4, false, &TSensorSettings::FDataOutput, TValueForm::OneDigit},
};

constexpr char DataOutputLetter = 't';

// The two commands the sensor does not answer, each sent as L CR alone.
constexpr char CalibrateLetter = 'z';
constexpr char ResetLetter = 'r';

// The row for letter; nullptr when it is no settings command.
const TSettingCommand* FindSettingCommand(char letter);
