# SPDX-License-Identifier: MIT
"""The port's 17 signal lines: names, pins, registers, bits and inversions."""

from __future__ import annotations

import operator
from dataclasses import dataclass
from typing import Union

from lptport._messages import shown_text, translate

DATA = 0
STATUS = 1
CONTROL = 2
REGISTER_NAMES = ("data", "status", "control")


@dataclass(frozen=True)
class Line:
    """One signal line of the port's 25-pin connector.

    ``inverted`` lines show the opposite of their level in their register:
    the hardware inverts BUSY on the way in and STROBE, AUTOFEED and
    SELECT-IN on the way out. A line is high at about 5 V on its pin.
    """

    name: str
    pin: int
    register: int  # DATA, STATUS or CONTROL: its offset from the base address
    bit: int
    inverted: bool = False

    @property
    def driven(self) -> bool:
        """True for the lines a program drives: data and control."""
        return self.register != STATUS

    def level_in(self, register_value: int) -> bool:
        """The line's level (True: high) when its register reads register_value."""
        return bool(register_value >> self.bit & 1) != self.inverted

    def with_level(self, register_value: int, high: bool) -> int:
        """register_value with this line at the level high, the other bits kept."""
        mask = 1 << self.bit
        return register_value | mask if high != self.inverted else register_value & ~mask


LINES: tuple[Line, ...] = (
    *(Line(f"D{bit}", 2 + bit, DATA, bit) for bit in range(8)),
    Line("ERROR", 15, STATUS, 3),
    Line("SELECT", 13, STATUS, 4),
    Line("PAPER-OUT", 12, STATUS, 5),
    Line("ACK", 10, STATUS, 6),
    Line("BUSY", 11, STATUS, 7, inverted=True),
    Line("STROBE", 1, CONTROL, 0, inverted=True),
    Line("AUTOFEED", 14, CONTROL, 1, inverted=True),
    Line("INIT", 16, CONTROL, 2),
    Line("SELECT-IN", 17, CONTROL, 3, inverted=True),
)

_BY_NAME = {line.name: line for line in LINES}
_BY_PIN = {line.pin: line for line in LINES}

LineName = Union[str, int, Line]


def _shown(name: object) -> str:
    return shown_text(str(name), limit=100)


def line_named(name: LineName) -> Line:
    """The line a name, a pin number or "pin N" stands for, in any case."""
    if isinstance(name, Line):
        return name
    pin: int | None = None
    if isinstance(name, str):
        key = name.upper().replace("_", "-")
        if key in _BY_NAME:
            return _BY_NAME[key]
        number = key[4:] if key.startswith("PIN ") else key
        if number.isdigit() and number.isascii() and (number == "0" or number[0] != "0"):
            pin = int(number)
    elif not isinstance(name, bool):
        try:
            pin = operator.index(name)
        except TypeError:
            pin = None
    if pin is not None and pin in _BY_PIN:
        return _BY_PIN[pin]
    raise ValueError(
        translate(
            "'%1' is no line of the parallel port: name a data line D0-D7 (pins 2-9), a status "
            "line ERROR, SELECT, PAPER-OUT, ACK or BUSY (pins 15, 13, 12, 10, 11) or a control line "
            "STROBE, AUTOFEED, INIT or SELECT-IN (pins 1, 14, 16, 17), or its pin",
            _shown(name),
        )
    )


def driven_line_named(name: LineName) -> Line:
    """As line_named, for a line that a program can set: data or control."""
    line = line_named(name)
    if not line.driven:
        raise ValueError(
            translate(
                "%1 is a status line, which only the outside drives: set, clear, toggle and pulse "
                "drive the data lines D0-D7 (pins 2-9) and the control lines STROBE, AUTOFEED, "
                "INIT and SELECT-IN (pins 1, 14, 16, 17)",
                line.name,
            )
        )
    return line


def lines_of(register: int) -> tuple[Line, ...]:
    return tuple(line for line in LINES if line.register == register)
