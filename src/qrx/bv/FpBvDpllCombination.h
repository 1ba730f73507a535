// The bit-sharing hub between the eager floating-point and the eager
// bit-vector engine, which both bit-blast into the one main CDCL solver: a
// term told to the hub is bit-blasted by the solver that owns its sort
// (the bit-vector solver for bit-vector terms, the floating-point solver
// for floating-point terms), and the hub keeps the bits that owner gave, so
// that the other solver reuses them instead of making bits of its own. The
// hub writes no clause. Told terms are undone newest first by
// pop_backtrack_point, in step with the engines' backtrack points.
//
//   auto hub = qrx::FpBvDpllCombination::connect(config.theory, &tm, &dpll, logger, &fp, &bv);
//   // null unless the bit-vector theory, the floating-point theory and
//   // "theory.fp.bv_combination_enabled" are all on
#pragma once

#include "qrx/bv/FpBvCombination.h"
#include "qrx/infrastructure/Configuration.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace qrx {
class DpllSolver;
class FpBvCombListener;
class Logger;
class TermManager;

class FpBvDpllCombination : public FpBvCombination {
public:
  FpBvDpllCombination(TermManager* tm, DpllSolver* dpll, Logger* logger);

  // The setup of the two solvers' sharing: when the bit-vector theory, the
  // floating-point theory and "theory.fp.bv_combination_enabled" are on,
  // a hub with fp and bv as its listeners, handed to bv and then to fp,
  // enabled only with "theory.bv.eager" on and "theory.fp.mode" 1; null
  // otherwise (nothing is handed on).
  static std::unique_ptr<FpBvDpllCombination> connect(const Configuration::Theory& config,
                                                      TermManager* tm, DpllSolver* dpll,
                                                      Logger* logger, FpBvCombListener* fp,
                                                      FpBvCombListener* bv);

  void set_fp_listener(FpBvCombListener* l) { fp_listener_ = l; }
  void set_bv_listener(FpBvCombListener* l) { bv_listener_ = l; }
  void set_logger(Logger* l) { logger_ = l; }

  // Refused with "FP<->BV combination unsupported by the current
  // configuration" when the hub is not enabled.
  void tell_term(const Term_* t) override;
  // A term without kept bits is only taken off the map.
  void retract_term(const Term_* t) override;
  // out becomes the kept bits of t (empty when t has none).
  void get_bits(const Term_* t, std::vector<bv::BvLit>& out) override;
  void push_backtrack_point() override { trail_.push_back(nullptr); }
  void pop_backtrack_point() override;

  // Whether sharing works between the current engines.
  bool enabled = true;

private:
  FpBvCombListener* owner(const Term_* t) const;

  TermManager* tm_;
  DpllSolver* dpll_;
  Logger* logger_;
  FpBvCombListener* fp_listener_ = nullptr;
  FpBvCombListener* bv_listener_ = nullptr;
  std::unordered_map<const Term_*, std::vector<bv::BvLit>> bits_;
  std::vector<const Term_*> trail_; // told terms; null marks a backtrack point
};

} // namespace qrx
