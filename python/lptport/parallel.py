# SPDX-License-Identifier: MIT
"""Parallel: the interface of pyparallel's class, over lptpanel's port library.

A script written for pyparallel switches by changing its import::

    from lptport import Parallel      # was: from parallel import Parallel

    port = Parallel()                 # or Parallel(0), Parallel("/dev/parport0")
    port.setData(0x55)

The methods keep pyparallel's names and meanings: levels for the control
lines (setDataStrobe(1) drives STROBE high, which the hardware shows as a 0 in
the control register) and for BUSY (getInBusy() is True when the line is high);
ERROR, SELECT, PAPER-OUT and ACK as their status bits read.

Left out, because the port library claims the port itself and offers no
IEEE 1284 modes: PPCLAIM, PPRELEASE, PPYIELD, PPEXCL, PPNEGOT, PPSETMODE,
PPGETMODE, PPGETMODES, PPSETPHASE, PPGETPHASE, PPGETFLAGS, PPSETFLAGS,
PPCLRIRQ, PPWCTLONIRQ, getTimeout and setTimeout. setDataDir(False) turns the
data lines into inputs through the control register's bit 5, as on a PC; a
port without a bidirectional mode raises PortError.
"""

from __future__ import annotations

import operator
import re
from typing import Optional, Union

from lptport._lines import line_named
from lptport._messages import shown_text, translate
from lptport._port import Port

LPT1, LPT2, LPT3 = 0x378, 0x278, 0x3BC
# The control register's bit that turns the data lines into inputs.
DIRECTION_BIT = 0x20


def _port_argument(port: Union[int, str]) -> tuple[int, Optional[int]]:
    """(number, address) from pyparallel's argument: a number, a base address or a name."""
    if isinstance(port, str):
        if match := re.fullmatch(r"/dev/parport([0-9]+)", port):
            return int(match.group(1)), None
        if match := re.fullmatch(r"(?i)lpt([1-9])", port):
            return int(match.group(1)) - 1, None
        raise ValueError(
            translate(
                "%1 is no parallel port: give a port number (0), a device such as /dev/parport0, "
                "or a base address (0x378)",
                shown_text(repr(port), 100),
            )
        )
    value = operator.index(port)
    return (0, value) if value >= 0x100 else (value, None)


class Parallel:
    """A parallel port with pyparallel's methods: the first port by default."""

    def __init__(self, port: Union[int, str] = 0, *, virtual: Optional[bool] = None) -> None:
        number, address = _port_argument(port)
        self._port = Port(number, address=address, virtual=virtual)

    @property
    def port(self) -> Port:
        """The lptport.Port underneath, for what pyparallel did not have."""
        return self._port

    def close(self) -> None:
        self._port.close()

    def __enter__(self) -> "Parallel":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    # The data lines.
    def setData(self, value: int) -> None:
        self._port.data = value

    def getData(self) -> int:
        """The data register read back: what was last written, on most ports."""
        return self._port.data

    def PPWDATA(self, value: int) -> None:
        self._port.data = value

    def PPRDATA(self) -> int:
        return self._port.data

    def setDataDir(self, out: object) -> None:
        """The data lines as outputs (out true) or as inputs, on a bidirectional port.

        As inputs, getData() reads what an outside circuit drives on them (on the
        virtual port, what lptsim inputs or lptboard's switches drive), and
        setData() keeps its value for when they are outputs again. A port that
        cannot raises PortError (reason "not-supported").
        """
        control = self._port.control
        self._port.control = control & ~DIRECTION_BIT if out else control | DIRECTION_BIT

    # The control lines, by level.
    def _control_line(self, name: str, level: object) -> None:
        if level:
            self._port.set(name)
        else:
            self._port.clear(name)

    def setDataStrobe(self, level: object) -> None:
        self._control_line("STROBE", level)

    def setAutoFeed(self, level: object) -> None:
        self._control_line("AUTOFEED", level)

    def setInitOut(self, level: object) -> None:
        self._control_line("INIT", level)

    def setSelect(self, level: object) -> None:
        self._control_line("SELECT-IN", level)

    def PPRCONTROL(self) -> int:
        return self._port.control

    def PPWCONTROL(self, value: int) -> None:
        self._port.control = value

    def PPFCONTROL(self, mask: int, value: int) -> None:
        """The control register's bits in mask replaced as the kernel's frob does."""
        self._port.control = (self._port.control & ~mask ^ value) & 0xFF

    # The status lines.
    def PPRSTATUS(self) -> int:
        return self._port.status

    def _status_bit(self, name: str) -> bool:
        line = line_named(name)
        return bool(self._port.status >> line.bit & 1)

    def getInError(self) -> bool:
        return self._status_bit("ERROR")

    def getInSelected(self) -> bool:
        return self._status_bit("SELECT")

    def getInPaperOut(self) -> bool:
        return self._status_bit("PAPER-OUT")

    def getInAcknowledge(self) -> bool:
        return self._status_bit("ACK")

    def getInBusy(self) -> bool:
        """True when BUSY is high: its status bit reads inverted."""
        return self._port["BUSY"]

    def __repr__(self) -> str:
        return f"<lptport.Parallel {self._port!r}>"
