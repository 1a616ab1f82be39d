/*
 * Reads a .ts translation file in one pass into a list in file order and a map keyed by context
 * and source text, and looks translations up in that map. The language lists come from
 * ShippedLanguages().
 */
#include "tests/language/Catalogue.h"

#include "language/Language.h"

#include <QFile>
#include <QXmlStreamReader>

QString CataloguePath(const QString& language) {
    return QStringLiteral(QYX_SOURCE_DIR "/language/qyx_%1.ts").arg(language);
}

QStringList CatalogueLanguages() {
    return ShippedLanguages();
}

std::vector<std::string> TestedLanguages(bool withEnglish) {
    std::vector<std::string> languages;
    if (withEnglish)
        languages.push_back("en");
    for (const QString& language : ShippedLanguages())
        languages.push_back(language.toStdString());
    return languages;
}

TCatalogue::TCatalogue(const QString& language) {
    QFile file(CataloguePath(language));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    QString context;
    TCatalogueEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // The last context name read applies to each message until the next one, so it is
            // copied in here and the other texts start empty.
            entry = {context, {}, {}};
        } else if (name == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            entry.translation = xml.readElementText();
            // A repeated context and source keeps its last translation here, while FEntries keeps
            // both entries.
            FIndex[{entry.context, entry.source}] = entry.translation;
            FEntries.push_back(entry);
        }
    }
    // Loaded() looks at FEntries alone, so emptying it makes a malformed file count as not loaded.
    if (xml.hasError())
        FEntries.clear();
}

QString TCatalogue::operator()(const char* context, const char* source) const {
    const auto it = FIndex.find({QString::fromUtf8(context), QString::fromUtf8(source)});
    return it == FIndex.end() ? QString() : it->second;
}
