// A small reader/writer for the settings file in the Windows INI format. Every call reads the
// file afresh and every write rewrites it at once, so several objects (or programs) on the same
// file see each other's changes, as the Windows profile calls do.
#pragma once

#include <cstdint>
#include <string>

class TIniFile {
public:
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return FPath; }

    // Section and key names match without regard to case (ASCII); the value is the text after
    // the first "=" with surrounding blanks removed. A missing or unreadable file reads as empty.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal after "0x"/"0X", with an optional sign; other text gives the
    // default.
    int32_t ReadInteger(const std::string& section, const std::string& key,
                        int32_t defaultValue) const;

    // Sets the key and writes the file at once, keeping every other line as it was. A missing
    // key goes to the end of its section, a missing section to the end of the file. The file is
    // replaced through a temporary file in the same folder, so a failed write leaves the old
    // file whole. Throws std::runtime_error naming the file and the system's reason.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string FPath;
};
