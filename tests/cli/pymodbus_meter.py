#!/usr/bin/python3
"""A meter made of pymodbus alone: a serial Modbus RTU server holding 42
holding registers with the values given, on the device given.

    pymodbus_meter.py DEVICE ID V0 V1 ... V41
"""
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.server import StartAsyncSerialServer


async def main():
    device, unit = sys.argv[1], int(sys.argv[2])
    values = [int(v) for v in sys.argv[3:]]
    if len(values) != 42:
        sys.exit("42 values expected")
    # zero_mode: register 0 of a request is the block's first value.
    store = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, values), zero_mode=True)
    context = ModbusServerContext(slaves={unit: store}, single=False)
    server = await StartAsyncSerialServer(context=context, framer=ModbusRtuFramer, port=device,
                                          baudrate=9600, defer_start=True)
    await server.start()
    print("ready", flush=True)
    await server.serve_forever()


asyncio.run(main())
