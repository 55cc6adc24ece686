# SPDX-License-Identifier: MIT
"""The Python module on the guest's emulated port, run as a member of group lp.

Prints one TAP line per check. QEMU's port sets its status to 11011000 when
INIT goes low, and clears BUSY when STROBE is driven (its line low).
Usage: python3 -S guest_python_checks.py MODULE_FOLDER [PULSES]
"""

import statistics
import sys
import time

sys.path.insert(0, sys.argv[1])
import lptport  # noqa: E402
from lptport import _library  # noqa: E402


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

# How long a 5 ms trigger code stays on the lines: from the start of the write
# of the code to the start of the write that puts the lines back, each write
# taking as long. Figures, never checks.
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
starts = []
write = _library.Library.write


def timed_write(self, address, value):
    starts.append(time.perf_counter())
    write(self, address, value)


_library.Library.write = timed_write
holds = []
for _ in range(rounds):
    starts.clear()
    port.pulse(0x11, 0.005)
    holds.append((starts[1] - starts[0]) * 1000)
_library.Library.write = write
print(
    f"# python pulse 5 ms on the real port: median {statistics.median(holds):.3f} ms, "
    f"min {min(holds):.3f}, max {max(holds):.3f} over {rounds}"
)

calls = 2000 if rounds > 20 else 200
began = time.perf_counter()
for value in range(calls):
    port.data = value & 0xFF
per_call = (time.perf_counter() - began) / calls * 1e9
print(f"# python data = x on the real port: {per_call:.0f} ns a call over {calls}")
port.data = 0xA5
