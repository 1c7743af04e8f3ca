/* The reference: a minimal libmodbus RTU master reading the meter's 42 holding
 * registers.
 *   libmodbus_reads DEVICE COUNT         COUNT reads back to back; prints
 *                                        "reads=N failed=N" and each read's time
 *                                        in microseconds
 *   libmodbus_reads DEVICE -SECONDS      back to back for SECONDS; prints
 *                                        "seconds=S reads=N rendered=N bad=N lost=N"
 *                                        with the measured duration
 *   libmodbus_reads DEVICE idle SECONDS  one read a second for SECONDS, each
 *                                        checked and its 42 values formatted as
 *                                        texts; prints "cpu_s=S wall_s=S reads=N
 *                                        rendered=N bad=N lost=N"
 * Exits 1 when any read failed, so that a failing reference cannot pass. */
#include <modbus.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

static double now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

static double cpu_seconds(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/* One read; counts a timeout as lost and any other failure as bad. */
static int read_once(modbus_t* ctx, uint16_t* registers, long* bad, long* lost)
{
    if (modbus_read_registers(ctx, 0, 42, registers) == 42)
        return 1;
    if (errno == ETIMEDOUT)
        ++*lost;
    else
        ++*bad;
    return 0;
}

/* The work a table does with a reply: every value as text, scaled by its
 * decimals, as the program's column 1 shows it. */
static size_t format_values(const uint16_t* registers, char* out, size_t size)
{
    static const int decimals[42] = {0, 0, 0, 2, 2, 1, 1, 1, 0, 1, 1, 2, 2, 2, 2, 2, 1, 1, 0, 0, 0,
                                     0, 2, 0, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static const double scale[5] = {1, 10, 100, 1000, 10000};
    size_t used = 0;
    for (int r = 0; r < 42 && used < size; ++r) {
        const int d = decimals[r];
        int n = d == 0 ? snprintf(out + used, size - used, "%05u|0x%02X 0x%02X;", registers[r], registers[r] >> 8,
                                  registers[r] & 0xFF)
                       : snprintf(out + used, size - used, "%.*f|0x%02X 0x%02X;", d, registers[r] / scale[d],
                                  registers[r] >> 8, registers[r] & 0xFF);
        if (n < 0)
            break;
        used += (size_t)n;
    }
    return used;
}

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && strcmp(argv[2], "idle") == 0)) {
        fprintf(stderr, "usage: %s DEVICE COUNT|-SECONDS|once | DEVICE idle SECONDS\n", argv[0]);
        return 2;
    }
    const int idle = argc == 4;
    // once: connect, one read, exit; the whole process is what is timed.
    const int once = !idle && strcmp(argv[2], "once") == 0;
    const int count = once ? 1 : atoi(argv[idle ? 3 : 2]);
    if (count == 0) {
        fprintf(stderr, "COUNT must not be 0\n");
        return 2;
    }
    modbus_t* ctx = modbus_new_rtu(argv[1], 115200, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
        return 1;
    }
    modbus_set_response_timeout(ctx, 1, 0);

    uint16_t registers[42];
    long bad = 0, lost = 0, reads = 0, rendered = 0;
    if (once) {
        const int good = read_once(ctx, registers, &bad, &lost);
        modbus_close(ctx);
        modbus_free(ctx);
        return good ? 0 : 1;
    }
    if (idle) {
        char text[2048];
        size_t checksum = 0;
        const double cpu_start = cpu_seconds();
        const double start = now_us();
        for (int i = 0; i < count; ++i) {
            const double due = start + (i + 1) * 1e6;
            while (now_us() < due) {
                const double left = due - now_us();
                struct timespec pause = {(time_t)(left / 1e6), (long)((left - (time_t)(left / 1e6) * 1e6) * 1e3)};
                nanosleep(&pause, NULL);
            }
            ++reads;
            if (read_once(ctx, registers, &bad, &lost)) {
                checksum += format_values(registers, text, sizeof text);
                ++rendered;
            }
        }
        printf("cpu_s=%.4f wall_s=%.4f reads=%ld rendered=%ld bad=%ld lost=%ld chars=%zu\n", cpu_seconds() - cpu_start,
               (now_us() - start) / 1e6, reads, rendered, bad, lost, checksum);
    } else if (count < 0) {
        const double cpu_start = cpu_seconds();
        const double start = now_us();
        const double end = start - count * 1e6;
        while (now_us() < end) {
            ++reads;
            rendered += read_once(ctx, registers, &bad, &lost);
        }
        printf("seconds=%.3f reads=%ld rendered=%ld bad=%ld lost=%ld cpu_s=%.4f\n", (now_us() - start) / 1e6, reads,
               rendered, bad, lost, cpu_seconds() - cpu_start);
    } else {
        double* times = calloc((size_t)count, sizeof *times);
        for (int i = 0; i < 10; ++i)
            read_once(ctx, registers, &bad, &lost);
        bad = lost = 0;
        for (int i = 0; i < count; ++i) {
            const double start = now_us();
            read_once(ctx, registers, &bad, &lost);
            times[i] = now_us() - start;
        }
        printf("reads=%d failed=%ld", count, bad + lost);
        for (int i = 0; i < count; ++i)
            printf(" %.1f", times[i]);
        printf("\n");
        free(times);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return bad + lost == 0 ? 0 : 1;
}
