#include "language/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// "de-DE", "de_DE.UTF-8", "ja" -> "de", "ja"; "C" and "POSIX" stay as they are.
QString LanguagePart(const QString& name) {
    QString part = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    part = part.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return part.toLower();
}

bool IsSourceLanguage(const QString& part) {
    return part == QLatin1String("en") || part == QLatin1String("c") ||
           part == QLatin1String("posix");
}

bool Install(QCoreApplication& app, const QString& file, const QString& folder) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(file, folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace

QStringList ShippedLanguages() {
    return {QStringLiteral("de"), QStringLiteral("ja")};
}

QString ChooseLanguage(const QStringList& preferred) {
    for (const QString& name : preferred) {
        const QString part = LanguagePart(name);
        if (IsSourceLanguage(part))
            return {};
        if (ShippedLanguages().contains(part))
            return part;
    }
    return {};
}

QString CatalogueResource(const QString& language) {
    return QStringLiteral(":/i18n/qyx_%1.qm").arg(language);
}

QString InstallLanguage(QCoreApplication& app, const QString& code, QString* note) {
    QString language;
    if (code.isEmpty()) {
        language = ChooseLanguage(QLocale::system().uiLanguages());
    } else {
        const QString part = LanguagePart(code);
        if (!IsSourceLanguage(part) && !ShippedLanguages().contains(part)) {
            if (note)
                *note = QStringLiteral("no translation for '%1'; the texts stay English").arg(code);
            return {};
        }
        language = IsSourceLanguage(part) ? QString() : part;
    }
    if (language.isEmpty())
        return {};
    if (!Install(app, CatalogueResource(language), QString()))
        return {};
    // Qt's own texts (the file dialog, the standard buttons) only beside a catalogue of ours, so
    // that a window is never half in a language we do not ship. Missing is no failure.
    Install(app, QStringLiteral("qtbase_") + language,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return language;
}
