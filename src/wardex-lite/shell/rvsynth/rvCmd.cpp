// The monitor commands. Every command chooses its property by -n index, -P
// name or (build_monitor, verify_property) -p formula, at most one of
// them; the property must be an LTL one.
#include "wardex-lite/shell/rvsynth/rvCmd.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceLabel.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"
#include "tessel/shell/trace/traceCmd.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFront.h"
#include "wardex-lite/core/rvsynth/rvGuarded.h"
#include "wardex-lite/core/rvsynth/rvHooks.h"
#include "wardex-lite/core/rvsynth/rvSynth.h"

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---- Usages --------------------------------------------------------------------

const RV_Usage VERIFY_PROPERTY_USAGE = {
    "usage: verify_property [-h] %s\n {-n number | -P \"name\" | -p \"formula\" [IN context] | "
    "-A}\n [-r | -R] [-o file]  trace_number[.from_state[:[to_state]]]\n",
    "[-x] [-e number]",
    {{"  -h \t\tPrints the command usage.\n"},
     {"  -n number\tVerifies property number.\n"},
     {"  -P \"name\"\tVerifies property name.\n"},
     {"  -p \"formula\"\tVerifies the given formula.\n"},
     {"  -r \t\tAlways reset (ptLTL special mode).\n"},
     {"  -o filename\tSave results to filename.\n"},
     {"  -x \t\tRV for infinite-state systems.\n", true},
     {"  -e number\tEngine of RV for infinite-state systems (0: simple, 1: optimized, 2: "
      "incremental).\n",
      true},
     {"  trace_number\tThe number of the trace to be verified.\n"},
     {"  from_state\tBeginning state of the trace slice to be verified.\n"},
     {"  to_state\tEnd state of the trace slice to verified.\n  \t\t(if omitted, the last state "
      "is assumed.)\n"}}};

// The rows marked true are those of the options named in the second string (-w, -x, -k and -b), so
// an option added to one has to be added to the other. The limits told in the -k row are not
// computed by the command, which passes the length on unchanged.
const RV_Usage BUILD_MONITOR_USAGE = {
    "usage: build_monitor [-h] %s\n {-n number | -P \"name\" | -p \"formula\" [IN context] | -A}\n"
    " [-c \"constr\"] [-C filename]\n",
    "[-w] [-x] [-k length] [-b ms]",
    {{"  -h \t\tPrints the command usage.\n"},
     {"  -n number \tBuild monitor for a property number.\n"},
     {"  -P \"name\" \tBuild monitor for a property name.\n"},
     {"  -p \"formula\"\tBuild monitor for a given formula.\n"},
     {"  -c \"constr\"\tA Boolean expression of observables as a cube of Boolean variables.\n"},
     {"  -C filename\tA file listing each observables (scalar variable or Boolean expression)\n"},
     {"  -x \t\tRV on infinite-state systems.\n", true},
     {"  -w \t\tBuild monitor with booleanization.\n", true},
     {"  -k length\tBMC search bounds (max_k) for RV on infinite-state systems (default value: "
      "0):\n"
      "  \t\teach side's search for a run goes up to max(length, 3) steps (4 with 0),\n"
      "  \t\tand the observations are folded past twice length (every 8 with 0).\n",
      true},
     {"  -b ms\t\tTime budget of one observation for RV on infinite-state systems, in\n"
      "  \t\tmilliseconds (default value: 10000); a heartbeat that runs out of it answers\n"
      "  \t\tunknown and the next one resumes.\n",
      true}}};

// The marked rows are again the options of the second string: -x, -X and -e. -r and -R may be
// given together, in which case the hard reset wins.
const RV_Usage HEARTBEAT_USAGE = {
    "usage: heartbeat [-h] %s\n{-n number | -P \"name\"} [-c \"constr\" | -s trace.state] [-r] "
    "[-R]\n",
    "[-x|-X] [-e]",
    {{"  -h \t\tPrints the command usage.\n"},
     {"  -n number\tproperty number.\n"},
     {"  -P \"name\" \tproperty name.\n"},
     {"  -c \"constr\"\tcurrent input state (as constraints of observables).\n"},
     {"  -s trace.state\n     \t\tAn input state from stored traces.\n"},
     {"  -r \t\tSoft reset the monitor before process current state.\n"},
     {"  -R \t\tHard reset the monitor before process current state.\n"},
     {"  -x \t\tRV on infinite-state systems.\n", true},
     {"  -X \t\tRV on infinite-state systems but with Boolean SAT solver.\n", true},
     {"  -e \t\tPrint a list of assignments to non-observable variables. The user \n     \t\tmust "
      "have declared the list of observables when building\n     \t\tthe monitor "
      "(build_monitor -c or -C).\n",
      true}}};

// The second string is empty and no row is marked, yet the first string keeps one %s, here at its
// end, as all five usages do.
const RV_Usage VERIFY_CONSTRAINT_USAGE = {
    "usage: verify_constraint [-h] [-x] [-c \"constr\"] {-n number | -P \"name\"}\n%s",
    "",
    {{"  -h \t\tPrints the command usage.\n"},
     {"  -x \t\tVerify constraint on infinite-state systems.\n"},
     {"  -c \"constr\"\tThe constraint to check.\n"},
     {"  -n number\tproperty number.\n"},
     {"  -P \"name\" \tproperty name.\n"}}};

// The layout of verify_constraint without -c: the command takes nothing but the property and the
// kind of monitor.
const RV_Usage STATE_ESTIMATION_USAGE = {
    "usage: state_estimation [-h] [-x] {-n number | -P \"name\"}\n%s",
    "",
    {{"  -h \t\tPrints the command usage.\n"},
     {"  -x \t\tVerify constraint on infinite-state systems.\n"},
     {"  -n number\tproperty number.\n"},
     {"  -P \"name\" \tproperty name.\n"}}};

// ---- Property selection --------------------------------------------------------

// The property index of a command that takes -n, -P or -p: -1 when none was
// given, -2 after an error message (a bad index or name, a type other than
// LTL, a formula that does not parse).
int selected_ltl_index(TesselEnv_ptr env, const RV_Selection& sel) {
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // A -p formula is parsed and added to the property database, and it stays there even when the
  // command fails later on. The -1 of a failed parse becomes -2, because -1 tells the callers that
  // no property was named, which a finite-state build_monitor answers by taking all LTL
  // properties.
  if (sel.formula != nullptr) {
    const int index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), sel.formula,
                                                        Prop_Ltl, Nil);
    return index == -1 ? -2 : index;
  }
  const int index = RV_selected_index(env, sel);
  // Both negative answers go through unchanged: -1 for no selection, -2 for one already reported.
  // This also keeps a negative index away from the database lookup that follows.
  if (index < 0) return index;
  if (Prop_check_type(PropDbAccessor_get_prop_at_index(dba, index), Prop_Ltl) != 0) return -2;
  return index;
}

// The index for heartbeat, verify_constraint and state_estimation; -2 after
// a message (the usage too when none was given).
int monitored_index(TesselEnv_ptr env, const RV_Selection& sel, const RV_Usage& usage) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const int index = RV_selected_index(env, sel);
  if (index == -2) return -2;
  // Unlike in build_monitor, naming no property is an error here, so -1 turns into -2 once the
  // usage is printed. The callers then have a single value to test: whatever is not -2 is the
  // index of an LTL property.
  if (index == -1) {
    StreamMgr_print_error(streams, "No property number is given.\n");
    RV_print_usage(env, usage);
    return -2;
  }
  if (Prop_check_type(PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), index), Prop_Ltl) !=
      0) {
    StreamMgr_print_error(streams, "Invalid property (%d).\n", index);
    return -2;
  }
  return index;
}

bool model_built(TesselEnv_ptr env) {
  // The check answers 0 when the model is there, so the result is inverted. The commands ask this
  // only for finite-state work and skip it with -x.
  return Compile_check_if_model_was_built(env, nullptr, false) == 0;
}

// The 0 is handed on by verify_property as its own status. The other commands ignore it and choose
// their own, so a change of this value would show in verify_property alone.
int model_missing(TesselEnv_ptr env) {
  StreamMgr_print_error(TesselEnv_streams(env), "A model must be built first.\n");
  return 0;
}

// The monitor of the property at the index, of the kind the command asks
// for (-x: an SMT monitor), or null after the message.
RV_monitor_ptr monitor_of_kind(TesselEnv_ptr env, int index, bool infinite) {
  RV_monitor_ptr monitor = RV_lookup_monitor(env, index);
  if (monitor == nullptr) return nullptr;
  // refuse_kind answers true when it has turned the request down. Mapping that to null gives the
  // callers one test for both a missing monitor and one of the wrong kind.
  return monitor->refuse_kind(infinite) ? nullptr : monitor;
}

// ---- verify_property -------------------------------------------------------------

int CommandVerifyProperty(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  RV_Selection sel;
  const char* out_name = nullptr;
  bool always_reset = false;
  bool infinite = false;
  // These are the values when -e and -O are absent: engine 2 is the incremental one of the usage
  // text. The option loop refuses negative numbers, so an optimisation of -1 can only mean that -O
  // was not given.
  int engine = 2;
  int optimisation = -1;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:p:lP:o:arxO:e:")) != -1) {
    switch (c) {
    case 'n':
    case 'P':
    case 'p':
      if (!RV_select(sel, static_cast<char>(c), st.optarg))
        return RV_print_usage(env, VERIFY_PROPERTY_USAGE);
      break;
    case 'o':
      out_name = st.optarg;
      break;
    case 'r':
      always_reset = true;
      break;
    case 'x':
      infinite = true;
      break;
    case 'O':
    // Both options share the integer check and differ in the word of the message and in the
    // variable written. The conditional on the left of the assignment is an lvalue, so -e 1 sets
    // engine to 1 and leaves optimisation at -1. Zero passes, since it is the number of the simple
    // engine.
    case 'e': {
      const char* what = c == 'O' ? "optimization" : "engine";
      int value = 0;
      if (util_str2int(st.optarg, &value) != 0) {
        StreamMgr_print_error(streams, "Error: %s \"%s\" is not a valid value (must be integer).\n",
                              what, st.optarg);
        return 1;
      }
      if (value < 0) {
        StreamMgr_print_error(streams,
                              "Error: %s \"%s\" is not a valid value (must be positive).\n", what,
                              st.optarg);
        return 1;
      }
      (c == 'O' ? optimisation : engine) = value;
      break;
    }
    default:
      return RV_print_usage(env, VERIFY_PROPERTY_USAGE);
    }
  }
  if (!infinite && !model_built(env)) return model_missing(env);

  TraceMgr_ptr traces = TesselEnv_traces(env);
  const int count = TraceMgr_get_size(traces);
  // An empty store has to end the command before the default below is taken, because a count of 0
  // is not a valid trace number.
  if (count == 0) {
    StreamMgr_print_error(streams, "There are no traces currently available.\n");
    return 1;
  }
  // Trace numbers start at 1, so the count is also the number of the last trace, the one replayed
  // when no argument is given. With 3 traces stored, no argument gives 3, while an argument naming
  // trace 0 or 4 is refused.
  int trace = count;
  int from = 0;
  int to = 0;
  if (st.optind < argc) {
    // The slice parser writes into trace, from and to, and a nonzero result becomes the status of
    // the command. Only the trace number is checked here; the two state bounds go into the replay
    // as they were parsed.
    const int res = traceCmd_parse_slice(env, argv[st.optind], &trace, &from, &to);
    if (res != 0) return res;
    if (trace < 1 || trace > count) {
      StreamMgr_print_error(streams, "Invalid trace number (valid values are 1-%d).\n", count);
      return 1;
    }
  }
  FILE* out = nullptr;
  if (out_name != nullptr) {
    out = Cmd_FileOpen(env, out_name, "w", nullptr, true);
    if (out == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", out_name);
      return 1;
    }
  }
  // Closes the output file on every return below, those of a failed property selection included.
  // Without -o the pointer is null and has to be left alone, as fclose does not accept null.
  struct Closer {
    FILE* file;
    ~Closer() {
      if (file != nullptr) std::fclose(file);
    }
  } closer{out};

  const int index = selected_ltl_index(env, sel);
  if (index == -2) return 1;
  // A replay has no default property, so naming none leads to the usage.
  if (index == -1) return RV_print_usage(env, VERIFY_PROPERTY_USAGE);
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), index);
  const char* not_built = "Error: perhaps the monitor is not built yet (see build_monitor).\n";
  // One description serves both kinds of monitor. The output file belongs to closer, which was
  // declared earlier and so outlives the replay: the file stays open for the whole of
  // verify_trace.
  const RV_Replay replay{.property = prop,
                         .traces = traces,
                         .trace_number = trace,
                         .from = from,
                         .to = to,
                         .out = out,
                         .always_reset = always_reset,
                         .engine = engine,
                         .flags = optimisation};
  // A null monitor is not reported at this point. With -x the test for the full layer has to come
  // first, and each branch has its own message for a property without a monitor.
  RV_monitor_ptr monitor = RV_find_monitor(env, prop);
  if (infinite) {
    // Without the full layer there is no SMT monitor to replay through.
    if (!RV_hooks_infinite_state()) {
      StreamMgr_print_error(streams, "verify_property: unknown option x\n");
      RV_print_usage(env, VERIFY_PROPERTY_USAGE);
      StreamMgr_print_error(streams, "%s", not_built);
      return 1;
    }
    if (monitor == nullptr) {
      StreamMgr_print_error(streams, "A monitor must be built first.\n");
      return 0;
    }
    if (!monitor->refuse_kind(true)) monitor->verify_trace(replay);
    return 0;
  }
  // The || binds tighter than the conditional, so a missing monitor or one of the SMT kind gives 1
  // without any replay. Otherwise the status is that of verify_trace, and any nonzero one is
  // followed by the hint about build_monitor.
  const int result =
      monitor == nullptr || monitor->refuse_kind(false) ? 1 : monitor->verify_trace(replay);
  if (result != 0) StreamMgr_print_error(streams, "%s", not_built);
  return result;
}

// ---- build_monitor ---------------------------------------------------------------

// The next line of the file, whatever its length, without its end of line;
// false at the end of the file.
bool read_line(FILE* file, std::string& line) {
  // Clearing first lets the caller pass the same string for each line without mixing in the text
  // of the previous one.
  line.clear();
  // An int and not a char, because EOF must stay distinct from every byte the file can hold.
  int ch;
  while ((ch = std::getc(file)) != EOF && ch != '\n')
    line.push_back(static_cast<char>(ch));
  // Only an end of file with nothing read before it ends the reading. A file holding a, an empty
  // line and b without a final newline gives "a", "", "b" and then false, so the last line is not
  // lost and an empty one does not stop the loop.
  if (ch == EOF && line.empty()) return false;
  // Files with two-character line ends leave a carriage return here, which would otherwise reach
  // the parser as part of the expression. At most one is removed.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The observables listed in the file, one simple expression a line. With
// check, a line that is neither a variable nor a Boolean expression is
// reported at its line and fails the reading.
NodeList_ptr read_observables(TesselEnv_ptr env, const char* name, bool check, bool* failed) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The list is created before the file is opened and returned on failure too, so the caller has a
  // list to destroy whatever happened. The failure flag is set to true here but never cleared: the
  // caller must start it at false.
  NodeList_ptr list = NodeList_create();
  FILE* file = Cmd_FileOpen(env, name, "r", nullptr, true);
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", name);
    *failed = true;
    return list;
  }
  std::string line;
  // The number goes up in the loop header, so lines left through continue are counted too and a
  // message names the true line of the file.
  for (int number = 1; read_line(file, line); ++number) {
    node_ptr parsed = Nil;
    // Starts as a failure: when the parser raises an error inside the protected call, the
    // assignment is not reached and the value is still 1.
    int read = 1;
    ErrorMgr_protect(TesselEnv_errors(env),
                     [&] { read = Parser_ReadSimpExprFromString(env, line.c_str(), &parsed); });
    // A line that does not parse is reported and passed over without setting the failure flag, so
    // the observables of the other lines are still collected.
    if (read != 0 || parsed == Nil) {
      StreamMgr_print_error(streams, "Parser error (%s) when processing -C file.\n", line.c_str());
      continue;
    }
    // A refused observable makes the whole reading fail, but the loop goes on, so one run reports
    // all such lines of the file and not just the first.
    if (check && !RV_observable_is_valid(env, car(parsed))) {
      StreamMgr_print_error(streams,
                            "file %s: line %d: the observable \"%s\" is neither a variable nor a "
                            "Boolean expression.\n",
                            name, number, line.c_str());
      *failed = true;
      continue;
    }
    // The parser returns a node that holds the expression as its car. That inner node is what the
    // validity check looks at and what enters the list, in the order of the file.
    NodeList_append(list, car(parsed));
  }
  std::fclose(file);
  return list;
}

// Works in stages: the options, then conflicting flags and the model, then the property, the
// observables and the cube, so the cheap refusals come before anything is allocated. With -x the
// build ends in a hook that makes the SMT monitor. With -w a hook first booleanizes the model, and
// the command then joins the plain path to RV_build_monitor_from_props.
int CommandBuildMonitor(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  RV_Selection sel;
  bool s_flag = false;
  bool infinite = false;
  bool booleanize = false;
  // An explicit -k 0 is accepted and cannot be told from a missing -k: both pass 0 on.
  int max_k = 0;
  // The -1 says that -b was not given. It cannot be typed in, since the loop accepts only values
  // above 0; the default named in the usage text is not filled in here.
  int budget_ms = -1;
  const char* cube_text = nullptr;
  const char* observables_file = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:P:p:esxwk:b:c:C:")) != -1) {
    switch (c) {
    case 'n':
    case 'P':
    case 'p':
      if (!RV_select(sel, static_cast<char>(c), st.optarg))
        return RV_print_usage(env, BUILD_MONITOR_USAGE);
      break;
    case 's':
      s_flag = true;
      break;
    case 'x':
      infinite = true;
      break;
    case 'w':
      booleanize = true;
      break;
    case 'k':
      if (util_str2int(st.optarg, &max_k) != 0 || max_k < 0) {
        StreamMgr_print_error(
            streams, "Error: max_k \"%s\" is not a valid value (must be non-negative integer).\n",
            st.optarg);
        return 1;
      }
      break;
    case 'b':
      if (util_str2int(st.optarg, &budget_ms) != 0 || budget_ms <= 0) {
        StreamMgr_print_error(
            streams, "Error: budget \"%s\" is not a valid value (must be positive integer).\n",
            st.optarg);
        return 1;
      }
      break;
    case 'c':
      cube_text = st.optarg;
      break;
    case 'C':
      observables_file = st.optarg;
      break;
    default:
      return RV_print_usage(env, BUILD_MONITOR_USAGE);
    }
  }
  // The two flags lead to different monitors: -w prepares the model for a finite-state one, -x
  // asks for an SMT one.
  if (infinite && booleanize) {
    StreamMgr_print_error(streams, "Flags -w and -x cannot be both enabled at the same time.\n");
    return 1;
  }
  // The SMT monitor's observables are listed, not given as a cube.
  if (infinite && cube_text != nullptr) {
    StreamMgr_print_error(streams, "build_monitor -x takes its observables from -C (a file of "
                                   "observables); -c is for finite-state monitors.\n");
    return 1;
  }
  // Only the plain build asks for the BDD model at this point. With -x the flattened model is
  // checked below instead, and with -w it is left to the result of the booleanize_model hook
  // whether the build can go on.
  if (!infinite && !booleanize && !model_built(env)) {
    model_missing(env);
    if (!Wardex_lite_mode())
      StreamMgr_print_error(streams, "build_monitor needs the BDD model (go or build_model); "
                                     "build_monitor -x builds an SMT monitor after go_qrx.\n");
    return 1;
  }
  // The properties are known once the model is flattened, which go_qrx does
  // for the SMT monitors.
  if (infinite && Compile_check_if_flattening_was_built(env, nullptr) != 0) {
    StreamMgr_print_error(streams, "SMT model not built. Use the 'go_qrx' command.\n");
    return 1;
  }

  const int index = selected_ltl_index(env, sel);
  if (index == -2) return 1;
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // An index of -1 leaves prop null, which is not an error yet: the plain build then takes every
  // LTL property, while -x and -w refuse it further down.
  Prop_ptr prop = index >= 0 ? PropDbAccessor_get_prop_at_index(dba, index) : nullptr;

  bool failed = false;
  // Without -C the list is empty rather than null, so the builders and the holder get a list in
  // either case. The lines of the file are checked for being a variable or a Boolean expression
  // only in the plain build, not with -x or -w.
  NodeList_ptr observables =
      observables_file != nullptr
          ? read_observables(env, observables_file, !infinite && !booleanize, &failed)
          : NodeList_create();
  // Destroys the list on every return below. The failed reading is tested only after the holder
  // exists, because read_observables hands over a list in that case too.
  struct ListHolder {
    NodeList_ptr list;
    ~ListHolder() { NodeList_destroy(list); }
  } holder{observables};
  if (failed) return 1;

  if (infinite || booleanize) {
    // Both flags need a named property. The test stands before booleanize_model, so the model is
    // not worked on for a command that cannot go on.
    if (prop == nullptr) {
      StreamMgr_print_error(streams, "build_monitor: no property is given\n");
      return RV_print_usage(env, BUILD_MONITOR_USAGE);
    }
    if (infinite) {
      // The SMT build ends the command here; no cube is lost, as -c was already refused together
      // with -x. A result of -1 means that nothing behind the hook can build such a monitor and is
      // reported as an unknown option. Any other result is the status of the command.
      const int result =
          RV_hooks().build_monitor_from_prop(env, prop, max_k, budget_ms, s_flag, observables);
      if (result == -1) {
        StreamMgr_print_error(streams, "build_monitor: unknown option -x\n");
        return RV_print_usage(env, BUILD_MONITOR_USAGE);
      }
      return result;
    }
    // A booleanizer that answers (not -1) has reported its own failure.
    const int booleanized = RV_hooks().booleanize_model(env);
    if (booleanized == -1)
      StreamMgr_print_error(streams, "Error: next operator applied to infinite precision variable "
                                     "detected.\n");
    if (booleanized != 0) return 1;
  }

  // Computed only after the -w step is done with the model. Null is the mark for no -c, so a text
  // that yields no BDD has to end the command: passed on, it would look as if -c had not been
  // given.
  bdd_ptr cube = nullptr;
  if (cube_text != nullptr) {
    cube = RV_constraint_bdd(env, cube_text);
    if (cube == nullptr) return 1;
  }
  // Gives back the command's own reference to the cube on every return below, the successful one
  // included. Without -c there is no reference to release.
  struct CubeHolder {
    TesselEnv_ptr env;
    bdd_ptr cube;
    ~CubeHolder() {
      if (cube != nullptr) bdd_free(TesselEnv_dd(env), cube);
    }
  } cube_holder{env, cube};

  // Holds one entry for a chosen property, otherwise every LTL property of the database, all
  // handed to the builder in a single call. The else branch belongs to the plain build alone,
  // since -w has already insisted on a property.
  std::vector<Prop_ptr> props;
  if (prop != nullptr) {
    props.push_back(prop);
  } else {
    props = PropDbAccessor_get_props_of_type(dba, Prop_Ltl);
    if (props.empty()) {
      StreamMgr_print_error(streams, "No LTL properties defined so far, cannot build monitor!\n");
      return RV_print_usage(env, BUILD_MONITOR_USAGE);
    }
  }
  // The monitor package owns the new monitor, so the command neither keeps nor frees it and looks
  // only at whether it is null.
  return RV_build_monitor_from_props(env, props, s_flag, cube, observables) != nullptr ? 0 : 1;
}

// ---- heartbeat -------------------------------------------------------------------

// The monitor's estimate, one assignment a line: 0, or 1 when it failed.
int print_estimate(TesselEnv_ptr env, RV_monitor_ptr monitor) {
  // The lines are gathered before the first is printed, so an estimate that fails leaves no
  // partial list on the output. An empty list is a success that prints nothing.
  std::vector<std::string> states;
  if (!monitor->estimate(&states)) return 1;
  for (const std::string& state : states)
    StreamMgr_print_output(TesselEnv_streams(env), "%s\n", state.c_str());
  return 0;
}

// "Constraint %s is [not ]in belief states." for the constraint (Nil: TRUE):
// 0, or 1 when the check failed.
int print_constraint_possible(TesselEnv_ptr env, RV_monitor_ptr monitor, node_ptr constraint) {
  // TRUE is met by every state, so the question becomes whether the monitor has any state left.
  // The replacement also gives the printer below a real node to show.
  if (constraint == Nil) constraint = ExprMgr_true(TesselEnv_exprs(env));
  bool possible = false;
  // The answer means something only when the guarded call ran to its end. On a failure the
  // function returns first, so the initial false is not printed as if it were a result.
  if (!RV_guarded(env, [&] { possible = monitor->constraint_possible(constraint); })) return 1;
  // The text is heap memory that this function has to release, hence the free once it is printed.
  char* text = sprint_node(TesselEnv_wff_printer(env), constraint);
  StreamMgr_print_output(TesselEnv_streams(env),
                         possible ? "Constraint %s is in belief states.\n"
                                  : "Constraint %s is not in belief states.\n",
                         text);
  std::free(text);
  return 0;
}

// Takes one monitor through one step: the options are checked, the property and its monitor found,
// the reset applied and the observation put together, and only then is the monitor stepped and its
// verdict printed. Every refusal on the way returns before the verdict line, so a printed verdict
// comes from a step that was neither refused nor failed.
int CommandHeartbeat(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  RV_Selection sel;
  const char* constraint = nullptr;
  const char* label_text = nullptr;
  bool soft = false;
  bool hard = false;
  bool estimate = false;
  bool infinite = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hc:rRs:n:P:exXw")) != -1) {
    switch (c) {
    case 'n':
    case 'P':
      if (!RV_select(sel, static_cast<char>(c), st.optarg))
        return RV_print_usage(env, HEARTBEAT_USAGE);
      break;
    case 'c':
      constraint = st.optarg;
      break;
    case 's':
      label_text = st.optarg;
      break;
    case 'r':
      soft = true;
      break;
    case 'R':
      hard = true;
      break;
    case 'e':
      estimate = true;
      break;
    case 'x':
    case 'X':
      infinite = true;
      break;
    // Kept apart from the default case, which prints an error message before the usage.
    case 'h':
      return RV_print_usage(env, HEARTBEAT_USAGE);
    default:
      StreamMgr_print_error(streams, "default option?!\n");
      return RV_print_usage(env, HEARTBEAT_USAGE);
    }
  }
  // The observation comes through -c or -s, so a leftover word is refused: a bare 1.2, for
  // instance, is not taken as a state of a trace.
  if (st.optind < argc) {
    StreamMgr_print_error(streams, "wrong number of arguments?!\n");
    return RV_print_usage(env, HEARTBEAT_USAGE);
  }
  // A heartbeat that cannot step any monitor has failed.
  if (!infinite && !model_built(env)) {
    model_missing(env);
    return 1;
  }
  // Together with the test for neither further down, this leaves exactly one of the two texts set.
  // The choice between trace and text below relies on that, as it looks at label_text alone.
  if (constraint != nullptr && label_text != nullptr) {
    StreamMgr_print_error(streams, "Options -c and -s cannot be used at the same time\n");
    return 1;
  }
  // Selected before the test for a missing observation, so a command that names neither hears
  // about the property first.
  const int index = monitored_index(env, sel, HEARTBEAT_USAGE);
  if (index == -2) return 1;
  if (constraint == nullptr && label_text == nullptr) {
    // A step needs an observation: one that holds everywhere would have to
    // be said, not assumed.
    StreamMgr_print_error(streams, "No observation is given: use -c or -s.\n");
    return RV_print_usage(env, HEARTBEAT_USAGE);
  }

  // Without the full layer there is no SMT monitor to step.
  if (infinite && !RV_hooks_infinite_state()) {
    StreamMgr_print_error(streams, "heartbeat: unknown option x\n");
    return RV_print_usage(env, HEARTBEAT_USAGE);
  }
  // Every kind of monitor is stepped through the monitor interface; -x
  // says which kind the property's monitor must be.
  RV_monitor_ptr monitor = monitor_of_kind(env, index, infinite);
  if (monitor == nullptr) return 1;
  // Must come before the step, so that the observation is judged from the reset state. Only the
  // value of hard is passed: -r alone gives a soft reset, and -r with -R gives a hard one.
  if (soft || hard) monitor->reset(hard);

  // One form is filled in: trace and step for -s, text for -c. The text goes to the monitor
  // uncompiled, unlike in verify_constraint, which compiles its constraint first.
  RV_Observation observation;
  if (label_text != nullptr) {
    TraceMgr_ptr traces = TesselEnv_traces(env);
    TraceLabel label = TraceLabel_create_from_string(TesselEnv_nodes(env), label_text);
    // A label can be well formed and still name a trace or state that is not stored, so both are
    // tested, the form first. The two lookups below need a label that passed both.
    if (label == Nil || !TraceMgr_is_label_valid(traces, label)) {
      StreamMgr_print_error(streams, "Label \"%s\" is invalid\n", label_text);
      return 1;
    }
    observation.trace = TraceMgr_get_trace_at_index(traces, TraceLabel_get_trace(label));
    observation.step = TraceMgr_get_iterator_from_label(traces, label);
  } else {
    observation.text = constraint;
  }
  const RV_Step step = monitor->heartbeat(observation);
  // A refused observation has said why ("observation N: reason").
  if (step.status == RV_StepStatus::BadObservation) return 1;
  if (step.status == RV_StepStatus::Failed) return 1;
  // Read from the monitor after the step, so the verdict takes in the observation just fed.
  RV_print_verdict_line(env, nullptr, 0, monitor->current_verdict());
  // The verdict line is already out at this point: when the estimate fails, the command returns 1
  // although a verdict was printed.
  if (estimate) return print_estimate(env, monitor);
  return 0;
}

// ---- verify_constraint and state_estimation ---------------------------------------

int CommandVerifyConstraint(TesselEnv_ptr env, int argc, char** argv) {
  // Only asks the monitor a question. Nothing here steps or resets it, so the command can be used
  // between two heartbeats without feeding an observation.
  RV_Selection sel;
  const char* constraint = nullptr;
  bool infinite = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hc:n:P:x")) != -1) {
    switch (c) {
    case 'n':
    case 'P':
      if (!RV_select(sel, static_cast<char>(c), st.optarg))
        return RV_print_usage(env, VERIFY_CONSTRAINT_USAGE);
      break;
    case 'c':
      constraint = st.optarg;
      break;
    case 'x':
      infinite = true;
      break;
    default:
      return RV_print_usage(env, VERIFY_CONSTRAINT_USAGE);
    }
  }
  if (st.optind < argc) return RV_print_usage(env, VERIFY_CONSTRAINT_USAGE);
  // Without a model the constraint is not compiled: the finite-state monitor is asked with Nil in
  // its place, that is, whether any state is left. No selection (-1) and a bad one (-2) both enter
  // the lookup as -1.
  if (!infinite && !model_built(env)) {
    model_missing(env);
    const int index = RV_selected_index(env, sel);
    RV_monitor_ptr monitor = RV_lookup_finite_monitor(env, index < 0 ? -1 : index);
    return monitor == nullptr ? 1 : print_constraint_possible(env, monitor, Nil);
  }
  const int index = monitored_index(env, sel, VERIFY_CONSTRAINT_USAGE);
  if (index == -2) return 1;

  // Nil stands for no -c and is read as TRUE later on. That is why a constraint that comes back as
  // Nil from either branch below ends the command: passed on, it would be answered as though TRUE
  // had been asked.
  node_ptr expr = Nil;
  if (constraint != nullptr) {
    // A 0 from the check selects the booleanized form of the constraint; otherwise the text is
    // compiled as it stands against the symbol table. Both ways leave a node in expr, so the rest
    // of the command need not know which was taken.
    if (RV_hooks().check_booleanizer(env) == 0) {
      const bool log = opt_verbose_level_gt(TesselEnv_options(env), 0);
      if (log)
        Logger_log(TesselEnv_logger(env), "Starting booleanization of constraint: %s\n",
                   constraint);
      expr = RV_hooks().booleanize_heartbeat(env, constraint);
      if (expr == Nil) return 1;
      if (log)
        Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                    "Constraint booleanized: %N\n", expr);
    } else {
      expr = Compile_compile_simpwff_from_string(env, TesselEnv_symb_table(env), constraint);
      if (expr == Nil) return 1;
    }
  }
  // Looked up after the constraint is compiled, so a constraint that cannot be used is reported
  // before a missing monitor.
  RV_monitor_ptr monitor = monitor_of_kind(env, index, infinite);
  if (monitor == nullptr) return 1;
  return print_constraint_possible(env, monitor, expr);
}

int CommandStateEstimation(TesselEnv_ptr env, int argc, char** argv) {
  // Prints the same list as heartbeat -e, through the same print_estimate, but without a step: no
  // observation is taken and the monitor is not reset.
  RV_Selection sel;
  bool infinite = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hxn:P:")) != -1) {
    switch (c) {
    case 'n':
    case 'P':
      if (!RV_select(sel, static_cast<char>(c), st.optarg))
        return RV_print_usage(env, STATE_ESTIMATION_USAGE);
      break;
    case 'x':
      infinite = true;
      break;
    default:
      return RV_print_usage(env, STATE_ESTIMATION_USAGE);
    }
  }
  if (st.optind < argc) return RV_print_usage(env, STATE_ESTIMATION_USAGE);
  // As in verify_constraint, a missing model is reported but does not end the command. The
  // finite-state monitor is still looked up, and the status is that of its estimate, so 0 can
  // follow the message.
  if (!infinite && !model_built(env)) {
    model_missing(env);
    const int index = RV_selected_index(env, sel);
    RV_monitor_ptr monitor = RV_lookup_finite_monitor(env, index < 0 ? -1 : index);
    return monitor == nullptr ? 1 : print_estimate(env, monitor);
  }
  const int index = monitored_index(env, sel, STATE_ESTIMATION_USAGE);
  if (index == -2) return 1;
  RV_monitor_ptr monitor = monitor_of_kind(env, index, infinite);
  if (monitor == nullptr) return 1;
  return print_estimate(env, monitor);
}

// Registered with the command by RV_init_cmd, and separate from VERIFY_PROPERTY_USAGE, which the
// command itself prints on a bad option. A change to the options has to be made in both.
constexpr Cmd_CommandTexts VERIFY_PROPERTY_TEXTS = {
    .help = "Command verify_property: replays a stored trace through a monitor\n"
            "\n"
            "usage: verify_property [-h] {-n number | -P \"name\" | -p \"formula\" [IN context]}\n"
            "       [-r] [-o file] trace_number[.from_state[:[to_state]]]\n"
            "\n"
            "Feeds the states of a stored trace (the last one when none is named), from\n"
            "from_state to to_state, to the monitor of the property one heartbeat each\n"
            "and prints \"n, verdict\" per state. With -r the monitor is soft-reset\n"
            "before every state but the first. The monitor must have been built with\n"
            "build_monitor.\n",
    .usage = "usage: verify_property [-h] {-n number | -P \"name\" | -p \"formula\"} [-r] [-o "
             "file] trace_number[.from_state[:[to_state]]]\n",
};

// Leaves out -w, -x, -k and -b, which are told only in the marked rows of BUILD_MONITOR_USAGE.
constexpr Cmd_CommandTexts BUILD_MONITOR_TEXTS = {
    .help = "Command build_monitor: builds the runtime monitor of an LTL property\n"
            "\n"
            "usage: build_monitor [-h] {-n number | -P \"name\" | -p \"formula\" [IN context]}\n"
            "       [-c \"constr\"] [-C file]\n"
            "\n"
            "Builds the monitor of one LTL property: the product of the property's tableau\n"
            "with the model, once assuming the property and once its negation. Without a\n"
            "property, the model's only LTL property is taken. The observable variables\n"
            "are those of the cube given with -c and those listed in the file given with\n"
            "-C (one variable or Boolean expression a line); by default every variable.\n"
            "A monitor built again for the same property replaces the old one.\n",
    .usage = "usage: build_monitor [-h] {-n number | -P \"name\" | -p \"formula\"} [-c "
             "\"constr\"] [-C file]\n",
};

// Describes the finite-state use, so -x and -X appear only in HEARTBEAT_USAGE. The braces around
// -c and -s match the code, which wants exactly one of them.
constexpr Cmd_CommandTexts HEARTBEAT_TEXTS = {
    .help = "Command heartbeat: feeds one observation to a monitor\n"
            "\n"
            "usage: heartbeat [-h] {-n number | -P \"name\"} {-c \"constr\" | -s trace.state}\n"
            "       [-r] [-R] [-e]\n"
            "\n"
            "Gives the monitor of the property the current state of the system, as a\n"
            "constraint or as a state of a stored trace, and prints the verdict:\n"
            "unknown, true (the property cannot fail any more), false (it cannot hold any\n"
            "more) or error (the observations are impossible in the model). -r and -R\n"
            "reset the monitor first: soft (the property restarts now) or hard (the\n"
            "system restarts from its initial states). -e then lists the possible\n"
            "values of the variables that are not observed.\n",
    .usage = "usage: heartbeat [-h] {-n number | -P \"name\"} [-c \"constr\" | -s trace.state] "
             "[-r] [-R]\n",
};

// The case without a constraint is the one where print_constraint_possible puts TRUE in the place
// of Nil.
constexpr Cmd_CommandTexts VERIFY_CONSTRAINT_TEXTS = {
    .help = "Command verify_constraint: tells whether a constraint is still possible\n"
            "\n"
            "usage: verify_constraint [-h] [-c \"constr\"] {-n number | -P \"name\"}\n"
            "\n"
            "Tells whether a state satisfying the constraint is among those the monitor\n"
            "of the property believes possible with the property holding. Without a\n"
            "constraint, whether any such state is left.\n",
    .usage = "usage: verify_constraint [-h] [-x] [-c \"constr\"] {-n number | -P \"name\"}\n",
};

// The limit on the number of lines is not applied by the command: print_estimate prints every
// string the monitor hands back.
constexpr Cmd_CommandTexts STATE_ESTIMATION_TEXTS = {
    .help = "Command state_estimation: the possible values of the unobserved variables\n"
            "\n"
            "usage: state_estimation [-h] {-n number | -P \"name\"}\n"
            "\n"
            "Lists, one a line, the assignments of the variables that are not observable\n"
            "in the states the monitor of the property believes possible with the\n"
            "property holding; at most shown_states of them.\n",
    .usage = "usage: state_estimation [-h] [-x] {-n number | -P \"name\"}\n",
};

// The names RV_quit_cmd removes. They repeat those of the table in RV_init_cmd, and a command
// added there but not here would stay registered after the quit.
constexpr const char* COMMAND_NAMES[] = {"verify_property", "build_monitor", "heartbeat",
                                         "verify_constraint", "state_estimation"};

} // namespace

void RV_init_cmd(TesselEnv_ptr env) {
  // Static, like the texts it points to, so the rows and their pointers stay valid after this
  // function returns.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "verify_property", .fp = CommandVerifyProperty, .texts = &VERIFY_PROPERTY_TEXTS},
      {.name = "build_monitor", .fp = CommandBuildMonitor, .texts = &BUILD_MONITOR_TEXTS},
      {.name = "heartbeat", .fp = CommandHeartbeat, .texts = &HEARTBEAT_TEXTS},
      {.name = "verify_constraint",
       .fp = CommandVerifyConstraint,
       .texts = &VERIFY_CONSTRAINT_TEXTS},
      {.name = "state_estimation", .fp = CommandStateEstimation, .texts = &STATE_ESTIMATION_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
  // Puts the hook slots back to their initial state, so a layer that fills them has to do so after
  // this call. The same holds after a reset of the commands, which comes through here again.
  RV_hooks_reset();
}

bool RV_quit_cmd(TesselEnv_ptr env) {
  // Stops at the first name that cannot be removed and answers false, with the later names still
  // registered. The help entry goes only after its command has been removed.
  for (const char* name : COMMAND_NAMES) {
    if (!Cmd_CommandRemove(env, name)) return false;
    cmd_help_remove(env, name);
  }
  return true;
}
