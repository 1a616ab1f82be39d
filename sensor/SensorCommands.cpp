/*
 * Scans the settings table; the returned row lives as long as the program.
 */
#include "sensor/SensorCommands.h"

const TSettingCommand* FindSettingCommand(char letter) {
    for (const TSettingCommand& c : SettingCommands)
        if (c.letter == letter)
            return &c;
    return nullptr;
}
