// SPDX-License-Identifier: MIT
/* Control side of the recording fake port library: tests script what PortIn
 * returns, make calls fail, and read back every call that reached the port. */
#ifndef LPTPANEL_FAKE_PORT_CONTROL_H
#define LPTPANEL_FAKE_PORT_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct FakePortCall {
    char operation; /* 'o' for PortOut, 'i' for PortIn */
    uint16_t port;
    uint8_t value; /* written, or returned */
};

/* Forgets every call; status 0; no failure. */
void FakePortReset(void);
size_t FakePortCallCount(void);
struct FakePortCall FakePortCallAt(size_t index);
/* What PortIn returns once the queue is empty. */
void FakePortSetStatus(uint8_t value);
/* Returned by the next PortIn calls, in order, before the steady status. */
void FakePortQueueStatus(uint8_t value);
/* Makes the next PortIn that reaches the queue fail with message. */
void FakePortQueueFailure(const char* message);
/* While message is not NULL every call fails with it and reaches nothing. */
void FakePortFail(const char* message);
/* As FakePortFail, with the reason's stable name for PortLastReason. */
void FakePortFailBecause(const char* message, const char* reason);

#ifdef __cplusplus
}
#endif

#endif
