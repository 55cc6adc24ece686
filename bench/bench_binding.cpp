// SPDX-License-Identifier: MIT
// What the binding costs once resolved: PortIn through port::PortLibrary
// against a direct call through a function pointer into the same loaded
// library (the virtual port's, which any machine can run), bare and followed
// by the PortLastError check that the binding makes after every call.
#include "bench/virtual_runtime.h"
#include "port/port_library.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

namespace {

void DirectPortIn(benchmark::State& state) {
    void* library = dlopen(VIRTUAL_LIBRARY_PATH, RTLD_NOW);
    auto* portIn = reinterpret_cast<std::uint8_t (*)(std::uint16_t)>(dlsym(library, "PortIn"));
    portIn(0x379);
    for (auto _ : state) {
        benchmark::DoNotOptimize(portIn(0x379));
    }
    dlclose(library);
}

void DirectPortInChecked(benchmark::State& state) {
    void* library = dlopen(VIRTUAL_LIBRARY_PATH, RTLD_NOW);
    auto* portIn = reinterpret_cast<std::uint8_t (*)(std::uint16_t)>(dlsym(library, "PortIn"));
    auto* lastError = reinterpret_cast<const char* (*)()>(dlsym(library, "PortLastError"));
    portIn(0x379);
    for (auto _ : state) {
        benchmark::DoNotOptimize(portIn(0x379));
        const char* failure = lastError();
        if (failure && *failure) {
            state.SkipWithError(failure);
        }
    }
    dlclose(library);
}

// The baseline of the Python module's data = x: PortOut called straight from C.
void DirectPortOut(benchmark::State& state) {
    void* library = dlopen(VIRTUAL_LIBRARY_PATH, RTLD_NOW);
    auto* portOut =
        reinterpret_cast<void (*)(std::uint16_t, std::uint8_t)>(dlsym(library, "PortOut"));
    std::uint8_t value = 0;
    for (auto _ : state) {
        portOut(0x378, value++);
    }
    dlclose(library);
}

void BindingPortIn(benchmark::State& state) {
    port::PortLibrary library(VIRTUAL_LIBRARY_PATH);
    library.PortIn(0x379); // resolves the entry point: not what is measured
    for (auto _ : state) {
        benchmark::DoNotOptimize(library.PortIn(0x379));
    }
}

} // namespace

BENCHMARK(DirectPortIn);
BENCHMARK(DirectPortInChecked);
BENCHMARK(BindingPortIn);
BENCHMARK(DirectPortOut);

int main(int argc, char** argv) {
    useFreshRuntimeDirectory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
