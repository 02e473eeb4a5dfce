#include <benchmark/benchmark.h>

// The one main of the ovlo-bench binary; every other file under bench/ only registers benchmarks.
BENCHMARK_MAIN();
