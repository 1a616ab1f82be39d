// Keeps multibyte characters whole across received chunks: an incomplete character at the end
// of a chunk is held back and put in front of the next one. Bytes stay bytes; only the
// character boundaries of the locale's charset are looked at.
#pragma once

#include <locale.h>
#include <string>

class MultibyteHoldBack {
public:
    // Uses the LC_CTYPE in force for the calling thread now (the user's locale once the program
    // has set it up); later locale changes elsewhere do not affect this object.
    MultibyteHoldBack();
    // Uses the named locale's LC_CTYPE; throws std::runtime_error when it is not available.
    explicit MultibyteHoldBack(const std::string& localeName);
    ~MultibyteHoldBack();
    MultibyteHoldBack(const MultibyteHoldBack&) = delete;
    MultibyteHoldBack& operator=(const MultibyteHoldBack&) = delete;

    // Takes the chunk up to its first zero byte, puts the held bytes in front and returns the
    // text without an incomplete character at its end, which is held for the next call.
    // Invalid sequences are passed on as they are. Safe to use from one thread at a time; it
    // touches no state shared with other threads.
    std::string Append(const char* chunk);

    // The bytes held back now (at most 3).
    const std::string& Held() const { return FHeld; }

private:
    void Init();
    std::size_t CompleteLength(const std::string& text) const;
    bool CanStartCharacter(const std::string& text, std::size_t pos) const;

    locale_t FLocale;
    std::size_t FMaxChar = 1;
    bool FUtf8 = false;
    std::string FHeld;
};
