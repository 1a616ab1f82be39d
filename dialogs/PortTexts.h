// The window's words for why a port cannot be used: the lines the start-up's "Transfer error"
// box and the Communication setup's box add to the refusal, from the values the connection
// gives (the errno, the device, its group).
#pragma once

#include "comm/DeviceOpen.h"
#include "comm/OpenReason.h"
#include "connection/DeviceInfo.h"

#include <string>

// What a user refused a real serial port needs: the group that owns the device (or "the group
// that owns the device" where it is unknown) or an access rule. UTF-8.
std::string PermissionHintText(const std::string& devicePath, const std::string& name = {});

// The line that names why a free-looking port was refused (the console, the program holding
// it), worded from cause; detail, the component's own line, where the cause has no words here.
std::string OpenCauseText(const comm::TOpenCause& cause, const std::string& detail);

// Why an open failed, worded from why in the window's language; reason, the transport's own
// text, where the language has no words for it (English among them: its words are reason's).
std::string OpenReasonText(const TOpenReason& why, const std::string& reason);

// The port list's tooltip: a line for each fact known ("Driver: ...", "Manufacturer: ...",
// "Product: ...", "Serial: ...", "Link: ..."), empty when nothing is known.
std::string DeviceFactsText(const TDeviceFacts& facts);
