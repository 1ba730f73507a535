// The complete check of the interval engine: one abstract CDCL search over
// floating-point intervals, built afresh for the assumed literals and
// discarded at its end, with first-UIP learning (or, with generalisation
// 0, learning the negated decisions), backjumps and restarts.
#include "qrx/fp/FpAcdclSolver.h"

#include "qrx/euf/Egraph.h"
#include "qrx/fp/FpIntervalDeduction.h"
#include "qrx/fp/FpTerms.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"

#include <algorithm>
#include <map>
#include <memory>

namespace qrx::fp {

namespace {

// The order in which assumed literals become constraints.
int priority(const TermManager& tm, TheoryLit l) {
  const bool neg = l.negated();
  switch (tm.get_tag(l.atom()->get_symbol())) {
  case SymbolTag::EQ:
    return neg ? 1000 : 1;
  case SymbolTag::FP_EQ:
    return neg ? 1000 : 2;
  case SymbolTag::FP_ISNAN:
    return neg ? 3 : 4;
  case SymbolTag::FP_ISINF:
  case SymbolTag::FP_ISZERO:
  case SymbolTag::FP_ISSUBNORMAL:
    return neg ? 6 : 5;
  case SymbolTag::FP_LT:
  case SymbolTag::FP_LE:
    return neg ? 11 : 10;
  default:
    return 1000;
  }
}

// The position of v in the domain order as an integer (NaN lowest, -0
// just below +0), for formats of at most 62 bits; false for wider ones.
bool domain_rank(const IEEEFloat& v, long& out) {
  const IEEEFloat::format f = v.get_format();
  const unsigned long w = f.exponent_width + f.mantissa_width;
  std::uint64_t pattern = 0;
  if (!v.small_bits(pattern)) return false;
  const long bits = static_cast<long>(pattern), mag = bits & ((1l << w) - 1);
  const long inf = ((1l << f.exponent_width) - 1) << f.mantissa_width;
  if (mag > inf)
    out = -(1l << w) - 2;
  else
    out = (bits >> w) != 0 ? -mag - 1 : mag;
  return true;
}

long rank_or_zero(const IEEEFloat& v) {
  long r = 0;
  return domain_rank(v, r) ? r : 0;
}

std::string list_text(const std::vector<const FpBoundElement*>& v) {
  std::string out = "[";
  for (const FpBoundElement* e : v)
    out += " " + e->to_str();
  return out + " ]";
}

std::string text_of(const FpConstraint* c) {
  return c == nullptr ? "NULL" : c->to_str();
}

} // namespace

// The derivation of a constraint: an assumed literal, or the records of the
// constraints resolved while learning it.
struct FpConstraintInfo {
  const FpTLitConstraint* assumed = nullptr;
  std::vector<FpConstraintInfo*> antecedents;
};

class FpAcdclSearch {
public:
  explicit FpAcdclSearch(FpAcdclSolver& s);
  ~FpAcdclSearch();
  bool run();

private:
  bool logs(int lv) const { return logger->enabled(lv, "ACDCL"); }
  void poll() const {
    if (solver.termination_test != nullptr) (*solver.termination_test)();
  }
  Logger& log(int lv) { return (*logger)("ACDCL") << loglevel(lv) << "ACDCL - "; }
  FpConstraintInfo* new_info() {
    infos_pool_.push_back(std::make_unique<FpConstraintInfo>());
    return infos_pool_.back().get();
  }
  void link(FpConstraintInfo* from, FpConstraintInfo* to) {
    if (from != nullptr) to->antecedents.push_back(from);
  }
  FpConstraintInfo* info_of(const FpConstraint* c) const {
    auto it = infos.find(c);
    return it == infos.end() ? nullptr : it->second;
  }

  void add_constraint(FpConstraint* c, FpConstraintInfo* info);
  bool examine(const FpConstraint* c);
  // Whether the trail's interval of e's term leaves no value that meets e.
  bool falsified(const FpBoundElement& e) const;
  // Whether every value of that interval meets e (a term without an
  // interval meets every bound).
  bool satisfied(const FpBoundElement& e) const;
  // Starts watching a disjunction of bounds on two of its elements (one
  // when it has one): the first element and the one falsified last, which
  // for a learnt constraint are its asserting bound and a bound of the
  // backjump level.
  void watch(const FpBoundsConstraint* c);
  // The disjunctions watching an element on the term of b, after b was
  // pushed: each whose watched element b falsified watches another element
  // that is not falsified, or, when it has none, is examined (it is unit,
  // conflicting or satisfied by its other watched element). False on a
  // conflict.
  bool visit_watches(std::size_t pos);
  void enqueue(const FpBoundElement* e, const FpConstraint* reason);
  void backtrack(std::size_t lv);
  const FpBoundElement* pop_entry();
  // Pushes e with its reason onto the trail, without the log line and the
  // root-size update of enqueue.
  void push_entry(const FpBoundElement* e, const FpConstraint* reason);
  void explain(std::size_t i, const FpBoundElement* b, const FpConstraint* r, bool plain,
               std::vector<const FpBoundElement*>& out);
  void mark_explanation(const std::vector<const FpBoundElement*>& expl, int& current,
                        std::size_t& bj);
  std::size_t level_of(std::size_t pos) const;
  // The first trail position whose bound implies e; false when none does.
  bool first_implying(const FpBoundElement* e, std::size_t& pos) const;
  // Resolves the mark m of position i, the only mark at the current level,
  // when its reason is a disjunction of bounds on m's own term and the
  // premises it leaves all lie at the current level; otherwise leaves the
  // trail as it was and answers false.
  bool extend_along_term(std::size_t i, const FpBoundElement* m, int& current, std::size_t& bj,
                         FpConstraintInfo* info);
  // Whether the reason of position i is a disjunction of bounds on the
  // term of m alone.
  bool own_term_reason(std::size_t i, const FpBoundElement* m) const;
  // Resolves, latest first, every mark below the current level whose
  // reason is a disjunction of bounds on the mark's own term: the learnt
  // constraint keeps its asserting bound and excludes the whole range that
  // those disjunctions excluded piece by piece.
  void extend_below_current_level(int& current, std::size_t& bj, FpConstraintInfo* info);
  // First-UIP analysis: false when the conflict holds at the root.
  bool analyze(std::vector<const FpBoundElement*>& learnt, std::size_t& bj,
               FpConstraintInfo*& info);
  void resolve_to_root(FpConstraintInfo* record, int& current, std::size_t& bj);
  void analyze_root();
  // The premises valid in every interval met by the last marking, each
  // resolved away right after the step that brought it in.
  void flush_valid_premises();
  // The proof step of the marked position i resolved through r, with the
  // premises of the last explanation.
  void record_resolution(std::size_t i, const FpBoundElement* e, const FpBoundElement* m,
                         const FpConstraint* r);
  // The same for a position whose trail element e was just popped; e then
  // goes back to the domain.
  void record_step(std::size_t i, const FpBoundElement* e, const FpBoundElement* m,
                   const FpConstraint* r);
  void copy_counters();
  bool consistent();
  bool inconsistent();

  FpAcdclSolver& solver;
  TermManager* mgr;
  Logger* logger;
  FpIntervalDomain domain;
  FpBoundsTrail trail;
  FpIntervalDeductionManager deduction_manager;
  FpIntervalAbductionManager abduction_manager;
  FpIntervalConstraintDepManager dependency_manager;
  FpIntervalDecisionHeuristic decision_heuristic;
  FpIntervalChoiceHeuristic choice_heuristic;
  FpIntervalProofManager proofs;
  FpIntervalProofManager* proof_manager;

  std::vector<FpConstraint*> constraints;
  // A disjunction of bounds with the positions of its watched elements
  // (equal when it has one element).
  struct Watched {
    const FpBoundsConstraint* c;
    std::size_t w[2];
  };
  // Learnt exclusions of one range of values of one term, (x <= a or
  // x >= b) with a below b: per term, the record of each by the rank of the
  // first value it excludes, with the rank of the last. A new exclusion
  // retires those it contains: it propagates whatever they would, and
  // fewer bounds reach the trail.
  struct Exclusion {
    long last;
    std::size_t record;
  };
  hsh::HashMap<const Term_*, std::map<long, Exclusion>> exclusions;
  void retire_contained_exclusions(std::size_t record);
  void unwatch(std::size_t r, int slot);
  std::vector<Watched> watched;
  // The watched elements on one term, by side, each a (record, slot) pair
  // keyed by the element's rank in the domain order (all 0 for formats
  // too wide for a rank: those are scanned whole).
  using WatchMap = std::multimap<long, std::pair<std::size_t, int>>;
  struct TermWatches {
    WatchMap upper, lower;
  };
  TermWatches& watches_of(const Term_* t);
  void add_watch(std::size_t r, int slot);
  hsh::HashMap<const Term_*, std::unique_ptr<TermWatches>> watches;
  // Per trail position, the rank of its term's bound on its side just
  // before the push (the interval's end that the pushed bound replaced).
  std::vector<long> prev_rank;
  std::size_t queue_head = 0;
  const FpConstraint* conflict = nullptr;
  std::vector<const FpConstraint*> reasons;
  std::vector<std::size_t> level_starts;
  hsh::HashMap<const FpConstraint*, FpConstraintInfo*> infos;
  FpConstraintInfo* final_info = nullptr;
  bool no_analysis;
  std::map<std::size_t, const FpBoundElement*> marks;
  std::vector<const FpBoundElement*> explanation;
  std::vector<const FpBoundElement*> scratch;
  std::vector<const FpBoundElement*> valid_premises;
  FpAcdclSolver::SearchCounters num;
  std::vector<std::unique_ptr<FpConstraintInfo>> infos_pool_;
};

FpAcdclSearch::FpAcdclSearch(FpAcdclSolver& s)
    : solver(s), mgr(s.term_manager), logger(s.logger), domain(s.term_manager), trail(domain),
      deduction_manager(s.logger, domain, s.config->acdcl_single_propagation_limit),
      abduction_manager(s.logger, domain, s.config->acdcl_conflict_generalization >= 2 ? 1 : 0,
                        false, s.config->acdcl_conflict_generalization != 3,
                        s.config->acdcl_single_generalization_limit,
                        !s.config->acdcl_generalization_fair),
      dependency_manager(s.term_manager, domain),
      decision_heuristic(domain, trail, s.dec_dep_manager), choice_heuristic(domain, trail),
      proofs(s.term_manager, &domain), proof_manager(s.proofs_on() ? &proofs : nullptr),
      no_analysis(s.config->acdcl_conflict_generalization == 0) {
  deduction_manager.set_stats(s.icp_stats);
  abduction_manager.set_stats(s.generalization_stats);
}

FpAcdclSearch::~FpAcdclSearch() {
  for (FpConstraint* c : constraints)
    delete c;
}

void FpAcdclSearch::copy_counters() {
  solver.counters = num;
}

void FpAcdclSearch::add_constraint(FpConstraint* c, FpConstraintInfo* info) {
  constraints.push_back(c);
  if (info != nullptr) infos[c] = info;
  // Disjunctions of bounds are propagated through their watched elements,
  // literals through the leaves they mention.
  if (const auto* b = dynamic_cast<const FpBoundsConstraint*>(c))
    watch(b);
  else
    dependency_manager.register_constraint(c);
  if (proof_manager != nullptr) proof_manager->set_proof(c);
  if (logs(4)) log(4) << "added constraint: " << text_of(c) << endlog;
}

bool FpAcdclSearch::examine(const FpConstraint* c) {
  if (logs(4)) log(4) << "examining: " << text_of(c) << endlog;
  scratch.clear();
  if (deduction_manager.deduce(trail, *c, scratch)) {
    for (const FpBoundElement* e : scratch) {
      enqueue(e, c);
      ++num.propagations;
    }
    return true;
  }
  if (logs(4)) log(4) << "conflict found" << endlog;
  conflict = c;
  queue_head = trail.bounds.size();
  return false;
}

bool FpAcdclSearch::falsified(const FpBoundElement& e) const {
  auto it = trail.values.find(e.term());
  if (it == trail.values.end() || !it->second.has_levels()) return false;
  const FpValueInterval& i = it->second;
  return e.is_lower() ? packed_lt(i.hi(), e.value) : packed_lt(e.value, i.lo());
}

bool FpAcdclSearch::satisfied(const FpBoundElement& e) const {
  auto it = trail.values.find(e.term());
  if (it == trail.values.end() || !it->second.has_levels()) return true;
  const FpValueInterval& i = it->second;
  return e.is_lower() ? !packed_lt(i.lo(), e.value) : !packed_lt(e.value, i.hi());
}

FpAcdclSearch::TermWatches& FpAcdclSearch::watches_of(const Term_* t) {
  std::unique_ptr<TermWatches>& w = watches[t];
  if (!w) w = std::make_unique<TermWatches>();
  return *w;
}

void FpAcdclSearch::add_watch(std::size_t r, int slot) {
  const FpBoundElement& e = (*watched[r].c)[watched[r].w[slot]];
  TermWatches& tw = watches_of(e.term());
  (e.is_lower() ? tw.lower : tw.upper).insert({rank_or_zero(e.value), {r, slot}});
}

void FpAcdclSearch::watch(const FpBoundsConstraint* c) {
  if (c->empty()) return;
  const std::size_t r = watched.size();
  watched.push_back({c, {0, c->size() > 1 ? 1u : 0u}});
  add_watch(r, 0);
  if (c->size() > 1) add_watch(r, 1);
  retire_contained_exclusions(r);
}

void FpAcdclSearch::unwatch(std::size_t r, int slot) {
  const FpBoundElement& e = (*watched[r].c)[watched[r].w[slot]];
  TermWatches& tw = watches_of(e.term());
  WatchMap& map = e.is_lower() ? tw.lower : tw.upper;
  const std::pair<std::size_t, int> entry{r, slot};
  auto [it, end] = map.equal_range(rank_or_zero(e.value));
  while (it != end && it->second != entry)
    ++it;
  if (it != end) map.erase(it);
}

void FpAcdclSearch::retire_contained_exclusions(std::size_t record) {
  const FpBoundsConstraint& c = *watched[record].c;
  if (c.size() != 2 || c[0].term() != c[1].term() || c[0].is_lower() == c[1].is_lower()) return;
  const FpBoundElement& up = c[0].is_lower() ? c[1] : c[0];
  const FpBoundElement& low = c[0].is_lower() ? c[0] : c[1];
  long a = 0, b = 0;
  if (!domain_rank(up.value, a) || !domain_rank(low.value, b) || b - a < 2) return;
  const long first = a + 1, last = b - 1;
  std::map<long, Exclusion>& index = exclusions[up.term()];
  for (auto it = index.lower_bound(first); it != index.end() && it->first <= last;) {
    if (it->second.last > last) {
      ++it;
      continue;
    }
    unwatch(it->second.record, 0);
    unwatch(it->second.record, 1);
    it = index.erase(it);
  }
  // An exclusion left under the same first value contains this one.
  index.insert({first, {last, record}});
}

bool FpAcdclSearch::visit_watches(std::size_t pos) {
  const FpBoundElement* b = trail.bounds[pos];
  auto found = watches.find(b->term());
  if (found == watches.end()) return true;
  // A lower bound falsifies the upper-bound elements below it, an upper
  // bound the lower-bound elements above it; only those between the
  // interval's end before the push and the pushed bound are new. Ranked
  // formats visit just those; the others visit every element of the side.
  WatchMap& map = b->is_lower() ? found->second->upper : found->second->lower;
  WatchMap::iterator it = map.begin(), stop = map.end();
  long now = 0;
  if (domain_rank(b->value, now)) {
    const long before = prev_rank[pos];
    if (b->is_lower()) {
      if (now <= before) return true;
      it = map.lower_bound(before);
      stop = map.lower_bound(now);
    } else {
      if (now >= before) return true;
      it = map.upper_bound(now);
      stop = map.upper_bound(before);
    }
  }
  while (it != stop) {
    const auto [r, slot] = it->second;
    Watched& w = watched[r];
    const FpBoundsConstraint& c = *w.c;
    // The other watched element holding on the whole interval satisfies
    // the disjunction until a backtrack undoes it.
    if (!falsified(c[w.w[slot]]) || satisfied(c[w.w[1 - slot]])) {
      ++it;
      continue;
    }
    std::size_t repl = c.size();
    for (std::size_t j = 0; j < c.size() && repl == c.size(); ++j)
      if (j != w.w[0] && j != w.w[1] && !falsified(c[j])) repl = j;
    if (repl < c.size()) {
      // The new element is not falsified: it lies outside the range
      // walked here even when it joins this map.
      w.w[slot] = repl;
      it = map.erase(it);
      add_watch(r, slot);
      continue;
    }
    ++it;
    if (!examine(w.c)) return false;
  }
  return true;
}

void FpAcdclSearch::enqueue(const FpBoundElement* e, const FpConstraint* reason) {
  if (logs(4))
    log(4) << "enqueuing: " << e->to_str() << " with reason: " << text_of(reason) << endlog;
  push_entry(e, reason);
  if (level_starts.empty()) choice_heuristic.root_size = trail.bounds.size();
}

void FpAcdclSearch::push_entry(const FpBoundElement* e, const FpConstraint* reason) {
  const FpValueInterval& before = trail.interval(e->term());
  prev_rank.push_back(rank_or_zero(e->is_lower() ? before.lo() : before.hi()));
  trail.push_bound(e);
  reasons.push_back(reason);
}

const FpBoundElement* FpAcdclSearch::pop_entry() {
  reasons.pop_back();
  prev_rank.pop_back();
  return trail.pop_bound();
}

void FpAcdclSearch::backtrack(std::size_t lv) {
  if (logs(2)) log(2) << "backtracking to level: " << lv << endlog;
  if (lv >= level_starts.size()) return;
  const std::size_t target = level_starts[lv];
  while (trail.bounds.size() > target)
    domain.release_element(pop_entry());
  queue_head = trail.bounds.size();
  level_starts.resize(lv);
}

std::size_t FpAcdclSearch::level_of(std::size_t pos) const {
  return std::size_t(std::upper_bound(level_starts.begin(), level_starts.end(), pos) -
                     level_starts.begin());
}

bool FpAcdclSearch::first_implying(const FpBoundElement* e, std::size_t& pos) const {
  const std::vector<const FpBoundElement*>& bounds = trail.bounds;
  for (std::size_t k = 0; k < bounds.size(); ++k)
    if (domain.leq(bounds[k], e)) {
      pos = k;
      return true;
    }
  return false;
}

bool FpAcdclSearch::own_term_reason(std::size_t i, const FpBoundElement* m) const {
  const auto* bc = dynamic_cast<const FpBoundsConstraint*>(reasons[i]);
  if (bc == nullptr || i == 0 || m == domain.get_top() || m == domain.get_bottom()) return false;
  for (const FpBoundElement& e : *bc)
    if (e.term() != m->term()) return false;
  return true;
}

bool FpAcdclSearch::extend_along_term(std::size_t i, const FpBoundElement* m, int& current,
                                      std::size_t& bj, FpConstraintInfo* info) {
  if (!own_term_reason(i, m)) return false;
  const FpConstraint* r = reasons[i];
  const FpBoundElement* e = pop_entry();
  explanation.clear();
  explain(i - 1, m, r, false, explanation);
  // Resolving keeps the constraint asserting only when every premise
  // still lies at the current level.
  const bool keeps_level =
      !explanation.empty() &&
      std::all_of(explanation.begin(), explanation.end(), [this](const FpBoundElement* x) {
        std::size_t p = 0;
        return first_implying(x, p) && p >= level_starts.back();
      });
  if (!keeps_level) {
    push_entry(e, r);
    return false;
  }
  --current;
  mark_explanation(explanation, current, bj);
  link(info_of(r), info);
  record_step(i, e, m, r);
  marks.erase(i);
  return true;
}

void FpAcdclSearch::extend_below_current_level(int& current, std::size_t& bj,
                                               FpConstraintInfo* info) {
  const std::size_t start = level_starts.back();
  bool resolved = false;
  for (bool again = true; again;) {
    again = false;
    for (auto it = marks.rbegin(); it != marks.rend() && !again; ++it) {
      const std::size_t p = it->first;
      const FpBoundElement* m = it->second;
      if (p >= start || !own_term_reason(p, m)) continue;
      // The plain explanation of a disjunction of bounds does not depend
      // on the intervals: the negations of the other disjuncts, which held
      // below p.
      const FpConstraint* r = reasons[p];
      explanation.clear();
      explain(p - 1, m, r, true, explanation);
      const bool below =
          std::none_of(explanation.begin(), explanation.end(), [this, p](const FpBoundElement* x) {
            std::size_t q = 0;
            return first_implying(x, q) && q >= p;
          });
      if (!below) continue;
      marks.erase(p);
      mark_explanation(explanation, current, bj);
      link(info_of(r), info);
      record_resolution(p, trail.bounds[p], m, r);
      resolved = again = true;
    }
  }
  if (!resolved) return;
  bj = 0;
  for (const auto& [pos, e] : marks)
    if (pos < start) bj = std::max(bj, level_of(pos));
}

void FpAcdclSearch::explain(std::size_t i, const FpBoundElement* b, const FpConstraint* r,
                            bool plain, std::vector<const FpBoundElement*>& out) {
  if (logs(2))
    log(2) << "updating marking from deduction: " << b->to_str() << ", reason: " << text_of(r)
           << endlog;
  abduction_manager.abduce(choice_heuristic, trail, i, b, *r, plain, out);
  if (logs(2)) log(2) << "generalized to " << list_text(out) << endlog;
}

void FpAcdclSearch::mark_explanation(const std::vector<const FpBoundElement*>& expl, int& current,
                                     std::size_t& bj) {
  if (logs(4)) log(4) << "decomposed: " << list_text(expl) << endlog;
  for (const FpBoundElement* e : expl) {
    if (logs(4)) log(4) << "looking at: " << e->to_str() << endlog;
    std::size_t p = 0;
    const bool found = first_implying(e, p);
    const std::size_t lv = found ? level_of(p) : 0;
    if (!found) {
      // Implied by the initial interval of its term alone: it holds
      // everywhere and takes no place among the premises.
      if (std::find(valid_premises.begin(), valid_premises.end(), e) == valid_premises.end())
        valid_premises.push_back(e);
      continue;
    }
    auto it = marks.find(p);
    if (it != marks.end()) {
      if (logs(4))
        log(4) << "updating marking of " << p << " from " << it->second->to_str() << endlog;
      if (domain.leq(e, it->second)) {
        if (proof_manager != nullptr) proof_manager->add_marking_proof(p, e, it->second);
        it->second = e;
      } else if (proof_manager != nullptr) {
        proof_manager->add_marking_proof(p, it->second, e);
      }
      if (logs(4)) log(4) << "   updated to " << it->second->to_str() << endlog;
      continue;
    }
    if (lv == level_starts.size()) {
      ++current;
    } else if (lv > bj) {
      if (logs(4)) log(4) << "updated backtrack level from " << bj << " to " << lv << endlog;
      bj = lv;
    }
    if (logs(4)) log(4) << "marking " << p << " with " << e->to_str() << endlog;
    marks[p] = e;
  }
}

void FpAcdclSearch::resolve_to_root(FpConstraintInfo* record, int& current, std::size_t& bj) {
  for (std::size_t i = trail.bounds.size(); i-- > 0;) {
    auto it = marks.find(i);
    if (it == marks.end()) {
      domain.release_element(pop_entry());
      continue;
    }
    poll();
    const FpBoundElement* m = it->second;
    const FpConstraint* r = reasons[i];
    if (r == nullptr) throw FpIcp::error("interval conflict analysis met a decision");
    explanation.clear();
    if (i > 0) {
      const FpBoundElement* e = pop_entry();
      explain(i - 1, m, r, true, explanation);
      mark_explanation(explanation, current, bj);
      link(info_of(r), record);
      record_step(i, e, m, r);
    } else {
      link(info_of(r), record);
      if (proof_manager != nullptr) {
        proof_manager->add_res_proof(0, trail.bounds[0], m, *r, explanation);
        flush_valid_premises();
      }
    }
  }
  if (proof_manager != nullptr) {
    proof_manager->end_proof();
    proof_manager->set_unsat_proof();
  }
}

void FpAcdclSearch::flush_valid_premises() {
  if (proof_manager != nullptr)
    for (const FpBoundElement* e : valid_premises)
      proof_manager->add_valid_premise(e);
  valid_premises.clear();
}

void FpAcdclSearch::record_resolution(std::size_t i, const FpBoundElement* e,
                                      const FpBoundElement* m, const FpConstraint* r) {
  if (proof_manager != nullptr) {
    proof_manager->add_res_proof(i, e, m, *r, explanation);
    flush_valid_premises();
  }
}

void FpAcdclSearch::record_step(std::size_t i, const FpBoundElement* e, const FpBoundElement* m,
                                const FpConstraint* r) {
  record_resolution(i, e, m, r);
  domain.release_element(e);
}

void FpAcdclSearch::analyze_root() {
  if (proof_manager != nullptr) proof_manager->begin_proof();
  marks.clear();
  valid_premises.clear();
  int current = 0;
  std::size_t bj = 0;
  explanation.clear();
  explain(trail.bounds.size() == 0 ? 0 : trail.bounds.size() - 1, domain.get_bottom(), conflict,
          true, explanation);
  mark_explanation(explanation, current, bj);
  final_info = new_info();
  link(info_of(conflict), final_info);
  if (proof_manager != nullptr) {
    proof_manager->add_res_proof(trail.bounds.size(), domain.get_bottom(), domain.get_bottom(),
                                 *conflict, explanation);
    flush_valid_premises();
  }
  resolve_to_root(final_info, current, bj);
}

bool FpAcdclSearch::analyze(std::vector<const FpBoundElement*>& learnt, std::size_t& bj,
                            FpConstraintInfo*& info) {
  if (proof_manager != nullptr) proof_manager->begin_proof();
  marks.clear();
  valid_premises.clear();
  int current = 0;
  bj = 0;
  explanation.clear();
  explain(trail.bounds.size() - 1, domain.get_bottom(), conflict, false, explanation);
  mark_explanation(explanation, current, bj);
  if (current == 0) {
    marks.clear();
    valid_premises.clear();
    backtrack(bj);
    bj = 0;
    mark_explanation(explanation, current, bj);
  }
  info = new_info();
  link(info_of(conflict), info);
  if (proof_manager != nullptr) {
    proof_manager->add_res_proof(trail.bounds.size(), domain.get_bottom(), domain.get_bottom(),
                                 *conflict, explanation);
    flush_valid_premises();
  }
  if (level_starts.empty()) {
    resolve_to_root(info, current, bj);
    final_info = info;
    return false;
  }
  while (current > 0) {
    const std::size_t i = trail.bounds.size() - 1;
    auto it = marks.find(i);
    if (it == marks.end()) {
      domain.release_element(pop_entry());
      continue;
    }
    // At the first unique implication point, a bound that a learnt
    // disjunction over its own term propagated from an earlier bound of
    // the current level is resolved too: learnt exclusions of adjacent
    // values merge into one range instead of moving the bound one value
    // at a time.
    if (current == 1) {
      if (!extend_along_term(i, it->second, current, bj, info)) break;
      continue;
    }
    poll();
    const FpBoundElement* m = it->second;
    const FpConstraint* r = reasons[i];
    if (r == nullptr) throw FpIcp::error("interval conflict analysis met a decision");
    --current;
    const FpBoundElement* e = pop_entry();
    explanation.clear();
    explain(i - 1, m, r, false, explanation);
    mark_explanation(explanation, current, bj);
    link(info_of(r), info);
    record_step(i, e, m, r);
    marks.erase(i);
  }
  extend_below_current_level(current, bj, info);
  std::vector<std::pair<std::size_t, const FpBoundElement*>> mark_list(marks.begin(), marks.end());
  std::sort(mark_list.begin(), mark_list.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  learnt.clear();
  for (const auto& [pos, e] : mark_list)
    learnt.push_back(e);
  marks.clear();
  if (proof_manager != nullptr) proof_manager->end_proof();
  if (learnt.size() == 1) bj = 0;
  return true;
}

bool FpAcdclSearch::consistent() {
  solver.model.clear();
  for (const auto& [t, i] : trail.values) {
    if (!i.has_levels() || !is_terminal(*mgr, t) || mgr->is_number(t->get_symbol())) continue;
    solver.model.insert({t, i.lo()});
  }
  solver.status = FpAcdclSolver::CONSISTENT;
  return true;
}

bool FpAcdclSearch::inconsistent() {
  copy_counters();
  solver.conflict_lits.clear();
  solver.model.clear();
  solver.rounding_lits.clear();
  std::vector<const FpTLitConstraint*> lits;
  if (final_info != nullptr) {
    hsh::HashSet<const FpConstraintInfo*> seen;
    std::vector<FpConstraintInfo*> stack{final_info};
    seen.insert(final_info);
    while (!stack.empty()) {
      FpConstraintInfo* r = stack.back();
      stack.pop_back();
      if (r->assumed != nullptr) lits.push_back(r->assumed);
      for (FpConstraintInfo* a : r->antecedents)
        if (seen.insert(a).second) stack.push_back(a);
    }
  } else {
    for (const FpConstraint* c : constraints) {
      FpConstraintInfo* r = info_of(c);
      if (r != nullptr && r->assumed != nullptr) lits.push_back(r->assumed);
    }
  }
  hsh::HashSet<TheoryLit> rounding_seen;
  for (const FpTLitConstraint* c : lits) {
    solver.conflict_lits.push_back(c->lit);
    auto it = solver.atom_roundings.find(c->lit.atom());
    if (it == solver.atom_roundings.end()) continue;
    for (const Term_* r : it->second) {
      auto v = solver.rounding_values.find(r);
      if (v != solver.rounding_values.end() && rounding_seen.insert(v->second).second)
        solver.rounding_lits.push_back(v->second);
    }
  }
  solver.conflict_lits.insert(solver.conflict_lits.end(), solver.rounding_lits.begin(),
                              solver.rounding_lits.end());
  if (proof_manager != nullptr) {
    // Without conflict analysis there is no refutation: no proof.
    FpIntervalProof* p = proof_manager->get_unsat_proof();
    if (p != nullptr) {
      ++p->refcount;
      if (!solver.rounding_lits.empty()) {
        std::vector<const Term_*> atoms;
        for (TheoryLit l : solver.rounding_lits)
          atoms.push_back(l.atom());
        p = new FpIntervalSymbolicRounding(p, std::move(atoms));
      }
    }
    solver.set_conflict_proof(p);
  }
  solver.status = FpAcdclSolver::INCONSISTENT;
  return false;
}

bool FpAcdclSearch::run() {
  if (!solver.known_roundings.empty()) solver.init_rounding_solver_if_needed();
  solver.rounding_values.clear();
  solver.dec_dep_manager.active.clear();
  struct Pending {
    TheoryLit lit;
    int priority;
  };
  std::vector<Pending> pending;
  for (TheoryLit l : solver.assumptions) {
    if (l.is_null()) continue;
    const Term_* term = nullptr;
    IEEEFloat::rounding_mode mode;
    if (solver.is_rounding_eq(l, &term, &mode)) {
      solver.add_rounding_eq(l);
      if (!l.negated() && term != nullptr) {
        deduction_manager.set_rounding_value(term, mode);
        abduction_manager.set_rounding_value(term, mode);
        solver.rounding_values[term] = l;
      }
      continue;
    }
    solver.dec_dep_manager.active.insert(l);
    pending.push_back({l, priority(*mgr, l)});
  }
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Pending& a, const Pending& b) { return a.priority < b.priority; });
  for (const Pending& p : pending) {
    auto* c = new FpTLitConstraint(p.lit);
    FpConstraintInfo* info = new_info();
    info->assumed = c;
    add_constraint(c, info);
  }
  solver.dec_dep_manager.compute_order();
  if (!solver.check_rounding_eqs()) return false;

  for (std::size_t k = 0; k < constraints.size() && conflict == nullptr; ++k)
    examine(constraints[k]);

  std::size_t restart_limit = 10;
  std::vector<const FpBoundElement*> learnt;
  while (true) {
    std::size_t since_restart = 0;
    bool restart = false;
    while (!restart) {
      copy_counters();
      if (conflict == nullptr) {
        bool failed = false;
        while (!failed && queue_head < trail.bounds.size()) {
          poll();
          const std::size_t pos = queue_head++;
          const FpBoundElement* b = trail.bounds[pos];
          if (logs(4)) log(4) << "propagating: " << b->to_str() << endlog;
          if (!visit_watches(pos)) {
            failed = true;
            break;
          }
          auto it = dependency_manager.constraints_of.find(b->term());
          if (it == dependency_manager.constraints_of.end()) continue;
          // Learning may append to the list while it is examined: index it.
          for (std::size_t k = 0; k < it->second.size(); ++k)
            if (!examine(it->second[k])) {
              failed = true;
              break;
            }
        }
        if (!failed) {
          poll();
          level_starts.push_back(trail.bounds.size());
          const FpBoundElement* d = decision_heuristic.decide();
          if (d == domain.get_top()) {
            if (logs(4)) log(4) << "no decision possible" << endlog;
            level_starts.pop_back();
            copy_counters();
            return consistent();
          }
          if (logs(2)) log(2) << "got decision: " << d->to_str() << endlog;
          enqueue(d, nullptr);
          ++num.decisions;
          continue;
        }
        ++num.conflicts;
      }
      if (level_starts.empty()) {
        if (!no_analysis) analyze_root();
        return inconsistent();
      }
      std::size_t bj;
      FpConstraintInfo* info = nullptr;
      if (no_analysis) {
        learnt.clear();
        for (std::size_t lv = level_starts.size(); lv-- > 0;) {
          const FpBoundElement* d = trail.bounds[level_starts[lv]];
          learnt.push_back(domain.new_element(d->kind(), d->term(), d->value));
        }
        bj = level_starts.size() - 1;
      } else if (!analyze(learnt, bj, info)) {
        return inconsistent();
      }
      for (const FpBoundElement* e : learnt) {
        auto* m = const_cast<FpBoundElement*>(e);
        const bool lower = m->is_lower();
        m->value = domain_next(m->value, !lower);
        m->var ^= 1u;
      }
      if (proof_manager != nullptr && proof_manager->has_pending_proof()) {
        const FpIntervalDomain::RedundantHook hook = [this](const FpBoundElement& dropped,
                                                            const FpBoundElement& kept) {
          proof_manager->notify_redundant(dropped, kept);
        };
        domain.remove_redundant(learnt, &hook);
      } else {
        domain.remove_redundant(learnt);
      }
      const FpBoundElement* asserting = learnt.front();
      FpBoundsConstraint* lc = domain.get_constraint(learnt);
      for (std::size_t k = 1; k < learnt.size(); ++k)
        domain.release_element(learnt[k]);
      if (logs(4)) log(4) << "learnt constraint: " << text_of(lc) << endlog;
      add_constraint(lc, info);
      ++num.learnts;
      copy_counters();
      backtrack(bj);
      conflict = nullptr;
      enqueue(asserting, lc);
      if (++since_restart >= restart_limit) {
        if (logs(2)) log(2) << "restarting after " << num.conflicts << " conflicts" << endlog;
        backtrack(0);
        restart_limit = restart_limit * 3 / 2;
        ++num.restarts;
        restart = true;
      }
    }
  }
}

bool FpAcdclSolver::check(bool approx) {
  if (approx) return true;
  if (status == CONSISTENT) return true;
  if (status == INCONSISTENT) return false;
  conflict_lits.clear();
  try {
    FpAcdclSearch search(*this);
    return search.run();
  } catch (...) {
    // The checkpoint of the rounding E-graph goes with the failed check.
    if (rounding_checkpoint_open_) {
      rounding_solver->backtrack(1);
      rounding_checkpoint_open_ = false;
    }
    throw;
  }
}

} // namespace qrx::fp
