#include "ratio_report.h"

#include <cstdio>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        const double ns =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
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

} // namespace bench
