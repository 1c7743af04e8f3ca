#!/usr/bin/python3
# Prints the frames of tst_framedecoder's table as pymodbus 3.0 builds them
# for the wire (ModbusRtuFramer). Run with Debian's /usr/bin/python3.
from pymodbus.factory import ClientDecoder
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.pdu import ExceptionResponse
from pymodbus.register_read_message import (ReadHoldingRegistersRequest, ReadHoldingRegistersResponse,
                                            ReadInputRegistersResponse)
from pymodbus.register_write_message import (WriteMultipleRegistersResponse, WriteSingleRegisterRequest,
                                             WriteSingleRegisterResponse)

framer = ModbusRtuFramer(ClientDecoder())


def frame(name, message, unit=1):
    message.unit_id = unit
    print(f"{name}: {framer.buildPacket(message).hex(' ').upper()}")


frame("read request", ReadHoldingRegistersRequest(0, 42))
frame("read request device 7", ReadHoldingRegistersRequest(0, 42), unit=7)
frame("write request 12 = 1200", WriteSingleRegisterRequest(12, 1200))
frame("write echo 12 = 1200", WriteSingleRegisterResponse(12, 1200))
frame("write echo 12 = 1000", WriteSingleRegisterResponse(12, 1000))
frame("read reply 0..41", ReadHoldingRegistersResponse(list(range(42))))
frame("read reply 0..41 from device 2", ReadHoldingRegistersResponse(list(range(42))), unit=2)
frame("read reply 41 registers", ReadHoldingRegistersResponse(list(range(41))))
frame("input registers reply", ReadInputRegistersResponse(list(range(42))))
for code in (1, 2, 3, 4, 5, 6, 10, 11):
    frame(f"exception 03 {code:02X}", ExceptionResponse(0x03, code))
frame("exception 06 03", ExceptionResponse(0x06, 3))
frame("write multiple echo 0 x2", WriteMultipleRegistersResponse(0, 2))
