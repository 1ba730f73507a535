// Preprocessing rules over arrays: writes hidden by a later write at an
// index decided equal are dropped from chains of writes (in equalities,
// if-then-else branches and arguments of uninterpreted functions), and
// reads over writes and if-then-else arrays become if-then-else terms over
// index equalities, each such rewrite recorded on the rewrite stack for
// model reconstruction.
//
//   norm.register_rule(new qrx::norm::RewriteRule_array_read(&stack));
//
// The rules keep scratch lists and are not reentrant.
#pragma once

#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/simplification/TermNormalizer.h"

#include <vector>

namespace qrx::norm {

class RewriteRule_array : public TermNormalizer::norm_fun {
protected:
  // w without the writes of its chain that an outer write hides; w itself
  // when none is hidden.
  const Term_* remove_hidden_writes(TermManager& mgr, const Term_* w) const;
  // True when mgr decides a = b (or a != b with want false).
  static bool decided(TermManager& mgr, const Term_* a, const Term_* b, bool want);

  mutable std::vector<const Term_*> indexes_; // indexes of the kept writes; read work stack
  mutable std::vector<const Term_*> writes_;  // the kept writes, then the innermost array
};

class RewriteRule_array_write_eq : public RewriteRule_array {
public:
  SymbolTag::tag head_tag() const override { return SymbolTag::EQ; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override;
  std::string rule_text() const override;
  unsigned sort_class() const override { return 3; }
};

class RewriteRule_array_write_uf : public RewriteRule_array {
public:
  SymbolTag::tag head_tag() const override { return SymbolTag::UNKNOWN; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override;
  std::string rule_text() const override;

private:
  mutable std::vector<const Term_*> args_;
};

class RewriteRule_array_write_ite : public RewriteRule_array {
public:
  SymbolTag::tag head_tag() const override { return SymbolTag::ITE; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override;
  std::string rule_text() const override;
};

class RewriteRule_array_read : public RewriteRule_array {
public:
  // stack (borrowed, may be null) receives one step per rewrite.
  explicit RewriteRule_array_read(RewriteStack* stack) : stack_(stack) {}
  SymbolTag::tag head_tag() const override { return SymbolTag::ARRAY_READ; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override;
  std::string rule_text() const override;
  // The term that replaces read(a, i): reads over writes and if-then-else
  // arrays whose writes have numeral indexes expanded into if-then-else
  // terms, every other read left a read.
  const Term_* eliminate_read(TermManager& mgr, const Term_* a, const Term_* i) const;

private:
  // False when a write with a non-numeral index lies below x through array terms.
  bool numeral_indexes(TermManager& mgr, const Term_* x) const;

  mutable hsh::HashMap<const Term_*, const Term_*> cache_; // read -> replacement
  RewriteStack* stack_;
  mutable std::vector<const Term_*> walk_;     // work stack of numeral_indexes
  mutable hsh::HashSet<const Term_*> entered_; // visited by numeral_indexes
};

} // namespace qrx::norm
