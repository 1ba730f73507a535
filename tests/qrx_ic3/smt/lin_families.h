// Generated linear transition systems over the integers or the rationals,
// safe and unsafe, with their Horn form for z3's Horn engine. Shared by the
// differential test and the benchmark of SMT IC3.
//
//   LinSystem s(reals);
//   make_family(s, "ticket", 2, safe, seed);   // adds property 0, inits the model
//   std::string h = horn_script(s);            // (set-logic HORN) ...; sat: holds
//   int z3 = z3_horn_binary("z3", file, h);    // 1 holds, 0 violated, 2 unknown
#pragma once

#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx_ic3/ic3_fixture.h"
#include "support/subprocess.h"

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_ic3_test {

struct LinSystem : SimplifyingTerms {
  explicit LinSystem(bool reals) : reals(reals) {}

  const qrx::Type* num_type() const { return reals ? tm.get_real_type() : tm.get_int_type(); }
  // A state variable and its copy "<name>.next".
  const Term_* state(const std::string& name, const qrx::Type* t) {
    const Term_* v = var(name, t);
    ts.add_state_var(v, var(name + ".next", t));
    return v;
  }
  const Term_* state(const std::string& name) { return state(name, num_type()); }
  // Any variable that is neither a state variable nor a copy is an input.
  const Term_* input(const std::string& name, const qrx::Type* t) { return var(name, t); }
  const Term_* nx(const Term_* v) {
    return var(v->get_symbol()->get_name() + ".next", qrx::TermManager::type_of(v));
  }
  const Term_* lt(const Term_* a, const Term_* b) { return lnot(leq(b, a)); }
  const Term_* minus(const Term_* a, const Term_* b) { return plus(a, times(-1, b)); }
  const Term_* times(int c, const Term_* a) { return tm.make_times(num(c), a); }
  const Term_* implies(const Term_* a, const Term_* b) { return lor(lnot(a), b); }
  const Term_* between(const Term_* lo, const Term_* x, const Term_* hi) {
    return land(leq(lo, x), leq(x, hi));
  }
  // The variables keep their values.
  const Term_* frozen(const std::vector<const Term_*>& vs) {
    const Term_* f = tm.get_true_term();
    for (const Term_* v : vs)
      f = land(f, eq(nx(v), v));
    return f;
  }
  void finish(const Term_* init, const Term_* trans, const Term_* prop) {
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(prop, qrx::ic3::Property::INVAR);
    model.init(ts);
  }

  bool reals;
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager model{&tm};
};

// x counts up to n by steps of 1 (a step in (0, 1] over the rationals) and
// stays; safe: x <= n + 1, unsafe: x <= n - 1.
inline void counter_family(LinSystem& s, int n, bool safe) {
  const Term_* x = s.state("x");
  const Term_* d = s.reals ? s.input("d", s.num_type()) : s.num(1);
  const Term_* step = s.land(s.lt(x, s.num(n)), s.eq(s.nx(x), s.plus(x, d)));
  const Term_* stay = s.land(s.leq(s.num(n), x), s.eq(s.nx(x), x));
  const Term_* trans = s.lor(step, stay);
  if (s.reals) trans = s.land(trans, s.land(s.lt(s.num(0), d), s.leq(d, s.num(1))));
  s.finish(s.eq(x, s.num(0)), trans, s.leq(x, s.num(safe ? n + 1 : n - 1)));
}

// k variables grow in lock step by an input in [0, 2]; safe: the first and
// the last stay equal; unsafe: the last grows twice as fast and the gap
// passes k.
inline void lockstep_family(LinSystem& s, int k, bool safe) {
  const Term_* u = s.input("u", s.num_type());
  const Term_* init = s.tm.get_true_term();
  const Term_* trans = s.between(s.num(0), u, s.num(2));
  std::vector<const Term_*> xs;
  for (int i = 0; i < k; ++i) {
    const Term_* x = s.state("x" + std::to_string(i));
    xs.push_back(x);
    init = s.land(init, s.eq(x, s.num(0)));
    const Term_* inc = !safe && i == k - 1 ? s.times(2, u) : u;
    trans = s.land(trans, s.eq(s.nx(x), s.plus(x, inc)));
  }
  const Term_* prop =
      safe ? s.eq(xs.front(), xs.back()) : s.leq(s.minus(xs.back(), xs.front()), s.num(k));
  s.finish(init, trans, prop);
}

// x counts up while y counts down from n (x + y = n); safe: x <= n + 1,
// unsafe: x <= n - 1. Over the rationals the step is an input in (0, 1].
inline void twocounter_family(LinSystem& s, int n, bool safe) {
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  const Term_* d = s.reals ? s.input("d", s.num_type()) : s.num(1);
  const Term_* go =
      s.land(s.lt(s.num(0), y), s.land(s.eq(s.nx(x), s.plus(x, d)), s.eq(s.nx(y), s.minus(y, d))));
  const Term_* stop = s.land(s.leq(y, s.num(0)), s.frozen({x, y}));
  const Term_* trans = s.lor(go, stop);
  if (s.reals) trans = s.land(trans, s.land(s.lt(s.num(0), d), s.leq(d, s.num(1))));
  s.finish(s.land(s.eq(x, s.num(0)), s.eq(y, s.num(n))), trans,
           s.leq(x, s.num(safe ? n + 1 : n - 1)));
}

// Mutual exclusion of n processes by integer tickets: the scheduled process
// takes the next ticket, waits until it is served (unsafe: until it is at
// most one ahead), enters, and leaving serves the next ticket.
inline void ticket_family(LinSystem& s, int n, bool safe) {
  const qrx::Type* ti = s.tm.get_int_type();
  const Term_* next = s.state("next", ti);
  const Term_* serve = s.state("serve", ti);
  const Term_* sel = s.input("sel", ti);
  const Term_* init = s.land(s.eq(next, s.num(0)), s.eq(serve, s.num(0)));
  const Term_* trans = s.between(s.num(0), sel, s.num(n - 1));
  std::vector<const Term_*> pcs, tickets;
  for (int i = 0; i < n; ++i) {
    pcs.push_back(s.state("pc" + std::to_string(i), ti));
    tickets.push_back(s.state("a" + std::to_string(i), ti));
    init = s.land(init, s.land(s.eq(pcs[i], s.num(0)), s.eq(tickets[i], s.num(0))));
  }
  for (int i = 0; i < n; ++i) {
    const Term_* pc = pcs[i];
    const Term_* a = tickets[i];
    std::vector<const Term_*> others;
    for (int j = 0; j < n; ++j)
      if (j != i) others.push_back(pcs[j]), others.push_back(tickets[j]);
    const Term_* may_enter = safe ? s.eq(a, serve) : s.leq(a, s.plus(serve, s.num(1)));
    const Term_* take =
        s.land(s.eq(pc, s.num(0)),
               s.land(s.land(s.eq(s.nx(a), next), s.eq(s.nx(next), s.plus(next, s.num(1)))),
                      s.land(s.eq(s.nx(pc), s.num(1)), s.frozen({serve}))));
    const Term_* enter = s.land(s.land(s.eq(pc, s.num(1)), may_enter),
                                s.land(s.eq(s.nx(pc), s.num(2)), s.frozen({a, next, serve})));
    const Term_* wait =
        s.land(s.land(s.eq(pc, s.num(1)), s.lnot(may_enter)), s.frozen({pc, a, next, serve}));
    const Term_* leave =
        s.land(s.eq(pc, s.num(2)), s.land(s.land(s.eq(s.nx(pc), s.num(0)), s.frozen({a, next})),
                                          s.eq(s.nx(serve), s.plus(serve, s.num(1)))));
    const Term_* move = s.land(s.lor(s.lor(take, enter), s.lor(wait, leave)), s.frozen(others));
    trans = s.land(trans, s.implies(s.eq(sel, s.num(i)), move));
  }
  const Term_* prop = s.tm.get_true_term();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      prop = s.land(prop, s.lnot(s.land(s.eq(pcs[i], s.num(2)), s.eq(pcs[j], s.num(2)))));
  s.finish(init, trans, prop);
}

// Fischer's protocol for n processes with real clocks: a process that saw
// the lock free waits at most A before writing its id, then at least B
// before entering if the id is still its own. Mutual exclusion holds when
// A < B (safe: A = 1, B = 2; unsafe: A = 2, B = 1).
inline void fischer_family(LinSystem& s, int n, bool safe) {
  const qrx::Type* ti = s.tm.get_int_type();
  const qrx::Type* tr = s.tm.get_real_type();
  const int A = safe ? 1 : 2, B = safe ? 2 : 1;
  const Term_* id = s.state("id", ti);
  const Term_* sel = s.input("sel", ti);
  const Term_* delay = s.input("delay", tr);
  std::vector<const Term_*> pcs, clocks;
  const Term_* init = s.eq(id, s.num(0));
  for (int i = 0; i < n; ++i) {
    pcs.push_back(s.state("pc" + std::to_string(i), ti));
    clocks.push_back(s.state("c" + std::to_string(i), tr));
    init = s.land(init, s.land(s.eq(pcs[i], s.num(0)), s.eq(clocks[i], s.num(0))));
  }
  // sel = 0: time passes for every clock, keeping the waits of pc 1 below A.
  const Term_* elapse = s.land(s.lt(s.num(0), delay), s.frozen({id}));
  for (int i = 0; i < n; ++i)
    elapse = s.land(
        elapse,
        s.land(s.land(s.eq(s.nx(clocks[i]), s.plus(clocks[i], delay)), s.frozen({pcs[i]})),
               s.implies(s.eq(pcs[i], s.num(1)), s.leq(s.plus(clocks[i], delay), s.num(A)))));
  const Term_* trans =
      s.land(s.between(s.num(0), sel, s.num(n)), s.implies(s.eq(sel, s.num(0)), elapse));
  for (int i = 0; i < n; ++i) {
    const Term_* pc = pcs[i];
    const Term_* c = clocks[i];
    std::vector<const Term_*> others;
    for (int j = 0; j < n; ++j)
      if (j != i) others.push_back(pcs[j]), others.push_back(clocks[j]);
    const Term_* me = s.num(i + 1);
    const auto go = [&](const Term_* guard, int to, const Term_* id_next, bool reset) {
      return s.land(guard, s.land(s.land(s.eq(s.nx(pc), s.num(to)), s.eq(s.nx(id), id_next)),
                                  reset ? s.eq(s.nx(c), s.num(0)) : s.frozen({c})));
    };
    const Term_* move =
        s.lor(s.lor(go(s.land(s.eq(pc, s.num(0)), s.eq(id, s.num(0))), 1, id, true),
                    go(s.eq(pc, s.num(1)), 2, me, true)),
              s.lor(s.lor(go(s.land(s.land(s.eq(pc, s.num(2)), s.eq(id, me)), s.lt(s.num(B), c)), 3,
                             id, false),
                          go(s.land(s.eq(pc, s.num(2)), s.lnot(s.eq(id, me))), 0, id, false)),
                    go(s.eq(pc, s.num(3)), 0, s.num(0), false)));
    trans = s.land(trans, s.implies(s.eq(sel, me), s.land(move, s.frozen(others))));
  }
  const Term_* prop = s.tm.get_true_term();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      prop = s.land(prop, s.lnot(s.land(s.eq(pcs[i], s.num(3)), s.eq(pcs[j], s.num(3)))));
  s.finish(init, trans, prop);
}

// A random linear system of two variables kept in the box [0, 7]: each
// step takes one of two random linear updates (by a Boolean input) when it
// stays in the box and resets to the origin otherwise; the property is a
// random linear constraint. The verdict is z3's.
inline void random_family(LinSystem& s, int seed, bool) {
  std::mt19937 rng(static_cast<unsigned>(seed));
  std::uniform_int_distribution<int> coeff(-2, 2), k(-3, 3), bound(0, 12);
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  const Term_* u = s.input("u", s.num_type());
  const Term_* w = s.input("w", s.tm.get_bool_type());
  const auto lin = [&] {
    return s.plus(s.plus(s.times(coeff(rng), x), s.times(coeff(rng), y)),
                  s.plus(s.times(coeff(rng), u), s.num(k(rng))));
  };
  const auto in_box = [&](const Term_* e) { return s.between(s.num(0), e, s.num(7)); };
  const auto update = [&](const Term_* ex, const Term_* ey) {
    return s.lor(
        s.land(s.land(in_box(ex), in_box(ey)), s.land(s.eq(s.nx(x), ex), s.eq(s.nx(y), ey))),
        s.land(s.lnot(s.land(in_box(ex), in_box(ey))),
               s.land(s.eq(s.nx(x), s.num(0)), s.eq(s.nx(y), s.num(0)))));
  };
  const Term_* a = update(lin(), lin());
  const Term_* b = update(s.plus(x, u), lin());
  const Term_* trans =
      s.land(s.between(s.num(0), u, s.num(2)), s.land(s.implies(w, a), s.implies(s.lnot(w), b)));
  int c1 = coeff(rng), c2 = coeff(rng);
  if (c1 == 0 && c2 == 0) c1 = 1;
  const Term_* prop = s.leq(s.plus(s.times(c1, x), s.times(c2, y)), s.num(bound(rng)));
  s.finish(s.land(s.eq(x, s.num(0)), s.eq(y, s.num(0))), trans, prop);
}

// A random integer system of three variables in which one variable is
// added to another (the preimages project to congruences and to bounds
// with fractional coefficients): two guarded updates from small initial
// values, and a disjunctive query. The verdict is z3's.
inline void adders_family(LinSystem& s, int seed, bool) {
  std::mt19937 rng(static_cast<unsigned>(seed));
  std::uniform_int_distribution<int> small(0, 3), step(1, 3), limit(2, 5), target(0, 16);
  const Term_* x0 = s.state("x0");
  const Term_* x1 = s.state("x1");
  const Term_* x2 = s.state("x2");
  const Term_* init =
      s.land(s.land(s.eq(x0, s.num(small(rng))), s.eq(x1, s.num(1 + small(rng) % 2))),
             s.eq(x2, s.num(small(rng))));
  const Term_* a = s.land(s.land(s.lt(x1, s.num(limit(rng))), s.eq(s.nx(x0), s.plus(x0, x2))),
                          s.land(s.eq(s.nx(x1), s.plus(x1, s.num(1))), s.eq(s.nx(x2), x2)));
  const Term_* b = s.land(s.eq(s.nx(x0), s.plus(x0, s.num(step(rng)))),
                          s.land(s.eq(s.nx(x1), x1), s.eq(s.nx(x2), s.plus(x2, x1))));
  const Term_* bad = s.lor(s.eq(x0, s.num(target(rng))),
                           s.land(s.eq(x2, s.num(target(rng))), s.lt(x1, s.num(limit(rng)))));
  s.finish(init, s.lor(a, b), s.lnot(bad));
}

// A random system without a step (Horn clauses without a recursive
// clause): a range of initial states and a disjunctive query, reached or
// not at depth 0. The verdict is z3's.
inline void facts_family(LinSystem& s, int seed, bool) {
  std::mt19937 rng(static_cast<unsigned>(seed));
  std::uniform_int_distribution<int> k(-4, 4), width(0, 3);
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  const int lo = k(rng);
  const Term_* init = s.land(s.between(s.num(lo), x, s.num(lo + width(rng))),
                             s.eq(y, s.plus(s.times(1 + width(rng) % 2, x), s.num(k(rng)))));
  const Term_* bad = s.lor(s.eq(x, s.num(k(rng))), s.lt(s.plus(x, y), s.num(k(rng) - 4)));
  s.finish(init, s.tm.get_false_term(), s.lnot(bad));
}

struct Family {
  const char* name;
  void (*make)(LinSystem&, int, bool);
  bool ints, reals; // the number types it is built over
};

inline const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {"counter", counter_family, true, true},       {"lockstep", lockstep_family, true, true},
      {"twocounter", twocounter_family, true, true}, {"ticket", ticket_family, true, false},
      {"fischer", fischer_family, false, true},      {"random", random_family, true, true},
      {"adders", adders_family, true, false},        {"facts", facts_family, true, false},
  };
  return all;
}

// An integer step count i up to n and a rational clock c that grows by a
// delay in (0, 1] per step, then both stay; safe: c <= n, unsafe:
// c <= n - 1 (n delays of 1).
inline void mixed_clock_family(LinSystem& s, int n, bool safe) {
  const qrx::Type* real = s.tm.get_real_type();
  const Term_* i = s.state("i", s.tm.get_int_type());
  const Term_* c = s.state("c", real);
  const Term_* d = s.input("d", real);
  const Term_* step = s.land(
      s.lt(i, s.num(n)), s.land(s.eq(s.nx(i), s.plus(i, s.num(1))), s.eq(s.nx(c), s.plus(c, d))));
  const Term_* trans = s.land(s.lor(step, s.land(s.leq(s.num(n), i), s.frozen({i, c}))),
                              s.land(s.lt(s.num(0), d), s.leq(d, s.num(1))));
  s.finish(s.land(s.eq(i, s.num(0)), s.eq(c, s.num(0))), trans, s.leq(c, s.num(safe ? n : n - 1)));
}

// The families that mix Int and Real, which only the abstraction proves.
inline const std::vector<Family>& mixed_families() {
  static const std::vector<Family> all = {{"mixedclock", mixed_clock_family, true, false}};
  return all;
}

// The system as Horn clauses over one invariant predicate of the state
// variables (written before a prover rewrites the model): sat means the
// property holds. rlimit bounds z3's work (0: none).
inline std::string horn_script(LinSystem& s, unsigned rlimit = 0) {
  qrx::ic3::ModelManager& m = s.model;
  qrx::Configuration config;
  qrx::SmtLib2TermPrinter printer(&s.tm, &config.printer, "", "", false, nullptr);
  const auto text = [&](const Term_* t) {
    std::ostringstream o;
    printer.print_atom(o, t, true);
    return o.str();
  };
  const auto binders = [&](bool step) {
    std::string b = "(";
    const auto add = [&](const Term_* v) {
      b += "(" + printer.to_smtlib(v->get_symbol()) + " " +
           printer.to_smtlib(qrx::TermManager::type_of(v)) + ")";
    };
    for (const Term_* v : m.statevars())
      add(v);
    if (step) {
      for (const Term_* v : m.statevars())
        add(m.next(v));
      for (const Term_* v : m.inputs())
        add(v);
    }
    return b + ")";
  };
  const auto inv = [&](bool next) {
    std::string t = "(Inv";
    for (const Term_* v : m.statevars())
      t += " " + printer.to_smtlib((next ? m.next(v) : v)->get_symbol());
    return t + ")";
  };
  std::ostringstream out;
  if (rlimit != 0) out << "(set-option :rlimit " << rlimit << ")\n";
  out << "(set-logic HORN)\n(declare-fun Inv (";
  for (const Term_* v : m.statevars())
    out << " " << printer.to_smtlib(qrx::TermManager::type_of(v));
  out << ") Bool)\n";
  out << "(assert (forall " << binders(false) << " (=> " << text(m.get_init()) << " " << inv(false)
      << ")))\n";
  out << "(assert (forall " << binders(true) << " (=> (and " << inv(false) << " "
      << text(m.get_trans()) << ") " << inv(true) << ")))\n";
  out << "(assert (forall " << binders(false) << " (=> (and " << inv(false) << " (not "
      << text(m.properties()[0].term) << ")) false)))\n(check-sat)\n";
  return out.str();
}

// z3's Horn engine as the `z3` binary on the script, written to file: 1
// holds (sat), 0 violated (unsat), 2 neither (unknown, a limit).
inline int z3_horn_binary(const std::string& z3, const std::string& file, const std::string& script,
                          const std::string& option = "") {
  std::ofstream(file) << script;
  std::vector<std::string> argv{z3};
  if (!option.empty()) argv.push_back(option);
  argv.push_back(file);
  const std::string out = test_support::run_program(argv).output;
  if (out.rfind("sat", 0) == 0) return 1;
  if (out.rfind("unsat", 0) == 0) return 0;
  return 2;
}

} // namespace qrx_ic3_test
