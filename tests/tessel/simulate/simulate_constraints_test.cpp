// Constraint texts to BDDs: what each caller's setting accepts, the messages
// of the refusals, and the BDD of an accepted text.
#include "../fsm/bdd_model_fixture.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/simulate/simulate.h"

#include <string>

namespace {

// The model offers one name of each kind the texts use: state variables, an array, a submodule
// instance, a frozen variable, an input and a define. The mod 4 keeps next(x) within 0..3, so 3 is
// followed by 0.
const char* const kModel = "MODULE sub\n"
                           "VAR c : boolean;\n"
                           "MODULE main\n"
                           "VAR x : 0..3; b : boolean; a : array 0..1 of boolean; s : sub;\n"
                           "FROZENVAR f : boolean;\n"
                           "IVAR i : boolean;\n"
                           "DEFINE d := x > 1;\n"
                           "ASSIGN next(x) := (x + 1) mod 4;\n";

// Tests search for these strings inside the error text, so other messages may stand around them.
// kSimple is expected both for text that does not parse, such as "x = ", and for a next() that the
// caller did not allow.
const char* const kSimple = "Parsing error: constraints must be \"simple expressions\".\n";
const char* const kInputs = "Parsing error: constraints cannot contain input variables.\n";

class SimulateConstraintsTest : public BddModelTest {
protected:
  void SetUp() override {
    m = machine(kModel);
    // A fatal failure in SetUp keeps the test body from running, so the tests use m without
    // checking it again.
    ASSERT_NE(m, nullptr);
  }
  std::unique_ptr<test_support::ModelMachine> m;
};

TEST_F(SimulateConstraintsTest, AcceptsOrRefusesByTheCallersSetting) {
  struct Row {
    const char* text;
    bool allow_nexts, allow_inputs;
    const char* expected; // null: accepted; "": refused by the type checker
  };
  // Equal texts under different flags show that the setting decides: "x = 1 & i" is refused with
  // allow_inputs false and accepted with it true. In "next(b) | i" the next state is allowed, so
  // the input alone causes the refusal.
  const Row rows[] = {
      {"x = 1 & b", false, false, nullptr},
      {"f -> x < 2", false, false, nullptr},
      {"x = 1 & i", false, false, kInputs},
      {"x = 1 & i", false, true, nullptr},
      {"next(x) = 2", false, true, kSimple},
      {"next(x) = 2 & i", true, true, nullptr},
      {"next(b) | i", true, false, kInputs},
      {"x = ", false, false, kSimple},
      {"x = 1 ; b", false, false, kSimple},
      {"x = TRUE", true, true, ""},
      {"z = 1", true, true, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    bdd_ptr c = nullptr;
    // A refused text still gives 0 here: the reader returns null normally. Only an error that
    // leaves the call early, as for "x + 1" further down, makes protect return nonzero.
    ASSERT_EQ(0, protect([&] {
                c = simulate_get_constraints_from_string(env, r.text, m->enc, r.allow_nexts,
                                                         r.allow_inputs);
              }));
    // Reading the error text also empties it, so each row sees only its own messages. The copy
    // serves the checks and their failure output.
    const std::string err = errors_text();
    if (r.expected == nullptr) {
      ASSERT_NE(c, nullptr) << err;
      // The reference comes from evaluating the same text through the fixture. Equal functions
      // share one BDD node within a manager, so comparing pointers is enough. The holder releases
      // the reference, while c has to be freed by hand.
      BddHeld want(m->dd, m->eval(expr(r.text)));
      EXPECT_EQ(c, want.get());
      bdd_free(m->dd, c);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(c, nullptr);
      if (r.expected[0] != '\0') {
        EXPECT_NE(err.find(r.expected), std::string::npos) << err;
      } else {
        // A type error must say something, but not the simple-expression message. That tells "x =
        // TRUE", which parses but has the wrong types, from "x = ", which does not parse.
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(err.find(kSimple), std::string::npos) << err;
      }
    }
  }
}

// Any Boolean combination of comparisons and Boolean variables is read part
// by part: the BDD and the refusals of the whole expression (the types of
// every part before the input variables, before the next states), and the
// connectives leave nothing in the node manager once the parts were read.
TEST_F(SimulateConstraintsTest, BooleanCombinationsOfComparisonsKeepOnlyTheirComparisons) {
  struct Row {
    const char* text;
    const char* expected; // null: accepted; "": refused by the type checker
  };
  // Rows with several faults pin down which one is reported. "i = TRUE | next(x) = 2 | b = z" has
  // an input, a next state and an unknown name, and the unknown name is expected although it comes
  // last. In "b -> next(x) = 2 | i" the input is expected although next comes first.
  const Row rows[] = {
      {"!(x = 1 | x = 2)", nullptr},
      {"x = 1 -> !(x != 2 & x < 3)", nullptr},
      {"(x = 1 xor x < 3) | (x = 2 xnor x > 0)", nullptr},
      {"x = 1 <-> !!!(x >= 2)", nullptr},
      {"TRUE & !(x = 3) | FALSE", nullptr},
      {"x = 0 | b", nullptr},
      {"!b & (x = 1 | !f)", nullptr},
      {"(a[0] xor s.c) -> !(a[1] <-> x = 2)", nullptr},
      {"d | b", nullptr},
      {"b | x = 1 & !s.c", nullptr},
      {"x = 1 | z = 1", ""},
      {"b | x", ""},
      {"b & s", ""},
      {"!(x = 1) | i = TRUE", kInputs},
      {"x = 1 | !i", kInputs},
      {"i | z = 1", "undefined identifier 'z'"},
      {"i = TRUE | next(x) = 2 | b = z", "undefined identifier 'z'"},
      {"b -> next(x) = 2 | i", kInputs},
      {"x = 1 -> next(x) = 2", kSimple},
      {"b & next(b)", kSimple},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    bdd_ptr c = nullptr;
    ASSERT_EQ(0, protect([&] {
                c = simulate_get_constraints_from_string(env, r.text, m->enc, false, false);
              }));
    const std::string err = errors_text();
    if (r.expected == nullptr) {
      ASSERT_NE(c, nullptr) << err;
      BddHeld want(m->dd, m->eval(expr(r.text)));
      EXPECT_EQ(c, want.get());
      bdd_free(m->dd, c);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(c, nullptr);
      if (r.expected[0] != '\0')
        EXPECT_NE(err.find(r.expected), std::string::npos) << err;
      else
        EXPECT_FALSE(err.empty());
    }
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // These two texts read every part used in the measured loop once: x = 1, x = 2, b, f, a[0], a[1]
  // and s.c. Whatever nodes the parts themselves keep thus exist before the count is taken.
  for (const char* text : {"x = 1 | x = 2", "b & f & a[0] & a[1] & s.c"}) {
    bdd_ptr first = simulate_get_constraints_from_string(env, text, m->enc, false, false);
    ASSERT_NE(first, nullptr) << text;
    bdd_free(m->dd, first);
  }
  const std::uint64_t before = NodeMgr_get_shared_count(nodes);
  // Only parts already read may appear here. A text with, say, x = 3 would bring in a new
  // comparison, and an unchanged count could no longer be expected.
  for (const char* text :
       {"!(x = 2 -> x = 1)", "(x = 1 xor x = 2) <-> !(x = 2)", "!!!!!!!!(x = 1 & x = 2 | x = 1)",
        "x = 1 | b", "!b -> (a[0] xor !s.c)", "(b <-> !f) | !(x = 2 & a[1])"}) {
    bdd_ptr c = simulate_get_constraints_from_string(env, text, m->enc, false, false);
    ASSERT_NE(c, nullptr) << text;
    bdd_free(m->dd, c);
  }
  EXPECT_EQ(NodeMgr_get_shared_count(nodes), before);
}

TEST_F(SimulateConstraintsTest, NonBooleanConstraintEndsTheCommand) {
  // The call can be left before the assignment in the lambda happens, so c needs a defined value
  // for the null check below.
  bdd_ptr c = nullptr;
  EXPECT_NE(0, protect([&] {
              c = simulate_get_constraints_from_string(env, "x + 1", m->enc, false, false);
            }));
  EXPECT_EQ(c, nullptr);
  const std::string err = errors_text();
  EXPECT_NE(err.find(kSimple), std::string::npos) << err;
  EXPECT_NE(err.find("Type System Violation"), std::string::npos) << err;
  // The recovery points are balanced: a later constraint still works.
  ASSERT_EQ(0, protect([&] {
              c = simulate_get_constraints_from_string(env, "b", m->enc, false, false);
            }));
  ASSERT_NE(c, nullptr);
  bdd_free(m->dd, c);
}

// The text fails to parse on purpose, so the option has to keep its value on the failing path too.
TEST_F(SimulateConstraintsTest, InputFileIsKept) {
  OptsHandler_set_option_value(opts, "input_file", "model.smv");
  bdd_ptr c = simulate_get_constraints_from_string(env, "x = ", m->enc, false, false);
  EXPECT_EQ(c, nullptr);
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "input_file"), "model.smv");
}

// The diagnosed reading prints nothing: an accepted text gives the BDD the
// printing reading gives, a refused one its reasons as data, a type error
// worded as the simple-expression compiler words the whole text (each atom
// of a combination checked once), a value that meets a failure by the
// failure's message. The printing reading of the same text still prints.
TEST_F(SimulateConstraintsTest, TheDiagnosedReadingGivesTheBddOrTheReasonsAsData) {
  struct Row {
    const char* text;
    bool allow_nexts, allow_inputs;
    // null: accepted; "=": the reasons of Compile_compile_simpwff_diagnosed
    const char* expected;
  };
  // Rows marked "=" fail in syntax, in types or by a next state that is not allowed, and take
  // their wording from the whole-text compiler. The other refusals have their literal message
  // here. "z = 1 | z = 1" repeats a faulty atom, to show that the repetition does not change the
  // reasons.
  const Row rows[] = {
      {"x = 1 & b", false, false, nullptr},
      {"(a[0] xor s.c) -> !(a[1] <-> x = 2)", false, false, nullptr},
      {"d | b", false, false, nullptr},
      {"x = 1 & i", false, true, nullptr},
      {"next(x) = 2 & i", true, true, nullptr},
      {"x = 1 & i", false, false, "constraints cannot contain input variables"},
      {"next(b) | i", true, false, "constraints cannot contain input variables"},
      {"next(x) = 2", false, true, "="},
      {"x = ", false, false, "="},
      {"z = 1", false, false, "="},
      {"z = 1 & x = TRUE", false, false, "="},
      {"z = 1 | z = 1", false, false, "="},
      {"x = 1 & 5", false, false, "="},
      {"b | x", false, false, "="},
      {"x + 1", false, false, "not a Boolean expression"},
      {"x / 0 = 1", false, false, "Division by zero"},
      {"x = 1 | x mod 0 = 1", false, true, "Division by zero"},
      {"x in 3..1", false, false, "the expression cannot be evaluated"},
  };
  // The reference compiler resolves names in the symbol table of the same encoding, so both
  // readings see the same declarations.
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(m->enc));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // One of the two fields carries the answer: an accepted text has a BDD and no diagnostics, a
    // refused one has a null BDD and at least one diagnostic.
    Simulate_Constraint c;
    ASSERT_EQ(0, protect([&] {
                c = simulate_get_constraints_diagnosed(env, r.text, m->enc, r.allow_nexts,
                                                       r.allow_inputs);
              }));
    EXPECT_EQ(errors_text(), "");
    if (r.expected == nullptr) {
      ASSERT_NE(c.bdd, nullptr);
      EXPECT_TRUE(c.diagnostics.empty());
      BddHeld want(m->dd, m->eval(expr(r.text)));
      EXPECT_EQ(c.bdd, want.get());
      bdd_free(m->dd, c.bdd);
      continue;
    }
    EXPECT_EQ(c.bdd, nullptr);
    ASSERT_FALSE(c.diagnostics.empty());
    if (std::string(r.expected) == "=") {
      Compile_Diagnostics whole;
      // The reference call must itself refuse the text, shown by Nil. The two lists are then
      // compared whole, including the number of reasons and their order.
      EXPECT_EQ(Compile_compile_simpwff_diagnosed(env, st, r.text, &whole), Nil);
      EXPECT_EQ(c.diagnostics, whole);
    } else {
      // The list must hold exactly this one message, a stricter check than the searches in the
      // printed text above.
      EXPECT_EQ(c.diagnostics, Compile_Diagnostics{r.expected});
    }
    // Checked before the printing reading runs, so the messages found afterwards can only come
    // from that reading.
    EXPECT_EQ(errors_text(), "");
    bdd_ptr printed = nullptr;
    // The result of protect is left unchecked because both outcomes fit: most refusals return
    // null, while a text like "x + 1" leaves the call early. In both cases printed stays null.
    protect([&] {
      printed =
          simulate_get_constraints_from_string(env, r.text, m->enc, r.allow_nexts, r.allow_inputs);
    });
    EXPECT_EQ(printed, nullptr);
    EXPECT_NE(errors_text(), "");
  }
}

} // namespace
