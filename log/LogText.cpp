/*
 * Stores a text with an index of its line starts, in one of two buffers that FWide chooses
 * between. Edits go through Replace, which cuts the range to the text, makes the breaks plain,
 * widens the store if a character needs it, and only then updates line starts and characters
 * together. Clear alone goes back to one byte a character.
 */
#include "log/LogText.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

bool FitsBytes(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// The part of pos..pos+count that lies in 0..size, as a start and a count; a start before 0
// shortens the range, and no sum overflows.
std::pair<qint64, qint64> Cut(qint64 pos, qint64 count, qint64 size) {
    const qint64 from = std::clamp<qint64>(pos, 0, size);
    if (count <= 0)
        return {from, 0};
    // Comparing pos with size - count avoids a sum that could overflow. In a size of 10, 5
    // characters from -3 give {0, 2}, and 5 from 12 give {10, 0}.
    const qint64 to = pos > size - count ? size : std::max<qint64>(pos + count, 0);
    return {from, std::max<qint64>(to - from, 0)};
}

} // namespace

QString TLogText::PlainBreaks(const QString& text) {
    QString plain = text;
    if (plain.contains(QLatin1Char('\r'))) {
        // The pair goes first, or a CR LF would end up as two breaks.
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return plain;
}

TLogText::TLogText() : FStarts{0} {}

qint64 TLogText::LineEnd(qint64 line) const {
    return line + 1 < LineCount() ? FStarts[size_t(line + 1)] - 1 : Size();
}

qint64 TLogText::LineOf(qint64 pos) const {
    const auto after = std::upper_bound(FStarts.cbegin(), FStarts.cend(), pos);
    return qint64(after - FStarts.cbegin()) - 1;
}

QChar TLogText::At(qint64 pos) const {
    if (pos < 0 || pos >= Size())
        return QChar();
    return FWide ? FText[pos] : QChar(uchar(FBytes[pos]));
}

QString TLogText::Mid(qint64 pos, qint64 count) const {
    std::tie(pos, count) = Cut(pos, count, Size());
    if (FWide)
        return FText.mid(pos, count);
    return QString::fromLatin1(FBytes.constData() + pos, count);
}

void TLogText::Replace(qint64 pos, qint64 count, const QString& given) {
    std::tie(pos, count) = Cut(pos, count, Size());
    const QString text = PlainBreaks(given);
    if (!FWide && !FitsBytes(text))
        Widen();

    // Line starts: those inside the replaced range go, those behind it move.
    const auto first = std::upper_bound(FStarts.begin(), FStarts.end(), pos);
    // A start lies one behind its break, so the starts in pos+1..pos+count go, never FStarts[0].
    // In "ab\ncd\n" (starts 0, 3, 6), taking out the one character at 2 drops 3 and moves 6 to 5.
    const auto last = std::upper_bound(first, FStarts.end(), pos + count);
    const qint64 shift = qint64(text.size()) - count;
    std::vector<qint64> added;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\n'))
            added.push_back(pos + i + 1);
    const auto kept = FStarts.erase(first, last);
    std::for_each(kept, FStarts.end(), [shift](qint64& start) { start += shift; });
    FStarts.insert(kept, added.cbegin(), added.cend());

    if (FWide) {
        FText.replace(pos, count, text);
    } else if (count == 0 && pos == FBytes.size()) {
        FBytes.append(text.toLatin1()); // the common case: a logged line
    } else {
        FBytes.replace(pos, count, text.toLatin1());
    }
}

void TLogText::Clear() {
    FWide = false;
    FBytes = QByteArray();
    FText = QString();
    FStarts.assign(1, 0);
    FStarts.shrink_to_fit();
}

qint64 TLogText::HeldBytes() const {
    return qint64(FWide ? FText.capacity() * 2 : FBytes.capacity()) +
           qint64(FStarts.size() * sizeof(qint64));
}

void TLogText::Widen() {
    FText = QString::fromLatin1(FBytes);
    FBytes = QByteArray();
    FWide = true;
}
