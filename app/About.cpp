/*
 * Builds the help page's line from version, licence and port name, adding the device path when it
 * differs.
 */
#include "app/About.h"

#include "comm/ShownName.h"
#include "connection/PortNames.h"

#include <QCoreApplication>

namespace {
// The texts of this file, under the catalogues' context "About".
struct TAboutTexts {
    Q_DECLARE_TR_FUNCTIONS(About)
};
} // namespace

QString AboutThisCopy(const std::string& portName) {
    const std::string shown = ShownPortName(portName);
    QString port = QString::fromLocal8Bit(shown.data(), int(shown.size()));
    const auto device = PortDevicePath(portName);
    if (device && *device != portName)
        port += QStringLiteral(" (") + QString::fromLocal8Bit(ShownPortName(*device).c_str()) +
                QLatin1Char(')');
    // All three values go in with one call, so a percent sign and digit in the port's name are not
    // taken for a place marker.
    return TAboutTexts::tr("QYX Control %1 · Licence: %2 · Port in use: %3")
        .arg(QStringLiteral(QYX_VERSION), QStringLiteral(QYX_LICENSE), port);
}
