# SPDX-License-Identifier: MIT
"""PortError: every failure to reach the port, with a stable reason."""

from __future__ import annotations

import errno

# The errno each reason stands nearest to, so that an OSError handler that
# looks at errno reads something sensible.
_ERRNO = {
    "permission": errno.EACCES,
    "busy": errno.EBUSY,
    "no-port": errno.ENODEV,
    "not-a-register": errno.ENXIO,
    "library-missing": errno.ENOENT,
    "entry-point-missing": errno.ENOSYS,
    "no-runtime-folder": errno.ENOENT,
    "not-supported": errno.EOPNOTSUPP,
}


class PortError(OSError):
    """The port could not be reached, or a call to its library failed.

    ``str(error)`` is the whole message, in the user's language: what failed,
    why, and what to do. ``error.reason`` names the kind of failure, the same
    in every language, as the port library and lptport name it: "no-port",
    "not-a-register", "permission", "busy", "device-failed",
    "file-refused", "no-runtime-folder", "library-missing",
    "entry-point-missing", "library-crashed", "not-supported", "port-reported"
    (a library that names no reason) or "unknown".
    """

    def __init__(self, message: str, reason: str) -> None:
        super().__init__(_ERRNO.get(reason, errno.EIO), message)
        self.message = message
        self.reason = reason

    def __str__(self) -> str:
        return self.message

    def __reduce__(self):  # type: ignore[no-untyped-def]
        return (type(self), (self.message, self.reason))
