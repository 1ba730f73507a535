// The model store: the values of a satisfiable check. It keeps a value
// table of the constants that have a value, normalises terms in the model
// (every valued constant replaced by its value, applications folded by the
// term manager's simplifier), takes model constraints and refuses one that
// contradicts the model with "Invalid model". It files the ad-hoc
// calculators that replay the eliminations of unconstrained terms.
//
//   qrx::ModelStore store(tm, &coder);
//   store.register_ad_hoc_rules();
//   store.add_model_constraint(tm.make_equal(x, tm.make_bv_number(5, 8)), true);
//   store.get_normalized(tm.make_bv_add(x, x), false);   // 10_8
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/model/AdHocCalculator.h"
#include "qrx/terms/TermManager.h"

#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qrx {

class FreeCoder;
class RewriteStack;

class ModelStore {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };
  using ValueTable = std::unordered_map<const Term_*, const Term_*>;

  ModelStore(TermManager& mgr, FreeCoder* coder);
  ~ModelStore();
  ModelStore(const ModelStore&) = delete;
  ModelStore& operator=(const ModelStore&) = delete;

  // Files a calculator under a tag and takes ownership; a second one for
  // the same tag throws "AdHoc calculations for SymbolTag::<tag> already
  // registered" (and the calculator is deleted).
  void register_ad_hoc_rule(SymbolTag::tag tag, adhoccalculator::AdHocCalculator* calc);
  // Makes and files the 32 calculators.
  void register_ad_hoc_rules();
  // The calculator filed under tag, null when none is.
  adhoccalculator::AdHocCalculator* get_calculator(SymbolTag::tag tag) const;

  // The normal form of t in the current model.
  const Term_* get_normalized(const Term_* t, bool apply_normalizer);
  // Asserts atom (an equality or Boolean term) with polarity: binds a side
  // that is an unvalued constant, otherwise keeps the atom until the values
  // decide it; throws "Invalid model" on a contradiction.
  bool add_model_constraint(const Term_* atom, bool polarity);
  // Gives every unvalued constant under t a value and returns t's value.
  const Term_* assign_free_constants(const Term_* t, int* counter);
  bool is_good_model_value(const Term_* t) const;

  // Replays the active steps of stack, newest first: a free-input step
  // hands its term's value to the calculator of its definition's operator
  // (an operator without one throws "No AdHoc calculations for <name>");
  // any other step equates its term with its definition's value.
  void replay(const RewriteStack& stack);

  ValueTable& values() { return values_; }
  TermManager& manager() { return mgr_; }
  FreeCoder* free_coder() { return coder_; }

  // Lines of verbosity level at most the log level go to the log stream.
  void set_log(std::ostream* out, int level) {
    log_out_ = out;
    log_level_ = level;
  }
  void log(int level, const std::string& line);

private:
  const Term_* default_value(const Type* t, int* counter);
  void bind(const Term_* constant, const Term_* value);
  // Throws "Invalid model" when a pending constraint now evaluates against
  // its polarity; drops the ones that hold.
  bool check_pending();

  TermManager& mgr_;
  FreeCoder* coder_;
  ValueTable values_;
  std::vector<std::pair<const Term_*, bool>> pending_;
  std::unordered_map<const Type*, const Term_*> abstract_; // "@n" constant per sort
  std::unordered_map<int, std::unique_ptr<adhoccalculator::AdHocCalculator>> calculators_;
  std::ostream* log_out_ = nullptr;
  int log_level_ = 0;
};

} // namespace qrx
