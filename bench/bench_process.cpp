// SPDX-License-Identifier: MIT
// Measures one run of a program under X: how long until its window maps, how
// long from then until its first read of the virtual port, its CPU time and
// peak memory, the period of its ticks; in soak mode it also changes the
// status byte and types a write every second, and checks that every write
// lands, in order; in paste mode it fills the entry box with a million
// characters, then pastes a million others over the whole box and writes them,
// COUNT times, and measures the resident memory after the first of these
// pastes and after the last. Prints "key value" lines for
// scripts/bench.
//
// Usage: bench_process startup|steady|soak SECONDS PROGRAM [ARGS...]
//        bench_process paste COUNT PROGRAM [ARGS...]
// The program must be started on the virtual port where port reads count;
// XDG_RUNTIME_DIR names the port this harness watches. The virtual port adds
// a program's reads to its count at most once a second: where
// LPTPANEL_BENCH_TICK_LOG names the log of bench/timing_port (the program then
// runs on that library), the ticks are taken from the times noted there.
#include "io/virtual/virtual_port.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PollPeriod = std::chrono::microseconds(200);
constexpr double TickMs = 100.0;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

pid_t spawn(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bench_process: cannot start %s\n", argv[0]);
        std::exit(2);
    }
    return pid;
}

// CPU time of a process in nanoseconds: on-CPU time from schedstat.
double cpuNs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double onCpu = 0;
    in >> onCpu;
    return onCpu;
}

long statusField(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

class WindowWatch {
public:
    WindowWatch() : display_(XOpenDisplay(nullptr)) {
        if (!display_) {
            std::fprintf(stderr, "bench_process: no X display: set DISPLAY\n");
            std::exit(2);
        }
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~WindowWatch() { XCloseDisplay(display_); }

    // The window of pid that has just mapped, if one has.
    std::optional<Window> mapped(pid_t pid) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && ownerOf(event.xmap.window) == pid) {
                return event.xmap.window;
            }
        }
        return std::nullopt;
    }
    int width(Window window) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, window, &attributes);
        return attributes.width;
    }

private:
    long ownerOf(Window window) {
        Atom type;
        int format;
        unsigned long items, left;
        unsigned char* data = nullptr;
        long owner = -1;
        if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &left, &data) == Success &&
            data && items == 1) {
            owner = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data) {
            XFree(data);
        }
        return owner;
    }
    Display* display_;
    Atom pidAtom_;
};

// Owns the X clipboard and hands its text to whoever pastes, as a desktop
// program does after Ctrl+C.
class ClipboardOwner {
public:
    ClipboardOwner() : display_(XOpenDisplay(nullptr)) {
        if (!display_) {
            std::fprintf(stderr, "bench_process: no X display: set DISPLAY\n");
            std::exit(2);
        }
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        plainUtf8_ = XInternAtom(display_, "text/plain;charset=utf-8", False);
    }
    ~ClipboardOwner() { XCloseDisplay(display_); }

    void offer(std::string text) {
        text_ = std::move(text);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        XFlush(display_);
    }

    // Answers every request for the clipboard's contents that has arrived.
    void serve() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionRequest) {
                answer(event.xselectionrequest);
            }
        }
    }

private:
    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        const Atom property = request.property == None ? request.target : request.property;
        if (request.target == targets_) {
            const Atom offered[] = {targets_, utf8_, plainUtf8_, XA_STRING};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 4);
            reply.property = property;
        } else if (request.target == utf8_ || request.target == plainUtf8_ ||
                   request.target == XA_STRING) {
            // The server takes a request this big through BIG-REQUESTS, as Xvfb offers.
            XChangeProperty(display_, request.requestor, property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(text_.data()),
                            int(text_.size()));
            reply.property = property;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    Display* display_;
    Window window_;
    Atom clipboard_, targets_, utf8_, plainUtf8_;
    std::string text_;
};

struct TickFigures {
    double meanMs, medianMs, p99DeviationMs;
    long served, missed;
};

TickFigures tickFigures(const std::vector<Clock::time_point>& ticks) {
    std::vector<double> periods;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        periods.push_back(msBetween(ticks[i - 1], ticks[i]));
    }
    TickFigures figures{0, 0, 0, long(ticks.size()), 0};
    if (periods.empty()) {
        return figures;
    }
    std::vector<double> deviations;
    for (double period : periods) {
        figures.meanMs += period / periods.size();
        deviations.push_back(std::abs(period - TickMs));
        figures.missed += std::max(0L, std::lround(period / TickMs) - 1);
    }
    std::sort(periods.begin(), periods.end());
    std::sort(deviations.begin(), deviations.end());
    figures.medianMs = periods[periods.size() / 2];
    figures.p99DeviationMs =
        deviations[std::min(deviations.size() - 1, std::size_t(deviations.size() * 0.99))];
    return figures;
}

std::string bitsOf(unsigned value) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit) {
        text += (value >> bit) & 1 ? '1' : '0';
    }
    return text;
}

// Text1 sits at twips (315, 855) + half its size, on a grid 431 pixels wide.
std::vector<std::string> clickIntoTheEntry(WindowWatch& windows, Window window) {
    const double scale = windows.width(window) / 431.0;
    const std::string x = std::to_string(int((315 + 1222) / 15.0 * scale));
    const std::string y = std::to_string(int((855 + 165) / 15.0 * scale));
    return {"xdotool", "mousemove", "--window", std::to_string(window), x, y, "click", "1"};
}

// What one paste holds: the pattern of value, then filler up to a million characters.
std::string pastedText(unsigned value) {
    constexpr std::size_t PasteSize = 1'000'000;
    std::string text = bitsOf(value) + ' ';
    while (text.size() < PasteSize) {
        text += std::to_string(text.size()) + ' ';
    }
    text.resize(PasteSize);
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_process startup|steady|soak SECONDS PROGRAM [ARGS...]\n"
                             "       bench_process paste COUNT PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int pastes = mode == "paste" ? std::atoi(argv[2]) : 0;
    // A paste and its write take well under a second; a paste that has not
    // landed after PasteGuardMs is a hang, counted lost.
    constexpr double PasteGuardMs = 120000;
    const double seconds =
        mode == "paste" ? PasteGuardMs / 1000 * (pastes + 1) : std::atof(argv[2]);
    const std::vector<std::string> command(argv + 3, argv + argc);

    lptio::VirtualPort port;
    port.setData(0);
    port.setStatus(lptio::VirtualPort::IdleStatus);
    const std::uint32_t readsBefore = port.statusReads();

    WindowWatch windows;
    const Clock::time_point started = Clock::now();
    const pid_t pid = spawn(command);

    std::optional<Window> window;
    std::optional<Clock::time_point> shown, firstRead;
    std::vector<Clock::time_point> ticks;
    std::uint32_t lastReads = readsBefore;
    std::vector<unsigned> written, landed;
    unsigned lastData = 0;
    std::optional<Clock::time_point> steadyFrom;
    double cpuAtSteady = 0;
    long rssAtSteady = 0; // when the window has been up for two seconds
    auto nextStatus = started, nextWrite = started;
    pid_t typist = 0;
    long rssAtWarm = 0; // resident memory once the first writes have warmed Qt's caches
    constexpr double WarmUpMs = 10000;
    ClipboardOwner clipboard;
    int pasteAwaited = -1; // the byte the paste in flight writes, or -1
    int pastesLanded = 0, pastesLost = 0;
    auto nextPaste = started;
    Clock::time_point pasteSent;
    long rssAfterFirstPaste = 0, rssAfterLastPaste = 0;
    const auto deadline = [&] {
        return shown ? *shown + std::chrono::duration<double>(seconds)
                     : started + std::chrono::seconds(120); // a hang guard only
    };

    while (Clock::now() < deadline()) {
        const Clock::time_point now = Clock::now();
        if (!shown) {
            if ((window = windows.mapped(pid))) {
                shown = now;
            }
        }
        const std::uint32_t reads = port.statusReads();
        if (reads != lastReads) {
            if (!firstRead) {
                firstRead = now;
            }
            // A tick reads twice: its first read starts it.
            for (std::uint32_t read = lastReads; read < reads; ++read) {
                if ((read - readsBefore) % 2 == 0) {
                    ticks.push_back(now);
                }
            }
            lastReads = reads;
        }
        if (mode == "startup" && shown && (firstRead || msBetween(*shown, now) > 2000)) {
            break;
        }
        if (shown && !steadyFrom && msBetween(*shown, now) > 2000) {
            steadyFrom = now; // start-up work is over: idle figures start here
            cpuAtSteady = cpuNs(pid);
            rssAtSteady = statusField(pid, "VmRSS");
        }
        if (mode == "soak" && steadyFrom) {
            if (now >= nextStatus) {
                port.setStatus(static_cast<std::uint8_t>(ticks.size()));
                nextStatus = now + std::chrono::milliseconds(300);
            }
            if (now >= nextWrite) {
                const unsigned value = (written.size() * 37 + 1) % 256;
                written.push_back(value);
                // Not waited for, so that the harness keeps sampling the port meanwhile.
                std::vector<std::string> typing = clickIntoTheEntry(windows, *window);
                typing.insert(typing.end(), {"key", "ctrl+a"});
                for (const char digit : bitsOf(value)) {
                    typing.emplace_back(1, digit);
                }
                typing.emplace_back("alt+e");
                typist = spawn(typing);
                nextWrite = now + std::chrono::seconds(1);
            }
            if (typist > 0 && waitpid(typist, nullptr, WNOHANG) == typist) {
                typist = 0;
            }
            if (!rssAtWarm && msBetween(*steadyFrom, now) > WarmUpMs) {
                rssAtWarm = statusField(pid, "VmRSS");
            }
            if (port.data() != lastData) {
                lastData = port.data();
                landed.push_back(lastData);
            }
        }
        if (mode == "paste" && steadyFrom) {
            clipboard.serve();
            if (typist > 0 && waitpid(typist, nullptr, WNOHANG) == typist) {
                typist = 0;
            }
            if (pasteAwaited >= 0 && port.data() == pasteAwaited) {
                pasteAwaited = -1;
                ++pastesLanded;
                nextPaste = now + std::chrono::milliseconds(500); // lets the window settle
            } else if (pasteAwaited >= 0 && msBetween(pasteSent, now) > PasteGuardMs) {
                pasteAwaited = -1;
                ++pastesLost;
                nextPaste = now;
            }
            if (pasteAwaited < 0 && now >= nextPaste && typist == 0) {
                // Paste 0 fills the empty box, so that every measured paste replaces a
                // full one: the line edit keeps the room of its largest undo record,
                // and replacing a full box records twice what filling an empty one does.
                const int done = pastesLanded + pastesLost;
                if (done == 2) {
                    rssAfterFirstPaste = statusField(pid, "VmRSS");
                }
                if (done == pastes + 1) {
                    rssAfterLastPaste = statusField(pid, "VmRSS");
                    break;
                }
                // Consecutive bytes differ, and none is the port's 0 before the first.
                const unsigned value = (done * 37 + 1) % 256;
                clipboard.offer(pastedText(value));
                std::vector<std::string> pasting = clickIntoTheEntry(windows, *window);
                pasting.insert(pasting.end(), {"key", "ctrl+a", "ctrl+v", "alt+e"});
                typist = spawn(pasting);
                pasteAwaited = int(value);
                pasteSent = now;
            }
        }
        usleep(std::chrono::duration_cast<std::chrono::microseconds>(PollPeriod).count());
    }

    const double cpu = cpuNs(pid);
    const long peakKb = statusField(pid, "VmHWM");
    const long rssKb = statusField(pid, "VmRSS");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (typist > 0) {
        waitpid(typist, nullptr, 0);
    }

    if (!shown) {
        std::printf("error window never shown\n");
        return 1;
    }
    std::printf("startup_ms %.3f\n", msBetween(started, *shown));
    if (firstRead) {
        std::printf("first_read_after_shown_ms %.3f\n", msBetween(*shown, *firstRead));
    }
    if (mode == "startup") {
        return 0;
    }
    if (mode == "paste") {
        std::printf("pastes_landed %d\npastes_lost %d\n", std::max(0, pastesLanded - 1),
                    pastesLost);
        std::printf("rss_after_first_paste_kb %ld\nrss_after_last_paste_kb %ld\n",
                    rssAfterFirstPaste, rssAfterLastPaste);
        return pastesLost == 0 && pastesLanded == pastes + 1 ? 0 : 1;
    }
    if (steadyFrom) {
        const double idleMs = msBetween(*steadyFrom, Clock::now());
        std::printf("cpu_ms_per_minute %.3f\n", (cpu - cpuAtSteady) / 1e6 / idleMs * 60000.0);
    }
    std::printf("peak_rss_kb %ld\n", peakKb);
    if (const char* log = std::getenv("LPTPANEL_BENCH_TICK_LOG")) {
        ticks.clear();
        std::FILE* file = std::fopen(log, "r");
        long long ns = 0;
        // A tick reads twice: its first read starts it.
        for (long read = 0; file && std::fscanf(file, "%lld", &ns) == 1; ++read) {
            if (read % 2 == 0) {
                ticks.push_back(Clock::time_point(std::chrono::nanoseconds(ns)));
            }
        }
        if (file) {
            std::fclose(file);
        }
    }
    if (!ticks.empty()) {
        const TickFigures figures = tickFigures(ticks);
        std::printf("ticks %ld\nmean_period_ms %.3f\nmedian_period_ms %.3f\n"
                    "p99_deviation_ms %.3f\nticks_missed %ld\n",
                    figures.served, figures.meanMs, figures.medianMs, figures.p99DeviationMs,
                    figures.missed);
    }
    if (mode == "soak") {
        // The last write may still be on its way when the soak ends.
        const bool inOrder = std::equal(landed.begin(), landed.end(), written.begin());
        std::printf("writes_sent %zu\nwrites_landed %zu\nwrites_in_order %s\n", written.size(),
                    landed.size(), inOrder ? "yes" : "no");
        std::printf("rss_start_kb %ld\nrss_end_kb %ld\n", rssAtWarm ? rssAtWarm : rssAtSteady,
                    rssKb);
        return inOrder && landed.size() + 1 >= written.size() ? 0 : 1;
    }
    return 0;
}
