/*
 * Hosts the log's text control in its own window and ties it to the main window through a close
 * handler and menu actions set from outside. Closing runs through the close query, which may
 * refuse it; with no handler set it is allowed. Keys typed in the control pass the event filter
 * first, which triggers the matching menu action.
 */
#include "log/LogForm.h"

#include "platform/Guard.h"
#include "platform/WindowFont.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

TLogForm::TLogForm(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) {
    setWindowTitle(tr(" QYX Log"));
    SetWindowFont(*this);

    Memo1 = new TLogMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1);
    // Focus given to the window lands in the control, where the event filter sees the keys.
    setFocusProxy(Memo1);

    resize(OuterWidth, OuterHeight);
}

void TLogForm::FormCloseQuery(bool& CanClose) {
    if (OnCloseQuery)
        OnCloseQuery(CanClose);
}

void TLogForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    // Cleared only after the query returns, so an exception that cuts it short leaves this true.
    bool failed = true;
    Guarded([&] {
        FormCloseQuery(canClose);
        failed = false;
    });
    // A query that failed half-way must not hide a window that may still be recording.
    if (canClose && !failed)
        event->accept();
    else
        event->ignore();
}

void TLogForm::SetShortcutActions(QAction* n5, QAction* n6, QAction* show2) {
    FN5 = n5;
    FN6 = n6;
    FShow2 = show2;
}

void TLogForm::ApplyOuterSize() {
    // A frame adding 2 by 30 pixels leaves a client area of 166 by 353. Before the frame is known
    // the difference is zero and the client area gets the full size.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    resize(OuterWidth - frameExtra.width(), OuterHeight - frameExtra.height());
}

QAction* TLogForm::ShortcutAction(int key, Qt::KeyboardModifiers modifiers, bool* consumed) const {
    *consumed = false;
    // The keypad flag is ignored, but any other extra modifier, as in Ctrl+Shift+S, leaves the key
    // to the control.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return nullptr;
    switch (key) {
    case Qt::Key_S:
        *consumed = true;
        return FN5;
    case Qt::Key_X:
        *consumed = true;
        return FN6;
    case Qt::Key_D:
        *consumed = true;
        return FShow2;
    case Qt::Key_C: // "Color" and "Character" of the hidden Design menu: no handlers
    case Qt::Key_F:
        *consumed = true;
        return nullptr;
    default:
        return nullptr;
    }
}

bool TLogForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Memo1)
        return QWidget::eventFilter(watched, event);
    // One key press can arrive as both events: the first only claims the key, the second triggers,
    // so the action runs once.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);

    auto* key = static_cast<QKeyEvent*>(event);
    bool consumed = false;
    QAction* action = ShortcutAction(key->key(), key->modifiers(), &consumed);
    if (!consumed)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key so that neither the editor's own cut/copy nor a shortcut elsewhere
        // takes it; the key press that follows comes back here.
        event->accept();
        return true;
    }
    // A missing or disabled action does nothing, yet the key stays consumed, so Ctrl+X never falls
    // through to the editor's cut.
    if (action && action->isEnabled())
        action->trigger();
    return true;
}
