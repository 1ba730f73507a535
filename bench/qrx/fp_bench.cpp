// The floating-point theory solver (eager engine, "theory.fp.mode" 1)
// through the CDCL engine against the `z3` binary on generated QF_FP
// families at half and single precision: laws of the arithmetic that no
// value breaks (unsat: x * 1 = x, x + 0 = x, monotonicity of addition,
// commutativity of addition) and constraints a value meets (sat: factors of
// a product, a square root in a range, a quotient). Each instance is built
// once as engine terms (a conjunction of literals, each asserted as a unit
// clause) and once as SMT-LIB text for z3 (its CPU time taken from the
// children's resource usage); per run the engine solves it in bit-blast
// modes 0, 1 and 2 and z3 solves the file, interleaved. A row gives the
// median of each side over the runs and each mode's ratio to z3; a row
// whose answers disagree is aborted. The last column ("env") asserts the
// same literals into a solver environment with default settings, which
// simplifies the terms as they are built and preprocesses them before the
// engine sees them, as a user of the solver gets it. A second table runs
// the interval engine ("theory.fp.mode" 2) on the half-precision families
// without square roots, against the same z3 files.
// Usage: qrx_fp_bench [filter-substring [runs]] (3 runs by default).
#include "support/dimacs.h"
#include "z3_peer.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/env/Environment.h"
#include "qrx/fp/FPSolverInterface.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using qrx::IEEEFloat;
using qrx::Term_;

// A term built twice: as engine terms and as SMT-LIB text.
struct E {
  const Term_* q;
  std::string s;
};

// The terms of one format (e exponent bits, s stored fraction bits).
struct Builder {
  Builder(qrx::TermManager& m, unsigned long e, unsigned long s) : tm(m), e(e), s(s) {}
  qrx::TermManager& tm;
  unsigned long e, s;
  std::string decls;
  std::vector<std::pair<E, bool>> lits; // the conjunction: atoms and their polarity

  std::string sort() const {
    return "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(s + 1) + ")";
  }
  E var(const std::string& name) {
    decls += "(declare-fun " + name + " () " + sort() + ")\n";
    return {tm.make_constant(tm.make_symbol(name, tm.get_fp_type(e, s))), name};
  }
  // The value of p / q rounded to nearest even.
  E num(long p, long q = 1) {
    const IEEEFloat v = IEEEFloat::from_number(
        qrx::QNumber(p) / qrx::QNumber(q), IEEEFloat::format(e, s), IEEEFloat::ROUND_NEAREST_EVEN);
    const unsigned long long bits = std::stoull(v.get_bits().to_str());
    auto field = [bits](unsigned long lo, unsigned long w) {
      std::string b = "#b";
      for (unsigned long i = w; i-- > 0;)
        b += ((bits >> (lo + i)) & 1) ? '1' : '0';
      return b;
    };
    return {tm.make_fp_bits_number(v.get_bits(), e, s),
            "(fp " + field(e + s, 1) + " " + field(s, e) + " " + field(0, s) + ")"};
  }
  E rne() { return {tm.make_fprounding_even(), "RNE"}; }
  E rtp() { return {tm.make_fprounding_plus_inf(), "RTP"}; }
  E add(const E& rm, const E& a, const E& b) {
    return {tm.make_fp_add(rm.q, a.q, b.q), "(fp.add " + rm.s + " " + a.s + " " + b.s + ")"};
  }
  E mul(const E& rm, const E& a, const E& b) {
    return {tm.make_fp_mul(rm.q, a.q, b.q), "(fp.mul " + rm.s + " " + a.s + " " + b.s + ")"};
  }
  E div(const E& rm, const E& a, const E& b) {
    return {tm.make_fp_div(rm.q, a.q, b.q), "(fp.div " + rm.s + " " + a.s + " " + b.s + ")"};
  }
  E sqrt(const E& rm, const E& a) {
    return {tm.make_fp_sqrt(rm.q, a.q), "(fp.sqrt " + rm.s + " " + a.s + ")"};
  }
  E same(const E& a, const E& b) {
    return {tm.make_equal(a.q, b.q), "(= " + a.s + " " + b.s + ")"};
  }
  E feq(const E& a, const E& b) {
    return {tm.make_fp_equal(a.q, b.q), "(fp.eq " + a.s + " " + b.s + ")"};
  }
  E lt(const E& a, const E& b) {
    return {tm.make_fp_lt(a.q, b.q), "(fp.lt " + a.s + " " + b.s + ")"};
  }
  E le(const E& a, const E& b) {
    return {tm.make_fp_le(a.q, b.q), "(fp.leq " + a.s + " " + b.s + ")"};
  }
  E isnan(const E& a) { return {tm.make_fp_isnan(a.q), "(fp.isNaN " + a.s + ")"}; }
  void require(const E& atom, bool positive = true) { lits.emplace_back(atom, positive); }
  std::string smtlib() const {
    std::string text = "(set-logic QF_FP)\n" + decls;
    for (const auto& [atom, positive] : lits)
      text += "(assert " + (positive ? atom.s : "(not " + atom.s + ")") + ")\n";
    return text + "(check-sat)\n";
  }
};

using Family = std::function<void(Builder&)>;

// NaN aside, x * 1 = x (signed zeros and infinities included).
const Family mul_one = [](Builder& b) {
  const E x = b.var("x");
  b.require(b.isnan(x), false);
  b.require(b.same(b.mul(b.rne(), x, b.num(1)), x), false);
};

// x + 0 = x in value for every x that is not NaN.
const Family add_zero = [](Builder& b) {
  const E x = b.var("x");
  b.require(b.isnan(x), false);
  b.require(b.feq(b.add(b.rne(), x, b.num(0)), x), false);
};

// Rounding keeps the order: x <= y gives x + c <= y + c.
const Family add_monotone = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y"), c = b.var("c");
  b.require(b.le(x, y));
  b.require(b.lt(b.add(b.rtp(), y, c), b.add(b.rtp(), x, c)));
};

// x + y and y + x are the same value, NaN and zeros included.
const Family add_commutes = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y");
  b.require(b.same(b.add(b.rne(), x, y), b.add(b.rne(), y, x)), false);
};

// Two different factors above 1.5 whose product is 6.
const Family factors = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y");
  b.require(b.feq(b.mul(b.rne(), x, y), b.num(6)));
  b.require(b.lt(b.num(3, 2), x));
  b.require(b.lt(b.num(3, 2), y));
  b.require(b.feq(x, y), false);
};

// A square root strictly between 2 and 2.5.
const Family root_range = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y");
  b.require(b.feq(b.sqrt(b.rne(), x), y));
  b.require(b.lt(b.num(2), y));
  b.require(b.lt(y, b.num(5, 2)));
};

// A quotient of a tenth, with a divisor above 3.
const Family quotient = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y");
  b.require(b.feq(b.div(b.rne(), x, y), b.num(1, 10)));
  b.require(b.lt(b.num(3), y));
};

// Solves the conjunction through the CDCL engine with the floating-point
// solver of config; 1 sat, 0 unsat.
int run_solver(const Family& family, unsigned long e, unsigned long s, qrx::Configuration& config) {
  qrx::TermManager tm;
  qrx::StdTermSimplifier simplifier(tm);
  tm.set_simplifier(&simplifier);
  qrx::DpllSolver engine(&config.dpll, &tm);
  qrx::TheoryManager manager(&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers);
  manager.add_solver(std::make_unique<qrx::FPSolverInterface>(&config.theory.fp, &tm, &engine));
  engine.set_theory_manager(&manager);
  Builder b(tm, e, s);
  family(b);
  for (const auto& [atom, positive] : b.lits) {
    int v = -1;
    engine.make_proxy(atom.q, &v);
    std::vector<qrx::dpll::Lit> unit{qrx::dpll::mk_lit(v, !positive)};
    engine.add_clause_inplace(unit, false, false);
  }
  return engine.solve() ? 1 : 0;
}

// The eager engine in the given bit-blast mode.
int run_engine(const Family& family, unsigned long e, unsigned long s, int mode) {
  qrx::Configuration config;
  config.theory.fp.bv.bit_blast_mode = mode;
  return run_solver(family, e, s, config);
}

// The interval engine ("theory.fp.mode" 2).
int run_intervals(const Family& family, unsigned long e, unsigned long s) {
  qrx::Configuration config;
  config.theory.fp.mode = 2;
  return run_solver(family, e, s, config);
}

// Solves the conjunction the way a user of the solver does: asserted into a
// solver environment with its default settings (term simplification,
// preprocessing, CNF conversion, bit-blast mode 1); 1 sat, 0 unsat.
int run_environment(const Family& family, unsigned long e, unsigned long s) {
  qrx::Configuration config;
  qrx::Environment env(&config, false);
  qrx::TermManager& tm = *env.get_term_manager();
  Builder b(tm, e, s);
  family(b);
  for (const auto& [atom, positive] : b.lits)
    env.assert_formula(positive ? atom.q : tm.make_not(atom.q));
  return env.check();
}

} // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  struct Instance {
    std::string name;
    Family family;
    unsigned long e, s;
  };
  const std::vector<Instance> instances = {
      {"mul-one-16", mul_one, 5, 10},           {"mul-one-32", mul_one, 8, 23},
      {"add-zero-16", add_zero, 5, 10},         {"add-zero-32", add_zero, 8, 23},
      {"add-monotone-16", add_monotone, 5, 10}, {"add-commutes-16", add_commutes, 5, 10},
      {"factors-16", factors, 5, 10},           {"factors-32", factors, 8, 23},
      {"root-range-16", root_range, 5, 10},     {"root-range-32", root_range, 8, 23},
      {"quotient-16", quotient, 5, 10},         {"quotient-32", quotient, 8, 23},
  };
  std::vector<bench_support::PeerRow> rows;
  for (const Instance& in : instances) {
    if (in.name.find(filter) == std::string::npos) continue;
    qrx::TermManager text_tm;
    Builder text(text_tm, in.e, in.s);
    in.family(text);
    rows.push_back(
        {in.name, test_support::write_temp("fp-" + in.name, text.smtlib()), [&in](int side) {
           return side < 3 ? run_engine(in.family, in.e, in.s, side)
                           : run_environment(in.family, in.e, in.s);
         }});
  }
  int disagreements =
      bench_support::print_z3_ratio_table(rows, {"mode0", "mode1", "mode2", "env"}, runs);
  // The interval engine on the half-precision families it has projections
  // for (no square root), against the same z3 files.
  std::vector<bench_support::PeerRow> interval_rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Instance* in = nullptr;
    for (const Instance& c : instances)
      if (c.name == rows[i].name) in = &c;
    if (in->e != 5 || in->name.rfind("root-range", 0) == 0) continue;
    interval_rows.push_back(
        {in->name, rows[i].file, [in](int) { return run_intervals(in->family, in->e, in->s); }});
  }
  if (!interval_rows.empty())
    disagreements += bench_support::print_z3_ratio_table(interval_rows, {"intervals"}, runs);
  for (const auto& row : rows)
    std::remove(row.file.c_str());
  return disagreements == 0 ? 0 : 1;
}
