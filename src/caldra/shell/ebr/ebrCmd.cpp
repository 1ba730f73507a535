// The EBR commands: the choice of the property (-n, -p or -P), the output
// file, the controllable inputs, and the checks of the model's state.
#include "caldra/shell/ebr/ebrCmd.h"

#include "caldra/core/ebr/Ebr.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <string>

namespace {

// Translates one LTL property into either an SMV automaton or an AIGER circuit. Both commands are
// thin wrappers around run, whose aig argument selects the help texts, the accepted letters and
// the final translation call. The path through run is fixed: read the flags, check that the model
// has been taken far enough, add a formula typed with -p to the property database, then translate
// the property at the chosen index. Each refusal returns before the translation starts.
const Cmd_CommandTexts EBR2FSMV = {
    "Command _ebr2fsmv: prints an EBR-LTL property as a functional SMV automaton\n",
    "usage: _ebr2fsmv [-h] | [-n number | -p \"ltl_expr\" | -P \"name\"] | [-o] \"outputfile\"\n"
    "   -h                Prints the command usage.\n"
    "   -n number         Checks only the LTLSPEC with the given index number.\n"
    "   -p \"ltl-expr\"   Checks only the given LTL formula.\n"
    "   -P \"name\"       Checks only the LTLSPEC with the given name.\n"
    "   -o \"outputfile\" Output file with the functional SMV automaton\n"};

const Cmd_CommandTexts EBR2AIG = {
    "Command _ebr2aig: writes an EBR-LTL property as an AIGER circuit\n",
    "usage: _ebr2aig [-h] | [-n number | -p \"ltl_expr\" | -P \"name\"] | [-o] \"outputfile\" | -c "
    "\"controllables\"\n"
    "   -h                    Prints the command usage.\n"
    "   -n number             Checks only the LTLSPEC with the given index number.\n"
    "   -p \"ltl-expr\"       Checks only the given LTL formula.\n"
    "   -P \"name\"           Checks only the LTLSPEC with the given name.\n"
    "   -o \"outputfile\"     Output file with the functional SMV automaton\n"
    "   -c \"controllables\"  List of comma-separated controllable variables\n"};

int run(TesselEnv_ptr env, int argc, char** argv, bool aig) {
  const Cmd_CommandTexts& texts = aig ? EBR2AIG : EBR2FSMV;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // Stays -1 until a property is found: -n and -P set it while the flags are read, -p only after
  // the model checks.
  int index = -1;
  std::string formula, out, ctrls;
  bool chosen = false, has_p = false, has_o = false, has_c = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // Only _ebr2aig has the letter c in its option string, so -c and its variable list belong to
  // that command alone.
  while ((c = Utils_getopt(&st, argc, argv, aig ? "hn:p:P:o:c:" : "hn:p:P:o:")) != -1) {
    switch (c) {
    case 'n':
    case 'p':
    case 'P':
      // The three ways of choosing share one flag, so "-n 0 -P foo" is refused just like "-n 0 -n
      // 1".
      if (chosen) return Cmd_CommandUsage(env, texts);
      chosen = true;
      if (c == 'n') {
        index = PropShell_get_prop_index_from_string(dba, st.optarg);
        if (index == -1) return 1;
      } else if (c == 'P') {
        index = PropDbAccessor_prop_parse_name(dba, st.optarg);
        if (index == -1) {
          StreamMgr_print_error(streams, "No property named \"%s\"\n", st.optarg);
          return 1;
        }
      } else {
        // The formula is only stored here. Parsing it adds a property to the database, which must
        // wait until the usage and the model state have been accepted.
        has_p = true;
        formula = st.optarg;
      }
      break;
    case 'o':
      if (has_o) return Cmd_CommandUsage(env, texts);
      has_o = true;
      out = st.optarg;
      break;
    case 'c':
      if (has_c) return Cmd_CommandUsage(env, texts);
      has_c = true;
      ctrls = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, texts);
    }
  }
  // Rejects leftover words and a call that chose no property. The controllable variables are
  // mandatory for _ebr2aig, while -o stays optional for both commands.
  if (st.optind < argc || !chosen || (aig && !has_c)) return Cmd_CommandUsage(env, texts);
  // The stages are tested in the order in which a user runs them, so the message names the
  // earliest one still to be done.
  if (!cmp_struct_get_read_model(Compile_phases(env))) {
    StreamMgr_print_error(streams,
                          "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (!cmp_struct_get_encode_variables(Compile_phases(env))) {
    StreamMgr_print_error(
        streams, "The variables must be built before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  OptsHandler_ptr opts = TesselEnv_options(env);
  // With cone of influence enabled, the transition relation need not have been built beforehand;
  // without it, the user is told which build_model call to make for the current partition method.
  if (!cmp_struct_get_build_model(Compile_phases(env)) && !opt_cone_of_influence(opts)) {
    const char* method = TransType_to_string(get_partition_method(opts));
    StreamMgr_print_error(streams, "The current partition method %s has not yet be computed.\n",
                          method);
    StreamMgr_print_error(
        streams, "Use \t \"build_model -f -m %s\"\nto build the transition relation.\n", method);
    return 1;
  }
  if (has_p) {
    // From here on -p is handled like the other two choices, because the new property is also
    // reached through its index.
    index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), formula.c_str(),
                                              Prop_Ltl, Nil);
    if (index == -1) return 1;
  }
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
  // A null file tells the translation that -o was not given. The pointer refers to the local
  // string, which outlives the call.
  const char* file = has_o ? out.c_str() : nullptr;
  return aig ? Ebr_formula2aiger(env, prop, file, ctrls.c_str())
             : Ebr_formula2automaton(env, prop, file);
}

// The names must match those that Ebr_quit_cmd removes.
const Cmd_CommandRow ebr_commands[] = {
    {"_ebr2fsmv", CommandEbr2Fsmv, &EBR2FSMV, true},
    {"_ebr2aig", CommandEbr2Aig, &EBR2AIG, true},
};

} // namespace

int CommandEbr2Fsmv(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, false);
}
int CommandEbr2Aig(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, true);
}

void Ebr_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, ebr_commands);
}

// The result is true whatever the two removals return.
bool Ebr_quit_cmd(TesselEnv_ptr env) {
  Cmd_CommandRemove(env, "_ebr2fsmv");
  Cmd_CommandRemove(env, "_ebr2aig");
  return true;
}
