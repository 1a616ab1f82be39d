// Message boxes with the texts, captions, buttons and icons the program uses, behind one seam
// so that tests can answer them without a person.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QWidget;

// The application title: the task bar's name of the program and the caption of its own boxes.
inline QString AppTitle() {
    return QStringLiteral("QYX Control");
}

enum class TMsgIcon { None, Error, Information, Warning, Question };
enum class TMsgButtons { Ok, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Yes, No, Cancel };

// Lets the program close a box itself once what the box says no longer holds (a port that
// could not be opened has opened). Shared by whoever shows the box and whoever learns that it
// is out of date.
class TBoxDismissal {
public:
    // Closes the box if it is open, answered as its close button would answer it; a box not
    // shown yet is then not shown at all.
    void Dismiss();
    bool Dismissed() const { return FDismissed; }
    // For whoever shows the box: how to close it while it is open (empty once it is closed).
    void WhileOpen(std::function<void()> close) { FClose = std::move(close); }

private:
    bool FDismissed = false;
    std::function<void()> FClose;
};

struct TMessageRequest {
    TMessageRequest() = default;
    TMessageRequest(QString text, QString caption, TMsgButtons buttons = TMsgButtons::Ok,
                    TMsgIcon icon = TMsgIcon::None)
        : Text(std::move(text)), Caption(std::move(caption)), Buttons(buttons), Icon(icon) {}

    QString Text;
    QString Caption;
    TMsgButtons Buttons = TMsgButtons::Ok;
    TMsgIcon Icon = TMsgIcon::None;
    // Null: only the operator closes the box.
    std::shared_ptr<TBoxDismissal> Dismissal;
};

// The answer a box's close button gives: Ok, No for Yes/No boxes, Cancel where there is one.
TMsgResult CloseButtonAnswer(TMsgButtons buttons);

// Shows a modal box (its own event loop runs meanwhile) and returns the button pressed; the
// title-bar close counts as No for Yes/No boxes and Cancel where there is one. A dismissed box
// (Dismissal) gives that answer too.
TMsgResult ShowMessageBox(const TMessageRequest& request, QWidget* parent = nullptr);

// Test seam: while a hook is installed, every box goes to it instead of the screen. The hook
// runs where the box would have been shown; it may run the event loop. A box dismissed before
// it is shown reaches neither the screen nor the hook.
using TMessageBoxHook = std::function<TMsgResult(const TMessageRequest&)>;
void SetMessageBoxHook(TMessageBoxHook hook);
// The hook installed now (empty when boxes go to the screen), to put it back later.
TMessageBoxHook CurrentMessageBoxHook();
