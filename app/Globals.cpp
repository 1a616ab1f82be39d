/*
 * Gives the process-wide values their single definition, empty or zero at first.
 */
#include "app/Globals.h"

std::string StartDir;
std::string WindowCaption;
int32_t DebugMode = 0;
