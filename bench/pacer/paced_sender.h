// What both pacers of bench/airplay-sender.sh share: one RTP-sized datagram (12 + 1408 bytes of
// big-endian samples, sequence number and timestamp set) every 352 frames at 44.1 kHz, each at
// its absolute deadline, to one UDP address.
#pragma once
#include <arpa/inet.h>
#include <sys/socket.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

struct PacedSender {
    PacedSender(const char *host, const char *port)
    {
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(std::atoi(port)));
        inet_pton(AF_INET, host, &to.sin_addr);
        clock_gettime(CLOCK_MONOTONIC, &due);
    }
    static long packetsIn(const char *seconds) { return std::lround(std::atof(seconds) * 44100 / 352); }

    // Packet n of 704 interleaved samples: written, slept until its deadline, sent.
    void send(long n, const int16_t *samples)
    {
        for (int i = 0; i < 704; ++i)
            packet[12 + 2 * i] = uint8_t(samples[i] >> 8), packet[13 + 2 * i] = uint8_t(samples[i]);
        const uint32_t stamp = uint32_t(n * 352);
        packet[2] = uint8_t(n >> 8), packet[3] = uint8_t(n);
        packet[4] = uint8_t(stamp >> 24), packet[5] = uint8_t(stamp >> 16), packet[6] = uint8_t(stamp >> 8), packet[7] = uint8_t(stamp);
        const long step = std::lround(1e9 * 352 * double(n + 1) / 44100) - std::lround(1e9 * 352 * double(n) / 44100);
        due.tv_nsec += step;
        if (due.tv_nsec >= 1000000000)
            due.tv_sec += 1, due.tv_nsec -= 1000000000;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }

    sockaddr_in to{};
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    unsigned char packet[12 + 1408] = {0x80, 0x60};
    timespec due{};
};
