// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace lptio {

// Lets programs take turns on one real port. A program that wants a port
// another one holds opens its device node (a knock); the holder's keeper hears
// the open through inotify, on a thread of its own that waits in poll and so
// costs nothing while no one knocks, and gives the claim back. A program alone
// on its port is never knocked at and keeps its claim for its whole run.
// The keeper cannot tell one opener from another: it takes its own knocks off
// by count, and a knock lost that way (the kernel merges two opens it has not
// yet reported) is made again by the waiting program.
class TurnKeeper {
public:
    // The keeper starts hearing this long after the first watch: closing an
    // inotify descriptor that watched waits for the kernel's grace period
    // (about 15 ms), which a program that makes a call or two and ends would
    // otherwise wait at its end; such a program gives the port back by ending.
    static constexpr std::chrono::milliseconds HearingStarts{20};

    // Called on the keeper's thread with the number of the port that another
    // program asks for.
    using GiveBack = std::function<void(int portNumber)>;

    explicit TurnKeeper(GiveBack giveBack);
    ~TurnKeeper();
    TurnKeeper(const TurnKeeper&) = delete;
    TurnKeeper& operator=(const TurnKeeper&) = delete;

    // Hears knocks on device for the port from HearingStarts on, or at once
    // when hearNow (the port was just taken from another program, which will
    // soon ask for it back), while the system gives an inotify instance and
    // watch; otherwise no one's.
    void watch(int portNumber, const std::string& device, bool hearNow = false);
    void unwatch(int portNumber);

    // Opens and closes device, which asks whoever holds the port for it.
    void knock(int portNumber, const std::string& device);
    // The program opens the device itself, which knocks as well.
    void expectOwnOpen(int portNumber);

    // Whether knocks on the port's device are heard yet, and how many of this
    // program's own are still to come: for tests.
    bool hearing(int portNumber);
    int unheardKnocks(int portNumber);

private:
    struct Watched {
        std::string device;
        int watch;     // -1 until the keeper hears
        int ownKnocks; // knocks of this program's not yet heard
    };
    void run();
    void startHearing();
    void addWatch(Watched& watched);
    void heard(int watch);

    GiveBack giveBack_;
    int stop_ = -1;                  // an eventfd, written once, to end the thread
    std::mutex lock_;                // guards what follows, which the thread shares
    int inotify_ = -1;               // made by the thread when it starts hearing
    std::map<int, Watched> watched_; // port number -> its device
    std::thread thread_;
};

} // namespace lptio
