/*
 * Turns the log's text into the bytes of a saved file and, as a separate step, writes such bytes
 * to disk. A failed write leaves as an exception with a translated message, which differs for
 * failing to create and failing to write.
 */
#include "log/LogFile.h"

#include "platform/LocaleCharset.h"
#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <stdexcept>

namespace {
// The texts of this file, under the catalogues' context "LogFile".
struct TLogFileTexts {
    Q_DECLARE_TR_FUNCTIONS(LogFile)
};
} // namespace

QByteArray LogFileBytes(const QString& plainText) {
    return LogFileBytes(plainText, UserCharset());
}

QByteArray LogFileBytes(const QString& plainText, const std::string& charset) {
    QString text = plainText;
    text.replace(QChar::LineSeparator, QChar('\n'));
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    // Existing CR LF pairs shrink to LF first; otherwise the next replacement would turn them into
    // CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return EncodeCharset(text, charset);
}

void WriteLogFile(const std::string& path, const QByteArray& bytes) {
    const TFileWriteError e =
        ReplaceFileContents(path, bytes.toStdString(), TInPlace::WhenNoTemporary);
    if (e)
        throw std::runtime_error(
            (e.atCreate ? TLogFileTexts::tr("Cannot create file \"%1\". %2")
                        : TLogFileTexts::tr("Cannot write file \"%1\". %2"))
                .arg(QString::fromStdString(path), QString::fromStdString(e.Reason()))
                .toStdString());
}
