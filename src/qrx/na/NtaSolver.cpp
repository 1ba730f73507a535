// Lemmas of exp at rising precision.
#include "qrx/na/NtaSolver.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/infrastructure/os.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/terms/TermManager.h"

#include <cstdio>

namespace qrx::na {

NtaSolver::NtaSolver(Configuration::Theory::Na* config, TermManager* tm, Logger* logger,
                     LaSolverInterface* la, ModelEvaluator* ev)
    : config(config), tm(tm), logger(logger), la(la), ev(ev), exp_axioms(tm, ev, &approximator) {}

Logger& NtaSolver::log(int level) {
  return (*logger)("NA") << loglevel(level) << "NA - NTA - ";
}

void NtaSolver::tell_atom(const Term_* atom) {
  if (!config->nta_enabled) return;
  if (update_relevant(atom, true) && logger->verbosity >= 4)
    log(4) << "tell_atom: transcendental functions found: [" << atom->get_id() << "] " << atom
           << endlog;
}

void NtaSolver::retract_atom(const Term_* atom) {
  if (config->nta_enabled) update_relevant(atom, false);
}

bool NtaSolver::update_relevant(const Term_* atom, bool tell) {
  bool found = false;
  hsh::HashSet<const Term_*> done;
  std::vector<std::pair<const Term_*, bool>> stack{{atom, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (done.count(t) != 0) continue;
    if (!expanded) {
      stack.emplace_back(t, true);
      for (std::uint64_t i = t->get_arity(); i-- > 0;)
        if (done.count(t->get_child(i)) == 0) stack.emplace_back(t->get_child(i), false);
      continue;
    }
    done.insert(t);
    if (tm->get_tag(t->get_symbol()) == SymbolTag::EXP) {
      found = true;
      TermInfo& info = terms[t];
      if (tell) {
        ++info.refs;
        la->ensure_mapped(t->get_child(0));
      } else if (info.refs <= 1) {
        terms.erase(t);
      } else {
        --info.refs;
      }
    } else if (!terms.empty()) {
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        auto it = terms.find(t->get_child(i));
        if (it != terms.end()) it->second.top_level = true;
      }
    }
  }
  return found;
}

QPair NtaSolver::get_cur_bounds(const Term_* t, unsigned n) {
  QNumber x;
  if (!ev->get_model(t->get_child(0), x)) x = QNumber(0);
  return bounder.maclaurin_exp_bounds(x, n);
}

bool NtaSolver::check(bool final, const std::vector<TheoryLit>& trail, ClauseVec& clauses,
                      ProofVec* proofs) {
  if (!needed()) return true;
  log(2) << "checking consistency of transcendental functions" << endlog;
  const std::size_t base = clauses.size();
  ++num_axiom_checks;
  bool confirmed = false;
  for (int r = 0;; ++r) {
    bool all = true;
    const double start = get_cpu_time_sec();
    for (int pass = 0; pass < 4 && clauses.size() == base; ++pass) {
      const bool basic = pass < 2;
      for (auto& [t, info] : terms) {
        if (info.top_level == (pass % 2 == 1)) continue;
        QNumber v;
        if (!ev->get_model(t, v)) v = QNumber(0);
        const QPair b = get_cur_bounds(t, info.precision);
        const bool outside = b.first == b.second ? v != b.first : v <= b.first || v >= b.second;
        if (!outside) continue;
        if (logger->verbosity >= 4)
          log(4) << "performing " << (basic ? "basic" : "bounds") << " refinement for " << t
                 << endlog;
        const unsigned k = get_lemmas(basic, t, info, b, clauses, proofs);
        log(4) << "  got " << k << " refinement lemmas" << endlog;
        if (k == 0 && !basic) {
          log(4) << "forcing a precision increase" << endlog;
          info.force_increase = true;
          all = false;
        }
      }
    }
    axiom_check_time += get_cpu_time_sec() - start;
    if (clauses.size() > base) break;
    if (final && check_sat(trail)) {
      confirmed = true;
      break;
    }
    increase_precision(all);
    // The repetition of a final check is bounded, and interruptible.
    if (termination_test != nullptr) (*termination_test)();
    if (r >= (final ? kFinalIterations : 3)) break;
  }
  for (auto& [t, info] : terms)
    info.force_increase = false;
  log(2) << "generated " << clauses.size() - base << " refinement lemmas" << endlog;
  return !final || confirmed || clauses.size() > base;
}

unsigned NtaSolver::get_lemmas(bool basic, const Term_* t, const TermInfo& info,
                               const QPair& bounds, ClauseVec& clauses, ProofVec* proofs) {
  if (basic) return get_basic_lemmas(t, clauses, proofs);
  QNumber f, x;
  if (!ev->get_model(t, f) || !ev->get_model(t->get_child(0), x)) return 0;
  // exp is convex: a value too low gets a line below, one too high a chord above.
  if (f <= bounds.first) return get_tangent_lemmas(t, info, clauses, proofs);
  return get_secant_lemmas(t, info, clauses, proofs);
}

unsigned NtaSolver::get_basic_lemmas(const Term_* t, ClauseVec& clauses, ProofVec* proofs) {
  const unsigned n = exp_axioms.make_initial_lemma(t, clauses, proofs);
  if (n > 0) return n;
  bool after = false;
  for (auto& [u, info] : terms) {
    if (u == t) {
      after = true;
      continue;
    }
    if (!after) continue;
    const unsigned k = exp_axioms.make_monotonicity_lemma(t, u, clauses, proofs);
    if (k > 0) return k;
  }
  return 0;
}

std::vector<std::pair<QNumber, unsigned>> NtaSolver::tries(const QNumber& x) {
  const int s = config->nta_rat_approx;
  const int limit = config->nta_rat_approx_limit;
  const int count = limit - s >= 2 ? limit - s : 1;
  // A point of more than about 20 bits above and below the line is left
  // out: the linear models that lemmas at such points produce grow without
  // bound, and the search would crawl instead of answering unknown.
  auto short_enough = [](const QNumber& c) {
    const long limit = 1L << 20;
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
  QNumber x;
  if (!ev->get_model(t->get_child(0), x)) return 0;
  for (const auto& [c, o] : tries(x)) {
    const unsigned k = exp_axioms.make_tangent_lemma(
        t, c, bounder.maclaurin_exp_bounds(c, info.precision),
        bounder.maclaurin_exp_der_bounds(c, info.precision), static_cast<int>(o), clauses, proofs);
    if (k > 0) return k;
  }
  return 0;
}

unsigned NtaSolver::get_secant_lemmas(const Term_* t, const TermInfo& info, ClauseVec& clauses,
                                      ProofVec* proofs) {
  QNumber x;
  if (!ev->get_model(t->get_child(0), x)) return 0;
  std::set<QNumber>& S = secant_points[t];
  const unsigned p = info.precision;
  for (const auto& [c, o] : tries(x)) {
    QNumber l, u;
    auto below = S.lower_bound(c);
    if (below != S.begin()) {
      l = *std::prev(below);
    } else {
      l = c.is_zero() ? QNumber(-1) : c.sign() > 0 ? QNumber(0) : std::min(-(c * c), QNumber(-1));
      S.insert(l);
    }
    auto above = S.upper_bound(c);
    if (above != S.end()) {
      u = *above;
    } else {
      u = c.is_zero() ? QNumber(1) : c.sign() < 0 ? QNumber(0) : std::max(c * c, QNumber(1));
      S.insert(u);
    }
    const QPair bc = bounder.maclaurin_exp_bounds(c, p);
    unsigned k = 0;
    if (l != c)
      k += exp_axioms.make_secant_lemma(t, l, bounder.maclaurin_exp_bounds(l, p), c, bc,
                                        static_cast<int>(o), clauses, proofs);
    if (u != c)
      k += exp_axioms.make_secant_lemma(t, c, bc, u, bounder.maclaurin_exp_bounds(u, p),
                                        static_cast<int>(o), clauses, proofs);
    if (k > 0) {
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
      if (logger->verbosity >= 4)
        log(4) << "increased precision for " << t << " to " << info.precision << endlog;
    }
}

void NtaSolver::reset_precision() {
  for (auto& [t, info] : terms)
    info.force_increase = false;
}

TheoryStats NtaSolver::get_stats() const {
  char buf[64];
  TheoryStats out{{"trans_num_exp_terms", std::to_string(terms.size())},
                  {"trans_num_sin_terms", "0"},
                  {"trans_num_axiom_checks", std::to_string(num_axiom_checks)},
                  {"trans_num_sat_checks", std::to_string(num_sat_checks)}};
  for (auto& s : exp_axioms.get_stats())
    out.push_back(s);
  std::snprintf(buf, sizeof buf, "%.3f", axiom_check_time);
  out.emplace_back("trans_axiom_check_time", buf);
  std::snprintf(buf, sizeof buf, "%.3f", sat_check_time);
  out.emplace_back("trans_sat_check_time", buf);
  return out;
}

} // namespace qrx::na
