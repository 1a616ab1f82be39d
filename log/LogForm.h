// The log window: one multi-line text control beside the main window. Created hidden once;
// closing it only hides it, so the text survives until the next "Start".
#pragma once

#include "log/LogMemo.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;

class TLogForm : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by mainWindow (Qt deletes it with its parent).
    explicit TLogForm(QWidget* mainWindow);

    TLogMemo* Memo1;

    // The close query: CanClose is true on entry; the handler sets it to false to refuse.
    void FormCloseQuery(bool& CanClose);
    std::function<void(bool& CanClose)> OnCloseQuery;

    // The main menu items whose shortcuts (Ctrl+S, Ctrl+X, Ctrl+D) must act while this window
    // has the focus; the main menu's shortcuts are bound to the main window only.
    void SetShortcutActions(QAction* n5, QAction* n6, QAction* show2);

    // Makes the frame, not the client area, the fixed outer size once the frame is known.
    void ApplyOuterSize();

    static constexpr int OuterWidth = 168;
    static constexpr int OuterHeight = 383;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The action a key stands for in the main menu; *consumed is set for every menu shortcut,
    // including the hidden Design items that have no action.
    QAction* ShortcutAction(int key, Qt::KeyboardModifiers modifiers, bool* consumed) const;

    QPointer<QAction> FN5, FN6, FShow2;
};
