// The short sound at the start of an alarm. Played with libcanberra, the desktop's event-sound
// library, which hands it to PulseAudio/PipeWire or ALSA: no daemon of ours, and none of Qt
// Multimedia's media stack. The file is the one the package installs.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct ca_context;

class TAlarmSound {
public:
    virtual ~TAlarmSound() = default;
    // Asks for the sound and returns at once.
    virtual void Play() = 0;
};

// Opening an audio device may wait (a busy ALSA device), so the library is called from a
// thread of its own, never from the window's.
class TCanberraSound : public TAlarmSound {
public:
    explicit TCanberraSound(std::string file);
    ~TCanberraSound() override;
    TCanberraSound(const TCanberraSound&) = delete;
    TCanberraSound& operator=(const TCanberraSound&) = delete;
    void Play() override;
    // Sounds asked for, those dealt with (a burst counts as one) and those the library started,
    // and its text for the last failure.
    struct TStatus {
        int asked = 0, done = 0, started = 0;
        std::string error;
    };
    TStatus Status() const;

private:
    void Run();

    const std::string FFile;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    TStatus FStatus;
    int FTaken = 0; // asked for when the worker last looked
    bool FStop = false;
    ca_context* FContext = nullptr; // the worker's, made at the first sound
    std::thread FWorker;
};

// The installed sound: under share/ beside the program's folder (the build tree and the
// installed tree alike), else under the install prefix.
std::string AlarmSoundFile();
