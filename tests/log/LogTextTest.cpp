// The log window's text store against a plain QString given the same edits: the text, its lines
// and the line of every position read back alike, whether the text stays one byte a character
// or has to widen.
#include "log/LogText.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr qint64 Far = std::numeric_limits<qint64>::max(); // beyond any text

// The same edits on a plain string: what the store must read back.
class TPlainModel {
public:
    // Line breaks as a text control keeps them: CR LF, lone CR, U+2028 and U+2029 are '\n'.
    static QString Plain(const QString& given) {
        // Works on the text of one edit. For CR CR LF the first CR becomes a line feed, the second
        // is dropped because a line feed follows, and that line feed is copied, which gives two
        // breaks. LF CR also gives two, as the pair counts as one break only in the order CR LF.
        QString out;
        for (qsizetype i = 0; i < given.size(); ++i) {
            const char16_t c = given[i].unicode();
            if (c == u'\r' && i + 1 < given.size() && given[i + 1] == u'\n')
                continue; // the '\n' that follows stands for both
            out += (c == u'\r' || c == 0x2028 || c == 0x2029) ? QChar(u'\n') : given[i];
        }
        return out;
    }

    // Positions past the end mean the end, and a negative count means none, so Replace(4, -3, "x")
    // just inserts. Give it no negative position: here the count would stay whole, while the store
    // replaces only the part of the range that lies inside the text.
    void Replace(qint64 pos, qint64 count, const QString& given) {
        pos = std::clamp<qint64>(pos, 0, Text.size());
        // The count is limited by what is left after pos, never by adding the two, because pos +
        // count would overflow when the count is Far.
        count = std::clamp<qint64>(count, 0, Text.size() - pos);
        const QString text = Plain(given);
        Text.replace(pos, count, text);
        // Looks at the converted text, so U+2028 and U+2029, by now line feeds, do not widen. Wide
        // stays set when the wide character is removed again; only Clear() resets it.
        for (QChar c : text)
            Wide = Wide || c.unicode() > 0xFF;
    }
    void Clear() {
        Text.clear();
        Wide = false;
    }

    QString Text;
    bool Wide = false; // a character above Latin-1 came in since the last Clear
};

// One edit held as data, so that a script can list edits and Apply() can give the same one to the
// store and the model. Append uses only the text, and Clear uses none of the fields.
struct TOp {
    enum Kind { Append, Replace, Clear } kind;
    qint64 pos = 0;
    qint64 count = 0;
    QString text;
};

TOp Append(const QString& text) {
    return {TOp::Append, 0, 0, text};
}
TOp Replace(qint64 pos, qint64 count, const QString& text) {
    return {TOp::Replace, pos, count, text};
}
// Inserting and removing are both forms of Replace, the one with a count of zero, the other with
// an empty text, so the store is driven through just three calls.
TOp Insert(qint64 pos, const QString& text) {
    return Replace(pos, 0, text);
}
TOp Remove(qint64 pos, qint64 count) {
    return Replace(pos, count, QString());
}
TOp Clear() {
    return {TOp::Clear, 0, 0, QString()};
}

void Apply(const TOp& op, TLogText& store, TPlainModel& model) {
    switch (op.kind) {
    case TOp::Append:
        store.Append(op.text);
        // The model has no append of its own; a replacement of nothing at its end does the same.
        model.Replace(model.Text.size(), 0, op.text);
        break;
    case TOp::Replace:
        store.Replace(op.pos, op.count, op.text);
        model.Replace(op.pos, op.count, op.text);
        break;
    case TOp::Clear:
        store.Clear();
        model.Clear();
        break;
    }
}

// Everything the store says about its text, against what the plain string says.
::testing::AssertionResult SameAs(const TLogText& store, const TPlainModel& model) {
    const QString& m = model.Text;
    // The text is compared first: once it is known to be equal, a later mismatch lies in the
    // store's line bookkeeping or width and not in its characters.
    if (store.Text() != m)
        return ::testing::AssertionFailure()
               << "text \"" << store.Text().toStdString() << "\" != \"" << m.toStdString() << '"';
    if (store.Size() != m.size() || store.IsEmpty() != m.isEmpty())
        return ::testing::AssertionFailure() << "size " << store.Size() << " != " << m.size();
    if (store.IsWide() != model.Wide)
        return ::testing::AssertionFailure() << "IsWide " << store.IsWide();

    std::vector<qint64> starts{0};
    for (qsizetype i = 0; i < m.size(); ++i)
        if (m[i] == u'\n')
            starts.push_back(i + 1);
    if (store.LineCount() != qint64(starts.size()))
        return ::testing::AssertionFailure()
               << "LineCount " << store.LineCount() << " != " << starts.size();
    for (size_t line = 0; line < starts.size(); ++line) {
        const qint64 end = line + 1 < starts.size() ? starts[line + 1] - 1 : m.size();
        if (store.LineStart(qint64(line)) != starts[line] || store.LineEnd(qint64(line)) != end)
            return ::testing::AssertionFailure()
                   << "line " << line << " is " << store.LineStart(qint64(line)) << ".."
                   << store.LineEnd(qint64(line)) << ", not " << starts[line] << ".." << end;
        if (store.Line(qint64(line)) != m.mid(starts[line], end - starts[line]))
            return ::testing::AssertionFailure() << "Line(" << line << ")";
    }
    qint64 line = 0; // a line break belongs to the line it ends
    // Goes one past the last character, since the position at the very end also belongs to a line;
    // At() is compared only where there is a character.
    for (qsizetype pos = 0; pos <= m.size(); ++pos) {
        if (store.LineOf(pos) != line)
            return ::testing::AssertionFailure()
                   << "LineOf(" << pos << ") " << store.LineOf(pos) << " != " << line;
        if (pos < m.size() && store.At(pos) != m[pos])
            return ::testing::AssertionFailure() << "At(" << pos << ")";
        // Counted up after the position has been checked, so the break itself is still expected on
        // the line before.
        if (pos < m.size() && m[pos] == u'\n')
            ++line;
    }
    return ::testing::AssertionSuccess();
}

struct TScript {
    // Becomes part of the test's name, so it has to be unique among the scripts and made of
    // letters and digits.
    std::string name;
    std::vector<TOp> ops;
};

// GoogleTest finds this by its name and argument type, and shows the script's name where it would
// otherwise dump the object's bytes.
void PrintTo(const TScript& script, std::ostream* os) {
    *os << script.name;
}

// With their breaks the three lines are 14, 20 and 16 characters long, so after all three are
// appended L2 starts at 14 and L3 at 34. They must stay above Scripts, whose initialisation uses
// them.
const QString L1 = QStringLiteral("12:00:01 -12V\n");
const QString L2 = QStringLiteral("12:00:02 OVER RANGE\n");
const QString L3 = QStringLiteral("12:00:03 - - - \n");

// Positions refer to the text as the edits before have left it. DeleteAcrossLineBreaks removes 22
// characters from 5, that is 5 to 26, and so joins the first two lines.
// ReplaceInMiddleAcrossBreaks takes 25 from 11, over the breaks at 13 and 33 and two characters
// into L3. ReplaceBreaksByNone turns "a\nb\nc\nd\n" into "a-d\n", three breaks gone at once.
const std::vector<TScript> Scripts = {
    {"AppendedLines", {Append(L1), Append(L2), Append(L3)}},
    {"PartLineThenRest", {Append("12:00"), Append(":01 1V"), Append("\n"), Append("x")}},
    {"InsertAtStart", {Append(L1), Append(L2), Insert(0, "note\n"), Insert(0, "a")}},
    {"InsertAtEndAndBeyond",
     {Append(L1), Insert(L1.size(), "end"), Insert(9999, "\nfar"), Insert(Far, "!")}},
    {"InsertInMiddleOfLine", {Append(L1), Append(L2), Insert(20, "abc"), Insert(3, "\n")}},
    {"InsertLinesInMiddle", {Append(L1), Append(L2), Insert(L1.size() + 2, "x\ny\n\nz")}},
    {"DeleteInsideLine", {Append(L1), Append(L2), Remove(2, 4), Remove(L1.size(), 3)}},
    {"DeleteOneLineBreakJoins", {Append(L1), Append(L2), Append(L3), Remove(L1.size() - 1, 1)}},
    {"DeleteAcrossLineBreaks", {Append(L1), Append(L2), Append(L3), Remove(5, L1.size() + 8)}},
    {"DeleteWholeLines", {Append(L1), Append(L2), Append(L3), Remove(0, L1.size() + L2.size())}},
    {"DeleteFirstAndLastCharacters",
     {Append(L1), Append(L2), Remove(0, 1), Remove(Far, 1), Remove(L1.size() + L2.size() - 3, 1)}},
    {"DeleteCountBeyondEnd", {Append(L1), Append(L2), Remove(L1.size() + 4, 1000)}},
    {"DeleteAllWithHugeCount", {Append(L1), Append(L2), Remove(0, Far), Append(L3)}},
    {"DeleteAtEndDoesNothing", {Append(L1), Remove(L1.size(), 5), Remove(9999, 5)}},
    {"NegativeCountInserts", {Append(L1), Replace(4, -3, "x")}},
    {"ReplaceInMiddleAcrossBreaks",
     {Append(L1), Append(L2), Append(L3), Replace(L1.size() - 3, L2.size() + 5, "A\nB")}},
    {"ReplaceBreaksByNone", {Append("a\nb\nc\nd\n"), Replace(1, 5, "-")}},
    {"ReplaceAllAtPositionZero", {Append(L1), Append(L2), Replace(0, Far, "only\n")}},
    {"OnlyLineBreaks", {Append("\n"), Append("\n\n"), Insert(1, "\n"), Remove(0, 2)}},
    {"EmptyEditsChangeNothing", {Append(""), Append(L1), Insert(3, ""), Replace(9999, 9, "")}},
    {"Latin1StaysNarrow",
     {Append(L1), Insert(3, "ü"), Append("Grüße ±5µV °C\n"), Insert(0, QString(QChar(0xFF)))}},
    {"EuroInMiddleWidens",
     {Append(L1), Append(L2), Insert(5, "€"), Append(L3), Remove(2, L1.size()), Insert(Far, "ü")}},
    {"ChineseInMiddleWidens",
     {Append(L1), Append(L2), Insert(L1.size() + 3, "停止"), Replace(1, L1.size() + 3, "x\ny"),
      Append(L3)}},
    {"FirstCharacterAboveLatin1Widens", {Append(L1), Insert(0, QString(QChar(0x100)))}},
    {"WideCharacterRemovedStaysCorrect", {Append(L1), Insert(4, "€"), Remove(4, 1), Append(L2)}},
    {"SurrogatePairWidens",
     {Append(L1), Insert(2, QString::fromUtf8("\xF0\x9F\x98\x80")), Append(L2)}},
    {"ClearThenAppend", {Append(L1), Append(L2), Clear(), Append(L3), Insert(0, "a\n")}},
    {"ClearMakesNarrowAgain", {Append(L1), Insert(1, "€"), Clear(), Append(L2)}},
};

class LogTextScript : public ::testing::TestWithParam<TScript> {};

// Comparing after each edit, and once before the first, stops the script at the edit that went
// wrong, before later edits can hide or spread the damage.
TEST_P(LogTextScript, ReadsBackWhatAPlainStringSaysAfterEveryEdit) {
    TLogText store;
    TPlainModel model;
    ASSERT_TRUE(SameAs(store, model));
    for (size_t i = 0; i < GetParam().ops.size(); ++i) {
        Apply(GetParam().ops[i], store, model);
        ASSERT_TRUE(SameAs(store, model)) << "after edit " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, LogTextScript, ::testing::ValuesIn(Scripts),
                         [](const auto& info) { return info.param.name; });

TEST(LogText, WidthFollowsTheWidestCharacterSinceTheLastClear) {
    const struct {
        // 0xFF and 0x100 stand on either side of the limit: the last character that fits in one
        // byte and the first that does not.
        QString typed;
        bool wide;
    } cases[] = {
        {QStringLiteral("plain"), false}, {QStringLiteral("ü"), false},
        {QString(QChar(0xFF)), false},    {QString(QChar(0x100)), true},
        {QStringLiteral("€"), true},      {QStringLiteral("停"), true},
        {QString(QChar(0x2028)), false}, // a line break, stored as '\n'
    };
    for (const auto& c : cases) {
        TLogText store;
        store.Append(L1);
        store.Append(L2);
        // Position 16, two characters into the second line, so text on both sides has to survive a
        // change of width.
        store.Replace(L1.size() + 2, 0, c.typed);
        EXPECT_EQ(store.IsWide(), c.wide) << c.typed.toStdString();
        const QString line = L2.left(2) + TPlainModel::Plain(c.typed) + L2.mid(2);
        EXPECT_EQ(store.Line(1), line.section(u'\n', 0, 0)) << c.typed.toStdString();
        store.Clear();
        EXPECT_FALSE(store.IsWide());
    }
}

TEST(LogText, ForeignLineBreaksBecomePlainAndStartLines) {
    const struct {
        QString given, stored;
    } cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("a\nb")},
        {QStringLiteral("a") + QChar(0x2028) + "b", QStringLiteral("a\nb")},
        {QStringLiteral("a") + QChar(0x2029) + "b", QStringLiteral("a\nb")},
        {QStringLiteral("\r\r\n"), QStringLiteral("\n\n")},
        {QStringLiteral("\n\r"), QStringLiteral("\n\n")},
        {QStringLiteral("\r\n\r\n"), QStringLiteral("\n\n")},
        {QStringLiteral("x\r"), QStringLiteral("x\n")},
        {QStringLiteral("停\r\n") + QChar(0x2029), QStringLiteral("停\n\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        // Each case goes in at the end through Append() and between the two characters through
        // Replace(), as both have to convert the breaks.
        for (bool inMiddle : {false, true}) {
            TLogText store;
            store.Append(QStringLiteral("<>"));
            if (inMiddle)
                store.Replace(1, 0, c.given);
            else
                store.Append(c.given);
            const QString expected =
                inMiddle ? QStringLiteral("<") + c.stored + ">" : QStringLiteral("<>") + c.stored;
            EXPECT_EQ(store.Text(), expected);
            EXPECT_EQ(store.LineCount(), c.stored.count(u'\n') + 1);
            EXPECT_FALSE(store.Text().contains(u'\r'));
            // Keeps a wrong line count, already reported above, from leading to a question about a
            // line that is not there.
            if (store.LineCount() > 1) {
                EXPECT_EQ(store.LineStart(1), expected.indexOf(u'\n') + 1);
            }
        }
        EXPECT_EQ(TLogText::PlainBreaks(c.given), c.stored);
    }
}

TEST(LogText, ClearLeavesAnEmptyTextOfOneEmptyLine) {
    TLogText store;
    store.Append(L1);
    // Widens the text and adds a line in the middle, so that Clear() has both the width and the
    // line starts to reset.
    store.Replace(3, 0, QStringLiteral("停\n"));
    store.Append(L2);
    store.Clear();
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_EQ(store.Size(), 0);
    EXPECT_EQ(store.Text(), QString());
    EXPECT_EQ(store.LineCount(), 1);
    EXPECT_EQ(store.LineStart(0), 0);
    EXPECT_EQ(store.LineEnd(0), 0);
    EXPECT_EQ(store.LineOf(0), 0);
    EXPECT_EQ(store.Line(0), QString());
    store.Append(L3); // and takes lines again as a new one does
    EXPECT_EQ(store.Text(), L3);
    EXPECT_EQ(store.LineCount(), 2);
    // L3 ends with a break, so the second line is empty and starts at the end of the text.
    EXPECT_EQ(store.LineStart(1), L3.size());
}

TEST(LogText, ReadsBeyondTheTextAreCutToIt) {
    TLogText store;
    store.Append(L1);
    const qint64 size = store.Size();
    // Outside the text, on either side, At() answers with a null character.
    EXPECT_EQ(store.At(size), QChar());
    EXPECT_EQ(store.At(-1), QChar());
    EXPECT_EQ(store.Mid(size, 5), QString());
    EXPECT_EQ(store.Mid(9999, 5), QString());
    // Start plus count is beyond the range of qint64 here, so the count has to be cut without
    // forming that sum.
    EXPECT_EQ(store.Mid(size - 3, Far), L1.right(3));
    EXPECT_EQ(store.Mid(2, -4), QString());
    // A range that begins before the text keeps only its part inside it.
    EXPECT_EQ(store.Mid(-2, 5), L1.left(3));
    EXPECT_EQ(store.Mid(-1, Far), L1);
    // This range ends exactly at 0, and the next one at -2, so neither reaches the first
    // character.
    EXPECT_EQ(store.Mid(-Far, Far), QString());
    EXPECT_EQ(store.Mid(-5, 3), QString());
    // Replace() cuts its range in the same way: only the first three characters give way to the
    // "x".
    store.Replace(-2, 5, QStringLiteral("x"));
    EXPECT_EQ(store.Text(), QStringLiteral("x") + L1.mid(3));
}

// Random edits of every kind against the plain string, with a seed of its own so that a
// failure comes back the same way.
void RandomRun(std::uint32_t seed, bool wideCharacters) {
    // The same seed gives the same run with the same standard library; the distribution's exact
    // results are left to each library.
    std::mt19937 random(seed);
    auto pick = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    // The line feed is listed twice to come up more often. A CR and a line feed picked one after
    // the other within one edit make a single break; in separate edits they make two. "ü" still
    // fits in one byte.
    QStringList pieces = {"a", "b", " ", "\n", "\n", "1", "V", "ü", "\r\n", "\r", "\n\n"};
    if (wideCharacters)
        pieces << "€"
               << "停" << QString(QChar(0x2028)) << QString(QChar(0x2029));
    TLogText store;
    TPlainModel model;
    for (int i = 0; i < 3000; ++i) {
        const int size = int(model.Text.size());
        // Out of 100 values, 0 to 29 append a log line, 30 to 98 replace, and 99 alone clears.
        const int kind = pick(0, 99);
        if (kind < 30) {
            Apply(Append(QStringLiteral("12:00:%1 %2V\n").arg(i % 60).arg(pick(-999, 999))), store,
                  model);
        } else if (kind < 99) {
            QString text;
            // Zero to three pieces; with none the edit only deletes, or does nothing if the count
            // is zero too.
            for (int n = pick(0, 3); n > 0; --n)
                text += pieces[pick(0, int(pieces.size()) - 1)];
            // About one edit in ten aims at the end or up to five past it, where the position has
            // to be cut back.
            const qint64 pos = pick(0, 9) == 0 ? size + pick(0, 5) : pick(0, size);
            // Mostly short, but one time in five up to 40 characters, enough to run over several
            // line breaks.
            qint64 count = pick(0, 4) == 0 ? pick(0, 40) : pick(0, 3);
            if (size > 400)
                count = pick(100, 300); // keeps the text small enough to check whole
            Apply(Replace(pos, count, text), store, model);
        } else {
            Apply(Clear(), store, model);
        }
        // SameAs() visits every position after every edit, which is why the size is held down
        // above. A failure ends the run at once, and its seed and edit number are enough to find
        // it again.
        ASSERT_TRUE(SameAs(store, model)) << "seed " << seed << ", edit " << i;
    }
}

// No piece here is above Latin-1, so the comparison also requires the store to stay narrow
// throughout.
TEST(LogText, RandomNarrowEditsReadBackLikeAPlainString) {
    RandomRun(20261222, false);
}

// Once a wide piece has come in, the text counts as wide until the next Clear(). With about 30
// clears to be expected in 3000 edits, the change of width is tried many times and not just once.
TEST(LogText, RandomEditsThatWidenReadBackLikeAPlainString) {
    RandomRun(1402, true);
}

} // namespace
