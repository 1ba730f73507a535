// Oracles for the transcendental linearisation: a long-double evaluation
// of formulas over the abstract exp, sin and pi (three-valued: a
// comparison within the margin is unknown), and the cvc5 binary on a batch
// of formulas with exp, sin and pi read as the real functions.
//
//   TranEval ev{&tm, fexp, fsin, pi};
//   ev.values[x] = 1.5L;
//   ev.truth(lemma)                 // 1 true, 0 false, -1 within the margin
//   Cvc5Batch::answers(tm, {f, g})  // 1 sat, 0 unsat, -1 unknown, per formula
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx_ic3/ic3_z3.h"
#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_ic3_test {

inline long double to_ld(const qrx::QNumber& q) {
  return std::strtold(q.to_float_str(30).c_str(), nullptr);
}

struct TranEval {
  qrx::TermManager* tm;
  const qrx::Symbol* fexp;
  const qrx::Symbol* fsin;
  const qrx::Symbol* pi;
  std::map<const qrx::Term_*, long double> values; // of the variables
  long double margin = 1e-12L;

  long double num(const qrx::Term_* t) const {
    const qrx::Symbol* s = t->get_symbol();
    qrx::QNumber q;
    if (tm->is_number(s, &q)) return to_ld(q);
    if (s == pi || tm->get_tag(s) == qrx::SymbolTag::PI)
      return 3.14159265358979323846264338327950288L;
    if (s == fexp || tm->get_tag(s) == qrx::SymbolTag::EXP) return expl(num(t->get_child(0)));
    if (s == fsin || tm->get_tag(s) == qrx::SymbolTag::SIN) return sinl(num(t->get_child(0)));
    switch (tm->get_tag(s)) {
    case qrx::SymbolTag::PLUS:
    case qrx::SymbolTag::TIMES: {
      const bool plus = tm->get_tag(s) == qrx::SymbolTag::PLUS;
      long double r = plus ? 0 : 1;
      for (std::uint64_t i = 0; i < t->get_arity(); ++i)
        r = plus ? r + num(t->get_child(i)) : r * num(t->get_child(i));
      return r;
    }
    case qrx::SymbolTag::ITE:
      return truth(t->get_child(0)) == 1 ? num(t->get_child(1)) : num(t->get_child(2));
    default:
      break;
    }
    auto it = values.find(t);
    if (it == values.end()) ADD_FAILURE() << "no value for a term of symbol " << s->get_name();
    return it == values.end() ? 0 : it->second;
  }
  // The sign of b - a, 0 within the margin.
  int cmp(const qrx::Term_* a, const qrx::Term_* b) const {
    const long double x = num(a), y = num(b);
    const long double d = y - x;
    if (fabsl(d) <= margin * (1 + fabsl(x) + fabsl(y))) return 0;
    return d > 0 ? 1 : -1;
  }
  int truth(const qrx::Term_* t) const {
    const qrx::Symbol* s = t->get_symbol();
    if (t == tm->get_true_term()) return 1;
    if (t == tm->get_false_term()) return 0;
    const auto all = [&](bool conj) {
      int r = conj ? 1 : 0;
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        const int v = truth(t->get_child(i));
        if (v == (conj ? 0 : 1)) return v;
        if (v == -1) r = -1;
      }
      return r;
    };
    switch (tm->get_tag(s)) {
    case qrx::SymbolTag::NOT: {
      const int v = truth(t->get_child(0));
      return v == -1 ? -1 : 1 - v;
    }
    case qrx::SymbolTag::AND:
      return all(true);
    case qrx::SymbolTag::OR:
      return all(false);
    case qrx::SymbolTag::IFF: {
      const int a = truth(t->get_child(0)), b = truth(t->get_child(1));
      return a == -1 || b == -1 ? -1 : a == b;
    }
    case qrx::SymbolTag::LEQ: {
      const int c = cmp(t->get_child(0), t->get_child(1));
      return c == 0 ? -1 : c > 0;
    }
    case qrx::SymbolTag::EQ: {
      const int c = cmp(t->get_child(0), t->get_child(1));
      return c == 0 ? -1 : 0;
    }
    default:
      ADD_FAILURE() << "cannot evaluate a term of symbol " << s->get_name();
      return -1;
    }
  }
};

// t with the model's cosine as the sine it stands for, sin(x + pi/2).
inline const qrx::Term_* cos_as_sine(qrx::TermManager& tm, qrx::ic3::ModelManager& m,
                                     const qrx::Term_* t) {
  const qrx::Symbol* cos = m.get_cos_symbol();
  std::vector<const qrx::Term_*> from, to;
  const qrx::Term_* half_pi = tm.make_times(tm.make_pi(), tm.make_number(qrx::QNumber(1) / 2));
  for (const qrx::Term_* a : qrx::ic3::collect_applications(tm, t, cos)) {
    from.push_back(a);
    to.push_back(tm.make_sin(tm.make_plus(a->get_child(0), half_pi)));
  }
  return from.empty() ? t : tm.substitute(t, from, to);
}

// The formula as a script for cvc5: the standard pi is cvc5's real.pi, and
// names that start with a dot (reserved in SMT-LIB for cvc5) start with
// "dot".
inline std::string cvc5_assertion_script(qrx::TermManager& tm, const qrx::Term_* f) {
  static const std::regex pi_token("([ (])pi([ )])");
  std::string s = std::regex_replace(smt2_script(tm, f, false),
                                     std::regex("([\\s(|])\\.([A-Za-z_{])"), "$1dot.$2");
  // Twice: neighbouring tokens share their separators.
  s = std::regex_replace(s, pi_token, "$1real.pi$2");
  return std::regex_replace(s, pi_token, "$1real.pi$2");
}

struct Cvc5Batch {
  // cvc5's answer per formula (1 sat, 0 unsat, -1 unknown), each checked on
  // its own under a time limit; empty when cvc5 is not installed.
  static std::vector<int> answers(qrx::TermManager& tm, const std::vector<const qrx::Term_*>& fs,
                                  int ms_each = 2000) {
    static const std::string cvc5 = test_support::find_program({"cvc5"});
    std::vector<int> out;
    if (cvc5.empty()) return out;
    static test_support::TempDir dir;
    for (std::size_t i = 0; i < fs.size(); ++i) {
      const std::string file = dir.path() + "/q" + std::to_string(i) + ".smt2";
      {
        std::ofstream o(file);
        o << "(set-logic ALL)\n" << cvc5_assertion_script(tm, fs[i]) << "(check-sat)\n";
      }
      const test_support::RunResult r = test_support::run_program(
          {cvc5, "--lang=smt2", "--tlimit=" + std::to_string(ms_each), file});
      const std::string& t = r.output;
      out.push_back(t.rfind("unsat", 0) == 0 ? 0 : t.rfind("sat", 0) == 0 ? 1 : -1);
    }
    return out;
  }
};

} // namespace qrx_ic3_test
