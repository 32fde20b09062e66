// The floor under the pacer of bench/airplay-sender.sh: the same absolute deadlines (one every
// 352 frames at 44.1 kHz) for SECONDS, with the finest timer slack, and nothing done between
// them. Prints how far apart its wake-ups were and how late each was, as the capture's
// analysis words them, in one JSON line: no sender's gaps can be finer than these on the
// machine at that moment.   usage: sleeper SECONDS
#include <sys/prctl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

static double milliseconds(const timespec &t) { return t.tv_sec * 1e3 + t.tv_nsec / 1e6; }

static double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
    const long count = std::lround(std::atof(argv[1]) * 44100 / 352);
    if (count < 2)
        return 2;
    std::vector<double> gaps, late;
    timespec start{}, due{}, woke{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    double previous = 0;
    for (long n = 1; n <= count; ++n) {
        const long long at = (long long)std::llround(1e9 * 352 * double(n) / 44100);
        due.tv_sec = start.tv_sec + time_t(at / 1000000000), due.tv_nsec = start.tv_nsec + long(at % 1000000000);
        if (due.tv_nsec >= 1000000000)
            due.tv_sec += 1, due.tv_nsec -= 1000000000;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        clock_gettime(CLOCK_MONOTONIC, &woke);
        const double now = milliseconds(woke);
        late.push_back(now - milliseconds(due));
        if (n > 1)
            gaps.push_back(now - previous);
        previous = now;
    }
    std::printf("{\"gap_p50_ms\": %.3f, \"gap_p99_ms\": %.3f, \"gap_max_ms\": %.3f, \"late_p50_ms\": %.3f, "
                "\"late_p99_ms\": %.3f, \"late_max_ms\": %.3f, \"wakeups\": %ld}\n",
                percentile(gaps, 0.5), percentile(gaps, 0.99), percentile(gaps, 1), percentile(late, 0.5),
                percentile(late, 0.99), percentile(late, 1), count);
    return 0;
}
