// The two conversions between a byte and its bit-pattern text.
#include "bit_pattern.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

void BitTextToByte(benchmark::State& state) {
    const std::array<QString, 4> entries{"00000010", "11111111", "x1", "0000000111"};
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(panels::BitTextToByte(entries[next++ % entries.size()]));
    }
}

void ByteToBitText(benchmark::State& state) {
    std::uint8_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(panels::ByteToBitText(value++));
    }
}

} // namespace

BENCHMARK(BitTextToByte);
BENCHMARK(ByteToBitText);
BENCHMARK_MAIN();
