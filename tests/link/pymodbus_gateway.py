#!/usr/bin/python3
"""A gateway made of pymodbus alone: a TCP Modbus server on 127.0.0.1 holding
42 holding registers per unit with the values given, speaking Modbus TCP
(mbap) or passing RTU frames through the socket (rtu).

    pymodbus_gateway.py mbap|rtu PORT ID V0 V1 ... V41
"""
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.server import StartAsyncTcpServer


async def main():
    framing, port, unit = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    values = [int(v) for v in sys.argv[4:]]
    if len(values) != 42:
        sys.exit("42 values expected")
    store = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, values), zero_mode=True)
    context = ModbusServerContext(slaves={unit: store}, single=False)
    framer = ModbusRtuFramer if framing == "rtu" else ModbusSocketFramer
    server = await StartAsyncTcpServer(context=context, framer=framer, address=("127.0.0.1", port),
                                       defer_start=True, allow_reuse_address=True)
    task = asyncio.create_task(server.serve_forever())
    await server.serving  # listening from here on
    print("ready", flush=True)
    await task


asyncio.run(main())
