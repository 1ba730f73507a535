/*
 * Answers requests for shared bits from a cache that the solver owning the term's sort fills.
 * tell_term finds that solver through owner, lets it make the bits, stores them in bits_ and logs
 * the term on trail_; get_bits then only reads the cache. pop_backtrack_point unwinds trail_ to
 * the newest null marker and drops the cached bits through retract_term.
 */
#include "qrx/bv/FpBvDpllCombination.h"

#include "qrx/bv/FpBvCombListener.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

namespace qrx {

FpBvDpllCombination::FpBvDpllCombination(TermManager* tm, DpllSolver* dpll, Logger* logger)
    : tm_(tm), dpll_(dpll), logger_(logger) {
  (void)dpll_; // kept for the engines that share through the hub
}

std::unique_ptr<FpBvDpllCombination>
FpBvDpllCombination::connect(const Configuration::Theory& config, TermManager* tm, DpllSolver* dpll,
                             Logger* logger, FpBvCombListener* fp, FpBvCombListener* bv) {
  if (!config.bv.enabled || !config.fp.enabled || !config.fp.bv_combination_enabled) return nullptr;
  auto hub = std::make_unique<FpBvDpllCombination>(tm, dpll, logger);
  hub->set_fp_listener(fp);
  hub->set_bv_listener(bv);
  // Both solvers receive a raw pointer, so the returned hub has to outlive their use of it.
  bv->set_fp_bv_combination(hub.get());
  fp->set_fp_bv_combination(hub.get());
  hub->enabled = config.bv.eager && config.fp.mode == 1;
  return hub;
}

FpBvCombListener* FpBvDpllCombination::owner(const Term_* t) const {
  const Type* type = TermManager::type_of(t);
  if (tm_->is_bv_type(type)) return bv_listener_;
  if (tm_->is_fp_type(type)) return fp_listener_;
  return nullptr;
}

void FpBvDpllCombination::tell_term(const Term_* t) {
  if (!enabled) throw error("FP<->BV combination unsupported by the current configuration");
  if (logger_ != nullptr)
    (*logger_)("FPBV") << loglevel(4) << "FPBV comb - "
                       << "telling fp<->bv interface term: " << outterm(*tm_, t) << endlog;
  if (FpBvCombListener* o = owner(t)) {
    o->fp_bv_comb_notify_tell(t);
    // The owner writes straight into the map entry. That reference stays good even if further
    // terms are told meanwhile, because unordered_map does not move its elements on rehashing.
    o->fp_bv_comb_get_bits(t, bits_[t]);
  }
  trail_.push_back(t);
}

void FpBvDpllCombination::retract_term(const Term_* t) {
  if (logger_ != nullptr)
    (*logger_)("FPBV") << loglevel(4) << "FPBV comb - "
                       << "retracting fp<->bv interface term: " << outterm(*tm_, t) << endlog;
  if (FpBvCombListener* o = owner(t)) o->fp_bv_comb_notify_retract(t);
  bits_.erase(t);
}

void FpBvDpllCombination::get_bits(const Term_* t, std::vector<bv::BvLit>& out) {
  auto it = bits_.find(t);
  if (it == bits_.end())
    out.clear();
  else
    out = it->second;
}

void FpBvDpllCombination::pop_backtrack_point() {
  while (!trail_.empty()) {
    const Term_* t = trail_.back();
    trail_.pop_back();
    // The null marker is consumed too, so one pop undoes exactly one push; without a marker the
    // whole trail is undone.
    if (t == nullptr) break;
    retract_term(t);
  }
}

} // namespace qrx
