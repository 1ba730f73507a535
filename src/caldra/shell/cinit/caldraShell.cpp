// The extended checker's command groups, help texts and command-line option.
// The groups join here, at their fixed places, as they are built: the AIG
// commands, core extraction, guided reachability, the hybrid analyses,
// invariant generation, the
// hierarchy commands, the SMT package's commands, the pattern,
// parameter-synthesis and KLTL commands, the simplification commands, the PSL package's commands
// and the explicit-machine commands for now.
#include "caldra/shell/cinit/caldraShell.h"

#include "caldra/shell/absbmc/absbmcCmd.h"
#include "caldra/shell/abstraction/abstractionCmd.h"
#include "caldra/shell/aig/aigCmd.h"
#include "caldra/shell/bmc/bmcAddonCmd.h"
#include "caldra/shell/cegar/cegarCmd.h"
#include "caldra/shell/crmc/crmcCmd.h"
#include "caldra/shell/ctp/ctpCmd.h"
#include "caldra/shell/gr/grCmd.h"
#include "caldra/shell/hrc/hrcCmd.h"
#include "caldra/shell/cores/coresCmd.h"
#include "caldra/shell/dizuz/dizuzCmd.h"
#include "caldra/shell/ic3/ic3Cmd.h"
#include "caldra/shell/invgen/invgenCmd.h"
#include "caldra/shell/icoimc/icoimcCmd.h"
#include "caldra/shell/kltl/kltlCmd.h"
#include "caldra/shell/psynth/psynthCmd.h"
#include "caldra/shell/prob/patternsCmd.h"
#include "caldra/shell/quorix/quorixCmd.h"
#include "caldra/shell/simp/simpCmd.h"
#include "caldra/shell/sugar/sugarCmd.h"
#include "caldra/shell/qe/qeCmd.h"
#include "caldra/shell/sym2ex/sym2exCmd.h"
#include "caldra/shell/texec/texecCmd.h"
#include "caldra/shell/time/timeCmd.h"
#include "caldra/shell/trace_checks/traceChecksCmd.h"
#include "caldra/shell/vidori/vidoriCmd.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/shell/cmd/cmd.h"

#include <iterator>

// Registers and removes the extended commands by walking two step tables, and fills the shell's
// help table from a third. At start-up the command groups run first, then the help texts, then the
// command-line options; on removal the help texts go first, then the groups. Small adapters give
// some removal functions the signature a step needs. A group added to the first table needs its
// removal in the second, or Caldra_reset_cmd would register it over its earlier self. Rows with a
// null text here are skipped both when adding and when removing.
const CaldraCommandHelp caldra_command_help[] = {
    {"qrx_encode_variables",
     "Command qrx_encode_variables: initializates the Quorix\n"
     "encoder\n\nusage: qrx_encode_variables -h\n\nInitializates the Quorix encoder"},
    {"qrx_simulate", "Command qrx_simulate:\n\nusage: qrx_simulate"},
    {"qrx_simulate_check_feasible_constraints",
     "Command qrx_simulate_check_feasible_constraints:\n\nusage: "
     "qrx_simulate_check_feasible_constraints"},
    {"qrx_generate_traces", "Command qrx_generate_traces: generates a number of\n"
                            "different (randomly picked) traces\n\n"
                            "usage: qrx_generate_traces [-h] [-v] -n [-k length] [-p\n"
                            "\"formula\"]\n\n"
                            "Command options:\n\n"
                            "    -k length\n\n"
                            "    Use length as the bound (of traces).\n\n"
                            "    -h Prints the command usage.\n\n"
                            "    -v Verbosely prints out (the first) simulation trace.\n\n"
                            "    -p \"formula\" [IN context]\n\n"
                            "    Specify a formula to simulate ( -e cannot be used).\n\n"
                            "    -n number\n\n"
                            "    The (maximal) number of traces to be generated."},
    {"_qrx_debug_function", "Command _qrx_debug_function:\n\nusage: _qrx_debug_function"},
    {"qrx_check_invar_bmc", "Command qrx_check_invar_bmc:\n\nusage: qrx_check_invar_bmc"},
    {"qrx_check_invar_bmc", "Command qrx_check_invar_bmc:\n\nusage: qrx_check_invar_bmc"},
    {"qrx_check_ltlspec_sbmc", "Command qrx_check_ltlspec_sbmc:\n\nusage: qrx_check_ltlspec_sbmc"},
    {"qrx_gen_ltlspec_sbmc", "Command qrx_gen_ltlspec_sbmc:\n\nusage: qrx_gen_ltlspec_sbmc"},
    {"optional",
     "Command optional: optional\n\nusage: optional optional\n\noptional Side Effects: required"},
    {"qrx_check_fair", "Command qrx_check_fair:\n\nusage: qrx_check_fair"},
    {"vidori_is_state_zeno", "Command vidori_is_state_zeno:\n\nusage: vidori_is_state_zeno"},
    {"check_ltlspec_kzeno", "Command check_ltlspec_kzeno:\n\nusage: check_ltlspec_kzeno"},
    {"vidori_check_pattern_absence",
     "Command vidori_check_pattern_absence:\n\nusage: vidori_check_pattern_absence"},
    {"vidori_check_pattern_existence",
     "Command vidori_check_pattern_existence:\n\nusage: vidori_check_pattern_existence"},
    {"vidori_check_pattern_universality",
     "Command vidori_check_pattern_universality:\n\nusage: vidori_check_pattern_universality"},
    {"vidori_check_pattern_precedence",
     "Command vidori_check_pattern_precedence:\n\nusage: vidori_check_pattern_precedence"},
    {"vidori_check_pattern_response_global",
     "Command vidori_check_pattern_response_global:\n\nusage: "
     "vidori_check_pattern_response_global"},
    {"vidori_check_clock_divergence",
     "Command vidori_check_clock_divergence:\n\nusage: vidori_check_clock_divergence"},
    {"vidori_check_pattern_absence",
     "Command vidori_check_pattern_absence:\n\nusage: vidori_check_pattern_absence"},
    {"show_kltl_problems", "Command show_kltl_problems:\n\nusage: show_kltl_problems"},
    {"synth_param", "Command synth_param:\n\nusage: synth_param"},
    {"show_param_synth_problems",
     "Command show_param_synth_problems:\n\nusage: show_param_synth_problems"},
    {"show_param_region", "Command show_param_region:\n\nusage: show_param_region"},
    {"check_ltlspec_bmc", nullptr},
    {"_sugar_test", "Command _sugar_test:\n\nusage: _sugar_test"},
    {"sugar_to_aut", "Command sugar_to_aut:\n\nusage: sugar_to_aut"},
    {"sugar_model_check", "Command sugar_model_check:\n\nusage: sugar_model_check"},
    {"sugar_sp", "Command sugar_sp:\n\nusage: sugar_sp"},
    {"invgen_go", nullptr},
    {"check_invar_on_trace", "Command check_invar_on_trace:\n\nusage: check_invar_on_trace"},
    {"check_ltlspec_on_trace", "Command check_ltlspec_on_trace:\n\nusage: check_ltlspec_on_trace"},
    {"check_ltlebr_on_trace", "Command check_ltlebr_on_trace:\n\nusage: check_ltlebr_on_trace"},
    {"automata_print_automaton",
     "Command automata_print_automaton:\n\nusage: automata_print_automaton"},
    {"_automata_test_hybrid", "Command _automata_test_hybrid:\n\nusage: _automata_test_hybrid"},
    {"check_invar_guided", "Command check_invar_guided:\n\nusage: check_invar_guided"},
    {"compute_reachable_guided",
     "Command compute_reachable_guided:\n\nusage: compute_reachable_guided"},
    {"write_xmi_model", "Command write_xmi_model:\n\nusage: write_xmi_model"},
    {"_sym2ex_test_crosscheck",
     "Command _sym2ex_test_crosscheck:\n\nusage: _sym2ex_test_crosscheck"},
    {"write_aiger_model", nullptr},
    {"fsmv2aig", nullptr},
    {"read_aiger_model", nullptr},
    {"check_invar_ic3", "Command check_invar_ic3:\n\nusage: check_invar_ic3"},
    {"check_ltlspec_ic3", "Command check_ltlspec_ic3:\n\nusage: check_ltlspec_ic3"},
    {"write_vmt_model", "Command write_vmt_model:\n\nusage: write_vmt_model"},
    {"check_property_as_invar_ic3",
     "Command check_property_as_invar_ic3:\n\nusage: check_property_as_invar_ic3"},
    {"read_vmt_model", "Command read_vmt_model:\n\nusage: read_vmt_model"},
    {"_guess_counter_invariants",
     "Command _guess_counter_invariants:\n\nusage: _guess_counter_invariants"},
    {"write_range_reduced_model",
     "Command write_range_reduced_model:\n\nusage: write_range_reduced_model"},
    {"write_simplified_model_rel",
     "Command write_simplified_model_rel:\n\nusage: write_simplified_model_rel"},
    {"write_simplified_model_func",
     "Command write_simplified_model_func:\n\nusage: write_simplified_model_func"},
    {"build_simplified_property",
     "Command build_simplified_property:\n\nusage: build_simplified_property"},
    {"check_ltlspec_simp", "Command check_ltlspec_simp:\n\nusage: check_ltlspec_simp"},
    {"_normalize_predidcate", "Command _normalize_predidcate:\n\nusage: _normalize_predidcate"},
    {"_write_pred_clusters_model",
     "Command _write_pred_clusters_model:\n\nusage: _write_pred_clusters_model"},
    {"write_ordered_assignments",
     "Command write_ordered_assignments:\n\nusage: write_ordered_assignments"},
    {"_extract_reachable_values",
     "Command _extract_reachable_values:\n\nusage: _extract_reachable_values"},
    {"timed_check_invar", "Command timed_check_invar:\n\nusage: timed_check_invar"},
    {"timed_check_ltlspec", "Command timed_check_ltlspec:\n\nusage: timed_check_ltlspec"},
    {"time_setup", "Command time_setup:\n\nusage: time_setup"},
    {"go_time", "Command go_time:\n\nusage: go_time"},
    {"write_untimed_model", "Command write_untimed_model:\n\nusage: write_untimed_model"},
    {"timed_pick_state", "Command timed_pick_state:\n\nusage: timed_pick_state"},
    {"timed_simulate", "Command timed_simulate:\n\nusage: timed_simulate"},
    {"read_trace", nullptr},
    {"execute_traces", nullptr},
    {"execute_partial_traces", nullptr},
    {"timed_check_consistency",
     "Command timed_check_consistency:\n\nusage: timed_check_consistency"},
    {"timed_check_assertion", "Command timed_check_assertion:\n\nusage: timed_check_assertion"},
    {"timed_check_possibility",
     "Command timed_check_possibility:\n\nusage: timed_check_possibility"},
    {"_ebr2fsmv", "Command _ebr2fsmv:\n\nusage: _ebr2fsmv"},
    {"_ebr2aig", "Command _ebr2aig:\n\nusage: _ebr2aig"},
    {"write_hier_coi_model", "Command write_hier_coi_model:\n\nusage: write_hier_coi_model"},
    {"write_countacc_model", "Command write_countacc_model:\n\nusage: write_countacc_model"},
    {"check_invar_local", "Command check_invar_local:\n\nusage: check_invar_local"},
    {"check_invar_inc_coi", "Command check_invar_inc_coi:\n\nusage: check_invar_inc_coi"},
    {"check_ltlspec_inc_coi", "Command check_ltlspec_inc_coi:\n\nusage: check_ltlspec_inc_coi"},
    {"check_ltlspec_inc_coi", "Command check_ltlspec_inc_coi:\n\nusage: check_ltlspec_inc_coi"},
    {"check_invar_inc_coi", "Command check_invar_inc_coi:\n\nusage: check_invar_inc_coi"},
    {"check_ltlspec_inc_coi_bmc",
     "Command check_ltlspec_inc_coi_bmc:\n\nusage: check_ltlspec_inc_coi_bmc"},
    {"check_invar_inc_coi_bmc",
     "Command check_invar_inc_coi_bmc:\n\nusage: check_invar_inc_coi_bmc"},
    {"qrx_check_invar_inc_coi",
     "Command qrx_check_invar_inc_coi:\n\nusage: qrx_check_invar_inc_coi"},
    {"check_ltlspec_inc_coi_bmc",
     "Command check_ltlspec_inc_coi_bmc:\n\nusage: check_ltlspec_inc_coi_bmc"},
    {"dizuz_check_consistency",
     "Command dizuz_check_consistency:\n\nusage: dizuz_check_consistency"},
    {"dizuz_check_possibility",
     "Command dizuz_check_possibility:\n\nusage: dizuz_check_possibility"},
    {"dizuz_check_assertion", "Command dizuz_check_assertion:\n\nusage: dizuz_check_assertion"},
    {"check_invar_bmc_itp", "Command check_invar_bmc_itp:\n\nusage: check_invar_bmc_itp"},
    {"extract_core_ltlspec", nullptr},
};
// Users of the header see an array of unknown size, so the length has to be exported beside it. It
// is computed from the initializer and follows when rows are added.
const int caldra_command_help_count = static_cast<int>(std::size(caldra_command_help));

// Runs as a step after every command group has registered, so these texts are added on top of
// whatever the groups have put in the help table.
void caldra_cmd_help_init(TesselEnv_ptr env) {
  // A null row such as check_ltlspec_bmc is passed over, which leaves the text from the command's
  // own group in place.
  for (const CaldraCommandHelp& row : caldra_command_help)
    if (row.text != nullptr) cmd_help_add(env, row.name, row.text);
}

// Applies the same null test as caldra_cmd_help_init, so it asks for the removal of exactly the
// names that were added and leaves the groups' own texts alone.
void caldra_cmd_help_deinit(TesselEnv_ptr env) {
  // A name listed twice, such as qrx_check_invar_bmc, is removed twice, so cmd_help_remove has to
  // accept a name that is already gone.
  for (const CaldraCommandHelp& row : caldra_command_help)
    if (row.text != nullptr) cmd_help_remove(env, row.name);
}

// Takes no environment: the declarations go to TesselCore itself. It declares two options, -ewa
// for the variable expand_wordarrays and -time for timed_enabled.
void Caldra_init_cmd_opt() {
  TesselCore_add_env_command_line_option("-ewa", "Wordarrays are expanded", nullptr,
                                         "expand_wordarrays", true, false, nullptr, nullptr);
  // Differs from the call above only in the option's name, its description and the variable it is
  // bound to; the remaining arguments are the same.
  TesselCore_add_env_command_line_option("-time", "Enables timed models (@TIME_DOMAIN)", nullptr,
                                         "timed_enabled", true, false, nullptr, nullptr);
}

namespace {
// Adapts Caldra_init_cmd_opt, which has no parameter, to the step signature; the environment is
// left unnamed because it is not used.
void declare_command_line_option(TesselEnv_ptr) {
  Caldra_init_cmd_opt();
}

// This and the following adapters exist for the step table: its run field takes only a function
// that returns void and has one environment parameter, and a function pointer of another type does
// not convert to it. Each forwards the environment and drops whatever the call may return.
void remove_hierarchy_commands(TesselEnv_ptr env) {
  HrcAddon_quit_cmd(env);
}

void simp_quit_cmd(TesselEnv_ptr env) {
  Simp_quit_cmd(env);
}

void remove_inc_coi_commands(TesselEnv_ptr env) {
  ICoiMc_quit_cmd(env);
}

void remove_absbmc_commands(TesselEnv_ptr env) {
  AbsBmc_quit_cmd(env);
}

void remove_abstraction_commands(TesselEnv_ptr env) {
  Abstraction_quit_cmd(env);
}

void remove_gr_commands(TesselEnv_ptr env) {
  GR_quit_cmd(env);
}

void remove_vidori_commands(TesselEnv_ptr env) {
  VidoriCmd_quit(env);
}

void remove_crmc_commands(TesselEnv_ptr env) {
  Crmc_Cmd_quit(env);
}

void remove_ctp_commands(TesselEnv_ptr env) {
  Ctp_quit_cmd(env);
}

// Undoes three start-up steps at once: Ltlmc, Invmc and Ebrmc each have their own row in the first
// table, but share this single one in the removal table.
void remove_trace_check_commands(TesselEnv_ptr env) {
  Ltlmc_quit_cmd(env);
  Invmc_quit_cmd(env);
  Ebrmc_quit_cmd(env);
}
} // namespace

// The order matters at the end: the help texts come after all the groups, and the options last.
// The name field is the function's own name, except for the last row, which names
// Caldra_init_cmd_opt while it runs the adapter. The header's extern declarations give these const
// tables external linkage; without them a const at namespace scope would be private to this
// source.
const CaldraCommandStep caldra_init_cmd_steps[] = {
    {"Aig_init_cmd", Aig_init_cmd},
    {"Crmc_Cmd_init", Crmc_Cmd_init},
    {"cores_cmd_init", cores_cmd_init},
    {"GR_init_cmd", GR_init_cmd},
    {"VidoriCmd_init", VidoriCmd_init},
    {"Invgen_init_cmd", Invgen_init_cmd},
    {"HrcAddon_init_cmd", HrcAddon_init_cmd},
    {"AbsBmc_init_cmd", AbsBmc_init_cmd},
    {"Abstraction_init_cmd", Abstraction_init_cmd},
    {"Bmc_Addon_init_cmd", Bmc_Addon_init_cmd},
    {"Cegar_init_cmd", Cegar_init_cmd},
    {"Ic3_init_cmd", Ic3_init_cmd},
    {"ICoiMc_init_cmd", ICoiMc_init_cmd},
    {"Quorix_init_cmd", Quorix_init_cmd},
    {"PatternsPkg_init_cmd", PatternsPkg_init_cmd},
    {"PSynth_init_cmd", PSynth_init_cmd},
    {"Kltl_init_cmd", Kltl_init_cmd},
    {"Dizuz_init_cmd", Dizuz_init_cmd},
    {"Simp_init_cmd", Simp_init_cmd},
    {"SugarTessel_init_cmd", SugarTessel_init_cmd},
    {"Sym2ex_init_cmd", Sym2ex_init_cmd},
    {"Trace_Executor_init_cmd", Trace_Executor_init_cmd},
    {"Ltlmc_init_cmd", Ltlmc_init_cmd},
    {"Invmc_init_cmd", Invmc_init_cmd},
    {"Ebrmc_init_cmd", Ebrmc_init_cmd},
    {"Ctp_init_cmd", Ctp_init_cmd},
    {"Qe_init_cmd", Qe_init_cmd},
    {"Caldra_time_init_cmd", Caldra_time_init_cmd},
    {"caldra_cmd_help_init", caldra_cmd_help_init},
    {"Caldra_init_cmd_opt", declare_command_line_option},
};
const int caldra_init_cmd_steps_count = static_cast<int>(std::size(caldra_init_cmd_steps));

// Not a plain mirror of the first table. Help texts and the time commands go first, although they
// were added late; most groups then follow in their start-up order, but Kltl, PSynth and
// PatternsPkg go in reverse. There are 27 rows against 30: the three trace-check steps share one
// row, and the option declaration has no counterpart, so the options stay declared.
const CaldraCommandStep caldra_quit_cmd_steps[] = {
    {"caldra_cmd_help_deinit", caldra_cmd_help_deinit},
    {"Caldra_time_quit_cmd", Caldra_time_quit_cmd},
    {"Aig_quit_cmd", Aig_quit_cmd},
    {"Crmc_Cmd_quit", remove_crmc_commands},
    {"cores_cmd_quit", cores_cmd_quit},
    {"GR_quit_cmd", remove_gr_commands},
    {"VidoriCmd_quit", remove_vidori_commands},
    {"Invgen_quit_cmd", Invgen_quit_cmd},
    {"HrcAddon_quit_cmd", remove_hierarchy_commands},
    {"AbsBmc_quit_cmd", remove_absbmc_commands},
    {"Abstraction_quit_cmd", remove_abstraction_commands},
    {"Bmc_Addon_quit_cmd", Bmc_Addon_quit_cmd},
    {"Cegar_quit_cmd", Cegar_quit_cmd},
    {"Ic3_quit_cmd", Ic3_quit_cmd},
    {"ICoiMc_quit_cmd", remove_inc_coi_commands},
    {"Quorix_quit_cmd", Quorix_quit_cmd},
    {"Kltl_quit_cmd", Kltl_quit_cmd},
    {"PSynth_quit_cmd", PSynth_quit_cmd},
    {"PatternsPkg_quit_cmd", PatternsPkg_quit_cmd},
    {"Dizuz_quit_cmd", Dizuz_quit_cmd},
    {"Simp_quit_cmd", simp_quit_cmd},
    {"SugarTessel_quit_cmd", SugarTessel_quit_cmd},
    {"Sym2ex_quit_cmd", Sym2ex_quit_cmd},
    {"Trace_Executor_quit_cmd", Trace_Executor_quit_cmd},
    {"Ltlmc_quit_cmd", remove_trace_check_commands},
    {"Ctp_quit_cmd", remove_ctp_commands},
    {"Qe_quit_cmd", Qe_quit_cmd},
};
// Counted apart from the start-up table because the two lengths differ; a row in one cannot be
// matched with the other by its index.
const int caldra_quit_cmd_steps_count = static_cast<int>(std::size(caldra_quit_cmd_steps));

// Steps return nothing, so the loop cannot notice a failed one and runs the table to its end.
void Caldra_init_cmd(TesselEnv_ptr env) {
  for (const CaldraCommandStep& step : caldra_init_cmd_steps)
    step.run(env);
}

// Expects the groups to be registered, since each step removes what its start-up counterpart
// added. It is the first half of a reset as well as the end of a session.
void Caldra_quit_cmd(TesselEnv_ptr env) {
  // The table is walked forwards; any reversal of the start-up order is written into the rows
  // themselves.
  for (const CaldraCommandStep& step : caldra_quit_cmd_steps)
    step.run(env);
}

// Needs a registered set to start from, because it begins with the removal. In between, none of
// the extended groups is registered.
void Caldra_reset_cmd(TesselEnv_ptr env) {
  // Must come first: in the other order the new registrations would meet the old ones and then be
  // removed, leaving the shell without the extended commands.
  Caldra_quit_cmd(env);
  Caldra_init_cmd(env);
}
