#!/usr/bin/python3
"""Several meters made of pymodbus alone: one serial Modbus RTU server with a
slave context per device ID, each holding 42 holding registers with the
values given, on the device given. A request for any other ID gets no answer.

    pymodbus_meters.py DEVICE ID=V0,V1,...,V41 [ID=...]
"""
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.server import StartAsyncSerialServer


async def main():
    device = sys.argv[1]
    slaves = {}
    for meter in sys.argv[2:]:
        unit, values = meter.split("=")
        values = [int(v) for v in values.split(",")]
        if len(values) != 42:
            sys.exit("42 values expected for " + unit)
        # zero_mode: register 0 of a request is the block's first value.
        slaves[int(unit)] = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, values), zero_mode=True)
    context = ModbusServerContext(slaves=slaves, single=False)
    server = await StartAsyncSerialServer(context=context, framer=ModbusRtuFramer, port=device,
                                          baudrate=9600, defer_start=True, ignore_missing_slaves=True)
    await server.start()
    print("ready", flush=True)
    await server.serve_forever()


asyncio.run(main())
