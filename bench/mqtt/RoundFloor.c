/* The floor for a reading's trip to a broker on this machine, without any MQTT: every 100 ms
 * one read() of the peer's 4-byte answer to the message before (it came meanwhile, so the read
 * does not wait), then one write() of a 230-byte message on a TCP connection to
 * 127.0.0.1:PORT (no delay), as qyxrec takes a PUBACK and sends the next PUBLISH. Without a
 * port it only wakes on the same clock: the two side by side give what the kernel's loopback
 * round costs the sender. Ends on SIGTERM or when the peer closes.
 *
 *   bench_mqtt_round_floor [PORT]
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int s = -1;
    if (argc == 2) {
        s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in a;
        memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        a.sin_port = htons((unsigned short)atoi(argv[1]));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(s, (struct sockaddr*)&a, sizeof a) != 0) {
            perror("connect");
            return 1;
        }
    }
    char message[230];
    memset(message, 'x', sizeof message);
    int sent = 0;
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += 100000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
        if (s < 0)
            continue;
        char answer[4];
        size_t got = 0;
        while (sent && got < sizeof answer) {
            const ssize_t n = read(s, answer + got, sizeof answer - got);
            if (n <= 0)
                return 0;
            got += (size_t)n;
        }
        if (write(s, message, sizeof message) != (ssize_t)sizeof message)
            return 1;
        sent = 1;
    }
}
