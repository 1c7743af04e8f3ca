/* The reference: a minimal libmodbus RTU master reading the meter's 42 holding
 * registers back to back.
 *   libmodbus_reads DEVICE COUNT      prints "reads=N failed=N" and each read's
 *                                     time in microseconds
 *   libmodbus_reads DEVICE -SECONDS   reads for SECONDS; prints
 *                                     "seconds=S reads=N rendered=N bad=N lost=N" */
#include <modbus.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s DEVICE COUNT\n", argv[0]);
        return 2;
    }
    const int count = atoi(argv[2]);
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
    int failed = 0;
    if (count < 0) {
        const double end = now_us() - count * 1e6;
        long reads = 0;
        while (now_us() < end) {
            if (modbus_read_registers(ctx, 0, 42, registers) != 42)
                ++failed;
            ++reads;
        }
        printf("seconds=%d reads=%ld rendered=%ld bad=0 lost=%d\n", -count, reads, reads - failed, failed);
        modbus_close(ctx);
        modbus_free(ctx);
        return 0;
    }

    double* times = calloc((size_t)count, sizeof *times);
    for (int i = 0; i < count; ++i) {
        const double start = now_us();
        if (modbus_read_registers(ctx, 0, 42, registers) != 42)
            ++failed;
        times[i] = now_us() - start;
    }
    printf("reads=%d failed=%d", count, failed);
    for (int i = 0; i < count; ++i)
        printf(" %.1f", times[i]);
    printf("\n");

    free(times);
    modbus_close(ctx);
    modbus_free(ctx);
    return failed == 0 ? 0 : 1;
}
