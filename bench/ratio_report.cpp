/*
 * Keeps the time of each benchmark in nanoseconds while the console output goes on as usual, then
 * prints ratios of them. run_interleaved hands the reporter to the library, which calls ReportRuns
 * with the results; print_ratio reads them back by name, so it is of use only afterwards.
 */
#include "ratio_report.h"

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        // The time comes in the run's own unit: 40 ms / 1000 * 1e9 = 4e7 ns.
        const double ns =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        // A later repetition overwrites an earlier one, so this holds the last; time() prefers the
        // median.
        if (run.run_type == Run::RT_Iteration)
            times_[run.run_name.function_name] = ns;
        else if (run.aggregate_name == "median")
            medians_[run.run_name.function_name] = ns;
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::time(const std::string& name) const {
    if (const auto it = medians_.find(name); it != medians_.end())
        return it->second;
    const auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
}

void print_ratio(const RatioReporter& r, const char* what, const std::string& slower,
                 const std::string& faster, const char* target) {
    const double a = r.time(slower), b = r.time(faster);
    if (a > 0 && b > 0)
        std::printf("%-52s %8.3f  (%s / %s; %s)\n", what, a / b, slower.c_str(), faster.c_str(),
                    target);
}

bool run_interleaved(int argc, char** argv, int repetitions, RatioReporter& reporter) {
    // The argument list points into these strings, so they must live through Initialize.
    std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string shuffled = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args{argv[0], repeat.data(), shuffled.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    int arg_count = int(args.size());
    benchmark::Initialize(&arg_count, args.data());
    if (benchmark::ReportUnrecognizedArguments(arg_count, args.data()))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}

} // namespace bench
