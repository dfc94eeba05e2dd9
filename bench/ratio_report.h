// Collects the time of every benchmark of a run and prints the ratios asked for at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Real time per iteration in nanoseconds (the median of the repetitions when the run repeats
    // benchmarks), or 0 when the benchmark did not run.
    double time(const std::string& name) const;

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
};

// Prints "what: a / b = ratio (target ...)" when both ran.
void print_ratio(const RatioReporter& r, const char* what, const std::string& slower,
                 const std::string& faster, const char* target);

// Runs the benchmarks with each repeated `repetitions` times, the repetitions of all of them in
// turns, so that ratios compare medians even when a busy machine slows one stretch. Arguments
// given on the command line come after these and override them. False on an unknown argument.
bool run_interleaved(int argc, char** argv, int repetitions, RatioReporter& reporter);

} // namespace bench
