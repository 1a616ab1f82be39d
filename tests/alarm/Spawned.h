// A helper program of a test, started with fork and exec from the test's own code rather than
// with QProcess: ThreadSanitizer follows a fork, while QProcess's start inside the uninstrumented
// Qt library leaves it blind to the window thread's locks from then on. Its standard input and
// output are pipes; it ends when its input closes (or is killed after a while).
#pragma once

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class TSpawned {
public:
    explicit TSpawned(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        FIn = in[1];
        FOut = out[0];
    }
    ~TSpawned() {
        if (FIn >= 0)
            ::close(FIn);
        if (FPid > 0) {
            for (int i = 0; i < 300 && ::waitpid(FPid, nullptr, WNOHANG) == 0; ++i)
                ::usleep(10000);
            if (::kill(FPid, 0) == 0) {
                ::kill(FPid, SIGKILL);
                ::waitpid(FPid, nullptr, 0);
            }
        }
        if (FOut >= 0)
            ::close(FOut);
    }
    TSpawned(const TSpawned&) = delete;
    TSpawned& operator=(const TSpawned&) = delete;

    bool Started() const { return FPid > 0; }
    int Output() const { return FOut; }
    // A line of its output, waiting at most timeoutMs; empty when none came.
    std::string ReadLine(int timeoutMs) {
        std::string line;
        char c;
        pollfd p{FOut, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) > 0 && ::read(FOut, &c, 1) == 1) {
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }
    void Terminate() {
        if (FPid > 0)
            ::kill(FPid, SIGTERM);
    }
    // Writes to its input; false when it could not take it all.
    bool Write(const std::string& text) {
        return FIn >= 0 && ::write(FIn, text.data(), text.size()) == ssize_t(text.size());
    }
    // Ends the program: its input closes.
    void CloseInput() {
        if (FIn >= 0)
            ::close(FIn);
        FIn = -1;
    }

private:
    pid_t FPid = -1;
    int FIn = -1, FOut = -1;
};
