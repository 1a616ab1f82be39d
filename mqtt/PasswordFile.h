// The broker password, read from a file that only its owner may read.
#pragma once

#include <stdexcept>
#include <string>

struct TPasswordFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file's first line without its line end. Refused (with the reason and what to do) when
// the file cannot be read, is no regular file, can be read by its group or by others, or holds
// no password.
std::string ReadPasswordFile(const std::string& path);
