/*
 * Converts typed text to a 32-bit number digit by digit and words the message for text that fails.
 * The conversion gathers the digits unsigned in 64 bits, applies the sign and then clamps.
 */
#include "dialogs/EntryText.h"

#include <QCoreApplication>
#include <limits>

namespace {
// The texts of this file, under the catalogues' context "EntryText".
struct TEntryTexts {
    Q_DECLARE_TR_FUNCTIONS(EntryText)
};
} // namespace

bool TryDecimalInt(const QString& text, int32_t& value) {
    constexpr int64_t high = std::numeric_limits<int32_t>::max();
    constexpr int64_t low = std::numeric_limits<int32_t>::min();
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text or a lone sign ends here, with value untouched.
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        if (v <= high) // past the range it only has to stay there
            v = v * 10 + (c.unicode() - u'0');
    }
    // "2147483648" comes out as 2147483647, while "-2147483648" is exactly the low end and needs
    // no clamping.
    if (negative)
        v = -v;
    value = int32_t(v < low ? low : v > high ? high : v);
    return true;
}

QString NotANumberMessage(const QString& fieldName, const QString& text) {
    if (text.isEmpty())
        return TEntryTexts::tr("%1 is empty.\nPlease enter a whole number.").arg(fieldName);
    // Both texts go in through one arg call, so a "%1" typed by the operator is not replaced in
    // turn.
    return TEntryTexts::tr("%1: \"%2\" is not a whole number.").arg(fieldName, text);
}
