// Runs a piece of a test in a child process and returns what it reported: for code that must
// run as an ordinary user, under a resource limit, or that would hang the test if it blocked.
#pragma once

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// f returns the text to report. asOrdinaryUser: as root, the child drops to nobody (65534)
// first. A child still running after timeoutSeconds is killed and "timed out" is returned.
template <class F>
std::string InChild(F f, bool asOrdinaryUser = false, unsigned timeoutSeconds = 20) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::close(pipeFd[0]);
        ::alarm(timeoutSeconds);
        std::string message;
        if (asOrdinaryUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            message = "cannot drop root";
        else
            message = f();
        (void)!::write(pipeFd[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    std::string message;
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0)
        message.append(buf, std::size_t(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "timed out";
    return message;
}
