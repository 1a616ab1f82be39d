/*
 * Appends the connection part, then the recording part, each after a dash, leaving out empty ones.
 */
#include "app/Caption.h"

QString ComposeCaption(const std::string& title, const TCaptionParts& parts) {
    std::string caption = title;
    for (const std::string* part : {&parts.connection, &parts.recording})
        if (!part->empty())
            caption += " \u2013 " + *part;
    return QString::fromStdString(caption);
}
