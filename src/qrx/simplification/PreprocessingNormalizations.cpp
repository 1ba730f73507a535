/*
 * Fills a term normaliser with the preprocessing rules that the bits of one configuration setting
 * select. Each rule is held by a unique pointer until the normaliser has accepted it, and belongs
 * to the normaliser from then on. The arithmetic rules and their session handler work on one
 * reference-counted state, while some bit-vector rules are wrapped so that they look up a setting
 * each time they are applied. Those wrappers keep a pointer into the configuration, which must
 * therefore outlive the normaliser.
 */
#include "qrx/simplification/PreprocessingNormalizations.h"

#include "qrx/simplification/ArithNormalization.h"
#include "qrx/simplification/ArrayNormalization.h"
#include "qrx/simplification/GeneratedRewriteRules.h"

#include <memory>
#include <utility>

namespace qrx {

namespace {

// Makes a rule and hands it to the normaliser; a rule whose registration
// throws is freed.
template <class Rule, class... Args> void add_rule(TermNormalizer& norm, Args&&... args) {
  auto rule = std::make_unique<Rule>(std::forward<Args>(args)...);
  norm.register_rule(rule.get());
  // Gives up ownership without freeing, since the normaliser now holds the same pointer.
  rule.release();
}

// A generated rule that states the value of a division or remainder by
// zero under the hardware semantics: it applies only while the setting
// theory.bv.div_by_zero_mode, read at every call, is 0 (always without
// settings).
class HardwareDivisionRule : public TermNormalizer::norm_fun {
public:
  HardwareDivisionRule(std::unique_ptr<TermNormalizer::norm_fun> rule,
                       const Configuration::Theory::Bv* bv)
      : rule_(std::move(rule)), bv_(bv) {}
  // The tag, text and sort class are those of the wrapped rule, so the normaliser sees the wrapper
  // as that rule.
  SymbolTag::tag head_tag() const override { return rule_->head_tag(); }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const override {
    // Answering false means the rule does not apply, and out is left untouched. As the mode is
    // read here, a change of the setting counts from the next call without a new registration.
    if (bv_ != nullptr && bv_->div_by_zero_mode != 0) return false;
    return (*rule_)(mgr, t, out);
  }
  std::string rule_text() const override { return rule_->rule_text(); }
  unsigned sort_class() const override { return rule_->sort_class(); }

private:
  std::unique_ptr<TermNormalizer::norm_fun> rule_;
  const Configuration::Theory::Bv* bv_; // borrowed
};

// The generated preprocessing rules, 1 to 36 in their order.
void register_bit_vector(TermNormalizer& n, const Configuration::Theory::Bv& bv) {
  constexpr int first = 1;
  constexpr int last = 36;
  for (int number = first; number <= last; ++number) {
    std::unique_ptr<TermNormalizer::norm_fun> rule(make_generated_rewrite_rule(number));
    // These are positions in the generated sequence, so a renumbering of the generated rules has
    // to be carried over to this list. A division rule missing from it would apply under every
    // mode.
    const bool hardware_only = number == 5 || number == 13 || number == 14 || number == 16 ||
                               number == 20 || number == 21 || number == 23;
    if (hardware_only) rule = std::make_unique<HardwareDivisionRule>(std::move(rule), &bv);
    n.register_rule(rule.get());
    rule.release();
  }
}

// Holds the routine's own reference to the shared chain state.
struct StateRef {
  norm::MultChainState* state = new norm::MultChainState;
  StateRef() = default;
  StateRef(const StateRef&) = delete;
  StateRef& operator=(const StateRef&) = delete;
  // Drops the routine's reference on every way out, also when a registration throws. A copy would
  // drop it a second time, which is why copying is deleted.
  ~StateRef() { state->unref(); }
};

void register_arithmetic(TermNormalizer& n) {
  StateRef own;
  norm::MultChainState* s = own.state;
  add_rule<norm::RewriteRule_mult_chain_EQ>(n, s);
  add_rule<norm::RewriteRule_mult_chain_LEQ>(n, s);
  add_rule<norm::RewriteRule_mult_chain_ITE>(n, s);
  add_rule<norm::RewriteRule_mult_chain_FLOOR>(n, s);
  add_rule<norm::RewriteRule_mult_chain_INT_MOD_CONGR>(n, s);
  add_rule<norm::RewriteRule_mult_chain_UNKNOWN>(n, s);
  add_rule<norm::RewriteRule_mult_chain_ARRAY_READ>(n, s);
  add_rule<norm::RewriteRule_mult_chain_ARRAY_WRITE>(n, s);
  add_rule<norm::RewriteRule_mult_chain_ARRAY_CONST>(n, s);
  // Handled like a rule but through its own registration call, and given the same state s as the
  // rules around it.
  auto handler = std::make_unique<norm::MultChain_session_handler>(s);
  n.register_session_handler(handler.get());
  handler.release();
  add_rule<norm::RewriteRule_mult_distributivity>(n, s);
}

// The counterpart of add_rule for global rules, which are made without arguments and registered
// through a separate call.
template <class Rule> void add_global_rule(TermNormalizer& norm) {
  auto rule = std::make_unique<Rule>();
  norm.register_global_rule(rule.get());
  rule.release();
}

} // namespace

void register_preprocessing_normalizations(const Configuration& config, TermNormalizer& n,
                                           RewriteStack* stack) {
  // A bit mask in which each group has its own bit: 22 is 2 + 4 + 16 and selects the bit-vector,
  // array and arithmetic rules. Bit 1 selects nothing here.
  const int groups = config.preprocessor.simplification;
  if ((groups & 2) != 0) register_bit_vector(n, config.theory.bv);
  if ((groups & 4) != 0) {
    add_rule<norm::RewriteRule_array_write_eq>(n);
    add_rule<norm::RewriteRule_array_write_uf>(n);
    add_rule<norm::RewriteRule_array_write_ite>(n);
    add_rule<norm::RewriteRule_array_read>(n, stack);
  }
  if ((groups & 16) != 0) register_arithmetic(n);
  if ((groups & 32) != 0) add_rule<norm::RewriteRule_pb_ite_sum>(n);
  // Tested last although its bit is lower than 16 and 32, so the global rules are registered after
  // all the others.
  if ((groups & 8) != 0) {
    add_global_rule<norm::GlobalRewriteRule_contradiction_and>(n);
    add_global_rule<norm::GlobalRewriteRule_leq_geq_eq>(n);
  }
}

} // namespace qrx
