// The Tseitin CNF generator: turns each asserted Boolean formula into
// clauses over labels (engine variables standing for subformulas and atoms)
// and hands them, one clause at a time, to a clause sink.
//
//   qrx::DpllClauseSink sink(&tm, &engine, nullptr, false);
//   qrx::TseitinCNFGenerator<qrx::DpllClauseSink> cnf(&tm, &sink, 0);  // shortcut
//   cnf.convert(tm.make_or(a, tm.make_not(b)));   // the one clause (¬b ∨ a)
//
// The sink is any class with begin_clause(bool), add_literal(term, bool
// negated), end_clause() and create_label(term) (their results are not
// used). It turns terms into literals: add_literal strips every `not`, and
// a connective's literal is the variable create_label made for it.
//
// Mode 1 is the full conversion: every formula gets the definitions of its
// connectives and a unit clause over its own label. Any other mode is the
// shortcut conversion, which
// - splits top-level conjunctions into separate assertions,
// - emits a top-level formula that already is a clause (a disjunction of
//   literals, or an equivalence of two literals) as that clause, once,
// - flattens nested unshared `and`/`or` trees into one n-ary definition;
//   a subformula referenced more than once over the formulas asserted so
//   far keeps a label of its own.
// The constants true and false (which makers that do not simplify leave in
// formulas) are literals fixed by a unit clause. In both modes a subformula
// is defined once (until the backtrack point
// it was defined under is popped), a subformula met twice while one
// connective is flattened keeps a label of its own (so repeated
// subformulas are never unfolded into a tree), and every definition has
// both directions.
//
// Every walk runs on an explicit stack kept in the generator, so formulas
// of any depth convert without recursion. A termination test is polled
// after each definition; when it raises, the clauses emitted so far stay
// and the sets record what was defined. One thread at a time.
#pragma once

#include "qrx/env/CNFGenerator.h"
#include "qrx/preprocessing/CnfHelper.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qrx {

class DpllClauseSink;
namespace itp {
class AtomClassifierSink;
}

template <class Sink> class TseitinCNFGenerator : public CNFGenerator {
public:
  // Neither the term manager nor the sink is owned; mode 1 is the full
  // conversion, any other value the shortcut conversion.
  TseitinCNFGenerator(TermManager* tm, Sink* sink, int mode);
  ~TseitinCNFGenerator() override = default;
  TseitinCNFGenerator(const TseitinCNFGenerator&) = delete;
  TseitinCNFGenerator& operator=(const TseitinCNFGenerator&) = delete;

  void convert(const Term_* formula) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  void set_termination_test(const TerminationTest* test) override { termination_test_ = test; }

private:
  SymbolTag::tag tag(const Term_* t) const { return tm_->get_tag(t->get_symbol()); }
  bool is_quantifier(const Term_* t) const { return tm_->is_quantifier(t->get_symbol()); }
  // Referenced twice or more over the formulas asserted so far.
  bool is_shared(const Term_* t) const;
  static bool test(const std::vector<bool>& set, const Term_* t);
  // Adds t to the set, growing it to the larger of twice its size and t's id + 1.
  static void mark(std::vector<bool>& set, const Term_* t);
  // Adds t to the set, and to the trail while a backtrack point is open.
  static void insert(std::vector<bool>& set, std::vector<const Term_*>& trail, const Term_* t);
  // Takes the terms above the trail's last marker out of the set, and the marker.
  static void unwind(std::vector<bool>& set, std::vector<const Term_*>& trail);

  void define(const Term_* root);
  void collect_operands(const Term_* t, SymbolTag::tag connective);
  void emit_definition(const Term_* t, SymbolTag::tag connective);
  void emit_clause(const Term_* t);
  void emit_unit(const Term_* root);
  // The constant true or false as a literal fixed by a unit clause, once.
  void define_constant(const Term_* t);
  // The atom under t's negations as a clause literal: the quantifier error
  // when it is a quantifier, its unit clause first when it is a constant.
  void take_literal(const Term_* t);
  void clause(std::initializer_list<std::pair<const Term_*, bool>> literals);

  const TerminationTest* termination_test_ = nullptr; // polled after each definition
  TermManager* tm_;                                   // the connectives' symbols
  Sink* sink_;                                        // receives the clauses; not owned
  int mode_;                                          // 1 full, otherwise shortcut
  CnfHelper::CountMap parents_;                       // references from asserted formulas
  CnfHelper::ClauseMap clause_verdicts_;              // check_clause cache, never cleared
  CnfHelper helper_;                                  // the clause analyser
  std::vector<bool> defined_;                         // by term id: definition emitted
  std::vector<bool> emitted_;                         // by term id: emitted as a clause
  std::vector<const Term_*> work_;                    // the definition walk
  std::vector<const Term_*> flattening_;              // the clause and operand walks
  std::vector<const Term_*> operands_;                // of the connective being defined
  // The connectives flattened by the current operand walk: one met again is
  // an operand (and gets a label), so a term with repeated subformulas is
  // not unfolded into a tree. Without parent counts (full mode) nothing
  // else stops the unfolding.
  std::vector<bool> flattened_;
  std::vector<const Term_*> flattened_list_;
  std::vector<bool> polarity_;                          // negative, per flattening_ entry
  std::vector<std::pair<const Term_*, bool>> literals_; // the clause being collected
  std::vector<const Term_*> conjuncts_;                 // the top-level split
  std::vector<std::uint8_t>
      clause_seen_; // by term id: met by the clause walk (1 positive, 2 negative)
  std::vector<std::uint64_t> clause_seen_list_; // the ids marked in clause_seen_
  // What a pop undoes; a null entry marks a backtrack point.
  std::vector<const Term_*> defined_trail_, emitted_trail_, root_trail_;
};

// ---- implementation ---------------------------------------------------------

template <class Sink>
TseitinCNFGenerator<Sink>::TseitinCNFGenerator(TermManager* tm, Sink* sink, int mode)
    : tm_(tm), sink_(sink), mode_(mode), helper_(*tm) {}

template <class Sink> bool TseitinCNFGenerator<Sink>::is_shared(const Term_* t) const {
  auto it = parents_.find(t);
  return it != parents_.end() && it->second >= 2;
}

template <class Sink>
bool TseitinCNFGenerator<Sink>::test(const std::vector<bool>& set, const Term_* t) {
  const std::uint64_t i = t->get_id();
  return i < set.size() && set[i];
}

template <class Sink>
void TseitinCNFGenerator<Sink>::insert(std::vector<bool>& set, std::vector<const Term_*>& trail,
                                       const Term_* t) {
  mark(set, t);
  if (!trail.empty()) trail.push_back(t);
}

template <class Sink> void TseitinCNFGenerator<Sink>::mark(std::vector<bool>& set, const Term_* t) {
  const std::uint64_t i = t->get_id();
  if (i >= set.size()) set.resize(std::max<std::uint64_t>(2 * set.size(), i + 1), false);
  set[i] = true;
}

template <class Sink>
void TseitinCNFGenerator<Sink>::unwind(std::vector<bool>& set, std::vector<const Term_*>& trail) {
  for (; trail.back() != nullptr; trail.pop_back())
    set[trail.back()->get_id()] = false;
  trail.pop_back();
}

template <class Sink> void TseitinCNFGenerator<Sink>::convert(const Term_* formula) {
  if (mode_ == 1) {
    define(formula);
    emit_unit(formula);
    return;
  }
  if (!root_trail_.empty()) root_trail_.push_back(formula);
  helper_.find_parents(formula, parents_, true);
  conjuncts_.clear();
  conjuncts_.push_back(formula);
  while (!conjuncts_.empty()) {
    const Term_* t = conjuncts_.back();
    conjuncts_.pop_back();
    if (is_quantifier(t)) throw error("The CNF conversion does not support quantifiers");
    if (tag(t) == SymbolTag::AND && !is_shared(t)) {
      for (std::uint64_t k = 0; k < t->get_arity(); ++k)
        conjuncts_.push_back(t->get_child(k));
    } else if (helper_.check_clause(t, clause_verdicts_).second) {
      emit_clause(t);
    } else {
      define(t);
      emit_unit(t);
    }
  }
}

template <class Sink> void TseitinCNFGenerator<Sink>::define(const Term_* root) {
  work_.clear();
  work_.push_back(root);
  while (!work_.empty()) {
    const Term_* t = work_.back();
    if (test(defined_, t)) {
      work_.pop_back();
      continue;
    }
    const SymbolTag::tag k = tag(t);
    const bool and_or = k == SymbolTag::AND || k == SymbolTag::OR;
    if (and_or && !is_shared(t)) {
      collect_operands(t, k);
      const std::size_t before = work_.size();
      for (const Term_* u : operands_)
        if (!test(defined_, u)) work_.push_back(u);
      if (work_.size() == before) emit_definition(t, k);
    } else if (and_or || k == SymbolTag::NOT || k == SymbolTag::IFF) {
      const std::size_t before = work_.size();
      for (std::uint64_t a = 0; a < t->get_arity(); ++a)
        if (!test(defined_, t->get_child(a))) work_.push_back(t->get_child(a));
      if (work_.size() != before) continue;
      if (and_or) collect_operands(t, k);
      emit_definition(t, k);
    } else if (k == SymbolTag::TRUE || k == SymbolTag::FALSE) {
      work_.pop_back();
      define_constant(t);
    } else if (is_quantifier(t)) {
      throw error("The CNF conversion does not support quantifiers");
    } else {
      insert(defined_, defined_trail_, t); // its variable comes with its first literal
      work_.pop_back();
    }
  }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::collect_operands(const Term_* t, SymbolTag::tag connective) {
  operands_.clear();
  flattening_.clear();
  flattening_.push_back(t);
  while (!flattening_.empty()) {
    const Term_* u = flattening_.back();
    flattening_.pop_back();
    if (tag(u) == connective && !test(defined_, u) && (u == t || !is_shared(u)) &&
        !test(flattened_, u)) {
      mark(flattened_, u);
      flattened_list_.push_back(u);
      for (std::uint64_t a = 0; a < u->get_arity(); ++a)
        flattening_.push_back(u->get_child(a));
    } else {
      operands_.push_back(u);
    }
  }
  for (const Term_* u : flattened_list_)
    flattened_[u->get_id()] = false;
  flattened_list_.clear();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::clause(std::initializer_list<std::pair<const Term_*, bool>> lits) {
  sink_->begin_clause(true);
  for (const auto& [t, negated] : lits)
    sink_->add_literal(t, negated);
  sink_->end_clause();
}

// Pops t off the work stack, emits its definition clauses (both
// directions; a `not` has none, negation lives in the literals), marks it
// defined and polls the termination test.
template <class Sink>
void TseitinCNFGenerator<Sink>::emit_definition(const Term_* t, SymbolTag::tag connective) {
  work_.pop_back();
  if (connective == SymbolTag::IFF) {
    sink_->create_label(t);
    const Term_ *a = t->get_child(0), *b = t->get_child(1);
    clause({{t, true}, {a, true}, {b, false}});
    clause({{t, true}, {a, false}, {b, true}});
    clause({{t, false}, {a, true}, {b, true}});
    clause({{t, false}, {a, false}, {b, false}});
  } else if (connective != SymbolTag::NOT) {
    // and: L -> ci for each ci, and (c1 & ... & cn) -> L;
    // or: di -> L for each di, and L -> (d1 | ... | dn).
    const bool is_and = connective == SymbolTag::AND;
    sink_->create_label(t);
    for (const Term_* c : operands_)
      clause({{t, is_and}, {c, !is_and}});
    sink_->begin_clause(true);
    sink_->add_literal(t, !is_and);
    for (const Term_* c : operands_)
      sink_->add_literal(c, is_and);
    sink_->end_clause();
  }
  insert(defined_, defined_trail_, t);
  if (termination_test_ != nullptr) (*termination_test_)();
}

template <class Sink> void TseitinCNFGenerator<Sink>::emit_unit(const Term_* root) {
  clause({{root, false}});
}

template <class Sink> void TseitinCNFGenerator<Sink>::define_constant(const Term_* t) {
  if (test(defined_, t)) return;
  insert(defined_, defined_trail_, t);
  clause({{t, t == tm_->get_false_term()}});
}

template <class Sink> void TseitinCNFGenerator<Sink>::take_literal(const Term_* t) {
  while (tag(t) == SymbolTag::NOT)
    t = t->get_child(0);
  if (is_quantifier(t)) throw error("The CNF conversion does not support quantifiers");
  if (tag(t) == SymbolTag::TRUE || tag(t) == SymbolTag::FALSE) define_constant(t);
}

// A clause-shaped formula as the clause it is. Its literals are collected
// before anything is emitted, so that a quantifier among them is refused
// like one anywhere else rather than becoming an opaque atom.
template <class Sink> void TseitinCNFGenerator<Sink>::emit_clause(const Term_* t) {
  if (test(emitted_, t)) return;
  const bool neg = tag(t) == SymbolTag::NOT;
  const Term_* s = neg ? t->get_child(0) : t;
  if (tag(s) == SymbolTag::IFF) {
    const Term_ *a = s->get_child(0), *b = s->get_child(1);
    take_literal(a);
    take_literal(b);
    insert(emitted_, emitted_trail_, t);
    if (!neg) {
      clause({{a, true}, {b, false}});
      clause({{b, true}, {a, false}});
    } else {
      clause({{a, false}, {b, false}});
      clause({{b, true}, {a, true}});
    }
    return;
  }
  literals_.clear();
  flattening_.clear();
  polarity_.clear();
  // The marks of a walk that a refused quantifier ended go first.
  for (const std::uint64_t id : clause_seen_list_)
    clause_seen_[id] = 0;
  clause_seen_list_.clear();
  flattening_.push_back(s);
  polarity_.push_back(neg);
  while (!flattening_.empty()) {
    const Term_* u = flattening_.back();
    const bool negative = polarity_.back();
    flattening_.pop_back();
    polarity_.pop_back();
    // A subformula met again under the same polarity adds nothing to the
    // disjunction: walked once, a clause with shared subformulas (an
    // interpolant's, say) stays as large as its graph, not its tree.
    const std::uint64_t id = u->get_id();
    const std::uint8_t bit = negative ? 2 : 1;
    if (id >= clause_seen_.size()) clause_seen_.resize(2 * id + 2, 0);
    if ((clause_seen_[id] & bit) != 0) continue;
    if (clause_seen_[id] == 0) clause_seen_list_.push_back(id);
    clause_seen_[id] |= bit;
    const SymbolTag::tag k = tag(u);
    if ((k == SymbolTag::OR && !negative) || (k == SymbolTag::AND && negative)) {
      for (std::uint64_t a = 0; a < u->get_arity(); ++a) {
        flattening_.push_back(u->get_child(a));
        polarity_.push_back(negative);
      }
    } else if (k == SymbolTag::NOT) {
      flattening_.push_back(u->get_child(0));
      polarity_.push_back(!negative);
    } else {
      take_literal(u);
      literals_.emplace_back(u, negative);
    }
  }
  insert(emitted_, emitted_trail_, t);
  sink_->begin_clause(true);
  for (const auto& [u, negative] : literals_)
    sink_->add_literal(u, negative);
  sink_->end_clause();
}

template <class Sink> void TseitinCNFGenerator<Sink>::push_backtrack_point() {
  defined_trail_.push_back(nullptr);
  emitted_trail_.push_back(nullptr);
  root_trail_.push_back(nullptr);
}

template <class Sink> void TseitinCNFGenerator<Sink>::pop_backtrack_point() {
  if (defined_trail_.empty()) return;
  unwind(defined_, defined_trail_);
  unwind(emitted_, emitted_trail_);
  for (; root_trail_.back() != nullptr; root_trail_.pop_back())
    helper_.find_parents(root_trail_.back(), parents_, false);
  root_trail_.pop_back();
}

// The sinks below the environment are instantiated once, in the library.
extern template class TseitinCNFGenerator<DpllClauseSink>;
extern template class TseitinCNFGenerator<itp::AtomClassifierSink>;

} // namespace qrx
