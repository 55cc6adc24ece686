// SPDX-License-Identifier: MIT
#include "io/ppdev/ppdev_claim.h"

#include <linux/ppdev.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "text/console_text.h"
#include "text/translate.h"

#include <atomic>
#include <cerrno>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace lptio {

namespace {

// Its only work is to be there: a handled signal ends the waiting PPCLAIM with EINTR.
void endWaiting(int) {}

// A signal the program handles is its own, and so is one this thread blocks:
// the program may take it with sigwait, which needs it blocked in every thread.
int unusedSignal() {
    sigset_t blocked;
    sigemptyset(&blocked);
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    for (int candidate = SIGRTMAX; candidate >= SIGRTMIN; --candidate) {
        struct sigaction current {};
        if (sigismember(&blocked, candidate) == 0 && sigaction(candidate, nullptr, &current) == 0 &&
            !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL) {
            return candidate;
        }
    }
    return 0;
}

// Once a run, so that a program whose every claim goes unbounded is told, not flooded.
void sayClaimsAreUnbounded() {
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (!said.test_and_set()) {
        writeText(stderr,
                  translate("The parallel port is claimed without a time bound: this program "
                            "handles or blocks every real-time signal, and the bound needs one "
                            "of them: while another program holds the port, a call waits until "
                            "it lets the port go") +
                      "\n");
    }
}

// The timer, handler and mask of one bounded claim, undone in reverse order.
class ClaimTimer {
public:
    ClaimTimer(int signal, std::chrono::milliseconds bound) : signal_(signal) {
        struct sigaction handler {};
        handler.sa_handler = endWaiting;
        sigemptyset(&handler.sa_mask);
        sigaction(signal_, &handler, &previousAction_);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal_);
        pthread_sigmask(SIG_UNBLOCK, &only, &previousMask_);

        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal_;
        event.sigev_notify_thread_id = gettid();
        created_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound);
        itimerspec at{};
        at.it_value.tv_sec = seconds.count();
        at.it_value.tv_nsec = std::chrono::nanoseconds(bound - seconds).count();
        armed_ = created_ && timer_settime(timer_, 0, &at, nullptr) == 0;
    }
    ~ClaimTimer() {
        // A signal the timer raised has been handled once timer_delete returns,
        // so the default disposition, which would end the process, is safe again.
        if (created_) {
            timer_delete(timer_);
        }
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        sigaction(signal_, &previousAction_, nullptr);
    }
    ClaimTimer(const ClaimTimer&) = delete;
    ClaimTimer& operator=(const ClaimTimer&) = delete;

    bool armed() const { return armed_; }

private:
    int signal_;
    struct sigaction previousAction_ {};
    sigset_t previousMask_{};
    timer_t timer_{};
    bool created_ = false;
    bool armed_ = false;
};

} // namespace

int claimPort(int fd) {
    return ioctl(fd, PPCLAIM) == 0 ? 0 : errno;
}

ClaimOutcome claimWithin(int fd, std::chrono::milliseconds bound, Claimer claimer) {
    const int signal = unusedSignal();
    if (signal == 0) {
        sayClaimsAreUnbounded();
        const int error = claimer(fd);
        return {error == 0 ? ClaimOutcome::Granted : ClaimOutcome::Failed, error};
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const ClaimTimer timer(signal, bound);
    int error = 0;
    // Another signal of the program's can end the wait early: wait on until the bound.
    while ((error = claimer(fd)) == EINTR && timer.armed() &&
           std::chrono::steady_clock::now() < deadline) {
    }
    if (error == EINTR) {
        return {ClaimOutcome::TimedOut, 0};
    }
    return {error == 0 ? ClaimOutcome::Granted : ClaimOutcome::Failed, error};
}

} // namespace lptio
