// qysim: the QY Sensor played on a pseudo-terminal. The program under test opens SlavePath() as
// its serial port; the simulator answers its frames and sends data lines from its own thread.
// Like the sensor on a real line it understands the program only once the port is set to
// 19200 baud, one stop bit, no flow control; until then it answers and sends nothing.
#pragma once

#include "sim/Protocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qysim {

struct Options {
    Settings initial;
    unsigned seed = 1;
    bool silent = false;      // as if disconnected: applies, answers and sends nothing
    bool pace = false;        // bytes go out at the wire rate of 19200 baud
    bool ackT = false;        // "1t" is acknowledged with "t 1" before the data lines
    int replyDelayMs = 0;     // every answer late by this much
    bool splitChunks = false; // every line written in random pieces with short gaps
    int garbageEvery = 0;     // a garbage line (random printable/binary bytes) every N lines
    bool flood = false;       // data lines as fast as the line takes them while t is 1
    int longLineEvery = 0;    // a data line longer than 127 bytes every N data lines
    int hangupAfterMs = 0;    // close the pty after this long (0 = never)
    // After a hang-up, open a new pty this long later, under the same linkPath (0 = never).
    // With hangupAfterMs the pull and replug repeat, each new pty hanging up after that long.
    int reappearAfterMs = 0;
    std::string transcriptPath; // record every received frame, byte for byte, time-stamped
    std::string linkPath;       // make a symbolic link to the slave path
};

// One frame as received: seconds since Start() and its bytes, the CR included.
struct Frame {
    double seconds;
    std::string bytes;
};

class Simulator {
public:
    explicit Simulator(Options options = {});
    ~Simulator(); // stops and closes everything
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    void Start(); // opens the pty, starts the thread; throws on failure
    void Stop();
    std::string SlavePath() const; // thread-safe: the newest pty's path, "" while pulled
    // Pulls the cable now, as hangupAfterMs does at its time; a reappearAfterMs still applies.
    void HangUp();
    // Changes the option reappearAfterMs for the next hang-up (thread-safe).
    void SetReappearAfterMs(int ms);
    // How many ptys have been opened so far (1 after Start(), 2 after the first reappearance).
    uint64_t Appearances() const;
    Settings GetSettings() const; // thread-safe
    void SetSettings(const Settings&);
    void SetSilent(bool);
    void SetReplyDelayMs(int);
    // Scripted readings: when non-empty, data lines are these texts (without CR LF), in
    // order, cycling; empty restores the wave.
    void SetReadings(std::vector<std::string> lines);
    void Inject(const std::string& rawBytes); // written to the line as they are
    std::vector<Frame> Frames() const;        // every frame received so far
    void ClearFrames();
    // Blocks until `count` frames have been received in total or the timeout passes. Frames
    // dropped by ClearFrames() no longer count.
    bool WaitForFrames(size_t count, int timeoutMs) const;
    uint64_t DataLinesSent() const;
    // Frames that came while the line was not set as the sensor speaks it (19200 baud, one
    // stop bit, no flow control): neither applied, answered nor recorded.
    uint64_t FramesNotUnderstood() const;
    // Why the line was not understood when last looked at; "" when it was.
    std::string LineProblem() const;
    // Called on the simulator thread right after each data line has been written, with the time
    // just before its last bytes were written. Set it before Start().
    std::function<void(const std::string& line, std::chrono::steady_clock::time_point)> OnDataLine;

private:
    struct Impl;
    void Run();

    std::unique_ptr<Impl> FImpl;
};

} // namespace qysim
