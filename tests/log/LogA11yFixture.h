// A stopped, focused log window whose text control the tests ask as a screen reader would.
#pragma once

#include "log/LogMemoAccessible.h"
#include "tests/log/LogFixture.h"

#include <QAccessible>
#include <QtTest/QTest>

// A stopped, focused log whose lines the test appends itself.
class TA11yLog {
public:
    TA11yLog() {
        f.N3->trigger();
        f.N8->trigger();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.Form()));
        Memo()->setFocus();
        Iface = QAccessible::queryAccessibleInterface(Memo());
    }
    TLogMemo* Memo() const { return f.Memo(); }
    QAccessibleTextInterface* Text() const { return Iface ? Iface->textInterface() : nullptr; }
    QAccessibleEditableTextInterface* Editable() const {
        return Iface ? Iface->editableTextInterface() : nullptr;
    }
    void Lines(int count, const QString& stem = QStringLiteral("12:00:%1 1230V")) {
        for (int i = 0; i < count; ++i)
            Memo()->AppendLine(stem.arg(i, 2, 10, QLatin1Char('0')) + QLatin1Char('\n'));
    }
    // Two logged lines, one long enough to wrap at the window's width, and one more.
    void WithWrappedLine() {
        Lines(2);
        Memo()->AppendLine(WrappedLine);
        Lines(1);
    }
    static inline const QString WrappedLine =
        QStringLiteral("Wide words wrap when the line is longer than the view\n");
    // A point of the viewport on the screen, where the interface's geometry lives.
    QPoint Global(QPoint at) const { return Memo()->viewport()->mapToGlobal(at); }
    QRect OnViewport(const QRect& r) const {
        return r.translated(-Memo()->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    TLogFixture f;
    QAccessibleInterface* Iface = nullptr;
};
