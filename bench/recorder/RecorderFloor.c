/* The floor for qyxrec's job, the least a recorder can do: set the line, then a blocking read()
 * of the terminal and, for every whole line that came, one write() of a row with its local
 * time to the file. No settings pass, no checks, no event loop. Ends on SIGTERM or SIGINT.
 *
 *   bench_recorder_floor TERMINAL FILE
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s TERMINAL FILE\n", argv[0]);
        return 2;
    }
    const int in = open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) {
        perror("open");
        return 1;
    }
    struct termios t;
    if (tcgetattr(in, &t) != 0) {
        perror("tcgetattr");
        return 1;
    }
    cfmakeraw(&t);
    cfsetspeed(&t, B19200);
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(in, TCSANOW, &t) != 0) {
        perror("tcsetattr");
        return 1;
    }
    char line[256];
    size_t have = 0;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n <= 0)
            return 0;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c == '\r' || c == '\n') {
                if (have == 0)
                    continue;
                struct timespec now;
                clock_gettime(CLOCK_REALTIME, &now);
                struct tm local;
                localtime_r(&now.tv_sec, &local);
                char row[320];
                const int len =
                    snprintf(row, sizeof row, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld,%.*s\n",
                             local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec, now.tv_nsec / 1000000, (int)have, line);
                if (write(out, row, (size_t)len) != len)
                    return 1;
                have = 0;
            } else if (have < sizeof line) {
                line[have++] = c;
            }
        }
    }
}
