// Optimisation of bit-vector objectives against the `z3` binary's optimiser
// on a generated family: four constants of width w under random linear
// comparisons (some of them disjunctions), and one objective, a linear term
// to maximise or minimise, read unsigned or signed (z3 gets a signed
// objective through its sign-flipped value, which orders unsigned as the
// objective does signed). Per run z3 optimises the file and the optimising
// environment optimises the same problem with each bit-vector engine: the
// box search inside the CDCL engine, OBVWA (one check with the cost bits
// decided first) and OBVBS (the bits fixed one at a time under
// assumptions). A row gives the median CPU seconds of each side and its
// ratio to z3; the three engines' optima must agree (a row whose optima
// differ is reported), and z3 must find the problem satisfiable like them.
// Usage: qrx_opt_bv_bench [filter-substring [runs]] (3 runs by default).
#include "qrx/opt/OptEnvironment.h"
#include "support/dimacs.h"
#include "z3_peer.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::QNumber;
using qrx::Term_;

// A term built twice: in an environment's term manager and as SMT-LIB text.
struct E {
  const Term_* q;
  std::string s;
};

struct Spec {
  unsigned seed, width, atoms;
  bool maximize, is_signed;
};

// The problem of a spec, made in an environment's term manager, with its
// SMT-LIB text for z3.
struct Problem {
  std::string smtlib;
  const Term_* formula = nullptr;
  const Term_* goal = nullptr;
};

Problem build(const Spec& k, qrx::opt::OptEnvironment* env) {
  qrx::TermManager* tm = env->get_term_manager();
  std::mt19937 rng(k.seed);
  const unsigned w = k.width;
  const std::string ws = std::to_string(w);
  std::string decls;
  std::vector<E> xs;
  for (int i = 0; i < 4; ++i) {
    std::string name = "x";
    name += std::to_string(i);
    decls += "(declare-fun " + name + " () (_ BitVec " + ws + "))\n";
    xs.push_back({tm->make_constant(env->declare_function(name, tm->get_bv_type(w))), name});
  }
  auto num = [&](long v) {
    return E{tm->make_bv_number(QNumber(v), w), "(_ bv" + std::to_string(v) + " " + ws + ")"};
  };
  auto term = [&]() {
    E t{nullptr, ""};
    for (int j = 0; j < 2; ++j) {
      const E c = num(static_cast<long>(rng() % 7) + 1);
      const E& x = xs[rng() % xs.size()];
      const E m{tm->make_bv_mul(c.q, x.q), "(bvmul " + c.s + " " + x.s + ")"};
      t = t.q == nullptr ? m : E{tm->make_bv_add(t.q, m.q), "(bvadd " + t.s + " " + m.s + ")"};
    }
    return t;
  };
  auto cmp = [&](const E& a, const E& b) {
    switch (rng() % 4) {
    case 0:
      return E{tm->make_bv_ult(a.q, b.q), "(bvult " + a.s + " " + b.s + ")"};
    case 1:
      return E{tm->make_bv_slt(a.q, b.q), "(bvslt " + a.s + " " + b.s + ")"};
    case 2:
      return E{tm->make_bv_ule(a.q, b.q), "(bvule " + a.s + " " + b.s + ")"};
    default:
      return E{tm->make_bv_sle(a.q, b.q), "(bvsle " + a.s + " " + b.s + ")"};
    }
  };
  const long range = 1L << (w - 2);
  E all{tm->get_true_term(), "true"};
  for (unsigned i = 0; i < k.atoms; ++i) {
    E a = cmp(term(), num(static_cast<long>(rng() % static_cast<unsigned long>(range))));
    if (rng() % 3 == 0) {
      const E b = cmp(term(), term());
      a = {tm->make_or(a.q, b.q), "(or " + a.s + " " + b.s + ")"};
    }
    all = {tm->make_and(all.q, a.q), "(and " + all.s + " " + a.s + ")"};
  }
  const E goal = term();
  std::string measured = goal.s;
  if (k.is_signed) {
    QNumber sign;
    qrx::BVNumber::pow2(w - 1, sign);
    measured = "(bvxor " + goal.s + " (_ bv" + sign.to_str() + " " + ws + "))";
  }
  Problem p;
  p.smtlib = "(set-logic QF_BV)\n" + decls + "(assert " + all.s + ")\n(" +
             (k.maximize ? "maximize " : "minimize ") + measured + ")\n(check-sat)\n";
  p.formula = all.q;
  p.goal = goal.q;
  return p;
}

// The optimum of spec with the bit-vector engine given (0 the box search,
// 1 OBVWA, 2 OBVBS) as text, or "unsat"/"unknown".
std::string optimise(const Spec& k, int engine) {
  qrx::Configuration c;
  c.theory.bv.opt_engine = engine;
  qrx::opt::OptEnvironment env(&c);
  const Problem p = build(k, &env);
  env.assert_formula(p.formula);
  qrx::opt::OptSearch* s = k.maximize ? env.make_maximize(p.goal, "", k.is_signed)
                                      : env.make_minimize(p.goal, "", k.is_signed);
  env.assert_optsearch(s);
  const int r = env.check();
  std::string out =
      r == 1 ? s->value_to_str(qrx::opt::OptSearch::OPTIMUM) : (r == 0 ? "unsat" : "unknown");
  if (r == 1 && s->get_status() != qrx::opt::OptSearch::SAT_OPTIMAL) out += " (not optimal)";
  env.destroy_optsearch(s);
  return out;
}

} // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<std::pair<std::string, Spec>> instances;
  unsigned seed = 1;
  for (unsigned w : {16u, 24u, 32u})
    for (int kind = 0; kind < 4; ++kind) {
      const Spec k{seed++, w, 6, kind % 2 == 0, kind >= 2};
      instances.push_back({"bvopt-" + std::to_string(w) + (k.maximize ? "-max" : "-min") +
                               (k.is_signed ? "-s" : "-u"),
                           k});
    }
  std::vector<bench_support::PeerRow> rows;
  int mismatches = 0;
  for (const auto& [name, spec] : instances) {
    if (name.find(filter) == std::string::npos) continue;
    // The engines' optima agree before the row is timed.
    const std::string want = optimise(spec, 0);
    for (int engine : {1, 2}) {
      const std::string got = optimise(spec, engine);
      if (got != want) {
        ++mismatches;
        std::printf("%s: engine %d reaches %s, the box search %s\n", name.c_str(), engine,
                    got.c_str(), want.c_str());
      }
    }
    qrx::Configuration c;
    qrx::opt::OptEnvironment text_env(&c);
    rows.push_back({name, test_support::write_temp("opt-bv-" + name, build(spec, &text_env).smtlib),
                    [spec = spec](int side) {
                      static constexpr int kEngines[] = {0, 1, 2};
                      const std::string v = optimise(spec, kEngines[side]);
                      return v == "unsat" ? 0 : (v == "unknown" ? -1 : 1);
                    }});
  }
  const int disagreements = bench_support::print_z3_ratio_table(
      rows, {"box", "OBVWA", "OBVBS"}, runs, "; z3 optimises with (maximize)/(minimize)");
  for (const auto& row : rows)
    std::remove(row.file.c_str());
  std::printf("%d optimum mismatches among the engines\n", mismatches);
  return disagreements + mismatches == 0 ? 0 : 1;
}
