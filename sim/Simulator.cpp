#include "sim/Simulator.h"

#include "sim/LineCheck.h"
#include "sim/LineWriter.h"
#include "sim/Pty.h"
#include "sim/Wave.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qysim {

namespace {

using std::chrono::milliseconds;

constexpr size_t LongLineBytes = 160;
constexpr milliseconds LineCheckPeriod{10};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// An answer waiting for its reply delay to pass.
struct Delayed {
    Clock::time_point due;
    OutLine line;
};

} // namespace

struct Simulator::Impl {
    explicit Impl(Options o)
        : options(std::move(o)), settings(options.initial), silent(options.silent),
          replyDelayMs(options.replyDelayMs), reappearAfterMs(options.reappearAfterMs),
          wave(options.seed), writer(options.seed + 1, options.pace), random(options.seed + 2) {}

    const Options options;

    // Shared with the caller's threads, under mutex.
    mutable std::mutex mutex;
    mutable std::condition_variable framesChanged;
    Settings settings;
    bool silent;
    int replyDelayMs;
    int reappearAfterMs;
    std::vector<std::string> readings;
    size_t nextReading = 0;
    std::string injected;
    std::vector<Frame> frames;
    bool stopping = false;
    bool hangUpAsked = false;
    std::string slavePath; // guarded by mutex: the path of the pty in use, "" while pulled
    std::atomic<uint64_t> appearances{0};
    std::atomic<uint64_t> dataLinesSent{0};
    std::atomic<uint64_t> framesNotUnderstood{0};
    std::string lineProblem;

    // Set up by Start(), owned by the thread while it runs.
    Pty pty;
    Fd wake;
    std::unique_ptr<FILE, FileCloser> transcript;
    bool linked = false;
    bool started = false;
    Clock::time_point startTime;
    std::thread thread;

    // The thread's own state.
    WaveGenerator wave;
    LineWriter writer;
    std::mt19937 random;
    FrameSplitter splitter;
    std::deque<Delayed> delayed;
    Clock::time_point nextDataAt{};
    bool dataWasOn = false;
    int lastIntervalMs = 0;
    uint64_t linesQueued = 0;
    uint64_t dataLinesMade = 0;
    std::string problemReported; // the last reason written to stderr
    bool waitingForLine = false; // data output on, but the line is not yet set right

    void Wake() const {
        if (wake.Valid()) {
            const uint64_t one = 1;
            ssize_t ignored = write(wake.Get(), &one, sizeof one);
            (void)ignored;
        }
    }

    // Whether the program has set the line as the sensor speaks it. The master reports the
    // slave's settings, so the program's port is judged without touching it.
    bool LineUnderstood() {
        termios tio{};
        std::string problem;
        if (tcgetattr(pty.master.Get(), &tio) != 0)
            problem = std::string("cannot read the line settings: ") + std::strerror(errno);
        else
            problem = LineSettingsProblem(tio);
        std::lock_guard<std::mutex> lock(mutex);
        lineProblem = problem;
        return problem.empty();
    }

    // Says once per new reason why a frame goes unanswered.
    void ReportNotUnderstood() {
        std::string problem;
        {
            std::lock_guard<std::mutex> lock(mutex);
            problem = lineProblem;
        }
        if (problem == problemReported)
            return;
        problemReported = problem;
        std::cerr << "qysim: the line is set to " << problem
                  << "; the sensor speaks 19200 baud, 8N1, no flow control and answers nothing\n";
    }

    // A data line for the next reading; caller holds mutex.
    OutLine MakeDataLine() {
        OutLine line;
        line.isData = true;
        if (!readings.empty()) {
            line.text = readings[nextReading % readings.size()];
            nextReading = (nextReading + 1) % readings.size();
        } else {
            line.text = std::to_string(wave.Next());
        }
        ++dataLinesMade;
        if (options.longLineEvery > 0 && dataLinesMade % options.longLineEvery == 0) {
            // Leading zeros keep the value for a reader that takes the whole line.
            const size_t sign = !line.text.empty() && line.text[0] == '-' ? 1 : 0;
            if (line.text.size() < LongLineBytes)
                line.text.insert(sign, LongLineBytes - line.text.size(), '0');
        }
        line.bytes = line.text + "\r\n";
        return line;
    }

    OutLine MakeGarbageLine() {
        std::uniform_int_distribution<int> length(3, 24), byte(1, 255);
        std::string bytes;
        const int n = length(random);
        while (static_cast<int>(bytes.size()) < n) {
            const char c = static_cast<char>(byte(random));
            if (c == '\r' || c == '\n')
                continue;
            // Never the first letter of a reply, so it cannot pass for one.
            if (bytes.empty() && std::strchr("dvuteab", c) != nullptr)
                continue;
            bytes += c;
        }
        OutLine line;
        line.bytes = bytes + "\r\n";
        return line;
    }

    void Queue(OutLine line) {
        writer.Push(std::move(line), options.splitChunks);
        ++linesQueued;
        if (options.garbageEvery > 0 && linesQueued % options.garbageEvery == 0)
            writer.Push(MakeGarbageLine(), options.splitChunks);
    }

    void RecordTranscript(double seconds, const std::string& bytes) {
        if (!transcript)
            return;
        std::fprintf(transcript.get(), "%.6f %s\n", seconds, EscapeBytes(bytes).c_str());
        std::fflush(transcript.get());
    }

    void HandleFrame(const std::string& bytes, Clock::time_point now) {
        // Sent at another speed or framing, the bytes would be noise to the sensor.
        if (!LineUnderstood()) {
            ++framesNotUnderstood;
            ReportNotUnderstood();
            return;
        }
        problemReported.clear();
        const Command command = ParseFrame(bytes);
        const double seconds = std::chrono::duration<double>(now - startTime).count();
        Response response;
        OutLine answer;
        int delayMs;
        int intervalMs;
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back({seconds, bytes});
            // A silent sensor is as if disconnected: the frame reaches nothing.
            if (!silent) {
                response = Respond(settings, command);
                if (response.kind == Response::Kind::AnswerWithData && !options.ackT)
                    answer = MakeDataLine();
            }
            delayMs = replyDelayMs;
            intervalMs = IntervalMs(settings.interval);
        }
        framesChanged.notify_all();
        RecordTranscript(seconds, bytes);

        if (response.kind == Response::Kind::Calibrate)
            wave.Calibrate();
        const Clock::time_point due = now + milliseconds(std::max(0, delayMs));
        if (response.kind == Response::Kind::Answer) {
            answer.bytes = response.line;
            delayed.push_back({due, std::move(answer)});
        } else if (response.kind == Response::Kind::AnswerWithData && options.ackT) {
            // Acknowledged like every other setting; the data lines follow at the interval.
            answer.bytes = ReplyLine('t', 1);
            delayed.push_back({due, std::move(answer)});
            nextDataAt = due + milliseconds(intervalMs);
            dataWasOn = true;
            lastIntervalMs = intervalMs;
        } else if (response.kind == Response::Kind::AnswerWithData) {
            // This answer is the first data line; the next follows one interval after it.
            delayed.push_back({due, std::move(answer)});
            nextDataAt = due + milliseconds(intervalMs);
            dataWasOn = true;
            lastIntervalMs = intervalMs;
        }
    }

    // Moves due answers, injected bytes and due data lines into the writer.
    void Schedule(Clock::time_point now) {
        const bool understood = LineUnderstood();
        std::lock_guard<std::mutex> lock(mutex);
        if (!injected.empty()) {
            OutLine raw;
            raw.bytes = std::move(injected);
            injected.clear();
            writer.Push(std::move(raw), false);
        }
        while (!delayed.empty() && delayed.front().due <= now) {
            if (!silent && understood)
                Queue(std::move(delayed.front().line));
            delayed.pop_front();
        }

        const bool on = settings.dataOutput != 0 && !silent && understood;
        waitingForLine = settings.dataOutput != 0 && !silent && !understood;
        const int intervalMs = IntervalMs(settings.interval);
        if (on && !dataWasOn)
            nextDataAt = now + milliseconds(intervalMs);
        else if (on && intervalMs != lastIntervalMs)
            nextDataAt = std::min(nextDataAt, now + milliseconds(intervalMs));
        dataWasOn = on;
        lastIntervalMs = intervalMs;
        if (!on)
            return;
        if (options.flood) {
            if (writer.Empty() && delayed.empty())
                Queue(MakeDataLine());
        } else if (now >= nextDataAt) {
            // A sensor sends whether anyone listens: while the line is full the reading is
            // lost, as on a real line, instead of piling up here.
            OutLine line = MakeDataLine();
            if (!writer.WantsWritable())
                Queue(std::move(line));
            nextDataAt += milliseconds(intervalMs);
            if (nextDataAt <= now) // fell behind: keep the interval rather than catch up in a burst
                nextDataAt = now + milliseconds(intervalMs);
        }
    }

    // Milliseconds until something is due; -1 for nothing.
    int PollTimeout(Clock::time_point now, const Clock::time_point* hangupAt) const {
        std::vector<Clock::time_point> due;
        if (!writer.Empty() && !writer.WantsWritable())
            due.push_back(writer.NextWriteAt());
        if (!delayed.empty())
            due.push_back(delayed.front().due);
        if (dataWasOn && !options.flood)
            due.push_back(nextDataAt);
        if (dataWasOn && options.flood && writer.Empty())
            due.push_back(now);
        if (hangupAt)
            due.push_back(*hangupAt);
        // Setting the line raises no event here: look again soon.
        if (waitingForLine)
            due.push_back(now + LineCheckPeriod);
        if (due.empty())
            return -1;
        const auto first = *std::min_element(due.begin(), due.end());
        if (first <= now)
            return 0;
        // Round up, so a wake-up never comes just before its time and spins.
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(first - now).count();
        return static_cast<int>((us + 999) / 1000);
    }

    void DrainWake() const {
        uint64_t count;
        ssize_t ignored = read(wake.Get(), &count, sizeof count);
        (void)ignored;
    }

    // Closing both ends is what a pulled cable looks like to the program: EIO and HUP. The
    // link goes with it, as a by-id link does when its adapter is pulled.
    void PullCable() {
        if (linked) {
            RemoveLink(options.linkPath, pty.slavePath);
            linked = false;
        }
        pty.users = SlaveUsers();
        pty.master.Reset();
        pty.slave.Reset();
        writer.Clear();
        delayed.clear();
        std::lock_guard<std::mutex> lock(mutex);
        slavePath.clear();
    }

    // Sleeps out reappearAfterMs (a Stop() ends it), then plugs a new pty in under the same
    // link; the sensor keeps its settings, as a sensor does when only its adapter was pulled.
    // False when stopped or when no pty could be made.
    bool WaitToReappear() {
        int afterMs;
        {
            std::lock_guard<std::mutex> lock(mutex);
            afterMs = reappearAfterMs;
        }
        if (afterMs <= 0)
            return false;
        const Clock::time_point at = Clock::now() + milliseconds(afterMs);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping)
                    return false;
                hangUpAsked = false;
            }
            const Clock::time_point now = Clock::now();
            if (now >= at)
                break;
            pollfd fd{wake.Get(), POLLIN, 0};
            const auto left = std::chrono::duration_cast<milliseconds>(at - now).count() + 1;
            if (poll(&fd, 1, static_cast<int>(left)) > 0)
                DrainWake();
        }
        try {
            pty = OpenPty();
            if (!options.linkPath.empty()) {
                MakeLink(options.linkPath, pty.slavePath);
                linked = true;
            }
        } catch (const std::exception& e) {
            std::cerr << "qysim: cannot reappear: " << e.what() << "\n";
            return false;
        }
        dataWasOn = false;
        waitingForLine = false;
        problemReported.clear();
        ++appearances;
        std::lock_guard<std::mutex> lock(mutex);
        slavePath = pty.slavePath;
        return true;
    }

    void ReadFrames(Clock::time_point now) {
        char buf[512];
        for (;;) {
            const ssize_t n = read(pty.master.Get(), buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            for (const std::string& frame : splitter.Feed(buf, static_cast<size_t>(n)))
                HandleFrame(frame, now);
        }
    }
};

Simulator::Simulator(Options options) : FImpl(std::make_unique<Impl>(std::move(options))) {}

Simulator::~Simulator() {
    Stop();
}

void Simulator::Start() {
    Impl& s = *FImpl;
    if (s.started)
        throw std::logic_error("qysim: Start() called twice");
    Pty pty = OpenPty();
    if (!pty.users.Watching())
        std::cerr << "qysim: cannot watch who opens " << pty.slavePath
                  << " (inotify: " << std::strerror(errno)
                  << "); an exclusive flag a killed program leaves "
                  << "stays set\n";
    Fd wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake.Valid())
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    std::unique_ptr<FILE, FileCloser> transcript;
    if (!s.options.transcriptPath.empty()) {
        transcript.reset(std::fopen(s.options.transcriptPath.c_str(), "we"));
        if (!transcript)
            throw std::runtime_error(s.options.transcriptPath + ": " + std::strerror(errno));
    }
    if (!s.options.linkPath.empty())
        MakeLink(s.options.linkPath, pty.slavePath);

    s.pty = std::move(pty);
    s.wake = std::move(wake);
    s.transcript = std::move(transcript);
    s.linked = !s.options.linkPath.empty();
    s.slavePath = s.pty.slavePath;
    s.appearances = 1;
    s.started = true;
    s.startTime = Clock::now();
    s.thread = std::thread([this] { Run(); });
}

void Simulator::Stop() {
    Impl& s = *FImpl;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
    }
    s.Wake();
    if (s.thread.joinable())
        s.thread.join();
    s.pty.users = SlaveUsers();
    s.pty.master.Reset();
    s.pty.slave.Reset();
    s.transcript.reset();
    if (s.linked) {
        RemoveLink(s.options.linkPath, s.pty.slavePath);
        s.linked = false;
    }
}

void Simulator::Run() {
    Impl& s = *FImpl;
    Clock::time_point hangupAt = s.startTime + milliseconds(s.options.hangupAfterMs);
    bool hangupDue = s.options.hangupAfterMs > 0;
    std::vector<OutLine> finished;
    for (;;) {
        Clock::time_point now = Clock::now();
        bool asked = false;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.stopping)
                return;
            asked = std::exchange(s.hangUpAsked, false);
        }
        if (asked || (hangupDue && now >= hangupAt)) {
            s.PullCable();
            if (!s.WaitToReappear())
                return;
            hangupAt = Clock::now() + milliseconds(s.options.hangupAfterMs);
            continue;
        }
        s.Schedule(now);
        finished.clear();
        s.writer.Pump(s.pty.master.Get(), now, finished);
        for (const OutLine& line : finished) {
            if (!line.isData)
                continue;
            ++s.dataLinesSent;
            // The time before the write: a reader woken by it may see the line before this
            // thread runs again.
            if (OnDataLine)
                OnDataLine(line.text, now);
        }

        pollfd fds[3] = {{s.pty.master.Get(), POLLIN, 0},
                         {s.wake.Get(), POLLIN, 0},
                         {s.pty.users.Fd(), POLLIN, 0}};
        if (s.writer.WantsWritable())
            fds[0].events |= POLLOUT;
        const int timeout = s.PollTimeout(Clock::now(), hangupDue ? &hangupAt : nullptr);
        if (poll(fds, fds[2].fd >= 0 ? 3 : 2, timeout) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN)
            s.DrainWake();
        if (fds[0].revents & POLLIN)
            s.ReadFrames(Clock::now());
        if ((fds[2].revents & POLLIN) && ReleaseAbandonedExclusive(s.pty.slave.Get(), s.pty.users))
            std::cerr << "qysim: the program that had " << s.pty.slavePath
                      << " exclusively ended without giving it back; it is free again\n";
    }
}

void Simulator::HangUp() {
    {
        std::lock_guard<std::mutex> lock(FImpl->mutex);
        FImpl->hangUpAsked = true;
    }
    FImpl->Wake();
}

void Simulator::SetReappearAfterMs(int ms) {
    std::lock_guard<std::mutex> lock(FImpl->mutex);
    FImpl->reappearAfterMs = ms;
}

uint64_t Simulator::Appearances() const {
    return FImpl->appearances.load();
}

std::string Simulator::SlavePath() const {
    std::lock_guard<std::mutex> lock(FImpl->mutex);
    return FImpl->slavePath;
}

Settings Simulator::GetSettings() const {
    std::lock_guard<std::mutex> lock(FImpl->mutex);
    return FImpl->settings;
}

void Simulator::SetSettings(const Settings& settings) {
    {
        std::lock_guard<std::mutex> lock(FImpl->mutex);
        FImpl->settings = settings;
    }
    FImpl->Wake();
}

void Simulator::SetSilent(bool silent) {
    {
        std::lock_guard<std::mutex> lock(FImpl->mutex);
        FImpl->silent = silent;
    }
    FImpl->Wake();
}

void Simulator::SetReplyDelayMs(int ms) {
    std::lock_guard<std::mutex> lock(FImpl->mutex);
    FImpl->replyDelayMs = ms;
}

void Simulator::SetReadings(std::vector<std::string> lines) {
    std::lock_guard<std::mutex> lock(FImpl->mutex);
    FImpl->readings = std::move(lines);
    FImpl->nextReading = 0;
}

void Simulator::Inject(const std::string& rawBytes) {
    {
        std::lock_guard<std::mutex> lock(FImpl->mutex);
        FImpl->injected += rawBytes;
    }
    FImpl->Wake();
}

std::vector<Frame> Simulator::Frames() const {
    std::lock_guard<std::mutex> lock(FImpl->mutex);
    return FImpl->frames;
}

void Simulator::ClearFrames() {
    std::lock_guard<std::mutex> lock(FImpl->mutex);
    FImpl->frames.clear();
}

bool Simulator::WaitForFrames(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(FImpl->mutex);
    return FImpl->framesChanged.wait_for(lock, milliseconds(std::max(0, timeoutMs)),
                                         [&] { return FImpl->frames.size() >= count; });
}

uint64_t Simulator::DataLinesSent() const {
    return FImpl->dataLinesSent.load();
}

uint64_t Simulator::FramesNotUnderstood() const {
    return FImpl->framesNotUnderstood.load();
}

std::string Simulator::LineProblem() const {
    std::lock_guard<std::mutex> lock(FImpl->mutex);
    return FImpl->lineProblem;
}

} // namespace qysim
