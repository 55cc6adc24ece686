// SPDX-License-Identifier: MIT
// The cost of one call through the port library against the raw ioctl it
// makes, on the same claimed ppdev device. Run inside the test guest, where
// /dev/parport0 is QEMU's emulated port. Run the Raw and Library benchmarks in
// separate processes (--benchmark_filter): each side claims the port once and
// keeps it, and both make the same calls in the same order. A fresh claim in
// the middle would skew the figures: it enables the port's interrupt, and the
// emulated port then raises one on every data write. The Turn benchmarks are
// the exception, and for that reason are compared with each other only: what
// a status read costs when the claim is given back after every call, raw, and
// when two programs take turns through the library (two copies of it in this
// process, each with its own claim and keeper).
#include "io/port_io.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace {

constexpr const char* Device = "/dev/parport0";

// Opened and claimed at first use, and kept until the process ends, as the library does.
int claimedDevice() {
    static const int fd = [] {
        const int opened = open(Device, O_RDWR | O_CLOEXEC);
        if (opened < 0 || ioctl(opened, PPCLAIM) != 0) {
            std::fprintf(stderr, "bench_port_calls: cannot claim %s: %s\n", Device,
                         std::strerror(errno));
            std::exit(1);
        }
        return opened;
    }();
    return fd;
}

struct Library {
    decltype(&PortIn) portIn;
    decltype(&PortOut) portOut;
    decltype(&PortLastError) lastError;
};

// A failing call is cheap and would flatter the library: report it instead.
void stopOnFailure(benchmark::State& state, const Library& io) {
    if (const char* failure = io.lastError(); failure && *failure) {
        state.SkipWithError(failure);
    }
}

const Library& library() {
    static const Library loaded = [] {
        // By its full path: a sanitizer's dlopen is called from its own runtime,
        // whose search path is not this program's $ORIGIN/../lib/lptpanel.
        const std::string path =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string() +
            "/../lib/lptpanel/libio.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW);
        if (!handle) {
            std::fprintf(stderr, "bench_port_calls: cannot load the port library: %s\n", dlerror());
            std::exit(1);
        }
        const Library io{
            reinterpret_cast<decltype(&PortIn)>(dlsym(handle, "PortIn")),
            reinterpret_cast<decltype(&PortOut)>(dlsym(handle, "PortOut")),
            reinterpret_cast<decltype(&PortLastError)>(dlsym(handle, "PortLastError"))};
        io.portIn(0x379); // opens and claims the device: a one-time cost, not timed
        return io;
    }();
    return loaded;
}

void RawStatusRead(benchmark::State& state) {
    const int fd = claimedDevice();
    unsigned char status = 0;
    for (auto _ : state) {
        ioctl(fd, PPRSTATUS, &status);
        benchmark::DoNotOptimize(status);
    }
}

void RawDataWrite(benchmark::State& state) {
    const int fd = claimedDevice();
    unsigned char data = 0;
    for (auto _ : state) {
        ioctl(fd, PPWDATA, &data);
        ++data;
    }
}

// Claim, read, give back: the least a library that gives its claim back after
// every call could cost.
void TurnRawStatusRead(benchmark::State& state) {
    const int fd = open(Device, O_RDWR | O_CLOEXEC);
    unsigned char status = 0;
    for (auto _ : state) {
        if (ioctl(fd, PPCLAIM) != 0) {
            state.SkipWithError("PPCLAIM failed");
            break;
        }
        ioctl(fd, PPRSTATUS, &status);
        benchmark::DoNotOptimize(status);
        ioctl(fd, PPRELEASE);
    }
    close(fd);
}

Library load(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "bench_port_calls: cannot load %s: %s\n", path.c_str(), dlerror());
        std::exit(1);
    }
    return {reinterpret_cast<decltype(&PortIn)>(dlsym(handle, "PortIn")),
            reinterpret_cast<decltype(&PortOut)>(dlsym(handle, "PortOut")),
            reinterpret_cast<decltype(&PortLastError)>(dlsym(handle, "PortLastError"))};
}

// Two programs that read in turns: every read asks the other for the port.
// Loaded once: the benchmark runs this function several times, and a copy
// written again while it is mapped would end the process.
void TurnLibraryStatusRead(benchmark::State& state) {
    static const std::pair<Library, Library> programs = [] {
        const std::string path =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string() +
            "/../lib/lptpanel/libio.so";
        const std::string copy = "/tmp/bench-libio-second.so";
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        return std::pair{load(path), load(copy)};
    }();
    bool turn = false;
    for (auto _ : state) {
        const Library& io = turn ? programs.first : programs.second;
        benchmark::DoNotOptimize(io.portIn(0x379));
        if (const char* failure = io.lastError(); failure && *failure) {
            state.SkipWithError(failure);
            break;
        }
        turn = !turn;
    }
}

void LibraryStatusRead(benchmark::State& state) {
    const Library& io = library();
    for (auto _ : state) {
        benchmark::DoNotOptimize(io.portIn(0x379));
    }
    stopOnFailure(state, io);
}

void LibraryDataWrite(benchmark::State& state) {
    const Library& io = library();
    std::uint8_t data = 0;
    for (auto _ : state) {
        io.portOut(0x378, data++);
    }
    stopOnFailure(state, io);
}

} // namespace

BENCHMARK(RawStatusRead);
BENCHMARK(RawDataWrite);
BENCHMARK(LibraryStatusRead);
BENCHMARK(LibraryDataWrite);
BENCHMARK(TurnRawStatusRead);
// A fixed count: the first call loads both copies, which min_time would take for the whole run.
BENCHMARK(TurnLibraryStatusRead)->Iterations(400);
BENCHMARK_MAIN();
