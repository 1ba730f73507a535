// The commands of the simplification package.
#include "caldra/shell/simp/simpCmd.h"
#include "caldra/shell/simp/rangeCmd.h"

#include "caldra/core/simp/fsm/ModelSimplifierAssign.h"
#include "caldra/core/simp/fsm/ModelSimplifierExpr.h"
#include "caldra/core/simp/simp.h"
#include "caldra/core/simp/simpAbs.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The command table below stores the address of this object, and the command passes the same
// object to Cmd_CommandUsage, so it has to live at namespace scope for as long as the command
// stays registered.
constexpr Cmd_CommandTexts WRITE_REL_TEXTS = {
    .help = "Command write_simplified_model_rel:\n\nusage: write_simplified_model_rel",
    .usage = "usage: write_simplified_model_rel [-h] [-o filename] [-e \"expr\"]* [-l \"prop\"]* "
             "[-i \"prop\"]* [-c \"prop\"]* [-I | -D] [-r]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites output to \"filename\".\n"
             "  -e <expr>\tAdds the given assumption to the simplifier\n"
             "  -l <prop>\tAdds the given LTL property to the simplifier\n"
             "  -i <prop>\tAdds the given INVAR property to the simplifier\n"
             "  -c <prop>\tAdds the given CTL property to the simplifier\n"
             "  -D\t\tDoes not add ANY Define declaration\n"
             "  -I\t\tDisable defines and array defines inlining\n"
             "  -r\t\tDisable properties rewriting\n",
};

// The -d text describes the rewrite that the first_state argument controls. In its example x is 0
// in the first state and 100 from then on, so one fresh boolean that is TRUE only in the first
// state can replace the variable x by a define.
constexpr Cmd_CommandTexts WRITE_FUNC_TEXTS = {
    .help = "Command write_simplified_model_func:\n\nusage: write_simplified_model_func",
    .usage = "usage: write_simplified_model_func [-h] [-D] [-d]  [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -D \t\tEnables daggification and simplification of expressions to\n"
             "     \t\tmake more effective detection of equivalent variables.\n"
             "  -d \t\tDisables optimization that creates one fresh variable to\n"
             "     \t\tdistinguish the first state for assignments of the form:\n"
             "     \t\t  init(x) := 0ud32_0; next(x) := 0ud32_100;\n"
             "     \t\tx become the define:\n"
             "     \t\t  DEFINE x := __IIS ? 0ud32_0 : 0ud32_100; \n"
             "     \t\twhere:\n"
             "     \t\t  VAR __IIS: boolean; init(__IIS) := TRUE; next(__II) := FALSE;\n"
             "  -o filename\tWrites output to \"filename\".\n",
};

constexpr Cmd_CommandTexts CHECK_LTL_TEXTS = {
    .help = "Command check_ltlspec_simplify:\n\nusage: check_ltlspec_simplify",
    .usage = "usage: check_ltlspec_simplify [-h] [-n \"index\" | -p \"prop\" | -P \"name\"] "
             "[[-s]|[-r]]*\n"
             "  -h \t\tPrints the command usage.\n"
             "  -n <index>\tChecks property at index\n"
             "  -p <prop>\tChecks the given property\n"
             "  -P <name>\tChecks the property named \"name\"\n"
             "  -s\t\tPerform model simplification before checking\n"
             "  -r\t\tPerform range reduction before checking\n"
             "    \t\tMultiple -s and -r can be specified\n",
};

constexpr Cmd_CommandTexts SIMPLIFY_PROP_TEXTS = {
    .help = "Command build_simplified_property:\n\nusage: build_simplified_property",
    .usage = "usage: build_simplified_property [-h] | [-a] | [ [-n <index>] | [-N <name>] [-e]"
             "[-c <ctlspec>] | [-l <ltlspec>] | [-i <invarspec] ]*\n"
             "  -h \t\tPrints the command usage.\n"
             "  -a \t\tSimplifies all available properties.\n"
             "  -n <index>\tSimplifies property with index n.\n"
             "  -N <name>\tSimplifies named property 'name'\n"
             "  -c <prop>\tSimplifies CTLSPEC property\n"
             "  -e <expr>\tAssume given expression\n"
             "  -l <prop>\tSimplifies LTLSPEC property\n"
             "  -i <prop>\tSimplifies INVARSPEC property\n",
};

constexpr Cmd_CommandTexts NORMALIZE_TEXTS = {
    .help = "Command _normalize_predicate:\n\nusage: _normalize_predicate",
    .usage = "usage: _normalize_predicate [-h] | [-d] [-m] [-o <fname>] -e <predicate>\n"
             "  -h \t\tPrints the command usage.\n"
             "  -d \t\tEnabled DAG output.\n"
             "  -m \t\tBuilds a stand-alone SMV model.\n"
             "  -o <fname>\tWrites output to 'filename'\n",
};

constexpr Cmd_CommandTexts FREE_INPUT_TEXTS = {
    .help = "Command _free_input_propagation:\n\nusage: _free_input_propagation",
    .usage = "usage: _free_input_propagation [-h] [-m] [-o filename]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -o filename\tOutput the rewritten model on the specified file insetad of on "
             "STDOUT.\n"
             "   -m\t\tAppen the substitution map at the end of the file.\n",
};

constexpr Cmd_CommandTexts PRED_ABS_TEXTS = {
    .help = "Command _predicate_abstraction_simp:\n\nusage: _predicate_abstraction_simp",
    .usage = "usage: _predicate_abstraction_simp [-h]\n"
             "   -h \t\tPrints the command usage.\n",
};

constexpr Cmd_CommandTexts CLUSTERS_TEXTS = {
    .help = "Command _write_pred_clusters_model:\n\nusage: _write_pred_clusters_model",
    .usage = "usage: _write_pred_clusters_model [-h] [-o filename] [-p] [-n number-list] \n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites the clusters report to \"filename\".\n"
             "  -p \t\tPrints the predicates of each cluster.\n"
             "  -n number-list\tReports only the clusters of the comma-separated\n"
             "     \t\tnumbers (no spaces).\n"
             "  -v var-list\tReports only the clusters of the given variables.\n"
             "  -f prefix\tWrites the model of each cluster into \"prefix_N.smv\".\n"
             "  -b \t\tApplies a weak boolean abstraction to the variables\n"
             "     \t\toutside the cluster (requires -f).\n"
             "  -a \t\tApplies an aggressive boolean abstraction to the variables\n"
             "     \t\toutside the cluster (requires -f).\n"
             "  -m mapfile\tWrites the boolean abstraction map of each cluster\n"
             "     \t\tinto \"mapfile_N.map\" (requires -a or -b).\n"
             "  -c prefix\tWrites a test model of each cluster with its predicates\n"
             "     \t\tinto \"prefix_N.smv\".\n",
};

constexpr Cmd_CommandTexts ORDERED_TEXTS = {
    .help = "Command write_ordered_assignments:\n\nusage: write_ordered_assignments",
    .usage = "usage: _write_ordered_assignments [-h] [-o filename] [-l] [-c]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -g \t\tDumps command and data for a gnuplot representation.\n"
             "  -l \t\tPrints the topological sort of the variables.\n"
             "  -m \t\tPrints the adjacency matrix of the variables.\n"
             "  -c \t\tAdds predicate clusters information (Only for dot output)\n"
             "  -o filename\tWrites output to \"filename\".\n",
};

// Simp_init_cmd registers this whole array and Simp_quit_cmd walks it by name, so a row added here
// is both installed and removed. The texts of the range commands come from accessor functions that
// run while this array is initialised; they must return references to objects that outlive the
// table, since just the address is kept.
const Cmd_CommandRow SIMP_COMMANDS[] = {
    {"_extract_ranges", CommandExtractRanges, &extract_ranges_texts(), true, 0},
    {"write_simplified_model_rel", CommandWriteSimplifiedModelExpr, &WRITE_REL_TEXTS, true, 0},
    {"write_simplified_model_func", CommandWriteSimplifiedModelAssign, &WRITE_FUNC_TEXTS, true, 0},
    {"write_range_reduced_model", CommandWriteReducedModel, &write_range_reduced_model_texts(),
     true, 0},
    {"check_ltlspec_simplify", CommandCheckLtlSpecSimpl, &CHECK_LTL_TEXTS, false, 0},
    {"build_simplified_property", CommandSimplifyProperty, &SIMPLIFY_PROP_TEXTS, true, 0},
    {"_normalize_predicate", CommandNormalizePredicate, &NORMALIZE_TEXTS, true, 0},
    {"_free_input_propagation", CommandFreeInputPropagation, &FREE_INPUT_TEXTS, true, 0},
    {"_predicate_abstraction_simp", CommandPredicateAbstractionSimplification, &PRED_ABS_TEXTS,
     true, 0},
    {"_guess_counter_invariants", CommandDetectCounterInvariants, &guess_counter_invariants_texts(),
     true, 0},
    {"_write_pred_clusters_model", CommandWritePredClustersModel, &CLUSTERS_TEXTS, true, 0},
    {"_write_ordered_assignments", CommandWriteOrderedAssignments, &ORDERED_TEXTS, true, 0},
    {"_extract_reachable_values", CommandExtractReachableValues, &extract_reachable_values_texts(),
     true, 0},
};

StreamMgr_ptr streams_of(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}
// Besides messages, this stream is where write_simplified_model_rel, write_simplified_model_func
// and _write_ordered_assignments print their result when -o is not given.
FILE* err_of(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}
FlatHierarchy_ptr flat_hierarchy(TesselEnv_ptr env) {
  // The environment hands back an untyped pointer, so the cast is correct only while the value
  // under this key really is a flat hierarchy. The commands call this after a Compile_check on the
  // flat model or the flattening has passed.
  return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
}

// A property text of a type parsed as a property outside the database;
// null when it does not parse.
Prop_ptr parse_property(TesselEnv_ptr env, const std::string& text, Prop_Type type) {
  // The leading word tells the parser which kind of formula follows. An LTL text such as "G p" is
  // read as "LTLWFF G p" with ";\n" as the tail, and a type that is neither LTL nor CTL, here
  // Prop_Invar, is read as a NEXTWFF.
  const char* prefix = type == Prop_Ltl ? "LTLWFF " : type == Prop_Ctl ? "CTLWFF " : "NEXTWFF ";
  const char* words[] = {"", text.c_str()};
  node_ptr parsed = Nil;
  // The Nil test has to come before car(parsed) below, so a parse that reports success but leaves
  // no node also counts as a failure.
  if (Parser_ReadCmdFromString(env, 2, words, prefix, ";\n", &parsed) != 0 || parsed == Nil)
    return nullptr;
  // The parser wraps the formula in a node for its WFF keyword; car takes off that wrapper, so the
  // property is built on what lies inside it.
  return Prop_create_partial(env, car(parsed), type);
}

// -e, -l, -i and -c: an assumption text, or a property text of its kind;
// false for any other flag.
using PropTexts = std::vector<std::pair<std::string, Prop_Type>>;
bool take_text(int flag, const char* arg, std::vector<std::string>& assumptions, PropTexts& props) {
  // The argument is read just in the four cases whose letters carry a colon in both callers'
  // option strings, so it is set there. An unknown letter and -h both end in the default case, and
  // the false result makes the caller show its usage.
  switch (flag) {
  case 'e':
    assumptions.emplace_back(arg);
    return true;
  case 'l':
    props.emplace_back(arg, Prop_Ltl);
    return true;
  case 'i':
    props.emplace_back(arg, Prop_Invar);
    return true;
  case 'c':
    props.emplace_back(arg, Prop_Ctl);
    return true;
  default:
    return false;
  }
}

// The property of -n (an index) or of a name; null after the message.
Prop_ptr chosen_property(TesselEnv_ptr env, bool by_index, const char* arg) {
  // Both lookups report failure as a negative index. The last line turns that into null, so
  // callers test the pointer and don't see the index.
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  int index = -1;
  if (by_index) {
    index = PropShell_get_prop_index_from_string(dba, arg);
  } else {
    index = PropDbAccessor_prop_parse_name(dba, arg);
    if (index < 0)
      StreamMgr_print_output(TesselEnv_streams(env), "No property named \"%s\"\n", arg);
  }
  return index < 0 ? nullptr : PropDbAccessor_get_prop_at_index(dba, index);
}

// The expression of a parsed WFF (its CONTEXT node).
node_ptr wff_body(node_ptr parsed) {
  // Nil in gives Nil out, so callers can unwrap and test in one step: (e = wff_body(e)) == Nil
  // catches a parser that left no node as well as a wrapper with an empty body.
  return parsed == Nil ? Nil : car(parsed);
}

// The model written with the table's default-class layers.
void write_flat_model(TesselEnv_ptr env, FILE* out, FlatHierarchy_ptr fh) {
  // The symbol table is taken from the hierarchy and not from the environment, because the rewrite
  // commands pass a hierarchy whose table is a separate one that they destroy afterwards.
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  Compile_WriteFlattenModel(env, out, st, SymbTable_get_class_layer_names(st, nullptr),
                            "MODULE main", fh, false);
}

// The map entry "-- lhs := rhs" on one comment line, so that the model it
// follows still reads back.
void print_assignment(TesselEnv_ptr env, FILE* out, node_ptr lhs, node_ptr rhs) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // An EQDEF node is built just so that the printer lays out both sides as one assignment. The
  // printed string belongs to this function: it is copied into line and then freed, and a null
  // result becomes an empty line.
  char* text = sprint_node(TesselEnv_wff_printer(env), NodeMgr_find_node(nm, EQDEF, lhs, rhs));
  std::string line = text == nullptr ? "" : text;
  std::free(text);
  // In SMV a "--" comment ends at the line break, so a long expression that the printer wraps
  // would spill its second line into the model. Turning breaks into spaces keeps the entry behind
  // the single "--" printed below.
  for (char& c : line)
    if (c == '\n') c = ' ';
  std::fprintf(out, "-- %s\n", line.c_str());
}

// The printed name with each double quote escaped.
std::string printed_name(TesselEnv_ptr env, node_ptr n) {
  // The result goes between double quotes in the dot and gnuplot output, where a bare quote would
  // end the label early: a\"b is produced for a\"b's unescaped form. A null string from the
  // printer gives an empty name, and the printer's buffer is freed here.
  char* s = sprint_node(TesselEnv_wff_printer(env), n);
  std::string r;
  for (const char* p = s; p != nullptr && *p != '\0'; ++p) {
    if (*p == '"') r += '\\';
    r += *p;
  }
  std::free(s);
  return r;
}

} // namespace

// Scans the flags, opens the output, turns the texts into nodes and properties, and hands both
// lists to the simplifier. Any text that does not parse ends the command with 1 before a
// simplifier exists.
int CommandWriteSimplifiedModelExpr(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  bool no_defines = false;
  bool no_inlining = false;
  bool no_rewriting = false;
  const char* output = nullptr;
  std::vector<std::string> assumptions;
  PropTexts props;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:e:l:i:c:IDr")) != -1) {
    switch (c) {
    case 'o':
      // Of the flags of this command, -o, -D, -I and -r may be given once and a repeat shows the
      // usage, while -e, -l, -i and -c accumulate in the order given.
      if (output != nullptr) return Cmd_CommandUsage(env, WRITE_REL_TEXTS);
      output = st.optarg;
      break;
    case 'D':
      if (no_defines) return Cmd_CommandUsage(env, WRITE_REL_TEXTS);
      no_defines = true;
      break;
    case 'I':
      if (no_inlining) return Cmd_CommandUsage(env, WRITE_REL_TEXTS);
      no_inlining = true;
      break;
    case 'r':
      if (no_rewriting) return Cmd_CommandUsage(env, WRITE_REL_TEXTS);
      no_rewriting = true;
      break;
    default:
      if (!take_text(c, st.optarg, assumptions, props))
        return Cmd_CommandUsage(env, WRITE_REL_TEXTS);
    }
  }
  FILE* out = err_of(env);
  // The file is opened, and so truncated, before the model check and the parsing. When one of
  // those steps returns 1, an existing file of that name has already been emptied.
  if (output != nullptr) {
    out = std::fopen(output, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", output);
      return 1;
    }
  }
  // Closes the stream just when this command opened it; without -o, out is the shared error
  // stream, which has to stay open for the rest of the session. The exits after this point and
  // before the simplifier runs go through here.
  auto fail = [&] {
    if (output != nullptr) std::fclose(out);
    return 1;
  };
  if (Compile_check_if_flat_model_was_built(env, err_of(env), true) != 0) return fail();
  SymbTable_ptr table = TesselEnv_symb_table(env);
  Olist_ptr assumption_list = Olist_create();
  for (const std::string& text : assumptions) {
    node_ptr e = Nil;
    // The order of the three tests matters: the parse must succeed before the wrapper is taken
    // off, and the type checker must get the bare expression. The assignment inside the condition
    // means that the lines below also see the unwrapped e. Nil is passed as the context, so names
    // are checked at the top level.
    if (Parser_ReadSimpExprFromString(env, text.c_str(), &e) != 0 || (e = wff_body(e)) == Nil ||
        !TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(table), e, Nil)) {
      Olist_destroy(assumption_list);
      return fail();
    }
    StreamMgr_nprint_error(streams_of(env), TesselEnv_wff_printer(env), "Adding invar %N\n", e);
    Olist_append(assumption_list, e);
  }
  Olist_ptr prop_list = Olist_create();
  for (const auto& [text, type] : props) {
    Prop_ptr p = parse_property(env, text, type);
    // From here on two lists exist, so this exit destroys both, whereas the one in the loop above
    // has just the first to give back.
    if (p == nullptr) {
      Olist_destroy(assumption_list);
      Olist_destroy(prop_list);
      return fail();
    }
    if (opt_verbose_level_gt(opts, 0)) {
      Logger_nlog(logger, TesselEnv_wff_printer(env), "Adding property \"%N\"\n", Prop_get_expr(p));
    }
    Olist_append(prop_list, p);
  }
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(logger, "Writing simplified model into file \"%s\"..",
               output != nullptr ? output : "stderr");
    Logger_log(logger, "\n");
  }
  // Despite its name, this call is not given the stream. The text is written by
  // ModelSimplifierExpr_write_simplified_model below, so out has to stay open until that call has
  // returned.
  ModelSimplifierExpr_ptr ms = Simp_write_simplified_model_expr(
      env, assumption_list, prop_list, no_inlining, no_defines, no_rewriting);
  ModelSimplifierExpr_write_simplified_model(ms, out);
  if (output != nullptr) std::fclose(out);
  // The simplifier is cleaned before it is destroyed, and both come after the writing, which still
  // reads it.
  ModelSimplifierExpr_clean(ms);
  ModelSimplifierExpr_destroy(ms);
  return 0;
}

// The first-state optimisation is on unless -d is given, and the DAG treatment is off unless -D is
// given, so the two letters work in opposite directions. Repeating either has no further effect,
// while a second -o shows the usage.
int CommandWriteSimplifiedModelAssign(TesselEnv_ptr env, int argc, char** argv) {
  bool first_state = true;
  bool dag = false;
  const char* output = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:dD")) != -1) {
    switch (c) {
    case 'o':
      if (output != nullptr) return Cmd_CommandUsage(env, WRITE_FUNC_TEXTS);
      output = st.optarg;
      break;
    case 'd':
      first_state = false;
      break;
    case 'D':
      dag = true;
      break;
    default:
      return Cmd_CommandUsage(env, WRITE_FUNC_TEXTS);
    }
  }
  // This check stands before the fopen, so when no flat model has been built an existing output
  // file keeps its contents.
  if (Compile_check_if_flat_model_was_built(env, err_of(env), true) != 0) return 1;
  FILE* out = err_of(env);
  if (output != nullptr) {
    out = std::fopen(output, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", output);
      return 1;
    }
  }
  if (opt_verbose_level_gt(TesselEnv_options(env), 0)) {
    Logger_log(TesselEnv_logger(env), "Writing simplified model into file \"%s\"..",
               output != nullptr ? output : "stderr");
    Logger_log(TesselEnv_logger(env), "\n");
  }
  // The result is held in a variable because the file still has to be closed before the command
  // can return it.
  const int r = ModelSimplifierAssign_SimplifyAndWriteModel(env, TesselEnv_sexp_fsm(env), out,
                                                            first_state, dag);
  if (output != nullptr) std::fclose(out);
  return r;
}

int CommandCheckLtlSpecSimpl(TesselEnv_ptr env, int argc, char** argv) {
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  StreamMgr_ptr streams = streams_of(env);
  std::vector<int> steps;
  Prop_ptr prop = nullptr;
  bool chosen = false;
  // Each return below goes through this lambda. Its argument is evaluated first, so the check or
  // the usage text has finished writing by the time the error stream is flushed.
  auto done = [&](int r) {
    std::fflush(err_of(env));
    return r;
  };
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:p:P:sr")) != -1) {
    switch (c) {
    case 'n':
    case 'p':
    case 'P': {
      // The three flags share one slot: -n 0 -P foo shows the usage. A separate flag records the
      // choice, because a null prop after the scan has its own meaning, that no property was
      // named.
      if (chosen) return done(Cmd_CommandUsage(env, CHECK_LTL_TEXTS));
      chosen = true;
      if (c == 'p') {
        // With -p the property enters the database during the scan, before the remaining flags are
        // looked at, so it stays there even when a later flag ends the command with the usage. A
        // negative index means that it was not added.
        const int index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env),
                                                            st.optarg, Prop_Ltl, Nil);
        prop = index < 0 ? nullptr : PropDbAccessor_get_prop_at_index(dba, index);
      } else {
        prop = chosen_property(env, c == 'n', st.optarg);
      }
      if (prop == nullptr) return done(1);
      break;
    }
    // The steps are kept in the order typed, 1 for -s and 0 for -r, and repeats count: -s -r -s
    // gives {1, 0, 1}.
    case 's':
      steps.push_back(1);
      break;
    case 'r':
      steps.push_back(0);
      break;
    default:
      return done(Cmd_CommandUsage(env, CHECK_LTL_TEXTS));
    }
  }
  // With neither flag the default is one simplification followed by one range reduction. This has
  // to wait until the scan is over, or explicit steps would be added to the default.
  if (steps.empty()) steps = {1, 0};
  if (Compile_check_if_flattening_was_built(env, err_of(env)) != 0) return done(1);
  // Flattening and building the flat model are separate phases. The check above covers the first
  // and reports for itself; this one covers the second and therefore prints its own message.
  if (!cmp_struct_get_build_flat_model(Compile_phases(env))) {
    StreamMgr_print_error(streams, "A flat model needs to be built before. use the "
                                   "\"build_flat_model\" command\n");
    return done(1);
  }
  // Null stands for "no property named" and goes to Simp_check_ltlspec as it is. The type and
  // status tests below read the property, so this case must leave first.
  if (prop == nullptr) return done(Simp_check_ltlspec(env, nullptr, steps));
  // A property added by -p is LTL by construction, but -n and -P can pick one of any kind from the
  // database, so the type is tested here.
  if (Prop_get_type(prop) != Prop_Ltl) {
    StreamMgr_print_error(streams, "Specified spec is not LTL\n");
    return done(1);
  }
  // A property that already has a result is not checked again; the command returns 1 without a
  // message.
  if (Prop_get_status(prop) != Prop_Unchecked) return done(1);
  return done(Simp_check_ltlspec(env, prop, steps));
}

// Collects properties from the database and from the command line into one list, with the database
// ones first whatever the order of the flags, and simplifies them together under the assumptions
// of -e.
int CommandSimplifyProperty(TesselEnv_ptr env, int argc, char** argv) {
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  std::vector<Prop_ptr> props;
  std::vector<std::string> assumptions;
  PropTexts texts;
  bool by_index = false;
  bool all = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "han:N:e:c:l:i:")) != -1) {
    switch (c) {
    case 'a':
      if (by_index) return Cmd_CommandUsage(env, SIMPLIFY_PROP_TEXTS);
      all = true;
      for (int i = 0; i < PropDbAccessor_get_size(dba); ++i)
        props.push_back(PropDbAccessor_get_prop_at_index(dba, i));
      break;
    case 'n':
    case 'N': {
      // Set for -N as well as for -n, despite the name. The tests on it ask whether a database
      // property was picked, by either route.
      by_index = true;
      Prop_ptr p = chosen_property(env, c == 'n', st.optarg);
      if (p == nullptr) return 1;
      props.push_back(p);
      break;
    }
    default:
      if (!take_text(c, st.optarg, assumptions, texts))
        return Cmd_CommandUsage(env, SIMPLIFY_PROP_TEXTS);
    }
  }
  // Assumptions alone are not a request, so -e without a property shows the usage. The flag all is
  // tested rather than the list, so -a on an empty database still goes on.
  if (!all && !by_index && texts.empty()) return Cmd_CommandUsage(env, SIMPLIFY_PROP_TEXTS);
  if (Compile_check_if_flat_model_was_built(env, err_of(env), false) != 0) return 1;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  Olist_ptr assumption_list = Olist_create();
  for (const std::string& text : assumptions) {
    node_ptr e = Nil;
    // It starts as a failure, so if an error leaves the lambda before the assignment, the value
    // still says that nothing was read.
    int r = 1;
    // The parser may raise an error instead of returning a code. ErrorMgr_protect turns that into
    // a nonzero result here, so the list can be destroyed before the command returns; an
    // unprotected error would skip that clean-up.
    if (ErrorMgr_protect(errors,
                         [&] { r = Parser_ReadNextExprFromString(env, text.c_str(), &e); }) != 0 ||
        r != 0 || (e = wff_body(e)) == Nil) {
      Olist_destroy(assumption_list);
      return 1;
    }
    Olist_append(assumption_list, e);
  }
  Olist_ptr prop_list = Olist_create();
  for (Prop_ptr p : props)
    Olist_append(prop_list, p);
  for (const auto& entry : texts) {
    // The lambda below captures both names. Before C++20 a lambda cannot capture structured
    // bindings, which is what they would be if the pair were unpacked in the loop header.
    const auto& text = entry.first;
    const auto type = entry.second;
    Prop_ptr p = nullptr;
    ErrorMgr_protect(errors, [&] { p = parse_property(env, text, type); });
    // A property text that does not parse is skipped and the others still run, unlike a bad
    // assumption, which ends the command: dropping an assumption would change what the remaining
    // properties are simplified under.
    if (p == nullptr) continue;
    if (opt_verbose_level_gt(opts, 0)) {
      Logger_log(logger,
                 type == Prop_Ctl   ? "Simplifying user defined CTL property %s ... "
                 : type == Prop_Ltl ? "Simplifying user defined LTL property %s ... "
                                    : "Simplifying user defined INVARSPEC property %s ... ",
                 text.c_str());
    }
    Olist_append(prop_list, p);
  }
  // With no -e a null pointer is passed instead of an empty list. The property list is passed as
  // it is, even when each text was skipped above and it is empty.
  const int r = Simp_simplify_property(
      env, dba, Olist_is_empty(assumption_list) ? nullptr : assumption_list, prop_list);
  // Both lists are destroyed as soon as the call returns, so Simp_simplify_property must not keep
  // a pointer to either.
  Olist_destroy(assumption_list);
  Olist_destroy(prop_list);
  return r;
}

int CommandNormalizePredicate(TesselEnv_ptr env, int argc, char** argv) {
  bool dag = false;
  bool module = false;
  const char* output = nullptr;
  node_ptr pred = Nil;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hdmo:e:")) != -1) {
    switch (c) {
    case 'd':
      dag = true;
      break;
    case 'm':
      module = true;
      break;
    case 'o':
      output = st.optarg;
      break;
    case 'e': {
      node_ptr e = Nil;
      int r = 1;
      // As in build_simplified_property, the failing start value covers an error raised before the
      // assignment. No list exists yet at this point, so the exit can return directly.
      if (ErrorMgr_protect(TesselEnv_errors(env),
                           [&] { r = Parser_ReadNextExprFromString(env, st.optarg, &e); }) != 0 ||
          r != 0 || (e = wff_body(e)) == Nil)
        return 1;
      // The predicate is normalised during the scan, so a bad -e ends the command before the flat
      // model is checked. When -e is repeated, the last predicate replaces the earlier ones.
      pred = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), e);
      break;
    }
    default:
      return Cmd_CommandUsage(env, NORMALIZE_TEXTS);
    }
  }
  // The predicate is the one mandatory flag. pred is still Nil only if no -e was read, since a
  // failed parse has already returned.
  if (pred == Nil) return Cmd_CommandUsage(env, NORMALIZE_TEXTS);
  if (Compile_check_if_flat_model_was_built(env, err_of(env), false) != 0) return 1;
  // Without -o a null stream is passed on, which leaves the destination to
  // Simp_normalize_predicate and leaves nothing to close here.
  if (output == nullptr) {
    Simp_normalize_predicate(env, TesselEnv_sexp_fsm(env), nullptr, module, dag, pred);
    return 0;
  }
  FILE* f = std::fopen(output, "wt");
  if (f == nullptr) {
    StreamMgr_print_error(streams_of(env), "Error: Can't open file %s for writing.\n", output);
    return 1;
  }
  Simp_normalize_predicate(env, TesselEnv_sexp_fsm(env), f, module, dag, pred);
  std::fclose(f);
  return 0;
}

namespace {

// The flags -o and -m of the two rewrite commands; false after the usage.
bool scan_rewrite_flags(TesselEnv_ptr env, int argc, char** argv, const Cmd_CommandTexts& texts,
                        const char** output, bool* map) {
  // The two results are written just when their flag appears, so the caller must initialise them
  // first, as both callers do with null and false. A repeated -o keeps the last name.
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:m")) != -1) {
    switch (c) {
    case 'o':
      *output = st.optarg;
      break;
    case 'm':
      *map = true;
      break;
    default:
      Cmd_CommandUsage(env, texts);
      return false;
    }
  }
  // Utils_getopt stops at the first word that is not a flag. Anything left over, such as a file
  // name typed without -o, is refused instead of being ignored.
  if (st.optind != argc) {
    Cmd_CommandUsage(env, texts);
    return false;
  }
  return true;
}

} // namespace

int CommandFreeInputPropagation(TesselEnv_ptr env, int argc, char** argv) {
  const char* output = nullptr;
  bool map = false;
  if (!scan_rewrite_flags(env, argc, argv, FREE_INPUT_TEXTS, &output, &map)) return 1;
  if (Compile_check_if_flat_model_was_built(env, err_of(env), true) != 0) return 1;
  FILE* out = StreamMgr_get_output_stream(streams_of(env));
  if (output != nullptr) {
    out = std::fopen(output, "wt");
    if (out == nullptr) {
      StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", output);
      return 1;
    }
  }
  // Stays null unless -m is given; its address doubles as the request to record the substitutions.
  // That is why the loop and the release below are both inside the test on map.
  Set_t records = nullptr;
  FlatHierarchy_ptr r =
      Simp_Abs_fsm_unconstrained_propagation(env, flat_hierarchy(env), map ? &records : nullptr);
  // The model comes first and the map after it as comment lines, so the whole output can be read
  // back as a model.
  write_flat_model(env, out, r);
  if (map) {
    std::fprintf(out, "-- Free Input Propagation rewrites map\n\n");
    for (Set_Iterator_t it = Set_GetFirstIter(records); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      node_ptr rec = Set_GetMember(records, it);
      // A record is a nested pair: its cdr is printed on the left of ":=" and the car of its car
      // on the right. A record ((a . b) . c) gives "-- c := a".
      print_assignment(env, out, cdr(rec), car(car(rec)));
    }
    Simp_Abs_free_replacement_records(env, records);
  }
  if (output != nullptr) std::fclose(out);
  // The rewritten hierarchy has its own symbol table, which is reached through the hierarchy. The
  // pointer is therefore fetched before the hierarchy is destroyed, and the table is destroyed
  // last. The hierarchy in the environment is left alone.
  SymbTable_ptr table = FlatHierarchy_get_symb_table(r);
  FlatHierarchy_destroy(r);
  SymbTable_destroy(table);
  return 0;
}

int CommandPredicateAbstractionSimplification(TesselEnv_ptr env, int argc, char** argv) {
  const char* output = nullptr;
  bool want_map = false;
  if (!scan_rewrite_flags(env, argc, argv, PRED_ABS_TEXTS, &output, &want_map)) return 1;
  if (Compile_check_if_flat_model_was_built(env, err_of(env), true) != 0) return 1;
  // This rewrite is also given the BDD encoding, so besides the flat model the encoding must
  // exist. Both checks come before the fopen, so a failure leaves an existing output file as it
  // was.
  if (Compile_check_if_encoding_was_built(env, err_of(env)) != 0) return 1;
  FILE* out = StreamMgr_get_output_stream(streams_of(env));
  if (output != nullptr) {
    out = std::fopen(output, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", output);
      return 1;
    }
  }
  FlatHierarchy_ptr fh = flat_hierarchy(env);
  // The clusters with their predicates are computed first as input for the rewrite and released
  // right after it, so nothing below may refer to them.
  Set_t pairs = Simp_Abs_get_clusters_and_predicates(env, fh);
  hash_ptr map = nullptr;
  FlatHierarchy_ptr r =
      Simp_Abs_predicate_abstraction_rewrite(env, TesselEnv_fsm_builder(env), fh, pairs,
                                             TesselEnv_bdd_enc(env), want_map ? &map : nullptr);
  Simp_Abs_free_clusters_and_predicates(env, pairs);
  write_flat_model(env, out, r);
  if (want_map) {
    std::fprintf(out, "-- Predicate abstraction rewrites map\n\n");
    st_generator* gen = nullptr;
    void* key = nullptr;
    void* value = nullptr;
    st_foreach_item(map, gen, &key, &value) {
      // The table is printed in the reverse direction: the value is the left side and the key the
      // right side, so an entry from k to v gives "-- v := k".
      print_assignment(env, out, static_cast<node_ptr>(value), static_cast<node_ptr>(key));
    }
    free_assoc(map);
  }
  if (output != nullptr) std::fclose(out);
  SymbTable_ptr table = FlatHierarchy_get_symb_table(r);
  FlatHierarchy_destroy(r);
  SymbTable_destroy(table);
  return 0;
}

namespace {

// The comma-separated numbers of -n as NUMBER nodes; false after the
// message and the usage.
bool parse_numbers(TesselEnv_ptr env, const char* text, Set_t* numbers) {
  StreamMgr_ptr streams = streams_of(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  const char* p = text;
  // Each round reads one number and steps over the comma behind it. For "3,5" the first round
  // stops at the comma and the second at the end. A comma at the very end is accepted, since the
  // loop then finds the end of the text, and an empty text adds nothing.
  while (*p != '\0') {
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would otherwise be taken for an error in this number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // The value is stored as an int. Where long has 64 bits, 3000000000 passes strtol without
    // ERANGE, and the INT_MAX test is what stops it before the cast.
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) {
      StreamMgr_print_error(streams, "\nError: overflow/underflow in argument of option -n.\n\n");
      return false;
    }
    if (v < 0) {
      StreamMgr_print_error(streams, "\nError: option -n cannot take negative numbers: %li\n\n", v);
      return false;
    }
    // The first test catches text without digits, such as "abc" or a leading comma, where strtol
    // does not move. The second catches a number with something stuck to it, such as "3x".
    if (end == p || (*end != ',' && *end != '\0')) {
      StreamMgr_print_error(streams, "\nError: unexpected argument of option -n: %s .\n\n", end);
      return false;
    }
    *numbers = Set_AddMember(
        *numbers, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(static_cast<int>(v)), Nil));
    p = *end == ',' ? end + 1 : end;
  }
  return true;
}

} // namespace

int CommandWritePredClustersModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  const char* output = nullptr;
  const char* model_prefix = nullptr;
  const char* map_prefix = nullptr;
  const char* test_prefix = nullptr;
  bool print_preds = false;
  bool weak = false;
  bool aggressive = false;
  Set_t numbers = nullptr;
  // The common exit for a refused command: prints the message if there is one, releases the number
  // set if -n has created it, and returns the result of the usage call. Returning in another way
  // would leave that set behind.
  auto refuse = [&](const char* message) {
    if (message != nullptr) StreamMgr_print_error(streams, "%s", message);
    if (numbers != nullptr) Set_ReleaseSet(numbers);
    return Cmd_CommandUsage(env, CLUSTERS_TEXTS);
  };
  // The message is built in a local string, which lives until refuse has printed it and returned.
  auto twice = [&](char flag) {
    const std::string m = std::string("\nError: option -") + flag + " is provided twice\n\n";
    return refuse(m.c_str());
  };
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:pn:v:f:bam:c:")) != -1) {
    switch (c) {
    case 'o':
      if (output != nullptr) return refuse(nullptr);
      output = st.optarg;
      break;
    case 'p':
      print_preds = true;
      break;
    case 'n':
      // The set doubles as the mark that -n was seen. It is null without -n, and the cluster call
      // below gets that null in place of a selection.
      if (numbers != nullptr) return twice('n');
      numbers = Set_MakeEmpty();
      if (!parse_numbers(env, st.optarg, &numbers)) return refuse(nullptr);
      break;
    // The letter is in the option string, so that a user who follows the usage text gets this
    // message and not just the usage.
    case 'v':
      return refuse("\nError: option -v is not implemented yet.\n\n");
    case 'f':
      if (model_prefix != nullptr) return twice('f');
      model_prefix = st.optarg;
      break;
    case 'b':
      weak = true;
      break;
    case 'a':
      aggressive = true;
      break;
    case 'm':
      if (map_prefix != nullptr) return twice('m');
      map_prefix = st.optarg;
      break;
    case 'c':
      if (test_prefix != nullptr) return twice('c');
      test_prefix = st.optarg;
      break;
    default:
      return refuse(nullptr);
    }
  }
  if (st.optind != argc) {
    const std::string m =
        std::string("\nError: unexpected argument \"") + argv[st.optind] + "\"\n\n";
    return refuse(m.c_str());
  }
  // These dependencies are tested after the whole scan, so the order of the flags does not matter:
  // -b -f out is as good as -f out -b.
  if ((weak || aggressive) && model_prefix == nullptr)
    return refuse("\nError: option -a and -b require -f\n\n");
  if (map_prefix != nullptr && !weak && !aggressive)
    return refuse("\nError: option -m requires -a or -b\n\n");
  if (Compile_check_if_flattening_was_built(env, err_of(env)) != 0) return refuse(nullptr);
  // Without -o this stays null and is passed on as null; unlike the other writing commands, this
  // one does not fall back to a standard stream.
  FILE* out = nullptr;
  if (output != nullptr) {
    out = std::fopen(output, "w");
    if (out == nullptr) {
      const std::string m = std::string("\nError: unable to open file '") + output + "'.\n\n";
      return refuse(m.c_str());
    }
  }
  FlatHierarchy_ptr fh = flat_hierarchy(env);
  Simp_Abs_compute_clusters_and_write(
      env, FlatHierarchy_get_symb_table(fh), TesselEnv_fsm_builder(env), fh, out, print_preds,
      numbers, nullptr, model_prefix, weak, aggressive, map_prefix, test_prefix);
  if (out != nullptr) std::fclose(out);
  // The call above only borrows the set, which is released here once it has returned.
  if (numbers != nullptr) Set_ReleaseSet(numbers);
  return 0;
}

namespace {

// The variable of an element of the dependency order.
node_ptr element_var(node_ptr e) {
  // The order holds a variable in two forms: x for its current value and NEXT(x) for its next one.
  // Both give x here.
  return node_get_type(e) == NEXT ? car(e) : e;
}

Set_t dependents(hash_ptr edges, node_ptr e) {
  // The table stores its sets as node pointers, hence the cast. An element without outgoing edges
  // may have no entry, so callers must expect null.
  return e == Nil ? nullptr : reinterpret_cast<Set_t>(find_assoc(edges, e));
}

bool in_set(Set_t s, node_ptr e) {
  // A null set counts as empty, so the result of dependents can be passed in without a test.
  return s != nullptr && Set_IsMember(s, e);
}

// The dependency order together with its edge table, which maps an element to the set of elements
// its edges lead to. The struct has no destructor: whoever gets one from ordered must hand it to
// free_order exactly once, and a copy shares the same table.
struct Order {
  std::vector<node_ptr> elements;
  hash_ptr edges = nullptr;
  // The number of each element, from 1.
  int number_of(node_ptr e) const {
    // Elements are compared by address, which works because NodeMgr_find_node gives the same node
    // for the same content. Counting starts at 1, which leaves 0 to say that the node is not in
    // the order.
    for (std::size_t i = 0; i < elements.size(); ++i)
      if (elements[i] == e) return static_cast<int>(i) + 1;
    return 0;
  }
};

Order ordered(FlatHierarchy_ptr fh) {
  Order o;
  // The edge table comes back through the second argument and is kept, while the list is just
  // copied into the vector and destroyed.
  NodeList_ptr list = FlatHierarchy_get_ordered_vars(fh, &o.edges);
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    o.elements.push_back(NodeList_get_elem_at(list, it));
  }
  NodeList_destroy(list);
  return o;
}

void free_order(Order& o) {
  st_generator* gen = nullptr;
  void* key = nullptr;
  void* value = nullptr;
  st_foreach_item(o.edges, gen, &key, &value) {
    // The sets are separate objects that the table merely points to, so they are released before
    // the table that leads to them is freed.
    Set_ReleaseSet(static_cast<Set_t>(value));
  }
  free_assoc(o.edges);
}

void print_dot(TesselEnv_ptr env, FlatHierarchy_ptr fh, bool clusters, FILE* out) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // Node names come from positions in the order: the first element is node1. The edge and cluster
  // loops get the same names from number_of, so the numbering must stay the same in all three.
  Order o = ordered(fh);
  std::fprintf(out, "digraph main {\n");
  for (std::size_t i = 0; i < o.elements.size(); ++i) {
    node_ptr e = o.elements[i];
    node_ptr x = element_var(e);
    // The colour shows the kind of the variable. A symbol that is neither frozen, state nor input
    // has no colour and is treated as an internal error. The label drops NEXT, so x and NEXT(x)
    // read alike and the shape tells them apart: box for next, ellipse for current.
    const char* fill = SymbTable_is_symbol_frozen_var(st, x)  ? "cyan"
                       : SymbTable_is_symbol_state_var(st, x) ? "green"
                       : SymbTable_is_symbol_input_var(st, x) ? "pink"
                                                              : nullptr;
    if (fill == nullptr) error_unreachable_code_at("caldra/shell/simp/simpCmd", __LINE__, __func__);
    std::fprintf(out,
                 "\tnode%d [label=\"%s\", shape=%s, color=black, fillcolor=%s, style=filled];\n",
                 static_cast<int>(i) + 1, printed_name(env, x).c_str(),
                 node_get_type(e) == NEXT ? "box" : "ellipse", fill);
  }
  for (std::size_t i = 0; i < o.elements.size(); ++i) {
    // The arrows run from an element to the members of its set. For elements x, NEXT(x) with
    // NEXT(x) in the set of x, the line is "node1 -> node2".
    Set_t deps = dependents(o.edges, o.elements[i]);
    if (deps == nullptr) continue;
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      std::fprintf(out, "\tnode%d -> node%d;\n", static_cast<int>(i) + 1,
                   o.number_of(Set_GetMember(deps, it)));
  }
  if (clusters) {
    Set_t cs = Simp_Abs_compute_clusters(fh);
    int k = 0;
    for (Set_Iterator_t it = Set_GetFirstIter(cs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      Set_t c = reinterpret_cast<Set_t>(Set_GetMember(cs, it));
      // Graphviz draws a frame around a subgraph only if its name begins with "cluster", so that
      // prefix has to stay.
      std::fprintf(out,
                   "\tsubgraph cluster_%d {\n\t\tlabel=\"cluster %d\";\n\t\tcolor=red;\n\t\t"
                   "fillcolor=gray77;\n\t\tstyle=filled;\n",
                   k, k);
      for (Set_Iterator_t v = Set_GetFirstIter(c); !Set_IsEndIter(v); v = Set_GetNextIter(v)) {
        node_ptr var = Set_GetMember(c, v);
        // Clusters hold plain variables, while the graph may show a variable as current, next or
        // both. Each form is looked up, and one that is not in the order gives 0 and is left out,
        // so no stray node appears.
        for (node_ptr e : {var, NodeMgr_find_node(nm, NEXT, var, Nil)}) {
          const int n = o.number_of(e);
          if (n != 0) std::fprintf(out, "\t\tnode%d;\n", n);
        }
      }
      std::fprintf(out, "\t}\n");
      // The outer set holds the inner ones as plain members, so each is released as soon as it has
      // been printed, and the outer one after the loop.
      Set_ReleaseSet(c);
      ++k;
    }
    Set_ReleaseSet(cs);
  }
  std::fprintf(out, "}\n");
  free_order(o);
}

void print_matrix(TesselEnv_ptr env, FlatHierarchy_ptr fh, FILE* out) {
  Order o = ordered(fh);
  if (!o.elements.empty()) {
    std::fprintf(out, "*** Having a cell with \"1\" means that the row variable has an edge to the "
                      "column variable. \"0\" means no edge ***\n\n");
    // Each name is preceded by a comma, which leaves the corner cell above the row names empty.
    // For x and NEXT(x) with one edge from x to NEXT(x), the output is ",x,x", then "x,0,1", then
    // "x,0,0"; the position tells the two forms apart.
    for (node_ptr e : o.elements)
      std::fprintf(out, ",%s", printed_name(env, element_var(e)).c_str());
    std::fprintf(out, "\n");
    for (node_ptr row : o.elements) {
      std::fprintf(out, "%s,", printed_name(env, element_var(row)).c_str());
      Set_t deps = dependents(o.edges, row);
      for (std::size_t j = 0; j < o.elements.size(); ++j)
        std::fprintf(out, j == 0 ? "%d" : ",%d", in_set(deps, o.elements[j]) ? 1 : 0);
      std::fprintf(out, "\n");
    }
  }
  free_order(o);
}

void print_gnuplot(TesselEnv_ptr env, FlatHierarchy_ptr fh, const char* prefix) {
  // The index of a title is also the number of its data file and the class chosen in the loop
  // below. Classes 0 to 2 concern curr(x), 3 to 5 next(x) and 6 to 8 both; within each group the
  // order is curr(y), next(y), both. Reordering the titles would mislabel the plot.
  static const char* const kTitles[9] = {
      "curr(y) depends on curr(x)",
      "next(y) depends on curr(x)",
      "curr(y) & next(y) depend on curr(x)",
      "curr(y) depends on next(x)",
      "next(y) depends on next(x)",
      "curr(y) & next(y) depend on next(x)",
      "curr(y) depends on curr(x) & next(x)",
      "next(y) depends on curr(x) & next(x)",
      "curr(y) & next(y) depend on curr(x) & next(x)",
  };
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  FILE* err = err_of(env);
  Order o = ordered(fh);
  std::vector<node_ptr> labels;
  // Gives a variable its axis position, from 1. The loop below uses the 0 of an unknown variable
  // to add each one once, so x and NEXT(x) share a single place, that of whichever comes first in
  // the order.
  auto number = [&](node_ptr var) {
    for (std::size_t i = 0; i < labels.size(); ++i)
      if (labels[i] == var) return static_cast<int>(i) + 1;
    return 0;
  };
  for (node_ptr e : o.elements)
    if (number(element_var(e)) == 0) labels.push_back(element_var(e));

  FILE* cmd = err;
  FILE* data[9];
  // The name given to -o is a prefix: "g" gives g.cmd and g0.dat to g8.dat. The plot command below
  // builds the data names from the same base, so both places must change together.
  const std::string base = prefix != nullptr ? prefix : "";
  if (prefix != nullptr) {
    cmd = std::fopen((base + ".cmd").c_str(), "w");
    for (int k = 0; k < 9; ++k)
      data[k] = std::fopen((base + std::to_string(k) + ".dat").c_str(), "w");
  } else {
    std::fprintf(cmd, "-- Gnuplot commands:\n");
    // Without a prefix the commands and all nine data blocks go to the error stream, which is why
    // the closing at the end depends on the prefix.
    for (FILE*& d : data)
      d = err;
  }
  std::fprintf(cmd, "set xtic rotate by -90\n");
  for (const char* axis : {"x", "y"}) {
    // The blank tic at 0 and the range up to one past the last label leave a margin around the
    // points. With labels x and y, the tics are at 0, 1 and 2 and the range is [0:3].
    std::fprintf(cmd, "set %stics (\" \" 0, ", axis);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      std::fprintf(cmd, "\"%s\" %d %s", printed_name(env, labels[i]).c_str(),
                   static_cast<int>(i) + 1, i + 1 < labels.size() ? ", " : "");
    }
    std::fprintf(cmd, ")\n");
  }
  std::fprintf(cmd, "set xrange [0:%d]\n", static_cast<int>(labels.size()) + 1);
  std::fprintf(cmd, "set yrange [0:%d]\n", static_cast<int>(labels.size()) + 1);
  std::fprintf(cmd, "set key outside above\n");
  std::fprintf(cmd, "plot ");
  for (int k = 0; k < 9; ++k) {
    std::fprintf(cmd, "\"%s%d.dat\" title '%s'%s", base.c_str(), k, kTitles[k],
                 k < 8 ? ", " : "\n");
  }

  std::vector<std::pair<int, int>> classes[9];
  for (node_ptr e : o.elements) {
    node_ptr x = element_var(e);
    // The set a holds what the current value of x leads to and b what its next value leads to.
    // Together they give, for each y met in either, the four facts from which the class is chosen.
    Set_t a = dependents(o.edges, x);
    Set_t b = dependents(o.edges, NodeMgr_find_node(nm, NEXT, x, Nil));
    std::vector<node_ptr> members;
    for (Set_t s : {a, b}) {
      if (s == nullptr) continue;
      for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        node_ptr m = Set_GetMember(s, it);
        bool seen = false;
        // Joins a and b without repeats, so that an element reached from both x and NEXT(x) is
        // looked at once for this x.
        for (node_ptr q : members)
          seen = seen || q == m;
        if (!seen) members.push_back(m);
      }
    }
    for (node_ptr m : members) {
      node_ptr y = element_var(m);
      node_ptr ny = NodeMgr_find_node(nm, NEXT, y, Nil);
      const bool ya = in_set(a, y);
      const bool na = in_set(a, ny);
      const bool yb = in_set(b, y);
      const bool nb = in_set(b, ny);
      int k = -1;
      // Edges from curr(x) alone. If just y is in a the class is 0, if just NEXT(y) is in it the
      // class is 1, and both give 2.
      if (!yb && !nb) {
        k = ya && na ? 2 : ya ? 0 : na ? 1 : -1;
      } else if (!ya && !na) {
        // Edges from next(x) alone. The last case needs no test: the branch above has excluded
        // that yb and nb are both false, so when yb is false nb must be true, which gives class 4.
        k = yb && nb ? 5 : yb ? 3 : 4;
      } else if (ya && nb) {
        // Edges from both forms of x. The tests run from the widest class down, so with all four
        // facts true the result is 8 and not 7 or 6, whose conditions also hold.
        k = 8;
      } else if (na && nb) {
        k = 7;
      } else if (ya && yb) {
        k = 6;
      }
      if (k < 0) error_unreachable_code_at("caldra/shell/simp/simpCmd", __LINE__, __func__);
      // The point has x across and y up, in axis positions. If x is label 1 and y label 3, an edge
      // between them adds the line "1 3" to its class.
      classes[k].push_back({number(x), number(y)});
    }
  }
  for (int k = 0; k < 9; ++k) {
    // With everything on one stream, this title line is what separates the nine blocks; with a
    // prefix, each block has a file of its own.
    if (prefix == nullptr) std::fprintf(err, "-- %s\n", kTitles[k]);
    for (const auto& [px, py] : classes[k])
      std::fprintf(data[k], "%d %d\n", px, py);
  }
  std::fflush(cmd);
  if (prefix != nullptr) {
    std::fclose(cmd);
    for (FILE* d : data)
      if (d != nullptr) std::fclose(d);
  }
  free_order(o);
}

} // namespace

int CommandWriteOrderedAssignments(TesselEnv_ptr env, int argc, char** argv) {
  // Holds the letter of -l, -c or -m, which exclude one another, and 0 for the plain dot graph.
  // The letter c asks for the same graph with clusters added.
  char mode = 0;
  bool gnuplot = false;
  const char* output = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:lcmg")) != -1) {
    switch (c) {
    case 'l':
    case 'c':
    case 'm':
      if (mode != 0) return Cmd_CommandUsage(env, ORDERED_TEXTS);
      mode = static_cast<char>(c);
      break;
    case 'g':
      gnuplot = true;
      break;
    case 'o':
      if (output != nullptr) return Cmd_CommandUsage(env, ORDERED_TEXTS);
      output = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, ORDERED_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, ORDERED_TEXTS);
  if (Compile_check_if_flattening_was_built(env, err_of(env)) != 0) return 1;
  FILE* out = err_of(env);
  // With -g the -o text is a prefix for several files that print_gnuplot opens for itself, so no
  // single file is opened here under that name.
  const bool to_file = output != nullptr && !gnuplot;
  if (to_file) {
    out = std::fopen(output, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\" for writing\n", output);
      return 1;
    }
  }
  FlatHierarchy_ptr fh = flat_hierarchy(env);
  if (mode == 'l') {
    Order o = ordered(fh);
    for (std::size_t i = 0; i < o.elements.size(); ++i) {
      if (i > 0) std::fprintf(out, " -> ");
      // Prints the element itself and not element_var, so here, unlike in the matrix and the graph
      // labels, the NEXT form stays visible in the text.
      print_node(TesselEnv_wff_printer(env), out, o.elements[i]);
    }
    std::fprintf(out, "\n");
    free_order(o);
  } else if (mode == 'm') {
    print_matrix(env, fh, out);
  } else if (gnuplot) {
    print_gnuplot(env, fh, output);
    // Returns at once, since print_gnuplot has already flushed its command stream and closed the
    // files that it opened.
    return 0;
  } else {
    print_dot(env, fh, mode == 'c', out);
  }
  std::fflush(out);
  if (to_file) std::fclose(out);
  return 0;
}

void Simp_init_cmd(TesselEnv_ptr env) {
  // The table holds pointers to the names, functions and texts, so it is a namespace-scope array
  // that exists as long as the program.
  Cmd_CommandAddTable(env, SIMP_COMMANDS);
}

bool Simp_quit_cmd(TesselEnv_ptr env) {
  // Walks the same rows that were registered, so the two calls cannot drift apart. The results of
  // the single removals are not looked at, and the answer is true in each case.
  for (const Cmd_CommandRow& row : SIMP_COMMANDS)
    Cmd_CommandRemove(env, row.name);
  return true;
}
