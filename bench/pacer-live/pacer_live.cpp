// The anchor of bench/airplay-sender.sh's live path: the least a sender of the desktop's sound
// can do. It records SOURCE (a sink's monitor) through libpulse-simple in 20 ms fragments on a
// thread of its own, and sends one RTP-sized datagram (12 + 1408 bytes of big-endian samples)
// every 352 frames at its absolute deadline to HOST:PORT, for SECONDS.
//   usage: pacer-live SOURCE HOST PORT SECONDS
#include <arpa/inet.h>
#include <pulse/simple.h>
#include <sys/socket.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    pa_buffer_attr attributes{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(pa_usec_to_bytes(20000, &spec))};
    pa_simple *record = pa_simple_new(nullptr, "pacer-live", PA_STREAM_RECORD, argv[1], "capture", &spec, nullptr,
                                      &attributes, nullptr);
    if (!record)
        return 1;
    std::mutex lock;
    std::deque<int16_t> held; // captured samples not yet sent
    std::atomic<bool> running{true};
    std::thread capture([&] {
        int16_t fragment[882 * 2];
        while (running && pa_simple_read(record, fragment, sizeof fragment, nullptr) == 0) {
            const std::lock_guard guard(lock);
            held.insert(held.end(), fragment, fragment + 882 * 2);
        }
    });
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(std::atoi(argv[3])));
    inet_pton(AF_INET, argv[2], &to.sin_addr);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const long packets = std::lround(std::atof(argv[4]) * 44100 / 352);
    unsigned char packet[12 + 1408] = {0x80, 0x60};
    int16_t samples[704];
    timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (long n = 0; n < packets; ++n) {
        std::memset(samples, 0, sizeof samples);
        {
            const std::lock_guard guard(lock);
            if (held.size() >= 704) { // else silence
                std::copy_n(held.begin(), 704, samples);
                held.erase(held.begin(), held.begin() + 704);
            }
        }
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
    running = false;
    capture.join();
    pa_simple_free(record);
    return 0;
}
