/*
 * Plays the alarm sound on a worker thread, so that a slow audio device does not hold up the
 * caller. Play raises a counter and wakes the worker; Run compares it with the count it last took
 * and plays once for all requests since. FMutex guards the counters and the stop flag, while the
 * library context is used by the worker alone.
 */
#include "alarm/AlarmSound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <canberra.h>
#include <utility>

// FWorker is declared last, so the members Run uses exist before the thread starts.
TCanberraSound::TCanberraSound(std::string file)
    : FFile(std::move(file)), FWorker([this] { Run(); }) {}

// A sound still waiting is dropped, but join waits for a library call already under way.
TCanberraSound::~TCanberraSound() {
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    FWorker.join();
}

void TCanberraSound::Play() {
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        ++FStatus.asked;
    }
    FWake.notify_all();
}

TCanberraSound::TStatus TCanberraSound::Status() const {
    const std::lock_guard<std::mutex> lock(FMutex);
    return FStatus;
}

void TCanberraSound::Run() {
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        // If three more requests come while the first is being played, asked is 4 and FTaken 1;
        // the next pass takes 4 and plays once.
        FWake.wait(lock, [this] { return FStop || FTaken < FStatus.asked; });
        if (FStop)
            break;
        // Sounds asked for meanwhile are one sound: a burst of alarms beeps once.
        FTaken = FStatus.asked;
        // Unlocked during the library calls, so that Play and Status do not wait for the device.
        lock.unlock();
        int result = CA_SUCCESS;
        // A failed creation leaves this null, so the next sound tries again.
        if (!FContext) {
            result = ca_context_create(&FContext);
            if (result == CA_SUCCESS)
                ca_context_change_props(FContext, CA_PROP_APPLICATION_NAME, "QYX Control",
                                        CA_PROP_APPLICATION_ID, "org.qyxcontrol.QyxControl",
                                        nullptr);
            else
                FContext = nullptr;
        }
        if (FContext)
            result = ca_context_play(FContext, 0, CA_PROP_MEDIA_FILENAME, FFile.c_str(),
                                     CA_PROP_EVENT_DESCRIPTION, "Limit alarm", nullptr);
        lock.lock();
        FStatus.done = FTaken;
        if (result == CA_SUCCESS) {
            ++FStatus.started;
            FStatus.error.clear();
        } else {
            FStatus.error = ca_strerror(result);
        }
    }
    lock.unlock();
    if (FContext)
        ca_context_destroy(FContext);
}

std::string AlarmSoundFile() {
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/qyx-control/alarm.wav");
    if (QFileInfo(beside).isFile())
        return QFileInfo(beside).canonicalFilePath().toStdString();
    // Joined to the path by the compiler, so QYX_DATA_DIR must be a string literal.
    return QYX_DATA_DIR "/qyx-control/alarm.wav";
}
