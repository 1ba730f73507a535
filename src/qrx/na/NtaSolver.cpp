// Lemmas of exp, sin and pi at rising precision, and the confirmation of a
// model in a sub-environment.
#include "qrx/na/NtaSolver.h"

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/infrastructure/os.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/terms/NoSimplification.h"
#include "qrx/terms/SubtermWalk.h"
#include "qrx/terms/TermManager.h"

#include <cstdio>

namespace qrx::na {

namespace {

// t's application of f to args, made without simplification.
const Term_* make_plain(TermManager* tm, const Symbol* f, const std::vector<const Term_*>& args) {
  // The guard lasts until the return, so just this one application is built unsimplified. Callers
  // need the result to keep f at its head, for example so that is_shifted_sine can recognise it.
  NoSimplification plain(tm);
  return tm->make_term(f, args);
}

} // namespace

// Members are initialised in the order the class declares them. sin_axioms reads shift_symbol and
// pi, and the axiom makers take the approximator's address, so those members must stay declared
// before them.
NtaSolver::NtaSolver(Configuration::Theory::Na* config, TermManager* tm, Logger* logger,
                     LaSolverInterface* la, ModelEvaluator* ev)
    : config(config), tm(tm), logger(logger), la(la), ev(ev),
      shift_symbol(tm->make_symbol(
          ".{sin.shift}", tm->get_function_type({tm->get_real_type()}, tm->get_real_type()))),
      pi(tm->make_pi()), exp_axioms(tm, ev, &approximator),
      sin_axioms(tm, ev, &approximator, shift_symbol, pi->get_symbol()), pi_axioms(tm, ev) {}

Logger& NtaSolver::log(int level) {
  return (*logger)("NA") << loglevel(level) << "NA - NTA - ";
}

bool NtaSolver::logs(int level) const {
  return logger->enabled(level, "NA");
}

// A filter that brings its own shift symbol replaces the one made in the constructor. Do this
// before atoms are told: is_shifted_sine compares symbols by pointer, so shifted sines built with
// the earlier symbol would afterwards count as plain ones.
void NtaSolver::set_axioms_filter(AxiomsFilter* f) {
  exp_axioms.set_axioms_filter(f);
  sin_axioms.set_axioms_filter(f);
  pi_axioms.set_axioms_filter(f);
  if (f != nullptr && f->get_shift_symbol() != nullptr) shift_symbol = f->get_shift_symbol();
}

bool NtaSolver::is_sine(const Term_* t) const {
  return tm->get_tag(t->get_symbol()) == SymbolTag::SIN;
}

bool NtaSolver::is_shifted_sine(const Term_* t) const {
  return is_sine(t) && t->get_child(0)->get_symbol() == shift_symbol;
}

bool NtaSolver::is_plain_sine(const Term_* t) const {
  return is_sine(t) && !is_shifted_sine(t);
}

void NtaSolver::tell_atom(const Term_* atom) {
  if (!config->nta_enabled) return;
  if (update_relevant(atom, true)) {
    if (logs(4))
      log(4) << "tell_atom: transcendental functions found: [" << atom->get_id() << "] " << atom
             << endlog;
    la->ensure_mapped(pi);
  }
}

// Calls must pair with tell_atom for the same atom, since each one takes back the reference counts
// that one tell added.
void NtaSolver::retract_atom(const Term_* atom) {
  if (config->nta_enabled) update_relevant(atom, false);
}

void NtaSolver::release_pi() {
  auto it = terms.find(pi);
  // Sines read pi's entry (its precision, its force flag): it stays while
  // any plain sine is in the table.
  if (it != terms.end() && it->second.refs == 0 && num_plain_sines == 0) terms.erase(it);
}

// Walks the atom bottom-up with an explicit stack, so deep terms cannot exhaust the call stack.
// With tell it adds a reference to each exp, sin and pi met, otherwise it removes one. The result
// says whether the atom contains such a term, in both directions.
bool NtaSolver::update_relevant(const Term_* atom, bool tell) {
  bool found = false;
  // A subterm is handled once per atom however often it occurs, so refs counts atoms, not
  // occurrences: exp(x) + y * exp(x) raises the count of exp(x) by 1, and retracting the atom
  // lowers it by 1.
  hsh::HashSet<const Term_*> done;
  std::vector<std::pair<const Term_*, bool>> stack{{atom, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (done.count(t) != 0) continue;
    if (!expanded) {
      // The term goes back on the stack below its children and is processed when it surfaces
      // again. Children thus have their table entries before the parent looks them up to mark them
      // top_level.
      stack.emplace_back(t, true);
      for (std::uint64_t i = t->get_arity(); i-- > 0;)
        if (done.count(t->get_child(i)) == 0) stack.emplace_back(t->get_child(i), false);
      continue;
    }
    done.insert(t);
    const SymbolTag::tag tag = tm->get_tag(t->get_symbol());
    if (tag == SymbolTag::EXP || tag == SymbolTag::SIN) {
      found = true;
      auto it = terms.find(t);
      if (tell) {
        TermInfo& info = it != terms.end() ? it->second : terms[t];
        ++info.refs;
        la->ensure_mapped(t->get_child(0));
        // The null test makes this run once per table entry. A second atom with the same sine
        // raises refs but leaves num_plain_sines alone, which keeps that counter equal to the
        // number of plain sines in the table.
        if (tag == SymbolTag::SIN && info.shifted_sine == nullptr && !is_shifted_sine(t)) {
          const Term_* y = make_plain(tm, shift_symbol, {t->get_child(0)});
          info.shifted_sine = make_plain(tm, t->get_symbol(), {y});
          ++num_plain_sines;
          // The entry made here starts with refs at 0, because no atom mentions pi yet. It is
          // num_plain_sines that keeps it alive, as release_pi checks.
          if (terms.find(pi) == terms.end()) {
            la->ensure_mapped(pi);
            TermInfo& p = terms[pi];
            p.top_level = true;
          }
        }
      } else if (it != terms.end()) {
        // This was the last atom with the term. The plain-sine counter must drop before release_pi
        // runs, or pi's entry would outlive the last sine that needs it.
        if (it->second.refs <= 1) {
          if (it->second.shifted_sine != nullptr) --num_plain_sines;
          terms.erase(it);
          release_pi();
        } else {
          --it->second.refs;
        }
      }
    } else if (t == pi) {
      found = true;
      auto it = terms.find(t);
      if (tell) {
        ++terms[t].refs;
        la->ensure_mapped(pi);
      } else if (it != terms.end() && it->second.refs > 0) {
        --it->second.refs;
        release_pi();
      }
    } else if (!terms.empty()) {
      // A tracked term directly below an ordinary operator or relation is top-level. One that
      // occurs just as the argument of another exp or sin, like sin(x) in exp(sin(x)), is not
      // marked, and check refines it after the top-level ones.
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        auto it = terms.find(t->get_child(i));
        if (it != terms.end()) it->second.top_level = true;
      }
    }
  }
  return found;
}

// Returns bounds at precision n for the value t should have in the current model. An argument
// without a model value counts as 0.
QPair NtaSolver::get_cur_bounds(const Term_* t, unsigned n) {
  if (t == pi) return bounder.machin_pi_bounds(n);
  QNumber x;
  if (!ev->get_model(t->get_child(0), x)) x = QNumber(0);
  if (tm->get_tag(t->get_symbol()) == SymbolTag::EXP) return bounder.maclaurin_exp_bounds(x, n);
  // A plain sine is bounded at the value of its shifted argument, since the series is used only
  // within the main period. A shifted sine already has that argument as its child, so x stands.
  if (!is_shifted_sine(t)) {
    auto it = terms.find(t);
    const Term_* shifted = it != terms.end() ? it->second.shifted_sine : nullptr;
    if (shifted == nullptr || !ev->get_model(shifted->get_child(0), x)) x = QNumber(0);
  }
  const QPair p = bounder.machin_pi_bounds(n);
  const QNumber ax = x.sign() < 0 ? -x : x;
  if (ax <= p.first) return bounder.maclaurin_sin_bounds(x, n);
  // Past the upper bound of pi the argument is outside the main period and nothing useful is
  // known. The interval is wide enough that a value already between -1 and 1 never violates it.
  if (ax >= p.second) return {QNumber(-2), QNumber(2)};
  const QNumber m = bounder.maclaurin_sin_bounds(p.first, n).first;
  if (x.sign() > 0) return {QNumber(0), m};
  return {-m, QNumber(0)};
}

// Each round looks for lemmas in order of cost: bounds of pi, basic lemmas, then tangents and
// secants. The first stage that yields one ends the search. A round without lemmas tries to
// confirm the model if the check is final, then raises precision and starts again.
bool NtaSolver::check(bool final, const std::vector<TheoryLit>& trail, ClauseVec& clauses,
                      ProofVec* proofs) {
  if (!needed()) return true;
  log(2) << "checking consistency of transcendental functions" << endlog;
  const std::size_t base = clauses.size();
  ++num_axiom_checks;
  bool confirmed = false;
  for (int r = 0;; ++r) {
    const double start = get_cpu_time_sec();
    auto pi_it = terms.find(pi);
    if (pi_it != terms.end()) {
      QNumber v;
      if (!ev->get_model(pi, v)) v = QNumber(0);
      const QPair b = get_cur_bounds(pi, pi_it->second.precision);
      // A value on a bound counts as violating it. The lemma is made before any sine is examined,
      // because the bounds of sines depend on those of pi.
      if (v <= b.first || v >= b.second) {
        if (logs(4)) log(4) << "refining violated bounds for " << pi << endlog;
        const unsigned k = pi_axioms.make_bounds(pi, b, clauses, proofs);
        log(4) << "  got " << k << " refinement lemmas" << endlog;
      }
    }
    axiom_check_time += get_cpu_time_sec() - start;
    if (clauses.size() > base) break;
    bool all = true;
    // Passes 0 and 1 try basic lemmas, passes 2 and 3 tangents and secants; the even pass of each
    // pair takes the top-level terms, the odd one the rest. A pass runs to its end, but no further
    // pass starts once a lemma exists.
    for (int pass = 0; pass < 4 && clauses.size() == base; ++pass) {
      const double pass_start = get_cpu_time_sec();
      const bool basic = pass < 2;
      for (auto& [t, info] : terms) {
        if (t == pi || info.top_level == (pass % 2 == 1)) continue;
        QPair b;
        if (info.shifted_sine != nullptr) {
          // A plain sine is refined by its basic lemmas only.
          if (!basic) continue;
        } else {
          QNumber v;
          if (!ev->get_model(t, v)) v = QNumber(0);
          b = get_cur_bounds(t, info.precision);
          // Equal bounds mean the exact value is known, so only that value passes: with 0 and 0,
          // the value 0 is inside. Otherwise the interval is open: with 2 and 3, the value 3 is
          // outside.
          const bool outside = b.first == b.second ? v != b.first : v <= b.first || v >= b.second;
          if (!outside) continue;
        }
        if (logs(4))
          log(4) << "performing " << (basic ? "basic" : "bounds") << " refinement for " << t
                 << endlog;
        const unsigned k = get_lemmas(basic, t, info, b, clauses, proofs);
        log(4) << "  got " << k << " refinement lemmas" << endlog;
        // The value is wrong, yet no line at this precision cuts it off. Raising precision just
        // for the terms that need it keeps the numbers in the other terms' lemmas short.
        if (k == 0 && !basic) {
          log(4) << "forcing a precision increase" << endlog;
          info.force_increase = true;
          all = false;
        }
      }
      axiom_check_time += get_cpu_time_sec() - pass_start;
    }
    if (clauses.size() > base) break;
    if (final && check_sat(trail)) {
      confirmed = true;
      break;
    }
    // all is still true when no exp or shifted sine lay outside its bounds. The bounds are then
    // too loose to reveal an error, so every term gets a higher precision.
    increase_precision(all);
    // The repetition of a final check is bounded, and interruptible.
    if (termination_test != nullptr) (*termination_test)();
    // A check that is not final gives up after four rounds (r from 0 to 3) and still returns true,
    // leaving the decision to a later final check.
    if (r >= (final ? kFinalIterations : 3)) break;
  }
  // A lemma or a confirmation leaves the loop before increase_precision consumes the flags.
  // Dropping them here keeps a request from leaking into the next check; precisions already raised
  // stay.
  for (auto& [t, info] : terms)
    info.force_increase = false;
  log(2) << "generated " << clauses.size() - base << " refinement lemmas" << endlog;
  return !final || confirmed || clauses.size() > base;
}

unsigned NtaSolver::get_lemmas(bool basic, const Term_* t, const TermInfo& info,
                               const QPair& bounds, ClauseVec& clauses, ProofVec* proofs) {
  if (basic) return get_basic_lemmas(t, info, clauses, proofs);
  QNumber f, x;
  if (!ev->get_model(t, f) || !ev->get_model(t->get_child(0), x)) return 0;
  // exp, and sin at a negative argument, are convex: a value too low gets
  // a line below, one too high a chord above; at a positive argument,
  // where sin is concave, the choice is reversed.
  const int side = is_sine(t) ? -x.sign() : 1;
  const bool tangent = side >= 0 && f <= bounds.first ? true
                       : side > 0 && f > bounds.first ? false
                                                      : f >= bounds.second;
  if (tangent) return get_tangent_lemmas(t, info, clauses, proofs);
  return get_secant_lemmas(t, info, clauses, proofs);
}

unsigned NtaSolver::get_basic_lemmas(const Term_* t, const TermInfo& info, ClauseVec& clauses,
                                     ProofVec* proofs) {
  // For a plain sine, the lemmas that tie it to its shifted sine come first. The lemma for a
  // concrete period is tried only when these add nothing new.
  if (info.shifted_sine != nullptr) {
    const unsigned n = sin_axioms.make_initial_lemma(t, clauses, proofs) +
                       sin_axioms.make_shift_invariant_lemma(t, info.shifted_sine, clauses, proofs);
    if (n > 0) return n;
    // The period the model puts the argument in; nothing without values.
    QNumber x, q;
    if (!ev->get_model(t->get_child(0), x) || !ev->get_model(pi, q) || q.sign() <= 0) return 0;
    // The nearest period: k satisfies -q <= x - 2kq < q. With x = 7 and q = 3, k = floor(10 / 6) =
    // 1 and the shifted argument is 7 - 6 = 1. The test above keeps the divisor positive.
    const QNumber k = QNumber::floor((x + q) / (QNumber(2) * q));
    return sin_axioms.make_shift_lemma(t, info.shifted_sine, k, clauses, proofs);
  }
  const bool exp = !is_sine(t);
  unsigned n = exp ? exp_axioms.make_initial_lemma(t, clauses, proofs)
                   : sin_axioms.make_shift_initial_lemma(t, clauses, proofs);
  if (n > 0) return n;
  // Only terms after t in the table are paired with it, so no pair is tried twice: with table
  // order a, b, c, the term a meets b and c, while b meets only c. The first lemma ends the
  // search.
  bool after = false;
  for (auto& [u, uinfo] : terms) {
    if (u == t) {
      after = true;
      continue;
    }
    if (!after || u == pi) continue;
    unsigned k = 0;
    if (exp && tm->get_tag(u->get_symbol()) == SymbolTag::EXP)
      k = exp_axioms.make_monotonicity_lemma(t, u, clauses, proofs);
    else if (!exp && is_shifted_sine(u))
      k = sin_axioms.make_monotonicity_lemma(t, u, clauses, proofs);
    if (k > 0) return k;
  }
  return 0;
}

// Candidate points for a line or chord, coarse approximations of x first and x itself, with order
// 0, last. With a start of 3 and a limit of 6 these are orders 3 and 4, then x. Callers stop at
// the first point that gives a lemma, so simple coefficients win.
std::vector<std::pair<QNumber, unsigned>> NtaSolver::tries(const QNumber& x) {
  const int s = config->nta_rat_approx;
  const int limit = config->nta_rat_approx_limit;
  const int count = limit - s >= 2 ? limit - s : 1;
  // A point of more than about 20 bits above and below the line is left
  // out: the linear models that lemmas at such points produce grow without
  // bound, and the search would crawl instead of answering unknown.
  auto short_enough = [](const QNumber& c) {
    const long limit = 1L << 20;
    // The product limit * limit is 2^40 and fits a 64-bit long. is_small must be tested first, as
    // it guards the reads of the small numerator and denominator. The result can be empty, and the
    // caller then makes no lemma.
    return c.is_small() && c.small_den() <= limit && c.small_num() <= limit * limit &&
           c.small_num() >= -limit * limit;
  };
  std::vector<std::pair<QNumber, unsigned>> out;
  for (int i = 0; i < count; ++i) {
    if (i == count - 1 || s + i <= 0) {
      if (short_enough(x)) out.emplace_back(x, 0);
    } else {
      const QNumber c = approximator.approx(x, static_cast<unsigned>(s + i), 0);
      if (short_enough(c)) out.emplace_back(c, static_cast<unsigned>(s + i));
    }
  }
  return out;
}

unsigned NtaSolver::get_tangent_lemmas(const Term_* t, const TermInfo& info, ClauseVec& clauses,
                                       ProofVec* proofs) {
  if (info.shifted_sine != nullptr) return 0;
  QNumber x;
  if (!ev->get_model(t->get_child(0), x)) return 0;
  const bool sine = is_sine(t);
  for (const auto& [c, o] : tries(x)) {
    unsigned k = 0;
    if (sine) {
      auto pi_it = terms.find(pi);
      if (pi_it == terms.end()) return 0;
      const QPair p = bounder.machin_pi_bounds(pi_it->second.precision);
      if (p.first < (c.sign() < 0 ? -c : c)) {
        // Beyond the known part of the period: no tangent at this point.
        if (o == 0) {
          // Order 0 is the model's own value, so no better candidate follows. Only a tighter bound
          // of pi can bring the point into the known part of the period, hence the request goes to
          // pi's entry. Coarser candidates are simply skipped.
          pi_it->second.force_increase = true;
          return 0;
        }
        continue;
      }
      k = sin_axioms.make_tangent_lemma(t, c, bounder.maclaurin_sin_bounds(c, info.precision),
                                        bounder.maclaurin_sin_der_bounds(c, info.precision),
                                        static_cast<int>(o), clauses, proofs);
    } else {
      k = exp_axioms.make_tangent_lemma(t, c, bounder.maclaurin_exp_bounds(c, info.precision),
                                        bounder.maclaurin_exp_der_bounds(c, info.precision),
                                        static_cast<int>(o), clauses, proofs);
    }
    if (k > 0) return k;
  }
  return 0;
}

// Makes chords from the candidate point to its nearest neighbours among the points used before for
// t. The points persist between calls, so the chords get shorter and closer to the curve as checks
// go on.
unsigned NtaSolver::get_secant_lemmas(const Term_* t, const TermInfo& info, ClauseVec& clauses,
                                      ProofVec* proofs) {
  if (info.shifted_sine != nullptr) return 0;
  QNumber x;
  if (!ev->get_model(t->get_child(0), x)) return 0;
  const bool sine = is_sine(t);
  QPair pib;
  TermInfo* pi_info = nullptr;
  if (sine) {
    auto pi_it = terms.find(pi);
    if (pi_it == terms.end()) return 0;
    pi_info = &pi_it->second;
    pib = bounder.machin_pi_bounds(pi_info->precision);
  }
  std::set<QNumber>& S = secant_points[t];
  const unsigned p = info.precision;
  auto bounds = [&](const QNumber& z) {
    return sine ? bounder.maclaurin_sin_bounds(z, p) : bounder.maclaurin_exp_bounds(z, p);
  };
  for (const auto& [c, o] : tries(x)) {
    const QNumber ac = c.sign() < 0 ? -c : c;
    if (sine && ac > pib.first) {
      // Near or beyond pi the sine's bounds are not known well enough;
      // beyond the upper bound of pi there are none.
      pi_info->force_increase = true;
      return 0;
    }
    QNumber l, u;
    // lower_bound finds the first point not below c, so the one before it is strictly smaller even
    // when c is already in the set; upper_bound gives a strictly larger one on the other side.
    auto below = S.lower_bound(c);
    if (below != S.begin()) {
      l = *std::prev(below);
    } else {
      // No neighbour yet, so a default end is chosen and remembered. For exp, c = 3 gets the ends
      // 0 and 9, c = -3 gets -9 and 0, and c = 1/2 gets 0 and 1. A sine uses the lower bound of pi
      // on both sides.
      l = sine           ? -pib.first
          : c.is_zero()  ? QNumber(-1)
          : c.sign() > 0 ? QNumber(0)
                         : std::min(-(c * c), QNumber(-1));
      S.insert(l);
    }
    auto above = S.upper_bound(c);
    if (above != S.end()) {
      u = *above;
    } else {
      u = sine           ? pib.first
          : c.is_zero()  ? QNumber(1)
          : c.sign() < 0 ? QNumber(0)
                         : std::max(c * c, QNumber(1));
      S.insert(u);
    }
    if (sine) {
      // A chord never crosses 0, where the sine's curvature changes.
      if (c.is_zero()) return 0;
      if (c.sign() < 0 && u.sign() > 0) u = QNumber(0);
      if (c.sign() > 0 && l.sign() < 0) l = QNumber(0);
    }
    const QPair bc = bounds(c);
    unsigned k = 0;
    auto secant = [&, &o = o](const QNumber& c1, const QPair& v1, const QNumber& c2,
                              const QPair& v2) {
      return sine ? sin_axioms.make_secant_lemma(t, c1, v1, c2, v2, static_cast<int>(o), clauses,
                                                 proofs)
                  : exp_axioms.make_secant_lemma(t, c1, v1, c2, v2, static_cast<int>(o), clauses,
                                                 proofs);
    };
    // A default end can coincide with c: for exp at c = 1 the upper end is max(1, 1) = 1. A chord
    // needs two distinct points, so that side is left out.
    if (l != c) k += secant(l, bounds(l), c, bc);
    if (u != c) k += secant(c, bc, u, bounds(u));
    if (k > 0) {
      // c becomes an end for later chords only if it produced a lemma; points that gave nothing do
      // not split the interval.
      S.insert(c);
      return k;
    }
  }
  return 0;
}

void NtaSolver::increase_precision(bool all) {
  for (auto& [t, info] : terms)
    if (all || info.force_increase) {
      ++info.precision;
      info.force_increase = false;
      if (logs(4)) log(4) << "increased precision for " << t << " to " << info.precision << endlog;
    }
}

// Clears just the pending requests for an increase. The precision each term has reached is kept.
void NtaSolver::reset_precision() {
  for (auto& [t, info] : terms)
    info.force_increase = false;
}

bool NtaSolver::has_shift_vars(const Term_* t) const {
  bool found = false;
  walk_subterms({t}, [&](const Term_* u) {
    if (u->get_symbol() == shift_symbol) found = true;
    return !found;
  });
  return found;
}

QPair NtaSolver::confirmed_bounds(const Term_* t, const TermInfo& info) {
  if (t == pi || !is_sine(t)) return get_cur_bounds(t, info.precision);
  // The sine at the argument's own value: the shifted argument's value is
  // the argument less a multiple of the model's pi, not of the true pi, so
  // bounds at it need not enclose the true value. Within the first period
  // the series bounds are exact; beyond, a rational point's sine is
  // strictly between -1 and 1 (it is 0 only at 0).
  QNumber x;
  if (!ev->get_model(t->get_child(0), x)) x = QNumber(0);
  const QPair p = bounder.machin_pi_bounds(info.precision);
  if ((x.sign() < 0 ? -x : x) <= p.first) return bounder.maclaurin_sin_bounds(x, info.precision);
  return {QNumber(-1), QNumber(1)};
}

// Confirms by refutation: it asserts the bounds of the transcendental terms together with the
// negation of the constraints at the model's values. If that has no solution, no values within the
// bounds can break the constraints.
bool NtaSolver::check_sat(const std::vector<TheoryLit>& trail) {
  if (config->nta_sat_mode == 0 || environment_maker == nullptr || !*environment_maker)
    return false;
  const double start = get_cpu_time_sec();
  ++num_sat_checks;
  ScopeExit timing([&] { sat_check_time += get_cpu_time_sec() - start; });

  Configuration c;
  // Mode 0 switches confirmation off, mode 2 gives the sub-environment its non-linear solver, and
  // any other mode leaves that off. Transcendental support is off in all cases, so a confirmation
  // cannot start another one.
  c.theory.na.enabled = config->nta_sat_mode == 2;
  c.theory.na.nta_enabled = false;
  std::unique_ptr<SubEnvironment> env = (*environment_maker)(c, tm);

  const Type* real = tm->get_real_type();
  auto real_like = [&](const Type* ty) { return ty == real || tm->is_subtype(real, ty); };
  const Term_* phi = tm->get_true_term();
  for (TheoryLit l : trail) {
    const Term_* a = l.atom();
    const Symbol* s = a->get_symbol();
    const Type* arg = nullptr;
    const bool relevant = (tm->get_tag(s) == SymbolTag::LEQ ||
                           (tm->is_equality(s, &arg) && arg != nullptr && real_like(arg))) &&
                          !has_shift_vars(a);
    if (!relevant) {
      if (logs(4)) {
        Logger& out = log(4) << "Ignoring irrelevant constraint: ";
        if (l.negated())
          out << "(not " << a << ")";
        else
          out << a;
        out << endlog;
      }
      continue;
    }
    phi = tm->make_and(phi, l.negated() ? tm->make_not(a) : a);
  }
  ToplevelPropagator prop(*tm, nullptr, false, true, true);
  const Term_* f = prop(phi, -1);

  // Every arithmetic leaf at its value.
  TermManager::TermMap map;
  bool ok = true;
  walk_subterms({f}, [&](const Term_* u) {
    if (!ok) return false;
    const Symbol* s = u->get_symbol();
    // An if-then-else of arithmetic type counts as a leaf: its own model value is used and its
    // branches are not entered. The same goes for shift applications. exp and sin are not leaves,
    // so the walk goes on into their arguments.
    const bool leaf =
        real_like(s->get_output_type()) &&
        (u->get_arity() == 0 || tm->get_tag(s) == SymbolTag::ITE || s == shift_symbol);
    if (!leaf) return true;
    QNumber v;
    if (ev->get_model(u, v))
      map[u] = tm->make_number(v);
    else
      ok = false;
    return false;
  });
  // A leaf without a value would stay free in the sub-environment, so the model is left
  // unconfirmed.
  if (!ok) return false;

  const Term_* B = tm->get_true_term();
  for (auto& [t, info] : terms) {
    if (has_shift_vars(t)) continue;
    const QPair b = confirmed_bounds(t, info);
    const Term_* t2 = t;
    if (t != pi) {
      QNumber v;
      if (!ev->get_model(t->get_child(0), v)) v = QNumber(0);
      // Built without simplification so that it remains an application of exp or sin to a number,
      // which the bounds below can constrain.
      t2 = make_plain(tm, t->get_symbol(), {tm->make_number(v)});
    }
    const Term_* lo = tm->make_number(b.first);
    const Term_* hi = tm->make_number(b.second);
    // Equal bounds need the non-strict form: 1 < t < 1 has no solution, and such a contradiction
    // in B would make the final test succeed whatever the constraints say.
    const bool strict = b.first < b.second;
    const Term_* bt = strict ? tm->make_and(tm->make_not(tm->make_leq(t2, lo)),
                                            tm->make_not(tm->make_leq(hi, t2)))
                             : tm->make_and(tm->make_leq(lo, t2), tm->make_leq(t2, hi));
    if (logs(4)) {
      const char* op = strict ? " < " : " <= ";
      log(4) << "adding bounds: " << b.first.to_str() << op << t2 << op << b.second.to_str()
             << endlog;
    }
    B = tm->make_and(B, bt);
  }
  {
    // The bounds above say nothing about the sine at pi/2 and -pi/2, where its values 1 and -1 are
    // known exactly, so these two facts are added.
    const Term_* h = tm->make_times(tm->make_number(QNumber(1) / QNumber(2)), pi);
    const Term_* mh = tm->make_times(tm->make_number(QNumber(-1) / QNumber(2)), pi);
    const Symbol* sin = tm->make_sin(h)->get_symbol();
    B = tm->make_and(B,
                     tm->make_and(tm->make_equal(make_plain(tm, sin, {h}), tm->make_number(1)),
                                  tm->make_equal(make_plain(tm, sin, {mh}), tm->make_number(-1))));
  }
  // pi has arity 0 and was collected as a leaf with its rational model value. It must stay
  // symbolic, limited only by its bounds, or the constraints would be checked for one wrong value
  // of pi.
  map.erase(pi);
  const Term_* H;
  {
    NoSimplification plain(tm);
    std::vector<bool> marks;
    H = tm->substitute(f, map, marks, false);
  }
  const Term_* nH = tm->make_not(H);
  if (c.theory.na.enabled) {
    // The sub-environment's non-linear solver refuses transcendental terms
    // with its transcendental support off; they are free there anyway, so
    // each becomes a constant of its own.
    TermManager::TermMap proxies;
    // B and nH are walked together and share one map, so a term that occurs in both gets the same
    // constant and its bounds still apply to the constraints. The term id keeps the names
    // distinct.
    walk_subterms({B, nH}, [&](const Term_* u) {
      const SymbolTag::tag tag = tm->get_tag(u->get_symbol());
      if (tag != SymbolTag::EXP && tag != SymbolTag::SIN && tag != SymbolTag::PI) return true;
      const std::string name = ".{nta}" + std::to_string(u->get_id());
      proxies[u] = tm->make_constant(tm->make_symbol(name, real));
      return false;
    });
    std::vector<bool> marks;
    TermManager::TermMap m2 = proxies;
    B = tm->substitute(B, m2, marks, false);
    m2 = proxies;
    nH = tm->substitute(nH, m2, marks, false);
  }
  env->assert_formula(B);
  env->assert_formula(nH);
  // A result of 0 is the one taken as unsatisfiable; any other answer leaves the model
  // unconfirmed.
  return env->check() == 0;
}

// The two term counts describe the table as it is now and fall when atoms are retracted; the check
// counters and times accumulate. A sine counts only if it has a shifted partner, so shifted sines
// are not included.
TheoryStats NtaSolver::get_stats() const {
  char buf[64];
  std::uint64_t exps = 0, sines = 0;
  for (auto& [t, info] : terms) {
    if (tm->get_tag(t->get_symbol()) == SymbolTag::EXP) ++exps;
    if (info.shifted_sine != nullptr) ++sines;
  }
  TheoryStats out{{"trans_num_exp_terms", std::to_string(exps)},
                  {"trans_num_sin_terms", std::to_string(sines)},
                  {"trans_num_axiom_checks", std::to_string(num_axiom_checks)},
                  {"trans_num_sat_checks", std::to_string(num_sat_checks)}};
  for (auto& s : exp_axioms.get_stats())
    out.push_back(s);
  for (auto& s : pi_axioms.get_stats())
    out.push_back(s);
  for (auto& s : sin_axioms.get_stats())
    out.push_back(s);
  std::snprintf(buf, sizeof buf, "%.3f", axiom_check_time);
  out.emplace_back("trans_axiom_check_time", buf);
  std::snprintf(buf, sizeof buf, "%.3f", sat_check_time);
  out.emplace_back("trans_sat_check_time", buf);
  return out;
}

} // namespace qrx::na
