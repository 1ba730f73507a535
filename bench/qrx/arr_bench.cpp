// The array theory through the CDCL engine and the full theory manager
// against the `z3` binary on generated QF_AX families over an
// uninterpreted sort: store commutativity (writes at pairwise distinct
// indices in two orders give equal arrays, unsat), swaps (a chain of swaps
// undone in reverse order gives the array back, unsat) and store inversion
// (a chain of writes undone by writing back the old elements, unsat), and
// a satisfiable variant of each with one index pair no longer distinct.
// Each instance is written as SMT-LIB for z3; the engine builds the same
// terms in this process, once per array mode (0, 1 and 2), interleaved
// run by run. The table gives per instance the median CPU time
// of each side and its ratio to z3, then the totals; every answer is
// compared with z3's.
// Usage: qrx_arr_bench [filter-substring [runs [modes]]] (3 runs and the
// modes 012 by default; e.g. modes 0 for the default mode alone).
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"
#include "support/dimacs.h"
#include "z3_peer.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using qrx::Term_;

// One problem: a conjunction of literals over array terms of sort
// (Array U U), built in a term manager, and its SMT-LIB text.
struct Problem {
  explicit Problem(qrx::TermManager& m) : tm(m) {}
  qrx::TermManager& tm;
  const qrx::Type* u = tm.get_simple_type("U");
  const qrx::Type* arr = tm.get_array_type(u, u);
  std::vector<std::pair<std::string, const qrx::Type*>> decls;
  std::vector<std::pair<const Term_*, bool>> lits;

  const Term_* constant(const std::string& n, const qrx::Type* t) {
    decls.emplace_back(n, t);
    return tm.make_constant(tm.make_symbol(n, t));
  }
  void assert_lit(const Term_* atom, bool positive = true) { lits.emplace_back(atom, positive); }
  // i_0 .. i_{n-1} pairwise distinct, except the pair (0, 1) when open.
  std::vector<const Term_*> indices(int n, bool open) {
    std::vector<const Term_*> is;
    for (int k = 0; k < n; ++k)
      is.push_back(constant("i" + std::to_string(k), u));
    for (int j = 0; j < n; ++j)
      for (int k = j + 1; k < n; ++k)
        if (!(open && j == 0 && k == 1)) assert_lit(tm.make_equal(is[j], is[k]), false);
    return is;
  }
};

using Family = std::function<void(Problem&)>;

// store(...store(a, i_0, e_0)..., i_{n-1}, e_{n-1}) against the writes in
// reverse order.
Family store_commutativity(int n, bool open) {
  return [n, open](Problem& p) {
    const Term_* a = p.constant("a", p.arr);
    const std::vector<const Term_*> is = p.indices(n, open);
    std::vector<const Term_*> es;
    for (int k = 0; k < n; ++k)
      es.push_back(p.constant("e" + std::to_string(k), p.u));
    if (open) p.assert_lit(p.tm.make_equal(es[0], es[1]), false);
    const Term_* x = a;
    const Term_* y = a;
    for (int k = 0; k < n; ++k) {
      x = p.tm.make_array_write(x, is[k], es[k]);
      y = p.tm.make_array_write(y, is[n - 1 - k], es[n - 1 - k]);
    }
    p.assert_lit(p.tm.make_equal(x, y), false);
  };
}

// Swaps of (i_k, i_{k+1}) for k = 0..n-2 and back again, each step's
// array a constant equal to the swap of the one before.
Family swaps(int n, bool open) {
  return [n, open](Problem& p) {
    const Term_* a = p.constant("a", p.arr);
    const std::vector<const Term_*> is = p.indices(n, false);
    auto swap = [&](const Term_* x, const Term_* i, const Term_* j) {
      const Term_* xi = p.tm.make_array_read(x, i);
      const Term_* xj = p.tm.make_array_read(x, j);
      return p.tm.make_array_write(p.tm.make_array_write(x, i, xj), j, xi);
    };
    // Each step's array is named, so that the terms stay small.
    const Term_* x = a;
    int step = 0;
    auto next = [&](const Term_* value) {
      const Term_* named = p.constant("x" + std::to_string(step++), p.arr);
      p.assert_lit(p.tm.make_equal(named, value));
      return named;
    };
    for (int k = 0; k + 1 < n; ++k)
      x = next(swap(x, is[k], is[k + 1]));
    // Undone in reverse order; the open variant leaves out the first.
    for (int k = n - 2; k >= (open ? 1 : 0); --k)
      x = next(swap(x, is[k], is[k + 1]));
    if (open)
      p.assert_lit(p.tm.make_equal(p.tm.make_array_read(a, is[0]), p.tm.make_array_read(a, is[1])),
                   false);
    p.assert_lit(p.tm.make_equal(x, a), false);
  };
}

// a_k = store(a_{k-1}, i_k, e_k), then b_{k-1} = store(b_k, i_k, a_{k-1}[i_k])
// from b_n = a_n: b_0 = a. The open variant writes back e_0 once.
Family store_inversion(int n, bool open) {
  return [n, open](Problem& p) {
    const Term_* a = p.constant("a", p.arr);
    const std::vector<const Term_*> is = p.indices(n, false);
    std::vector<const Term_*> chain{a};
    for (int k = 0; k < n; ++k)
      chain.push_back(
          p.tm.make_array_write(chain.back(), is[k], p.constant("e" + std::to_string(k), p.u)));
    const Term_* b = chain.back();
    for (int k = n - 1; k >= 0; --k) {
      const Term_* old = p.tm.make_array_read(chain[k], is[k]);
      b = p.tm.make_array_write(b, is[k], open && k == 0 ? chain[1]->get_child(2) : old);
    }
    p.assert_lit(p.tm.make_equal(b, a), false);
  };
}

void smt_term(const qrx::TermManager& tm, const Term_* t, std::string& out) {
  const qrx::Symbol* s = t->get_symbol();
  if (t->get_arity() == 0) {
    out += s->get_name();
    return;
  }
  out += '(';
  if (tm.is_array_read(s))
    out += "select";
  else if (tm.is_array_write(s))
    out += "store";
  else
    out += "="; // the only other operator of these problems
  for (std::size_t i = 0; i < t->get_arity(); ++i) {
    out += ' ';
    smt_term(tm, t->get_child(i), out);
  }
  out += ')';
}

std::string smtlib(const Problem& p) {
  std::string s = "(set-logic QF_AX)\n(declare-sort U 0)\n";
  for (const auto& [name, type] : p.decls)
    s += "(declare-fun " + name + " () " + (type == p.u ? "U" : "(Array U U)") + ")\n";
  for (const auto& [atom, positive] : p.lits) {
    s += positive ? "(assert " : "(assert (not ";
    smt_term(p.tm, atom, s);
    s += positive ? ")\n" : "))\n";
  }
  return s + "(check-sat)\n";
}

// Builds the problem and solves it with the engine and the theory manager.
int run_engine(const Family& family, int mode) {
  qrx::Configuration config;
  config.model_generation = false;
  config.theory.arr.mode = mode;
  qrx::TermManager tm;
  qrx::DpllSolver engine(&config.dpll, &tm);
  qrx::TheoryManager manager(&config.theory, &tm, &engine);
  engine.set_theory_manager(&manager);
  Problem p(tm);
  family(p);
  for (const auto& [atom, positive] : p.lits) {
    int v = -1;
    engine.make_proxy(atom, &v);
    std::vector<qrx::dpll::Lit> c{qrx::dpll::mk_lit(v, !positive)};
    engine.add_clause_inplace(c, false, false);
  }
  return engine.solve() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<int> modes;
  std::vector<std::string> sides;
  for (const char c : std::string(argc > 3 ? argv[3] : "012"))
    if (c >= '0' && c <= '2') {
      modes.push_back(c - '0');
      sides.push_back(std::string("mode") + c);
    }
  if (modes.empty()) {
    std::fprintf(stderr, "modes: digits among 0, 1 and 2\n");
    return 2;
  }
  std::vector<std::pair<std::string, Family>> instances;
  for (int n : {20, 40, 60})
    for (bool open : {false, true}) {
      const std::string tag = std::to_string(n) + (open ? "-sat" : "");
      instances.emplace_back("storecomm-" + tag, store_commutativity(n, open));
      instances.emplace_back("swap-" + tag, swaps(n, open));
      instances.emplace_back("storeinv-" + tag, store_inversion(n, open));
    }
  std::vector<bench_support::PeerRow> rows;
  std::vector<std::string> files;
  for (const auto& [name, family] : instances) {
    if (name.find(filter) == std::string::npos) continue;
    qrx::TermManager text_tm;
    Problem text(text_tm);
    family(text);
    files.push_back(test_support::write_temp("arr-" + name, smtlib(text)));
    const Family f = family;
    rows.push_back(
        {name, files.back(), [f, modes](int side) { return run_engine(f, modes[side]); }});
  }
  const int disagreements = bench_support::print_z3_ratio_table(rows, sides, runs);
  for (const std::string& f : files)
    std::remove(f.c_str());
  return disagreements == 0 ? 0 : 1;
}
