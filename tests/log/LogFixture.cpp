/*
 * Builds the window that the log tests drive, puts the process into another locale for a scope,
 * and answers save dialogs from timers. Menu items and timer ticks call the measurement log, while
 * a shown text goes to the label and through the reading stream to the same log. The state check
 * compares window, timer and menu items with a fixed table. A dialog driver must exist before the
 * call that opens the dialog, because that call blocks in the dialog's event loop, where the
 * driver's timers still run.
 */
#include "tests/log/LogFixture.h"

#include "platform/Guard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <clocale>
#include <cstdlib>
#include <locale.h>

// The probe builds a separate locale object and leaves the process alone. If that fails,
// FAvailable stays false and the destructor has nothing to undo.
TLocaleEnv::TLocaleEnv(const char* name) {
    const locale_t probe = ::newlocale(LC_ALL_MASK, name, locale_t(0));
    if (probe == locale_t(0))
        return;
    ::freelocale(probe);
    FAvailable = true;
    // With a null name setlocale only reports the current setting. The string is copied because a
    // later setlocale call may overwrite it.
    FOldSetting = std::setlocale(LC_ALL, nullptr);
    // The value is copied before setenv, which may invalidate the pointer. FHadEnv tells a
    // variable that was unset from one that was set but empty.
    if (const char* v = std::getenv("LC_ALL")) {
        FHadEnv = true;
        FOldEnv = v;
    }
    ::setenv("LC_ALL", name, 1);
    std::setlocale(LC_ALL, name);
}

TLocaleEnv::~TLocaleEnv() {
    if (!FAvailable)
        return;
    // A variable that was unset is removed again; an empty LC_ALL would not be the same
    // environment.
    if (FHadEnv)
        ::setenv("LC_ALL", FOldEnv.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    std::setlocale(LC_ALL, FOldSetting.c_str());
}

const char* StateName(TLogState state) {
    switch (state) {
    case TLogState::Idle:
        return "Idle";
    case TLogState::Running:
        return "Running";
    case TLogState::Stopped:
        return "Stopped";
    case TLogState::Cleared:
        return "Cleared";
    }
    // Reached only by a value outside the enumerators; with no default label, the compiler can
    // warn when a new state is left out of the switch.
    return "?";
}

TLogFixture::TLogFixture() {
    Main.setWindowTitle(QStringLiteral("log test main window"));
    // Label1 is not deleted by the fixture: it is a child of Main and goes with it.
    Label1 = new QLabel(QStringLiteral("0V"), &Main);
    Main.setCentralWidget(Label1);
    Timer1 = new TTimer(&Main, 1000, false);

    QMenu* log = Main.menuBar()->addMenu(QStringLiteral("&Log"));
    N3 = log->addAction(QStringLiteral("Start"));
    N8 = log->addAction(QStringLiteral("Stop"));
    N10 = log->addAction(QStringLiteral("Clear"));
    log->addSeparator();
    Save1 = log->addAction(QStringLiteral("&Save"));
    Close1 = log->addAction(QStringLiteral("&Close"));
    QMenu* setup = Main.menuBar()->addMenu(QStringLiteral("&Setup"));
    N5 = setup->addAction(QStringLiteral("Communication setup"));
    N5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    N6 = setup->addAction(QStringLiteral("Monitor setup"));
    N6->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    Show2 = setup->addAction(QStringLiteral("Display setup"));
    Show2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // The setup items open nothing here. The counters let a test see whether an item, or its
    // shortcut, was triggered.
    QObject::connect(N5, &QAction::triggered, [this] { ++N5Count; });
    QObject::connect(N6, &QAction::triggered, [this] { ++N6Count; });
    QObject::connect(Show2, &QAction::triggered, [this] { ++Show2Count; });

    Main.resize(360, 354);
    Main.move(100, 100);
    Main.show();

    // Created after the items, the timer and the label, since it is handed all of them, with the
    // label's "0V" as its starting text.
    Log = std::make_unique<TMeasurementLog>(
        &Main, *Timer1, TLogMenu{N3, N8, N10, Save1, Close1, N5, N6, Show2}, Label1->text());
    // This handler and those below capture the fixture's address, so the fixture must stay where
    // it was built.
    Readings.Listen([this](const TReading& r) { Log->TakeReading(r); });
    Timer1->OnTimer = [this] { Log->LogTick(); };
    QObject::connect(N3, &QAction::triggered, [this] { Guarded([this] { Log->Start(); }); });
    QObject::connect(N8, &QAction::triggered, [this] { Guarded([this] { Log->Stop(); }); });
    QObject::connect(N10, &QAction::triggered, [this] { Guarded([this] { Log->Clear(); }); });
    QObject::connect(Save1, &QAction::triggered, [this] { Guarded([this] { Log->Save(); }); });
    QObject::connect(Close1, &QAction::triggered, [this] { Guarded([this] { Log->Close(); }); });
}

// The tick handler is removed first, so that a late tick cannot reach a log that is gone. The log
// then goes while the window, timer and actions it was given still exist.
TLogFixture::~TLogFixture() {
    Timer1->OnTimer = nullptr;
    Log.reset();
}

// The label changes before the reading is emitted, so both already agree when the log's listener
// runs.
void TLogFixture::Show(const QString& text) {
    Label1->setText(text);
    TReading r;
    r.time = TReading::Clock::now();
    r.text = text;
    Readings.Emit(r);
}

// "a\nb\n" splits into "a", "b" and an empty piece, which is dropped. Just one piece goes, so a
// blank last line still counts, and an empty text gives an empty list.
QStringList TLogFixture::Lines() const {
    QStringList lines = Text().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Cleared differs from Stopped only in Save, which is off because there is no text to save.
testing::AssertionResult TLogFixture::InState(TLogState state) const {
    struct Row {
        bool visible, timer, n3, n8, n10, save1, close1;
    };
    Row want{};
    switch (state) {
    case TLogState::Idle:
        want = {false, false, true, false, false, false, false};
        break;
    case TLogState::Running:
        want = {true, true, false, true, true, false, true};
        break;
    case TLogState::Stopped:
        want = {true, false, true, false, true, true, true};
        break;
    case TLogState::Cleared:
        want = {true, false, true, false, true, false, true};
        break;
    }
    const Row got{Form()->isVisible(), Timer1->Enabled(),  N3->isEnabled(),    N8->isEnabled(),
                  N10->isEnabled(),    Save1->isEnabled(), Close1->isEnabled()};
    auto show = [](const Row& r) {
        return QStringLiteral("window %1, timer %2, Start %3, Stop %4, Clear %5, Save %6, "
                              "Close %7")
            .arg(r.visible ? "shown" : "hidden", r.timer ? "on" : "off", r.n3 ? "on" : "off",
                 r.n8 ? "on" : "off", r.n10 ? "on" : "off", r.save1 ? "on" : "off",
                 r.close1 ? "on" : "off")
            .toStdString();
    };
    // Row has no comparison of its own, so the fields are tied together. A new field must be added
    // to both ties, the rows above and the message, or a mismatch in it goes unnoticed.
    if (std::tie(want.visible, want.timer, want.n3, want.n8, want.n10, want.save1, want.close1) ==
        std::tie(got.visible, got.timer, got.n3, got.n8, got.n10, got.save1, got.close1))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "expected " << StateName(state) << " (" << show(want) << "), got " << show(got);
}

// 500 further tries, 10 ms apart, give the dialog about five seconds to appear.
TSaveDialogDriver::TSaveDialogDriver(const QString& name, bool cancel, Look look)
    : FState(std::make_shared<State>()) {
    Poll(FState, name, cancel, std::move(look), 500);
}

// A driver that was moved from has no state left, hence the check. Timers still queued hold the
// state themselves and stop when they see Expired.
TSaveDialogDriver::~TSaveDialogDriver() {
    if (FState)
        FState->Expired = true;
}

// Static and working on shared state, so that a queued timer does not touch the driver object,
// which may have been moved or destroyed meanwhile.
void TSaveDialogDriver::Poll(std::shared_ptr<State> state, QString name, bool cancel, Look look,
                             int triesLeft) {
    QTimer::singleShot(10, [state, name, cancel, look, triesLeft] {
        if (state->Expired)
            return;
        // Another modal widget, such as a message box, fails the cast and counts as a dialog not
        // yet there.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            // When the tries run out polling just ends; Seen stays false, and that is how the test
            // learns of it.
            if (triesLeft > 0)
                Poll(state, name, cancel, look, triesLeft - 1);
            return;
        }
        state->Seen = true;
        // Everything offered is recorded before look or the typed name can change it.
        const QStringList selected = dialog->selectedFiles();
        state->OfferedFile = selected.isEmpty() ? QString() : selected.first();
        state->Mode = dialog->acceptMode();
        state->DefaultSuffix = dialog->defaultSuffix();
        state->Filters = dialog->nameFilters();
        state->SelectedFilter = dialog->selectedNameFilter();
        // Qt states both options in the negative, so they are inverted here.
        state->ConfirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        state->Native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        // The name belongs to a child of Qt's own widget dialog. Without such a child Captions
        // stays empty.
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                state->Captions << types->itemText(i);
        if (look)
            look(dialog);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // With no name field to type into, the dialog is dismissed too, since leaving it open
        // would block the test.
        if (cancel || !edit) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        if (!name.isEmpty())
            edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
        // A dialog that did not take the name must not hang the test: give up on it.
        QTimer::singleShot(3000, [guard = QPointer<QFileDialog>(dialog)] {
            // The pointer turns null once the dialog is destroyed, so the late check is harmless
            // after a normal close.
            if (guard && guard->isVisible())
                guard->reject();
        });
    });
}
