// Child processes of the benchmarks that run whole programs (qyxrec, qysim, a broker): started
// with their standard output on a pipe when asked, and their CPU read while they run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

struct TChild {
    pid_t pid = -1;
    int out = -1; // the child's standard output, when asked for
};

// args[0] is a path or a program on PATH. errFile: where its standard error goes (appended);
// empty leaves it on this process's.
inline TChild Spawn(const std::vector<std::string>& args, bool pipeOut,
                    const std::string& errFile = {}) {
    int fds[2] = {-1, -1};
    if (pipeOut && ::pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        if (pipeOut) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
        }
        if (!errFile.empty())
            if (FILE* err = std::fopen(errFile.c_str(), "a"))
                ::dup2(fileno(err), STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::perror(argv[0]);
        ::_exit(127);
    }
    if (pipeOut)
        ::close(fds[1]);
    return {pid, fds[0]};
}

inline std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Nanoseconds a process's threads have run so far (the scheduler's own count, finer than
// the clock ticks of rusage); 0 when it cannot be read.
inline long long RunNanoseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return 0;
    long long sum = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        FILE* f = std::fopen((tasks + "/" + e->d_name + "/schedstat").c_str(), "r");
        long long ns = 0;
        if (f && std::fscanf(f, "%lld", &ns) == 1)
            sum += ns;
        if (f)
            std::fclose(f);
    }
    ::closedir(dir);
    return sum;
}
