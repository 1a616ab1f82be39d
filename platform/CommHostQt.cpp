#include "platform/CommHostQt.h"

#include "platform/Guard.h"
#include "platform/MessageLoop.h"

#include <QCoreApplication>
#include <QMetaObject>

TCommHostQt::TCommHostQt() {
    comm::SetHost(this);
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { SetTerminated(); });
}

TCommHostQt::~TCommHostQt() {
    comm::SetHost(nullptr);
}

void TCommHostQt::ProcessMessages() {
    ::ProcessMessages();
}

bool TCommHostQt::Terminated() const {
    return FTerminated || QCoreApplication::closingDown();
}

void TCommHostQt::HandleException(const std::string& message) {
    // Called on a serial worker: the box belongs to the user-interface thread.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [message] { ReportException(message); }, Qt::QueuedConnection);
}
