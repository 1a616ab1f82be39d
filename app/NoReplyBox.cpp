#include "app/NoReplyBox.h"

#include "platform/MessageBox.h"

void ShowNoReplyBox() {
    ShowMessageBox({QStringLiteral("No responce from QY Sensor    "),
                    QStringLiteral("Communication error"), TMsgButtons::Ok, TMsgIcon::Error});
}
