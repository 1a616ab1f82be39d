/*
 * Builds the main window's menu bar and stores the actions and menus in the window's own fields. A
 * click runs through Guarded into the matching TMainForm handler. The window's constructor calls
 * this before it measures the bar's height for its fixed size, and CreateDialogs later hands some
 * of the actions to the log and the recording, so the fields must be filled by then.
 */
#include "app/MainMenu.h"

#include "app/MainForm.h"
#include "platform/Guard.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <utility>

namespace {
// The menu's texts, under the context "MainMenu" of the catalogues.
struct TMenuTexts {
    // Free functions have no tr of their own; this struct exists only to lend them one.
    Q_DECLARE_TR_FUNCTIONS(MainMenu)
};

using THandler = void (TMainForm::*)();

// Adds one entry to a menu and returns it for the caller to keep. A null handler leaves the entry
// unconnected, so choosing it does nothing.
QAction* Item(TMainForm& form, QMenu* menu, const QString& caption, THandler handler,
              const QKeySequence& shortcut = {}, bool enabled = true) {
    auto* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    action->setEnabled(enabled);
    // The lambda outlives this call, so it copies the member pointer and refers only to the form.
    // With the form as context object, Qt drops the connection when the form is destroyed.
    if (handler)
        QObject::connect(action, &QAction::triggered, &form,
                         [&form, handler] { Guarded([&form, handler] { (form.*handler)(); }); });
    return action;
}
} // namespace

// The menu pointers have no initial value in TMainForm, so nothing may read them before this has
// run.
void BuildMainMenu(TMainForm& f) {
    QMenuBar* bar = f.menuBar();
    // Sits directly on the bar, while Item needs a menu to add to, so it is connected by hand;
    // Help1 below is the same.
    f.Q1 = bar->addAction(TMenuTexts::tr("E&xit"));
    QObject::connect(f.Q1, &QAction::triggered, &f, [&f] { Guarded([&f] { f.Q1Click(); }); });

    f.N1 = bar->addMenu(TMenuTexts::tr("&Execute"));
    f.N2 = Item(f, f.N1, TMenuTexts::tr("&Calibration"), &TMainForm::N2Click);
    f.R1 = Item(f, f.N1, TMenuTexts::tr("&Reset"), &TMainForm::R1Click);

    f.L1 = bar->addMenu(TMenuTexts::tr("&Log"));
    f.N3 = Item(f, f.L1, TMenuTexts::tr("Start"), &TMainForm::N3Click);
    // Stop, Clear, Save and Close start disabled. CreateDialogs passes them, with Start and the
    // three setup items N5, N6 and Show2, to the measurement log.
    f.N8 = Item(f, f.L1, TMenuTexts::tr("Stop"), &TMainForm::N8Click, {}, false);
    f.N10 = Item(f, f.L1, TMenuTexts::tr("Clear"), &TMainForm::N10Click, {}, false);
    // Kept in a field because it gets an object name below, as N4 does; the other separators stay
    // anonymous.
    f.N9 = f.L1->addSeparator();
    f.Save1 = Item(f, f.L1, TMenuTexts::tr("&Save"), &TMainForm::Save1Click, {}, false);
    f.Close1 = Item(f, f.L1, TMenuTexts::tr("&Close"), &TMainForm::Close1Click, {}, false);
    f.L1->addSeparator();
    f.RecordFile1 =
        Item(f, f.L1, TMenuTexts::tr("Record to file..."), &TMainForm::RecordFile1Click);
    // Starts disabled, and goes with RecordFile1 to the recording menu in CreateDialogs.
    f.StopRecording1 =
        Item(f, f.L1, TMenuTexts::tr("Stop recording"), &TMainForm::StopRecording1Click, {}, false);
    f.L1->addSeparator();
    f.Alarms1 = Item(f, f.L1, TMenuTexts::tr("Alarms..."), &TMainForm::Alarms1Click);
    f.L1->addSeparator();
    f.Trend1 = Item(f, f.L1, TMenuTexts::tr("Trend"), &TMainForm::Trend1Click,
                    QKeySequence(Qt::CTRL | Qt::Key_T));

    f.S1 = bar->addMenu(TMenuTexts::tr("&Setup"));
    f.N5 = Item(f, f.S1, TMenuTexts::tr("Communication setup"), &TMainForm::N5Click,
                QKeySequence(Qt::CTRL | Qt::Key_S));
    f.NetworkPort1 =
        Item(f, f.S1, TMenuTexts::tr("Network port..."), &TMainForm::NetworkPort1Click);
    f.N6 = Item(f, f.S1, TMenuTexts::tr("Monitor setup"), &TMainForm::N6Click,
                QKeySequence(Qt::CTRL | Qt::Key_X));
    f.Show2 = Item(f, f.S1, TMenuTexts::tr("Display setup"), &TMainForm::Show2Click,
                   QKeySequence(Qt::CTRL | Qt::Key_D));
    f.N4 = f.S1->addSeparator();
    f.N7 = Item(f, f.S1, TMenuTexts::tr("Clear Hold-data"), &TMainForm::N7Click);
    f.S1->addSeparator();
    f.AlarmSetup1 = Item(f, f.S1, TMenuTexts::tr("Alarms..."), &TMainForm::AlarmSetup1Click);

    // Kept hidden, with no handlers: nothing in the program shows the appearance dialogs.
    f.N12 = bar->addMenu(TMenuTexts::tr("&Design"));
    f.N11 = Item(f, f.N12, TMenuTexts::tr("Color"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_C));
    f.C1 = Item(f, f.N12, TMenuTexts::tr("Character"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_F));
    // A menu's entry on the bar is its menuAction, so that is what gets hidden; setVisible on the
    // menu itself would concern its popup.
    f.N12->menuAction()->setVisible(false);

    f.Help1 = bar->addAction(TMenuTexts::tr("&Help"));
    QObject::connect(f.Help1, &QAction::triggered, &f, [&f] { Guarded([&f] { f.Help1Click(); }); });
    // F1 as on every desktop: a window shortcut, so the menu item keeps its own (none).
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &f);
    // Runs the same handler as the Help item. The shortcut needs no field, since the window is its
    // parent and deletes it.
    QObject::connect(f1, &QShortcut::activated, &f, [&f] { Guarded([&f] { f.Help1Click(); }); });

    // Each item and menu is found by its designer name, as its handler is named after it.
    const std::pair<QObject*, const char*> named[] = {
        {f.Q1, "Q1"},
        {f.N1, "N1"},
        {f.N2, "N2"},
        {f.R1, "R1"},
        {f.L1, "L1"},
        {f.N3, "N3"},
        {f.N8, "N8"},
        {f.N10, "N10"},
        {f.N9, "N9"},
        {f.Save1, "Save1"},
        {f.Close1, "Close1"},
        {f.RecordFile1, "RecordFile1"},
        {f.StopRecording1, "StopRecording1"},
        {f.Trend1, "Trend1"},
        {f.Alarms1, "Alarms1"},
        {f.AlarmSetup1, "AlarmSetup1"},
        {f.S1, "S1"},
        {f.N5, "N5"},
        {f.NetworkPort1, "NetworkPort1"},
        {f.N6, "N6"},
        {f.Show2, "Show2"},
        {f.N4, "N4"},
        {f.N7, "N7"},
        {f.N12, "N12"},
        {f.N11, "N11"},
        {f.C1, "C1"},
        {f.Help1, "Help1"},
    };
    // The table copied the pointers when it was built, so it has to come after the items are
    // created. A new item needs its own row there to get a name. QObject is the common base that
    // lets actions and menus share the table.
    for (const auto& [object, name] : named)
        object->setObjectName(QLatin1String(name));
}
