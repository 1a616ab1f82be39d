/*
 * Turns a TMessageRequest into a modal QMessageBox and the pressed button back into a TMsgResult.
 * ShowMessageBox checks for an earlier dismissal first, then for a hook, and builds the Qt box
 * only when neither applies. While exec() runs, the request's TBoxDismissal holds a closure that
 * ends the box, so Dismiss() called from that nested event loop makes exec() return.
 */
#include "platform/MessageBox.h"

#include <QMessageBox>

namespace {
TMessageBoxHook& Hook() {
    static TMessageBoxHook hook;
    return hook;
}

QMessageBox::Icon ToQt(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Information:
        return QMessageBox::Information;
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    case TMsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

// The flag is set before the box closes, so ShowMessageBox finds it once exec() returns; with no
// box open, the flag alone remains and stops a later one.
void TBoxDismissal::Dismiss() {
    FDismissed = true;
    // Moved out first: closing the box ends the loop that cleared it.
    if (std::function<void()> close = std::move(FClose))
        close();
}

TMsgResult CloseButtonAnswer(TMsgButtons buttons) {
    switch (buttons) {
    case TMsgButtons::Ok:
        return TMsgResult::Ok;
    case TMsgButtons::YesNo:
        return TMsgResult::No;
    case TMsgButtons::YesNoCancel:
        break;
    }
    return TMsgResult::Cancel;
}

void SetMessageBoxHook(TMessageBoxHook hook) {
    Hook() = std::move(hook);
}

TMessageBoxHook CurrentMessageBoxHook() {
    return Hook();
}

TMsgResult ShowMessageBox(const TMessageRequest& request, QWidget* parent) {
    // This copy shares ownership, so the dismissal outlives the nested event loop even if the
    // request drops its own pointer.
    const std::shared_ptr<TBoxDismissal> dismissal = request.Dismissal;
    if (dismissal && dismissal->Dismissed())
        return CloseButtonAnswer(request.Buttons);
    if (Hook()) {
        // Copy: the hook may replace itself while it runs.
        TMessageBoxHook hook = Hook();
        return hook(request);
    }
    QMessageBox box(ToQt(request.Icon), request.Caption, request.Text, QMessageBox::NoButton,
                    parent);
    switch (request.Buttons) {
    case TMsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case TMsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    if (dismissal)
        dismissal->WhileOpen([&box] { box.done(QMessageBox::NoButton); });
    const int pressed = box.exec();
    if (dismissal) {
        // The closure refers to the local box, so it must go before the box does.
        dismissal->WhileOpen({});
        // Tested before the switch: NoButton matches no case there, so a dismissed Yes/No box
        // would give Cancel instead of No.
        if (dismissal->Dismissed())
            return CloseButtonAnswer(request.Buttons);
    }
    switch (pressed) {
    case QMessageBox::Yes:
        return TMsgResult::Yes;
    case QMessageBox::No:
        return TMsgResult::No;
    case QMessageBox::Cancel:
        return TMsgResult::Cancel;
    default:
        return request.Buttons == TMsgButtons::Ok ? TMsgResult::Ok : TMsgResult::Cancel;
    }
}
