// The anchor of bench/airplay-sender.sh: the least a paced audio sender can do. One RTP-sized
// datagram (12 + 1408 bytes of big-endian samples; sequence number and timestamp set) every 352
// frames at 44.1 kHz to HOST:PORT, each at its absolute deadline, for SECONDS.
//   usage: pacer HOST PORT SECONDS
#include <arpa/inet.h>
#include <sys/socket.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(std::atoi(argv[2])));
    inet_pton(AF_INET, argv[1], &to.sin_addr);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const long packets = std::lround(std::atof(argv[3]) * 44100 / 352);
    static int16_t tone[44100 * 2]; // one second of it, played round
    for (int i = 0; i < 44100 * 2; ++i)
        tone[i] = int16_t(9000 * std::sin(0.0627 * (i / 2)));
    unsigned char packet[12 + 1408] = {0x80, 0x60};
    timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (long n = 0; n < packets; ++n) {
        for (int i = 0; i < 704; ++i) {
            const int16_t s = tone[(n * 704 + i) % (44100 * 2)];
            packet[12 + 2 * i] = uint8_t(s >> 8), packet[13 + 2 * i] = uint8_t(s);
        }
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
    return 0;
}
