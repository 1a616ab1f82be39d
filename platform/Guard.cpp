#include "platform/Guard.h"

#include "platform/MessageBox.h"

void ReportException(const std::string& message) {
    QString text = QString::fromStdString(message);
    if (!text.endsWith('.'))
        text += '.';
    ShowMessageBox({text, QStringLiteral("QYX Control"), TMsgButtons::Ok, TMsgIcon::Error});
}
