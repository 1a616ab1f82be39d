// "&Save": the save dialog driven through its widgets, the bytes on disk, and the files that
// cannot be written.
#include "tests/log/LogFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A stopped log with three lines, one reading each, ready to be saved.
void LogThreeLines(TLogFixture& f) {
    f.Show(QStringLiteral("-120V"));
    // Starting the log writes the reading on display at once, so this trigger and the two ticks
    // below give three lines. Each reading has to be shown before the step that logs it.
    f.N3->trigger();
    f.Show(QStringLiteral("OVER RANGE"));
    f.Log->LogTick();
    f.Show(QStringLiteral("- - - "));
    f.Log->LogTick();
    f.N8->trigger();
}

// Turns the window's text into the bytes the file should hold: each line feed becomes CR LF, then
// the whole is encoded as UTF-8, so a line of "7V" ends up as the four bytes 7, V, CR, LF. The
// text must not hold a CR already, or that line would get two.
std::string Bytes(const QString& text) {
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bytes = crlf.toUtf8(); // ASCII, or a test in a UTF-8 locale
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

TEST(LogSave, FileHoldsExactlyTheTextWithCrLfLineEnds) {
    // Set before the fixture is made and any text is saved: Bytes() expects UTF-8, and this test
    // has text outside ASCII.
    TLocaleEnv locale("C.UTF-8");
    ASSERT_TRUE(locale.Available());
    TTempDir dir(false);
    TLogFixture f;
    TMessageBoxRecorder boxes;
    LogThreeLines(f);
    // Text of the operator's own, outside ASCII, before the logged lines.
    f.Memo()->SetCaret(0);
    f.Memo()->insertPlainText(QStringLiteral("Probe ü 停止\n"));
    const QString text = f.Text();

    const std::string path = dir.File("run1.log");
    // The driver has to exist before the trigger: the dialog is answered and the file written by
    // the time trigger() returns, and the checks follow at once.
    auto dialog = TSaveDialogDriver::Accept(Q(path));
    f.Save1->trigger();

    ASSERT_TRUE(dialog.Seen());
    const std::string saved = ReadFileBytes(path);
    EXPECT_EQ(saved, Bytes(text));
    // Every line, the last one too, ends with CR LF; no bare line feed, nothing before.
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
    // The comparison above already covers this as a whole; going byte by byte lets a failure name
    // the offset of the bare line feed.
    size_t crlf = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i] == '\n') {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(saved[i - 1], '\r') << "bare line feed at " << i;
            ++crlf;
        }
    }
    // One line typed in and three logged.
    EXPECT_EQ(crlf, 4u);
    // With position 0, rfind can match only at the very start, so this is a starts-with test. The
    // escapes are the UTF-8 bytes of "ü 停止"; a byte order mark in front of the text would fail it.
    EXPECT_EQ(saved.rfind("Probe \xC3\xBC \xE5\x81\x9C\xE6\xAD\xA2\r\n", 0), 0u);
    EXPECT_NE(saved.find(" OVER RANGE\r\n"), std::string::npos);
    // The reading's own trailing blank is kept in front of the CR LF.
    EXPECT_NE(saved.find(" - - - \r\n"), std::string::npos);
    // Saving changes neither the menu nor the text.
    EXPECT_TRUE(f.InState(TLogState::Stopped));
    EXPECT_EQ(f.Text(), text);
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST(LogSave, DialogIsASaveDialogForLogFiles) {
    TTempDir dir(false);
    TLogFixture f;
    LogThreeLines(f);
    auto dialog = TSaveDialogDriver::Cancel();
    f.Save1->trigger();
    ASSERT_TRUE(dialog.Seen());
    EXPECT_EQ(dialog.Mode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.DefaultSuffix(), QStringLiteral("log"));
    // Shown as "*.log" and "*.*"; behind "*.*" stands every file.
    EXPECT_EQ(dialog.Captions(), QStringList({QStringLiteral("*.log"), QStringLiteral("*.*")}));
    // Qt takes the patterns from the parentheses. "*" also matches a name without a dot, which
    // "*.*" used as the pattern would not.
    EXPECT_EQ(dialog.Filters(),
              QStringList({QStringLiteral("*.log (*.log)"), QStringLiteral("*.* (*)")}));
    EXPECT_EQ(dialog.SelectedFilter(), QStringLiteral("*.log")); // the first, as shown
    EXPECT_FALSE(dialog.ConfirmsOverwrite());
    // Only Qt's own dialog has the child widgets, such as listView and fileTypeCombo, that the
    // test of the listed files reaches into.
    EXPECT_FALSE(dialog.Native());
}

// The file names the dialog's list shows as choosable, once the folder has been read.
QStringList ListedFiles(QFileDialog* dialog, const QStringList& expectAmong) {
    // This is the object name Qt's own dialog gives its list. If it is not found, the marker text
    // below turns up in the caller's comparison instead of a crash here.
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {QStringLiteral("<no list view>")};
    QStringList listed;
    // Rebuilds the list at each call, because the folder is read in the background and rows may
    // change between polls. It succeeds once the first expected name is there; with an empty
    // expectAmong it never does, and the wait runs its full five seconds.
    auto read = [&] {
        listed.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            // A name the filter excludes may remain in the model as a hidden or disabled row, so
            // both kinds are left out.
            if (!view->isRowHidden(row) && (view->model()->flags(index) & Qt::ItemIsEnabled))
                listed << index.data().toString();
        }
        // Sorted so that the callers' comparisons do not depend on the order of the view.
        listed.sort();
        return !expectAmong.isEmpty() && listed.contains(expectAmong.first());
    };
    (void)QTest::qWaitFor(read, 5000);
    QTest::qWait(100); // let a late part of the folder arrive
    // The wait ended at the first expected name. Names that arrived after it, unwanted ones among
    // them, are seen only by reading once more.
    read();
    return listed;
}

// The file without a dot tells "every file" from a pattern that needs one. The callback works on
// the open dialog and fills both lists; a failed ASSERT in it leaves only the callback, so the
// checks after the trigger still run.
TEST(LogSave, StarDotStarListsEveryFileAndStarDotLogOnlyLogFiles) {
    TTempDir dir(false);
    for (const char* name : {"a.log", "b.txt", "noext"})
        WriteFileBytes(dir.File(name), "x");
    TLogFixture f;
    LogThreeLines(f);
    QStringList logOnly, every;
    auto dialog = TSaveDialogDriver::Cancel([&](QFileDialog* d) {
        d->setDirectory(Q(dir.Path()));
        logOnly = ListedFiles(d, {QStringLiteral("a.log")});
        auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setFocus();
        // A key press makes the combo box emit activated(), as a user's choice does;
        // setCurrentIndex() would change the entry without that signal.
        QTest::keyClick(types, Qt::Key_Down); // the operator picks "*.*"
        ASSERT_EQ(types->currentText(), QStringLiteral("*.*"));
        // Waits for a name that the "*.log" filter keeps out, so the old listing cannot pass for
        // the new one.
        every = ListedFiles(d, {QStringLiteral("noext")});
    });
    f.Save1->trigger();
    ASSERT_TRUE(dialog.Seen());
    EXPECT_EQ(logOnly, QStringList({QStringLiteral("a.log")}));
    EXPECT_EQ(every, QStringList({QStringLiteral("a.log"), QStringLiteral("b.txt"),
                                  QStringLiteral("noext")}));
}

// allWidgets() returns hidden widgets too, so a dialog kept for later is counted even when it is
// not on screen.
QList<QFileDialog*> FileDialogs() {
    QList<QFileDialog*> dialogs;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w))
            dialogs << d;
    return dialogs;
}

TEST(LogSave, NoFileDialogUntilTheFirstSaveThenTheSameOneAgain) {
    TTempDir dir(false);
    TLogFixture f;
    LogThreeLines(f);
    f.N10->trigger();
    f.N3->trigger();
    f.N8->trigger();
    f.Close1->trigger();
    EXPECT_TRUE(FileDialogs().isEmpty());

    f.N3->trigger();
    f.N8->trigger();
    {
        auto dialog = TSaveDialogDriver::Accept(Q(dir.File("first.log")));
        f.Save1->trigger();
        ASSERT_TRUE(dialog.Seen());
    }
    const QList<QFileDialog*> made = FileDialogs();
    ASSERT_EQ(made.size(), 1);
    auto again = TSaveDialogDriver::Cancel();
    f.Save1->trigger();
    ASSERT_TRUE(again.Seen());
    // The lists hold pointers, so equality means the very same dialog object and not a new one set
    // up alike.
    EXPECT_EQ(FileDialogs(), made);
    EXPECT_EQ(again.OfferedFile(), Q(dir.File("first.log")));
}

// Qt's file dialog keeps its settings in the user's QtProject.conf, written when the dialog goes.
class LogSaveQtSettings : public testing::Test {
protected:
    LogSaveQtSettings() {
        // setPath() has no effect on QSettings objects that exist already, so it is called here,
        // before the test body makes its fixture and dialog.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(FConfig.Path()));
    }
    ~LogSaveQtSettings() override {
        // Puts the usual location back for later tests in this process, while FConfig still
        // exists: members are destroyed after this body has run.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    bool Written() const { return QFileInfo::exists(Q(FConfig.File("QtProject.conf"))); }
    TTempDir FConfig{false};
};

TEST_F(LogSaveQtSettings, ProgramThatNeverSavesLeavesThemAlone) {
    {
        // The fixture has to be gone before the check, since a dialog would write the settings
        // only on its destruction.
        TLogFixture f;
        LogThreeLines(f);
        f.Close1->trigger();
    }
    EXPECT_FALSE(Written());
}

TEST_F(LogSaveQtSettings, FirstSaveMakesTheDialogThatWritesThem) {
    {
        TLogFixture f;
        LogThreeLines(f);
        // A cancelled save is enough: making and destroying the dialog writes the settings,
        // whether or not a log is saved.
        auto dialog = TSaveDialogDriver::Cancel();
        f.Save1->trigger();
        ASSERT_TRUE(dialog.Seen());
    }
    EXPECT_TRUE(Written()); // the place above is where Qt writes them
}

TEST(LogSave, CancelledDialogWritesNothing) {
    TTempDir dir(false);
    TLogFixture f;
    TMessageBoxRecorder boxes;
    LogThreeLines(f);
    const QString text = f.Text();
    auto dialog = TSaveDialogDriver::Cancel();
    f.Save1->trigger();
    ASSERT_TRUE(dialog.Seen());
    EXPECT_TRUE(QDir(Q(dir.Path())).isEmpty());
    EXPECT_TRUE(f.InState(TLogState::Stopped));
    EXPECT_EQ(f.Text(), text);
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST(LogSave, BareNameGetsTheLogExtension) {
    TTempDir dir(false);
    TLogFixture f;
    LogThreeLines(f);
    auto dialog = TSaveDialogDriver::Accept(Q(dir.File("bare")));
    f.Save1->trigger();
    ASSERT_TRUE(dialog.Seen());
    // The default suffix completes a name that has no extension, so the text is in bare.log and
    // nothing appears under the typed name.
    EXPECT_EQ(ReadFileBytes(dir.File("bare.log")), Bytes(f.Text()));
    EXPECT_FALSE(QFileInfo::exists(Q(dir.File("bare"))));
}

TEST(LogSave, SavingAgainOffersTheLastNameAndReplacesWithoutAQuestion) {
    TTempDir dir(false);
    TLogFixture f;
    TMessageBoxRecorder boxes;
    const std::string path = dir.File("same.log");
    // A longer file is there already: nothing of it may remain.
    WriteFileBytes(path, std::string(5000, 'x'));
    LogThreeLines(f);
    {
        auto dialog = TSaveDialogDriver::Accept(Q(path));
        f.Save1->trigger();
        ASSERT_TRUE(dialog.Seen());
    }
    ASSERT_EQ(ReadFileBytes(path), Bytes(f.Text()));

    // A new reading changes the text, so the second save passes only if it really writes the file
    // again.
    f.Show(QStringLiteral("7V"));
    f.N3->trigger();
    f.N8->trigger();
    auto again = TSaveDialogDriver::Accept(QString()); // take what is offered
    f.Save1->trigger();
    ASSERT_TRUE(again.Seen());
    EXPECT_EQ(again.OfferedFile(), Q(path));
    EXPECT_EQ(ReadFileBytes(path), Bytes(f.Text()));
    EXPECT_TRUE(f.Text().endsWith(QStringLiteral(" 7V\n")));
    EXPECT_TRUE(boxes.Boxes.empty());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(Q(dir.Path())).entryList(QDir::Files | QDir::Hidden), QStringList{"same.log"});
}

struct TUnwritable {
    const char* name;
    // The path, under the test's folder unless absolute.
    std::string (*path)(const TTempDir&);
    // The errno value whose strerror() text the message box must show. ENOSPC also marks the case
    // that may be skipped.
    int error;
};

std::ostream& operator<<(std::ostream& os, const TUnwritable& c) {
    return os << c.name;
}

class LogSaveUnwritable : public testing::TestWithParam<TUnwritable> {};

TEST_P(LogSaveUnwritable, ErrorBoxNamesFileAndReasonAndNothingChanges) {
    const TUnwritable& u = GetParam();
    TTempDir dir(false);
    // FileAsFolder uses this ordinary file where its path needs a folder.
    WriteFileBytes(dir.File("plainfile"), "x");
    TLogFixture f;
    TMessageBoxRecorder boxes;
    LogThreeLines(f);
    const QString text = f.Text();
    // For FullDisk this call also tries to make the device node, so it has to come before the
    // check that the node exists.
    const std::string path = u.path(dir);
    // Making a device node takes a privilege that ordinary users lack. Without the node the save
    // would not meet a full device, so the case is skipped rather than failed.
    if (u.error == ENOSPC && !QFileInfo::exists(Q(path)))
        GTEST_SKIP() << "no device node can be made here";

    auto dialog = TSaveDialogDriver::Accept(Q(path));
    f.Save1->trigger();
    ASSERT_TRUE(dialog.Seen());
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    const TMessageRequest& box = boxes.Boxes.front();
    EXPECT_EQ(box.Caption, QStringLiteral("QYX Control"));
    EXPECT_EQ(box.Icon, TMsgIcon::Error);
    EXPECT_TRUE(box.Text.contains(Q(path))) << box.Text.toStdString();
    // strerror() answers in the local 8-bit encoding, hence the conversion before the search.
    EXPECT_TRUE(box.Text.contains(QString::fromLocal8Bit(std::strerror(u.error))))
        << box.Text.toStdString();
    EXPECT_TRUE(f.InState(TLogState::Stopped));
    EXPECT_EQ(f.Text(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LogSaveUnwritable,
    testing::Values(TUnwritable{"MissingFolder",
                                [](const TTempDir& d) { return d.File("no-such-folder/run.log"); },
                                ENOENT},
                    TUnwritable{"FileAsFolder",
                                [](const TTempDir& d) { return d.File("plainfile/run.log"); },
                                ENOTDIR},
                    TUnwritable{"FullDisk",
                                [](const TTempDir& d) {
                                    // A device like /dev/full of the folder's own.
                                    const std::string p = d.File("full.log");
                                    (void)::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7));
                                    // Returned even if mknod() failed; the test finds that out by
                                    // looking for the file.
                                    return p;
                                },
                                ENOSPC}),
    [](const testing::TestParamInfo<TUnwritable>& info) { return std::string(info.param.name); });

TEST(LogSave, AfterAFailedSaveTheNextSaveStillWorks) {
    TTempDir dir(false);
    TLogFixture f;
    TMessageBoxRecorder boxes;
    LogThreeLines(f);
    {
        auto dialog = TSaveDialogDriver::Accept(Q(dir.File("missing/x.log")));
        f.Save1->trigger();
        ASSERT_TRUE(dialog.Seen());
    }
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    auto dialog = TSaveDialogDriver::Accept(Q(dir.File("good.log")));
    f.Save1->trigger();
    ASSERT_TRUE(dialog.Seen());
    EXPECT_EQ(ReadFileBytes(dir.File("good.log")), Bytes(f.Text()));
    // Still only the box from the failed save; the good one added none.
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

} // namespace
