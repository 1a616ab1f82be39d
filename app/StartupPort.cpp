/*
 * Builds the start-up error text from an open failure: the port's name and a retry line, then a
 * cause and a permission hint where they apply.
 */
#include "app/StartupPort.h"

#include "comm/ShownName.h"
#include "dialogs/PortTexts.h"

#include <QCoreApplication>
#include <QString>

namespace {
struct TStartupTexts {
    Q_DECLARE_TR_FUNCTIONS(StartupPort)
};
} // namespace

std::string TransferErrorText(const std::string& portName, const TOpenFailure& failure) {
    std::string text = TStartupTexts::tr("Cant open ").toStdString() + ShownPortName(portName) +
                       "\n" + TStartupTexts::tr("Retry transfer setup.    ").toStdString();
    // A failure while connecting gets its reason line even without detail; at other stages an
    // empty detail leaves the line out.
    if (failure.stage == TOpenStage::Connect)
        text += "\n" + OpenReasonText(failure.why, failure.detail);
    else if (!failure.detail.empty())
        text += "\n" + OpenCauseText(failure.cause, failure.detail);
    if (failure.groupHelps)
        text += "\n" + PermissionHintText(failure.devicePath, portName);
    return text;
}

std::string TransferErrorCaption() {
    return TStartupTexts::tr("Transfer error").toStdString();
}
