// SPDX-License-Identifier: MIT
// The two conversions between a byte and its bit-pattern text.
#include "panels/bit_pattern.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

namespace {

void BitTextToByte(benchmark::State& state) {
    const std::array<std::u16string_view, 4> entries{u"00000010", u"11111111", u"x1",
                                                     u"0000000111"};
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
