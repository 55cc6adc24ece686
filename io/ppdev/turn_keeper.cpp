// SPDX-License-Identifier: MIT
#include "io/ppdev/turn_keeper.h"

#include "io/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <utility>

namespace lptio {

namespace {
// What the keeper's eventfd is told: to hear at once, and (summed with any
// number of those) to end.
constexpr std::uint64_t HearNow = 1;
constexpr std::uint64_t Stop = std::uint64_t(1) << 32;

void tell(int eventFd, std::uint64_t what) {
    // Only an interrupted write is repeated; one that fails otherwise is dropped without notice.
    while (::write(eventFd, &what, sizeof what) < 0 && errno == EINTR) {
    }
}

// Whether the keeper was told to end, emptying the eventfd.
bool toldToStop(int eventFd) {
    std::uint64_t told = 0;
    // A read takes the sum of all writes and sets it back to 0: two HearNow and one Stop read as
    // 4294967298, which is at least Stop, while the two alone read as 2. A failed read counts as
    // not told.
    return ::read(eventFd, &told, sizeof told) == sizeof told && told >= Stop;
}
} // namespace

TurnKeeper::TurnKeeper(GiveBack giveBack) : giveBack_(std::move(giveBack)) {}

// The thread is joined before its descriptors close, since it polls them until it ends. The
// callback can still run up to the join, so whatever it uses must outlive this call.
TurnKeeper::~TurnKeeper() {
    if (thread_.joinable()) {
        tell(stop_, Stop);
        thread_.join();
    }
    for (const int fd : {inotify_, stop_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void TurnKeeper::addWatch(Watched& watched) {
    // Called with lock_ held. Before hearing starts there is no inotify descriptor: the watch
    // stays -1 and startHearing adds it later.
    if (inotify_ >= 0 && watched.watch < 0) {
        watched.watch = inotify_add_watch(inotify_, watched.device.c_str(), IN_OPEN);
    }
}

void TurnKeeper::watch(int portNumber, const std::string& device, bool hearNow) {
    const std::lock_guard<std::mutex> hold(lock_);
    Watched& watched = watched_[portNumber] = Watched{device, -1, 0};
    addWatch(watched);
    if (!thread_.joinable()) {
        stop_ = aboveStandardStreams(eventfd(0, EFD_CLOEXEC));
        // With no thread started, the next watch call tries again.
        if (stop_ < 0) {
            return;
        }
        // Every signal stays with the program's own threads: the keeper blocks them all.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        thread_ = std::thread([this] { run(); });
        // A new thread inherits its creator's mask, so the signals are blocked before it starts
        // and the caller's mask is put back after.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    if (hearNow) {
        tell(stop_, HearNow);
    }
}

void TurnKeeper::unwatch(int portNumber) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (const auto found = watched_.find(portNumber); found != watched_.end()) {
        if (found->second.watch >= 0) {
            inotify_rm_watch(inotify_, found->second.watch);
        }
        watched_.erase(found);
    }
}

void TurnKeeper::expectOwnOpen(int portNumber) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (const auto found = watched_.find(portNumber);
        found != watched_.end() && found->second.watch >= 0) {
        // Counted before the open, or the keeper could hear the event first and give the port back
        // to its own program. Without a watch no event will come, and a count left over would
        // swallow another program's knock.
        ++found->second.ownKnocks;
    }
}

void TurnKeeper::knock(int portNumber, const std::string& device) {
    expectOwnOpen(portNumber);
    // Read-only and non-blocking: the open is the whole message.
    const int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        // An open-file-description lock belongs to the open it was taken through, so this close
        // leaves a turn lock held on the port's own descriptor in place.
        close(fd);
    }
}

bool TurnKeeper::hearing(int portNumber) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = watched_.find(portNumber);
    return found != watched_.end() && found->second.watch >= 0;
}

int TurnKeeper::unheardKnocks(int portNumber) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = watched_.find(portNumber);
    return found == watched_.end() ? 0 : found->second.ownKnocks;
}

void TurnKeeper::heard(int watch) {
    int portNumber = -1;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        for (auto& [number, watched] : watched_) {
            if (watched.watch != watch) {
                continue;
            }
            // With ownKnocks at 2, the next two opens only lower it to 0 and the third asks for
            // the port.
            if (watched.ownKnocks > 0) {
                --watched.ownKnocks;
            } else {
                portNumber = number;
            }
            break;
        }
    }
    if (portNumber >= 0) {
        // Called with lock_ let go: transfers take PpdevAccess's turn_ first and lock_ inside it,
        // and this keeps the two from nesting the other way round.
        giveBack_(portNumber);
    }
}

void TurnKeeper::startHearing() {
    // Under the lock, a port watched meanwhile is either in the map already or finds inotify_ set.
    const std::lock_guard<std::mutex> hold(lock_);
    inotify_ = aboveStandardStreams(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    for (auto& [number, watched] : watched_) {
        addWatch(watched);
    }
}

void TurnKeeper::run() {
    pollfd waits[] = {{stop_, POLLIN, 0}, {-1, POLLIN, 0}};
    // Waits on the eventfd alone: HearNow cuts the delay short, and Stop ends the thread before
    // any inotify descriptor is made.
    const int told = poll(waits, 1, int(HearingStarts.count()));
    if (told < 0 || (told > 0 && toldToStop(stop_))) {
        return;
    }
    startHearing();
    if (inotify_ < 0) {
        // The ended thread stays joinable, so watch starts no second one.
        return;
    }
    waits[1].fd = inotify_;
    // Room for one event with the longest name, 16 + 255 + 1 = 272 bytes, or for 17 events without
    // a name.
    alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Looked at before the events, so that no port is given back once Stop is seen.
        if (waits[0].revents != 0) {
            if (toldToStop(stop_)) {
                return;
            }
            continue;
        }
        const ssize_t length = read(inotify_, events, sizeof events);
        // A failed read gives -1 and skips the loop; the casts keep the comparison signed, as an
        // unsigned one would turn -1 into a huge length.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Removing a watch and overflowing the queue raise events too. An overflow carries
            // watch -1, which would match a port that has no watch.
            if (event->mask & IN_OPEN) {
                heard(event->wd);
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace lptio
