// Text between Qt's strings and the bytes of a locale's charset. Qt 6 takes every Unix locale
// for UTF-8; these follow the charset the locale really has (ISO-8859-1, EUC-JP, ...).
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

// The charset of the user's locale: LC_CTYPE as the environment sets it, named as
// nl_langinfo(CODESET) names it.
std::string UserCharset();

// The C locale's ASCII and the names of UTF-8 both count as UTF-8: it holds all of ASCII
// unchanged, and text outside it is kept rather than lost.
bool IsUtf8Charset(const std::string& charset);

// Bytes in charset to text; a byte that does not begin a character there becomes U+FFFD.
QString DecodeCharset(const QByteArray& bytes, const std::string& charset);

// Text to bytes in charset; a character the charset cannot hold becomes "?". A charset the
// system does not know is taken for UTF-8.
QByteArray EncodeCharset(const QString& text, const std::string& charset);
