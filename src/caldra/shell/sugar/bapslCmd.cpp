// The command check_pslspec_ba: its flags into the options record, the
// checks on the model and the property, then the check through the Boolean
// abstraction (BaPsl_check_pslspec_ba).
#include "caldra/shell/sugar/bapslCmd.h"

#include "caldra/core/bapsl/BaPslCheck.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <string>

namespace {

// Environment flag that records the registration. The init sets it after adding the command and
// the quit removes it, so a second init or a quit without an init does nothing.
const char* const FLAG = "ba_psl_commands_added";

// Returns 1, so a caller can print the usage and fail in one return statement. The letter h has no
// case of its own in the scan and arrives here through the default, so -h ends with 1 as well.
int UsageCheckPslspecBa(TesselEnv_ptr env) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  for (const char* line :
       {"usage: check_pslspec_ba [-h] [ -n number | -p \"psl-expr\" ] [-s] [-b] [-f] [-t] [-l] "
        "[-r]\n",
        "   -h \t\t\tPrints the command usage.\n",
        "   -n number\t\tChecks the PSLSPEC with the given index number.\n",
        "   -p psl-expr\t\tChecks the given PSLSPEC.\n",
        "   -s \t\t\tDo not negate the formula thus looking for a SAT witness.\n",
        "   -a \t\t\tDisable boolean abstraction (amounts to the standard way of checking PSL/LTL "
        "specs).\n",
        "   -b \t\t\tUse BDDs (rather than SAT) to decice prime implicants.\n",
        "   -f \t\t\tUse feedback. Only with Boolean abstraction.\n",
        "   -t \t\t\tUse TACAS'07 encoding. Not with ltl2smv4psl.\n",
        "   -m \t\t\tUse monolithic encoding. Not with TACAS'07.\n",
        "   -l \t\t\tUse ltl2smv4psl. Translates LTL part of SONF into automata. Not with "
        "TACAS'07.\n",
        "   -r \t\t\tUse automata library. Automata library addon is ued to manage SEREs. This "
        "option cannot be used with monolothic encoding\n"})
    StreamMgr_print_error(sm, "%s", line);
  return 1;
}

// A missing hierarchy counts as one without compassion constraints, so the test below also applies
// when the environment holds none.
bool noCompassion(TesselEnv_ptr env) {
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  return fh == nullptr || FlatHierarchy_get_compassion(fh) == Nil;
}

} // namespace

void BaPsl_Cmd_init(TesselEnv_ptr env) {
  if (TesselEnv_has_flag(env, FLAG)) return;
  Cmd_CommandAdd(env, "check_pslspec_ba", BaPsl_Cmd_check_pslspec_ba, 0, false);
  TesselEnv_set_flag(env, FLAG, true);
}

void BaPsl_Cmd_quit(TesselEnv_ptr env) {
  if (!TesselEnv_has_flag(env, FLAG)) return;
  Cmd_CommandRemove(env, "check_pslspec_ba");
  TesselEnv_remove_flag(env, FLAG);
}

int BaPsl_Cmd_check_pslspec_ba(TesselEnv_ptr env, int argc, char** argv) {
  BaPslCheckPslSpecBaOpts opts;
  BaPslCheckPslSpecBaOpts_init(&opts);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // -1 stands for no property. Either -n sets the index during the scan, or -p gets one once its
  // text has been parsed and added.
  int index = -1;
  bool has_n = false, has_p = false, has_f = false, has_a = false;
  std::string formula;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "abfhln:p:stmc:e:r")) != -1) {
    switch (c) {
    // -a and -f exclude each other in both orders, because each case tests the flag that the other
    // sets: "-a -f" stops at f and "-f -a" stops at a.
    case 'a':
      if (has_f) return UsageCheckPslspecBa(env);
      has_a = opts.no_boolean_abstraction = true;
      break;
    case 'f':
      if (has_a) return UsageCheckPslspecBa(env);
      has_f = opts.feedback = true;
      break;
    case 'b':
      opts.use_bdd = true;
      break;
    case 'c':
      if (util_str2int(st.optarg, &opts.construction_timeout) != 0) return UsageCheckPslspecBa(env);
      break;
    case 'e':
      if (util_str2int(st.optarg, &opts.search_timeout) != 0) return UsageCheckPslspecBa(env);
      break;
    case 'n':
      // One property per call: a second -n or -p is refused, so index and formula are never both
      // set by the scan.
      if (has_n || has_p) return UsageCheckPslspecBa(env);
      index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      has_n = true;
      break;
    case 'p':
      if (has_n || has_p) return UsageCheckPslspecBa(env);
      // The text is just kept here. It is parsed after the checks on options and model, so a
      // command refused by them adds nothing to the property database.
      formula = st.optarg;
      has_p = true;
      break;
    case 's':
      opts.universal = false;
      break;
    case 't':
      opts.tacas07_encoding = true;
      break;
    case 'l':
      opts.ltl2smv4psl = true;
      break;
    case 'm':
      opts.monolithic = true;
      break;
    case 'r':
      opts.automata_library = true;
      break;
    default:
      return UsageCheckPslspecBa(env);
    }
  }
  if (!has_n && !has_p) return UsageCheckPslspecBa(env);
  // The TACAS'07 encoding goes with neither -l nor -m. The test waits until the scan is over, so
  // the order of the options does not matter.
  if (opts.tacas07_encoding && (opts.ltl2smv4psl || opts.monolithic))
    return UsageCheckPslspecBa(env);
  if (Compile_check_if_encoding_was_built(env, StreamMgr_get_error_stream(TesselEnv_streams(env))))
    return 1;
  // The refusal needs all four conditions. With -b alone the check goes on, and so does -b -f on a
  // model that has a compassion constraint.
  if (opts.use_bdd && opts.feedback && noCompassion(env) &&
      get_oreg_justice_emptiness_bdd_algorithm(TesselEnv_options(env)) == 1) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Forward Emereson-Lei cannot be used with Boolean abstraction with "
                          "feedback.\n");
    return 1;
  }
  // From here on -p follows the same path as -n: the new property is fetched again by its index.
  if (has_p) {
    index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), formula.c_str(),
                                              Prop_Psl, Nil);
    if (index == -1) return 1;
  }
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
  // This matters above all for -n, whose index may belong to a property of another type.
  if (Prop_check_type(prop, Prop_Psl) != 0) return 1;
  return BaPsl_check_pslspec_ba(env, prop, &opts);
}
