// Reading an IC3SmtAbs run: a statistic by name, and the end of the
// progress line, " {predicates|refinements}".
#pragma once

#include "qrx/ic3/abs/IC3SmtAbs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace qrx_ic3_test {

inline std::string stat(const qrx::ic3::Prover::Stats& st, const std::string& name) {
  for (const auto& [n, v] : st)
    if (n == name) return v;
  return "";
}

// Proves property 0 (expecting it to hold) with the progress lines on, and
// checks that the last one ends in the prover's counts.
inline void expect_progress_tail(qrx::ic3::ModelManager& model, qrx::ic3::OptionsManager& opts) {
  std::ostringstream log;
  qrx::Logger logger;
  logger.out = &log;
  logger.verbosity = 3;
  logger.enable_all_sections(true);
  qrx::ic3::IC3SmtAbs p(&logger, &model, &opts);
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  const qrx::ic3::Prover::Stats st = p.get_stats();
  const std::string tail =
      " {" + stat(st, "num_predicates") + "|" + stat(st, "num_refinements") + "}\n";
  const std::string text = log.str();
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

} // namespace qrx_ic3_test
