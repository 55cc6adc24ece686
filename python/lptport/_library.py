# SPDX-License-Identifier: MIT
"""Finding lptpanel's port library and binding its C interface with ctypes.

The library is loaded by its full path only, never by a bare name and never
from the current folder: a library planted there would run with the user's
rights. The folders searched, in order:

* on Linux and other POSIX systems: the lptpanel installation this module was
  installed into (PREFIX/lib/lptpanel for a module in
  PREFIX/lib/python3*/{dist,site}-packages), then each absolute folder of
  LD_LIBRARY_PATH (as lptpanel's programs read it: empty and relative entries
  left out), then the installation of the Python interpreter's real file
  (/usr/lib/lptpanel for /usr/bin/python3);
* on Windows: this package's own folder, then the folder of python.exe, then
  the system folder (SysWOW64 for a 32-bit Python on 64-bit Windows).

The virtual port's library is in the folder virtual/ below each of these (the
system folder aside). LPTPORT_LIBRARY, a full path, names the library outright.
"""

from __future__ import annotations

import ctypes
import ntpath
import os
import posixpath
import re
import struct
import sys
import threading
from dataclasses import dataclass
from typing import Callable, Mapping, Optional, Sequence, TypeVar

from lptport._errors import PortError
from lptport._messages import catalog, shown_text, translate

WINDOWS = sys.platform == "win32"
LIBRARY_NAME = "io.dll" if WINDOWS else "libio.so"
PRIVATE_LIBDIR = ("lib", "lptpanel")
VIRTUAL_FOLDER = "virtual"
LIBRARY_VARIABLE = "LPTPORT_LIBRARY"

_PACKAGE_FOLDER = os.path.dirname(os.path.abspath(__file__))


def module_prefix(package_folder: str) -> str | None:
    """The prefix a package folder is installed below, from its path.

    PREFIX for PREFIX/lib/python3/dist-packages/lptport or
    PREFIX/lib/python3.11/site-packages/lptport; None for any other place,
    such as a source tree.
    """
    parts = package_folder.rstrip("/").split("/")
    if (
        len(parts) >= 5
        and re.fullmatch(r"(site|dist)-packages", parts[-2])
        and re.fullmatch(r"python3(\.[0-9]+)?", parts[-3])
        and parts[-4] in ("lib", "lib64")
    ):
        return "/".join(parts[:-4]) or "/"
    return None


def posix_folders(ld_library_path: str, package_folder: str, interpreter_file: str) -> list[str]:
    """The folders that hold the real port's library, in the order searched."""
    folders: list[str] = []
    if (prefix := module_prefix(package_folder)) is not None:
        folders.append(posixpath.join(prefix, *PRIVATE_LIBDIR))
    folders += [entry for entry in re.split("[:;]", ld_library_path) if entry.startswith("/")]
    if interpreter_file.startswith("/"):
        prefix = posixpath.dirname(posixpath.dirname(interpreter_file))
        folders.append(posixpath.join(prefix, *PRIVATE_LIBDIR))
    unique: list[str] = []
    for folder in folders:
        folder = posixpath.normpath(folder)
        if folder not in unique:
            unique.append(folder)
    return unique


def windows_folders(package_folder: str, interpreter_file: str, system_folder: str) -> list[str]:
    folders = [package_folder]
    if interpreter_file:
        folders.append(ntpath.dirname(interpreter_file))
    if system_folder:
        folders.append(system_folder)
    # Only full paths with a drive or a share: "\\folder" would be on the current drive.
    return [folder for folder in folders if ntpath.isabs(folder) and ntpath.splitdrive(folder)[0]]


def _windows_system_folder() -> str:
    kernel32 = ctypes.windll.kernel32  # type: ignore[attr-defined]
    buffer = ctypes.create_unicode_buffer(32768)
    # A 32-bit process's system folder is SysWOW64; 0 where there is none.
    length = kernel32.GetSystemWow64DirectoryW(buffer, len(buffer))
    if length == 0:
        length = kernel32.GetSystemDirectoryW(buffer, len(buffer))
    return buffer.value if 0 < length < len(buffer) else ""


def library_candidates(
    virtual: bool,
    environment: Mapping[str, str],
    package_folder: str = _PACKAGE_FOLDER,
    interpreter_file: Optional[str] = None,
    system_folder: Optional[Callable[[], str]] = None,
    windows: bool = WINDOWS,
) -> list[str]:
    """The files tried, in order: a full path each."""
    if interpreter_file is None:
        interpreter_file = os.path.realpath(sys.executable) if sys.executable else ""
    if windows:
        folders = windows_folders(
            package_folder,
            interpreter_file,
            "" if virtual else (system_folder or _windows_system_folder)(),
        )
    else:
        folders = posix_folders(
            environment.get("LD_LIBRARY_PATH", ""), package_folder, interpreter_file
        )
    path = ntpath if windows else posixpath
    if virtual:
        folders = [path.join(folder, VIRTUAL_FOLDER) for folder in folders]
    return [path.join(folder, "io.dll" if windows else "libio.so") for folder in folders]


def installation_prefix(library_file: str) -> str:
    """The installation a port library belongs to, whose catalogs it uses.

    PREFIX for PREFIX/lib/lptpanel[/virtual]/libio.so, PREFIX for
    PREFIX\\[virtual\\]io.dll: the build tree is laid out the same way.
    """
    folder = os.path.dirname(library_file)
    if os.path.basename(folder) == VIRTUAL_FOLDER:
        folder = os.path.dirname(folder)
    if not WINDOWS:
        for part in reversed(PRIVATE_LIBDIR):
            if os.path.basename(folder) != part:
                return ""
            folder = os.path.dirname(folder)
    return folder


def _listed(files: Sequence[str]) -> str:
    folders = ", ".join(os.path.dirname(file) for file in files)
    return shown_text(folders) if folders else translate("no folder at all")


def find_library(virtual: bool, environment: Mapping[str, str] = os.environ) -> str:
    """The full path of the port library to load, or a PortError that says why none."""
    named = environment.get(LIBRARY_VARIABLE)
    if named:
        if not os.path.isabs(named):
            raise PortError(
                translate(
                    "Cannot reach the parallel port: %1 names the port library %2, which is not "
                    "a full path: name the library by its full path, such as %3",
                    LIBRARY_VARIABLE,
                    shown_text(named),
                    os.path.join(os.sep + os.path.join(*PRIVATE_LIBDIR), LIBRARY_NAME)
                    if not WINDOWS
                    else "C:\\lptpanel\\io.dll",
                ),
                "library-missing",
            )
        return named
    candidates = library_candidates(virtual, environment)
    for candidate in candidates:
        if os.path.isfile(candidate):
            return candidate
    name = os.path.join(VIRTUAL_FOLDER, LIBRARY_NAME) if virtual else LIBRARY_NAME
    raise PortError(
        translate(
            "Cannot reach the parallel port: the port library %1 is in none of the folders "
            "searched (%2): install lptpanel's port library, or name it by its full path in %3",
            name,
            _listed(candidates),
            LIBRARY_VARIABLE,
        ),
        "library-missing",
    )


def _load_failure(path: str, error: OSError) -> PortError:
    if getattr(error, "winerror", None) == 193:  # ERROR_BAD_EXE_FORMAT
        bits = struct.calcsize("P") * 8
        return PortError(
            translate(
                "Cannot reach the parallel port: the port library %1 could not be loaded: it is "
                "not a %2-bit DLL, and this Python is %2-bit: run the script with a 32-bit "
                "Python and a 32-bit io.dll (lptpanel ships no 64-bit io.dll), or with a %2-bit "
                "io.dll of your port card's",
                shown_text(path),
                bits,
            ),
            "library-missing",
        )
    return PortError(
        translate(
            "Cannot reach the parallel port: the port library %1 could not be loaded (%2): "
            "install lptpanel's port library, or name another by its full path in %3",
            shown_text(path),
            shown_text(str(error)),
            LIBRARY_VARIABLE,
        ),
        "library-missing",
    )


_Result = TypeVar("_Result")


@dataclass
class _EntryPoints:
    port_out: Callable[[int, int], None]
    port_in: Callable[[int], int]
    last_error: Callable[[], Optional[bytes]]
    last_reason: Optional[Callable[[], Optional[bytes]]]


def _bind(library: ctypes.CDLL, path: str) -> _EntryPoints:
    def entry(name: str, required: bool = True):  # type: ignore[no-untyped-def]
        try:
            return getattr(library, name)
        except AttributeError as error:
            if not required:
                return None
            raise PortError(
                translate(
                    "Cannot reach the parallel port: the port library %1 has no entry point %2 "
                    "(%3): it is not a port library with PortOut and PortIn: install lptpanel's "
                    "port library, or name another by its full path in %4",
                    shown_text(path),
                    name,
                    shown_text(str(error)),
                    LIBRARY_VARIABLE,
                ),
                "entry-point-missing",
            ) from None

    port_out, port_in = entry("PortOut"), entry("PortIn")
    last_error, last_reason = entry("PortLastError", False), entry("PortLastReason", False)
    port_out.argtypes, port_out.restype = (ctypes.c_uint16, ctypes.c_uint8), None
    port_in.argtypes, port_in.restype = (ctypes.c_uint16,), ctypes.c_uint8
    for text in (last_error, last_reason):
        if text is not None:
            text.argtypes, text.restype = (), ctypes.c_char_p
    return _EntryPoints(port_out, port_in, last_error or (lambda: None), last_reason)


class Library:
    """One loaded port library: calls from one thread at a time, failures raised."""

    def __init__(self, path: str) -> None:
        self.path = path
        self._lock = threading.Lock()
        try:
            if WINDOWS:
                self._entry = _bind(ctypes.WinDLL(path), path)  # type: ignore[attr-defined]
            else:
                self._entry = _bind(ctypes.CDLL(path), path)
        except OSError as error:
            if isinstance(error, PortError):
                raise
            raise _load_failure(path, error) from None
        self._cdecl_checked = not WINDOWS
        catalog.prefer(installation_prefix(path))

    def _failure(self) -> Optional[PortError]:
        message = self._entry.last_error()
        if not message:
            return None
        reason = self._entry.last_reason() if self._entry.last_reason else None
        return PortError(
            shown_text(message),
            shown_text(reason, 100) if reason else "port-reported",
        )

    def _call(self, call: Callable[[], _Result]) -> _Result:
        with self._lock:
            try:
                value = call()
            except OSError as error:  # on Windows, ctypes turns a crash into an OSError
                raise PortError(
                    translate(
                        "Cannot reach the parallel port: the port library %1 crashed (%2): "
                        "replace it with the io.dll that came with your port card",
                        shown_text(self.path),
                        shown_text(str(error)),
                    ),
                    "library-crashed",
                ) from None
            failure = self._failure()
        if failure:
            raise failure
        return value

    def _take_cdecl(self) -> None:
        """Binds the entry points as __cdecl, as some users' io.dll exports them."""
        self._entry = _bind(ctypes.CDLL(self.path), self.path)

    def check_calling_convention(self, address: int) -> None:
        """Reads a register once, as __stdcall, then as __cdecl if ctypes saw the stack off.

        A read changes no line, so the first call is safe to repeat.
        """
        if self._cdecl_checked:
            return
        try:
            self._entry.port_in(address)
        except ValueError:
            self._take_cdecl()
        self._cdecl_checked = True

    def write(self, address: int, value: int) -> None:
        def port_out() -> None:
            self._entry.port_out(address, value)

        self._call(port_out)

    def read(self, address: int) -> int:
        return self._call(lambda: self._entry.port_in(address))


# Messages before any library is loaded come from the installation of the
# module, or else of the interpreter.
for _prefix in (
    module_prefix(_PACKAGE_FOLDER),
    os.path.dirname(os.path.dirname(os.path.realpath(sys.executable or ""))),
):
    if _prefix and not WINDOWS:
        catalog.also(_prefix)

_loaded: dict[str, Library] = {}
_loading = threading.Lock()


def library_at(path: str) -> Library:
    """The library at path, loaded once for the process: the port is held per process."""
    with _loading:
        if path not in _loaded:
            _loaded[path] = Library(path)
        return _loaded[path]
