// The main window's caption: the copy's title, then what the operator must know at a glance,
// each part after a dash (" QYX Control Ver 1.11 (1) – ttyUSB0 disconnected – recording
// run.csv"). Every part is set on its own and the caption is made from all of them in one place.
#pragma once

#include <QString>
#include <string>

struct TCaptionParts {
    std::string connection; // e.g. "ttyUSB0 disconnected"; empty while the port is fine
    std::string recording;  // e.g. "recording run.csv"; empty when nothing is recorded
};

QString ComposeCaption(const std::string& title, const TCaptionParts& parts);
