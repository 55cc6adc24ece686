# SPDX-License-Identifier: MIT
"""The Python module's figures: one data = x, one bare ctypes call of PortOut,
and how long pulse(code, 0.005) holds the code.

Usage: bench_python_module.py MODULE_FOLDER LIBRARY|real ROUNDS [CALLS]
LIBRARY is the virtual port's library, on a port of this run's own; real is
the first real port, through the library the module finds. Prints "name
value" lines; scripts/bench-python and the test guest put them against C.
"""

import ctypes
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[1])
import lptport  # noqa: E402
from lptport import _library  # noqa: E402

which, rounds = sys.argv[2], int(sys.argv[3])
calls = int(sys.argv[4]) if len(sys.argv) > 4 else 20000
if which == "real":
    port = lptport.Port()
else:
    os.environ["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="lptpanel-bench-", dir="/tmp")
    port = lptport.Port(virtual=True, library=which)
kept = port.data


def per_call_ns(call):
    each = []
    for _ in range(rounds):
        began = time.perf_counter_ns()
        for value in range(calls):
            call(value & 0xFF)
        each.append((time.perf_counter_ns() - began) / calls)
    return statistics.median(each)


def write_data(value):
    port.data = value


raw = ctypes.CDLL(port.library_file)
raw.PortOut.argtypes, raw.PortOut.restype = (ctypes.c_uint16, ctypes.c_uint8), None
print(f"module_data_write_ns {per_call_ns(write_data):.1f}")
print(f"ctypes_port_out_ns {per_call_ns(lambda value: raw.PortOut(port.address, value)):.1f}")

# The hold, from the start of the write of the code to the start of the write
# that puts the lines back: both take as long, so the lines show the code as long.
starts = []
write = _library.Library.write


def timed_write(self, address, value):
    starts.append(time.perf_counter())
    write(self, address, value)


_library.Library.write = timed_write
holds = []
for _ in range(rounds * 20):
    starts.clear()
    port.pulse(0x11, 0.005)
    holds.append((starts[1] - starts[0]) * 1000)
_library.Library.write = write
holds.sort()
print(f"pulse_hold_ms_median {statistics.median(holds):.3f}")
print(f"pulse_hold_ms_min {holds[0]:.3f}")
print(f"pulse_hold_ms_max {holds[-1]:.3f}")
print(f"pulse_hold_ms_p99 {holds[max(int(len(holds) * 0.99) - 1, 0)]:.3f}")
print(f"pulses {len(holds)}")
port.data = kept
