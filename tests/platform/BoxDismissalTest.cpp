// A box the program closes itself once what it says is out of date: the box on the screen goes
// away and whoever showed it goes on, with the close button's answer; one dismissed before it
// is shown never appears.
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

QMessageBox* OpenBox(const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->text() == text)
            return box;
    return nullptr;
}

// Fails the test and closes whatever is open when a box stays longer than it should.
class TWatchdog {
public:
    TWatchdog() {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [] {
            ADD_FAILURE() << "a box stayed open";
            while (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        FTimer.start(10000);
    }

private:
    QTimer FTimer;
};

TEST(BoxDismissal, TheOpenBoxClosesAndGivesTheCloseButtonsAnswer) {
    const struct {
        TMsgButtons buttons;
        TMsgResult answer;
    } cases[] = {
        {TMsgButtons::Ok, TMsgResult::Ok},
        {TMsgButtons::YesNo, TMsgResult::No},
        {TMsgButtons::YesNoCancel, TMsgResult::Cancel},
    };
    for (const auto& c : cases) {
        TMessageRequest request(QStringLiteral("Cant open COM2"), QStringLiteral("Transfer error"),
                                c.buttons, TMsgIcon::Error);
        request.Dismissal = std::make_shared<TBoxDismissal>();
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!seen && OpenBox(request.Text)) {
                seen = true;
                request.Dismissal->Dismiss();
            }
        });
        poll.start(5);
        TWatchdog watchdog;
        EXPECT_EQ(ShowMessageBox(request), c.answer);
        EXPECT_TRUE(seen);
        EXPECT_EQ(OpenBox(request.Text), nullptr);
    }
}

// The no-reply box comes over the start-up box while it is open: the start-up box goes from
// the screen at once, and its caller goes on once the box over it is answered.
TEST(BoxDismissal, ABoxUnderAnotherGoesFromTheScreenAtOnce) {
    TMessageRequest under(QStringLiteral("Cant open COM2"), QStringLiteral("Transfer error"));
    under.Dismissal = std::make_shared<TBoxDismissal>();
    const QString overText = QStringLiteral("No responce from QY Sensor    ");
    bool overShown = false, underGoneWhileOver = false, overAnswered = false;
    // Two timers: a timer whose handler runs a box's loop does not fire again inside it.
    QTimer showOver, dismissUnder;
    QObject::connect(&showOver, &QTimer::timeout, [&] {
        if (!overShown && OpenBox(under.Text)) {
            overShown = true;
            ShowMessageBox({overText, QStringLiteral("Communication error")});
            overAnswered = true;
        }
    });
    QObject::connect(&dismissUnder, &QTimer::timeout, [&] {
        QMessageBox* over = OpenBox(overText);
        if (!over)
            return;
        if (!under.Dismissal->Dismissed()) {
            under.Dismissal->Dismiss();
        } else {
            underGoneWhileOver = OpenBox(under.Text) == nullptr;
            over->button(QMessageBox::Ok)->click();
        }
    });
    showOver.start(5);
    dismissUnder.start(5);
    TWatchdog watchdog;
    EXPECT_EQ(ShowMessageBox(under), TMsgResult::Ok);
    EXPECT_TRUE(overAnswered);
    EXPECT_TRUE(underGoneWhileOver);
}

TEST(BoxDismissal, ABoxDismissedBeforeItIsShownNeverAppears) {
    TMessageRequest request(QStringLiteral("The port COM2 cannot be opened"),
                            QStringLiteral("QYX Control"));
    request.Dismissal = std::make_shared<TBoxDismissal>();
    request.Dismissal->Dismiss();
    int hooked = 0;
    SetMessageBoxHook([&](const TMessageRequest&) {
        ++hooked;
        return TMsgResult::Cancel;
    });
    EXPECT_EQ(ShowMessageBox(request), TMsgResult::Ok);
    SetMessageBoxHook({});
    EXPECT_EQ(hooked, 0);
    TWatchdog watchdog;
    bool appeared = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&] { appeared = appeared || OpenBox(request.Text); });
    poll.start(1);
    EXPECT_EQ(ShowMessageBox(request), TMsgResult::Ok);
    QCoreApplication::processEvents();
    EXPECT_FALSE(appeared);
}

} // namespace
