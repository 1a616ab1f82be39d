// A small reader/writer for the settings file in the INI format. Every call reads the file
// afresh and every write rewrites it at once, so several objects (or programs) on the same file
// see each other's changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TIniFile {
public:
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return FPath; }

    // Section and key names match without regard to case (ASCII); the value is the text after
    // the first "=" with surrounding blanks removed. Lines may end in LF, CR LF or CR, and a
    // UTF-8 byte-order mark may lead. Only a regular file of at most 1 MiB is read (without
    // waiting on a FIFO); any other, a missing or an unreadable file reads as empty, and a value
    // over 4 KiB as absent.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal after "0x"/"0X", with an optional sign; other text gives the
    // default.
    int32_t ReadInteger(const std::string& section, const std::string& key,
                        int32_t defaultValue) const;

    // Sets the key and writes the file at once, keeping every other line as it was. A missing
    // key goes to the end of its section, a missing section to the end of the file; new lines
    // take the file's own line end and a byte-order mark stays. The file is replaced through a
    // temporary file in the same folder, so a failed write leaves the old file whole. Only a
    // regular file that can be read whole, or a new one, is written, and a symbolic link only
    // where FollowLinks allows it. Throws std::runtime_error naming the file and the reason.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string FPath;
};

// The value of a key in a settings file's bytes, by the rules of TIniFile::ReadString.
std::string IniValue(std::string_view bytes, const std::string& section, const std::string& key,
                     const std::string& defaultValue);
