#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/.

The seeds are small and hand-picked: each one puts a target on a path worth
mutating from (a valid reply, a reply behind a stray byte or the rest of a
paused one, a read or an edit in the middle of the search for it, an edit, the
mode-switch command, the register-2 cases, the conversion tables' texts).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def reply(registers, address=1, function=3, count=84):
    frame = bytes([address, function, count]) + b"".join(struct.pack(">H", v) for v in registers)
    crc = crc16(frame)
    return frame + bytes([crc & 0xFF, crc >> 8])


def exception(code, address=1):
    frame = bytes([address, 0x83, code])
    crc = crc16(frame)
    return frame + bytes([crc & 0xFF, crc >> 8])


# A meter at work: 12.34 V, 1.500 A, +25.3 degrees, an IP address, port and serial number.
METER = [1, 9600, 0x0203, 1234, 1500, 253, 1851, 0, 123, 0, 0, 0, 1200, 0, 0, 0,
         0, 0, 0, 0, 125, 3599, 0, 0, 1000, 101, 123, 0, 0, 0, 500, 0, 0, 0, 0,
         0xC0A8, 0x0164, 502, 0x1509, 0x1C03, 0, 0]
assert len(METER) == 42


def record(stream=b"", action=None, *args):
    out = bytes([len(stream)]) + stream
    if action is not None:
        out += bytes([action, *args])
    return out


READ, EDIT, WRITE, MODE = 1, 2, 3, 4
good = reply(METER)
flipped = bytearray(good)
flipped[40] ^= 0x10
negative = list(METER)
negative[2] = 0x1213
negative[5] = 4121

assembly = {
    "read-and-render": record(b"", READ, 1) + record(good, READ, 1) + record(good),
    "bit-flipped": record(b"", READ, 1) + record(bytes(flipped), READ, 1) + record(good),
    "stray-byte-in-front": record(b"", READ, 1) + record(b"\x00" + good),
    "other-address": record(b"", READ, 1) + record(reply(METER, address=2)),
    "wrong-function-and-count": record(b"", READ, 1) + record(reply(METER, function=4), READ, 1)
    + record(reply(METER, count=0x52)),
    "exception-then-read": record(b"", READ, 1) + record(exception(2), READ, 1) + record(good),
    "edit-then-write": record(b"", READ, 1) + record(good, EDIT) + record(good[:20], WRITE, 1, 12, 0x04, 0xB0)
    + record(bytes([1, 6, 0, 12, 4, 0xB0, 0x4A, 0x24]), READ, 1) + record(good),
    "mode-switch-with-10-pending": record(b"", READ, 1) + record(good[:10], MODE) + record(good),
    "no-request-yet": record(good + reply(negative)[:60]) + record(reply(negative)[60:]),
    "truncated": record(b"", READ, 1) + record(good[:45], READ, 1) + record(good[:88], READ, 1) + record(good),
    "paused-tail-before-reply": record(b"", READ, 1) + record(reply(negative)[44:] + good) + record(good),
    "read-during-search": record(b"", READ, 1) + record(b"\x00" + good[:88], READ, 1) + record(good[88:])
    + record(good),
    "edit-during-search": record(b"", READ, 1) + record(b"\x00" + good[:88], EDIT) + record(good[88:], READ, 1)
    + record(good),
}

render = {
    "meter": reply(METER)[3:87],
    "register-2-negative": reply(negative)[3:87],
    "register-2-0005": reply([0x0005 if r == 2 else v for r, v in enumerate(METER)])[3:87],
    "register-2-0A00": reply([0x0A00 if r == 2 else v for r, v in enumerate(METER)])[3:87],
    "all-zero": bytes(84),
    "all-ff": b"\xff" * 84,
    "trailing-reply": reply(METER)[3:87] + reply(negative),
}

conversion_texts = [
    (2.675, 1234, ",", b"12.9"), (0.1 + 0.2, -7, "//", b"a//b//"), (1e13, 65535, "//", b"//a"),
    (-4096.0, 0, "//", b"a////b"), (1 / 3, 5, "//", b"a///b"), (0.0001, 100, ",", b"1,2,,3,"),
    (99.995, 2147483647, "//", "℃//V".encode()), (1.005, -2147483648, "//", b"////"),
    (5.0, 10, ",", " 42".encode()), (-2.5, 1, ",", "１２".encode()), (2.9999999999995, 4121, ",", b"4294967297"),
    (255.99609375, 49320, ",", b"2147483648"), (21.765625, 356, ",", b"1e1"), (0.4375, 502, ",", b"1d1"),
    (3000000000.0, 5385, ",", b"0x1F"), (-7.9, 7171, ",", "－ 5".encode()), (6.5535, 253, "分", "2分5".encode()),
    (float("inf"), 3, ",", b".5"), (float("nan"), 3, ",", "　＋７".encode()), (1e300, 0, ",", b"1e400"),
]
DELIMITER_CHOICE = {",": 0, "//": 1, "": 2, "分": 3}


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


write("replyassembly", assembly)
write("renderregisters", render)
write("conversionrules", {
    "seed-%02d" % i: struct.pack("<di", x, n) + bytes([DELIMITER_CHOICE[d]]) + text
    for i, (x, n, d, text) in enumerate(conversion_texts)
})
