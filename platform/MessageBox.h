// Message boxes with the texts, captions, buttons and icons the program uses, behind one seam
// so that tests can answer them without a person.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// The application title: the task bar's name of the program and the caption of its own boxes.
inline QString AppTitle() {
    return QStringLiteral("QYX Control");
}

enum class TMsgIcon { None, Error, Information, Warning, Question };
enum class TMsgButtons { Ok, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Yes, No, Cancel };

struct TMessageRequest {
    QString Text;
    QString Caption;
    TMsgButtons Buttons = TMsgButtons::Ok;
    TMsgIcon Icon = TMsgIcon::None;
};

// Shows a modal box (its own event loop runs meanwhile) and returns the button pressed; the
// title-bar close counts as No for Yes/No boxes and Cancel where there is one.
TMsgResult ShowMessageBox(const TMessageRequest& request, QWidget* parent = nullptr);

// Test seam: while a hook is installed, every box goes to it instead of the screen. The hook
// runs where the box would have been shown; it may run the event loop.
using TMessageBoxHook = std::function<TMsgResult(const TMessageRequest&)>;
void SetMessageBoxHook(TMessageBoxHook hook);
// The hook installed now (empty when boxes go to the screen), to put it back later.
TMessageBoxHook CurrentMessageBoxHook();
