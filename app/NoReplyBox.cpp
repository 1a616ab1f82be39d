#include "app/NoReplyBox.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>

namespace {
// The texts of this file, under the catalogues' context "NoReplyBox".
struct TNoReplyTexts {
    Q_DECLARE_TR_FUNCTIONS(NoReplyBox)
};
} // namespace

void ShowNoReplyBox() {
    ShowMessageBox({TNoReplyTexts::tr("No responce from QY Sensor    "),
                    TNoReplyTexts::tr("Communication error"), TMsgButtons::Ok, TMsgIcon::Error});
}
