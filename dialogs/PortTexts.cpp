#include "dialogs/PortTexts.h"

#include "comm/ShownName.h"
#include "connection/PortNames.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <utility>

namespace {
struct TPortTexts {
    Q_DECLARE_TR_FUNCTIONS(PortTexts)
};

QString Local(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

std::string PermissionHintText(const std::string& devicePath, const std::string& name) {
    const std::string group = DeviceGroupName(devicePath);
    const QString shown = Local(ShownPortName(devicePath.empty() ? name : devicePath));
    const QString text =
        group.empty()
            ? TPortTexts::tr("To use this port, your user must be a member of the group that "
                             "owns the device (log in again after joining it) or have an access "
                             "rule for %1.")
                  .arg(shown)
            : TPortTexts::tr("To use this port, your user must be a member of the group \"%1\" "
                             "(log in again after joining it) or have an access rule for %2.")
                  .arg(Local(group), shown);
    return text.toStdString();
}

std::string OpenCauseText(const comm::TOpenCause& cause, const std::string& detail) {
    using TKind = comm::TOpenCause::TKind;
    const QString device = Local(cause.device);
    const QString pid = QString::number(cause.pid);
    QString text;
    switch (cause.kind) {
    case TKind::Console:
        text =
            TPortTexts::tr("%1 is the system console; it is not used for the sensor").arg(device);
        break;
    case TKind::InUse:
        text = cause.program.empty()
                   ? TPortTexts::tr("%1 is in use by another program (pid %2)").arg(device, pid)
                   : TPortTexts::tr("%1 is in use by %2 (pid %3)")
                         .arg(device, Local(cause.program), pid);
        break;
    case TKind::HeldExclusively:
        text = TPortTexts::tr("%1 is held exclusively by another program").arg(device);
        break;
    case TKind::AbandonedExclusive:
        if (cause.pid == 0)
            text = TPortTexts::tr("%1 is still marked for exclusive use by a program that has "
                                  "ended; restart the program that holds the terminal's other "
                                  "end to clear the mark")
                       .arg(device);
        else
            text = TPortTexts::tr("%1 is still marked for exclusive use by a program that has "
                                  "ended; restart %2 (pid %3), which holds the terminal's other "
                                  "end, to clear the mark")
                       .arg(device,
                            cause.program.empty() ? TPortTexts::tr("the program")
                                                  : Local(cause.program),
                            pid);
        break;
    case TKind::None:
        return detail;
    }
    return text.toStdString();
}

std::string DeviceFactsText(const TDeviceFacts& facts) {
    const std::pair<QString, const std::string*> fields[] = {
        {TPortTexts::tr("Driver: %1"), &facts.driver},
        {TPortTexts::tr("Manufacturer: %1"), &facts.manufacturer},
        {TPortTexts::tr("Product: %1"), &facts.product},
        {TPortTexts::tr("Serial: %1"), &facts.serial},
        {TPortTexts::tr("Link: %1"), &facts.link}};
    QStringList lines;
    for (const auto& [line, value] : fields)
        if (!value->empty())
            lines << line.arg(Local(*value));
    return lines.join(QLatin1Char('\n')).toStdString();
}
