/*
 * Sends keys and mouse clicks to widgets, and lets test code run while a modal dialog holds up its
 * caller. TWhenShown and TOnceWhen each poll with a timer of their own and set a shared flag just
 * before the action, so Ran() says that it was started. Create them before the blocking call and
 * keep them until it returns, because destroying one ends its polling. The typing, clicking and
 * picking functions are meant to be called from such actions.
 */
#include "tests/dialogs/DialogDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

TWhenShown::TWhenShown(QWidget* dialog, std::function<void()> action, int timeoutMs)
    : FTimer(std::make_unique<QTimer>()), FRan(std::make_shared<bool>(false)) {
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QTimer* timer = FTimer.get();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=, ran = FRan] {
        // Active as well as shown: keys and focus changes reach only the active window.
        if (dialog->isVisible() && QApplication::activeModalWidget() == dialog &&
            dialog->isActiveWindow()) {
            // Stopped before the action, because an action may run the event loop itself, as
            // PickFromList does, and a further tick would then start it again.
            timer->stop();
            *ran = true;
            action();
        } else if (started->elapsed() > timeoutMs) {
            timer->stop();
            ADD_FAILURE() << "the dialog did not come up";
        }
    });
    timer->start();
}

TWhenShown::~TWhenShown() = default;

TOnceWhen::TOnceWhen(std::function<bool()> condition, std::function<void()> action)
    : FTimer(std::make_unique<QTimer>()), FRan(std::make_shared<bool>(false)) {
    QTimer* timer = FTimer.get();
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout,
                     [=, ran = FRan, condition = std::move(condition), action = std::move(action)] {
                         // The flag is tested first, so that condition is not evaluated again once
                         // the action has begun.
                         if (*ran || !condition())
                             return;
                         *ran = true;
                         timer->stop();
                         action();
                     });
    timer->start();
}

TOnceWhen::~TOnceWhen() = default;

void TypeOver(QLineEdit* edit, const QString& text) {
    // Ctrl+A selects the old text, which the first typed key then replaces. An empty text has no
    // such key, so Delete has to clear the field.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

void TypeOver(QComboBox* box, const QString& text) {
    TypeOver(box->lineEdit(), text);
}

void Click(QWidget* widget) {
    // A radio button or check box takes clicks on its indicator and text only, which need not
    // reach the middle of a wide button.
    if (qobject_cast<QRadioButton*>(widget) || qobject_cast<QCheckBox*>(widget))
        QTest::mouseClick(widget, Qt::LeftButton, {},
                          QPoint(widget->height() / 2, widget->height() / 2));
    else
        QTest::mouseClick(widget, Qt::LeftButton);
}

void PickFromList(QComboBox* box, const QString& entry) {
    const int index = box->findText(entry, Qt::MatchExactly);
    ASSERT_GE(index, 0) << entry.toStdString() << " is not in the list";
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    // visualRect gives coordinates in the viewport, and the viewport is also the widget that
    // receives the view's mouse events.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    // Runs the event loop briefly, so that pending events of the choice and the closing popup are
    // handled before the caller looks at the box.
    QTest::qWait(10);
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

std::string NameOf(const QWidget* widget) {
    if (!widget)
        return "(none)";
    std::string name = widget->objectName().toStdString();
    // Item names such as Item1 repeat from group to group, so the group's name goes in front:
    // RadioGroup1.Item1.
    if (qobject_cast<const QRadioButton*>(widget) && widget->parentWidget())
        name = widget->parentWidget()->objectName().toStdString() + "." + name;
    return name.empty() ? widget->metaObject()->className() : name;
}

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
