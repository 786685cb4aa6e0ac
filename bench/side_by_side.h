// Times a subject and its references in turn within one benchmark, so that drift in the
// machine's speed hits all of them alike and their ratio holds.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

// Runs pass 0 (the subject) and passes 1 .. refNames.size() (its references) once per
// iteration, starting each iteration at a different pass. The benchmark's time is the subject's
// (the benchmark must be registered with UseManualTime); counters give every pass's mean time
// per iteration ("subject_ns", "<name>_ns") and the subject's time over each reference's
// ("over_<name>"). run(pass) returns false when the pass failed; the benchmark then stops.
template <typename Run>
void RunSideBySide(benchmark::State& state, const std::vector<std::string>& refNames, Run run) {
  const size_t passes = refNames.size() + 1;
  std::vector<double> totalNs(passes, 0.0);
  int64_t iterations = 0;
  for (auto _ : state) {
    double subjectNs = 0;
    for (size_t i = 0; i < passes; ++i) {
      const size_t pass = (i + static_cast<size_t>(iterations)) % passes;
      const auto start = std::chrono::steady_clock::now();
      const bool ok = run(pass);
      const double ns =
          std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
              .count();
      if (!ok) {
        state.SkipWithError("a pass failed");
        return;
      }
      totalNs[pass] += ns;
      if (pass == 0) subjectNs = ns;
    }
    state.SetIterationTime(subjectNs * 1e-9);
    ++iterations;
  }
  if (iterations == 0) return;
  const double n = static_cast<double>(iterations);
  state.counters["subject_ns"] = totalNs[0] / n;
  for (size_t r = 0; r < refNames.size(); ++r) {
    state.counters[refNames[r] + "_ns"] = totalNs[r + 1] / n;
    state.counters["over_" + refNames[r]] = totalNs[0] / totalNs[r + 1];
  }
}
