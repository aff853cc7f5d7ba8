// Benchmark entry point with a quiet log.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"

int main(int argc, char** argv) {
    kolvant::Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
