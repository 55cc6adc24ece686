# SPDX-License-Identifier: MIT
"""The module's messages: lptpanel's own catalogs, language and placeholders.

Messages are numbered-placeholder patterns ("%1 is ..."), looked up in the
same GNU .mo catalogs that lptpanel's programs and port libraries use, in the
language they choose: Spanish, or English where the environment asks for it.
"""

from __future__ import annotations

import gettext
import os
import re
import sys
import unicodedata
from typing import Callable, Optional

TEXT_DOMAIN = "lptpanel"
SPANISH, ENGLISH = "es", "en"

_Environment = Callable[[str], Optional[str]]


def _language_named(locale: str) -> str | None:
    language = re.split(r"[_.@]", locale, maxsplit=1)[0]
    return language if language in (SPANISH, ENGLISH) else None


def _listed_language(environment: _Environment) -> str | None:
    for entry in (environment("LANGUAGE") or "").split(":"):
        if language := _language_named(entry):
            return language
    return None


def locale_language(environment: _Environment) -> str | None:
    """The language the environment asks for, as lptpanel's programs read it.

    The first entry of LANGUAGE that is Spanish or English, else the locale of
    the first of LC_ALL, LC_MESSAGES and LANG that is set: English for an
    English one, Spanish for C, POSIX or any other; None when none is set.
    """
    if language := _listed_language(environment):
        return language
    for name in ("LC_ALL", "LC_MESSAGES", "LANG"):
        if locale := environment(name):
            if locale in ("C", "POSIX") or locale.startswith("C."):
                return SPANISH
            return _language_named(locale) or SPANISH
    return None


def _windows_display_language() -> str:
    import ctypes

    kernel32 = ctypes.windll.kernel32  # type: ignore[attr-defined]
    primary = kernel32.GetUserDefaultUILanguage() & 0x3FF
    return {0x0A: SPANISH, 0x09: ENGLISH}.get(primary, SPANISH)


def user_language() -> str:
    """The language of this process's messages: "es" or "en"."""
    if sys.platform == "win32":
        # Windows has no locale variables of its own: LANGUAGE, then the display language.
        return _listed_language(os.environ.get) or _windows_display_language()
    return locale_language(os.environ.get) or SPANISH


def catalog_file(prefix: str, language: str) -> str:
    return os.path.join(prefix, "share", "locale", language, "LC_MESSAGES", TEXT_DOMAIN + ".mo")


class _Catalog:
    """The catalog of the first prefix that has one, chosen on first use."""

    def __init__(self) -> None:
        self._prefixes: list[str] = []
        self._translations: gettext.NullTranslations | None = None

    def prefer(self, prefix: str) -> None:
        """Looks in prefix first: the installation a loaded port library belongs to."""
        if prefix and prefix not in self._prefixes[:1]:
            self._prefixes.insert(0, prefix)
            self._translations = None

    def also(self, prefix: str) -> None:
        if prefix and prefix not in self._prefixes:
            self._prefixes.append(prefix)
            self._translations = None

    def gettext(self, message: str) -> str:
        if self._translations is None:
            self._translations = gettext.NullTranslations()
            language = user_language()
            for prefix in self._prefixes:
                try:
                    with open(catalog_file(prefix, language), "rb") as file:
                        self._translations = gettext.GNUTranslations(file)
                    break
                except OSError:
                    continue
        return self._translations.gettext(message)


catalog = _Catalog()

_PLACEHOLDER = re.compile(r"%([0-9]{1,2})")


def translate(pattern: str, *values: object) -> str:
    """The pattern in the user's language, each %N replaced by the N-th value.

    A %N without its value stays as it is, as Qt's arg() leaves it. Values are
    put in once, left to right, so a value that holds "%2" is never replaced.
    """
    translated = catalog.gettext(pattern)

    def value(match: re.Match[str]) -> str:
        number = int(match.group(1))
        return str(values[number - 1]) if 1 <= number <= len(values) else match.group(0)

    return _PLACEHOLDER.sub(value, translated)


# Default-ignorable code points that are not format characters (Cf): a reader
# cannot see them either.
_IGNORABLE = (
    (0x034F, 0x034F),
    (0x115F, 0x1160),
    (0x17B4, 0x17B5),
    (0x180B, 0x180F),
    (0x2065, 0x2065),
    (0x3164, 0x3164),
    (0xFE00, 0xFE0F),
    (0xFFA0, 0xFFA0),
    (0xFFF0, 0xFFF8),
    (0x1BCA0, 0x1BCA3),
    (0x1D173, 0x1D17A),
    (0xE0000, 0xE0FFF),
)
_ESCAPES = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}

OUTSIDE_TEXT_LIMIT = 2000


def _invisible(character: str) -> bool:
    point = ord(character)
    if unicodedata.category(character) in ("Cc", "Cf", "Zl", "Zp", "Cs"):
        return True
    return any(first <= point <= last for first, last in _IGNORABLE)


def _escaped(character: str) -> str:
    point = ord(character)
    if character in _ESCAPES:
        return _ESCAPES[character]
    if 0xDC80 <= point <= 0xDCFF:  # a byte that was not UTF-8 (surrogateescape)
        return f"\\x{point - 0xDC00:02X}"
    if point < 0x80:
        return f"\\x{point:02X}"
    return f"\\u{point:04X}" if point <= 0xFFFF else f"\\U{point:08X}"


def shown_text(text: str | bytes, limit: int = OUTSIDE_TEXT_LIMIT) -> str:
    """Outside text made fit to stand in a message: printable, cut, marked "…".

    Controls, format characters, separators, invisible code points and bytes
    that are not UTF-8 become escapes (\\n, \\x1B, \\u202E), so that the text
    can neither drive a terminal nor hide what stands around it. At most limit
    bytes of UTF-8 are kept.
    """
    if isinstance(text, bytes):
        text = text.decode("utf-8", "surrogateescape")
    pieces: list[str] = []
    size = 0
    for character in text:
        piece = _escaped(character) if _invisible(character) else character
        piece_size = len(piece.encode("utf-8"))
        if size + piece_size > limit:
            return "".join(pieces) + "…"
        pieces.append(piece)
        size += piece_size
    return "".join(pieces)
