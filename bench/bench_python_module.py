# SPDX-License-Identifier: MIT
"""The Python module's figures on the virtual port: one data = x, one raw
ctypes call of PortOut, and how long pulse(code, 0.005) holds the code.

Usage: bench_python_module.py MODULE_FOLDER VIRTUAL_LIBRARY ROUNDS
Prints "name value" lines; scripts/bench-python puts them against C.
"""

import ctypes
import statistics
import sys
import tempfile
import time
import os

os.environ["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="lptpanel-bench-", dir="/tmp")
sys.path.insert(0, sys.argv[1])
import lptport  # noqa: E402
from lptport import _library  # noqa: E402

library_path, rounds = sys.argv[2], int(sys.argv[3])
port = lptport.Port(virtual=True, library=library_path)


def per_call_ns(call, calls=20000):
    best = []
    for _ in range(rounds):
        began = time.perf_counter_ns()
        for value in range(calls):
            call(value & 0xFF)
        best.append((time.perf_counter_ns() - began) / calls)
    return statistics.median(best)


def write_data(value):
    port.data = value


raw = ctypes.CDLL(library_path)
raw.PortOut.argtypes, raw.PortOut.restype = (ctypes.c_uint16, ctypes.c_uint8), None
print(f"module_data_write_ns {per_call_ns(write_data):.1f}")
print(f"ctypes_port_out_ns {per_call_ns(lambda value: raw.PortOut(0x378, value)):.1f}")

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
print(f"pulse_hold_ms_p99 {holds[int(len(holds) * 0.99) - 1]:.3f}")
print(f"pulses {len(holds)}")
