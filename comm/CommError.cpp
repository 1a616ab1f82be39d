#include "comm/CommError.h"

#include "comm/TextTrim.h"

#include <cstring>

const char* const kNotCommDeviceText = " is not Comm device.";
const char* const kSendTooLongText = "送信データ長が長すぎます.";

namespace {

// strerror_r comes in two flavours; both are handled so the text never depends on which one the
// C library declares.
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char* /*buf*/) {
    return result;
}
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buf) {
    return result == 0 ? buf : "Unknown error";
}

// What the system's messages may end in: control characters, blanks and the full stop.
bool IsTrailingJunk(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F || c == ' ' || c == '.';
}

} // namespace

std::string TrimSystemErrorText(std::string text) {
    if (text.size() > 256)
        text.resize(256);
    text.resize(TrimRightIf(text, IsTrailingJunk).size());
    return text;
}

std::string SystemErrorText(int err) {
    char buf[512];
    buf[0] = '\0';
    const char* text = ErrorTextOf(strerror_r(err, buf, sizeof buf), buf);
    return TrimSystemErrorText(text ? text : "");
}
