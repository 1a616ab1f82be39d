#include "app/Globals.h"

std::string StartDir;
std::string WindowCaption;
int InstanceMutex = 0;
int32_t DebugMode = 0;
