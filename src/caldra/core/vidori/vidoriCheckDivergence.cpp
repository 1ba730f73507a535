// Clock divergence (vidoriCheckDivergence.h): the invariant clock <= bound
// checked by the SMT IC3 invariant front end on the model's machine.
#include "caldra/core/vidori/vidoriCheckDivergence.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_smt.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>

std::unique_ptr<VidoriDivergenceResult>
vidori_check_clock_divergence(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, node_ptr clock,
                              node_ptr bound, bool synthesize, int max_k, int verbosity) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (synthesize) {
    StreamMgr_print_output(streams, "Synthesis is not implemented yet.\n");
    return nullptr;
  }
  // The deleter destroys the temporary property on every way out, the failure return included. The
  // result keeps only a node and a trace number, no pointer to the property.
  struct PropRelease {
    void operator()(Prop_ptr p) const { Prop_destroy(p); }
  };
  std::unique_ptr<Prop, PropRelease> prop(Prop_create_partial(
      env, ExprMgr_le(TesselEnv_exprs(env), clock, bound, SexpFsm_get_symb_table(sexp_fsm)),
      Prop_Invar));
  // The property must have its machine before the engine call below, so that the caller's sexp_fsm
  // is the one checked.
  Prop_set_scalar_sexp_fsm(prop.get(), sexp_fsm);
  Ic3Qrxic3Opts opts;
  Ic3_qrxic3_opts_init_invar(&opts, env);
  // The Prop_False case below reads a trace number, so counterexamples are asked for here.
  opts.counter_examples = true;
  opts.verbosity = verbosity;
  // Negative limits are raised to 0: a max_k of -1 gives 0, while 20 stays 20.
  opts.max_frames = std::max(max_k, 0);
  if (Ic3_smt_check_invar_property(env, prop.get(), &opts, nullptr, nullptr) != 0) {
    if (opt_verbose_level_gt(TesselEnv_options(env), 1))
      StreamMgr_print_error(streams, "Failure calling IC3.\n");
    return nullptr;
  }
  auto result = std::make_unique<VidoriDivergenceResult>();
  switch (Prop_get_status(prop.get())) {
  // Without a verdict the defaults stand: done is false and trace is -1. The caller thus gets a
  // record, not the null that reports a failed run.
  case Prop_Unchecked:
    break;
  case Prop_True:
    result->done = true;
    result->bounded = true;
    result->bound = bound;
    break;
  case Prop_False:
    result->done = true;
    // The property's trace number is one higher than the index returned: 3 becomes 2, and 0 would
    // become -1, the value for no trace.
    result->trace = Prop_get_trace(prop.get()) - 1;
    break;
  default:
    error_unreachable_code_at("core/vidori/vidoriCheckDivergence", 140,
                              "vidori_check_clock_divergence");
  }
  return result;
}
