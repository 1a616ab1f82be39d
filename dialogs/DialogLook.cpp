/*
 * Gives the dialogs a common look: a modal window of fixed size, centred on the screen at each
 * showing, and helpers that place controls by pixel coordinates. A derived dialog places its
 * controls in its constructor and may call SetTabOrder, whose first control gets the focus at the
 * first showing. The Place functions return controls owned by the given parent, so callers do not
 * delete them.
 */
#include "dialogs/DialogLook.h"

#include "platform/WindowFont.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TFixedDialog::TFixedDialog(const QString& caption, int clientWidth, int clientHeight,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(caption);
    SetWindowFont(*this);
    setFixedSize(clientWidth, clientHeight);
    setSizeGripEnabled(false);
    setModal(true);
}

void TFixedDialog::showEvent(QShowEvent* event) {
    // A dialog without a screen of its own uses the primary one; with neither, it is not moved.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Centre the whole window, frame included, on the screen.
        const QRect frame = frameGeometry();
        // What the frame adds to the client size. If it adds 2 by 30 pixels, a 241 by 137 dialog
        // counts as 243 by 167, and on a 1920 by 1080 screen at the origin its top left corner
        // lands at 838, 456.
        const QSize margins = frame.size() - size();
        QRect target(QPoint(0, 0), size() + margins);
        target.moveCenter(screen->geometry().center());
        move(target.topLeft());
    }
    QDialog::showEvent(event);
    // Later openings keep the control the operator left, as a reused dialog does.
    if (!FShown && FFirstControl)
        FFirstControl->setFocus(Qt::TabFocusReason);
    FShown = true;
}

void TFixedDialog::SetTabOrder(std::initializer_list<QWidget*> controls) {
    QWidget* previous = nullptr;
    for (QWidget* w : controls) {
        // Qt takes the order in pairs: for a, b, c the calls are (a, b) and (b, c). The first
        // control has none before it.
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    // An empty list clears the first control, and showEvent then leaves the focus alone.
    FFirstControl = controls.size() ? *controls.begin() : nullptr;
}

void TFixedDialog::Name(std::initializer_list<std::pair<QWidget*, const char*>> controls) {
    for (const auto& [w, name] : controls)
        w->setObjectName(QString::fromLatin1(name));
}

std::pair<QPushButton*, QPushButton*> TFixedDialog::PlaceOkCancel(int okLeft, int cancelLeft,
                                                                  int top) {
    QPushButton* ok = PlaceButton(tr("OK"), okLeft, top, 81, 25, this);
    // Enter presses the default button, so it acts as OK.
    ok->setDefault(true);
    QPushButton* cancel = PlaceButton(tr("Cancel"), cancelLeft, top, 81, 25, this);
    // accept() is virtual: a dialog that checks its entries first gets its own.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Escape ends in reject() too, so an override covers the key and the button alike.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return {ok, cancel};
}

QComboBox* PlaceEditCombo(const QStringList& items, int left, int top, int width, int height,
                          QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setGeometry(left, top, width, height);
    box->setEditable(true);
    // Text typed by the operator stays in the edit field and is not added to the list on Enter.
    box->setInsertPolicy(QComboBox::NoInsert);
    // The built-in completer would fill in a listed item while the operator types, such as 19200
    // after a 1.
    box->setCompleter(nullptr);
    box->addItems(items);
    return box;
}

QLabel* PlaceLabel(const QString& text, int left, int top, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* PlaceButton(const QString& text, int left, int top, int width, int height,
                         QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(left, top, width, height);
    return button;
}

QFrame* PlacePanel(int left, int top, int width, int height, bool loweredOuter, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setGeometry(left, top, width, height);
    if (loweredOuter) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setLineWidth(1);
        // The raised inner bevel, drawn behind the panel's controls.
        auto* inner = new QFrame(panel);
        // One pixel in on each side leaves the outer line visible: a 100 by 40 panel gets an inner
        // frame of 98 by 38.
        inner->setGeometry(1, 1, width - 2, height - 2);
        inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
        inner->setLineWidth(1);
        // Puts the bevel at the bottom of the panel's children, so it does not cover the controls.
        inner->lower();
    } else {
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
    }
    return panel;
}
