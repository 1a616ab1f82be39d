#include "platform/CommHostQt.h"

#include "platform/CrossThreadCall.h"
#include "platform/Guard.h"
#include "platform/MessageLoop.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace {
// How long one pass may wait for an event: short enough that a wait notices room or the end of
// a break at once, long enough that it does not keep a core busy.
constexpr int kPassMs = 2;
} // namespace

TCommHostQt::TCommHostQt() {
    comm::SetHost(this);
    if (auto* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { SetTerminated(); });
        FCalls = std::make_unique<TCrossThreadCall>();
    }
}

TCommHostQt::~TCommHostQt() {
    comm::SetHost(nullptr);
}

void TCommHostQt::ProcessMessages() {
    // On a serial worker (a receive handler that writes) there is no Qt loop to run, and
    // running one would return at once: sleep instead.
    if (std::this_thread::get_id() != FLoopThread || !QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
        return;
    }
    ProcessMessagesFor(kPassMs);
}

bool TCommHostQt::Terminated() const {
    return FTerminated || QCoreApplication::closingDown();
}

void TCommHostQt::HandleException(const std::string& message) {
    // Called on a serial worker: the box belongs to the user-interface thread.
    if (FCalls)
        FCalls->Post([message] { ReportException(message); });
}
