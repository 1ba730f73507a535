// The liveness provers of the SMT IC3 engine against z3's Horn engine on
// liveness-to-safety forms this benchmark writes: IC3Smt with live.mode 1
// (abstract liveness to safety with lasso refinement) on counters over the
// integers (rings and lines of growing size, a stalling counter, a
// countdown that only a rank proves) and random finite relations, and RLive
// (mode 0) on random Boolean systems whose property fails on a few states.
// The Horn form guesses a saved state once, records that a fair state
// (property false) was seen since, and is violated when the saved state is
// met again. Verdicts are known by construction or by an explicit lasso
// search; an answer counts as solved when it agrees. Each prover run and
// each z3 run is a child process under a time limit, timed in processor
// seconds from its rusage. The table gives both answers (1 holds, 0
// violated, 2 unsolved), both times and their ratio; then per prover the
// solved counts and the total time ratio.
// Usage: qrx_ic3_live_bench [filter-substring [timeout-seconds]] (30 s).
#include "qrx/ic3/rlive/RLive.h"
#include "qrx/ic3/smt/IC3Smt.h"
#include "qrx/printer/SmtLib2TermPrinter.h"

#include "../bench_time.h"
#include "qrx_ic3/forked_run.h"
#include "qrx_ic3/lasso_oracle.h"
#include "qrx_ic3/random_bool_system.h"
#include "qrx_ic3/smt/live_families.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using qrx::Term_;
using qrx::TermManager;
using qrx::ic3::ModelManager;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;

// The Horn form of the liveness-to-safety check of "eventually always p":
// sat when p holds.
std::string l2s_horn(TermManager& tm, ModelManager& m, const Term_* init, const Term_* trans,
                     const Term_* p) {
  qrx::Configuration config;
  qrx::SmtLib2TermPrinter printer(&tm, &config.printer, "", "", false, nullptr);
  const auto text = [&](const Term_* t) {
    std::ostringstream o;
    printer.print_atom(o, t, true);
    return o.str();
  };
  const auto fresh = [&](const std::string& name, const qrx::Type* t) {
    return tm.make_constant(tm.make_symbol(name, t));
  };
  const auto same = [&](const Term_* a, const Term_* b) {
    return TermManager::type_of(a) == tm.get_bool_type() ? tm.make_iff(a, b) : tm.make_equal(a, b);
  };
  const qrx::Type* boolean = tm.get_bool_type();
  std::vector<const Term_*> cur = m.statevars(), next, cur_vars = m.statevars(), next_vars;
  for (const Term_* v : cur_vars)
    next_vars.push_back(m.next(v));
  next = next_vars;
  std::vector<const Term_*> saved, saved_next;
  for (const Term_* v : cur_vars) {
    const qrx::Type* t = TermManager::type_of(v);
    const std::string name = "l2s.saved." + v->get_symbol()->get_name();
    saved.push_back(fresh(name, t));
    saved_next.push_back(fresh(name + ".next", t));
  }
  const Term_* sv = fresh("l2s.is_saved", boolean);
  const Term_* svn = fresh("l2s.is_saved.next", boolean);
  const Term_* sn = fresh("l2s.seen", boolean);
  const Term_* snn = fresh("l2s.seen.next", boolean);
  cur.insert(cur.end(), saved.begin(), saved.end());
  cur.push_back(sv);
  cur.push_back(sn);
  next.insert(next.end(), saved_next.begin(), saved_next.end());
  next.push_back(svn);
  next.push_back(snn);
  const auto binders = [&](const std::vector<std::vector<const Term_*>>& groups) {
    std::string b = "(";
    for (const auto& g : groups)
      for (const Term_* v : g)
        b += "(" + printer.to_smtlib(v->get_symbol()) + " " +
             printer.to_smtlib(TermManager::type_of(v)) + ")";
    return b + ")";
  };
  const auto inv = [&](const std::vector<const Term_*>& args) {
    std::string t = "(Inv";
    for (const Term_* v : args)
      t += " " + text(v);
    return t + ")";
  };
  const Term_* copy = tm.get_true_term();
  const Term_* keep = tm.make_iff(svn, sv);
  const Term_* back = tm.get_true_term();
  for (std::size_t i = 0; i < cur_vars.size(); ++i) {
    copy = tm.make_and(copy, same(saved_next[i], cur_vars[i]));
    keep = tm.make_and(keep, same(saved_next[i], saved[i]));
    back = tm.make_and(back, same(cur_vars[i], saved[i]));
  }
  const Term_* save = tm.make_and(tm.make_and(tm.make_not(sv), svn), copy);
  const Term_* fair_next = tm.make_not(tm.substitute(p, cur_vars, next_vars));
  const Term_* seen = tm.make_iff(snn, tm.make_or(sn, tm.make_and(svn, fair_next)));
  const Term_* step = tm.make_and(tm.make_and(trans, tm.make_or(save, keep)), seen);
  std::vector<const Term_*> initial = cur_vars;
  initial.insert(initial.end(), saved.begin(), saved.end());
  initial.push_back(tm.get_false_term());
  initial.push_back(tm.get_false_term());
  std::ostringstream out;
  out << "(set-logic HORN)\n(declare-fun Inv (";
  for (const Term_* v : cur)
    out << " " << printer.to_smtlib(TermManager::type_of(v));
  out << ") Bool)\n";
  out << "(assert (forall " << binders({cur_vars, saved, m.inputs()}) << " (=> " << text(init)
      << " " << inv(initial) << ")))\n";
  out << "(assert (forall " << binders({cur, next, m.inputs()}) << " (=> (and " << inv(cur) << " "
      << text(step) << ") " << inv(next) << ")))\n";
  out << "(assert (forall " << binders({cur}) << " (=> (and " << inv(cur) << " "
      << text(tm.make_and(tm.make_and(sv, sn), back)) << ") false)))\n(check-sat)\n";
  return out.str();
}

// x >= 0 at first, counting down to 0 and staying: holds by the rank x.
void countdown(qrx_ic3_test::LiveSys& s) {
  const Term_* x = s.state("x");
  const Term_* t = s.lor(s.land(s.lt(s.num(0), x), s.eq(s.nx(x), s.minus(x, s.num(1)))),
                         s.land(s.leq(x, s.num(0)), s.eq(s.nx(x), x)));
  s.finish_live(s.leq(s.num(0), x), t, s.leq(x, s.num(0)));
}

// x runs 0..n-1 and wraps (violated), or climbs to n and stays (holds).
void counter(qrx_ic3_test::LiveSys& s, int n, bool wraps) {
  const Term_* x = s.state("x");
  const Term_* top = wraps ? s.eq(s.nx(x), s.num(0)) : s.eq(s.nx(x), x);
  const Term_* t = s.lor(s.land(s.lt(x, s.num(n)), s.eq(s.nx(x), s.plus(x, s.num(1)))),
                         s.land(s.leq(s.num(n), x), top));
  s.finish_live(s.eq(x, s.num(0)), t, wraps ? s.lt(x, s.num(n)) : s.leq(s.num(n), x));
}

struct Problem {
  std::string name;
  bool violated;
  std::function<void(qrx_ic3_test::LiveSys&)> build;
};

// A random Boolean system whose property fails on `fails` random states,
// with the explicit verdict.
struct BoolProblem {
  BoolProblem(unsigned seed, int n, int fails) : rng(seed), sys(n, 1, rng) {
    target = sys.tm.get_true_term();
    for (int k = 0; k < fails; ++k)
      target = sys.land(target, sys.lnot(sys.cube(rng() % (1u << n))));
    init = sys.ts.get_init();
    trans = sys.ts.get_trans();
    sys.ts.add_property(target, Property::LIVENESS);
    model.init(sys.ts);
    std::vector<std::vector<std::uint32_t>> succ;
    std::vector<char> bad;
    for (unsigned s = 0; s < (1u << n); ++s) {
      const std::vector<unsigned> t = sys.successors(s);
      succ.emplace_back(t.begin(), t.end());
      bad.push_back(sys.holds(target, s) ? 0 : 1);
    }
    unsigned reachable = 0;
    violated = qrx_ic3_test::bad_cycle_reachable(succ, {0}, bad, &reachable);
  }
  std::mt19937 rng;
  qrx_ic3_test::RandomBoolSystem sys;
  ModelManager model{&sys.tm};
  const Term_* target;
  const Term_* init;
  const Term_* trans;
  bool violated;
};

struct Totals {
  double prover = 0, z3 = 0;
  int solved_prover = 0, solved_z3 = 0, problems = 0;
};

// 1 holds, 0 violated, 2 unsolved, as the child's exit code says.
int answer(qrx::ic3::Verdict r) {
  return r == qrx::ic3::Verdict::HOLDS ? 1 : r == qrx::ic3::Verdict::VIOLATED ? 0 : 2;
}

void row(const std::string& name, bool violated, const std::function<int()>& prove,
         const std::string& horn, const std::string& z3_binary, const std::string& file,
         unsigned timeout, Totals& t) {
  const double p0 = cpu(RUSAGE_CHILDREN);
  int mine = qrx_ic3_test::run_forked(timeout, prove);
  const double t_mine = cpu(RUSAGE_CHILDREN) - p0;
  if (mine < 0 || mine > 1) mine = 2;
  const double z0 = cpu(RUSAGE_CHILDREN);
  const int z3 =
      qrx_ic3_test::z3_horn_binary(z3_binary, file, horn, "-T:" + std::to_string(timeout));
  const double t_z3 = cpu(RUSAGE_CHILDREN) - z0;
  const int expected = violated ? 0 : 1;
  t.prover += t_mine;
  t.z3 += t_z3;
  t.solved_prover += mine == expected;
  t.solved_z3 += z3 == expected;
  ++t.problems;
  std::printf("%-28s %4d %4d %4d %9.3f %9.3f %7.2f\n", name.c_str(), expected, mine, z3, t_mine,
              t_z3, t_z3 > 0 ? t_mine / t_z3 : 0.0);
  std::fflush(stdout);
}

void summary(const char* name, const Totals& t) {
  std::printf("%s: solved %d of %d, z3 horn %d; total %.3f s, z3 horn %.3f s; ratio %.2f\n", name,
              t.solved_prover, t.problems, t.solved_z3, t.prover, t.z3,
              t.z3 > 0 ? t.prover / t.z3 : 0.0);
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const unsigned timeout = argc > 2 ? unsigned(std::atoi(argv[2])) : 30;
  const std::string z3_binary = test_support::find_program({"z3"});
  if (z3_binary.empty()) return 1;
  test_support::TempDir dir;
  const std::string file = dir.path() + "/live.smt2";
  std::vector<Problem> problems;
  for (int n : {4, 16, 64}) {
    problems.push_back({"ring " + std::to_string(n), true,
                        [n](qrx_ic3_test::LiveSys& s) { counter(s, n, true); }});
    problems.push_back({"line " + std::to_string(n), false,
                        [n](qrx_ic3_test::LiveSys& s) { counter(s, n, false); }});
  }
  for (const qrx_ic3_test::LiveFamily& f : qrx_ic3_test::live_families())
    problems.push_back({f.name, f.violated, f.build});
  problems.push_back({"countdown", false, countdown});
  for (unsigned seed = 0; seed < 8; ++seed) {
    // The verdict of a random relation comes from its explicit search.
    qrx_ic3_test::LiveSys probe;
    std::mt19937 rng(seed);
    const bool violated = qrx_ic3_test::random_finite(probe, rng).violated;
    problems.push_back(
        {"random finite " + std::to_string(seed), violated, [seed](qrx_ic3_test::LiveSys& s) {
           std::mt19937 r(seed);
           qrx_ic3_test::random_finite(s, r);
         }});
  }
  std::printf("%-28s %4s %4s %4s %9s %9s %7s\n", "model", "want", "mine", "z3", "mine s", "z3 s",
              "ratio");
  Totals smt;
  for (const Problem& p : problems) {
    const std::string name = "ic3smt l2s " + p.name;
    if (name.find(filter) == std::string::npos) continue;
    qrx_ic3_test::LiveSys z;
    p.build(z);
    const std::string horn = l2s_horn(z.tm, z.model, z.own_init, z.own_trans, z.p);
    row(
        name, p.violated,
        [&] {
          qrx_ic3_test::LiveSys s;
          p.build(s);
          // The options a user of the engine gets: live.mode set, then the
          // records and solver configurations rebuilt for the model's
          // features, as the facade does.
          OptionsManager opts;
          opts.set_option("live", "mode", "1");
          opts.update_options(s.model.get_features());
          qrx::Logger logger;
          qrx::ic3::IC3Smt prover(&logger, &s.model, &opts);
          return answer(prover.prove(0));
        },
        horn, z3_binary, file, timeout, smt);
  }
  Totals rlive;
  for (int n : {6, 8, 10})
    for (unsigned seed = 0; seed < 6; ++seed) {
      const std::string name = "rlive bool " + std::to_string(n) + " seed " + std::to_string(seed);
      if (name.find(filter) == std::string::npos) continue;
      BoolProblem b(seed, n, 3);
      const std::string horn = l2s_horn(b.sys.tm, b.model, b.init, b.trans, b.target);
      row(
          name, b.violated,
          [&] {
            BoolProblem c(seed, n, 3);
            OptionsManager opts;
            opts.update_options(c.model.get_features());
            qrx::Logger logger;
            qrx::ic3::RLive prover(&logger, &c.model, &opts, qrx::ic3::ProverMode::CONCRETE_IC3);
            return answer(prover.prove(0));
          },
          horn, z3_binary, file, timeout, rlive);
    }
  if (smt.problems > 0) summary("ic3smt live.mode 1", smt);
  if (rlive.problems > 0) summary("rlive", rlive);
  return 0;
}
