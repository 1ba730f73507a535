// The linearised transition system: the transcendental abstraction, then the
// multiplication abstraction over its result; terms abstracted and
// concretised through both, and the counts of the abstract functions logged.
#include "qrx/ic3/linearize/LinearizationAbstractor.h"

#include "qrx/ic3/core/IC3Log.h"
#include "qrx/terms/TermOutput.h"

#include <memory>

namespace qrx::ic3 {

// lin_ts and prop stay null until init runs, so print_ts_stats, which reads both, must come after
// it. The input model is borrowed, and both abstractors work on it.
LinearizationAbstractor::LinearizationAbstractor(Logger* logger, ModelManager* conc_model,
                                                 OptionsManager* options)
    : logger(logger), conc_model(conc_model), options(options), nra(logger, options, conc_model),
      nta(logger, options, conc_model) {}

LinearizationAbstractor::~LinearizationAbstractor() {
  // lin_ts is the clone made by init; when init never ran it is null and the delete does nothing.
  delete lin_ts;
}

// The passes are chained through cur: each reads the system cur points to and leaves its result in
// its own abs_ts. With neither feature in the model, lin_ts is a plain copy of the input system.
void LinearizationAbstractor::init(const Term_* p) {
  std::unique_ptr<TransitionSystem> t(new TransitionSystem(conc_model));
  const TransitionSystem* cur = t.get();
  if (has_tran()) {
    nta.init(cur, conc_model);
    cur = nta.abs_ts;
  }
  if (has_na()) {
    nra.init(cur, conc_model);
    cur = nra.abs_ts;
  }
  // A second init frees the earlier system, so a pointer to it must not be kept across calls. The
  // clone is needed because cur may point into t, which dies when init returns.
  delete lin_ts;
  lin_ts = cur->clone();
  prop = p;
}

const Term_* LinearizationAbstractor::abstract(const Term_* t) {
  // A property of a model with transcendental functions only is abstracted
  // too: the refinement and the IC3 solver speak of fexp, fsin and pi.
  if (!has_na() && !has_tran()) return t;
  // Products go first, then the transcendental functions: exp(x*y) over reals becomes exp(fmul(x,
  // y)) and then fexp(fmul(x, y)).
  const Term_* a = has_na() ? nra.abstract(t) : t;
  return has_tran() ? nta.abstract(a) : a;
}

const Term_* LinearizationAbstractor::conc(const Term_* t) {
  // Undoes the two steps of abstract in reverse order. There is no feature test here, unlike in
  // abstract.
  return nra.conc(nta.conc(t));
}

std::vector<const Term_*> LinearizationAbstractor::get_fmuls(const Term_* t) {
  return nra.get_fmuls(t);
}

void LinearizationAbstractor::print_ts_stats() {
  const TermManager& tm = *conc_model->get_term_manager();
  // prop is kept in the vocabulary init received, so it is abstracted before its terms are
  // counted; the formulas of lin_ts already are.
  const Term_* q = abstract(prop);
  const Term_* i = lin_ts->get_init();
  const Term_* r = lin_ts->get_trans();
  const std::vector<const Term_*> fi = get_fmuls(i), ft = get_fmuls(r), fp = get_fmuls(q);
  const std::vector<const Term_*> ei = get_fexps(i), et = get_fexps(r), ep = get_fexps(q);
  const std::vector<const Term_*> si = get_fsins(i), st = get_fsins(r), sp = get_fsins(q);
  IC3_LOG(5) << "init fmul terms: " << outtermlist(tm, fi) << endlog;
  IC3_LOG(5) << "init fexp terms: " << outtermlist(tm, ei) << endlog;
  IC3_LOG(5) << "init fsin terms: " << outtermlist(tm, si) << endlog;
  IC3_LOG(5) << "trans fmul terms: " << outtermlist(tm, ft) << endlog;
  IC3_LOG(5) << "trans fexp terms: " << outtermlist(tm, et) << endlog;
  IC3_LOG(5) << "trans fsins terms: " << outtermlist(tm, st) << endlog;
  IC3_LOG(5) << "prop fmul terms: " << outtermlist(tm, fp) << endlog;
  IC3_LOG(5) << "prop fexp terms: " << outtermlist(tm, ep) << endlog;
  QRX_LOG(*logger, "IC3", 3) << "non-linear multiplications (init|trans|prop) = " << fi.size()
                             << "|" << ft.size() << "|" << fp.size() << endlog;
  QRX_LOG(*logger, "IC3", 3) << "exponentials (init|trans|prop) = " << ei.size() << "|" << et.size()
                             << "|" << ep.size() << endlog;
  QRX_LOG(*logger, "IC3", 3) << "sin (init|trans|prop) = " << si.size() << "|" << st.size() << "|"
                             << sp.size() << endlog;
}

} // namespace qrx::ic3
