# SPDX-License-Identifier: MIT
"""The Python module on the guest's emulated port, run as a member of group lp.

Prints one TAP line per check. QEMU's port sets its status to 11011000 when
INIT goes low, and clears BUSY when STROBE is driven (its line low).
Usage: python3 -S guest_python_checks.py MODULE_FOLDER
"""

import os
import sys

sys.path.insert(0, sys.argv[1])
import lptport  # noqa: E402


def expect(what, got, wanted):
    print(
        f"{'ok' if got == wanted else 'not ok'} - python: {what}"
        + ("" if got == wanted else f": got {got!r}, wanted {wanted!r}")
    )


port = lptport.Port()
expect(
    "the module takes the port library of its own installation",
    port.library_file,
    "/opt/lptpanel/lib/lptpanel/libio.so",
)
port.data = 0xA5
expect("data reads back the byte written", port.data, 0xA5)
port.clear("INIT")
port.set("INIT")
expect("INIT low then high: QEMU's port answers 11011000", port.status, 0b11011000)
expect("levels by name", (port["BUSY"], port["ACK"], port["pin 15"]), (False, True, True))
parallel = lptport.Parallel("/dev/parport0")
parallel.setDataStrobe(0)
expect("pyparallel's setDataStrobe(0) drives STROBE's bit", port.control & 1, 1)
expect("pyparallel's getInBusy() sees BUSY high", parallel.getInBusy(), True)
parallel.setDataStrobe(1)
expect("setDataStrobe(1) lets STROBE's line go high again", port.control & 1, 0)
expect("data survives the control writes", parallel.getData(), 0xA5)
parallel.setDataDir(False)
expect(
    "setDataDir(False): the data lines read what drives them, nothing here",
    parallel.getData(),
    0xFF,
)
parallel.setDataDir(True)
expect("setDataDir(True): outputs again, with their byte", parallel.getData(), 0xA5)

# Another program asks for the port while this script has it claimed: it takes
# its turn, and the script's next call takes the port back and sees its byte.
lptport_program = "/opt/lptpanel/bin/lptport"
if os.path.exists(lptport_program):
    status = os.spawnv(os.P_WAIT, lptport_program, ["lptport", "write", "0x3C"])
    expect("lptport writes while this script has the port", status, 0)
    expect("the script takes its turn back and reads what lptport wrote", port.data, 0x3C)
    port.data = 0xA5
    expect("and writes again", port.data, 0xA5)
