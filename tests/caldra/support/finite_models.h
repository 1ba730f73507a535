// Generated finite models for the oracle tests: at most five states (or the
// caller's maximum) over s,
// a nondeterministic total transition relation, and two defines naming sets
// of states.
#pragma once

#include <sstream>
#include <string>

// rnd(k) gives a number in [0, k); the defines are named first and second.
template <typename Rnd>
std::string random_finite_model(Rnd&& rnd, const char* first, const char* second,
                                unsigned max_states = 5) {
  const unsigned n = 2 + rnd(max_states - 1);
  auto set = [&](bool nonEmpty) {
    std::string out;
    for (unsigned i = 0; i < n; ++i)
      if (rnd(2) == 0) out += (out.empty() ? "" : ", ") + std::to_string(i);
    if (out.empty() && nonEmpty) out = std::to_string(rnd(n));
    return out;
  };
  std::ostringstream m;
  m << "MODULE main\nVAR s : 0.." << n - 1 << ";\nASSIGN init(s) := {" << set(true)
    << "};\nnext(s) := case\n";
  for (unsigned i = 0; i < n; ++i)
    m << "  s = " << i << " : {" << set(true) << "};\n";
  m << "esac;\nDEFINE\n";
  for (const char* v : {first, second}) {
    const std::string s = set(false);
    m << "  " << v << " := " << (s.empty() ? "FALSE" : "s in {" + s + "}") << ";\n";
  }
  return m.str();
}
