/*
 * Keeps a text either as one byte a character or as a QString, with FWide telling which buffer
 * counts. ToBytes and FromBytes reverse each other for text that Fits accepts, so Replace and
 * Assign test the text before they convert it. Replace can only widen the store; Assign chooses
 * the width afresh.
 */
#include "log/ShadowText.h"

#include <algorithm>

namespace {

// The text's own line and block breaks take two control bytes that typed text hardly ever holds;
// a text that does hold them is kept wide.
constexpr char LineByte = '\x1F';
constexpr char BlockByte = '\x1E';

// The two separators lie above 0xFF but have a byte of their own; 0x1E and 0x1F are refused
// because FromBytes would turn them into separators.
bool Fits(QChar c) {
    return (c.unicode() <= 0xFF && c.unicode() != uchar(LineByte) &&
            c.unicode() != uchar(BlockByte)) ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool FitsBytes(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), Fits);
}

QByteArray ToBytes(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        bytes[i] = c == QChar::LineSeparator        ? LineByte
                   : c == QChar::ParagraphSeparator ? BlockByte
                                                    : char(c.unicode());
    }
    return bytes;
}

QString FromBytes(const char* bytes, qsizetype count) {
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        const char b = bytes[i];
        text[i] = b == LineByte    ? QChar(QChar::LineSeparator)
                  : b == BlockByte ? QChar(QChar::ParagraphSeparator)
                                   : QChar(uchar(b));
    }
    return text;
}

} // namespace

QString TShadowText::Mid(qsizetype pos, qsizetype count) const {
    if (FWide)
        return FText.mid(pos, count);
    if (pos < 0 || pos >= FBytes.size() || count <= 0)
        return QString();
    // Subtracting pos from the size cannot overflow, as pos + count could with a huge count.
    count = std::min(count, FBytes.size() - pos);
    return FromBytes(FBytes.constData() + pos, count);
}

void TShadowText::Replace(qsizetype pos, qsizetype count, const QString& text) {
    // Must come before ToBytes, which would cut a wider character down to its low byte.
    if (!FWide && !FitsBytes(text))
        Widen();
    if (FWide) {
        FText.replace(pos, count, text);
        return;
    }
    const QByteArray bytes = ToBytes(text);
    if (count == 0 && pos == FBytes.size())
        FBytes.append(bytes); // the common case: a logged line
    else
        FBytes.replace(pos, count, bytes);
}

void TShadowText::Assign(const QString& text) {
    FWide = !FitsBytes(text);
    if (FWide) {
        FText = text;
        FBytes = QByteArray();
    } else {
        FBytes = ToBytes(text);
        FText = QString();
    }
}

void TShadowText::Widen() {
    FText = FromBytes(FBytes.constData(), FBytes.size());
    FBytes = QByteArray();
    FWide = true;
}
