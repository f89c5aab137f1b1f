#pragma once
// What every benchmark program shares: each figure is a benchmark of our code beside one of its
// yardstick, the same work done with the plain library, and the program prints, after Google
// Benchmark's table, each figure's ratio to its yardstick against its goal.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace jov::bench {

struct Figure {
    std::string ours;
    std::string yardstick;
    double goal;              // the largest ratio that meets the goal; 0 for none
    std::string counter = {}; // compared in place of the times when given
};

// Heavy work, timed whole once in each of several repetitions; the best repetition counts, as the
// steadiest on a busy machine.
inline benchmark::internal::Benchmark* bestOf(benchmark::internal::Benchmark* b, int repetitions) {
    return b->Iterations(1)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

// Compares, of repeated benchmarks, the aggregate named statistic ("min", "median").
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::vector<Figure> figures, std::string statistic)
        : figures_(std::move(figures)), statistic_(std::move(statistic)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == statistic_))
                runs_.insert_or_assign(run.run_name.function_name, run);
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Figure& f : figures_) {
            auto ours = runs_.find(f.ours);
            auto yardstick = runs_.find(f.yardstick);
            if (ours == runs_.end() || yardstick == runs_.end())
                continue;
            if (!f.counter.empty())
                std::printf("%s / %s, %s: ratio %.2f", f.ours.c_str(), f.yardstick.c_str(), f.counter.c_str(),
                            ours->second.counters[f.counter] / yardstick->second.counters[f.counter]);
            else
                std::printf("%s / %s: ratio %.2f", f.ours.c_str(), f.yardstick.c_str(),
                            ours->second.GetAdjustedRealTime() / yardstick->second.GetAdjustedRealTime());
            // A time measured by hand (in a child process) has no CPU time of this process to compare.
            if (f.counter.empty() && ours->second.run_name.time_type.find("manual") == std::string::npos)
                std::printf(" (cpu %.2f)", ours->second.GetAdjustedCPUTime() / yardstick->second.GetAdjustedCPUTime());
            if (f.goal > 0)
                std::printf(", goal <= %g", f.goal);
            std::printf("\n");
        }
    }

private:
    std::vector<Figure> figures_;
    std::string statistic_;
    std::map<std::string, Run> runs_;
};

// Runs the benchmarks that the command line selects (all by default; benchmark::Initialize has
// read the command line) and prints the ratios.
inline void runBenchmarks(std::vector<Figure> figures, std::string statistic = "min") {
    RatioReporter reporter(std::move(figures), std::move(statistic));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

} // namespace jov::bench
