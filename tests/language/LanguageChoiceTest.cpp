// Which language the window takes: from the desktop's languages as Qt reads them (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG) or from --lang, each case in a program of its own started with
// that environment; and that every text of a catalogue comes out as the catalogue says (or,
// in English and C, byte for byte as the source text).
#include "app/CommandLine.h"
#include "language/Language.h"
#include "tests/language/Catalogue.h"
#include "tests/language/Probe.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(LanguageChoice, TheFirstEnglishOrShippedLanguageDecides) {
    const struct {
        QStringList preferred;
        const char* chosen;
    } cases[] = {
        {{"de-DE"}, "de"},
        {{"de_AT.UTF-8"}, "de"},
        {{"ja-JP", "ja"}, "ja"},
        {{"fr-FR", "ja-JP"}, "ja"}, // a language we do not ship is passed over
        {{"en-US", "de-DE"}, ""},   // English first: the source texts
        {{"en-GB"}, ""},
        {{"C"}, ""},
        {{"POSIX"}, ""},
        {{"fr-FR"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseLanguage(c.preferred), QString::fromLatin1(c.chosen))
            << c.preferred.join(QLatin1Char(',')).toStdString();
}

TEST(LanguageOption, LangTakesACodeInEitherSpellingAndIsRefusedWithout) {
    using TAction = TCommandLine::TAction;
    const struct {
        std::vector<std::string> args;
        bool strict;
        TAction action;
        const char* language;
    } cases[] = {
        {{"--lang", "de"}, true, TAction::Run, "de"},
        {{"--lang=ja_JP"}, true, TAction::Run, "ja_JP"},
        {{"--desktop", "--lang", "en"}, true, TAction::Run, "en"},
        {{"-platform", "offscreen", "--lang", "de"}, false, TAction::Run, "de"},
        {{"--lang"}, true, TAction::Error, ""},
        {{"--lang="}, true, TAction::Error, ""},
        {{"--lang"}, false, TAction::Run, ""},
        {{"--lang", "--help"}, true, TAction::Run, "--help"}, // the code, not the option
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        SCOPED_TRACE(what + (c.strict ? "(strict)" : ""));
        const TCommandLine line = ParseCommandLine(c.args, c.strict);
        EXPECT_EQ(line.Action, c.action);
        EXPECT_EQ(line.Language, c.language);
        if (c.action == TAction::Error) {
            EXPECT_NE(line.Error.find("--lang"), std::string::npos) << line.Error;
        }
    }
    EXPECT_NE(UsageText().find("--lang CODE"), std::string::npos);
}

// Each case a fresh program: the language it installs, and every text of both catalogues as
// it shows them.
TEST(LanguageChoice, TheDesktopsLanguageOrLangChoosesTheTextsOfEveryCatalogue) {
    const struct {
        TEnv env;
        QStringList lang; // --lang CODE, or nothing
        const char* chosen;
    } cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, {}, "de"},
        {{{"LANG", "ja_JP.UTF-8"}}, {}, "ja"},
        {{{"LANG", "C"}}, {}, ""},
        {{{"LANG", "en_US.UTF-8"}}, {}, ""},
        {{}, {}, ""},
        {{{"LANG", "fr_FR.UTF-8"}}, {}, ""},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, {}, "de"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, {}, "ja"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja"}}, {}, "ja"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en_GB:de"}}, {}, ""},
        {{{"LANG", "de_DE.UTF-8"}}, {"--lang", "en"}, ""},
        {{{"LANG", "C"}}, {"--lang", "ja"}, "ja"},
        {{{"LANG", "ja_JP.UTF-8"}}, {"--lang", "de_DE"}, "de"},
        {{{"LANG", "de_DE.UTF-8"}}, {"--lang", "fr"}, ""},
    };
    for (const QString& catalogueLanguage : CatalogueLanguages()) {
        const TCatalogue catalogue(catalogueLanguage);
        ASSERT_TRUE(catalogue.Loaded()) << CataloguePath(catalogueLanguage).toStdString();
        for (const auto& c : cases) {
            QString what = c.lang.join(QLatin1Char(' '));
            for (const auto& [name, value] : c.env)
                what += QStringLiteral(" %1=%2").arg(QLatin1String(name), QLatin1String(value));
            SCOPED_TRACE(what.toStdString() + ", catalogue " + catalogueLanguage.toStdString());
            const TProbeRun run =
                RunProbe(c.env, c.lang + QStringList{QStringLiteral("texts"), catalogueLanguage});
            ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
            ASSERT_EQ(run.lines.size(), int(catalogue.Entries().size()) + 2);
            EXPECT_EQ(run.lines[0], QStringLiteral("language=") + QLatin1String(c.chosen));
            // Qt's own catalogue only beside one of ours: not for French, which Qt has.
            if (*c.chosen) {
                EXPECT_NE(run.lines[1], QStringLiteral("qt=Cancel"));
            } else {
                EXPECT_EQ(run.lines[1], QStringLiteral("qt=Cancel"));
            }
            const bool translated = QLatin1String(c.chosen) == catalogueLanguage;
            for (size_t i = 0; i < catalogue.Entries().size(); ++i) {
                const TCatalogueEntry& e = catalogue.Entries()[i];
                // In the other shipped language neither text is expected; in English and C
                // the source text, byte for byte.
                if (!translated && *c.chosen)
                    continue;
                EXPECT_EQ(run.lines[int(i) + 2], Escaped(translated ? e.translation : e.source))
                    << "[" << e.context.toStdString() << "] " << e.source.toStdString();
            }
        }
    }
}

} // namespace
