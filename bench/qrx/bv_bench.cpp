// Bit-blasting through the CDCL engine against the `z3` binary on generated
// QF_BV families: multiplier laws (commutativity, distributivity; unsat),
// division identities (x = (x / y) * y + x % y for y != 0; unsat), adder
// chains (a sum in two orders; unsat) and random formulas (sat and unsat).
// Each instance is built once as engine terms and once as SMT-LIB text for
// z3 (its CPU time taken from the children's resource usage); per run the
// engine bit-blasts it in modes 0, 1 and 2 (the word clausifier, the
// and-inverter clausifier without and with its rewriting) and z3 solves the
// file, interleaved. A row gives the median of each side over the runs and
// each mode's ratio to z3; a row whose answers disagree is aborted.
// Two more sides decide the same formula through the bit-vector theory
// solver in the engine's DPLL(T) loop: its Boolean structure as clauses of
// the engine, its atoms told to the solver, once with "theory.bv.eager"
// (the atoms' circuits in the engine itself) and once without (the lazy
// engine's inner solver, asked under assumptions), both in the bit-blast
// mode given as fourth argument (1 by default).
// The last side ("env") asserts the formula into a solver environment with
// default settings, as a user of the solver gets it.
// The engine's terms are built as the solver builds them, through the
// standard term simplifier (z3 likewise rewrites before it bit-blasts);
// "raw" builds them without it.
// Usage: qrx_bv_bench [filter-substring [runs [raw|simp [mode]]]] (3 runs by
// default).
#include "qrx/bv/AigWordClausifier.h"
#include "qrx/bv/BVSolverInterface.h"
#include "qrx/bv/WordClausifier.h"
#include "qrx/bv/bv_support.h"
#include "qrx/env/Environment.h"
#include "support/dimacs.h"
#include "z3_peer.h"

#include "qrx/bv/BvLit.h"
#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <unordered_map>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::bv::BvLit;
using qrx_test::EngineSink;

// A formula built twice: as engine terms and as SMT-LIB text.
struct E {
  const Term_* q;
  std::string s;
};

using Maker = const Term_* (qrx::TermManager::*)(const Term_*, const Term_*);

struct Builder {
  explicit Builder(qrx::TermManager& m) : tm(m) {}
  qrx::TermManager& tm;
  std::string decls;

  E var(const std::string& name, unsigned w) {
    decls += "(declare-fun " + name + " () (_ BitVec " + std::to_string(w) + "))\n";
    return {tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))), name};
  }
  E num(unsigned v, unsigned w) {
    return {tm.make_bv_number(int(v), w),
            "(_ bv" + std::to_string(v) + " " + std::to_string(w) + ")"};
  }
  E op(Maker m, const char* name, const E& a, const E& b) {
    return {(tm.*m)(a.q, b.q), std::string("(") + name + " " + a.s + " " + b.s + ")"};
  }
  E add(const E& a, const E& b) { return op(&qrx::TermManager::make_bv_add, "bvadd", a, b); }
  E mul(const E& a, const E& b) { return op(&qrx::TermManager::make_bv_mul, "bvmul", a, b); }
  E eq(const E& a, const E& b) { return op(&qrx::TermManager::make_equal, "=", a, b); }
  E conj(const E& a, const E& b) { return op(&qrx::TermManager::make_and, "and", a, b); }
  E disj(const E& a, const E& b) { return op(&qrx::TermManager::make_or, "or", a, b); }
  E neg(const E& a) { return {tm.make_not(a.q), "(not " + a.s + ")"}; }
  std::string smtlib(const E& f) const {
    return "(set-logic QF_BV)\n" + decls + "(assert " + f.s + ")\n(check-sat)\n";
  }
};

using Family = std::function<E(Builder&)>;

// x * y != y * x, with the factors sums so that the two sides are not the
// same term.
Family mul_commutes(unsigned w) {
  return [w](Builder& b) {
    const E x = b.var("x", w), y = b.var("y", w), z = b.var("z", w);
    const E xz = b.add(x, z);
    return b.neg(b.eq(b.mul(xz, y), b.mul(y, xz)));
  };
}

// x * (y + z) != x * y + x * z
Family mul_distributes(unsigned w) {
  return [w](Builder& b) {
    const E x = b.var("x", w), y = b.var("y", w), z = b.var("z", w);
    return b.neg(b.eq(b.mul(x, b.add(y, z)), b.add(b.mul(x, y), b.mul(x, z))));
  };
}

// y != 0 and x != (x / y) * y + x % y
Family division(unsigned w) {
  return [w](Builder& b) {
    const E x = b.var("x", w), y = b.var("y", w);
    const E q = b.op(&qrx::TermManager::make_bv_udiv, "bvudiv", x, y);
    const E r = b.op(&qrx::TermManager::make_bv_urem, "bvurem", x, y);
    return b.conj(b.neg(b.eq(y, b.num(0, w))), b.neg(b.eq(x, b.add(b.mul(q, y), r))));
  };
}

// x0 + x1 + ... + x_{n-1} summed forwards and backwards differ.
Family adder_chain(unsigned n, unsigned w) {
  return [n, w](Builder& b) {
    std::vector<E> x;
    for (unsigned i = 0; i < n; ++i)
      x.push_back(b.var("x" + std::to_string(i), w));
    E fwd = x[0], bwd = x[n - 1];
    for (unsigned i = 1; i < n; ++i) {
      fwd = b.add(fwd, x[i]);
      bwd = b.add(bwd, x[n - 1 - i]);
    }
    return b.neg(b.eq(fwd, bwd));
  };
}

// A conjunction of random atoms over three variables of width w, each atom
// a disjunction of two comparisons of random terms (arithmetic included).
Family random_formula(unsigned seed, unsigned w, unsigned atoms) {
  return [seed, w, atoms](Builder& b) {
    std::mt19937 rng(seed);
    std::vector<E> vars;
    for (int i = 0; i < 3; ++i)
      vars.push_back(b.var("v" + std::to_string(i), w));
    struct Op {
      Maker m;
      const char* name;
    };
    using M = qrx::TermManager;
    const Op ops[] = {{&M::make_bv_add, "bvadd"},   {&M::make_bv_sub, "bvsub"},
                      {&M::make_bv_mul, "bvmul"},   {&M::make_bv_and, "bvand"},
                      {&M::make_bv_or, "bvor"},     {&M::make_bv_xor, "bvxor"},
                      {&M::make_bv_udiv, "bvudiv"}, {&M::make_bv_urem, "bvurem"}};
    const Op cmps[] = {
        {&M::make_equal, "="}, {&M::make_bv_ult, "bvult"}, {&M::make_bv_slt, "bvslt"}};
    std::function<E(int)> term = [&](int depth) -> E {
      if (depth == 0 || rng() % 4 == 0)
        return rng() % 4 == 0 ? b.num(rng() & ((1u << w) - 1), w) : vars[rng() % 3];
      const Op& o = ops[rng() % std::size(ops)];
      const E x = term(depth - 1), y = term(depth - 1);
      return b.op(o.m, o.name, x, y);
    };
    auto atom = [&]() {
      const Op& c = cmps[rng() % std::size(cmps)];
      const E x = term(2), y = term(2);
      E a = b.op(c.m, c.name, x, y);
      return rng() % 2 ? b.neg(a) : a;
    };
    E f = b.disj(atom(), atom());
    for (unsigned i = 1; i < atoms; ++i)
      f = b.conj(f, b.disj(atom(), atom()));
    return f;
  };
}

// Bit-blasts the formula in the given mode and solves it; 1 sat, 0 unsat.
int run_engine(const Family& family, int mode, bool simplify) {
  qrx::Configuration config;
  config.theory.bv.bit_blast_mode = mode;
  qrx::TermManager tm;
  qrx::StdTermSimplifier simplifier(tm);
  if (simplify) {
    tm.set_simplifier(&simplifier);
    tm.set_simplification(true);
  }
  qrx::DpllSolver engine(&config.dpll, &tm);
  EngineSink sink(engine);
  std::unique_ptr<qrx::bv::WordClausifierInterface> bb;
  if (mode == 0)
    bb = std::make_unique<qrx::bv::WordClausifier>(&tm, &config.theory.bv);
  else
    bb = std::make_unique<qrx::bv::AigWordClausifier>(&tm, &config.theory.bv, false);
  Builder b(tm);
  const E f = family(b);
  const BvLit root = bb->bit_blast(f.q, &sink);
  if (root == 1 || root == -1) return root == 1 && engine.solve() ? 1 : 0;
  return engine.solve(std::vector<int>{qrx::bv::bvlit_to_dpll(root)}) ? 1 : 0;
}

// The engine literal of a Boolean formula over bit-vector atoms: atoms get
// their proxy variables (and so reach the theory solver), conjunctions and
// disjunctions a fresh variable defined by clauses (Tseitin).
class Tseitin {
public:
  Tseitin(qrx::TermManager& tm, qrx::DpllSolver& engine) : tm_(tm), engine_(engine) {}

  int lit(const Term_* f) {
    const qrx::SymbolTag::tag tag = tm_.get_tag(f->get_symbol());
    if (tag == qrx::SymbolTag::NOT) return lit(f->get_child(0)) ^ 1;
    auto it = done_.find(f);
    if (it != done_.end()) return it->second;
    int l;
    if (tag == qrx::SymbolTag::AND || tag == qrx::SymbolTag::OR) {
      const bool conj = tag == qrx::SymbolTag::AND;
      std::vector<int> kids;
      for (std::uint64_t i = 0; i < f->get_arity(); ++i)
        kids.push_back(lit(f->get_child(i)));
      // With a conjunction's literals negated, both are v <-> or(kids).
      l = qrx::dpll::mk_lit(engine_.new_var(), false);
      const int v = conj ? l ^ 1 : l;
      std::vector<int> big{v ^ 1};
      for (int k : kids) {
        const int kk = conj ? k ^ 1 : k;
        big.push_back(kk);
        std::vector<int> small{kk ^ 1, v};
        engine_.add_clause_inplace(small, false, false);
      }
      engine_.add_clause_inplace(big, false, false);
    } else {
      int var = -1;
      engine_.make_proxy(f, &var);
      l = qrx::dpll::mk_lit(var, false);
    }
    done_.emplace(f, l);
    return l;
  }

private:
  qrx::TermManager& tm_;
  qrx::DpllSolver& engine_;
  std::unordered_map<const Term_*, int> done_;
};

// Decides the formula through the bit-vector theory solver, eager or lazy,
// in the given bit-blast mode; 1 sat, 0 unsat.
int run_theory(const Family& family, int mode, bool eager, bool simplify) {
  qrx::Configuration config;
  config.theory.bv.bit_blast_mode = mode;
  config.theory.bv.eager = eager;
  qrx::TermManager tm;
  qrx::StdTermSimplifier simplifier(tm);
  if (simplify) {
    tm.set_simplifier(&simplifier);
    tm.set_simplification(true);
  }
  qrx::DpllSolver engine(&config.dpll, &tm);
  qrx::TheoryManager manager(&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers);
  manager.add_solver(std::make_unique<qrx::BVSolverInterface>(&config.theory.bv, &tm, &engine));
  engine.set_theory_manager(&manager);
  Builder b(tm);
  const E f = family(b);
  if (f.q == tm.get_true_term() || f.q == tm.get_false_term())
    return f.q == tm.get_true_term() ? 1 : 0;
  Tseitin cnf(tm, engine);
  std::vector<int> unit{cnf.lit(f.q)};
  engine.add_clause_inplace(unit, false, false);
  return engine.solve() ? 1 : 0;
}

// Decides the formula the way a user of the solver does: asserted into a
// solver environment with its default settings (term simplification,
// preprocessing, CNF conversion, the eager engine); 1 sat, 0 unsat.
int run_environment(const Family& family) {
  qrx::Configuration config;
  qrx::Environment env(&config, false);
  Builder b(*env.get_term_manager());
  env.assert_formula(family(b).q);
  return env.check();
}

} // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const bool simplify = !(argc > 3 && std::string(argv[3]) == "raw");
  const int theory_mode = argc > 4 ? std::atoi(argv[4]) : 1;
  const std::vector<std::pair<std::string, Family>> instances = {
      {"mul-commutes-8", mul_commutes(8)},
      {"mul-distributes-5", mul_distributes(5)},
      {"mul-distributes-6", mul_distributes(6)},
      {"mul-distributes-7", mul_distributes(7)},
      {"division-8", division(8)},
      {"division-10", division(10)},
      {"adders-4x8", adder_chain(4, 8)},
      {"adders-6x8", adder_chain(6, 8)},
      {"random-1", random_formula(1, 12, 6)},
      {"random-2", random_formula(2, 12, 6)},
      {"random-3", random_formula(3, 12, 6)},
      {"random-4", random_formula(4, 6, 30)},
      {"random-5", random_formula(5, 6, 30)},
      {"random-6", random_formula(6, 6, 30)},
  };
  constexpr int kModes = 3; // blasting in modes 0-2, then the solver's eager and lazy engine
  std::vector<bench_support::PeerRow> rows;
  for (const auto& [name, family] : instances) {
    if (name.find(filter) == std::string::npos) continue;
    qrx::TermManager text_tm;
    Builder text(text_tm);
    rows.push_back({name, test_support::write_temp("bv-" + name, text.smtlib(family(text))),
                    [&family = family, simplify, theory_mode](int side) {
                      if (side < kModes) return run_engine(family, side, simplify);
                      if (side < kModes + 2)
                        return run_theory(family, theory_mode, side == kModes, simplify);
                      return run_environment(family);
                    }});
  }
  const int disagreements = bench_support::print_z3_ratio_table(
      rows, {"mode0", "mode1", "mode2", "eager", "lazy", "env"}, runs,
      "; eager and lazy in mode " + std::to_string(theory_mode));
  for (const auto& row : rows)
    std::remove(row.file.c_str());
  return disagreements == 0 ? 0 : 1;
}
