// What a screen reader asks the log window's text control at each caret move: does it cost the
// same in a million-line log as in a thousand-line one? Against Qt's own answer over the whole
// text, which is what asking the control's full text would cost.
#include "log/LogMemo.h"
#include "log/LogMemoAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The questions of one caret move, at pos.
void Ask(QAccessibleTextInterface* t, int pos) {
    int s = 0, e = 0;
    t->characterCount();
    t->cursorPosition();
    t->textAtOffset(pos, QAccessible::CharBoundary, &s, &e);
    t->textAtOffset(pos, QAccessible::WordBoundary, &s, &e);
    t->textAtOffset(pos, QAccessible::LineBoundary, &s, &e);
    t->textBeforeOffset(pos, QAccessible::LineBoundary, &s, &e);
    t->textAfterOffset(pos, QAccessible::WordBoundary, &s, &e);
    t->characterRect(pos);
    t->attributes(pos, &s, &e);
}

struct TLog {
    std::unique_ptr<TLogMemo> Memo;
    QAccessibleTextInterface* Text = nullptr;
};

TLog Make(int lines) {
    TLog log{std::make_unique<TLogMemo>(nullptr)};
    log.Memo->resize(160, 340);
    log.Memo->show();
    for (int i = 0; i < lines; ++i)
        log.Memo->AppendLine(QStringLiteral("12:00:00 %1V\n").arg(100 + i % 900));
    QCoreApplication::processEvents();
    log.Text = QAccessible::queryAccessibleInterface(log.Memo.get())->textInterface();
    return log;
}

// Microseconds per caret move, at the end and in the middle of the text.
double PerMove(TLog& log, int moves) {
    const int end = log.Text->characterCount();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < moves; ++i) {
        const int pos = i % 2 ? end : end / 2 + (i % 50);
        log.Memo->SetCaret(pos);
        Ask(log.Text, pos);
    }
    return timer.nsecsElapsed() / 1000.0 / moves;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    const int Large = argc > 1 ? std::atoi(argv[1]) : 1000000;
    constexpr int Small = 1000, Moves = 4000;

    TLog small = Make(Small);
    TLog large = Make(Large);
    PerMove(small, Moves / 4); // warm up the caches of both
    PerMove(large, Moves / 4);
    const double smallUs = PerMove(small, Moves);
    const double largeUs = PerMove(large, Moves);

    // Qt's own answer for the word before the caret, over the whole text as the control gives
    // it: what each question would cost without the few lines around the offset.
    constexpr int WholeAsks = 5;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < WholeAsks; ++i) {
        const TAccessiblePlainText whole(large.Memo->toPlainText());
        int s = 0, e = 0;
        whole.textBeforeOffset(whole.characterCount(), QAccessible::WordBoundary, &s, &e);
    }
    const double wholeUs = timer.nsecsElapsed() / 1000.0 / WholeAsks;

    std::printf("caret move with a screen reader's questions, %d lines:  %.1f us\n", Small,
                smallUs);
    std::printf("caret move with a screen reader's questions, %d lines: %.1f us\n", Large, largeUs);
    std::printf("large / small:                                         %.2fx\n",
                largeUs / smallUs);
    std::printf("one question answered over the whole large text:       %.0f us (%.0fx a move)\n",
                wholeUs, wholeUs / largeUs);
    return 0;
}
