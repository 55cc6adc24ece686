# SPDX-License-Identifier: MIT
"""Lines by name and pin, and byte values, as lptport reads them."""

import pytest

from lptport import byte_value, line_named

LINES = [
    # (what a script writes, the line, its pin, register offset, bit, inverted)
    ("D0", "D0", 2, 0, 0, False),
    ("d7", "D7", 9, 0, 7, False),
    ("pin 9", "D7", 9, 0, 7, False),
    (9, "D7", 9, 0, 7, False),
    ("9", "D7", 9, 0, 7, False),
    ("Error", "ERROR", 15, 1, 3, False),
    ("paper_out", "PAPER-OUT", 12, 1, 5, False),
    ("PIN 10", "ACK", 10, 1, 6, False),
    ("busy", "BUSY", 11, 1, 7, True),
    (1, "STROBE", 1, 2, 0, True),
    ("autofeed", "AUTOFEED", 14, 2, 1, True),
    ("INIT", "INIT", 16, 2, 2, False),
    ("select-in", "SELECT-IN", 17, 2, 3, True),
]


@pytest.mark.parametrize("name,line,pin,register,bit,inverted", LINES)
def test_a_line_is_found_by_name_or_pin(name, line, pin, register, bit, inverted):
    found = line_named(name)
    assert (found.name, found.pin, found.register, found.bit, found.inverted) == (
        line,
        pin,
        register,
        bit,
        inverted,
    )


@pytest.mark.parametrize(
    "name", ["D8", "pin 18", 0, 18, "09", "", "STROBE2", True, 2.0, "pin", "９"]
)
def test_what_is_no_line_is_refused_with_the_lines_named(name):
    with pytest.raises(ValueError, match="is no line of the parallel port: name a data line D0-D7"):
        line_named(name)


def test_levels_undo_the_hardwares_inversions():
    busy, strobe, init = line_named("BUSY"), line_named("STROBE"), line_named("INIT")
    assert (busy.level_in(0x78), busy.level_in(0xF8)) == (True, False)
    assert (strobe.level_in(0x0C), strobe.level_in(0x0D)) == (True, False)
    assert strobe.with_level(0x0C, False) == 0x0D and strobe.with_level(0x0D, True) == 0x0C
    assert init.with_level(0x0C, False) == 0x08 and init.with_level(0x08, True) == 0x0C


@pytest.mark.parametrize(
    "value,byte",
    [
        (0, 0),
        (255, 255),
        ("00000101", 5),
        ("11111111", 255),
        ("0", 0),
        ("255", 255),
        ("0x5", 5),
        ("0XA5", 0xA5),
        ("0xff", 255),
    ],
)
def test_bytes_are_read_as_lptport_reads_them(value, byte):
    assert byte_value(value) == byte


@pytest.mark.parametrize(
    "value",
    [256, -1, "256", "05", "0101", "0x", "0x100", "1e2", " 5", "", True, 5.0, None, "٥"],
)
def test_what_is_no_byte_is_refused_with_the_forms_that_are(value):
    with pytest.raises(ValueError, match="is no byte: give eight binary digits"):
        byte_value(value)
