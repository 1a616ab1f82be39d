// A temporary folder for the MQTT parts' tests, removed at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TMqttTempDir {
public:
    TMqttTempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qyx-mqtt-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            FPath = pattern;
    }
    ~TMqttTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes,
                       std::ios::openmode mode = std::ios::binary | std::ios::trunc) {
    std::ofstream f(path, mode);
    f << bytes;
}
