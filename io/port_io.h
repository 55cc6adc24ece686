/* The port-access library's C interface: byte-wide reads and writes of I/O
 * port addresses. The program loads the library at run time and binds these
 * entry points by name; test fakes export the same three.
 *
 * Calls come from one thread at a time: the library keeps no locks. */
#ifndef LPTPANEL_PORT_IO_H
#define LPTPANEL_PORT_IO_H

#include <stdint.h>

#if defined(__GNUC__)
#define PORT_IO_API __attribute__((visibility("default")))
#else
#define PORT_IO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes value to the register at port. The byte is in the register when the
 * call returns, unless PortLastError() then reports a failure. */
PORT_IO_API void PortOut(uint16_t port, uint8_t value);

/* Returns the byte the register at port presents, all eight bits as read,
 * or 0 when PortLastError() then reports a failure. */
PORT_IO_API uint8_t PortIn(uint16_t port);

/* NULL or empty when the calling thread's last PortOut or PortIn reached the
 * port; otherwise a message saying what failed, why, and what to do. The text
 * stays valid until the thread's next call. */
PORT_IO_API const char* PortLastError(void);

#ifdef __cplusplus
}
#endif

#endif
