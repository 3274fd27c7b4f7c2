// For the benchmarks that print rows of bench/run.sh's table: the usual
// console report, plus the median time and counters of every benchmark by its name.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace quorvin {

// Starts Google Benchmark on the command line less this project's own
// --table option (rows of bench/run.sh's table on stdout, the usual report on
// stderr). Sets `table` when it was given; false when an option is unknown.
inline bool InitializeBenchmarks(int argc, char** argv, bool& table) {
  static std::vector<char*> args;  // Google Benchmark may keep looking at them
  table = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table") == 0) {
      table = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!single && run.aggregate_name != "median") continue;
      // Nanoseconds per iteration, whatever unit the benchmark reports in.
      const double ns =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      medians_[run.run_name.function_name] = ns;
      for (const auto& [counter, value] : run.counters)
        counters_[run.run_name.function_name][counter] = value.value;
    }
  }

  // The median of a counter of the named benchmark; 0 when it did not run.
  double Counter(const std::string& name, const std::string& counter) const {
    const auto found = counters_.find(name);
    if (found == counters_.end()) return 0.0;
    const auto value = found->second.find(counter);
    return value != found->second.end() ? value->second : 0.0;
  }

  // Microseconds per iteration of the named benchmark; 0 when it did not run.
  double Microseconds(const std::string& name) const {
    const auto found = medians_.find(name);
    return found != medians_.end() ? found->second / 1000.0 : 0.0;
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::map<std::string, double>> counters_;
};

// Runs the registered benchmarks, the report going to stderr when `table` is
// set (the table rows then follow alone on stdout).
inline void RunBenchmarks(MedianReporter& reporter, bool table) {
  if (table) reporter.SetOutputStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
}

// A time in microseconds with three decimals, or "-" when not measured.
inline std::string FormatMicroseconds(double us) {
  if (us <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", us);
  return text;
}

// One row: label, the baseline, the measurement and baseline / measurement.
inline void PrintRow(std::FILE* out, const std::string& label, const std::string& baseline,
                     const std::string& measured, double ratio) {
  std::fprintf(out, "| %s | %s | %s |", label.c_str(), baseline.c_str(), measured.c_str());
  if (ratio > 0) {
    std::fprintf(out, " %.2fx |\n", ratio);
  } else {
    std::fprintf(out, " - |\n");
  }
}

}  // namespace quorvin
