// The anchor of bench/airplay-sender.sh's live path: the least a sender of the desktop's sound
// can do. It records SOURCE (a sink's monitor) through libpulse-simple in 20 ms fragments on a
// thread of its own, and sends it as the pacer sends its tone (../pacer/paced_sender.h) to
// HOST:PORT, for SECONDS.
//   usage: pacer-live SOURCE HOST PORT SECONDS
#include "../pacer/paced_sender.h"
#include <pulse/simple.h>
#include <algorithm>
#include <atomic>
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
    PacedSender sender(argv[2], argv[3]);
    const long packets = PacedSender::packetsIn(argv[4]);
    int16_t samples[704];
    for (long n = 0; n < packets; ++n) {
        std::fill_n(samples, 704, int16_t(0));
        {
            const std::lock_guard guard(lock);
            if (held.size() >= 704) { // else silence
                std::copy_n(held.begin(), 704, samples);
                held.erase(held.begin(), held.begin() + 704);
            }
        }
        sender.send(n, samples);
    }
    running = false;
    capture.join();
    pa_simple_free(record);
    return 0;
}
