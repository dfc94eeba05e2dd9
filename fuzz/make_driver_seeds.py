#!/usr/bin/env python3
"""Writes the seed scripts of fuzz_driver_ioctl into corpus/driver_ioctl/.

The target reads its input with libFuzzer's FuzzedDataProvider: choices are taken from the end
of the input (a value of n bytes most significant byte first), payload bytes from its start.
Each seed below spells out, step by step, the choices ioctl_script.cpp makes."""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))


def protocol_table():
    """The rows of velm_ioctls[] in order: name -> (index, in_min, out_min)."""
    with open(os.path.join(HERE, "..", "driver", "include", "velm_ioctl.h")) as f:
        rows = re.findall(r"VELM_IOCTL_ROW\((\w+), (\d+), (\d+), \w+\)", f.read())
    return {name: (i, int(i_min), int(o_min)) for i, (name, i_min, o_min) in enumerate(rows)}


TABLE = protocol_table()

OPEN, CLOSE, READ_WRITE, CANCEL, STEP, SIGNAL, FLAGS, GRAB, LOCK_FREE, EVENT, CONTROL = (
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
MAIN_BOARD, SMALL_BOARD = 0, 1
TESTER = 3  # index of VELM_ACCESS_TESTER in kFlagChoices


class Seed:
    def __init__(self):
        self.front = bytearray()
        self.tail = []
        self.clients = 1
        self.choose(0, 1, MAIN_BOARD)  # the first handle's board

    def choose(self, lo, hi, value):
        span, raw, size = hi - lo, value - lo, 0
        while size < 8 and (span >> (8 * size)) > 0:
            size += 1
        self.tail += list(raw.to_bytes(size, "big")) if size else []

    def flag(self, value):
        self.choose(0, 255, int(value))

    def u32(self, value):
        self.choose(0, 0xFFFFFFFF, value)

    def client(self, index=0):
        self.choose(0, self.clients - 1, index)

    def payload(self, data):
        self.front += bytes(data)

    def op(self, code):
        self.choose(0, 15, code)

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.tail))

    # Steps of ioctl_script.cpp.
    def grab(self, channel, pixel_format=0, frames=2, snap=False):
        self.op(GRAB)
        self.client()
        self.flag(channel)
        self.choose(0, 3, 0)  # a key of its own with the channel's flag
        self.choose(0, 3, pixel_format)
        self.flag(0)
        self.flag(0)
        self.payload([0, 0, 0, 0, 1, 0])  # discretes: IOPROC_en
        self.choose(1, 4, frames)
        self.payload(bytes(45 * frames))
        if channel == 0:
            self.choose(0, 3, 3 if snap else 0)
        if snap:
            self.choose(1, 2, 1)  # one frame
            return
        self.choose(0, 3, 0)  # skip flag 0

    def step(self, board, frames=0, audio_blocks=0):
        self.op(STEP)
        self.choose(0, 1, board)
        self.flag(frames > 0)
        if frames:
            self.choose(1, 2, frames)
        else:
            self.choose(1, 4, audio_blocks)

    def lock(self, channel):
        self.op(LOCK_FREE)
        self.client()
        self.flag(channel)
        self.flag(True)

    def free_locked(self, channel, which=0, known=1):
        self.op(LOCK_FREE)
        self.client()
        self.flag(channel)
        self.flag(False)
        self.u32(0)
        self.flag(True)
        self.choose(0, known - 1, which)

    def flags(self, channel, choice, new_key=True):
        self.op(FLAGS)
        self.client()
        self.flag(channel)
        self.flag(new_key)
        self.choose(0, 6, choice)

    def event(self, channel, ours=True):
        self.op(EVENT)
        self.client()
        self.flag(channel)
        self.choose(0, 2**64 - 1, 0)
        self.flag(ours)
        if ours:
            self.choose(0, 255, 0)

    def control(self, name, payload=b"", channel=0):
        """A request of the protocol table with its minimum sizes and the client's newest key."""
        index, in_min, out_min = TABLE[name]
        self.op(CONTROL)
        self.client()
        self.choose(0, 7, 3)  # a code of the table
        self.choose(0, len(TABLE) - 1, index)
        self.choose(0, 4, 3)  # the minimum input size
        self.payload(payload.ljust(in_min, b"\0")[:in_min])
        self.choose(0, 7, 1)  # write the header
        self.flag(channel)
        self.choose(0, 7, 4)  # the client's key
        self.choose(0, 4, 3)  # the minimum output size
        self.payload(bytes(out_min))

    def signal(self, board):
        self.op(SIGNAL)
        self.choose(0, 1, board)

    def open(self, uart=False, board=MAIN_BOARD):
        self.op(OPEN)
        self.flag(uart)
        self.choose(0, 1, board)
        self.clients += 1

    def close(self, index):
        self.op(CLOSE)
        self.choose(0, self.clients - 1, index)
        self.clients -= 1


def video_grab():
    s = Seed()
    s.grab(channel=0, pixel_format=1, frames=3)
    s.lock(0)
    s.step(MAIN_BOARD, frames=2)
    s.free_locked(0)
    s.lock(0)
    s.step(MAIN_BOARD, frames=2)
    return s


def audio_grab():
    s = Seed()
    s.grab(channel=1, frames=3)
    s.lock(1)
    s.step(MAIN_BOARD, audio_blocks=4)
    s.free_locked(1)
    s.step(MAIN_BOARD, audio_blocks=4)
    return s


def snap():
    s = Seed()
    s.grab(channel=0, pixel_format=2, frames=3, snap=True)
    s.step(MAIN_BOARD, frames=2)
    return s


def events_and_signal():
    s = Seed()
    s.flags(channel=0, choice=0)
    s.event(channel=0)
    s.event(channel=1)
    s.signal(MAIN_BOARD)
    s.step(MAIN_BOARD, frames=1)
    s.signal(MAIN_BOARD)
    s.step(MAIN_BOARD, frames=1)
    return s


def two_clients():
    s = Seed()
    s.open(board=MAIN_BOARD)
    s.grab(channel=0, frames=4)
    s.flags(channel=0, choice=TESTER)
    s.step(MAIN_BOARD, frames=1)
    s.close(0)
    s.step(MAIN_BOARD, frames=1)
    return s


def uart_handle():
    s = Seed()
    s.open(uart=True)
    s.op(READ_WRITE)
    s.flag(False)  # write
    s.client(1)
    s.choose(0, 300, 4)
    s.payload(b"ping")
    return s


def converter_lut_and_registers():
    s = Seed()
    s.flags(channel=0, choice=TESTER)
    csc = bytes(5) + (64).to_bytes(4, "little") + bytes(49)
    s.control("VELMCTL_COLOR_CONV_SET", csc)
    s.control("VELMCTL_COLOR_CONV_GET")
    lut = bytes(5) + b"".join(bytes([i, i, i, i]) for i in range(256))
    s.control("VELMCTL_SET_RGB_LUT", lut)
    s.control("VELMCTL_GET_RGB_LUT")
    s.control("VELMCTL_SET_ENABLE_LUT", bytes(5) + b"\1")
    s.control("VELMCTL_READ_MEMORY", bytes(5) + (0x0A8).to_bytes(8, "little"))
    s.control("VELMCTL_GET_SDI_STATUS")
    s.control("VELMCTL_GET_STATISTICS")
    return s


def uart_requests():
    s = Seed()
    s.flags(channel=0, choice=5)  # VELM_ACCESS_UART
    s.control("VELMCTL_SET_UART_BR", bytes(5) + (115200).to_bytes(8, "little"))
    s.control("VELMCTL_UART_WRITE", bytes(5) + (4).to_bytes(8, "little") + b"ping")
    s.control("VELMCTL_UART_GET_RX_COUNT")
    s.control("VELMCTL_UART_READ", bytes(5) + (4).to_bytes(8, "little"))
    return s


SEEDS = {
    "converter_lut_and_registers": converter_lut_and_registers,
    "uart_requests": uart_requests,
    "video_grab": video_grab,
    "audio_grab": audio_grab,
    "snap": snap,
    "events_and_signal": events_and_signal,
    "two_clients": two_clients,
    "uart_handle": uart_handle,
}

if __name__ == "__main__":
    out = os.path.join(HERE, "corpus", "driver_ioctl")
    os.makedirs(out, exist_ok=True)
    for name, make in SEEDS.items():
        with open(os.path.join(out, "seed_" + name), "wb") as f:
            f.write(make().bytes())
