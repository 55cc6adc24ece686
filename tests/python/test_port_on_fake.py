# SPDX-License-Identifier: MIT
"""Port and Parallel against the recording fake library: what reaches the port."""

import errno
import os
import threading

import pytest

import lptport
from conftest import FAKE
from lptport.parallel import _port_argument

DATA, STATUS, CONTROL = 0x378, 0x379, 0x37A


def test_opening_reads_the_status_once_so_that_a_port_that_fails_says_so_there(fake):
    lptport.Port(library=FAKE)
    assert fake.calls() == [("i", STATUS, 0)]
    fake.fail("No parallel port: the kernel found none", "no-port")
    with pytest.raises(lptport.PortError) as caught:
        lptport.Port(library=FAKE)
    assert (str(caught.value), caught.value.reason, caught.value.errno) == (
        "No parallel port: the kernel found none",
        "no-port",
        errno.ENODEV,
    )


def test_a_port_by_number_is_at_the_base_the_kernel_gives_it(fake, tmp_path, monkeypatch):
    os.makedirs(tmp_path / "parport1")
    (tmp_path / "parport1" / "base-addr").write_text("632\t1656\n")
    monkeypatch.setattr(lptport._port, "PARPORT_TABLE", str(tmp_path))
    port = lptport.Port(1, library=FAKE)
    port.data = 1
    assert (port.address, fake.calls()) == (632, [("i", 633, 0), ("o", 632, 1)])
    with pytest.raises(lptport.PortError) as caught:
        lptport.Port(2, library=FAKE)
    assert caught.value.reason == "no-port" and "parallel port 2: there is no such port" in str(
        caught.value
    )


def test_registers_are_read_and_written_at_their_addresses(fake, fake_port):
    fake.queue(0xA5, 0x78, 0x0C)
    assert (fake_port.data, fake_port.status, fake_port.control) == (0xA5, 0x78, 0x0C)
    fake_port.data = "10100101"
    fake_port.data = 7
    fake_port.control = "0x0D"
    assert fake.calls() == [
        ("i", DATA, 0xA5),
        ("i", STATUS, 0x78),
        ("i", CONTROL, 0x0C),
        ("o", DATA, 0xA5),
        ("o", DATA, 7),
        ("o", CONTROL, 0x0D),
    ]


@pytest.mark.parametrize(
    "action,lines,reads,writes",
    [
        # (method, lines, what the data then control registers read, what is written)
        ("set", ("D3",), (0x01,), [(DATA, 0x09)]),
        ("clear", ("d0", "pin 9"), (0x81,), [(DATA, 0x00)]),
        ("toggle", ("D0", "D1"), (0x01,), [(DATA, 0x02)]),
        ("set", ("STROBE", "INIT"), (0x09,), [(CONTROL, 0x0C)]),
        ("clear", ("STROBE", "SELECT-IN", "AUTOFEED"), (0x0C,), [(CONTROL, 0x0F)]),
        ("toggle", ("D7", "INIT"), (0x00, 0x0C), [(DATA, 0x80), (CONTROL, 0x08)]),
    ],
)
def test_set_clear_and_toggle_read_each_register_once_and_write_it_once(
    fake, fake_port, action, lines, reads, writes
):
    fake.queue(*reads)
    getattr(fake_port, action)(*lines)
    assert fake.writes() == writes
    assert len(fake.calls()) == len(reads) + len(writes)


def test_a_status_line_is_not_driven_and_nothing_is_written(fake, fake_port):
    with pytest.raises(ValueError, match="BUSY is a status line, which only the outside drives"):
        fake_port.set("D0", "busy")
    assert fake.calls() == []


def test_lines_read_as_levels(fake, fake_port):
    fake.set_status(0x78)
    assert (fake_port["BUSY"], fake_port["ERROR"], fake_port["STROBE"]) == (True, True, True)
    assert fake_port.levels() == {
        "ERROR": True,
        "SELECT": True,
        "PAPER-OUT": True,
        "ACK": True,
        "BUSY": True,
    }
    fake.set_status(0xF1)
    assert (fake_port["BUSY"], fake_port["ERROR"], fake_port["STROBE"]) == (False, False, False)


@pytest.mark.parametrize(
    "value,read,writes",
    [
        ("0xFF", 0x05, [(DATA, 0xFF), (DATA, 0x05)]),
        (9, 0x05, [(DATA, 0x09), (DATA, 0x05)]),
        ("strobe", 0x0C, [(CONTROL, 0x0D), (CONTROL, 0x0C)]),
        ("pin 9", 0x01, [(DATA, 0x81), (DATA, 0x01)]),
    ],
)
def test_a_pulse_puts_back_what_the_lines_had(fake, fake_port, value, read, writes):
    fake.queue(read)
    fake_port.pulse(value, 0)
    assert fake.writes() == writes


def test_a_pulse_of_a_status_line_or_no_byte_is_refused(fake, fake_port):
    with pytest.raises(ValueError, match="ACK is a status line"):
        fake_port.pulse("ack", 0)
    with pytest.raises(ValueError, match="is no line of the parallel port"):
        fake_port.pulse("0x100", 0)
    with pytest.raises(ValueError, match="is no byte"):
        fake_port.pulse(256, 0)
    assert fake.calls() == []


def test_a_failure_carries_the_librarys_sentence_made_printable_and_its_reason(fake, fake_port):
    fake.fail("Cannot claim /dev/parport0: port busy\x1b[2J", "busy")
    with pytest.raises(lptport.PortError) as caught:
        fake_port.status
    assert str(caught.value) == "Cannot claim /dev/parport0: port busy\\x1B[2J"
    assert (caught.value.reason, caught.value.errno) == ("busy", errno.EBUSY)
    fake.fail(None)
    assert fake_port.status == 0


def test_closing_with_reset_writes_0_and_ends_the_ports_use(fake):
    with lptport.Port(library=FAKE, reset_on_close=True) as port:
        port.data = 9
    assert fake.writes() == [(DATA, 9), (DATA, 0)]
    with pytest.raises(ValueError, match="The port is closed"):
        port.data = 1
    assert port.closed and len(fake.writes()) == 2


def test_wait_ends_on_the_level_or_the_change_and_says_false_at_its_timeout(fake, fake_port):
    fake.set_status(0x78)
    assert fake_port.wait("ACK", "high", timeout=0)
    assert not fake_port.wait("ACK", "low", timeout=0)
    fake.queue(0x78, 0x78, 0x38)
    assert fake_port.wait("ACK", "change", timeout=60)
    with pytest.raises(ValueError, match="until='up' is none of"):
        fake_port.wait("ACK", "up")
    with pytest.raises(ValueError, match="shorter than the shortest interval"):
        fake_port.wait("ACK", "low", every=0.0001)


def test_a_watch_gives_the_state_first_then_each_change_with_the_lines_that_changed(
    fake, fake_port
):
    fake.queue(0x78, 0x78, 0x7F, 0x70)  # bits 0-2 are no lines: no change
    fake.set_status(0xF0)
    changes = fake_port.watch(every=0.001)
    first, second, third = next(changes), next(changes), next(changes)
    assert (first.register, first.value, first.changed) == ("status", 0x78, ())
    assert (second.value, second.changed) == (0x70, ("ERROR",))
    assert (third.value, third.changed, third.levels["BUSY"]) == (0xF0, ("BUSY",), False)
    assert first.time <= second.time <= third.time and first.time.tzinfo is not None


@pytest.fixture
def parallel(monkeypatch):
    monkeypatch.setenv("LPTPORT_LIBRARY", FAKE)
    return lptport.Parallel(0)


@pytest.mark.parametrize(
    "call,reads,result,writes",
    [
        (("setData", 0x55), (), None, [(DATA, 0x55)]),
        (("getData",), (0x42,), 0x42, []),
        (("PPRDATA",), (0x42,), 0x42, []),
        (("PPRSTATUS",), (0x78,), 0x78, []),
        (("getInBusy",), (0x78,), True, []),
        (("getInBusy",), (0xF8,), False, []),
        (("getInError",), (0x08,), True, []),
        (("getInSelected",), (0xEF,), False, []),
        (("getInPaperOut",), (0x20,), True, []),
        (("getInAcknowledge",), (0x40,), True, []),
        (("setDataStrobe", 1), (0x0D,), None, [(CONTROL, 0x0C)]),
        (("setDataStrobe", 0), (0x0C,), None, [(CONTROL, 0x0D)]),
        (("setAutoFeed", True), (0x0E,), None, [(CONTROL, 0x0C)]),
        (("setInitOut", 0), (0x0C,), None, [(CONTROL, 0x08)]),
        (("setSelect", 1), (0x0C,), None, [(CONTROL, 0x04)]),
        (("PPWCONTROL", 0x05), (), None, [(CONTROL, 0x05)]),
        (("PPFCONTROL", 0x03, 0x01), (0x0E,), None, [(CONTROL, 0x0D)]),
        (("setDataDir", True), (0x2C,), None, [(CONTROL, 0x0C)]),
        (("setDataDir", 0), (0x0C,), None, [(CONTROL, 0x2C)]),
    ],
)
def test_parallel_keeps_pyparallels_meanings(fake, parallel, call, reads, result, writes):
    fake.reset()
    fake.queue(*reads)
    assert getattr(parallel, call[0])(*call[1:]) == result
    assert fake.writes() == writes


def test_a_port_that_cannot_turn_its_data_lines_says_why(fake, parallel):
    fake.fail("Cannot turn the data lines of /dev/parport0 into inputs", "not-supported")
    with pytest.raises(lptport.PortError) as caught:
        parallel.setDataDir(False)
    assert caught.value.reason == "not-supported"


@pytest.mark.parametrize(
    "argument,number,address",
    [(0, 0, None), (2, 2, None), ("/dev/parport1", 1, None), ("LPT2", 1, None), (0x278, 0, 0x278)],
)
def test_parallel_takes_a_number_a_device_or_a_base_address(argument, number, address):
    assert _port_argument(argument) == (number, address)


@pytest.mark.parametrize(
    "argument", ["/dev/lp0", "parport0", "/dev/parport", "LPT0", "/dev/parport0 "]
)
def test_parallel_refuses_what_names_no_port(argument):
    with pytest.raises(ValueError, match="is no parallel port: give a port number"):
        _port_argument(argument)


def test_calls_from_threads_take_turns(fake, fake_port):
    def write(value):
        for _ in range(200):
            fake_port.data = value

    threads = [threading.Thread(target=write, args=(value,)) for value in (1, 2, 3, 4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert sorted(value for _, value in fake.writes()) == sorted([1, 2, 3, 4] * 200)
