// The BMC add-on's algorithms: the AIG library's interpolation engines
// through the AIG front end, and the framework-side ones, which need a SAT
// back end with proof logging.
#include "caldra/core/ic3/bmc_addon.h"

#include "caldra/core/ic3/ic3_aiger.h"

#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cctype>
#include <string>

namespace {

// No back end of this build logs proofs: the refusal the AIG library gives
// for the same request.
int refuse_without_proofs(TesselEnv_ptr env, Prop_ptr prop) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  std::string name = get_sat_solver(OptsHandler_get_instance(env));
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  StreamMgr_print_error(TesselEnv_streams(env), "no proof generation available for solver %s\n",
                        name.c_str());
  return 1;
}

} // namespace

int Quorix_bmc_check_properties(PropDbAccessor_ptr db, BmcAddonChecker checker, Prop_ptr prop,
                                int bound) {
  TesselEnv_ptr env = db->db->env;
  if (prop != nullptr) return checker(env, prop, bound);
  for (Prop_ptr p : PropDbAccessor_get_props_of_type(db, Prop_Invar)) {
    const int r = checker(env, p, bound);
    if (r != 0) return r;
  }
  return 0;
}

int Bmc_GenSolveInvar_interpolants(TesselEnv_ptr env, Prop_ptr prop, int) {
  return refuse_without_proofs(env, prop);
}

int Bmc_GenSolveInvar_interpolation_sequence(TesselEnv_ptr env, Prop_ptr prop, int) {
  return refuse_without_proofs(env, prop);
}

int bmc_gen_solve_invar_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound, const char* algorithm) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Ic3Tenic3Opts opts;
  Ic3_tenic3_opts_init_invar(&opts, env);
  opts.algorithm = algorithm;
  opts.bound = bound;
  opts.preprocessing = 1;
  Trace_ptr trace = Ic3_aiger_check_invar_property_lib(env, prop, &opts, TesselEnv_bdd_enc(env));
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (Prop_get_status(prop) == Prop_Unchecked) {
    StreamMgr_print_output(streams, "-- no proof or counterexample found with bound %d\n", bound);
    StreamMgr_flush_streams(streams);
    return 0;
  }
  StreamMgr_print_output(streams, "-- ");
  print_invar(StreamMgr_get_output_ostream(streams), prop,
              static_cast<PropPrintMethod>(get_prop_print_method(OptsHandler_get_instance(env))));
  if (Prop_get_status(prop) == Prop_True) {
    StreamMgr_print_output(streams, "is true.\n");
  } else if (trace == nullptr) {
    StreamMgr_print_output(streams, "is false.\n");
  } else {
    StreamMgr_print_output(streams, "is false, a counter-example of size %d exists\n",
                           Trace_get_length(trace));
    StreamMgr_flush_streams(streams);
    StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
    StreamMgr_flush_streams(streams);
    TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, Prop_get_trace(prop) - 1);
  }
  StreamMgr_flush_streams(streams);
  return 0;
}

int Bmc_GenSolveInvar_interpolants_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound) {
  return bmc_gen_solve_invar_tenic3(env, prop, bound, "itp");
}

int Bmc_GenSolveInvar_interpolation_sequence_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound) {
  return bmc_gen_solve_invar_tenic3(env, prop, bound, "itps");
}

int Bmc_GenSolveInvar_avy_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound) {
  return bmc_gen_solve_invar_tenic3(env, prop, bound, "avy");
}

int Bmc_GenSolveInvar_falsification_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound) {
  return bmc_gen_solve_invar_tenic3(env, prop, bound, "bmc");
}

void Bmc_Addon_init(TesselEnv_ptr) {}

void Bmc_Addon_quit(TesselEnv_ptr) {}
