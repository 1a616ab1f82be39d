/*
 * Shows a message in an error box, and installs that box as the report used by ReportException.
 */
#include "platform/ErrorBox.h"

#include "platform/Guard.h"
#include "platform/MessageBox.h"

void ShowErrorBox(const std::string& message) {
    QString text = QString::fromStdString(message);
    if (!text.endsWith('.'))
        text += '.';
    ShowMessageBox({text, AppTitle(), TMsgButtons::Ok, TMsgIcon::Error});
}

void UseErrorBox() {
    SetExceptionReport(ShowErrorBox);
}
