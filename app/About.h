// The line about this copy on the built-in help page.
#pragma once

#include <QString>
#include <string>

// "QYX Control 1.11 · Licence: … · Port in use: ttyUSB0 (/dev/ttyUSB0)".
QString AboutThisCopy(const std::string& portName);
