# SPDX-License-Identifier: MIT
"""lptport: a PC's parallel port from Python, through lptpanel's port library.

Reaches the real port without root (the kernel's ppdev device, for a member
of group lp) and lptpanel's virtual port, which lptsim and lptboard show::

    import lptport

    with lptport.Port(virtual=True, reset_on_close=True) as port:
        port.data = 0b00000101           # D0 and D2 high
        port.set("D7")                   # one line, the others kept
        port.pulse(17, 0.005)            # a trigger code held 5 ms
        if port.wait("ACK", "low", timeout=10):
            print("pressed")
        print(port["BUSY"], port.status)

lptport.Parallel has pyparallel's methods, for scripts written for it.
Failures raise lptport.PortError, an OSError, with the port library's message
in the user's language and a stable reason.
"""

from lptport._errors import PortError
from lptport._lines import LINES, Line, line_named
from lptport._port import Change, Port, byte_value
from lptport.parallel import Parallel

__all__ = ["Change", "LINES", "Line", "Parallel", "Port", "PortError", "byte_value", "line_named"]
__version__ = "0.1.0"
