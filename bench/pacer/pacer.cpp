// The anchor of bench/airplay-sender.sh: the least a paced audio sender can do. A tone sent as
// one RTP-sized datagram every 352 frames at its absolute deadline (paced_sender.h) to
// HOST:PORT, for SECONDS.   usage: pacer HOST PORT SECONDS
#include "paced_sender.h"
int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    PacedSender sender(argv[1], argv[2]);
    const long packets = PacedSender::packetsIn(argv[3]);
    static int16_t tone[44100 * 2]; // one second of it, played round
    for (int i = 0; i < 44100 * 2; ++i)
        tone[i] = int16_t(9000 * std::sin(0.0627 * (i / 2)));
    int16_t samples[704];
    for (long n = 0; n < packets; ++n) {
        for (int i = 0; i < 704; ++i)
            samples[i] = tone[(n * 704 + i) % (44100 * 2)];
        sender.send(n, samples);
    }
    return 0;
}
