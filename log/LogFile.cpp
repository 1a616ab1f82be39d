#include "log/LogFile.h"

#include "platform/LocaleCharset.h"
#include "platform/SafeFile.h"

#include <stdexcept>

QByteArray LogFileBytes(const QString& plainText) {
    return LogFileBytes(plainText, UserCharset());
}

QByteArray LogFileBytes(const QString& plainText, const std::string& charset) {
    QString text = plainText;
    text.replace(QChar::LineSeparator, QChar('\n'));
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return EncodeCharset(text, charset);
}

void WriteLogFile(const std::string& path, const QByteArray& bytes) {
    const TFileWriteError e =
        ReplaceFileContents(path, bytes.toStdString(), TInPlace::WhenNoTemporary);
    if (e)
        throw std::runtime_error(
            std::string(e.atCreate ? "Cannot create file" : "Cannot write file") + " \"" + path +
            "\". " + e.Reason());
}
