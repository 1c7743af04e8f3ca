/* What this machine charges for the two things the idle and line figures are
 * made of, so that figures taken on different machines can be compared:
 *   wake_us  CPU time of one wake-up of a thread that sleeps 250 ms in poll()
 *            (a virtual machine's idle processor can cost far more than the
 *            work done after it),
 *   madd_ns  one step of a chain of dependent double multiply-adds (the
 *            processor's speed for work that cannot overlap).
 * Usage: bench_machine  -> one line "wake_us=... madd_ns=..."
 */
#include <poll.h>
#include <stdio.h>
#include <time.h>

static double seconds(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(void)
{
    const int wakes = 16;
    double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < wakes; ++i)
        poll(NULL, 0, 250);
    const double wakeUs = (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / wakes * 1e6;

    const long steps = 50 * 1000 * 1000;
    volatile double seed = 1.0;
    double x = seed;
    double wall = seconds(CLOCK_MONOTONIC);
    for (long i = 0; i < steps; ++i)
        x = x * 0.9999999 + 1e-7;
    const double maddNs = (seconds(CLOCK_MONOTONIC) - wall) / (double)steps * 1e9;
    seed = x; /* the chain's result is used, so it is computed */

    printf("wake_us=%.1f madd_ns=%.2f\n", wakeUs, maddNs);
    return 0;
}
