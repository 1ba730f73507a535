/*
 * Explains a deduced bound, or a conflict, by bounds on leaf terms, made as weak as the checks
 * allow. The relevant trail intervals are copied into `abduced`, generalized there, and the
 * nontrivial ends returned as new pool records. For a literal, bounds are dropped or relaxed by
 * trial, and each trial must still be refuted by icp.check_sat; for a clause, the weakest bounds
 * are read off its disjuncts. The steps share `reason`, `bound`, `abduced` and `undo`, so an
 * instance handles one abduction at a time.
 */
#include "qrx/fp/FpIntervalAbduction.h"

#include "qrx/fp/FpTerms.h"
#include "qrx/infrastructure/os.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>

namespace qrx::fp {

namespace {

bool logs(const Logger* l, int level) {
  return l != nullptr && l->verbosity >= level;
}

IEEEFloat next_value(const IEEEFloat& v, bool up) {
  return domain_next(v, up);
}

// The frame whose back limit undoes the newest trail bound is on top.
bool heap_less(const FpIntervalSearchFrame& a, const FpIntervalSearchFrame& b) {
  // Both frames need at least one limit; the search below never pops the last one.
  return a.limits.back().trail_number < b.limits.back().trail_number;
}

// Adds the CPU time of a scope to a counter, also when it ends by an
// exception.
struct TimeAdder {
  explicit TimeAdder(double& t) : total(t), start(get_cpu_time_sec()) {}
  ~TimeAdder() { total += get_cpu_time_sec() - start; }
  double& total;
  double start;
};

} // namespace

// A limit of 0 is stored as -1, and the search treats values below 1 as no limit. The propagator
// is built without inverse projections.
FpIntervalAbductionManager::FpIntervalAbductionManager(Logger* l, FpIntervalDomain& d, int lv,
                                                       bool plain, bool ch, int single, bool unf)
    : logger(l), domain(&d), mgr(d.mgr), level(lv), plain_level(plain), cheap(ch),
      single_limit(single == 0 ? -1 : single), unfair(unf), icp(l, d, false, 1), stats(&own_stats) {
}

void FpIntervalAbductionManager::abduce(FpIntervalChoiceHeuristic& heuristic, FpBoundsTrail& trail,
                                        std::uint64_t, const FpBoundElement* const& b,
                                        const FpConstraint& c, bool plain,
                                        std::vector<const FpBoundElement*>& out) {
  ++stats->calls;
  const hsh::HashSet<const Term_*>* terms;
  const auto* clause = dynamic_cast<const FpBoundsConstraint*>(&c);
  if (clause == nullptr) {
    const Term_* atom = static_cast<const FpTLitConstraint&>(c).lit.atom();
    // The leaves depend on the atom alone, so they are collected once and shared by both
    // polarities of the literal.
    auto it = lit_terms.find(atom);
    if (it == lit_terms.end()) {
      it = lit_terms.insert({atom, {}}).first;
      hsh::HashSet<const Term_*>& set = it->second;
      TermWalk walk(marks_);
      walk.run(
          atom,
          [&](const Term_* t) {
            if (t->get_arity() == 0 || is_interval_leaf(*mgr, t)) {
              // A leaf is recorded but not entered: intervals are kept for it, not for the terms
              // below it.
              set.insert(t);
              return false;
            }
            return true;
          },
          [](const Term_*) {});
    }
    terms = &it->second;
  } else {
    clause_terms.clear();
    for (const FpBoundElement& e : *clause)
      clause_terms.insert(e.term());
    terms = &clause_terms;
  }
  // The bottom sentinel stands for a conflict, which has no term of its own to add.
  const Term_* x = b == domain->get_bottom() ? nullptr : b->term();
  const bool on = plain ? plain_level : level != 0;
  if (!on && clause != nullptr) {
    for (const FpBoundElement& e : *clause) {
      // A disjunct that implies b may stay open; the negations of the others then force b. For x
      // >= 3 the negation is x <= the value just before 3. With b at bottom no disjunct is
      // skipped, so all are negated.
      if (domain->leq(&e, b)) continue;
      out.push_back(
          domain->new_element(e.is_lower() ? FpBoundElement::UPPER : FpBoundElement::LOWER,
                              e.term(), next_value(e.value, !e.is_lower())));
    }
    return;
  }
  abduced.clear();
  for (const auto& [t, i] : trail.values) {
    // Only leaves that occur in the constraint, or the term of b itself, can matter to the
    // explanation. The intervals are copied, so generalizing does not touch the trail.
    if (!i.has_levels() || !is_interval_leaf(*mgr, t)) continue;
    if (t != x && terms->count(t) == 0) continue;
    abduced.insert({t, i});
  }
  if (on) {
    reason = &c;
    bound = b;
    generalize(heuristic, plain);
  }
  for (const auto& [t, i] : abduced) {
    // A lower end of NaN or an upper end of +inf excludes nothing, so no bound is made for it. The
    // records come from the domain's pool and are appended to what out already holds.
    if (!i.lo().is_nan()) out.push_back(domain->new_element(FpBoundElement::LOWER, t, i.lo()));
    if (!(i.hi().is_inf() && !i.hi().get_sign()))
      out.push_back(domain->new_element(FpBoundElement::UPPER, t, i.hi()));
  }
}

void FpIntervalAbductionManager::generalize(FpIntervalChoiceHeuristic& heuristic, bool flag) {
  TimeAdder timer(stats->time);
  if (dynamic_cast<const FpTLitConstraint*>(reason) != nullptr) {
    // The frames belong to the heuristic and are reordered, shortened and changed in place.
    std::vector<FpIntervalSearchFrame>& frames = heuristic.get_search_candidates(abduced);
    search_frames_ = &frames;
    search_generalize(flag);
  } else {
    syntactic_generalize();
  }
}

void FpIntervalAbductionManager::apply(FpValueElement& s, const Term_* t, bool lower,
                                       const IEEEFloat& v) {
  FpValueInterval& i = s[t];
  if (!i.has_levels()) i.init_from_type(mgr, t);
  if (lower) {
    // Only a strictly tighter value adds a level, and only then is t noted in undo. The two must
    // stay in step, or undoing would pop a level that was never pushed.
    if (!packed_lt(i.lo(), v)) return;
    i.push_lower(v);
  } else {
    if (!packed_lt(v, i.hi())) return;
    i.push_upper(v);
  }
  undo.push_back(t);
}

void FpIntervalAbductionManager::undo_to_mark(FpValueElement& s) {
  while (!undo.empty()) {
    // A null entry is a mark: everything pushed after it is popped, and the mark goes too. Entries
    // below it stay in force.
    const Term_* t = undo.back();
    undo.pop_back();
    if (t == nullptr) return;
    s[t].pop_level();
  }
}

bool FpIntervalAbductionManager::debug_is_conflict(std::vector<FpIntervalSearchFrame>& frames,
                                                   FpValueElement& s) {
  undo.push_back(nullptr);
  for (const FpIntervalSearchFrame& f : frames)
    apply(s, f);
  // The answer is inverted: a conflict means that the constraint cannot hold under the frames and
  // whatever s already contains. Despite its name, this is the entry test of the search.
  const bool sat = icp.check_sat(s, *reason, pass_limit, false);
  undo_to_mark(s);
  return !sat;
}

bool FpIntervalAbductionManager::debug_is_generalization(std::vector<FpIntervalSearchFrame>& frames,
                                                         FpValueElement& e) {
  for (const FpIntervalSearchFrame& f : frames) {
    auto it = e.find(f.term());
    if (it == e.end()) return false;
    // Each frame may be at most as tight as the interval in e: a lower bound of 3 against an
    // interval starting at 2 fails, one of 1 passes.
    if (f.is_lower() ? packed_lt(it->second.lo(), f.value) : packed_lt(f.value, it->second.hi()))
      return false;
  }
  return true;
}

void FpIntervalAbductionManager::search_generalize(bool flag) {
  std::vector<FpIntervalSearchFrame>& frames = *search_frames_;
  const TheoryLit lit = static_cast<const FpTLitConstraint*>(reason)->lit;
  FpValueElement s;
  const Term_* excluded = nullptr;
  if (bound != domain->get_bottom()) {
    // Seeds s with the negation of the bound, so that refuting the constraint amounts to deriving
    // the bound. For x >= 3 the seed is x <= the value just before 3. It is applied without a mark
    // and so remains through all trials.
    apply(s, bound->term(), !bound->is_lower(), next_value(bound->value, !bound->is_lower()));
    if (!bound->is_lower() && lit.negated()) excluded = bound->term();
  }
  struct UndoAll {
    std::vector<const Term_*>& entries;
    // The seed leaves an entry in undo that no mark covers, and s ends with this call. Clearing on
    // every exit keeps that entry from leaking into the next search.
    ~UndoAll() { entries.clear(); }
  } undo_all{undo};
  if (frames.empty()) return;
  for (FpIntervalSearchFrame& f : frames)
    f.budget = single_limit < 1 ? -1 : single_limit * int(f.limits.size());
  // If the starting bounds are no conflict, `abduced` keeps the trail intervals unchanged. With
  // flag set the conflict is assumed and this check is saved.
  if (!flag && !debug_is_conflict(frames, s)) return;

  auto check_without = [&](std::size_t k) {
    // Opens a mark that the caller has to close with undo_to_mark.
    undo.push_back(nullptr);
    for (std::size_t j = 0; j < frames.size(); ++j)
      if (j != k) apply(s, frames[j]);
  };
  // Drop the bounds that the conflict does not need.
  for (std::size_t k = 0; k < frames.size();) {
    FpIntervalSearchFrame& f = frames[k];
    if (!f.max_limit_inf() || (f.is_lower() && f.term() == excluded)) {
      ++k;
      continue;
    }
    check_without(k);
    ++stats->attempts;
    const bool r = icp.check_sat(s, *reason, pass_limit, false);
    undo_to_mark(s);
    // Still satisfiable without this bound, so the conflict needs it and it stays.
    if (r) {
      ++k;
      continue;
    }
    ++stats->generalizations;
    if (logs(logger, 3)) {
      (*logger)("FPACDCL") << loglevel(3) << "FPABD - "
                           << "REMOVED: " << k << ", " << frames[k].to_str() << endlog;
    }
    // The last frame moves into place k and has not been tried yet, so k does not advance.
    std::swap(frames[k], frames.back());
    frames.pop_back();
  }

  // Relax the others along their limits.
  std::size_t active = frames.size();
  // The first `active` frames are still being relaxed, finished ones are parked behind them. In
  // unfair mode there is no heap, and the front frame is worked on until it is finished.
  auto reheap = [&]() {
    if (!unfair && active >= 2)
      std::make_heap(frames.begin(), frames.begin() + std::ptrdiff_t(active), heap_less);
  };
  reheap();
  while (active != 0) {
    FpIntervalSearchFrame& f = frames[0];
    const IEEEFloat& lim = f.limits.back().value;
    const bool tighter = f.is_lower() ? packed_lt(f.value, lim) : packed_lt(lim, f.value);
    // `tighter` says that the limit is tighter than the current value, so the value has already
    // passed it. The limit is spent: the next one takes over, or the frame is parked if this was
    // the last.
    if (identical(lim, f.value) || tighter) {
      if (f.limits.size() < 2) {
        std::swap(frames[0], frames[active - 1]);
        --active;
      } else {
        f.limits.pop_back();
      }
      reheap();
      continue;
    }
    ++stats->attempts;
    check_without(0);
    IEEEFloat v;
    if (cheap) {
      v = lim;
    } else {
      const IEEEFloat& far = f.limits.front().value;
      if (f.budget == 0) {
        v = far;
      } else {
        // Aims halfway to the weakest limit: a lower bound of 8 with the single limit 2 tries 5.
        // If that fails, 5 becomes the limit and 6.5 is next. Rounding may give back the current
        // value, in which case the packed midpoint is used.
        v = utils::pick_mid_avg(f.value, far);
        if (identical(v, f.value)) v = utils::pick_mid_packed(f.value, far);
      }
    }
    if (logs(logger, 3)) {
      FpBoundElement cur;
      cur.var = f.var;
      cur.value = f.value;
      (*logger)("FPACDCL") << loglevel(3) << "FPABD - "
                           << "Try relaxing from: " << cur.to_str() << " to: " << v.to_str()
                           << ", constr: " << reason->to_str() << endlog;
    }
    // Saves the old value so that a failed trial can restore it.
    f.max_limit = f.value;
    f.value = v;
    if (f.budget > 0) --f.budget;
    // Joins the other frames under the mark opened by check_without, so one undo removes them all.
    apply(s, f);
    const bool r = icp.check_sat(s, *reason, pass_limit, false);
    undo_to_mark(s);
    if (logs(logger, 3))
      (*logger)("FPACDCL") << loglevel(3) << "FPABD - "
                           << "   " << (r ? "FAIL" : "OK") << endlog;
    if (r) {
      // The trial failed at the limit itself. Setting the limit to the old value makes the next
      // round see it as spent; otherwise the same trial would repeat.
      if (identical(v, f.limits.back().value)) v = f.max_limit;
      f.limits.back().value = v;
      f.value = f.max_limit;
    } else {
      ++stats->generalizations;
      f.max_limit = v;
    }
  }

  // Rebuilt from the frames alone, so a term whose frames were all dropped disappears from the
  // explanation.
  abduced.clear();
  for (const FpIntervalSearchFrame& f : frames) {
    FpValueInterval& i = abduced[f.term()];
    if (!i.has_levels()) i.init_from_type(mgr, f.term());
    // A numeral never has a frame: the full range is the start.
    if (f.is_lower())
      i.lo() = f.value;
    else
      i.hi() = f.value;
  }
}

void FpIntervalAbductionManager::syntactic_generalize() {
  const auto& c = static_cast<const FpBoundsConstraint&>(*reason);
  // k is the one disjunct that may stay open; c.size() means none, as for a conflict.
  std::size_t k = c.size();
  if (bound != domain->get_bottom()) {
    // T: the full range with the negation of the bound.
    const IEEEFloat::format f = bound->value.get_format();
    IEEEFloat lo = weakest_value(true, f), hi = weakest_value(false, f);
    if (bound->is_lower())
      hi = next_value(bound->value, false);
    else
      lo = next_value(bound->value, true);
    for (std::size_t i = 0; i < c.size(); ++i) {
      const FpBoundElement& e = c[i];
      if (e.term() != bound->term()) continue;
      // Picks the first disjunct that the negated bound rules out. For the bound x >= 5, hi is the
      // value just before 5, so x >= 6 qualifies.
      if (e.is_lower() ? packed_lt(hi, e.value) : packed_lt(e.value, lo)) {
        k = i;
        break;
      }
    }
  }
  FpValueElement r;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (i == k) continue;
    const FpBoundElement& e = c[i];
    const Term_* t = e.term();
    auto it = abduced.find(t);
    if (it == abduced.end()) continue;
    const IEEEFloat l = it->second.lo(), u = it->second.hi();
    FpValueInterval& ri = r[t];
    if (!ri.has_levels()) {
      ri.init_from_type(mgr, t);
      // Overrides the initial range so that both ends start at their weakest, for numerals as
      // well.
      ri.lo() = weakest_value(true, l.get_format());
      ri.hi() = weakest_value(false, l.get_format());
    }
    if (!e.is_lower()) {
      if (packed_lt(ri.lo(), l)) ri.lo() = l;
      // To refute x <= 2 it is enough that x starts just above 2. If the trail has x >= 7, the
      // lower end is relaxed from 7 to that value; if it is no tighter than needed, it is kept.
      // The other branch mirrors this for lower disjuncts.
      const IEEEFloat w = next_value(e.value, true);
      if (packed_lt(w, l)) {
        ++stats->syntactic;
        ri.lo() = w;
      }
    } else {
      if (packed_lt(u, ri.hi())) ri.hi() = u;
      const IEEEFloat w = next_value(e.value, false);
      if (packed_lt(u, w)) {
        ++stats->syntactic;
        ri.hi() = w;
      }
    }
  }
  // The result was built in r because the loop still read the old intervals from `abduced`.
  abduced.clear();
  for (const auto& [t, i] : r)
    abduced.insert({t, i});
}

} // namespace qrx::fp
