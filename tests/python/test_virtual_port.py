# SPDX-License-Identifier: MIT
"""The module on lptpanel's virtual port, seen and driven by lptsim."""

import os
import threading

import pytest

import lptport
from conftest import LPTSIM, RUNTIME, VIRTUAL_LIBRARY, lptsim, python, run


def registers() -> dict[str, int]:
    """lptsim's view: {"data": 165, "status": 120, "control": 12}."""
    shown = {}
    for line in lptsim().splitlines()[:3]:
        name, value, _ = line.split()
        shown[name] = int(value)
    return shown


def test_writes_land_on_the_virtual_port_and_status_set_there_is_read(virtual_port):
    virtual_port.data = 0xA5
    virtual_port.set("STROBE")
    virtual_port.clear("INIT")
    lptsim("status", "00111000")
    assert registers() == {"data": 0xA5, "status": 0x38, "control": 0x08}
    assert (virtual_port.status, virtual_port["BUSY"], virtual_port["ACK"]) == (0x38, True, False)
    assert virtual_port.data == 0xA5


def run_beside(command: list[str]) -> threading.Thread:
    """Runs a program in a thread, beside the test; join() it and check .failure."""

    def target():
        try:
            run(command)
        except BaseException as error:  # shown by the test that joins
            thread.failure = error

    thread = threading.Thread(target=target)
    thread.failure = None
    thread.start()
    return thread


def test_wait_sees_a_line_that_lptsim_changes(virtual_port):
    beside = run_beside([LPTSIM, "status", "00111000"])
    assert virtual_port.wait("pin 10", "low", timeout=60)
    beside.join()
    assert beside.failure is None, beside.failure


def test_a_watch_sees_the_change_that_lptsim_makes(virtual_port):
    changes = virtual_port.watch(every=0.001)
    assert next(changes).changed == ()
    beside = run_beside([LPTSIM, "status", "01101000"])
    change = next(changes)
    beside.join()
    assert beside.failure is None, beside.failure
    assert (change.value, change.changed, change.levels["SELECT"]) == (0x68, ("SELECT",), False)


def test_parallel_drives_the_virtual_port(monkeypatch):
    lptsim("reset")
    monkeypatch.setenv("LPTPORT_LIBRARY", VIRTUAL_LIBRARY)
    with lptport.Parallel() as port:
        port.setData(0x55)
        port.setDataStrobe(0)
        lptsim("status", "0x40")
        assert (port.getData(), port.getInAcknowledge(), port.getInBusy()) == (0x55, True, True)
    assert registers() == {"data": 0x55, "status": 0x40, "control": 0x0D}


def test_the_virtual_ports_data_lines_turn_into_inputs_and_back(monkeypatch):
    lptsim("reset")
    monkeypatch.setenv("LPTPORT_LIBRARY", VIRTUAL_LIBRARY)
    with lptport.Parallel() as port:
        port.setData(0x55)
        port.setDataDir(False)
        assert (port.PPRCONTROL(), port.getData()) == (0x2C, 0xFF)  # nothing drives them
        lptsim("inputs", "00111100")
        assert port.getData() == 0x3C
        port.setData(0x0F)  # kept for when they are outputs again
        assert port.getData() == 0x3C
        assert registers()["data"] == 0x0F
        port.setDataDir(True)
        assert (port.PPRCONTROL(), port.getData()) == (0x0C, 0x0F)


def test_a_port_reads_the_data_lines_that_lptsim_drives_as_inputs(virtual_port):
    virtual_port.data = 0xA5
    lptsim("inputs", "0x81")
    assert virtual_port.data == 0xA5  # outputs: the port drives its own
    virtual_port.control |= 0x20
    assert (virtual_port.data, virtual_port["D7"], virtual_port["D1"]) == (0x81, True, False)
    assert "inputs   129  10000001" in lptsim()
    lptsim("inputs", "0")
    assert virtual_port.levels("data") == {f"D{bit}": False for bit in range(8)}
    virtual_port.control &= ~0x20
    assert virtual_port.data == 0xA5


def test_the_virtual_port_is_the_first_port_only():
    with pytest.raises(lptport.PortError) as caught:
        lptport.Port(1, virtual=True, library=VIRTUAL_LIBRARY)
    assert caught.value.reason == "no-port"
    with pytest.raises(lptport.PortError) as caught:
        lptport.Port(address=0x278, virtual=True, library=VIRTUAL_LIBRARY)
    assert caught.value.reason == "not-a-register"
    assert "use 0x378, 0x379 or 0x37A" in str(caught.value)


MESSAGES = """
import lptport
try:
    lptport.Port(address=0x278)
except lptport.PortError as error:
    print(error)
port = lptport.Port()
try:
    port.set("ACK")
except ValueError as error:
    print(error)
"""


@pytest.mark.parametrize(
    "environment,library_words,module_words",
    [
        ({}, "el puerto paralelo virtual", "ACK es una línea de estado"),
        ({"LANG": "C.UTF-8"}, "el puerto paralelo virtual", "ACK es una línea de estado"),
        ({"LANG": "en_GB.UTF-8"}, "the virtual parallel port", "ACK is a status line"),
        (
            {"LANGUAGE": "fr:en", "LANG": "es_ES.UTF-8"},
            "the virtual parallel port",
            "ACK is a status line",
        ),
    ],
)
def test_messages_are_in_the_users_language_from_lptpanels_catalogs(
    environment, library_words, module_words
):
    result = python(
        MESSAGES,
        {
            **environment,
            "LPTPORT_VIRTUAL": "1",
            "LPTPORT_LIBRARY": VIRTUAL_LIBRARY,
            "XDG_RUNTIME_DIR": RUNTIME,
            "PATH": os.environ["PATH"],
        },
    )
    assert result.returncode == 0, result.stderr
    library_message, module_message = result.stdout.splitlines()
    assert library_words in library_message
    assert module_words in module_message
