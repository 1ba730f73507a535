// The batch run: read the model named on the command line, then flatten,
// encode, build and check it. The whole run is one protected region: an
// error or an interrupt that unwinds to it ends the run (an interrupt as
// terminated by a signal). Every
// failure prints its message and ends the process with status 1. The steps
// after building (and checking the machine for totality) join as the
// packages that perform them are built.
#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcBmc.h"
#include "tessel/core/bmc/bmcInvar.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/build/compileWriteBool.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <memory>

namespace {

struct BatchRun {
  TesselEnv_ptr env;
  OptsHandler_ptr opts;
  ErrorMgr_ptr errors;
  StreamMgr_ptr streams;
  // The tool's check of the flat model's language; null: none.
  bool (*language_check)(TesselEnv_ptr env);

  // Releases the run's recovery point and ends the process with status 1.
  [[noreturn]] void fail() {
    ErrorMgr_reset_long_jmp(errors);
    ErrorMgr_tessel_exit(errors, 1);
  }

  [[noreturn]] void abort_batch() {
    StreamMgr_print_error(streams, "\nAborting batch mode\n");
    fail();
  }

  void run() {
    const char* input_file = get_input_file(opts);
    if (input_file == nullptr) {
      StreamMgr_print_error(streams, "Input file is (null). You must set the input file before.\n");
      abort_batch();
    }
    if (Parser_read_model(env, input_file) != 0) abort_batch();
    if (CompileFlatten_flatten_smv(env, true) != 0) abort_batch();
    if (opt_list_properties(opts)) {
      // Only the list: nothing is encoded or checked.
      auto dba = TesselEnv_prop_db(env);
      if (PropDbAccessor_show_property(dba, false, PropDbAccessor_get_print_fmt(dba), Prop_NoType,
                                       Prop_NoStatus, -1,
                                       StreamMgr_get_output_stream(streams)) != 0)
        abort_batch();
      return;
    }
    if (Compile_encode_variables(env, nullptr, false) != 0) abort_batch();
    if (Compile_create_flat_model(env) != 0) abort_batch();
    write_models();
    if (language_check != nullptr && language_check(env)) {
      const char* tool = TesselCore_get_tool_name();
      StreamMgr_print_error(streams,
                            "In this version of %s, batch mode is not available with models "
                            "containing infinite domain variables.\nYou can enter interactive "
                            "mode calling:\n./%s -int %s\nAlternatively, you can write the "
                            "commands you want to execute in a file and then call:\n./%s "
                            "-source <command-file> %s\n",
                            tool, tool, input_file, tool, input_file);
      fail();
    }
    if (opt_bmc_mode(opts)) {
      run_bmc();
      return;
    }
    if (opt_cone_of_influence(opts)) {
      if (opt_verbose_level_gt(opts, 0))
        Logger_log(TesselEnv_logger(env),
                   "Construction of BDD model is delayed due to use of COI\n");
    } else if (Compile_build_model(env, -1) != 0) {
      abort_batch();
    }
    if (opt_check_fsm(opts)) {
      if (opt_cone_of_influence(opts)) {
        StreamMgr_print_error(streams,
                              "WARNING: Check for totality of the transition relation cannot "
                              "currently\nperformed in batch mode if the cone of influence "
                              "reduction has been enabled.\n");
        fail();
      }
      BddFsm_check_machine(TesselEnv_bdd_fsm(env));
    }
    check_properties();
    if (opt_verbose_level_gt(opts, 0) &&
        Compile_print_usage(env, StreamMgr_get_output_stream(streams)) != 0)
      abort_batch();
    if (opt_reorder(opts)) reorder();
    if (opt_print_reachable(opts)) {
      if (opt_cone_of_influence(opts)) {
        StreamMgr_print_error(streams, "WARNING: Statistics of reachable states is not currently "
                                       "available\nin batch mode if cone of influence reduction "
                                       "has been enabled.\n");
        abort_batch();
      }
      BddFsm_print_reachable_states_info(TesselEnv_bdd_fsm(env), false, false, false,
                                         StreamMgr_get_output_ostream(streams));
    }
  }

  // The property numbered by -n must exist.
  void check_prop_index(int prop_no) {
    if (prop_no >= 0 && prop_no < PropDbAccessor_get_size(TesselEnv_prop_db(env))) return;
    StreamMgr_print_error(streams, "Error: \"%d\" is not a valid property index\n", prop_no);
    fail();
  }

  // The file for writing, closed when the holder goes; a file that cannot
  // be opened aborts the run.
  std::unique_ptr<FILE, int (*)(FILE*)> open_output(const char* name) {
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(name, "w"), std::fclose);
    if (out == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", name);
      abort_batch();
    }
    return out;
  }

  // The flattened and the Boolean model, into the files the options name.
  void write_models() {
    if (const char* name = get_output_flatten_model_file(opts)) {
      auto out = open_output(name);
      SymbTable_ptr st = TesselEnv_symb_table(env);
      Compile_WriteFlattenModel(
          env, out.get(), st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main",
          static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY)), true);
    }
    if (const char* name = get_output_boolean_model_file(opts)) {
      auto out = open_output(name);
      // Both steps run, whatever the first one gives.
      const bool built = build_boolean_model();
      const int written = Compile_write_model_flat_bool(env, name, out.get());
      out.reset();
      if (!built || written != 0) abort_batch();
    }
  }

  // The Boolean model; false when building it failed (its messages printed),
  // also by an error that unwinds.
  bool build_boolean_model() {
    int built = 0;
    const int status = ErrorMgr_protect(errors, [&] { built = Compile_create_boolean_model(env); });
    return status == 0 && built == 0;
  }

  void log(const char* text) {
    if (opt_verbose_level_gt(opts, 0)) Logger_log(TesselEnv_logger(env), "%s", text);
  }

  // Bounded model checking of the LTL, PSL and invariant properties, or of
  // the one numbered by -n.
  void run_bmc() {
    log("Entering BMC mode...\n");
    if (Compile_check_if_bool_model_was_built(env, nullptr, false) != 0 && !build_boolean_model())
      abort_batch();
    Bmc_Pkg_bmc_setup(env, false);
    auto dba = TesselEnv_prop_db(env);
    const int k = get_bmc_pb_length(opts);
    const int l = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
    auto ltl = [&](Prop_ptr p) {
      Bmc_GenSolveLtl(env, p, k, l, true, true, BMC_DUMP_NONE, nullptr);
    };
    auto psl = [&](Prop_ptr p) { Bmc_Gen_check_psl_property(env, p, false, false, false, k, l); };
    auto invar = [&](Prop_ptr p) { Bmc_GenSolveInvar(env, p, true, BMC_DUMP_NONE, nullptr); };
    const int prop_no = get_prop_no(opts);
    if (prop_no == -1) {
      if (!opt_ignore_ltlspec(opts)) {
        log("Verifying the LTL properties...\n");
        for (Prop_ptr p : PropDbAccessor_get_props_of_type(dba, Prop_Ltl))
          ltl(p);
      }
      if (!opt_ignore_pslspec(opts)) {
        log("Verifying the PSL properties...\n");
        for (Prop_ptr p : PropDbAccessor_get_props_of_type(dba, Prop_Psl))
          if (Prop_is_psl_ltl(p)) psl(p);
      }
      if (!opt_ignore_invar(opts)) {
        log("Verifying the INVAR properties...\n");
        for (Prop_ptr p : PropDbAccessor_get_props_of_type(dba, Prop_Invar))
          invar(p);
      }
      return;
    }
    if (opt_verbose_level_gt(opts, 0))
      Logger_log(TesselEnv_logger(env), "Verifying property %d...\n", prop_no);
    check_prop_index(prop_no);
    Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, prop_no);
    switch (Prop_get_type(p)) {
    case Prop_Invar:
      if (!opt_ignore_invar(opts)) invar(p);
      break;
    case Prop_Psl:
      if (!opt_ignore_pslspec(opts)) psl(p);
      break;
    case Prop_Ltl:
      if (!opt_ignore_ltlspec(opts)) ltl(p);
      break;
    default:
      StreamMgr_print_error(
          streams, "Error: only LTL, PSL and INVAR properties can be checked in BMC mode\n");
      fail();
    }
  }

  // Every property, type by type, or only the one numbered by -n. False
  // properties are reported by their checkers; only an error aborts.
  void check_properties() {
    auto dba = TesselEnv_prop_db(env);
    const int prop_no = get_prop_no(opts);
    if (prop_no != -1) {
      check_prop_index(prop_no);
      if (PropDbAccessor_check_property(dba, Prop_NoType, nullptr, prop_no) != 0) abort_batch();
      return;
    }
    const struct {
      Prop_Type type;
      bool ignored;
    } kinds[] = {
        {Prop_Ctl, opt_ignore_spec(opts)},    {Prop_Compute, opt_ignore_compute(opts)},
        {Prop_Ltl, opt_ignore_ltlspec(opts)}, {Prop_Psl, opt_ignore_pslspec(opts)},
        {Prop_Invar, opt_ignore_invar(opts)},
    };
    bool failed = false;
    for (const auto& k : kinds)
      if (!k.ignored && PropDbAccessor_check_property(dba, k.type, nullptr, -1) != 0) failed = true;
    if (failed) abort_batch();
  }

  void reorder() {
    StreamMgr_print_output(streams, "\n========= starting reordering ============\n");
    dd_reorder(TesselEnv_dd(env), get_reorder_method(opts), 10);
    StreamMgr_print_output(streams, "\n========= after reordering ============\n");
    if (opt_verbose_level_gt(opts, 0) &&
        Compile_print_usage(env, StreamMgr_get_output_stream(streams)) != 0)
      abort_batch();
    if (BddEnc_write_var_ordering(TesselEnv_bdd_enc(env), get_output_order_file(opts),
                                  opt_write_order_dumps_bits(opts)) != 0)
      abort_batch();
  }
};

// The environment's flag of an interrupt that unwinds the run.
constexpr const char* BATCH_INTERRUPTED_FLAG = "batch_interrupted";

void note_interrupt(TesselEnv_ptr env) {
  TesselEnv_set_flag(env, BATCH_INTERRUPTED_FLAG, true);
}

} // namespace

void CInit_batch_run(TesselEnv_ptr env, bool (*language_check)(TesselEnv_ptr env)) {
  BatchRun batch{env, OptsHandler_get_instance(env), TesselEnv_errors(env), TesselEnv_streams(env),
                 language_check};
  ErrorMgr_reset_long_jmp(batch.errors);
  // Only an interrupt is reported as a signal: an error (a model file that
  // cannot be read, a type error) has printed its own message.
  TesselEnv_set_flag(env, BATCH_INTERRUPTED_FLAG, false);
  ErrorMgr_set_interrupt_action(batch.errors, note_interrupt);
  if (ErrorMgr_protect(batch.errors, [&batch] { batch.run(); }) != 0) {
    if (TesselEnv_get_flag(env, BATCH_INTERRUPTED_FLAG))
      StreamMgr_print_error(batch.streams, "\n%s terminated by a signal\n",
                            TesselCore_get_tool_name());
    batch.abort_batch();
  }
  ErrorMgr_set_interrupt_action(batch.errors, nullptr);
}

void CInit_batch_main(TesselEnv_ptr env) {
  CInit_batch_run(env, nullptr);
}
