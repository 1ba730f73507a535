// The prover options a benchmark run takes from the environment:
// WARDEX_BENCH_IC3_OPTIONS holds "section.key=value" pairs separated by
// spaces (such as "ic3ipa.keep_steps=false"), set on the benchmark's
// options; they take effect at the options' update for the model's features
// (update_options). True when the variable is set. An ill-formed pair
// throws.
#pragma once

#include "qrx/ic3/options/OptionsManager.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace bench_support {

inline bool set_env_options(qrx::ic3::OptionsManager& opts) {
  const char* env = std::getenv("WARDEX_BENCH_IC3_OPTIONS");
  if (env == nullptr) return false;
  std::istringstream in(env);
  std::string pair;
  while (in >> pair) {
    const std::size_t dot = pair.find('.');
    const std::size_t eq = pair.find('=');
    if (dot == std::string::npos || eq == std::string::npos || eq < dot)
      throw std::runtime_error("WARDEX_BENCH_IC3_OPTIONS: not section.key=value: " + pair);
    opts.set_option(pair.substr(0, dot), pair.substr(dot + 1, eq - dot - 1), pair.substr(eq + 1));
  }
  return true;
}

} // namespace bench_support
