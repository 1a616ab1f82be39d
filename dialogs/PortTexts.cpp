/*
 * Turns the values a failed open leaves behind into sentences in the window's language, and device
 * facts into tooltip lines. OpenReasonText chooses the wording; for a system error it takes the
 * errno's words from SystemWords and may add a line from OpenCauseText. Where HasWords finds no
 * translation, the transport's or the system's own text is used instead. The cause, hint and
 * setting wordings are not tested that way and fall back to their English literals.
 */
#include "dialogs/PortTexts.h"

#include "comm/CommError.h"
#include "comm/ShownName.h"
#include "connection/PortNames.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <netdb.h>
#include <utility>

namespace {
// Supplies tr with the context PortTexts. The translate and QT_TRANSLATE_NOOP calls below spell
// the same context by hand, so a rename must reach them too or their lookups miss.
struct TPortTexts {
    Q_DECLARE_TR_FUNCTIONS(PortTexts)
};

QString Local(const std::string& s) {
    return QString::fromStdString(s);
}

// Whether the language in use has its own words for source (in English it never has).
bool HasWords(const char* source) {
    // translate hands back source itself when no installed translator knows it, so an equal result
    // means no words. A translation spelled exactly like its source counts as missing too.
    return QCoreApplication::translate("PortTexts", source) != QLatin1String(source);
}

// The system's reason for the errors an open commonly meets; the system's own text for others
// and where the language has no words.
QString SystemWords(int err) {
    const char* source = nullptr;
    switch (err) {
    case ECONNREFUSED:
        // The macro only marks the literal for extraction into the translation files and yields it
        // unchanged; the lookup is made after the switch, through the pointer.
        source = QT_TRANSLATE_NOOP("PortTexts", "Connection refused");
        break;
    case ETIMEDOUT:
        source = QT_TRANSLATE_NOOP("PortTexts", "Connection timed out");
        break;
    case ENOENT:
        source = QT_TRANSLATE_NOOP("PortTexts", "No such file or directory");
        break;
    case EACCES:
        source = QT_TRANSLATE_NOOP("PortTexts", "Permission denied");
        break;
    case EBUSY:
        source = QT_TRANSLATE_NOOP("PortTexts", "Device or resource busy");
        break;
    case EHOSTUNREACH:
        source = QT_TRANSLATE_NOOP("PortTexts", "No route to host");
        break;
    case ENETUNREACH:
        source = QT_TRANSLATE_NOOP("PortTexts", "Network is unreachable");
        break;
    }
    // An errno outside the list leaves source null, and that test must come first because HasWords
    // would read through the pointer.
    if (source && HasWords(source))
        return QCoreApplication::translate("PortTexts", source);
    return Local(SystemErrorText(err));
}

// The resolver's reason; empty where the language has no words for it.
QString ResolverWords(int gaiCode) {
    const char* source = nullptr;
    switch (gaiCode) {
    case EAI_NONAME:
        source = QT_TRANSLATE_NOOP("PortTexts", "Name or service not known");
        break;
    case EAI_AGAIN:
        source = QT_TRANSLATE_NOOP("PortTexts", "Temporary failure in name resolution");
        break;
    case EAI_FAIL:
        source = QT_TRANSLATE_NOOP("PortTexts", "Non-recoverable failure in name resolution");
        break;
    }
    // An empty string tells OpenReasonText to use the transport's reason; unlike SystemWords, this
    // function has no text of its own to fall back on.
    return source && HasWords(source) ? QCoreApplication::translate("PortTexts", source)
                                      : QString();
}

// Serves both the asked and the answered value. Baud and data size carry the number itself, while
// parity, stop size and flow control carry codes: stop size 3 reads "1.5 stop bits". A code
// without words keeps its number, so 7 reads "stop size 7".
QString SettingWords(TOpenReason::TSetting setting, uint32_t value) {
    using TSetting = TOpenReason::TSetting;
    const QString n = QString::number(value);
    switch (setting) {
    case TSetting::Baud:
        return TPortTexts::tr("%1 baud").arg(n);
    case TSetting::DataSize:
        return TPortTexts::tr("%1 data bits").arg(n);
    case TSetting::Parity:
        switch (value) {
        case 1:
            return TPortTexts::tr("no parity");
        case 2:
            return TPortTexts::tr("odd parity");
        case 3:
            return TPortTexts::tr("even parity");
        case 4:
            return TPortTexts::tr("mark parity");
        case 5:
            return TPortTexts::tr("space parity");
        }
        return TPortTexts::tr("parity %1").arg(n);
    case TSetting::StopSize:
        switch (value) {
        case 1:
            return TPortTexts::tr("1 stop bit");
        case 2:
            return TPortTexts::tr("2 stop bits");
        case 3:
            return TPortTexts::tr("1.5 stop bits");
        }
        return TPortTexts::tr("stop size %1").arg(n);
    case TSetting::Control:
        switch (value) {
        case 1:
            return TPortTexts::tr("no flow control");
        case 2:
            return TPortTexts::tr("XON/XOFF flow control");
        case 3:
            return TPortTexts::tr("hardware flow control");
        }
        return TPortTexts::tr("flow control %1").arg(n);
    }
    return n;
}
} // namespace

// The group is looked up by device path alone; name only stands in for the path in the text when
// the path is empty.
std::string PermissionHintText(const std::string& devicePath, const std::string& name) {
    const std::string group = DeviceGroupName(devicePath);
    const QString shown = Local(ShownPortName(devicePath.empty() ? name : devicePath));
    // Where the group is known, both values go into one arg call, which fills %1 and %2 in a
    // single pass, so a percent sign in the group's name is not taken for a marker.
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
        // A pid of 0 is taken as an unknown holder, so the sentence names no program to restart.
        // With a pid but an empty program name, "the program" fills %2 and the pid still
        // identifies it.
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

std::string OpenReasonText(const TOpenReason& why, const std::string& reason) {
    using TKind = TOpenReason::TKind;
    QString text;
    switch (why.kind) {
    case TKind::Text:
        return reason;
    case TKind::System:
        // No test for words is needed: SystemWords falls back to the system's text by itself, so
        // reason goes unused for this kind.
        text = SystemWords(why.err);
        if (!why.detail.empty())
            text += QLatin1Char('\n') + Local(OpenCauseText(why.cause, why.detail));
        break;
    case TKind::NotCommDevice:
        // The literal tested must match the one given to tr letter for letter, here and in the
        // cases below; otherwise the test answers for another entry and the choice between
        // translation and reason goes wrong.
        if (!HasWords("%1 is not Comm device."))
            return reason;
        text = TPortTexts::tr("%1 is not Comm device.").arg(Local(why.device));
        break;
    case TKind::NotNetworkName:
        if (!HasWords("this is not a network port name"))
            return reason;
        text = TPortTexts::tr("this is not a network port name");
        break;
    case TKind::TimedOut:
        if (!HasWords("timed out after %1 s"))
            return reason;
        // Whole seconds drop the decimal: 3000 ms reads "3", 2500 ms reads "2.5".
        text = TPortTexts::tr("timed out after %1 s")
                   .arg(why.limitMs % 1000 == 0
                            ? QString::number(why.limitMs / 1000)
                            : QString::number(double(why.limitMs) / 1000.0, 'f', 1));
        break;
    case TKind::NameNotFound:
        text = ResolverWords(why.gaiCode);
        if (text.isEmpty())
            return reason;
        break;
    case TKind::ServerClosed:
        if (!HasWords("the server closed the connection"))
            return reason;
        text = TPortTexts::tr("the server closed the connection");
        break;
    case TKind::ComPortRefused:
        if (!HasWords("the server refused COM-PORT-OPTION: it does not let the program set the "
                      "line"))
            return reason;
        text = TPortTexts::tr(
            "the server refused COM-PORT-OPTION: it does not let the program set the line");
        break;
    case TKind::SettingRefused: {
        const char* source =
            why.answerReadable
                ? QT_TRANSLATE_NOOP("PortTexts", "the server refused %1 (it answered %2)")
                : QT_TRANSLATE_NOOP("PortTexts",
                                    "the server refused %1 (its answer could not be read)");
        if (!HasWords(source))
            return reason;
        text = QCoreApplication::translate("PortTexts", source)
                   .arg(SettingWords(why.setting, why.asked));
        // The first arg filled %1, the lowest marker, so this one fills %2: 9600 baud asked and
        // 4800 answered gives "the server refused 9600 baud (it answered 4800 baud)". The
        // unreadable form has no %2, and Qt warns about an arg without a marker.
        if (why.answerReadable)
            text = text.arg(SettingWords(why.setting, why.answered));
        break;
    }
    }
    return text.toStdString();
}

std::string DeviceFactsText(const TDeviceFacts& facts) {
    // The pointers refer into facts, which outlives this table; its order is the order of the
    // lines.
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
