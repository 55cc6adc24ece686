// One tick of the read panel on real (offscreen) text boxes and the virtual
// port, against the floor of a tick: the same two text updates alone.
#include "bit_pattern.h"
#include "port_library.h"
#include "read_panel.h"
#include "virtual_runtime.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

namespace {

void TwoTextUpdates(benchmark::State& state) {
    QLineEdit binary;
    QLineEdit decimal;
    // The virtual port reads the same byte every time; so do these updates.
    const QString bits = panels::ByteToBitText(0x78);
    for (auto _ : state) {
        binary.setText(bits);
        decimal.setText(QString::number(0x78));
    }
}

void TickHandler(benchmark::State& state) {
    QLineEdit binary;
    QLineEdit decimal;
    port::PortLibrary library(VIRTUAL_LIBRARY_PATH);
    panels::runReadPanel(binary, decimal, library); // resolves the binding first
    for (auto _ : state) {
        panels::runReadPanel(binary, decimal, library);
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
