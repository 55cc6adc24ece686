# SPDX-License-Identifier: MIT
"""Where the module takes the port library from: full paths only, never the
current folder, and a PortError that names the file and what to do."""

import os
import shutil

import pytest

from conftest import FAKE, FAKE_WITHOUT_PORTIN, python
from lptport import _library

SOURCE_TREE = "/home/u/lptpanel/python/lptport"


@pytest.mark.parametrize(
    "ld_library_path,package,interpreter,folders",
    [
        # The cases of the programs' own search, the module run from a source tree.
        ("", SOURCE_TREE, "/opt/lptpanel/bin/python3", ["/opt/lptpanel/lib/lptpanel"]),
        (
            "/usr/local/lib:",
            SOURCE_TREE,
            "/opt/lptpanel/bin/python3",
            ["/usr/local/lib", "/opt/lptpanel/lib/lptpanel"],
        ),
        (
            ":.:lib::./x:/a;b;/c:",
            SOURCE_TREE,
            "/opt/lptpanel/bin/python3",
            ["/a", "/c", "/opt/lptpanel/lib/lptpanel"],
        ),
        ("/a", SOURCE_TREE, "", ["/a"]),
        # Installed: its own installation first, once.
        (
            "",
            "/usr/lib/python3/dist-packages/lptport",
            "/usr/bin/python3.11",
            ["/usr/lib/lptpanel"],
        ),
        (
            "/a",
            "/usr/local/lib/python3.11/site-packages/lptport",
            "/usr/bin/python3.11",
            ["/usr/local/lib/lptpanel", "/a", "/usr/lib/lptpanel"],
        ),
        (
            "",
            "/home/u/venv/lib64/python3.11/site-packages/lptport/",
            "/usr/bin/python3.11",
            ["/home/u/venv/lib/lptpanel", "/usr/lib/lptpanel"],
        ),
        ("", "/lib/python3/dist-packages/lptport", "", ["/lib/lptpanel"]),
        ("", "/usr/lib/python2.7/dist-packages/lptport", "", []),
    ],
)
def test_folders_are_its_installation_then_the_absolute_ones_then_the_interpreters(
    ld_library_path, package, interpreter, folders
):
    assert _library.posix_folders(ld_library_path, package, interpreter) == folders
    candidates = _library.library_candidates(
        True, {"LD_LIBRARY_PATH": ld_library_path}, package, interpreter, windows=False
    )
    assert candidates == [os.path.join(folder, "virtual", "libio.so") for folder in folders]


@pytest.mark.parametrize(
    "virtual,package,interpreter,files",
    [
        (
            False,
            "C:\\Python311\\Lib\\site-packages\\lptport",
            "C:\\Python311\\python.exe",
            [
                "C:\\Python311\\Lib\\site-packages\\lptport\\io.dll",
                "C:\\Python311\\io.dll",
                "C:\\Windows\\SysWOW64\\io.dll",
            ],
        ),
        (
            True,
            "C:\\Python311\\Lib\\site-packages\\lptport",
            "C:\\Python311\\python.exe",
            [
                "C:\\Python311\\Lib\\site-packages\\lptport\\virtual\\io.dll",
                "C:\\Python311\\virtual\\io.dll",
            ],
        ),
        (False, "lptport", "\\python.exe", ["C:\\Windows\\SysWOW64\\io.dll"]),
    ],
)
def test_windows_takes_the_package_then_pythons_then_the_system_folder(
    virtual, package, interpreter, files
):
    candidates = _library.library_candidates(
        virtual, {}, package, interpreter, lambda: "C:\\Windows\\SysWOW64", windows=True
    )
    assert candidates == files


PLANTED = """
import lptport
try:
    lptport.Port()
    print("opened")
except lptport.PortError as error:
    print(error.reason)
    print(error)
print("PLANTED" if "{planted}" in open("/proc/self/maps").read() else "clean")
"""


@pytest.mark.parametrize("ld_library_path", ["", ".", "::lib:", "./virtual"])
def test_a_library_in_the_current_folder_is_never_loaded(tmp_path, ld_library_path):
    os.makedirs(tmp_path / "lib" / "virtual")
    for folder in ("", "lib", "virtual", "lib/virtual"):
        os.makedirs(tmp_path / folder, exist_ok=True)
        shutil.copy(FAKE, tmp_path / folder / "libio.so")
    result = python(
        PLANTED.format(planted=str(tmp_path)),
        {"LD_LIBRARY_PATH": ld_library_path, "LANGUAGE": "en", "PATH": os.environ["PATH"]},
        cwd=tmp_path,
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[-1] == "clean", result.stdout


@pytest.mark.parametrize(
    "library,reason,words",
    [
        (
            "libio.so",
            "library-missing",
            "names the port library libio.so, which is not a full path",
        ),
        (
            "/nowhere/libio.so",
            "library-missing",
            "the port library /nowhere/libio.so could not be loaded",
        ),
        (__file__, "library-missing", "could not be loaded"),
        (FAKE_WITHOUT_PORTIN, "entry-point-missing", "has no entry point PortIn"),
    ],
)
def test_a_library_that_cannot_serve_raises_a_port_error_naming_it(library, reason, words):
    import lptport

    with pytest.raises(lptport.PortError) as caught:
        lptport.Port(library=library)
    assert caught.value.reason == reason
    assert words in str(caught.value)
    assert "LPTPORT_LIBRARY" in str(caught.value)
    assert isinstance(caught.value, OSError)


def test_none_found_lists_the_folders_searched(monkeypatch):
    monkeypatch.setenv("LD_LIBRARY_PATH", "/nowhere/a:/nowhere/b")
    with pytest.raises(_library.PortError) as caught:
        _library.find_library(True, os.environ)
    assert caught.value.reason == "library-missing"
    assert "virtual/libio.so is in none of the folders searched" in str(caught.value)
    assert "/nowhere/a/virtual, /nowhere/b/virtual" in str(caught.value)


def test_a_dll_of_the_other_bitness_says_which_python_and_io_dll_fit():
    error = OSError("[WinError 193] %1 is not a valid Win32 application")
    error.winerror = 193
    message = str(_library._load_failure("C:\\Windows\\SysWOW64\\io.dll", error))
    assert "C:\\Windows\\SysWOW64\\io.dll could not be loaded" in message
    assert "a 32-bit Python and a 32-bit io.dll (lptpanel ships no 64-bit io.dll)" in message
