#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/run_program.h"

namespace ombix::test {

// Everything a run shows: standard output is exactly `lines`, followed by the
// run report with `report_total` when one is given (its time varies), the exit
// status is `exit_status`, and nothing went to standard error.
//   EXPECT_TRUE(run_shows(run, "a.pnm\n13 bytes\n", 0, 13));
inline ::testing::AssertionResult run_shows(const ProgramRun& run, const std::string& lines,
                                            int exit_status,
                                            std::optional<unsigned long long> report_total = {}) {
  bool ok = run.err.empty() && run.exit_status == exit_status;
  if (report_total) {
    ok = ok && run.out.starts_with(lines) &&
         is_run_report(run.out.substr(lines.size()), *report_total);
  } else {
    ok = ok && run.out == lines;
  }
  if (ok) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << "exit status " << run.exit_status << ", expected " << exit_status
          << "\n--- standard output:\n" << run.out << "\n--- expected:\n" << lines;
  if (report_total) failure << "<run report with Total Size " << *report_total << ">";
  failure << "\n--- standard error:\n" << run.err;
  return failure;
}

}  // namespace ombix::test
