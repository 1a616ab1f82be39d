// Text-to-integer conversion with the grammar of the settings file: an optional sign, then
// decimal digits or "0x"/"0X" and hexadecimal digits; nothing else, not even blanks around it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws EConvertError "'<text>' is not a valid integer value" for anything the grammar does
// not accept, and for values outside the signed 32-bit range.
int32_t StrToInt(const std::string& text);

// As StrToInt, but reports failure by its result; value is left unchanged on failure.
bool TryStrToInt(const std::string& text, int32_t& value);
