#include "app/About.h"

#include "comm/ShownName.h"
#include "connection/PortNames.h"

QString AboutThisCopy(const std::string& portName) {
    const std::string shown = ShownPortName(portName);
    QString port = QString::fromLocal8Bit(shown.data(), int(shown.size()));
    const auto device = PortDevicePath(portName);
    if (device && *device != portName)
        port += QStringLiteral(" (") + QString::fromLocal8Bit(ShownPortName(*device).c_str()) +
                QLatin1Char(')');
    return QStringLiteral("QYX Control %1 \u00b7 Licence: %2 \u00b7 Port in use: %3")
        .arg(QStringLiteral(QYX_VERSION), QStringLiteral(QYX_LICENSE), port);
}
