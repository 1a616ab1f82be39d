#include "platform/Multibyte.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <stdexcept>

namespace {

// Switches the calling thread to loc for the scope; other threads are not affected.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t loc) : FOld(::uselocale(loc)) {}
    ~ThreadLocale() { ::uselocale(FOld); }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t FOld;
};

} // namespace

MultibyteHoldBack::MultibyteHoldBack() : FLocale(::duplocale(::uselocale(locale_t(0)))) {
    if (FLocale == locale_t(0))
        throw std::runtime_error("Cannot copy the current locale");
    Init();
}

MultibyteHoldBack::MultibyteHoldBack(const std::string& localeName)
    : FLocale(::newlocale(LC_CTYPE_MASK, localeName.c_str(), locale_t(0))) {
    if (FLocale == locale_t(0))
        throw std::runtime_error("Locale " + localeName + " is not available");
    Init();
}

void MultibyteHoldBack::Init() {
    ThreadLocale use(FLocale);
    FMaxChar = MB_CUR_MAX;
    FUtf8 = std::strcmp(::nl_langinfo_l(CODESET, FLocale), "UTF-8") == 0;
}

MultibyteHoldBack::~MultibyteHoldBack() {
    ::freelocale(FLocale);
}

std::size_t MultibyteHoldBack::CompleteLength(const std::string& text) const {
    if (FMaxChar <= 1)
        return text.size();
    // In UTF-8 a byte below 0x80 is a whole character: a text of them alone (a sensor's line)
    // is complete without the locale's conversion.
    if (FUtf8 && std::none_of(text.begin(), text.end(),
                              [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return text.size();
    ThreadLocale use(FLocale);
    std::mbstate_t state{};
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t n = std::mbrlen(text.data() + pos, text.size() - pos, &state);
        if (n == std::size_t(-2) && CanStartCharacter(text, pos))
            return pos; // the rest starts a character that has not fully arrived
        if (n == std::size_t(-1) || n == std::size_t(-2)) {
            // Not a character: pass the byte on and look for the next one after it.
            state = std::mbstate_t{};
            ++pos;
        } else {
            pos += n == 0 ? 1 : n;
        }
    }
    return pos;
}

bool MultibyteHoldBack::CanStartCharacter(const std::string& text, std::size_t pos) const {
    // No real charset has characters longer than 4 bytes. The C library still takes the old
    // 5- and 6-byte UTF-8 forms for starts of characters; they can never complete.
    if (text.size() - pos > 3)
        return false;
    // Nor is a CR or LF ever part of one in the charsets a locale can have: an invalid prefix
    // before a line end (GB18030 "\x81\x30\r", which the C library calls incomplete) must not
    // keep the line end back.
    if (text.find_first_of("\r\n", pos) != std::string::npos)
        return false;
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    return !FUtf8 || (lead >= 0xC2 && lead <= 0xF4);
}

std::string MultibyteHoldBack::Append(const char* chunk) {
    std::string text;
    text.swap(FHeld);
    if (chunk)
        text.append(chunk, std::strlen(chunk));
    const std::size_t keep = CompleteLength(text);
    FHeld = text.substr(keep);
    text.resize(keep);
    return text;
}
