// The pseudo-terminal the simulator plays the sensor on, and the optional symbolic link to it.
#pragma once

#include <string>

namespace qysim {

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : FFd(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : FFd(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    int Release();
    void Reset();

private:
    int FFd = -1;
};

// A master (non-blocking) with its slave path, and a slave descriptor of the simulator's own,
// set raw, which keeps the line up while the program under test closes and reopens the port.
struct Pty {
    Fd master;
    Fd slave;
    std::string slavePath;
};

// Throws std::runtime_error with the failing call and its error text.
Pty OpenPty();

// Makes path a symbolic link to target. An existing symbolic link is replaced; any other file
// there is left alone and the call throws.
void MakeLink(const std::string& path, const std::string& target);
// Removes path if it is still a symbolic link to target.
void RemoveLink(const std::string& path, const std::string& target);

} // namespace qysim
