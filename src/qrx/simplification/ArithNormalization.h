// Preprocessing rules over arithmetic and conjunctions:
// - the multiplication-chain rules put every product below a term into one
//   canonical shape (numeral coefficient first, the other factors in a
//   balanced tree ordered by age), sharing one MultChainState whose product
//   map lives for one normaliser run (emptied by MultChain_session_handler);
// - the distributivity rule multiplies out a product with a sum factor and
//   gathers like monomials, unless that would make more than
//   kMaxDistributedMonomials products (the product is then left as it is);
// - the pseudo-Boolean rule turns a bound on a sum of ite(c, 1, 0) terms
//   into a cardinality constraint over a sorting network;
// - two global rules on a root conjunction: a conjunct with its negation
//   gives false, and a <= b with b <= a gives a = b.
//
//   auto* state = new qrx::norm::MultChainState;       // count 1: ours
//   norm.register_rule(new qrx::norm::RewriteRule_mult_chain_EQ(state));
//   norm.register_session_handler(new qrx::norm::MultChain_session_handler(state));
//   state->unref();
//
// The rules keep scratch lists and are not reentrant.
#pragma once

#include "qrx/infrastructure/QNumber.h"
#include "qrx/simplification/TermNormalizer.h"

#include <cstddef>
#include <vector>

namespace qrx::norm {

// The state shared by the chain rules, their session handler and the
// distributivity rule; reference-counted, starting at one reference.
struct MultChainState {
  std::vector<const Term_*> work;         // root-search stack, then the factors of a product
  std::vector<const Term_*> roots;        // products found by the root search
  std::vector<const Term_*> factor_stack; // used while flattening a product
  TermManager::TermMap products;          // product -> canonical form; visited -> result
  hsh::HashSet<const Term_*> visited;     // of the root search
  std::vector<const Term_*> searched;     // what visited holds, to empty it by its size
  std::vector<bool> marks;                // visit marks for the substitution

  void ref() { ++refs_; }
  // Deletes the record with its last reference.
  void unref() {
    if (--refs_ == 0) delete this;
  }

private:
  std::size_t refs_ = 1;
};

class RewriteRule_mult_chain : public TermNormalizer::norm_fun {
public:
  explicit RewriteRule_mult_chain(MultChainState* state) : state_(state) { state_->ref(); }
  ~RewriteRule_mult_chain() override { state_->unref(); }
  RewriteRule_mult_chain(const RewriteRule_mult_chain&) = delete;
  RewriteRule_mult_chain& operator=(const RewriteRule_mult_chain&) = delete;

  SymbolTag::tag head_tag() const override { return SymbolTag::UNKNOWN; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override;
  std::string rule_text() const override;
  unsigned sort_class() const override { return 1; }

  // Empties both lists and puts into factors the non-product leaves of the
  // tree of products under product.
  static void get_ntimes_args(TermManager& mgr, const Term_* product,
                              std::vector<const Term_*>& factors, std::vector<const Term_*>& stack);

private:
  const Term_* canonical_product(TermManager& mgr, const Term_* root) const;

  MultChainState* state_;
};

// The chain rule under each head tag it is registered for.
template <SymbolTag::tag Tag> class RewriteRule_mult_chain_at : public RewriteRule_mult_chain {
public:
  using RewriteRule_mult_chain::RewriteRule_mult_chain;
  SymbolTag::tag head_tag() const override { return Tag; }
};
using RewriteRule_mult_chain_EQ = RewriteRule_mult_chain_at<SymbolTag::EQ>;
using RewriteRule_mult_chain_LEQ = RewriteRule_mult_chain_at<SymbolTag::LEQ>;
using RewriteRule_mult_chain_ITE = RewriteRule_mult_chain_at<SymbolTag::ITE>;
using RewriteRule_mult_chain_FLOOR = RewriteRule_mult_chain_at<SymbolTag::FLOOR>;
using RewriteRule_mult_chain_INT_MOD_CONGR = RewriteRule_mult_chain_at<SymbolTag::INT_MOD_CONGR>;
using RewriteRule_mult_chain_UNKNOWN = RewriteRule_mult_chain_at<SymbolTag::UNKNOWN>;
using RewriteRule_mult_chain_ARRAY_READ = RewriteRule_mult_chain_at<SymbolTag::ARRAY_READ>;
using RewriteRule_mult_chain_ARRAY_WRITE = RewriteRule_mult_chain_at<SymbolTag::ARRAY_WRITE>;
using RewriteRule_mult_chain_ARRAY_CONST = RewriteRule_mult_chain_at<SymbolTag::ARRAY_CONST>;

// Empties the shared product map at the end of every normaliser run.
class MultChain_session_handler : public TermNormalizer::session_fun {
public:
  explicit MultChain_session_handler(MultChainState* state) : state_(state) { state_->ref(); }
  ~MultChain_session_handler() override { state_->unref(); }
  MultChain_session_handler(const MultChain_session_handler&) = delete;
  MultChain_session_handler& operator=(const MultChain_session_handler&) = delete;
  void begin_session() override {}
  void end_session() override { state_->products.clear(); }

private:
  MultChainState* state_;
};

// The most products one distribution may make; beyond it the product of
// sums is left as it is, so nested products of sums cannot grow the
// formula exponentially.
inline constexpr std::size_t kMaxDistributedMonomials = 256;

class RewriteRule_mult_distributivity : public TermNormalizer::norm_fun {
public:
  explicit RewriteRule_mult_distributivity(MultChainState* state) : chain_(state) {}
  SymbolTag::tag head_tag() const override { return SymbolTag::TIMES; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override;
  std::string rule_text() const override;
  // Adds the canonical form of the product m to the monomial map.
  void add_mul(TermManager& mgr, const Term_* m) const;

private:
  // The leaves of the tree of sums under t, left to right.
  void summands(TermManager& mgr, const Term_* t, std::vector<const Term_*>& out) const;

  RewriteRule_mult_chain chain_;
  mutable hsh::HashMap<const Term_*, QNumber> monomials_; // monomial -> summed coefficient
  mutable std::vector<const Term_*> scratch_;             // work stack, then the products
  mutable std::vector<const Term_*> xs_;                  // summands of the first factor
  mutable std::vector<const Term_*> ys_;                  // summands of the second factor
};

class RewriteRule_pb_ite_sum : public TermNormalizer::norm_fun {
public:
  SymbolTag::tag head_tag() const override { return SymbolTag::LEQ; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override;
  std::string rule_text() const override;
  // True when t is a sum (or a single leaf) of ite(c, 1, 0) terms; conds
  // receives the conditions, the second argument of each sum first.
  static bool is_pb_true_count(TermManager& mgr, const Term_* t, std::vector<const Term_*>& conds);
};

class GlobalRewriteRule_contradiction_and : public TermNormalizer::global_norm_fun {
public:
  SymbolTag::tag head_tag() const override { return SymbolTag::AND; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override;
  std::string rule_text() const override;
};

class GlobalRewriteRule_leq_geq_eq : public TermNormalizer::global_norm_fun {
public:
  SymbolTag::tag head_tag() const override { return SymbolTag::AND; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override;
  std::string rule_text() const override;
};

} // namespace qrx::norm
