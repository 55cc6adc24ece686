// SPDX-License-Identifier: MIT
// One tick of the read panel on real (offscreen) text boxes and the virtual
// port, as the window runs it, against the floor of a tick: the same two
// text updates alone.
#include "bench/virtual_runtime.h"
#include "panels/bit_pattern.h"
#include "panels/decimal_text.h"
#include "panels/read_panel.h"
#include "port/port_library.h"

#include <QApplication>
#include <QLineEdit>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

QString toQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// What the window does with one poll.
void tick(QLineEdit& binary, QLineEdit& decimal, port::PortLibrary& library) {
    const panels::StatusReading reading = panels::runReadPanel(library);
    binary.setText(reading.binary ? toQString(*reading.binary) : QString());
    decimal.setText(reading.decimal ? toQString(*reading.decimal) : QString());
}

void TwoTextUpdates(benchmark::State& state) {
    QLineEdit binary;
    QLineEdit decimal;
    // The virtual port reads the same byte every time; so do these updates.
    const QString bits = toQString(panels::ByteToBitText(0x78));
    for (auto _ : state) {
        binary.setText(bits);
        decimal.setText(QString::number(0x78));
    }
}

void TickHandler(benchmark::State& state) {
    QLineEdit binary;
    QLineEdit decimal;
    port::PortLibrary library(VIRTUAL_LIBRARY_PATH);
    tick(binary, decimal, library); // resolves the binding first
    for (auto _ : state) {
        tick(binary, decimal, library);
    }
    if (binary.text() != "01111000" || decimal.text() != "120") {
        state.SkipWithError("the tick did not read the virtual port");
    }
}

} // namespace

BENCHMARK(TwoTextUpdates);
BENCHMARK(TickHandler);

int main(int argc, char** argv) {
    useFreshRuntimeDirectory();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
