#pragma once

// Main of a benchmark that builds pages, in a home of its own (benchhome.h).

#include "bench/benchhome.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

inline int runPageBenchmarks(int argc, char** argv)
{
    QTemporaryDir home;
    useBenchHome(home);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
