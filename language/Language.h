// The language of the window's texts: chosen from the desktop's languages or from --lang, and
// the catalogues installed for it (ours and Qt's own, compiled in and from Debian's
// qt6-translations-l10n). English is the source language: for it nothing is installed.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The languages the program ships a catalogue for ("de", "ja"), English aside.
QStringList ShippedLanguages();

// The shipped language for a list of preferred languages, best first, as QLocale's
// uiLanguages() gives them ("de-DE", "ja", "en-US", "C"): the first entry that is English, C or
// shipped decides; empty means the source texts.
QString ChooseLanguage(const QStringList& preferred);

// The resource path of the program's catalogue for a shipped language.
QString CatalogueResource(const QString& language);

// Installs the catalogues for code (from --lang: "de", "ja_JP", "en"), or for the desktop's
// languages (QLocale::system(), which reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG) when code is
// empty. Returns the language installed, empty for the source texts. A code the program has no
// catalogue for keeps the source texts and says so in *note (when given).
QString InstallLanguage(QCoreApplication& app, const QString& code, QString* note = nullptr);
