/* A Modbus TCP server made of libmodbus alone, on 127.0.0.1: 42 holding
 * registers with the values given, for any unit id; one client at a time,
 * the next one accepted when it leaves.
 *
 *     libmodbus_tcp_meter PORT V0 V1 ... V41
 */
#include <modbus.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 + 42) {
        fprintf(stderr, "usage: %s PORT V0 ... V41\n", argv[0]);
        return 1;
    }
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", atoi(argv[1]));
    modbus_mapping_t* map = modbus_mapping_new(0, 0, 42, 0);
    if (!ctx || !map)
        return 1;
    for (int i = 0; i < 42; ++i)
        map->tab_registers[i] = (uint16_t)atoi(argv[2 + i]);
    int server = modbus_tcp_listen(ctx, 1);
    if (server < 0) {
        perror("listen");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        const int client = modbus_tcp_accept(ctx, &server);
        if (client < 0)
            return 1;
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        for (;;) {
            int rc = modbus_receive(ctx, query);
            if (rc > 0)
                modbus_reply(ctx, query, rc, map);
            else if (rc == -1)
                break;
        }
        close(client);
    }
}
