// Hostile settings files at start and close: does reading (and trying to write) a huge file, a
// file of one-character lines or a huge value cost more time or memory than a normal file?
// Each case runs in its own process so that its peak memory is its own.
#include "platform/IniFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Figures {
    double microseconds = 0;
    long peakGrowthKiB = 0; // peak resident size above the process's own at the start
};

long PeakKiB() {
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Start-up's two reads and the close's write, repeated; in a child process.
Figures Measure(const std::string& path, int rounds) {
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const long before = PeakKiB();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            TIniFile ini(path);
            volatile std::size_t sink = ini.ReadString("RS", "CH", "COM1").size();
            (void)sink;
            (void)ini.ReadInteger("DEBUG", "MODE", 0);
            try {
                ini.WriteString("RS", "CH", "COM2");
            } catch (const std::runtime_error&) {
                // refused: what the close reports
            }
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        const Figures f{took.count() / rounds, PeakKiB() - before};
        (void)!::write(fds[1], &f, sizeof f);
        ::_exit(0);
    }
    ::close(fds[1]);
    Figures f;
    (void)!::read(fds[0], &f, sizeof f);
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return f;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

int main() {
    char templ[] = "/tmp/qyx-inibench-XXXXXX";
    if (!::mkdtemp(templ))
        return 1;
    const std::string dir = templ;
    const std::string normal = "[RS]\nCH=ttyUSB0\n[DEBUG]\nMODE=0\n";
    const std::size_t MiB = std::size_t(1) << 20;
    struct Case {
        const char* name;
        std::string bytes;
        int rounds;
    } cases[] = {
        {"normal file (baseline)", normal, 200},
        {"1 MiB of one-character lines (read and written)",
         normal + std::string(MiB - normal.size(), '\n'), 5},
        {"100 MB of one-character lines (refused)", normal + std::string(100 * MiB, '\n'), 5},
        {"1 MB CH value (read as absent)", "[RS]\nCH=" + std::string(1000000, 'x') + "\n", 5},
    };
    Figures base;
    for (const Case& c : cases) {
        const std::string path = dir + "/QyxCnt.ini";
        Write(path, c.bytes);
        const Figures f = Measure(path, c.rounds);
        if (&c == &cases[0])
            base = f;
        std::printf("%-50s %9.0f us  x%7.1f   peak +%6ld KiB\n", c.name, f.microseconds,
                    f.microseconds / base.microseconds, f.peakGrowthKiB);
        std::remove(path.c_str());
    }
    ::rmdir(dir.c_str());
    return 0;
}
