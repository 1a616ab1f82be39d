// The fake notification service as a process of its own, as the desktop's is: owns
// org.freedesktop.Notifications on the bus named on its command line and writes one line per
// call to standard output ("ready" once it owns the name):
//   N <replaces_id> <id> <urgency> <expire_timeout> <app_name> <summary> <body>   (tab-separated)
//   C <id>
// A line "closed <id> <reason>" on its standard input makes it send NotificationClosed, as when
// the operator dismisses a notice (reason 2). It ends when its standard input closes.
#include "tests/alarm/PrivateBus.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {
// Tabs and line breaks would split the line: shown as \t and \n.
QByteArray Field(const QString& s) {
    QByteArray b = s.toUtf8();
    b.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n");
    return b;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    TFakeNotifications fake(QString::fromLocal8Bit(argv[1]));
    if (!fake.Registered())
        return 1;
    fake.OnCall = [&](const TNotifyCall* n, uint closed) {
        if (n)
            std::printf("N\t%u\t%u\t%d\t%d\t%s\t%s\t%s\n", n->replacesId, n->id,
                        n->hints.value(QStringLiteral("urgency")).toInt(), n->expireTimeout,
                        Field(n->appName).constData(), Field(n->summary).constData(),
                        Field(n->body).constData());
        else
            std::printf("C\t%u\n", closed);
        std::fflush(stdout);
    };
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QByteArray commands;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        commands.append(buf, int(n));
        int end;
        while ((end = commands.indexOf('\n')) >= 0) {
            const QList<QByteArray> f = commands.left(end).split(' ');
            commands.remove(0, end + 1);
            if (f.size() == 3 && f[0] == "closed")
                fake.SendClosed(f[1].toUInt(), f[2].toUInt());
        }
    });
    return QCoreApplication::exec();
}
