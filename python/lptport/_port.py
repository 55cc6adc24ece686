# SPDX-License-Identifier: MIT
"""Port: the parallel port's registers and lines, through lptpanel's port library."""

from __future__ import annotations

import datetime
import operator
import os
import sys
import time
from dataclasses import dataclass, field
from typing import Iterator, Mapping, Optional, Union

from lptport._errors import PortError
from lptport._library import Library, find_library, library_at
from lptport._lines import (
    CONTROL,
    DATA,
    REGISTER_NAMES,
    STATUS,
    Line,
    LineName,
    driven_line_named,
    line_named,
    lines_of,
)
from lptport._messages import shown_text, translate

# LPT1's legacy base address; on Windows LPT2 and LPT3 have theirs too.
LPT1 = 0x378
WINDOWS_BASES = (0x378, 0x278, 0x3BC)
PARPORT_TABLE = "/proc/sys/dev/parport"

# The shortest interval between two looks at the port while waiting or
# watching: below it a loop would only burn a core.
SHORTEST_INTERVAL = 0.001

Value = Union[int, str]


def byte_value(value: Value) -> int:
    """A byte from an int 0-255 or from text as lptport reads it.

    Text is exactly eight binary digits ("00000101"), a number 0-255 without
    leading zeros ("5"), or 0x00 to 0xFF ("0x05").
    """
    if isinstance(value, str):
        text = value
        if len(text) == 8 and set(text) <= set("01"):
            return int(text, 2)
        if text[:2] in ("0x", "0X") and 3 <= len(text) <= 4:
            if set(text[2:]) <= set("0123456789abcdefABCDEF"):
                return int(text[2:], 16)
        if (
            1 <= len(text) <= 3
            and set(text) <= set("0123456789")
            and (text == "0" or text[0] != "0")
        ):
            if int(text) <= 255:
                return int(text)
        shown = text
    elif not isinstance(value, bool):
        try:
            number = operator.index(value)
        except TypeError:
            number = None
        if number is not None and 0 <= number <= 255:
            return number
        shown = repr(value)
    else:
        shown = repr(value)
    raise ValueError(
        translate(
            "'%1' is no byte: give eight binary digits (00000101), a number 0-255 without "
            "leading zeros (5), or 0x00 to 0xFF (0x05)",
            shown_text(shown, limit=100),
        )
    )


def _seconds(value: float, name: str) -> float:
    seconds = float(value)
    if not seconds >= 0 or seconds == float("inf"):
        raise ValueError(
            translate("%1 must be a number of seconds, 0 or more: %2 is not", name, repr(value))
        )
    return seconds


def _interval(value: float) -> float:
    seconds = _seconds(value, "every")
    if seconds < SHORTEST_INTERVAL:
        raise ValueError(
            translate(
                "every=%1 is shorter than the shortest interval between two looks at the port, "
                "%2 s: look at least that far apart",
                repr(value),
                SHORTEST_INTERVAL,
            )
        )
    return seconds


def _is_set(text: Optional[str]) -> bool:
    return (text or "").strip().lower() in ("1", "yes", "true", "on")


def parport_base(number: int, table: Optional[str] = None) -> Optional[int]:
    """The base address the kernel gives parallel port number, or None."""
    try:
        folder = os.path.join(table or PARPORT_TABLE, f"parport{number}")
        with open(os.path.join(folder, "base-addr"), "rb") as file:
            return int(file.read().split()[0])  # "888\t1912": the base, then the ECP base
    except (OSError, ValueError, IndexError):
        return None


@dataclass(frozen=True)
class Change:
    """One look at a register while watching: the first, or one that differed."""

    time: datetime.datetime  # when the register was read, UTC
    register: str  # "status", "data" or "control"
    value: int  # the register as read
    levels: Mapping[str, bool] = field(repr=False)  # every line's level by name, True for high
    changed: tuple[str, ...]  # the lines whose level differs from the last look; () at first


class Port:
    """A parallel port, reached through lptpanel's port library without root.

    ``Port()`` is the first port; ``Port(1)`` the second (/dev/parport1 on
    Linux, 0x278 on Windows); ``Port(address=0xD010)`` a port card at its
    base address. ``Port(virtual=True)``, or LPTPORT_VIRTUAL=1 in the
    environment, takes lptpanel's virtual port, which lptsim and lptboard
    show and drive. Opening reads the status register once, so that a port
    that cannot be reached says so here.

    As a context manager the port closes on exit; with reset_on_close=True
    closing first writes 0 to the data lines.

    Lines are named as lptport names them, in any case: D0-D7 (pins 2-9),
    ERROR, SELECT, PAPER-OUT, ACK, BUSY (pins 15, 13, 12, 10, 11), STROBE,
    AUTOFEED, INIT, SELECT-IN (pins 1, 14, 16, 17), or by pin: 9 or "pin 9".
    A line's level is True when it is high (about 5 V on its pin): the
    hardware inverts BUSY, STROBE, AUTOFEED and SELECT-IN in their registers,
    and the lines' levels undo that.

    Every failure raises PortError (an OSError) with the port library's own
    message and a reason.
    """

    def __init__(
        self,
        number: int = 0,
        *,
        address: Optional[int] = None,
        virtual: Optional[bool] = None,
        reset_on_close: bool = False,
        library: Optional[str] = None,
    ) -> None:
        self.virtual = _is_set(os.environ.get("LPTPORT_VIRTUAL")) if virtual is None else virtual
        self.reset_on_close = reset_on_close
        self._closed = True
        environment = dict(os.environ)
        if library is not None:
            environment["LPTPORT_LIBRARY"] = library
        self._library: Library = library_at(find_library(self.virtual, environment))
        self.number = operator.index(number)
        self.address = self._base(self.number) if address is None else operator.index(address)
        self._library.check_calling_convention(self.address + STATUS)
        self._closed = False
        self._library.read(self.address + STATUS)

    def _base(self, number: int) -> int:
        if number < 0:
            raise ValueError(translate("A port number is 0 or more: %1 is not", number))
        if number == 0 and self.virtual:
            return LPT1
        if sys.platform == "win32":
            if number < len(WINDOWS_BASES):
                return WINDOWS_BASES[number]
        elif not self.virtual:
            base = parport_base(number)
            if base is not None or number == 0:
                return LPT1 if base is None else base  # no port at all: the library says so
        raise PortError(
            translate(
                "Cannot reach parallel port %1: there is no such port here: choose the first "
                "port, number 0, or a port card by its base address (address=0x...)",
                number,
            ),
            "no-port",
        )

    @property
    def library_file(self) -> str:
        """The full path of the port library in use."""
        return self._library.path

    def _check_open(self) -> None:
        if self._closed:
            raise ValueError(translate("The port is closed: open it again with lptport.Port()"))

    def _read(self, offset: int) -> int:
        self._check_open()
        return self._library.read(self.address + offset)

    def _write(self, offset: int, value: Value) -> None:
        byte = byte_value(value)
        self._check_open()
        self._library.write(self.address + offset, byte)

    @property
    def data(self) -> int:
        """The data register: the byte on the data lines D0-D7. Assign to write it."""
        return self._read(DATA)

    @data.setter
    def data(self, value: Value) -> None:
        self._write(DATA, value)

    @property
    def status(self) -> int:
        """The status register as read: bits 3-7 are ERROR, SELECT, PAPER-OUT, ACK and BUSY
        inverted."""
        return self._read(STATUS)

    @property
    def control(self) -> int:
        """The control register: bits 0-3 are STROBE inverted, AUTOFEED inverted, INIT, SELECT-IN
        inverted. Bit 5 makes the data lines inputs on a bidirectional port (and the
        virtual port): data then reads what the outside drives. Assign to write it."""
        return self._read(CONTROL)

    @control.setter
    def control(self, value: Value) -> None:
        self._write(CONTROL, value)

    def __getitem__(self, name: LineName) -> bool:
        """The level of a line: True when it is high."""
        line = line_named(name)
        return line.level_in(self._read(line.register))

    def levels(self, register: str = "status") -> dict[str, bool]:
        """Every line of a register ("status", "data" or "control") by name, True for high."""
        offset = _register_named(register)
        value = self._read(offset)
        return {line.name: line.level_in(value) for line in lines_of(offset)}

    def _drive(self, names: tuple[LineName, ...], level: Optional[bool]) -> None:
        lines: list[Line] = [driven_line_named(name) for name in names]
        for offset in (DATA, CONTROL):
            chosen = [line for line in lines if line.register == offset]
            if not chosen:
                continue
            value = self._read(offset)
            for line in chosen:
                high = not line.level_in(value) if level is None else level
                value = line.with_level(value, high)
            self._library.write(self.address + offset, value & 0xFF)

    def set(self, *lines: LineName) -> None:
        """Drives the lines named high, each register read once and written once."""
        self._drive(lines, True)

    def clear(self, *lines: LineName) -> None:
        """Drives the lines named low, the others kept."""
        self._drive(lines, False)

    def toggle(self, *lines: LineName) -> None:
        """Turns each line named to its other level, the others kept."""
        self._drive(lines, None)

    def pulse(self, value: Union[Value, LineName], seconds: float) -> None:
        """Holds value on the data lines for seconds, then puts back what they had.

        A name that is no byte ("STROBE", "pin 9") pulses that line to its other
        level instead, as lptport's pulse does: pulse(9, ...) is the byte 9. The
        lines are put back however the wait ends, Ctrl+C included. Held with a
        sleep and, for the last millisecond, a look at the clock, so a 5 ms
        trigger code lasts 5 ms.
        """
        hold = _seconds(seconds, "seconds")
        line: Optional[Line] = None
        try:
            byte = byte_value(value)  # type: ignore[arg-type]
        except ValueError:
            if not isinstance(value, (str, Line)):
                raise
            line = driven_line_named(value)
        offset = DATA if line is None else line.register
        before = self._read(offset)
        held = byte if line is None else line.with_level(before, not line.level_in(before))
        self._library.write(self.address + offset, held & 0xFF)
        try:
            _hold_until(time.perf_counter() + hold)
        finally:
            self._library.write(self.address + offset, before)

    def wait(
        self,
        line: LineName,
        until: str = "change",
        timeout: Optional[float] = None,
        every: float = SHORTEST_INTERVAL,
    ) -> bool:
        """Waits until a line is "high", "low", or until it "change"s.

        True when it happened; False when timeout seconds passed first.
        """
        chosen = line_named(line)
        if until not in ("high", "low", "change"):
            raise ValueError(
                translate(
                    "until=%1 is none of 'high', 'low' and 'change'", shown_text(repr(until), 100)
                )
            )
        interval = _interval(every)
        deadline = None if timeout is None else time.monotonic() + _seconds(timeout, "timeout")
        first = self[chosen]
        while True:
            level = self[chosen]
            if (
                (until == "change" and level != first)
                or (until == "high" and level)
                or (until == "low" and not level)
            ):
                return True
            if deadline is not None and time.monotonic() >= deadline:
                return False
            pause = interval if deadline is None else min(interval, deadline - time.monotonic())
            time.sleep(max(pause, 0))

    def watch(self, register: str = "status", every: float = 0.01) -> Iterator[Change]:
        """Yields the register's state now, then each change, looking every seconds.

        Runs until the loop that takes the changes stops; a port that fails
        raises PortError.
        """
        offset = _register_named(register)
        interval = _interval(every)
        lines = lines_of(offset)
        last: Optional[dict[str, bool]] = None
        next_look = time.monotonic()
        while True:
            value = self._read(offset)
            now = datetime.datetime.now(datetime.timezone.utc)
            levels = {line.name: line.level_in(value) for line in lines}
            if last is None or levels != last:
                changed = () if last is None else tuple(n for n in levels if levels[n] != last[n])
                yield Change(now, REGISTER_NAMES[offset], value, levels, changed)
                last = levels
            next_look += interval
            pause = next_look - time.monotonic()
            if pause < 0:  # late: keep the grid, skip the looks missed
                next_look -= (pause // interval) * interval
                pause = next_look - time.monotonic()
            time.sleep(max(pause, 0))

    @property
    def closed(self) -> bool:
        return self._closed

    def close(self) -> None:
        """Stops using the port; with reset_on_close, writes 0 to the data lines first.

        The process keeps the port library, and its claim of a real port, until it ends
        or another program asks for the port.
        """
        if self._closed:
            return
        try:
            if self.reset_on_close:
                self._library.write(self.address + DATA, 0)
        finally:
            self._closed = True

    def __enter__(self) -> "Port":
        self._check_open()
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __repr__(self) -> str:
        where = "virtual" if self.virtual else f"number={self.number}"
        state = "closed" if self._closed else f"address=0x{self.address:X}"
        return f"<lptport.Port {where} {state}>"


def _register_named(name: str) -> int:
    if name in REGISTER_NAMES:
        return REGISTER_NAMES.index(name)
    raise ValueError(
        translate(
            "%1 is no register of the parallel port: name 'data', 'status' or 'control'",
            shown_text(repr(name), 100),
        )
    )


def _hold_until(deadline: float) -> None:
    # Sleep may oversleep by a timer slice: sleep to a millisecond before, then look.
    while (left := deadline - time.perf_counter()) > 0.0015:
        time.sleep(left - 0.001)
    while time.perf_counter() < deadline:
        pass
