// The automata commands over the model and the hybrid-automaton records.
#include "caldra/shell/automata/automataCmd.h"

#include "caldra/core/automata/AutomataTest.h"
#include "caldra/core/automata/HybridAutomaton.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// A file opened by a command, closed on every way out.
struct OwnedFile {
  // Null until open succeeds. Handlers test it to tell whether an output file was asked for, and
  // otherwise fall back on the output stream.
  FILE* f = nullptr;
  // Handlers rely on this for their early returns, which close nothing by hand. An object must not
  // be copied, since both holders would then close the same stream.
  ~OwnedFile() {
    if (f != nullptr) std::fclose(f);
  }
  // Opens the file; false after printing the message (a format naming it).
  bool open(TesselEnv_ptr env, const char* path, const char* mode, const char* refusal) {
    // Meant for one call per object: a second call would overwrite the pointer without closing the
    // first stream.
    f = std::fopen(path, mode);
    // The refusal text is used as a format with the path as its only argument, so it must hold
    // exactly one %s.
    if (f == nullptr) StreamMgr_print_error(TesselEnv_streams(env), refusal, path);
    return f != nullptr;
  }
};

// A macro rather than a constant, because the texts below join it to neighbouring string literals,
// which the language does only for literals.
#define H_LINE "  -h \t\t Prints the command usage.\n"

// These texts are filled by position: the help text comes first and the usage text second.
// Swapping them would still compile.
const Cmd_CommandTexts READ_SMV_AUTOMATON = {
    "Command read_smv_automaton: builds the automaton of the model read\n",
    "usage: read_smv_automaton [-h] [-p]" H_LINE "  -p \t\t Prints the generated automaton\n"};
const Cmd_CommandTexts TEST_HYBRID = {"Command _automata_test_hybrid: hybrid automata self-test\n",
                                      "usage: _automata_test_hybrid [-h]\n" H_LINE};

const Cmd_CommandTexts GENERATE_TEST = {
    "Command automata_generate_test: writes SERE automaton tests from patterns\n",
    "usage: automata_generate_test [-h] -i <fname>  -p <serefile> [-o <fname> | -d "
    "<out_dir-name>]\n" H_LINE "  -i <fname>\t Patterns file name.\n"
    "  -p <serefile>\t File containing sere formulas.\n"
    "  -o <fname>\t Output file for generated tests.\n"
    "  -d <out_dir-name>\t Output directory for tests. This option split every generated sere in "
    "a separated file..\n"};

// The letters here are matched by hand with the getopt string of CommandAutomataPerformsTest, and
// the value names with the lists it passes to lookup.
const Cmd_CommandTexts PERFORMS_TEST = {
    "Command automata_performs_test: runs SERE automaton tests\n",
    "usage: automata_performs_test [-h] -i <fname>  -p <fname> [-t <type>] [-l <label_type>] [-e "
    "<test_type>] [-k] [-c] [-s] [-a] [-o <fname>] [-z]\n" H_LINE
    "  -i <fname>\t Read test patterns from fname.\n"
    "  -p <fname>\t Read formulas associated to pattern from fname.\n"
    "  -t <algo_type>\t Read the type of algorithm to use. Allowed values are heuristic, alphabet "
    "and transitions.\n"
    "  -l <label_type>\t Read the label type to use. Allowed values are BDD.\n"
    "  -k \t\t Keep the type of automaton during operations.\n"
    "  -c \t\t Keep the complete flag information.\n"
    "  -s \t\t Memoize suppor set in automaton location.\n"
    "  -n \t\t Minimize automaton during construction.\n"
    "  -r <minim_algo>\t Choose the algorithm used for minimization. Allowed values are: "
    "BISIMULATION.\n"
    "  -a \t\t Use length abstraction.\n"
    "  -e <test_type>\t Choose the type of test to perform Allowed values are: AUT_EMPTY | "
    "SUGAR_EMPTY | CROSS_EMPTY | CROSS_TEST .\n"
    "  -o <fname>\t Output file for test results.\n"
    "  -z \t\t Rewrite input sere"};

const Cmd_CommandTexts PRINT_AUTOMATON = {
    "Command automata_print_automaton: prints the automata of a SERE\n",
    "usage: automata_print_automaton [-h] -p <sere>  [-o <out_file_name>]\n" H_LINE
    "  -p <sere>\t Sere formula to convert to  automaton.\n"
    "  -o <out_file_name>\t Prints the automaton on  out_file_name .\n\n"};

// The rows leave out the last member of Cmd_CommandRow, which is therefore zero-initialized. The
// names are written again in Automata_quit_cmd, so a new row needs a removal there too.
const Cmd_CommandRow automata_commands[] = {
    {"automata_print_automaton", CommandAutomataPrintAutomaton, &PRINT_AUTOMATON, true},
    {"automata_performs_test", CommandAutomataPerformsTest, &PERFORMS_TEST, true},
    {"automata_generate_test", CommandAutomataGenerateTest, &GENERATE_TEST, true},
    {"read_smv_automaton", CommandReadSmvAutomaton, &READ_SMV_AUTOMATON, true},
    {"_automata_test_hybrid", CommandAutomataTestHybrid, &TEST_HYBRID, true},
};

} // namespace

namespace {

// The index of the value in the table, or -1.
int lookup(const char* value, std::initializer_list<const char*> names) {
  // The position in the list is the code handed on to the manager or the test run, so reordering a
  // caller's list changes what a name selects. "transitions" in {"alphabet", "transitions",
  // "heuristic"} gives 1.
  int i = 0;
  for (const char* n : names) {
    // The match is exact and case-sensitive, so "bdd" does not find "BDD". The value must not be
    // null; callers test for a missing option before they call.
    if (std::strcmp(value, n) == 0) return i;
    ++i;
  }
  return -1;
}

} // namespace

// Converts one SERE and prints the result, to the file of -o when given and else to the shell's
// output stream.
int CommandAutomataPrintAutomaton(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char *sere = nullptr, *out = nullptr;
  bool minimize = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hp:o:n")) != -1) {
    switch (c) {
    case 'p':
      // A repeated option simply replaces the earlier value here, so the last -p counts.
      sere = st.optarg;
      break;
    case 'o':
      out = st.optarg;
      break;
    case 'n':
      minimize = true;
      break;
    default:
      return Cmd_CommandUsage(env, PRINT_AUTOMATON);
    }
  }
  if (sere == nullptr) {
    StreamMgr_print_error(streams, "No sere formula was specified.\n");
    return Cmd_CommandUsage(env, PRINT_AUTOMATON);
  }
  // Declared outside the if so that the stream stays open until the printing below is done.
  OwnedFile output;
  if (out != nullptr) {
    if (!output.open(env, out, "w", "Unable to open output file \"%s\".\n")) return 1;
  }
  // The automaton construction needs the BDD encoder, so the command stops here when the
  // environment has none yet.
  if (TesselEnv_bdd_enc(env) == nullptr) {
    StreamMgr_print_error(
        streams, "The variables must be built before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  // The shell's output stream is only borrowed. It is chosen in the argument and never stored in
  // the OwnedFile, whose destructor would close it.
  AutomataTestRun_print_automaton(
      env, sere, minimize, output.f != nullptr ? output.f : StreamMgr_get_output_stream(streams));
  return 0;
}

// Validates everything before running: files first, then the encoder, then the names of the types.
// The manager is configured only after all names are known to be good. The final 0 says that the
// run took place; its findings go to the output, not into the return value.
int CommandAutomataPerformsTest(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Null stands for an option that was not given. The later code depends on this to choose between
  // a default, an error and leaving a manager setting alone.
  const char *in = nullptr, *formulas = nullptr, *out = nullptr, *algo = nullptr, *label = nullptr,
             *test = nullptr, *reduction = nullptr;
  bool keep_type = false, keep_complete = false, support = false, minimize = false, length = false,
       rewrite = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hi:p:t:l:kcsnr:ae:o:z")) != -1) {
    switch (c) {
    case 'i':
      in = st.optarg;
      break;
    case 'p':
      formulas = st.optarg;
      break;
    case 't':
      algo = st.optarg;
      break;
    case 'l':
      label = st.optarg;
      break;
    case 'k':
      keep_type = true;
      break;
    case 'c':
      keep_complete = true;
      break;
    case 's':
      support = true;
      break;
    case 'n':
      minimize = true;
      break;
    case 'r':
      reduction = st.optarg;
      break;
    case 'a':
      length = true;
      break;
    case 'e':
      test = st.optarg;
      break;
    case 'o':
      out = st.optarg;
      break;
    case 'z':
      rewrite = true;
      break;
    default:
      return Cmd_CommandUsage(env, PERFORMS_TEST);
    }
  }
  if (st.optind < argc) return Cmd_CommandUsage(env, PERFORMS_TEST);
  if (in == nullptr) {
    StreamMgr_print_error(streams, "The sere input file must be specified.\n");
    return 1;
  }
  // All three close on every return below, so a failure to open the second file still closes the
  // first.
  OwnedFile patterns, mapping, output;
  if (!patterns.open(env, in, "r", "Unable to open sere file \"%s\".\n")) return 1;
  if (formulas == nullptr) {
    StreamMgr_print_error(streams, "The formula input file must be specified.\n");
    return 1;
  }
  if (!mapping.open(env, formulas, "r", "Unable to open formulas file \"%s\".\n")) return 1;
  if (out != nullptr) {
    // Append mode lets the results of several runs gather in one file, whereas the print command
    // opens its file with "w" and replaces the contents.
    if (!output.open(env, out, "a", "Unable to open output file \"%s\".\n")) return 1;
  }
  if (TesselEnv_bdd_enc(env) == nullptr) {
    StreamMgr_print_error(
        streams, "The variables must be built before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  AutomataManager_ptr manager = AutomataManager_create(env);
  // Placed directly after the creation so that the returns for unknown names below also destroy
  // the manager. Being declared after the files, it is destroyed before they are closed.
  struct Release {
    AutomataManager_ptr m;
    ~Release() { AutomataManager_destroy(m); }
  } release{manager};
  // A missing -t yields 0, the same number as "alphabet"; the setter further down tells them apart
  // by looking at the option pointer. "heuristic" gives 2, and an unknown name gives -1 and is
  // refused.
  const int algo_type =
      algo == nullptr ? 0 : lookup(algo, {"alphabet", "transitions", "heuristic"});
  if (algo_type < 0) {
    StreamMgr_print_error(streams, "Unknown algorithm type \"%s\".\n", algo);
    return 1;
  }
  // Works like the algorithm type: 0 for a missing option or "BDD", 1 for "HYBRID", -1 for other
  // names.
  const int label_type = label == nullptr ? 0 : lookup(label, {"BDD", "HYBRID"});
  if (label_type < 0) {
    StreamMgr_print_error(streams, "Unknown label type \"%s\".\n", label);
    return 1;
  }
  // The kind of test has no default, and the null check must precede lookup, which passes its
  // argument straight to strcmp.
  if (test == nullptr) {
    StreamMgr_print_error(streams, "The type of test to perform must be specified!\n");
    return 1;
  }
  // The index is handed to the test run as it is, so "AUT_EMPTY" is 0 and "CROSS_TEST" is 3.
  const int test_type = lookup(test, {"AUT_EMPTY", "SUGAR_EMPTY", "CROSS_EMPTY", "CROSS_TEST"});
  if (test_type < 0) {
    StreamMgr_print_error(streams, "The type of test %s is not valid!\n", test);
    return 1;
  }
  // Here 0 is a true default: without -r the manager is still told to use the first entry,
  // "BISIMULATION".
  const int reduction_type =
      reduction == nullptr ? 0 : lookup(reduction, {"BISIMULATION", "BRZOZOWSKI"});
  if (reduction_type < 0) {
    StreamMgr_print_error(streams, "The type of minimization algorithm %s is not valid!\n",
                          reduction);
    return 1;
  }
  // Algorithm and label type are set only when their option was given, so that otherwise the
  // manager keeps the values it was created with. The settings that follow are written in every
  // run, and an absent flag writes false.
  if (algo != nullptr) AutomataManager_set_algorithm_type(manager, algo_type);
  if (label != nullptr) AutomataManager_set_label_type(manager, label_type);
  AutomataManager_set_reduction_algo_type(manager, reduction_type);
  AutomataManager_set_keep_automaton_type(manager, keep_type);
  AutomataManager_set_keep_complete(manager, keep_complete);
  AutomataManager_set_keep_support_set_in_location(manager, support);
  AutomataManager_set_minimize_automaton(manager, minimize);
  AutomataManager_set_use_length_abstraction(manager, length);
  FILE* dest = output.f != nullptr ? output.f : StreamMgr_get_output_stream(TesselEnv_streams(env));
  // The streams are lent for the duration of the call; the OwnedFile objects close them when the
  // handler returns.
  AutomataTestRun_check_correctness(env, patterns.f, mapping.f, dest, rewrite, manager, test_type);
  return 0;
}

// Reads patterns and SERE formulas and writes the generated tests to one file (-o) or to a
// directory (-d).
int CommandAutomataGenerateTest(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char *in = nullptr, *seres = nullptr, *out = nullptr, *dir = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hi:p:o:d:")) != -1) {
    switch (c) {
    case 'i':
      in = st.optarg;
      break;
    case 'p':
      seres = st.optarg;
      break;
    case 'o':
      out = st.optarg;
      break;
    case 'd':
      dir = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, GENERATE_TEST);
    }
  }
  if (in == nullptr) {
    StreamMgr_print_error(streams, "A pattern input file must be specified.\n");
    return 1;
  }
  // The inputs are opened one at a time, each after the check for its option, so the message
  // printed belongs to the first thing that is missing.
  OwnedFile patterns, formulas, output;
  if (!patterns.open(env, in, "r", "Unable to open pattern file \"%s\".\n")) return 1;
  if (seres == nullptr) {
    StreamMgr_print_error(streams, "A sere input file must be specified.\n");
    return 1;
  }
  if (!formulas.open(env, seres, "r", "Unable to open sere file \"%s\".\n")) return 1;
  // The two destinations exclude each other. This check and the next one leave exactly one of them
  // set from here on.
  if (out != nullptr && dir != nullptr) {
    StreamMgr_print_error(streams, "You cannot specify an output file name and an output "
                                   "directory at the same time!\n");
    return 1;
  }
  if (out == nullptr && dir == nullptr) return 1;
  if (out != nullptr) {
    if (!output.open(env, out, "w", "Unable to open output file \"%s\".\n")) return 1;
  }
  AutomataTestGenerator_ptr g = AutomataTestGenerator_create();
  struct Release {
    AutomataTestGenerator_ptr g;
    ~Release() { AutomataTestGenerator_destroy(g); }
  } release{g};
  // With -d the output stream is null and the last argument is true; with -o the stream is open,
  // dir is null and the argument is false.
  AutomataTestGenerator_generate(env, patterns.f, formulas.f, output.f, dir, dir != nullptr);
  return 0;
}

// Brings the model to the encoded phase if need be, builds its automaton and optionally prints it
// in dot form. The automaton exists only during this call and is not stored in the environment.
int CommandReadSmvAutomaton(TesselEnv_ptr env, int argc, char** argv) {
  bool print = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hp")) != -1) {
    // The only letters are h and p, so everything that is not p, including an unknown option,
    // leads to the usage.
    if (c != 'p') return Cmd_CommandUsage(env, READ_SMV_AUTOMATON);
    print = true;
  }
  if (st.optind < argc) return Cmd_CommandUsage(env, READ_SMV_AUTOMATON);
  // The missing phases are run through the ordinary commands, in the order read, flatten, encode,
  // as each works on the result of the one before. Thanks to the && a command runs only when its
  // flag is unset: for a model already flattened, only encode_variables is executed. A failing
  // command ends the handler with 1.
  if (!cmp_struct_get_read_model(Compile_phases(env)) && Cmd_CommandExecute(env, "read_model") != 0)
    return 1;
  if (!cmp_struct_get_flatten_hrc(Compile_phases(env)) &&
      Cmd_CommandExecute(env, "flatten_hierarchy") != 0)
    return 1;
  // The labels are BDDs over the model's encoding.
  if (!cmp_struct_get_encode_variables(Compile_phases(env)) &&
      Cmd_CommandExecute(env, "encode_variables") != 0)
    return 1;
  // Fetched after the phases above, because the flat hierarchy comes out of the flattening step.
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  AutomataManager_ptr manager = AutomataManager_create(env);
  // Starts as null so that the guard below has a defined value to test before the builder has
  // returned.
  Automaton_ptr a = nullptr;
  // Holds the address of the automaton pointer, not its value, because the guard is set up before
  // the automaton is built. On exit the automaton goes first and the manager it was built with
  // second.
  struct Release {
    AutomataManager_ptr m;
    Automaton_ptr* a;
    ~Release() {
      if (*a != nullptr) Automaton_destroy(*a);
      AutomataManager_destroy(m);
    }
  } release{manager, &a};
  a = automata_builder_build_from_smv(manager, fh, TesselEnv_symb_table(env));
  if (print)
    AbstractAutomaton_print_dot(ABSTRACT_AUTOMATON(a), env,
                                StreamMgr_get_output_stream(TesselEnv_streams(env)));
  return 0;
}

// Exercises the record functions once each or more on fixed symbols. No result is compared with an
// expected one: the test succeeds when all calls complete.
int CommandAutomataTestHybrid(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // One call is enough, since any option at all, known or not, ends in the usage text.
  if (Utils_getopt(&st, argc, argv, "h") != -1) return Cmd_CommandUsage(env, TEST_HYBRID);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  HybridAutomaton_ptr h = HybridAutomaton_create(env);
  // The records are exercised on a table of their own: the model's table
  // (which may already have its "model" layer) is left as it was.
  SymbTable_ptr table = SymbTable_create(env);
  // The table is attached before any variable or define is declared on the automaton.
  HybridAutomaton_set_symb_table(h, table);
  // A private table makes it possible to use the layer name "model" without clashing with the
  // layer of a model that is loaded.
  SymbLayer_ptr layer = SymbTable_create_layer(table, "model", SYMB_LAYER_POS_DEFAULT);
  HybridAutomaton_set_name(h, NodeMgr_find_node(nm, DOT, Nil, sym_intern(env, "p1")));
  HybridAutomaton_add_param_binding(h, sym_intern(env, "formal"), sym_intern(env, "actual"));
  HybridAutomaton_set_event(h, sym_intern(env, "e1"));
  AutomataHybridInitLoc_ptr init = AutomataHybridInitLoc_create(1);
  // The same location object is first added to the automaton and then marked as initial. It is not
  // freed separately in this function.
  AbstractAutomaton_add_location(h, init);
  HybridAutomaton_add_initial_location(h, init);
  auto boolean = [&] { return SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil); };
  HybridAutomaton_declare_var(h, sym_intern(env, "var"), boolean(), 0, nullptr);
  HybridAutomaton_declare_var(h, sym_intern(env, "ivar"), boolean(), 2, nullptr);
  HybridAutomaton_declare_var(h, sym_intern(env, "frozenvar"), boolean(), 1, nullptr);
  // The body of the define is the symbol "var", which the declarations above have already
  // introduced.
  HybridAutomaton_declare_define(h, sym_intern(env, "d"), Nil, sym_intern(env, "var"), nullptr);
  // The teardown runs against the setup: the layer leaves the table, then the automaton goes, and
  // the table is destroyed last because the automaton was given a pointer to it.
  SymbTable_remove_layer(table, layer);
  HybridAutomaton_destroy(h);
  SymbTable_destroy(table);
  return 0;
}

void Automata_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, automata_commands);
}

// Removes the names one by one and ignores the results, so one that is already gone does not keep
// the others registered. The return value is true in every case.
bool Automata_quit_cmd(TesselEnv_ptr env) {
  Cmd_CommandRemove(env, "automata_print_automaton");
  Cmd_CommandRemove(env, "automata_performs_test");
  Cmd_CommandRemove(env, "automata_generate_test");
  Cmd_CommandRemove(env, "read_smv_automaton");
  Cmd_CommandRemove(env, "_automata_test_hybrid");
  return true;
}
