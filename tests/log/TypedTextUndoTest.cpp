// Undo and redo of the operator's edits, driven with a real text the way the log window drives
// them: every typed edit is filed before it is applied, logged lines are appended outside every
// step, and an undo's edit is applied by the caller.
#include "log/TypedTextUndo.h"
#include "log/LogText.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

const QString L1 = QStringLiteral("12:00:01 -12V\n");
const QString L2 = QStringLiteral("12:00:02 OVER RANGE\n");
const QString L3 = QStringLiteral("12:00:03 - - - \n");
const QString L4 = QStringLiteral("12:00:04 1230V\n");

// The operator at a caret, and the program logging lines.
class TTypist {
public:
    // An edit of the operator's: filed, then applied; the caret ends behind it.
    void Edit(qint64 pos, qint64 count, const QString& given) {
        const QString text = TLogText::PlainBreaks(given);
        const QString before = Text.Mid(pos, count);
        Text.Replace(pos, count, text);
        Undo.Record(pos, before, text);
        Caret = pos + text.size();
    }
    // One key press a character; "\n" is Enter.
    void Type(const QString& keys) {
        for (QChar key : keys)
            Edit(Caret, 0, QString(key));
    }
    void Backspace(int times = 1) {
        for (; times > 0 && Caret > 0; --times)
            Edit(Caret - 1, 1, QString());
    }
    void Delete(int times = 1) {
        for (; times > 0 && Caret < Text.Size(); --times)
            Edit(Caret, 1, QString());
    }
    void MoveTo(qint64 pos) {
        Caret = pos;
        Undo.EndMerge();
    }
    // Selects count characters at pos and types, pastes or deletes over them.
    void ReplaceSelection(qint64 pos, qint64 count, const QString& text) {
        MoveTo(pos);
        Edit(pos, count, text);
    }
    // The program's line: at the very end, no step; the caret follows it.
    void Log(const QString& line) {
        Text.Append(line);
        Undo.EndMerge();
        Caret = Text.Size();
    }
    // Undo or redo as the window does it; false when nothing was given back.
    bool TakeBack() { return Apply(Undo.Undo(Text)); }
    bool DoAgain() { return Apply(Undo.Redo(Text)); }

    TLogText Text;
    TTypedTextUndo Undo;
    qint64 Caret = 0;

private:
    bool Apply(const std::optional<TTextEdit>& edit) {
        if (!edit)
            return false;
        Text.Replace(edit->pos, edit->count, edit->text);
        Undo.EndMerge();
        Caret = edit->pos + edit->text.size();
        return true;
    }
};

// --- which edits make one step -----------------------------------------------------------

struct TStepCase {
    std::string name;
    QString logged;                      // the text before the operator starts
    std::function<void(TTypist&)> edits; // what the operator does
    std::vector<QString> afterEachUndo;  // the text after the first undo, the second...
};

void PrintTo(const TStepCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<TStepCase> StepCases = {
    {"TypedRunIsOneStep", "", [](TTypist& t) { t.Type("abc"); }, {""}},
    {"TypedRunInLoggedTextIsOneStep",
     L1 + L2,
     [](TTypist& t) {
         t.MoveTo(3);
         t.Type("note");
     },
     {L1 + L2}},
    {"BackspaceRunIsOneStep",
     "hello world\n",
     [](TTypist& t) {
         t.MoveTo(11);
         t.Backspace(5);
     },
     {"hello world\n"}},
    {"DeleteRunIsOneStep",
     "hello world\n",
     [](TTypist& t) {
         t.MoveTo(0);
         t.Delete(6);
     },
     {"hello world\n"}},
    {"BackspaceRunToTextStartIsOneStep",
     "abc\n",
     [](TTypist& t) {
         t.MoveTo(3);
         t.Backspace(5);
     },
     {"abc\n"}},
    {"LineBreakEndsTyping", "", [](TTypist& t) { t.Type("ab\ncd"); }, {"ab\n", "ab", ""}},
    {"LineBreaksTypedInARowAreStepsOfTheirOwn",
     "x",
     [](TTypist& t) {
         t.MoveTo(1);
         t.Type("\n\n");
     },
     {"x\n", "x"}},
    {"BackspaceOverLineBreakIsAStepOfItsOwn",
     "ab\ncd\n",
     [](TTypist& t) {
         t.MoveTo(4);
         t.Backspace(3);
     },
     {"abd\n", "ab\nd\n", "ab\ncd\n"}},
    {"DeleteOverLineBreakIsAStepOfItsOwn",
     "ab\ncd\n",
     [](TTypist& t) {
         t.MoveTo(1);
         t.Delete(3);
     },
     {"acd\n", "a\ncd\n", "ab\ncd\n"}},
    {"CaretMoveEndsTyping",
     "",
     [](TTypist& t) {
         t.Type("ab");
         t.MoveTo(2);
         t.Type("cd");
     },
     {"ab", ""}},
    {"TypingResumedAfterLoggedLineIsANewStep",
     L1,
     [](TTypist& t) {
         t.MoveTo(0);
         t.Type("ab");
         t.Log(L2);
         t.MoveTo(2);
         t.Type("cd");
     },
     {"ab" + L1 + L2, L1 + L2}},
    // The caret jumped without EndMerge (the window always calls it): still two steps.
    {"TypingAwayFromTheRunIsANewStep",
     "",
     [](TTypist& t) {
         t.Type("ab");
         t.Edit(0, 0, "x");
     },
     {"ab", ""}},
    {"DeletingAwayFromTheRunIsANewStep",
     "hello world\n",
     [](TTypist& t) {
         t.MoveTo(5);
         t.Delete();
         t.Edit(0, 1, "");
     },
     {"helloworld\n", "hello world\n"}},
    {"TypingThenBackspaceAreTwoSteps",
     "",
     [](TTypist& t) {
         t.Type("abc");
         t.Backspace();
     },
     {"abc", ""}},
    {"BackspaceThenTypingAreTwoSteps",
     "abc\n",
     [](TTypist& t) {
         t.MoveTo(3);
         t.Backspace();
         t.Type("xy");
     },
     {"ab\n", "abc\n"}},
    {"PasteIsAStepOfItsOwn",
     "",
     [](TTypist& t) {
         t.Type("ab");
         t.Edit(t.Caret, 0, "xy\nz");
     },
     {"ab", ""}},
    {"ReplacedSelectionIsOneStep",
     "hello world\n",
     [](TTypist& t) { t.ReplaceSelection(0, 5, "help!"); },
     {"hello world\n"}},
    {"SelectionAcrossLinesDeletedIsOneStep",
     L1 + L2 + L3,
     [](TTypist& t) { t.ReplaceSelection(4, L1.size() + 3, ""); },
     {L1 + L2 + L3}},
    {"TypingOverSelectionThenOnIsTwoSteps",
     "hello\n",
     [](TTypist& t) {
         t.ReplaceSelection(0, 5, "j");
         t.Type("ump");
     },
     {"j\n", "hello\n"}},
};

class TypedTextUndoSteps : public ::testing::TestWithParam<TStepCase> {};

// Each undo gives back the text as it was before one step, down to the logged text; redo goes
// the same way up again to exactly what the operator left.
TEST_P(TypedTextUndoSteps, UndoAndRedoGoStepByStep) {
    const TStepCase& c = GetParam();
    TTypist t;
    t.Log(c.logged);
    c.edits(t);
    const QString edited = t.Text.Text();
    ASSERT_TRUE(t.Undo.CanUndo());

    for (size_t i = 0; i < c.afterEachUndo.size(); ++i) {
        ASSERT_TRUE(t.TakeBack()) << "undo " << i;
        EXPECT_EQ(t.Text.Text(), c.afterEachUndo[i]) << "undo " << i;
    }
    EXPECT_FALSE(t.Undo.CanUndo());
    EXPECT_FALSE(t.TakeBack());
    EXPECT_EQ(t.Text.Text(), c.afterEachUndo.back());

    for (size_t i = c.afterEachUndo.size(); i-- > 1;) {
        ASSERT_TRUE(t.DoAgain()) << "redo " << i;
        EXPECT_EQ(t.Text.Text(), c.afterEachUndo[i - 1]) << "redo " << i;
    }
    ASSERT_TRUE(t.DoAgain());
    EXPECT_EQ(t.Text.Text(), edited);
    EXPECT_FALSE(t.Undo.CanRedo());
    EXPECT_FALSE(t.DoAgain());
}

INSTANTIATE_TEST_SUITE_P(Edits, TypedTextUndoSteps, ::testing::ValuesIn(StepCases),
                         [](const auto& info) { return info.param.name; });

// --- logged lines behind a step ----------------------------------------------------------

struct TBehindCase {
    std::string name;
    std::function<void(TTypist&)> step; // one step of the operator's in L1 + L2
};

void PrintTo(const TBehindCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<TBehindCase> BehindCases = {
    {"TypedInLine",
     [](TTypist& t) {
         t.MoveTo(3);
         t.Type("abc");
     }},
    {"TypedAtStart",
     [](TTypist& t) {
         t.MoveTo(0);
         t.Type("abc");
     }},
    {"TypedAtEnd",
     [](TTypist& t) {
         t.MoveTo(t.Text.Size());
         t.Type("abc");
     }},
    {"LineBreakTypedAtEnd",
     [](TTypist& t) {
         t.MoveTo(t.Text.Size());
         t.Type("\n");
     }},
    {"BackspacedAtLineEnd",
     [](TTypist& t) {
         t.MoveTo(t.Text.Size() - 1);
         t.Backspace(4);
     }},
    {"DeletedInLine",
     [](TTypist& t) {
         t.MoveTo(2);
         t.Delete(3);
     }},
    {"LoggedLineDeleted", [](TTypist& t) { t.ReplaceSelection(0, L1.size(), ""); }},
    {"AllDeleted", [](TTypist& t) { t.ReplaceSelection(0, t.Text.Size(), ""); }},
    {"ReplacedAcrossLineBreak", [](TTypist& t) { t.ReplaceSelection(L1.size() - 4, 8, "x\ny"); }},
    {"WideCharacterTyped",
     [](TTypist& t) {
         t.MoveTo(5);
         t.Type("停€");
     }},
};

class TypedTextUndoBehind : public ::testing::TestWithParam<TBehindCase> {};

TEST_P(TypedTextUndoBehind, StepIsUndoneAndRedoneExactlyAndLoggedLinesStay) {
    TTypist t;
    t.Log(L1);
    t.Log(L2);
    const QString before = t.Text.Text();
    GetParam().step(t);
    const QString after = t.Text.Text();
    ASSERT_NE(after, before);

    t.Log(L3);
    ASSERT_TRUE(t.TakeBack());
    EXPECT_EQ(t.Text.Text(), before + L3);
    t.Log(L4);
    ASSERT_TRUE(t.DoAgain());
    EXPECT_EQ(t.Text.Text(), after + L3 + L4);
    ASSERT_TRUE(t.TakeBack());
    EXPECT_EQ(t.Text.Text(), before + L3 + L4);
    EXPECT_FALSE(t.TakeBack()); // the logged lines are no step
    EXPECT_EQ(t.Text.Text(), before + L3 + L4);
}

INSTANTIATE_TEST_SUITE_P(Steps, TypedTextUndoBehind, ::testing::ValuesIn(BehindCases),
                         [](const auto& info) { return info.param.name; });

// --- steps whose text is gone ------------------------------------------------------------

struct TStaleCase {
    std::string name;
    bool redo;                                // the step is undone first, then redone
    std::function<void(TLogText&)> elsewhere; // a change of the text outside every step
};

void PrintTo(const TStaleCase& c, std::ostream* os) {
    *os << c.name;
}

// Two steps: "note " typed at the start, then "abc" typed after L1, or (for redo) "OVER" of L2
// deleted with Backspace and undone.
const std::vector<TStaleCase> StaleCases = {
    {"ClearedAndOtherLinesAppended", false,
     [](TLogText& x) {
         x.Clear();
         x.Append(L3 + L4 + L4);
     }},
    {"ClearedAndShorterTextAppended", false,
     [](TLogText& x) {
         x.Clear();
         x.Append("x\n");
     }},
    {"StepTextChanged", false, [](TLogText& x) { x.Replace(5 + L1.size() + 1, 1, "B"); }},
    {"StepTextPartlyDeleted", false, [](TLogText& x) { x.Replace(5 + L1.size() + 2, 3, ""); }},
    {"TextBeforeStepGrew", false, [](TLogText& x) { x.Replace(5, 0, "zz"); }},
    {"RedoAfterDeletedTextChanged", true,
     [](TLogText& x) { x.Replace(5 + L1.size() + 9, 1, "0"); }}, // "0VER"
    {"RedoAfterClearedAndShorterTextAppended", true,
     [](TLogText& x) {
         x.Clear();
         x.Append("x\n");
     }},
};

class TypedTextUndoStale : public ::testing::TestWithParam<TStaleCase> {};

TEST_P(TypedTextUndoStale, StepIsRefusedAndNoOlderStepIsTrusted) {
    const TStaleCase& c = GetParam();
    TTypist t;
    t.Log(L1);
    t.Log(L2);
    t.MoveTo(0);
    t.Type("note ");
    if (c.redo) {
        t.MoveTo(5 + L1.size() + 13);
        t.Backspace(4);
        ASSERT_EQ(t.Text.Text(), "note " + L1 + "12:00:02  RANGE\n");
        ASSERT_TRUE(t.TakeBack());
    } else {
        t.MoveTo(5 + L1.size());
        t.Type("abc");
    }
    c.elsewhere(t.Text);
    const QString changed = t.Text.Text();

    if (c.redo)
        EXPECT_FALSE(t.Undo.Redo(t.Text).has_value());
    else
        EXPECT_FALSE(t.Undo.Undo(t.Text).has_value());
    EXPECT_EQ(t.Text.Text(), changed);
    EXPECT_FALSE(t.Undo.CanUndo());
    EXPECT_FALSE(t.Undo.CanRedo());
    EXPECT_FALSE(t.TakeBack());
    EXPECT_FALSE(t.DoAgain());
    EXPECT_EQ(t.Text.Text(), changed);

    t.Log(L3); // and the next edit is filed afresh
    t.MoveTo(0);
    t.Type("ok");
    ASSERT_TRUE(t.TakeBack());
    EXPECT_EQ(t.Text.Text(), changed + L3);
    EXPECT_FALSE(t.TakeBack());
}

INSTANTIATE_TEST_SUITE_P(Changes, TypedTextUndoStale, ::testing::ValuesIn(StaleCases),
                         [](const auto& info) { return info.param.name; });

// --- redo and reset ----------------------------------------------------------------------

TEST(TypedTextUndo, NewEditClearsRedoButLoggedLineDoesNot) {
    const std::pair<const char*, std::function<void(TTypist&)>> edits[] = {
        {"type", [](TTypist& t) { t.Type("x"); }},
        {"backspace", [](TTypist& t) { t.Backspace(); }},
        {"delete",
         [](TTypist& t) {
             t.MoveTo(0);
             t.Delete();
         }},
        {"paste", [](TTypist& t) { t.Edit(t.Caret, 0, "p\nq"); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        TTypist t;
        t.Log(L1);
        t.MoveTo(2);
        t.Type("ab");
        t.MoveTo(0);
        t.Type("cd");
        ASSERT_TRUE(t.TakeBack());
        t.Log(L2);
        EXPECT_TRUE(t.Undo.CanRedo()); // a logged line keeps what may be redone
        ASSERT_TRUE(t.TakeBack());
        ASSERT_EQ(t.Text.Text(), L1 + L2);
        edit(t);
        const QString edited = t.Text.Text();
        EXPECT_FALSE(t.Undo.CanRedo());
        EXPECT_FALSE(t.DoAgain());
        EXPECT_EQ(t.Text.Text(), edited);
        ASSERT_TRUE(t.TakeBack()); // the new edit is a step, and the only one
        EXPECT_EQ(t.Text.Text(), L1 + L2);
        EXPECT_FALSE(t.TakeBack());
    }
}

TEST(TypedTextUndo, ResetForgetsEveryStep) {
    TTypist t;
    t.Log(L1);
    t.MoveTo(0);
    t.Type("ab");
    t.MoveTo(2);
    t.Type("cd");
    ASSERT_TRUE(t.TakeBack()); // one to redo, one to undo
    t.MoveTo(2);
    t.Undo.Reset();
    EXPECT_FALSE(t.Undo.CanUndo());
    EXPECT_FALSE(t.Undo.CanRedo());
    EXPECT_FALSE(t.Undo.Undo(t.Text).has_value());
    EXPECT_FALSE(t.Undo.Redo(t.Text).has_value());
    EXPECT_EQ(t.Text.Text(), "ab" + L1);

    t.Type("xy"); // filed afresh
    ASSERT_TRUE(t.TakeBack());
    EXPECT_EQ(t.Text.Text(), "ab" + L1);
    EXPECT_FALSE(t.TakeBack());
}

TEST(TypedTextUndo, EditThatChangesNothingIsNoStep) {
    TTypist t;
    t.Log(L1);
    t.MoveTo(0);
    t.Type("a");
    ASSERT_TRUE(t.TakeBack());
    t.ReplaceSelection(0, 3, L1.left(3)); // typed over a selection with the same text
    t.Edit(4, 0, "");
    EXPECT_FALSE(t.Undo.CanUndo());
    EXPECT_TRUE(t.Undo.CanRedo());
    ASSERT_TRUE(t.DoAgain());
    EXPECT_EQ(t.Text.Text(), "a" + L1);
}

// --- random runs -------------------------------------------------------------------------

auto Picker(std::mt19937& random) {
    return [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
}

// Every edit a step of its own (the caret moves before each), undo and redo at random, lines
// logged in between: at every moment the text is the text right after the steps still done,
// followed by every line logged since the last of them.
TEST(TypedTextUndo, RandomStepsUndoAndRedoToTheirExactTexts) {
    const std::uint32_t seed = 1914;
    std::mt19937 random(seed);
    const auto pick = Picker(random);
    const QStringList pieces = {"a", "b", " ", "\n", "ü", "停"};
    struct TState {
        QString text;  // right after the step
        qint64 logged; // how much of logged was appended by then
    };
    QString logged;
    std::vector<TState> history{{QString(), 0}};
    size_t done = 0; // steps of history now applied
    TTypist t;
    for (int i = 0; i < 3000; ++i) {
        const int kind = pick(0, 9);
        const qint64 size = t.Text.Size();
        if (kind < 2) {
            const QString line = QStringLiteral("12:00:%1 %2V\n").arg(i % 60).arg(pick(-99, 99));
            logged += line;
            t.Log(line);
        } else if (kind < 4) {
            ASSERT_EQ(t.TakeBack(), done > 0) << "seed " << seed << ", action " << i;
            done -= done > 0 ? 1 : 0;
        } else if (kind < 6) {
            ASSERT_EQ(t.DoAgain(), done + 1 < history.size()) << "seed " << seed << ", " << i;
            done += done + 1 < history.size() ? 1 : 0;
        } else {
            const qint64 pos = pick(0, int(size));
            const qint64 count = size > 300 ? pick(50, 200) : pick(0, 3);
            QString text;
            for (int n = pick(0, 3); n > 0; --n)
                text += pieces[pick(0, int(pieces.size()) - 1)];
            if (t.Text.Mid(pos, count) == text)
                continue; // no change: no step
            t.ReplaceSelection(pos, count, text);
            history.resize(done + 1);
            history.push_back({t.Text.Text(), logged.size()});
            ++done;
        }
        const TState& state = history[done];
        ASSERT_EQ(t.Text.Text(), state.text + logged.mid(state.logged))
            << "seed " << seed << ", action " << i;
        ASSERT_EQ(t.Undo.CanUndo(), done > 0);
        ASSERT_EQ(t.Undo.CanRedo(), done + 1 < history.size());
    }
}

// Key presses as they come, merged however they merge: undoing every step leaves just the
// logged lines, and redoing every step brings back the operator's text.
TEST(TypedTextUndo, RandomKeyPressesUndoneAllLeaveTheLoggedLines) {
    const std::uint32_t seed = 77;
    std::mt19937 random(seed);
    const auto pick = Picker(random);
    QString logged;
    TTypist t;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 80; ++i) {
            switch (pick(0, 11)) {
            case 0: {
                const QString line = QStringLiteral("12:00:%1 1V\n").arg(i % 60);
                logged += line;
                t.Log(line);
                break;
            }
            case 1:
                t.MoveTo(pick(0, int(t.Text.Size())));
                break;
            case 2:
            case 3:
                t.Backspace();
                break;
            case 4:
                t.Delete();
                break;
            case 5:
                t.Type("\n");
                break;
            case 6:
                t.TakeBack();
                break;
            case 7:
                t.DoAgain();
                break;
            case 8: {
                const qint64 pos = pick(0, int(t.Text.Size()));
                t.ReplaceSelection(pos, pick(0, 20), pick(0, 1) ? "" : "pasted\ntext");
                break;
            }
            default:
                t.Type(QString(QChar(u"xyz €停"[pick(0, 5)])));
            }
        }
        while (t.DoAgain()) {
        }
        const QString top = t.Text.Text();
        while (t.TakeBack()) {
        }
        ASSERT_EQ(t.Text.Text(), logged) << "seed " << seed << ", round " << round;
        while (t.DoAgain()) {
        }
        ASSERT_EQ(t.Text.Text(), top) << "seed " << seed << ", round " << round;
    }
}

} // namespace
