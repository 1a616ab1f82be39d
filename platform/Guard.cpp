#include "platform/Guard.h"

#include "platform/MessageBox.h"

void ReportException(const std::string& message) {
    QString text = QString::fromStdString(message);
    if (!text.endsWith('.'))
        text += '.';
    ShowMessageBox({text, AppTitle(), TMsgButtons::Ok, TMsgIcon::Error});
}
