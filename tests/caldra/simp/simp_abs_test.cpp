// The abstraction rewriters on small models: free-input propagation, the
// clusters of the model's predicates, weak and aggressive Boolean
// abstraction, predicate abstraction, the simplified LTL check and the
// command group's registration.
#include "caldra/core/simp/simp.h"
#include "caldra/core/simp/simpAbs.h"

#include "caldra/shell/simp/simpCmd.h"

#include "fsm/simp_fsm_fixture.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/shell/cmd/cmd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// These tests run the rewriters on the flat hierarchy kept in the environment. A test builds a
// small model from text, calls a rewriter directly or through a shell command, and examines the
// result as written model text, printed expressions or symbol table contents. Rewriters that
// return a hierarchy with a table of its own leave both to the caller, so a test fetches the table
// first and then destroys the hierarchy and the table. Printed output is collected between calls
// of printed(), which is also called just to drop earlier output before a step whose messages
// matter.
class SimpAbsTest : public SimpFsmTest {
public:
  // Set in the constructor, which gtest runs before SetUp, so the flag is in place for any set-up
  // that reads it.
  SimpAbsTest() { extended_commands = true; }
  // Looked up afresh on each call, because a reset followed by a build replaces the hierarchy and
  // a stored pointer would go stale.
  FlatHierarchy_ptr fh() {
    return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  }
  // Builds DOT(Nil, name), the flattened name of a variable of main. The node manager returns the
  // same node for the same content, so the result can serve as a key in sets and assignment
  // lookups.
  node_ptr var(const char* name) {
    node_ptr a = NodeMgr_find_node(
        nm(), ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), name)), Nil);
    return NodeMgr_find_node(nm(), DOT, Nil, a);
  }
  // The hierarchy written as a flat model with its table's layers.
  std::string model_of(FlatHierarchy_ptr h) {
    // The table comes from the hierarchy and not from the environment, since a rewrite may declare
    // its fresh variables only in the result's own table.
    SymbTable_ptr t = FlatHierarchy_get_symb_table(h);
    return written([&](FILE* f) {
      Compile_WriteFlattenModel(env, f, t, SymbTable_get_class_layer_names(t, nullptr),
                                "MODULE main", h, false);
    });
  }
};

// An expression may be replaced when its input can drive it to any value, whatever the other
// operand is. With 4-bit words x + i wraps modulo 16, so for x = 9 the result 2 is reached with i
// = 9. In contrast c & p can't become TRUE while c is FALSE. An input used twice stays because it
// ties two expressions together: next(x) - x equals next(y) - y, which two independent variables
// would lose.
TEST_F(SimpAbsTest, FreeInputPropagationReplacesWhatCanTakeAnyValue) {
  const struct {
    const char* what;
    const char* decls;
    const char* body;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } rows[] = {
      {"a word sum with an input used once",
       "IVAR i : unsigned word[4];\nVAR x : unsigned word[4];\n",
       "ASSIGN next(x) := x + i;\n",
       {"next(x) := __UP_", "__UP_", ": unsigned word[4];"},
       {"x + i", "i : unsigned word[4]"}},
      {"a range sum stays",
       "IVAR i : 0..7;\nVAR x : 0..7;\n",
       "ASSIGN next(x) := (x + i) mod 8;\n",
       {"(x + i) mod 8"},
       {"__UP_"}},
      {"an input used twice stays",
       "IVAR i : unsigned word[4];\nVAR x : unsigned word[4]; y : unsigned word[4];\n",
       "ASSIGN next(x) := x + i; next(y) := y + i;\n",
       {"next(x) := x + i", "next(y) := y + i"},
       {"__UP_"}},
      {"AND of a free input and a state variable stays",
       "IVAR p : boolean;\nVAR b : boolean; c : boolean;\n",
       "ASSIGN next(b) := c & p; next(c) := !c;\n",
       {"c & p"},
       {"__UP_"}},
      {"AND of two free inputs",
       "IVAR p : boolean; q : boolean;\nVAR b : boolean;\n",
       "ASSIGN next(b) := p & q;\n",
       {"next(b) := __UP_", ": boolean;"},
       {"p & q"}},
      {"EQUAL of a free word input and a state variable",
       "IVAR i : unsigned word[4];\nVAR b : boolean; x : unsigned word[4];\n",
       "ASSIGN next(b) := i = x; next(x) := x;\n",
       {"next(b) := __UP_"},
       {"i = x"}},
      {"no inputs",
       "VAR x : unsigned word[4];\nDEFINE d := x + 0ud4_1;\n",
       "ASSIGN next(x) := d;\nINVARSPEC x != 0ud4_3\n",
       {"next(x) := x + 0ud4_1"},
       {"__UP_", "DEFINE"}},
  };
  for (const auto& row : rows) {
    // Drops the model of the previous row, so that each row is built and rewritten on its own.
    Cmd_CommandExecute(env, "reset");
    build(std::string("MODULE main\n") + row.decls + row.body);
    SymbTable_ptr before = st();
    // The layer list and the table pointer are taken before the rewrite, to show afterwards that
    // the fresh variables did not end up in the environment's table.
    const auto layers_before = layers();
    Set_t records = nullptr;
    FlatHierarchy_ptr r = Simp_Abs_fsm_unconstrained_propagation(env, fh(), &records);
    const std::string text = model_of(r);
    for (const char* p : row.present)
      EXPECT_NE(text.find(p), std::string::npos) << row.what << ": " << p << "\n" << text;
    for (const char* a : row.absent)
      EXPECT_EQ(text.find(a), std::string::npos) << row.what << ": " << a << "\n" << text;
    // The result's table has no DEFINE; the input model is left as it was.
    SymbTable_ptr t = FlatHierarchy_get_symb_table(r);
    // With no DEFINE left, uses of a define must have been expanded: in the last row next(x) := d
    // has to read next(x) := x + 0ud4_1.
    EXPECT_EQ(SymbTable_get_defines_num(t), 0) << row.what;
    EXPECT_EQ(layers(), layers_before) << row.what;
    EXPECT_EQ(st(), before);
    for (Set_Iterator_t it = Set_GetFirstIter(records); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      // The fresh variable is the car of the car of a record. rfind with position 0 matches only
      // at the start of the text, so the result 0 means that the name begins with the prefix.
      EXPECT_EQ(wff(car(car(Set_GetMember(records, it)))).rfind("__UP_", 0), 0u) << row.what;
    }
    // The records belong to the caller once the rewriter has filled them in, and have their own
    // release function.
    Simp_Abs_free_replacement_records(env, records);
    FlatHierarchy_destroy(r);
    SymbTable_destroy(t);
    printed();
  }
}

// Here e is the input that would be replaced, but its type is an enumeration. The rewriter must
// print its warning and leave the expression without a fresh variable. It is also called with a
// null record pointer, for a caller that does not want the records.
TEST_F(SimpAbsTest, FreeEnumerationStaysWithAWarning) {
  build("MODULE main\nIVAR p : boolean; e : {r, g};\nVAR s : {r, g};\n"
        "ASSIGN next(s) := case p : e; TRUE : r; esac;\n");
  // Drops the output of the build, so that the warning found below can only come from the rewrite.
  printed();
  FlatHierarchy_ptr r = Simp_Abs_fsm_unconstrained_propagation(env, fh(), nullptr);
  EXPECT_NE(printed().find("WARNING: unable to substitute enumeratives values!\n"),
            std::string::npos);
  const std::string text = model_of(r);
  EXPECT_EQ(text.find("__UP_"), std::string::npos) << text;
  SymbTable_ptr t = FlatHierarchy_get_symb_table(r);
  FlatHierarchy_destroy(r);
  SymbTable_destroy(t);
}

// x < y and y = z share y, which gives the cluster xyz, while w != 2 gives w alone. The variable b
// occurs only in an equality of Booleans and is in no cluster. The comparison also fixes the order
// in which the clusters are iterated.
TEST_F(SimpAbsTest, ClustersJoinTheVariablesOfSharedPredicates) {
  build("MODULE main\nVAR x : 0..3; y : 0..3; z : 0..3; b : boolean; w : 0..3;\n"
        "INVAR x < y\nINVAR y = z\nTRANS next(b) = !b\nINVAR w != 2\n");
  Set_t clusters = Simp_Abs_compute_clusters(fh());
  std::vector<std::string> seen;
  for (Set_Iterator_t it = Set_GetFirstIter(clusters); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    // The members of the outer set are sets themselves, stored as node pointers, hence the cast.
    Set_t c = reinterpret_cast<Set_t>(Set_GetMember(clusters, it));
    std::string members;
    // Probing the names in a fixed order makes the string independent of the order inside the
    // cluster.
    for (const char* v : {"x", "y", "z", "b", "w"})
      if (Set_IsMember(c, var(v))) members += v;
    seen.push_back(members);
    // Releasing the outer set does not release the inner ones, so each is released here.
    Set_ReleaseSet(c);
  }
  Set_ReleaseSet(clusters);
  EXPECT_EQ(seen, (std::vector<std::string>{"xyz", "w"}));
}

// b and c are kept and x is not, so x > 0ud4_0 must give way to a fresh variable. The prefix of
// that variable tells the two modes apart. Only the weak mode is required to leave the conjunction
// with c standing.
TEST_F(SimpAbsTest, BooleanAbstractionWeakAndAggressive) {
  build("MODULE main\nVAR b : boolean; c : boolean; x : unsigned word[4];\n"
        "ASSIGN next(b) := x > 0ud4_0 & c; next(c) := c; next(x) := x;\n");
  Set_t kept = Set_MakeEmpty();
  kept = Set_AddMember(kept, var("b"));
  kept = Set_AddMember(kept, var("c"));
  const struct {
    bool aggressive;
    const char* prefix;
  } rows[] = {{false, "__BA_"}, {true, "__AA_"}};
  for (const auto& row : rows) {
    // The rewriter writes its report to this stream. The loop does not look at it, and the
    // temporary file disappears when it is closed.
    FILE* map = std::tmpfile();
    FlatHierarchy_ptr r = Simp_Abs_boolean_abstract(env, fh(), kept, row.aggressive, map);
    std::fclose(map);
    // Assignments are looked up by their left-hand side, here the node NEXT(b).
    node_ptr next_b = FlatHierarchy_lookup_assign(r, NodeMgr_find_node(nm(), NEXT, var("b"), Nil));
    const std::string rhs = wff(next_b);
    EXPECT_NE(rhs.find(row.prefix), std::string::npos) << rhs;
    EXPECT_EQ(rhs.find("x > "), std::string::npos) << rhs;
    if (!row.aggressive) {
      EXPECT_NE(rhs.find(" & c"), std::string::npos) << rhs;
    }
    // A single Boolean variable is never abstracted.
    EXPECT_EQ(wff(FlatHierarchy_lookup_assign(r, NodeMgr_find_node(nm(), NEXT, var("c"), Nil))),
              "c");
    SymbTable_ptr t = FlatHierarchy_get_symb_table(r);
    FlatHierarchy_destroy(r);
    SymbTable_destroy(t);
  }
  // Nothing to abstract when every variable is kept.
  kept = Set_AddMember(kept, var("x"));
  // The whole text is compared, so any further line written to the stream would fail the test.
  const std::string text = written([&](FILE* f) {
    FlatHierarchy_ptr r = Simp_Abs_boolean_abstract(env, fh(), kept, false, f);
    SymbTable_ptr t = FlatHierarchy_get_symb_table(r);
    FlatHierarchy_destroy(r);
    SymbTable_destroy(t);
  });
  EXPECT_EQ(text, "-- No boolean abstraction performed\n");
  Set_ReleaseSet(kept);
}

// Predicate abstraction declares its "PA_" variables in a layer of the
// environment's table for the image computation; the layer goes again when
// the rewrite ends, so that later encodings and writers see the user's
// model only.
TEST_F(SimpAbsTest, PredicateAbstractionLeavesNoLayerInTheEnvironmentsTable) {
  build("MODULE main\nIVAR i : unsigned word[4]; j : unsigned word[4];\nVAR b : boolean;\n"
        "ASSIGN next(b) := i = 0ud4_1 | j < 0ud4_3;\nLTLSPEC G F b\n");
  const auto before = layers();
  // The class list is compared as well as the layers, because the model writer takes its layers
  // from that list, as model_of does.
  const int classes_before = array_n(SymbTable_get_class_layer_names(st(), nullptr));
  // The pairs are read by the rewrite, so they are freed only after it, and with their own
  // function.
  Set_t pairs = Simp_Abs_get_clusters_and_predicates(env, fh());
  hash_ptr map = nullptr;
  FlatHierarchy_ptr r = Simp_Abs_predicate_abstraction_rewrite(
      env, TesselEnv_fsm_builder(env), fh(), pairs, TesselEnv_bdd_enc(env), &map);
  Simp_Abs_free_clusters_and_predicates(env, pairs);
  EXPECT_EQ(layers(), before);
  EXPECT_FALSE(SymbTable_has_layer(st(), "Predicate_Abstraction"));
  EXPECT_EQ(array_n(SymbTable_get_class_layer_names(st(), nullptr)), classes_before);
  // The result keeps the layer in its own table, and maps each predicate
  // to a fresh variable.
  SymbTable_ptr t = FlatHierarchy_get_symb_table(r);
  EXPECT_TRUE(SymbTable_has_layer(t, "Predicate_Abstraction"));
  int mapped = 0;
  st_generator* gen = nullptr;
  void* key = nullptr;
  void* value = nullptr;
  st_foreach_item(map, gen, &key, &value) {
    EXPECT_EQ(wff(static_cast<node_ptr>(value)).rfind("PA_", 0), 0u);
    // The fresh variable may be known to the result's table only; if it were declared here, it
    // would have leaked into the user's model.
    EXPECT_FALSE(SymbTable_is_symbol_declared(st(), static_cast<node_ptr>(value)));
    ++mapped;
  }
  // One entry for each of the two predicates, i = 0ud4_1 and j < 0ud4_3.
  EXPECT_EQ(mapped, 2);
  free_assoc(map);
  FlatHierarchy_destroy(r);
  SymbTable_destroy(t);
  // The environment's model still builds and checks.
  EXPECT_EQ(Cmd_CommandExecute(env, "check_ltlspec"), 0) << printed();
}

// The variables standing for predicates over inputs are inputs: as state
// variables they would split the initial state by the predicate's value,
// and EX b & EX !b, true of the original, would fail.
TEST_F(SimpAbsTest, PredicateAbstractionKeepsBranchingVerdicts) {
  // From the single initial state b = FALSE, the input i = 1 leads to b = TRUE and the other seven
  // values lead to b = FALSE. So EX b & EX !b holds and AX b does not, and the rewritten model
  // must give one true and one false verdict as well.
  const char* model = "MODULE main\nIVAR i : unsigned word[3];\nVAR b : boolean;\n"
                      "ASSIGN init(b) := FALSE; next(b) := i = 0ud3_1;\n"
                      "CTLSPEC EX b & EX !b\nCTLSPEC AX b\n";
  // A writable array, because mkstemp replaces the X characters in place.
  char path[] = "/tmp/wardex_paXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The descriptor is not needed: the command gets the path through -o and opens the file itself.
  close(fd);
  build(model);
  ASSERT_EQ(
      Cmd_CommandExecute(env, (std::string("_predicate_abstraction_simp -o ") + path).c_str()), 0)
      << printed();
  std::string rewritten;
  {
    FILE* f = std::fopen(path, "r");
    // The character is held in an int, so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(f)) != EOF;)
      rewritten += static_cast<char>(c);
    std::fclose(f);
  }
  std::remove(path);
  // Without this check the test would also pass if the command wrote the model unchanged, since
  // the verdicts would then agree trivially.
  EXPECT_EQ(rewritten.find("i = 0ud3_1"), std::string::npos) << rewritten;
  // Removes the original model and its properties, so the verdicts below are those of the
  // rewritten text.
  Cmd_CommandExecute(env, "reset");
  build(rewritten);
  ASSERT_EQ(Cmd_CommandExecute(env, "check_ctlspec"), 0);
  const std::string verdicts = printed();
  EXPECT_NE(verdicts.find("(EX b & EX !b)  is true"), std::string::npos) << verdicts;
  EXPECT_NE(verdicts.find("AX b  is false"), std::string::npos) << verdicts;
}

// Frozen variables keep their init assignments through the expansion.
TEST_F(SimpAbsTest, ExpansionKeepsFrozenVariablesInitAssignments) {
  build("MODULE main\nFROZENVAR f : boolean;\nVAR b : boolean;\n"
        "ASSIGN init(f) := TRUE; next(b) := f;\n");
  // The expanded hierarchy works on the environment's table, so only the hierarchy is destroyed at
  // the end.
  FlatHierarchy_ptr e = simp_expand_hierarcy(fh());
  EXPECT_EQ(wff(FlatHierarchy_lookup_assign(e, NodeMgr_find_node(nm(), SMALLINIT, var("f"), Nil))),
            "TRUE");
  FlatHierarchy_destroy(e);
}

// An empty list of steps leaves nothing to simplify, so the check must use the existing machine
// and not replace it. x runs through 0, 1, 2, 3 and back to 0, so x = 3 recurs forever and G F x =
// 3 is true.
TEST_F(SimpAbsTest, SimplifiedCheckWithoutStepsUsesTheEnvironmentsMachine) {
  build("MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
        "LTLSPEC G F x = 3\nCTLSPEC AG x < 4\n");
  SexpFsm_ptr mine = fsm();
  EXPECT_EQ(Simp_check_ltlspec(env, nullptr, {}), 0);
  printed();
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // The CTL property has index 0 although it is written after the LTL one. It must stay unchecked,
  // as only LTL properties are to be handled.
  EXPECT_EQ(Prop_get_status(PropDbAccessor_get_prop_at_index(dba, 0)), Prop_Unchecked);
  EXPECT_EQ(Prop_get_status(PropDbAccessor_get_prop_at_index(dba, 1)), Prop_True);
  EXPECT_EQ(fsm(), mine);
  EXPECT_EQ(Cmd_CommandExecute(env, "check_ltlspec"), 0) << printed();
}

// The rows run in order in one environment, and some depend on earlier ones. The first
// check_ltlspec_simplify -P l0 settles the property; the same command again finds it already
// decided, prints nothing and returns 1. Property 0 is l0 and property 1 is the invariant s0,
// which is why -n 1 is refused as not LTL.
TEST_F(SimpAbsTest, CommandResultsAndMessages) {
  build(
      "MODULE main\nIVAR i : unsigned word[4];\nVAR x : unsigned word[4]; y : 0..3; b : boolean;\n"
      "ASSIGN init(y) := 0; next(y) := (y + 1) mod 4; next(x) := x + i; next(b) := y = 2;\n"
      "LTLSPEC NAME l0 := G F y = 3\nINVARSPEC NAME s0 := y < 4\n");
  const struct {
    const char* command;
    int status;
    const char* says; // a part of what it prints; "" for nothing at all
  } rows[] = {
      {"write_simplified_model_rel -D -D", 1, "usage: write_simplified_model_rel"},
      {"write_simplified_model_rel -I -I", 1, "usage: write_simplified_model_rel"},
      {"write_simplified_model_rel -e \"y = 1\"", 0, "Adding invar y = 1\n"},
      {"write_simplified_model_func -o a -o b", 1, "usage: write_simplified_model_func"},
      {"build_simplified_property -e \"y = 1\"", 1, "usage: build_simplified_property"},
      {"build_simplified_property -n 0 -a", 1, "usage: build_simplified_property"},
      {"build_simplified_property -N nothere", 1, "No property named \"nothere\"\n"},
      {"check_ltlspec_simplify -n 0 -P l0", 1, "usage: check_ltlspec_simplify"},
      {"check_ltlspec_simplify -n 1", 1, "Specified spec is not LTL\n"},
      {"check_ltlspec_simplify -P l0", 0, "is true"},
      {"check_ltlspec_simplify -P l0", 1, ""},
      {"_normalize_predicate -d", 1, "usage: _normalize_predicate"},
      {"_normalize_predicate -e \"y < 2 & b\"", 0, "(y < 2 & b);\n"},
      {"_free_input_propagation stray", 1, "usage: _free_input_propagation"},
      {"_write_pred_clusters_model -f p -f q", 1, "\nError: option -f is provided twice\n\n"},
      {"_write_pred_clusters_model -m m -f p", 1, "\nError: option -m requires -a or -b\n\n"},
      {"_write_pred_clusters_model -n 1x", 1, "unexpected argument of option -n: x .\n"},
      {"_write_pred_clusters_model extra", 1, "\nError: unexpected argument \"extra\"\n\n"},
      {"_write_ordered_assignments -c -l", 1, "usage: _write_ordered_assignments"},
      {"_write_ordered_assignments -g -l", 0, " -> "},
  };
  printed();
  for (const auto& row : rows) {
    EXPECT_EQ(Cmd_CommandExecute(env, row.command), row.status) << row.command;
    const std::string said = printed();
    // The empty string needs its own branch, because find("") succeeds on any text and would
    // accept unwanted output.
    if (*row.says == '\0') {
      EXPECT_EQ(said, "") << row.command;
    } else {
      EXPECT_NE(said.find(row.says), std::string::npos) << row.command << "\n" << said;
    }
  }
}

TEST_F(SimpAbsTest, AfterTheQuitNoneOfTheCommandsIsKnown) {
  const char* names[] = {
      "write_simplified_model_rel",  "write_simplified_model_func", "check_ltlspec_simplify",
      "build_simplified_property",   "_normalize_predicate",        "_free_input_propagation",
      "_predicate_abstraction_simp", "_write_pred_clusters_model",  "_write_ordered_assignments"};
  // Checked before the quit, so that a command that was never registered can't pass as one that
  // was removed.
  for (const char* n : names)
    EXPECT_TRUE(Cmd_CommandDefined(env, n)) << n;
  EXPECT_TRUE(Simp_quit_cmd(env));
  for (const char* n : names)
    EXPECT_FALSE(Cmd_CommandDefined(env, n)) << n;
  // Registers the commands again, which leaves the environment as the test found it.
  Simp_init_cmd(env);
}

TEST_F(SimpAbsTest, EveryDotOutputIsAcceptedByDot) {
  // A non-zero status also covers a missing program, in which case the test is skipped and not
  // failed.
  if (std::system("dot -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no dot";
  // The name "q.x" holds a dot and quotes, which a dot file accepts only when they are quoted or
  // escaped properly. The model also has an input, a frozen variable and an invariant, so that
  // different kinds of variables reach the output.
  build("MODULE main\nIVAR i : 0..3;\nVAR \"q.x\" : 0..3; y : 0..3; f : boolean;\nFROZENVAR g : "
        "boolean;\n"
        "ASSIGN next(\"q.x\") := (y + i) mod 4; next(y) := \"q.x\"; init(g) := TRUE;\n"
        "next(f) := g & y < 2;\nINVAR \"q.x\" < 3 | y = 1\n");
  char path[] = "/tmp/wardex_dotXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // Both forms of the graph go to the same path, one after the other, and each is parsed before
  // the next overwrites it.
  for (const char* flags : {"", "-c"}) {
    const std::string cmd = std::string("_write_ordered_assignments ") + flags + " -o " + path;
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << printed();
    // Only the exit status counts: dot returns non-zero on a syntax error, and the drawing itself
    // is thrown away.
    EXPECT_EQ(std::system((std::string("dot -Tsvg ") + path + " > /dev/null 2>&1").c_str()), 0)
        << flags;
  }
  std::remove(path);
}

} // namespace
