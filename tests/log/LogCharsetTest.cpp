// The log outside UTF-8 locales: the time text decoded from the locale's charset for the window,
// the saved file encoded in it. The expected bytes are written out as they must be on disk.
#include "tests/log/LogFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QtTest/QTest>

namespace {

// Typed at the start of the text, through the keyboard, before the logged line.
void TypeAtStart(TLogFixture& f, const QString& text) {
    TLogMemo* memo = f.Memo();
    memo->setFocus();
    memo->SetCaret(0);
    // One key press per character with the character as its text, as a keyboard layout or an
    // input method delivers it (QTest's key clicks know ASCII keys only).
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(memo, &press);
        QApplication::sendEvent(memo, &release);
    }
}

// Saves the log through the dialog and returns the file's bytes.
QByteArray SaveAndRead(TLogFixture& f, const TTempDir& dir) {
    const std::string path = dir.File("run.log");
    auto dialog = TSaveDialogDriver::Accept(QString::fromStdString(path));
    f.Save1->trigger();
    EXPECT_TRUE(dialog.Seen());
    return QByteArray::fromStdString(ReadFileBytes(path));
}

// The bytes one for one as Latin-1 characters, so that a pattern can name each byte.
bool Matches(const QByteArray& bytes, const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern))
        .match(QString::fromLatin1(bytes))
        .hasMatch();
}

TEST(LogCharset, Latin1LocaleSavesLatin1AndAQuestionMarkForWhatItCannotHold) {
    TLocaleEnv locale("de_DE.ISO-8859-1");
    if (!locale.Available())
        GTEST_SKIP() << "de_DE.ISO-8859-1 is not installed (Debian package locales-all)";
    TTempDir dir(false);
    TLogFixture f;
    f.N3->trigger();
    f.N8->trigger();
    TypeAtStart(f, QStringLiteral("Probe \u00FC \u505C "));
    ASSERT_TRUE(f.Text().startsWith(QStringLiteral("Probe \u00FC \u505C ")));

    const QByteArray saved = SaveAndRead(f, dir);
    // "ü" is FC in ISO-8859-1 (not C3 BC); "停" has no place there and becomes "?".
    EXPECT_TRUE(saved.startsWith("Probe \xFC ? ")) << saved.toHex(' ').toStdString();
    EXPECT_TRUE(Matches(saved, "^Probe \\x{FC} \\? \\d\\d:\\d\\d:\\d\\d 0V\\r\\n$"))
        << saved.toHex(' ').toStdString();
}

TEST(LogCharset, EucJpLocaleShowsItsTimeTextAndSavesEucJp) {
    TLocaleEnv locale("ja_JP.eucJP");
    if (!locale.Available())
        GTEST_SKIP() << "ja_JP.eucJP is not installed (Debian package locales-all)";
    TTempDir dir(false);
    TLogFixture f;
    f.N3->trigger();
    f.N8->trigger();
    // The locale's format marks each part ("%H時%M分%S秒"): no one separator, so ":".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d 0V\\n$"))
                    .match(f.Text())
                    .hasMatch())
        << f.Text().toStdString();
    EXPECT_FALSE(f.Text().contains(QChar::ReplacementCharacter));

    TypeAtStart(f, QStringLiteral("\u505C\u6B62 \u00FC "));
    const QByteArray saved = SaveAndRead(f, dir);
    // "停止" is C4 E4 BB DF and "ü" 8F AB E4 in EUC-JP.
    EXPECT_TRUE(saved.startsWith("\xC4\xE4\xBB\xDF \x8F\xAB\xE4 "))
        << saved.toHex(' ').toStdString();
    EXPECT_TRUE(Matches(saved, "^\\x{C4}\\x{E4}\\x{BB}\\x{DF} \\x{8F}\\x{AB}\\x{E4} "
                               "\\d\\d:\\d\\d:\\d\\d 0V\\r\\n$"))
        << saved.toHex(' ').toStdString();
    EXPECT_FALSE(saved.contains("\xEF\xBF\xBD"));
}

// A time text with characters outside ASCII in a double-byte charset: the designators of
// zh_HK's 12-hour format ("上午", "下午") come decoded into the window and go back to
// BIG5-HKSCS in the file.
TEST(LogCharset, Big5HkscsLocaleShowsItsDesignatorAndSavesBig5Hkscs) {
    TLocaleEnv locale("zh_HK");
    if (!locale.Available())
        GTEST_SKIP() << "zh_HK is not installed (Debian package locales-all)";
    TTempDir dir(false);
    TLogFixture f;
    f.N3->trigger();
    f.N8->trigger();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^(\u4E0A|\u4E0B)\u5348 \\d\\d:\\d\\d:\\d\\d 0V\\n$"))
            .match(f.Text())
            .hasMatch())
        << f.Text().toStdString();
    const QByteArray saved = SaveAndRead(f, dir);
    // "上午" is A4 57 A4 C8 and "下午" A4 55 A4 C8 in BIG5-HKSCS.
    EXPECT_TRUE(
        Matches(saved, "^\\x{A4}(\\x{57}|\\x{55})\\x{A4}\\x{C8} \\d\\d:\\d\\d:\\d\\d 0V\\r\\n$"))
        << saved.toHex(' ').toStdString();
}

} // namespace
