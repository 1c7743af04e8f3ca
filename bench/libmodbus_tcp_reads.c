/* The reference on a network line: a minimal libmodbus Modbus TCP client
 * reading the meter's 42 holding registers back to back.
 *   libmodbus_tcp_reads HOST PORT SECONDS
 * prints "seconds=S reads=N bad=N" with the measured duration; exits 1 when
 * any read failed, so that a failing reference cannot pass. */
#include <modbus.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_s(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s HOST PORT SECONDS\n", argv[0]);
        return 2;
    }
    modbus_t* ctx = modbus_new_tcp(argv[1], atoi(argv[2]));
    if (!ctx || modbus_connect(ctx) != 0) {
        fprintf(stderr, "cannot connect\n");
        return 1;
    }
    modbus_set_slave(ctx, 1);
    uint16_t registers[42];
    for (int i = 0; i < 10; ++i)
        modbus_read_registers(ctx, 0, 42, registers);
    const double seconds = atof(argv[3]);
    long reads = 0, bad = 0;
    const double start = now_s();
    double at = start;
    while (at - start < seconds) {
        if (modbus_read_registers(ctx, 0, 42, registers) == 42)
            ++reads;
        else
            ++bad;
        at = now_s();
    }
    printf("seconds=%.3f reads=%ld bad=%ld\n", at - start, reads, bad);
    modbus_close(ctx);
    modbus_free(ctx);
    return bad ? 1 : 0;
}
