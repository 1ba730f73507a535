// The encoder of term if-then-else, and the simplifications that run before
// every encoding. An if-then-else t = ite(c, a, b) stays in the formula and
// two side constraints fix its value: (not c or t = a) and (c or t = b).
//
// Before encoding, simplify optionally minimizes (an if-then-else nested in
// the then-branch of one with the same condition is cut out) and optionally
// folds trivial nestings and pushes two-argument predicates through
// if-then-else trees over numerals, so that, for example,
// ite(c, 1, 2) = 1 becomes c. The latter rebuilds through the simplifying
// makers: with the term manager's simplification switch off it is left out.
#pragma once

#include "qrx/encoders/ConstraintEncoder.h"

#include <cstdint>
#include <vector>

namespace qrx {

class TermIteEncoder : public ConstraintEncoder::enc_fun {
public:
  TermIteEncoder(TermManager& mgr, bool ite_minimization, std::int32_t ite_minimization_call_limit,
                 bool ite_simplification);
  void set_termination_test(const TerminationTest* test) { termination_test_ = test; }
  const TerminationTest* get_termination_test() const { return termination_test_; }
  SymbolTag::tag get_tag() const override { return SymbolTag::ITE; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;

  // The formula after the enabled simplifications.
  const Term_* simplify(const Term_* f);
  // The minimization of t; counter counts the if-then-else removed.
  const Term_* aggressively_simplify(const Term_* t, int& counter, bool& changed);
  const Term_* do_basic_simplifications(const Term_* t);
  const Term_* do_trivial_ite_simplifications(const Term_* t);
  const Term_* do_simplify_special_case(const Term_* t);
  bool can_use_simple_conversion(const Term_* t) const;
  const Term_* do_simple_conversion(const Term_* t);
  const Term_* do_simple_conversion(const Term_* p, const Term_* x, const Term_* y);
  const Term_* make_bool_ite(const Term_* c, const Term_* x, const Term_* y);

private:
  struct PredicateKey {
    const Symbol* p;
    const Term_* x;
    const Term_* y;
    bool operator==(const PredicateKey&) const = default;
  };
  struct PredicateKeyHash {
    std::uint64_t operator()(const PredicateKey& k) const;
  };

  bool is_ite(const Term_* t) const { return mgr_.is_term_ite(t->get_symbol()); }
  bool is_bool_atom(const Term_* t) const;
  bool is_negation_of(const Term_* n, const Term_* t) const;
  void poll() const {
    if (termination_test_ != nullptr) (*termination_test_)();
  }
  // The term rebuilt from the images of its arguments in images.
  const Term_* rebuild(const Term_* t, const TermManager::TermMap& images);
  // The basic pass's image of a term whose arguments have theirs.
  void basic_leave(const Term_* t);
  // Empties the memos below when the makers' state has changed since they
  // were filled: they are kept from call to call, for every caller.
  void refresh_memos();

  TermManager& mgr_;
  const TerminationTest* termination_test_ = nullptr;
  bool ite_minimization_;
  std::int32_t ite_minimization_call_limit_;
  std::uint64_t call_count_ = 0;
  TermManager::MakerState memo_state_{}; // the makers' state the memos were filled under
  TermManager::TermMap simplified_;
  TermManager::TermMap converted_;
  ConstraintEncoder::TermSet assumed_conditions_;
  ConstraintEncoder::TermSet minimal_terms_;
  hsh::HashMap<PredicateKey, const Term_*, PredicateKeyHash> predicate_cache_;
  bool ite_simplification_;
  std::vector<bool> marks_;
};

} // namespace qrx
