// Reading the operator's entries: whole numbers typed into the setup dialogs.
#pragma once

#include <QString>
#include <cstdint>

// A decimal integer: an optional sign and digits, nothing around them. A number beyond the
// signed 32-bit range comes out as the nearest end of that range (every caller clamps or
// refuses it further). False for any other text, the empty text included.
bool TryDecimalInt(const QString& text, int32_t& value);

// The message for a field whose text is not a whole number ("" = empty).
QString NotANumberMessage(const QString& fieldName, const QString& text);
