# SPDX-License-Identifier: MIT
"""What the module's tests share: the build's libraries and programs, a private
virtual port, and the recording fake library's controls."""

from __future__ import annotations

import ctypes
import os
import subprocess
import sys
import tempfile

import pytest

BUILD = os.environ.get("LPTPORT_TEST_BUILD", "")
FAKE = os.environ.get("LPTPORT_TEST_FAKE", "")
if not (BUILD and FAKE):
    raise RuntimeError("LPTPORT_TEST_BUILD and LPTPORT_TEST_FAKE name the build: run through ctest")

REAL_LIBRARY = os.path.join(BUILD, "lib", "lptpanel", "libio.so")
VIRTUAL_LIBRARY = os.path.join(BUILD, "lib", "lptpanel", "virtual", "libio.so")
LPTSIM = os.path.join(BUILD, "bin", "lptsim")
FAKE_WITHOUT_PORTIN = os.environ.get("LPTPORT_TEST_FAKE_WITHOUT_PORTIN", "")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODULE_FOLDER = os.path.join(SOURCE, "python")

# One virtual port for the whole run, private to it: the library finds its file
# once, on first use. Messages in English unless a test asks otherwise.
RUNTIME = tempfile.mkdtemp(prefix="lptport-test-")
os.environ["XDG_RUNTIME_DIR"] = RUNTIME
os.environ["LANGUAGE"] = "en"
for name in ("LPTPORT_LIBRARY", "LPTPORT_VIRTUAL"):
    os.environ.pop(name, None)


def run(command: list[str], **options) -> subprocess.CompletedProcess[str]:
    """Runs a program to its end; a failure fails the test with its output."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=60, **options)
    assert result.returncode == 0, f"{command} ended with {result.returncode}:\n{result.stderr}"
    return result


def lptsim(*arguments: str) -> str:
    return run([LPTSIM, *arguments]).stdout


def python(code: str, environment: dict[str, str], cwd: str | None = None):
    """Runs code in a fresh interpreter that imports the module from the source tree."""
    env = {**environment, "PYTHONPATH": MODULE_FOLDER}
    return subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, timeout=60, env=env, cwd=cwd
    )


class FakeCall(ctypes.Structure):
    _fields_ = [("operation", ctypes.c_char), ("port", ctypes.c_uint16), ("value", ctypes.c_uint8)]


class Fake:
    """The recording fake library, loaded as the module loads it: one state."""

    def __init__(self, path: str) -> None:
        self.path = path
        self._library = ctypes.CDLL(path)
        self._library.FakePortCallAt.restype = FakeCall
        self._library.FakePortCallAt.argtypes = (ctypes.c_size_t,)
        self._library.FakePortCallCount.restype = ctypes.c_size_t
        for name in ("FakePortSetStatus", "FakePortQueueStatus"):
            getattr(self._library, name).argtypes = (ctypes.c_uint8,)

    def reset(self) -> None:
        self._library.FakePortReset()

    def set_status(self, value: int) -> None:
        self._library.FakePortSetStatus(value)

    def queue(self, *values: int) -> None:
        for value in values:
            self._library.FakePortQueueStatus(value)

    def fail(self, message: str | None, reason: str | None = None) -> None:
        self._library.FakePortFailBecause(
            None if message is None else message.encode(), (reason or "").encode()
        )

    def calls(self) -> list[tuple[str, int, int]]:
        return [
            (call.operation.decode(), call.port, call.value)
            for call in map(self._library.FakePortCallAt, range(self._library.FakePortCallCount()))
        ]

    def writes(self) -> list[tuple[int, int]]:
        return [(port, value) for operation, port, value in self.calls() if operation == "o"]


@pytest.fixture
def fake():
    fake = Fake(FAKE)
    fake.reset()
    yield fake
    fake.fail(None)
    fake.reset()


@pytest.fixture
def fake_port(fake):
    import lptport

    port = lptport.Port(library=FAKE)
    fake.reset()  # forget the read that opening makes
    return port


@pytest.fixture
def virtual_port():
    import lptport

    lptsim("reset")
    with lptport.Port(virtual=True, library=VIRTUAL_LIBRARY) as port:
        yield port
