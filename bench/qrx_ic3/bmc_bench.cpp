// BmcProver against z3 in process on unsafe families of integer and
// rational transition systems. z3 runs the same depth loop as one SMT-LIB 2
// script: init at 0, then for each depth k (push) (assert (not P@k))
// (check-sat) (pop) and the transition from k to k + 1, up to the depth at
// which the prover found its counterexample; z3's answers must be unsat
// before that depth and sat at it. Both sides run in this process and are
// timed in processor seconds; the prover's time covers making it and
// proving (the model is made once, as z3's script is), z3's making a
// context and running the script. The table gives per instance the depth,
// the median over the runs of each side and their ratio, then the totals.
// Usage: qrx_ic3_bmc_bench [filter-substring [runs]] (3 runs by default).
#include "qrx/ic3/bmc/BmcProver.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include "../bench_time.h"

#include <z3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using bench_support::median;
using qrx::Term_;
using qrx::ic3::Property;

// A system over a simplifying term manager, built by a family's maker.
struct System {
  System() {
    tm.set_simplifier(&simplifier);
    tm.set_simplification(true);
  }
  const Term_* var(const std::string& name, const qrx::Type* t) {
    return tm.make_constant(tm.make_symbol(name, t));
  }
  const Term_* state(const std::string& name, const qrx::Type* t) {
    const Term_* v = var(name, t);
    ts.add_state_var(v, var(name + ".next", t));
    return v;
  }
  const Term_* next(const Term_* v) {
    return var(v->get_symbol()->get_name() + ".next", qrx::TermManager::type_of(v));
  }
  const Term_* num(int n) { return tm.make_number(n); }
  const Term_* half(int n) { return tm.make_number(qrx::QNumber(n) / qrx::QNumber(2)); }
  const Term_* eq(const Term_* a, const Term_* b) { return tm.make_equal(a, b); }
  const Term_* leq(const Term_* a, const Term_* b) { return tm.make_leq(a, b); }
  const Term_* lt(const Term_* a, const Term_* b) { return tm.make_not(tm.make_leq(b, a)); }
  const Term_* plus(const Term_* a, const Term_* b) { return tm.make_plus(a, b); }
  const Term_* minus(const Term_* a, const Term_* b) {
    return tm.make_plus(a, tm.make_times(num(-1), b));
  }
  const Term_* land(const Term_* a, const Term_* b) { return tm.make_and(a, b); }
  const Term_* lor(const Term_* a, const Term_* b) { return tm.make_or(a, b); }
  const Term_* lnot(const Term_* a) { return tm.make_not(a); }
  const Term_* implies(const Term_* a, const Term_* b) { return lor(lnot(a), b); }
  const Term_* between(const Term_* lo, const Term_* x, const Term_* hi) {
    return land(leq(lo, x), leq(x, hi));
  }

  qrx::TermManager tm;
  qrx::StdTermSimplifier simplifier{tm};
  qrx::ic3::TransitionSystem ts{&tm};
  std::unique_ptr<qrx::ic3::ModelManager> model;
};

// x' = x + 1 from 0; x < n fails at depth n.
void counter(System& s, int n) {
  const Term_* x = s.state("x", s.tm.get_int_type());
  s.ts.set_init(s.eq(x, s.num(0)));
  s.ts.set_trans(s.eq(s.next(x), s.plus(x, s.num(1))));
  s.ts.add_property(s.lt(x, s.num(n)), Property::INVAR);
}

// A walk on the grid with steps of -1, 0 or 1 on each axis (inputs); the
// point (n, n) is reached first at depth n.
void walk(System& s, int n) {
  const qrx::Type* t = s.tm.get_int_type();
  const Term_* x = s.state("x", t);
  const Term_* y = s.state("y", t);
  const Term_* u = s.var("u", t);
  const Term_* v = s.var("v", t);
  s.ts.set_init(s.land(s.eq(x, s.num(0)), s.eq(y, s.num(0))));
  s.ts.set_trans(
      s.land(s.land(s.eq(s.next(x), s.plus(x, u)), s.eq(s.next(y), s.plus(y, v))),
             s.land(s.between(s.num(-1), u, s.num(1)), s.between(s.num(-1), v, s.num(1)))));
  s.ts.add_property(s.lnot(s.land(s.eq(x, s.num(n)), s.eq(y, s.num(n)))), Property::INVAR);
}

// x counts modulo m and y counts the wraps; y < k fails at depth m * k.
void wraps(System& s, int m, int k) {
  const qrx::Type* t = s.tm.get_int_type();
  const Term_* x = s.state("x", t);
  const Term_* y = s.state("y", t);
  s.ts.set_init(s.land(s.eq(x, s.num(0)), s.eq(y, s.num(0))));
  const Term_* wrap = s.leq(s.num(m - 1), x);
  s.ts.set_trans(s.land(s.land(s.implies(wrap, s.eq(s.next(x), s.num(0))),
                               s.implies(s.lnot(wrap), s.eq(s.next(x), s.plus(x, s.num(1))))),
                        s.land(s.implies(wrap, s.eq(s.next(y), s.plus(y, s.num(1)))),
                               s.implies(s.lnot(wrap), s.eq(s.next(y), y)))));
  s.ts.add_property(s.lt(y, s.num(k)), Property::INVAR);
}

// A tank filled by an inflow of 0 to 3/2 and drained by 1/2 while the pump
// runs (a Boolean input); the level passes h first after 2h/3 steps.
void tank(System& s, int h) {
  const qrx::Type* t = s.tm.get_real_type();
  const Term_* level = s.state("level", t);
  const Term_* in = s.var("in", t);
  const Term_* pump = s.var("pump", s.tm.get_bool_type());
  s.ts.set_init(s.eq(level, s.num(0)));
  const Term_* out = s.tm.make_term_ite(pump, s.half(1), s.num(0));
  s.ts.set_trans(s.land(s.eq(s.next(level), s.minus(s.plus(level, in), out)),
                        s.between(s.num(0), in, s.half(3))));
  s.ts.add_property(s.leq(level, s.num(h)), Property::INVAR);
}

// n processes in a ring pass a token. Unless the step idles (a Boolean
// input), the holder enters (pc 1) or leaves (pc 0), counting its visits
// and passing the token on; the property fails once every process has
// left twice, first at depth 4n.
void ring(System& s, int n) {
  const qrx::Type* t = s.tm.get_int_type();
  const Term_* tok = s.state("tok", t);
  const Term_* idle = s.var("idle", s.tm.get_bool_type());
  const Term_* init = s.eq(tok, s.num(0));
  const Term_* trans = s.implies(idle, s.eq(s.next(tok), tok));
  const Term_* all = s.tm.get_true_term();
  for (int i = 0; i < n; ++i) {
    const Term_* pc = s.state("pc" + std::to_string(i), t);
    const Term_* done = s.state("done" + std::to_string(i), t);
    init = s.land(init, s.land(s.eq(pc, s.num(0)), s.eq(done, s.num(0))));
    const Term_* act = s.land(s.lnot(idle), s.eq(tok, s.num(i)));
    const Term_* enter = s.land(act, s.eq(pc, s.num(0)));
    const Term_* leave = s.land(act, s.eq(pc, s.num(1)));
    trans =
        s.land(trans, s.implies(enter, s.land(s.eq(s.next(pc), s.num(1)), s.eq(s.next(tok), tok))));
    trans = s.land(trans, s.implies(leave, s.land(s.eq(s.next(pc), s.num(0)),
                                                  s.eq(s.next(tok), s.num((i + 1) % n)))));
    trans = s.land(trans, s.implies(s.lnot(act), s.eq(s.next(pc), pc)));
    trans =
        s.land(trans, s.eq(s.next(done), s.tm.make_term_ite(leave, s.plus(done, s.num(1)), done)));
    all = s.land(all, s.leq(s.num(2), done));
  }
  s.ts.set_init(init);
  s.ts.set_trans(trans);
  s.ts.add_property(s.lnot(all), Property::INVAR);
}

// Two clocks over the rationals that advance together by a delay in (0, 1]
// and are reset by the inputs; y - x may only grow by resetting x. The
// property y - x < d fails first at depth 2d.
void clocks(System& s, int d) {
  const qrx::Type* t = s.tm.get_real_type();
  const Term_* x = s.state("x", t);
  const Term_* y = s.state("y", t);
  const Term_* delay = s.var("delay", t);
  const Term_* reset = s.var("reset", s.tm.get_bool_type());
  s.ts.set_init(s.land(s.eq(x, s.num(0)), s.eq(y, s.num(0))));
  const Term_* step = s.land(s.lt(s.num(0), delay), s.leq(delay, s.half(1)));
  const Term_* xn = s.tm.make_term_ite(reset, s.num(0), s.plus(x, delay));
  s.ts.set_trans(s.land(step, s.land(s.eq(s.next(x), xn), s.eq(s.next(y), s.plus(y, delay)))));
  s.ts.add_property(s.lt(s.minus(y, x), s.num(d)), Property::INVAR);
}

// The depth loop of the prover as one SMT-LIB 2 script, up to depth.
std::string depth_loop_script(System& s, int depth) {
  qrx::ic3::ModelManager& m = *s.model;
  qrx::ic3::Unroller un(&m);
  qrx::Configuration config;
  qrx::SmtLib2TermPrinter printer(&s.tm, &config.printer, "", "", true, nullptr);
  std::vector<bool> marks;
  std::ostringstream out;
  const auto declare = [&](const Term_* f) {
    std::vector<const Term_*> vars;
    qrx::ic3::collect_vars(s.tm, f, vars, marks, false);
    for (const Term_* v : vars)
      out << "(declare-fun " << printer.to_smtlib(v->get_symbol()) << " () "
          << printer.to_smtlib(qrx::TermManager::type_of(v)) << ")\n";
  };
  const auto assert_term = [&](const Term_* f) {
    declare(f);
    out << "(assert ";
    printer.print_atom(out, f, true);
    out << ")\n";
  };
  out << "(set-option :print-success false)\n";
  assert_term(un.at_time(m.get_init(), 0));
  for (int k = 0; k <= depth; ++k) {
    const Term_* bad = s.tm.make_not(un.at_time(m.properties()[0].term, k));
    declare(bad);
    out << "(push 1)\n(assert ";
    printer.print_atom(out, bad, true);
    out << ")\n(check-sat)\n(pop 1)\n";
    if (k < depth) assert_term(un.at_time(m.get_trans(), k));
  }
  return out.str();
}

// The depth of z3's first sat in the script's output, or -1.
int z3_depth(const std::string& script) {
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  std::istringstream answers(Z3_eval_smtlib2_string(ctx, script.c_str()));
  Z3_del_context(ctx);
  std::string word;
  for (int k = 0; answers >> word; ++k) {
    if (word == "sat") return k;
    if (word != "unsat") return -1;
  }
  return -1;
}

// The prover's counterexample depth, or -1 without one.
int bmc_depth(System& s) {
  qrx::Logger logger;
  qrx::ic3::OptionsManager options;
  qrx::ic3::BmcProver bmc(&logger, s.model.get(), &options);
  return bmc.prove(0) == qrx::ic3::Verdict::VIOLATED ? bmc.reached_k : -1;
}

struct Family {
  std::string name;
  std::function<void(System&)> make;
};

} // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<Family> families;
  for (int n : {100, 400})
    families.push_back({"counter-" + std::to_string(n), [n](System& s) { counter(s, n); }});
  for (int n : {20, 40, 80})
    families.push_back({"walk-" + std::to_string(n), [n](System& s) { walk(s, n); }});
  for (auto [m, k] : {std::pair{6, 8}, {10, 12}})
    families.push_back({"wraps-" + std::to_string(m) + "x" + std::to_string(k),
                        [m, k](System& s) { wraps(s, m, k); }});
  for (int h : {10, 15, 20})
    families.push_back({"tank-" + std::to_string(h), [h](System& s) { tank(s, h); }});
  for (int n : {3, 4, 5})
    families.push_back({"ring-" + std::to_string(n), [n](System& s) { ring(s, n); }});
  for (int d : {10, 20, 40})
    families.push_back({"clocks-" + std::to_string(d), [d](System& s) { clocks(s, d); }});

  // What z3 costs before the first command: a context made, an empty
  // script, the context deleted.
  std::vector<double> empty;
  for (int r = 0; r < 5; ++r) {
    const double t0 = cpu(RUSAGE_SELF);
    z3_depth("");
    empty.push_back(cpu(RUSAGE_SELF) - t0);
  }
  const double z3_fixed = median(empty);
  std::printf("%-16s %6s %10s %10s %8s   (medians over %d runs)\n", "instance", "depth", "bmc s",
              "z3 s", "bmc/z3", runs);
  double total_bmc = 0, total_z3 = 0;
  int disagreements = 0, tally = 0;
  for (const Family& f : families) {
    if (f.name.find(filter) == std::string::npos) continue;
    System s;
    f.make(s);
    s.model = std::make_unique<qrx::ic3::ModelManager>(&s.tm);
    s.model->init(s.ts);
    const int depth = bmc_depth(s);
    if (depth < 0) {
      std::printf("%-16s: the prover finds no counterexample\n", f.name.c_str());
      ++disagreements;
      continue;
    }
    const std::string script = depth_loop_script(s, depth);
    std::vector<double> tb, tz;
    bool agree = true;
    for (int r = 0; r < runs && agree; ++r) {
      double t0 = cpu(RUSAGE_SELF);
      const int b = bmc_depth(s);
      tb.push_back(cpu(RUSAGE_SELF) - t0);
      t0 = cpu(RUSAGE_SELF);
      const int z = z3_depth(script);
      tz.push_back(cpu(RUSAGE_SELF) - t0);
      if (b != depth || z != depth) {
        std::printf("%-16s: the prover's depth %d, z3's %d\n", f.name.c_str(), b, z);
        agree = false;
      }
    }
    if (!agree) {
      ++disagreements;
      continue;
    }
    const double b = median(tb), z = median(tz);
    total_bmc += b;
    total_z3 += z;
    ++tally;
    std::printf("%-16s %6d %10.3f %10.3f %8.2f\n", f.name.c_str(), depth, b, z, z > 0 ? b / z : 0);
  }
  std::printf("%-16s %6s %10.3f %10.3f %8.2f\n", "total", "", total_bmc, total_z3,
              total_z3 > 0 ? total_bmc / total_z3 : 0);
  const double z3_work = total_z3 - static_cast<double>(tally) * z3_fixed;
  std::printf("%-16s %6s %10.3f %10.3f %8.2f   (z3's %.3f s a run before any command left out)\n",
              "total, z3 work", "", total_bmc, z3_work, z3_work > 0 ? total_bmc / z3_work : 0,
              z3_fixed);
  std::printf("%d disagreements\n", disagreements);
  return disagreements == 0 ? 0 : 1;
}
