// SPDX-License-Identifier: MIT
// A seccomp filter that hands each PPCLAIM to a supervisor thread, which is
// started before the filter and so is not subject to it.
#include "tests/hardware/claim_interception.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/ppdev.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <future>
#include <thread>

namespace {

std::atomic<int> parked{0};
std::atomic<int> letThrough{0};

int installFilter() {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioctl, 0, 3),
        // The request's low 32 bits, which hold all of PPCLAIM.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PPCLAIM, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return -1;
    }
    // Once the supervisor holds a claim, only a fatal signal may end it: the
    // caller's own timer then cannot take it back before it reaches the kernel.
    return static_cast<int>(syscall(
        SYS_seccomp, SECCOMP_SET_MODE_FILTER,
        SECCOMP_FILTER_FLAG_NEW_LISTENER | SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV, &filter));
}

void supervise(int listener, const std::function<void()>& beforeClaim) {
    for (;;) {
        seccomp_notif request{};
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
            if (errno == EINTR || errno == ENOENT) { // ENOENT: the caller went away
                continue;
            }
            return;
        }
        ++parked;
        beforeClaim();
        seccomp_notif_resp response{};
        response.id = request.id;
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response) == 0) {
            ++letThrough;
        }
    }
}

} // namespace

bool interceptPortClaims(std::function<void()> beforeClaim) {
    std::promise<int> listener;
    std::thread([ready = listener.get_future(), beforeClaim]() mutable {
        if (const int fd = ready.get(); fd >= 0) {
            supervise(fd, beforeClaim);
        }
    }).detach();
    const int fd = installFilter();
    listener.set_value(fd);
    return fd >= 0;
}

int claimsParked() {
    return parked;
}

int claimsLetThrough() {
    return letThrough;
}
