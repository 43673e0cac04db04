#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/ (run it after changing a harness's
input format; the files it writes are committed).

Each seed is a short program in the format the harness reads with
fuzz/fuzz_input.h: an operation byte, then its arguments. The seeds walk the
paths a person would try first (the intro's own set-up, each refusal, the
grid and viewport edges), and the fuzzer mutates from there.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Must match the edge lists in fuzz_input.h, in order.
INT16_EDGES = [-1, 0, 1, 2, 8, 9, 14, 15, 16, 24, 25, 42, 43, 44, 79, 80, 81, 254, 255, 256, 327, 328, 329,
               348, 349, 350, 351, 637, 638, 639, 640, 641, -2, -32768, 32767, 0x00FF, 0x0109, -255, -256,
               0x7F, 0x80]
FLOAT_EDGES = ["0", "-0", "1", "-1", "0.5", "320", "175", "350", "640", "639.5", "349.5", "1e-45", "1e-30",
               "1e30", "-1e30", "32767.5", "-32768.5", "65536", "max", "lowest", "inf", "-inf", "nan", "0.1",
               "6.193", "1.2395"]


def i16(value):
    if value in INT16_EDGES:
        return bytes([INT16_EDGES.index(value)])
    return bytes([0x80]) + struct.pack("<h", value)


def f32(value):
    if isinstance(value, str):
        return bytes([FLOAT_EDGES.index(value)])
    return bytes([0x80]) + struct.pack("<f", value)


def u8(value):
    return bytes([value & 0xFF])


# --- the display fuzzer -----------------------------------------------------

SET_SCREEN_MODE, CLEAR_SCREEN, SET_TEXT_SIZE, SET_VIEWPORT, SET_WORLD_WINDOW, PLOT_POINT, LOCATE, \
    SET_TEXT_COLOUR, PRINT_LINE = range(9)


def screen_mode(mode):
    return u8(SET_SCREEN_MODE) + i16(mode)


def clear():
    return u8(CLEAR_SCREEN)


def text_size(columns, rows):
    return u8(SET_TEXT_SIZE) + i16(columns) + i16(rows)


def viewport(x1, y1, x2, y2, fill=None, border=None, absolute=False):
    out = u8(SET_VIEWPORT) + i16(x1) + i16(y1) + i16(x2) + i16(y2)
    out += (u8(1) + i16(fill)) if fill is not None else u8(0)
    out += (u8(1) + i16(border)) if border is not None else u8(0)
    return out + u8(1 if absolute else 0)


def world(x1, y1, x2, y2, downward=False):
    return u8(SET_WORLD_WINDOW) + f32(x1) + f32(y1) + f32(x2) + f32(y2) + u8(1 if downward else 0)


def plot(x, y, colour):
    return u8(PLOT_POINT) + f32(x) + f32(y) + i16(colour)


def locate(row, column):
    return u8(LOCATE) + i16(row) + i16(column)


def colour(value):
    return u8(SET_TEXT_COLOUR) + i16(value)


def print_line(text):
    return u8(PRINT_LINE) + u8(len(text)) + text


FROM_TEXT_SCREEN = u8(0)
FROM_INTRO_SET_UP = u8(1)

DISPLAY_SEEDS = {
    "intro_set_up": FROM_TEXT_SCREEN + screen_mode(9) + clear() + text_size(80, 43)
    + viewport(638, 1, 1, 328) + world("0", "0", "640", "350")
    + locate(42, 15) + colour(1) + print_line(b"AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo")
    + locate(43, 28) + colour(15) + print_line(b"tHe FaRoLiX-TeAMZ [WHQ]")
    + plot(123.25, 45.5, 15) + plot("320", "175", 8) + plot("0", "0", 15) + plot("640", "350", 15),
    "refusals": FROM_TEXT_SCREEN + viewport(1, 1, 10, 10) + world("0", "0", "1", "1") + plot("1", "1", 15)
    + screen_mode(0) + screen_mode(-1) + screen_mode(9) + text_size(80, 26) + text_size(256, -1)
    + text_size(-2, 25) + text_size(40, 25) + viewport(5, 5, 5, 9) + viewport(5, 5, 9, 5)
    + viewport(-1, 0, 10, 10) + viewport(0, 0, 640, 10) + viewport(0, 0, 10, 350)
    + world("1", "0", "1", 5.0) + world("0", 2.0, 5.0, 2.0) + locate(0, 1) + locate(26, 1) + locate(1, 0)
    + locate(1, 81) + colour(-1) + colour(16),
    "viewport_colours": FROM_INTRO_SET_UP + viewport(0, 0, 639, 349, 4, 14) + viewport(1, 1, 638, 348, 300, 9)
    + viewport(10, 20, 30, 40, 2, -1, True) + plot("0", "0", 255) + plot("640", "350", 256)
    + viewport(639, 349, 0, 0, None, 12) + plot("nan", "1", 15) + plot("inf", "-inf", 15),
    "world_window_edges": FROM_INTRO_SET_UP + world("640", "350", "0", "0", True) + plot("639.5", "349.5", 15)
    + world("-1e30", "1e30", "1e30", "-1e30") + plot("32767.5", "-32768.5", 15)
    + world("1e-45", "0", "0", "1e-45") + plot("1e-45", "1e-45", 7) + world("lowest", "max", "max", "lowest")
    + plot("max", "lowest", 15) + world("-inf", "-inf", "inf", "inf") + plot("0", "0", 15),
    "scrolling": FROM_INTRO_SET_UP + locate(42, 1) + print_line(bytes(range(1, 200)))
    + locate(43, 70) + print_line(b"0123456789ABCDEF") + text_size(80, 25) + locate(25, 80)
    + print_line(b"\xb3" * 120) + locate(24, 1) + print_line(b"") + text_size(-1, 43) + clear(),
}

# --- the keystroke fuzzer ---------------------------------------------------

PUSH, PRESS, POLL, REDIRECTED = 0, 2, 3, 5

# keyboard::PhysicalKey numbers: a = 0, ..., z = 25, digit_1 = 26, ...
KEY_A, KEY_DIGIT_1, KEY_SPACE, KEY_ENTER, KEY_ESCAPE, KEY_F1, KEY_F11 = 0, 26, 47, 48, 51, 52, 62
KEY_INSERT, KEY_UP, KEY_KEYPAD_0, KEY_KEYPAD_ENTER, KEY_PAUSE, KEY_LEFT_SHIFT = 64, 70, 74, 89, 94, 95
SHIFT, CTRL, ALT, NUM_LOCK, CAPS_LOCK = 1, 2, 4, 8, 16


def push(char_code, scan_code):
    return u8(PUSH) + u8(char_code) + u8(scan_code)


def press(key, modifiers=0):
    return u8(PRESS) + u8(key) + u8(modifiers)


def poll():
    return u8(POLL)


def redirected(data):
    return u8(REDIRECTED) + u8(len(data)) + data


KEYSTROKE_SEEDS = {
    "console_keys": push(0x61, 0x1E) + poll() + push(0, 0x3B) + poll() + push(0xE0, 0x48) + poll()
    + push(0xF0, 0x4B) + poll() + push(253, 0x10) + poll() + push(0, 0x01) + poll() + push(0, 0x8C) + poll()
    + push(0, 0x8D) + poll() + push(0, 0x03) + poll() + push(0x1B, 0x01) + poll() + push(0, 0) + poll(),
    "full_queue": b"".join(push(0x41 + i, 0x1E) for i in range(34)) + poll() * 36,
    "presses": press(KEY_A) + press(KEY_A, SHIFT | CAPS_LOCK) + press(KEY_DIGIT_1, CTRL) + press(KEY_SPACE, ALT)
    + press(KEY_ENTER, CTRL) + press(KEY_ESCAPE, ALT) + press(KEY_F1, SHIFT) + press(KEY_F11, CTRL | ALT)
    + press(KEY_INSERT) + press(KEY_UP, CTRL) + press(KEY_KEYPAD_0, NUM_LOCK) + press(KEY_KEYPAD_ENTER, ALT)
    + press(KEY_PAUSE, CTRL) + press(KEY_LEFT_SHIFT) + poll() * 16,
    "redirected_input": redirected(b"q") + push(0x71, 0x10) + redirected(b"") + redirected(b"\x00\xe0\xfd")
    + poll(),
}

# --- the terminal decoder fuzzer --------------------------------------------

DECODER_SEEDS = {
    "printable": b"aZ1 ~",
    "controls": b"\r\n\t\x7f\x08\x00\x1c\x1d\x1e\x1f\x03",
    "lone_escape": b"\x1b",
    "alt_keys": b"\x1ba\x1b\x1b\x1bO",
    "cursor_keys": b"\x1b[A\x1b[B\x1bOC\x1b[1;5D\x1b[H\x1b[4~\x1b[a",
    "function_keys": b"\x1bOP\x1b[15~\x1b[24;2~\x1b[25~\x1b[34~\x1b[11^\x1b[2$",
    "modified_forms": b"\x1b[27;5;9~\x1b[97;3u\x1b[13;2u\x1b[1;9A",
    "keypad": b"\x1bOp\x1bOM\x1bOj\x1bOw",
    "utf8": "äöü☺⌂ €".encode() + b"\xc3\x28\xff\xfe\xe2\x82",
    "unknown_sequences": b"\x1b[?1049h\x1b[>0c\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15m\x1bOz",
    "cut_off": b"\x1b[1;5",
}

# --- the terminal key reader fuzzer ---------------------------------------

ARRIVE, READ, TAKE, END = range(4)


def arrive(data):
    return u8(ARRIVE) + u8(len(data)) + data


def read_after(quarter_milliseconds):
    return u8(READ) + u8(quarter_milliseconds)


def take():
    return u8(TAKE)


KEY_READER_SEEDS = {
    "split_sequence": arrive(b"\x1b") + read_after(0) + read_after(40) + arrive(b"[A") + read_after(1) + take()
    + arrive(b"\x1b") + read_after(1) + read_after(200) + take() + take(),
    "keys_after_the_ending_one": arrive(b"\x1b[15~abc") + read_after(1) + take() + read_after(1) + take(),
    # U+00B2 is code page 437's 253, a key the intro does not end on: forty
    # of them fill the queue.
    "full_queue": arrive("\u00b2".encode() * 7) * 6 + read_after(1) + arrive(b"\x1b") + read_after(1)
    + read_after(200) + take() * 3 + read_after(1) + take() * 40,
    "end_of_input": arrive(b"\x1b[1;5") + read_after(1) + u8(END) + read_after(1) + take() * 2,
}

# --- the string fuzzer ------------------------------------------------------

NEW, CUT, COPY = 0, 1, 3


def new_string(data, through_view=False):
    return u8(NEW) + struct.pack("<H", len(data)) + data + u8(1 if through_view else 0)


def cut(left, count, keep):
    return u8(CUT) + u8(1 if left else 0) + i16(count) + u8(1 if keep else 0)


def copy(count):
    return u8(COPY) + u8(count)


BANNER = b"--==>>\xb3NeoN WaSTeLaNDzZ +49-XXXX-XXXXXXXX\xb3<<==--"

STRING_SEEDS = {
    "banner_cycle": new_string(BANNER) + cut(False, 48, True) + cut(True, 1, False) + cut(False, 47, True)
    + cut(True, 1, False) + cut(False, 0, True) + cut(True, 1, False) + cut(False, 48, False) + copy(5),
    "refusals": new_string(b"abc") + cut(True, -1, False) + cut(False, -32768, False) + cut(True, 32767, True)
    + new_string(b"x" * 256) + new_string(b"y" * 255, True) + cut(False, 254, True) + cut(True, 255, True),
    "empty": new_string(b"") + cut(True, 0, True) + cut(False, 1, True) + copy(0),
}


def write(corpus, seeds):
    directory = os.path.join(HERE, "corpus", corpus)
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


write("display", DISPLAY_SEEDS)
write("keystroke", KEYSTROKE_SEEDS)
write("terminal_decoder", DECODER_SEEDS)
write("terminal_key_reader", KEY_READER_SEEDS)
write("byte_string", STRING_SEEDS)


# --- the terminal output fuzzer ----------------------------------------------
# The first byte sizes the terminal's buffer (16 + 16 n bytes). Then steps: a
# byte below 0x50 sends a frame (a length byte and its bytes), 0x50 to 0xAF
# flushes, 0xB0 to 0xE7 lets the emulator read (a count byte), 0xE8 to 0xEF
# lets time pass (a byte, 10 ms each), 0xF0 and up
# gives the terminal back. Every write the output makes takes two or three
# bytes (time, what the terminal does: 0-2 part, 3 no room, 4 EINTR, 5 no
# room or gone, 6-7 all that fits; for a part, how much), and every wait three.
def frame(data):
    return u8(0x10) + u8(len(data)) + data


def flush():
    return u8(0x60)


def emulator_reads(count):
    return u8(0xC0) + u8(count)


def give_back(stop_first=False, span=20):
    return u8(0xF0) + u8(0xAA if stop_first else 0) + u8(span)


def writes(*choices):
    return b"".join(u8(1) + u8(choice) + (u8(40) if choice % 8 < 3 else b"") for choice in choices)


OUTPUT_SEEDS = {
    "fast_terminal": u8(200) + frame(b"a" * 60) + flush() + writes(7) + frame(b"b" * 60) + flush() + writes(7)
    + give_back() + writes(7),
    "full_terminal": u8(2) + frame(b"x" * 120) + flush() + writes(0, 3) + give_back() + writes(3, 3, 7),
    "never_reads": u8(0) + frame(b"y" * 200) + flush() + writes(7, 3) + give_back(span=5) + writes(3) * 8,
    "interrupted": u8(40) + frame(b"z" * 90) + flush() + writes(4, 4, 1, 7) + emulator_reads(30) + give_back(True)
    + writes(4, 3),
    "cut_long_ago": u8(2) + frame(b"c" * 100) + flush() + writes(0, 3) + u8(0xE8) + u8(150) + give_back()
    + writes(7, 7),
    "terminal_gone": u8(40) + frame(b"q" * 30) + flush() + writes(0xFD) + give_back() + writes(0xFD),
}
write("terminal_output", OUTPUT_SEEDS)


# --- the drop-file and telnet fuzzers ----------------------------------------
# A drop file is read as it stands; a telnet input's first byte picks the
# chunk size (1 + byte % 7), the rest is what a caller's client sends.
def door32(comm, handle, minutes=b"45", emulation=b"1", node=b"1", end=b"\r\n"):
    lines = [comm, handle, b"115200", b"Board 1.0", b"1", b"Real Name", b"Handle", b"20", minutes, emulation, node]
    return end.join(lines) + end


DOOR_FILE_SEEDS = {
    "local": door32(b"0", b"0"),
    "socket": door32(b"2", b"5", end=b"\n"),
    "bridged": door32(b"2", b"-1", b"1"),
    "serial": door32(b"1", b"3", emulation=b"0"),
    "short": b"2\r\n5\r\n",
    "not_numbers": door32(b"two", b"x", b"-5", b"ANSI", b""),
}
write("door_file", DOOR_FILE_SEEDS)

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
TELNET_SEEDS = {
    "client_answers": bytes([0, IAC, DO, 1, IAC, DO, 3, IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 25, IAC, SE, ord("x")]),
    "resize": bytes([2, IAC, SB, 31, 0, 132, 0, 43, IAC, SE, IAC, SB, 31, 0, IAC, IAC, 0, 24, IAC, SE]),
    "enter": bytes([1, 13, 0, 13, 10, 13, ord("a"), IAC, IAC]),
    "refusals": bytes([3, IAC, WILL, 24, IAC, DO, 34, IAC, WONT, 31, IAC, DONT, 1, IAC, DO, 1]),
    "commands": bytes([4, IAC, 241, IAC, 244, IAC, 246, IAC, 249, IAC, SB, 24, 0, ord("v"), ord("t"), IAC, SE]),
}
write("telnet", TELNET_SEEDS)
