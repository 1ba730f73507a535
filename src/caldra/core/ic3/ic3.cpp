// The IC3 front ends' option records, the package's start and stop and the
// printing of one property's verdict after an IC3 run.
#include "caldra/core/ic3/ic3.h"

#include "tessel/core/ltl/ltl.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Shared by Ic3_init and Ic3_quit, so that the name registered is the one removed.
const char kPortfolioExe[] = "ic3.portfolio_exe";

bool counter_examples(TesselEnv_ptr env) {
  return opt_counter_examples(OptsHandler_get_instance(env));
}

} // namespace

void Ic3_init(TesselEnv_ptr env) {
  OptsHandler_register_generic_option(OptsHandler_get_instance(env), kPortfolioExe, "", true);
}

// Counterpart of Ic3_init, to be called while the environment's option handler still exists.
void Ic3_quit(TesselEnv_ptr env) {
  OptsHandler_unregister_option(OptsHandler_get_instance(env), kPortfolioExe);
}

// The values are matched to the fields by position, so a field inserted or moved in the record has
// to be followed here and in the LTL variant. The whole record is replaced: callers such as
// bmc_gen_solve_invar_tenic3 make their own settings afterwards.
void Ic3_tenic3_opts_init_invar(Ic3Tenic3Opts* opts, TesselEnv_ptr env) {
  *opts = Ic3Tenic3Opts{counter_examples(env),
                        2,
                        false,
                        1,
                        4,
                        0,
                        false,
                        false,
                        false,
                        false,
                        -1,
                        0,
                        1,
                        nullptr,
                        0,
                        false};
}

// Differs from the invariant defaults in five places: the second value is 1 instead of 2, the
// seventh, ninth and tenth are true, and the eleventh is 3000 instead of -1.
void Ic3_tenic3_opts_init_ltl(Ic3Tenic3Opts* opts, TesselEnv_ptr env) {
  *opts = Ic3Tenic3Opts{counter_examples(env),
                        1,
                        false,
                        1,
                        4,
                        0,
                        true,
                        false,
                        true,
                        true,
                        3000,
                        0,
                        1,
                        nullptr,
                        0,
                        false};
}

// Filled by position as well; only the first value depends on the environment.
void Ic3_qrxic3_opts_init_invar(Ic3Qrxic3Opts* opts, TesselEnv_ptr env) {
  *opts = Ic3Qrxic3Opts{counter_examples(env),
                        0,
                        0,
                        0,
                        0,
                        false,
                        true,
                        false,
                        false,
                        false,
                        false,
                        false,
                        true,
                        false};
}

// The same as the invariant record except for the eighth and ninth values, which are true here.
void Ic3_qrxic3_opts_init_ltl(Ic3Qrxic3Opts* opts, TesselEnv_ptr env) {
  *opts = Ic3Qrxic3Opts{
      counter_examples(env), 0, 0, 0, 0, false, true, true, true, false, false, false, true, false};
}

// Only reports what the property already holds and changes neither status nor trace. The result is
// 1 just for a type other than invariant or LTL; an undecided property is printed as unknown and
// still returns 0.
int Ic3_print_verification_result(TesselEnv_ptr env, Prop_ptr prop) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  const auto method =
      static_cast<PropPrintMethod>(get_prop_print_method(OptsHandler_get_instance(env)));
  StreamMgr_print_output(streams, "-- ");
  switch (Prop_get_type(prop)) {
  case Prop_Invar:
    print_invar(out, prop, method);
    break;
  case Prop_Ltl:
    print_ltlspec(out, prop, method);
    break;
  default:
    StreamMgr_print_error(streams, "Unsupported property type in %s\n",
                          "Ic3_print_verification_result");
    return 1;
  }
  switch (Prop_get_status(prop)) {
  case Prop_False:
    StreamMgr_print_output(streams, " is false\n");
    StreamMgr_flush_streams(streams);
    // Trace numbers on a property start at 1, and 0 means that there is none. A stored 3 is
    // therefore index 2 for the trace manager. The flush before the call puts the heading out
    // ahead of whatever the plugin prints.
    if (Prop_get_trace(prop) > 0) {
      StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
      StreamMgr_flush_streams(streams);
      TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, Prop_get_trace(prop) - 1);
      return 0;
    }
    StreamMgr_print_output(streams, "-- (trace generation was suppressed)\n");
    break;
  case Prop_True:
    StreamMgr_print_output(streams, " is true\n");
    break;
  default:
    StreamMgr_print_output(streams, "  is unknown\n");
    break;
  }
  StreamMgr_flush_streams(streams);
  return 0;
}
