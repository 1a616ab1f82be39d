// A catalogue (language/qyx_LANG.ts) as the tests read it: each text's context, source and
// translation, so that a test compares what the window shows with what the file says instead of
// typing the translation a second time.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TCatalogueEntry {
    QString context, source, translation;
};

class TCatalogue {
public:
    // language: "de", "ja"; read from the source tree.
    explicit TCatalogue(const QString& language);
    bool Loaded() const { return !FEntries.empty(); }
    const std::vector<TCatalogueEntry>& Entries() const { return FEntries; }
    // The translation of source in context; a null QString where the catalogue lacks it.
    QString operator()(const char* context, const char* source) const;

private:
    std::vector<TCatalogueEntry> FEntries;
    std::map<std::pair<QString, QString>, QString> FIndex;
};

// The path of the catalogue in the source tree.
QString CataloguePath(const QString& language);
// The languages the tests check: those the program ships a catalogue for.
QStringList CatalogueLanguages();
// The same as test parameters, English ("en") first where asked.
std::vector<std::string> TestedLanguages(bool withEnglish);
