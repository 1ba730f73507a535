// synth_param, show_param_synth_problems and show_param_region: option
// parsing, the selection of problems by index (-n) or name (-P), and the
// printing of problems and regions.
#include "caldra/shell/psynth/psynthCmd.h"

#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/core/psynth/PSynthProbDbAccessor.h"
#include "caldra/core/psynth/param/PSynthResolve.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Implements three shell commands that solve parameter synthesis problems, list them and print
// their regions. They share the problem database held by the environment and one selection path,
// which turns a -n or -P argument into an index and keeps negative values for failure and for no
// selection. The solving command parses its options, picks the problems, checks that the models
// its engine needs are built, fills one options record and runs the solver problem by problem. The
// two display commands read a region other than Nil as the mark of a solved problem.
constexpr Cmd_CommandTexts SYNTH_PARAM_TEXTS = {
    .help = "Command synth_param:\n\nusage: synth_param",
    .usage = "usage: synth_param [-h] [-i] [-V] [-a alg] [-c] [-s][-n prob_no | -P prob_name | "
             "-p prob_str]\n"
             "  -h           Prints the command usage\n"
             "  -i           Forces the use of SMT solver instead of aiger (default disabled)\n"
             "  -V           Disables the print the region corresponding to each solved "
             "problem.\n"
             "  -a alg       Uses the specified algorithm for the analysis.\n"
             "                * ic3 = Pure IC3 (only invariants, i.e., G(expr))\n"
             "                * bmc = Pure BMC algorithm\n"
             "                * bmc_ic3 = A combination of BMC and K-Live with IC3 (default).\n"
             "  -c           Enables region validation.\n"
             "  -s           Enables region simplification via BDD (only for finite states "
             "parameters).\n"
             "  -n prob_no   Checks only the parameter synthesis problem with the given index "
             "prob_no.\n"
             "  -P prob_name Checks only the parameter synthesis problem with the given name "
             "prob_name.\n"
             "  -p prob_str  Checks only the given parameter synthesis problem.\n",
};

constexpr Cmd_CommandTexts SHOW_PROBLEMS_TEXTS = {
    .help = "Command show_param_synth_problems:\n\nusage: show_param_synth_problems",
    .usage = "usage: show_param_synth_problems [-h] [[-s | -u] | [[-n prob_no] | [-P prob_name "
             "]]]\n"
             "  -h           Prints the command usage\n"
             "  -s           Prints only solved problems\n"
             "  -u           Prints only not solved problems\n"
             "  -n prob_no   Prints only problem prob_no\n"
             "  -P prob_name Prints only problem named \"prob_name\"\n",
};

constexpr Cmd_CommandTexts SHOW_REGION_TEXTS = {
    .help = "Command show_param_region:\n\nusage: show_param_region",
    .usage = "usage: show_param_region [-h] -n <num> | -P name\n"
             "  -h           Prints the command usage\n"
             "  -n <num>     Prints the region corresponding to parameter synthesis problem "
             "<num>\n"
             "  -P name      Prints the region corresponding to parameter synthesis problem "
             "named \"name\"\n",
};

const Cmd_CommandRow PSYNTH_COMMANDS[] = {
    {"synth_param", CommandSynthParam, &SYNTH_PARAM_TEXTS, true, 0},
    {"show_param_synth_problems", CommandShowParamSynthProblems, &SHOW_PROBLEMS_TEXTS, true, 0},
    {"show_param_region", CommandShowParamRegion, &SHOW_REGION_TEXTS, true, 0},
};

// The result may be null; the selection helpers below accept that and report it as a problem that
// does not exist.
PSynthProbDbAccessor_ptr accessor(TesselEnv_ptr env) {
  return static_cast<PSynthProbDbAccessor_ptr>(TesselEnv_get_value(env, PSYNTH_PROBLEM_DBA));
}

// The checked cast gives null for a missing problem and for one of another kind, so callers that
// walk the database can skip both with one test.
PSynthProblem_ptr problem_at(PSynthProbDbAccessor_ptr dba, int index) {
  return dynamic_cast<PSynthProblem_ptr>(ProblemDbAccessor_get_problem_at_index(dba, index));
}

// The index a -n argument names, or -1 after its message.
int index_of_number(TesselEnv_ptr env, PSynthProbDbAccessor_ptr dba, const char* text) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  int index = -1;
  if (util_str2int(text, &index) != 0) {
    StreamMgr_print_error(
        streams, "Error: problem index \"%s\" is not a valid value (must be integer).\n", text);
    return -1;
  }
  // The null test has to come first because the two later tests use the accessor. The last one
  // refuses an index that the database knows but that belongs to another kind of problem: if
  // problem 3 is such a one, "-n 3" gets the same message as an index out of range.
  if (dba == nullptr || !ProblemDbAccessor_is_index_valid(dba, index) ||
      problem_at(dba, index) == nullptr) {
    StreamMgr_print_error(streams, "Error: there is no valid problem at given index \"%s\"\n",
                          text);
    return -1;
  }
  return index;
}

// The index of the problem a -P argument names, or -1 after its message.
int index_of_name(TesselEnv_ptr env, PSynthProbDbAccessor_ptr dba, const char* text) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  node_ptr name = CaldraProbPkg_problem_name_from_text(env, text);
  // No message is added here for a text that yields no name.
  if (name == Nil) return -1;
  // Without an accessor the lookup is skipped and the name counts as unknown, so the user gets the
  // ordinary message.
  const int index = dba != nullptr ? PSynthProbDbAccessor_index_from_problem_name(dba, name) : -1;
  if (index == -1)
    StreamMgr_print_error(streams, "Error: There is no problem named \"%s\"\n", text);
  return index;
}

// The index of -n or -P (whichever is given), -2 when neither is, -1 after
// a message.
int selected_index(TesselEnv_ptr env, PSynthProbDbAccessor_ptr dba, const char* number,
                   const char* name) {
  // The number is looked at first, so it wins when a caller passes both.
  if (number != nullptr) return index_of_number(env, dba, number);
  if (name != nullptr) return index_of_name(env, dba, name);
  // A value apart from -1 lets show_param_region tell a missing selector, which still needs a
  // message, from a selection that failed.
  return -2;
}

// Prints the message itself, so a caller has nothing to do but return 1.
bool databases_ready(TesselEnv_ptr env) {
  if (CaldraProbPkg_has_populated_databases(env)) return true;
  StreamMgr_print_error(TesselEnv_streams(env), "Error: problem database not yet built.\nUse "
                                                "go|go_bmc|go_qrx depending on your needs.\n");
  return false;
}

// Expects an index that the caller has already resolved. The number is padded to three digits: 12
// gives "012: ".
void print_indexed(FILE* out, PSynthProbDbAccessor_ptr dba, int index) {
  std::fprintf(out, "%03d: ", index);
  Problem_print(ProblemDbAccessor_get_problem_at_index(dba, index), out);
  std::fprintf(out, "\n");
}

// None means that no -a has been seen yet. It is replaced by BmcIc3 after parsing, so the engine
// choice does not meet it.
enum class Algorithm { None, Ic3, Bmc, BmcIc3 };

} // namespace

int CommandSynthParam(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  bool use_smt = false, print_region = true, validate = false, simplify = false, layering = false;
  Algorithm alg = Algorithm::None;
  const char* number = nullptr;
  const char* name = nullptr;
  const char* text = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hicVsla:p:n:P:")) != -1) {
    switch (c) {
    case 'i':
      use_smt = true;
      break;
    case 'V':
      print_region = false;
      break;
    case 'c':
      validate = true;
      break;
    case 's':
      simplify = true;
      break;
    // Handed on to the solver's options record; no model check depends on it.
    case 'l':
      layering = true;
      break;
    case 'a':
      // A second -a is a misuse even when it repeats the same algorithm, since alg is no longer
      // None.
      if (alg != Algorithm::None) return Cmd_CommandUsage(env, SYNTH_PARAM_TEXTS);
      if (std::strcmp(st.optarg, "ic3") == 0) {
        alg = Algorithm::Ic3;
      } else if (std::strcmp(st.optarg, "bmc") == 0) {
        alg = Algorithm::Bmc;
      } else if (std::strcmp(st.optarg, "bmc_ic3") == 0) {
        alg = Algorithm::BmcIc3;
      } else {
        // Names the rejected word first, because the usage text alone would not show which
        // argument was wrong.
        StreamMgr_print_error(streams, "Algorithm \"%s\" does not exist.\n", st.optarg);
        return Cmd_CommandUsage(env, SYNTH_PARAM_TEXTS);
      }
      break;
    case 'n':
    case 'P':
    case 'p':
      // The three selectors exclude one another and cannot be repeated: "-n 1 -p ..." stops at -p
      // because number is already set.
      if (number != nullptr || name != nullptr || text != nullptr)
        return Cmd_CommandUsage(env, SYNTH_PARAM_TEXTS);
      (c == 'n' ? number : c == 'P' ? name : text) = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, SYNTH_PARAM_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, SYNTH_PARAM_TEXTS);
  // The default is filled in after the loop, as the loop needs None to notice a repeated -a.
  if (alg == Algorithm::None) alg = Algorithm::BmcIc3;

  PSynthProbDbAccessor_ptr dba = accessor(env);
  std::vector<int> indices;
  if (text != nullptr) {
    if (dba == nullptr) return 1;
    // Turns the given text into a database index, so a problem typed on the command line goes
    // through the same loop as a stored one.
    const int index = PSynthProbDbAccessor_parse_and_add(dba, TesselEnv_symb_table(env), text);
    if (index == -1) return 1;
    indices.push_back(index);
  } else if (number != nullptr || name != nullptr) {
    const int index = selected_index(env, dba, number, name);
    // One selector is known to be set in this branch, so -2 cannot come back and a negative value
    // means failure.
    if (index < 0) return 1;
    indices.push_back(index);
  } else if (dba != nullptr) {
    // Without a selector the whole index list is taken. It may hold problems of other kinds, which
    // the solving loop skips. With no accessor the list stays empty and the loop has no round.
    indices = ProblemDbAccessor_get_problem_indices(dba);
  }

  FILE* err = StreamMgr_get_error_stream(streams);
  // Comes before the lookup of the Boolean encoder, whose symbol table decides below between SAT
  // and SMT.
  if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  auto* bool_enc = static_cast<BaseEnc_ptr>(TesselEnv_get_value(env, ENV_BOOL_ENCODER));
  if (!use_smt && bool_enc != nullptr) {
    SymbTable_ptr bst = BaseEnc_get_symb_table(bool_enc);
    // Infinite-precision variables or functions switch to the SMT engines even without -i. For
    // example, a model with one function gives 1 > 0, so use_smt becomes true and the SMT model is
    // the one checked next.
    use_smt = SymbTable_contains_infinite_precision_variables(bst) ||
              SymbTable_get_functions_num(bst) > 0;
  }
  if (!use_smt) {
    // The model to check depends on the final value of use_smt, so this test must stay below the
    // automatic switch to SMT.
    if (Compile_check_if_bool_model_was_built(env, err, true) != 0) return 1;
    // The bounded searches of the SAT engines unroll the Boolean-expression
    // machine of the BMC set-up: say which command builds it before any
    // problem is tried.
    if (alg != Algorithm::Ic3 && Bmc_check_if_model_was_built(env, err, false) != 0) return 1;
  } else if (Quorix_check_if_model_was_built(env, err) != 0) {
    return 1;
  }

  PSynthOptions options;
  // Must run before the assignments below, or it could overwrite them. Fields not set here keep
  // the values it gives them.
  PSynth_init_options(&options);
  options.layering = layering;
  options.simplify_region = simplify;
  // Engine numbers for SAT and SMT are 0 and 1 for ic3, 2 and 4 for bmc, 3 and 5 for bmc_ic3. So
  // "-a bmc" on a model that was switched to SMT selects 4.
  switch (alg) {
  case Algorithm::Ic3:
    options.engine = use_smt ? 1 : 0;
    break;
  case Algorithm::Bmc:
    options.engine = use_smt ? 4 : 2;
    // Property rewriting is turned off for the two algorithms that use BMC; Ic3 keeps the value
    // from PSynth_init_options.
    options.rewrite_property = false;
    break;
  // Reached for BmcIc3, since None was replaced after parsing.
  default:
    options.engine = use_smt ? 5 : 3;
    options.rewrite_property = false;
    break;
  }

  // Remembers a failure without stopping the loop, so the remaining problems are still tried. With
  // three problems of which the second fails, the third is still solved and the command returns 1.
  bool failed = false;
  for (int index : indices) {
    PSynthProblem_ptr p = problem_at(dba, index);
    // The full index list may name problems of another kind; they are passed over without a
    // message and do not count as failures.
    if (p == nullptr) continue;
    StreamMgr_nprint_output(streams, wff, "Parameter Synthesis: Solving problem %N ...\n", p->name);
    // A result of 1 is the failure value; other results are reported as solved.
    if (PSynth_resolve_problem(p, &options) == 1) {
      StreamMgr_nprint_output(
          streams, wff, "Parameter Synthesis: Failed to compute region for problem %N\n", p->name);
      failed = true;
    } else {
      StreamMgr_nprint_output(streams, wff, "Parameter Synthesis: Problem %N solved\n", p->name);
      if (print_region)
        StreamMgr_nprint_output(streams, wff, "Parameter Synthesis: Region for problem %N is %N\n",
                                p->name, p->region);
    }
    // A region that fails validation makes the command return 1, even when it was printed as the
    // solution just above.
    if (validate && PSynth_validate_result(p, &options) == 1) {
      StreamMgr_nprint_output(
          streams, wff, "Parameter Synthesis: Failed to validate region for problem %N\n", p->name);
      failed = true;
    }
  }
  return failed ? 1 : 0;
}

int CommandShowParamSynthProblems(TesselEnv_ptr env, int argc, char** argv) {
  bool solved = false, unsolved = false;
  const char* number = nullptr;
  const char* name = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "husn:P:")) != -1) {
    switch (c) {
    case 's':
      solved = true;
      break;
    case 'u':
      unsolved = true;
      break;
    case 'n':
      number = st.optarg;
      break;
    case 'P':
      name = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, SHOW_PROBLEMS_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, SHOW_PROBLEMS_TEXTS);
  // Has to precede the use of the accessor, because the code below reads problems without testing
  // it for null.
  if (!databases_ready(env)) return 1;
  PSynthProbDbAccessor_ptr dba = accessor(env);
  FILE* out = StreamMgr_get_output_stream(TesselEnv_streams(env));
  // With no option at all the database prints itself in one call, and the filter loop below is not
  // used.
  if (!solved && !unsolved && number == nullptr && name == nullptr) {
    PSynthProbDbAccessor_print(dba, out);
    return 0;
  }
  if (number != nullptr || name != nullptr) {
    const int index = selected_index(env, dba, number, name);
    // A selector is set here, so a negative index means failure and not a missing choice.
    if (index < 0) return 1;
    print_indexed(out, dba, index);
    return 0;
  }
  for (int index : ProblemDbAccessor_get_problem_indices(dba)) {
    PSynthProblem_ptr p = problem_at(dba, index);
    if (p == nullptr) continue;
    const bool has_region = p->region != Nil;
    // Solved means that the region is not Nil. With -s a problem without a region is left out,
    // with -u one that has a region; giving both prints the parameter synthesis problems of both
    // sorts.
    if ((solved && has_region) || (unsolved && !has_region)) print_indexed(out, dba, index);
  }
  return 0;
}

int CommandShowParamRegion(TesselEnv_ptr env, int argc, char** argv) {
  const char* number = nullptr;
  const char* name = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:P:")) != -1) {
    // Here a second selector is a misuse, whether it is the other letter or the same one again.
    if ((c != 'n' && c != 'P') || number != nullptr || name != nullptr)
      return Cmd_CommandUsage(env, SHOW_REGION_TEXTS);
    (c == 'n' ? number : name) = st.optarg;
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, SHOW_REGION_TEXTS);
  if (!databases_ready(env)) return 1;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PSynthProbDbAccessor_ptr dba = accessor(env);
  const int index = selected_index(env, dba, number, name);
  // Must be tested before the general negative case: -2 has produced no message yet, and the test
  // below would return without one.
  if (index == -2) {
    StreamMgr_print_error(streams, "Error: A parameter synthesis problem must be specified\n");
    return 1;
  }
  if (index < 0) return 1;
  PSynthProblem_ptr p = problem_at(dba, index);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  // A problem without a region is not an error: the user gets the command line that would solve
  // it, and the status stays 0.
  if (p->region != Nil)
    StreamMgr_nprint_output(streams, wff, "%N\n", p->region);
  else
    StreamMgr_nprint_output(streams, wff,
                            "The parameter synthesis problem %N has not yet been solved\nUse "
                            "synth_param -P %N to solve it\n",
                            p->name, p->name);
  return 0;
}

void PSynth_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, PSYNTH_COMMANDS);
}

void PSynth_quit_cmd(TesselEnv_ptr env) {
  (void)env;
}
