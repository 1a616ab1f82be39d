/*
 * Supports tests that drive the Qt event loop by hand and work on real files. WaitUntil and Pump
 * process events in short slices until a deadline, so timers and queued signals keep running while
 * a test waits. TTempDir changes the current directory, which the whole process shares, and
 * TMessageBoxRecorder installs a message box hook; both undo this in their destructors, so the
 * object's scope bounds the effect.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRect>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // The condition is asked once more at the deadline, since it may have come true after the
        // loop's own check.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void Pump(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

TTempDir::TTempDir(bool enter) {
    char tmpl[] = "/tmp/qyxtest-XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    FPath = tmpl;
    if (enter) {
        char buf[4096];
        if (getcwd(buf, sizeof buf))
            FOldCwd = buf;
        if (chdir(FPath.c_str()) != 0)
            throw std::runtime_error("chdir failed");
    }
}

TTempDir::~TTempDir() {
    // Leaves the folder before deleting it. FOldCwd is empty when the folder was never entered or
    // getcwd failed; then the directory stays as it is.
    if (!FOldCwd.empty() && chdir(FOldCwd.c_str()) != 0) {
        // Nothing to do: the test process ends soon and the folder goes anyway.
    }
    const std::string cmd = "rm -rf '" + FPath + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

TMessageBoxRecorder::TMessageBoxRecorder(TMsgResult answer) : FDefault(answer) {
    // The hook holds this, so the recorder must stay at its address while installed. Each box is
    // stored before Answer runs, so Answer already finds it in Boxes.
    SetMessageBoxHook([this](const TMessageRequest& r) {
        Boxes.push_back(r);
        return Answer ? Answer(r) : FDefault;
    });
}

TMessageBoxRecorder::~TMessageBoxRecorder() {
    // Clears the hook rather than restoring an earlier one, so two recorders must not overlap.
    SetMessageBoxHook({});
}

int TMessageBoxRecorder::Count(const QString& text) const {
    int n = 0;
    for (const auto& b : Boxes)
        n += b.Text == text;
    return n;
}

void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}

void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << "x" << r.height();
}
