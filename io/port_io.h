// SPDX-License-Identifier: MIT
/* The port-access library's C interface: byte-wide reads and writes of I/O
 * port addresses. The program loads the library at run time and binds these
 * entry points by name; test fakes export the same three.
 *
 * The program calls from one thread at a time. The virtual port's back end
 * also takes turns with other threads and processes that share its file.
 *
 * On Windows the library is io.dll: a 32-bit DLL whose entry points use
 * __stdcall and are exported under their plain names (a .def file maps them),
 * as the io.dll that users already have does. Some users' io.dll uses __cdecl
 * instead; the program's binding calls either (port/entry_call.h), and a test's
 * fake io.dll is built so by defining PORT_IO_CALL as __cdecl. */
#ifndef LPTPANEL_PORT_IO_H
#define LPTPANEL_PORT_IO_H

#include <stdint.h>

#if defined(_WIN32)
#define PORT_IO_API
#ifndef PORT_IO_CALL
#define PORT_IO_CALL __stdcall
#endif
#elif defined(__GNUC__)
#define PORT_IO_API __attribute__((visibility("default")))
#define PORT_IO_CALL
#else
#define PORT_IO_API
#define PORT_IO_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes value to the register at port. The byte is in the register when the
 * call returns, unless PortLastError() then reports a failure. */
PORT_IO_API void PORT_IO_CALL PortOut(uint16_t port, uint8_t value);

/* Returns the byte the register at port presents, all eight bits as read,
 * or 0 when PortLastError() then reports a failure. */
PORT_IO_API uint8_t PORT_IO_CALL PortIn(uint16_t port);

/* NULL or empty when the calling thread's last PortOut or PortIn reached the
 * port; otherwise a message saying what failed, why, and what to do. The text
 * stays valid until the thread's next call. */
PORT_IO_API const char* PORT_IO_CALL PortLastError(void);

/* NULL or empty when the calling thread's last PortOut or PortIn reached the
 * port; otherwise the stable name of why it failed, the same in every
 * language: "no-port", "not-a-register", "permission", "busy",
 * "device-failed", "file-refused", "no-runtime-folder", "not-supported" or
 * "unknown" (names may be added). Optional: a caller that finds no such entry point knows the
 * failure only by PortLastError's words. The text stays valid for the run. */
PORT_IO_API const char* PORT_IO_CALL PortLastReason(void);

#ifdef __cplusplus
}
#endif

#endif
