// Printing BDDs as the values of the model's symbols: single assignments
// with and without changes only, listings of states, inputs and
// state-input pairs in the engine's cube order, the listing limit, word
// values, and the models of a relation.
#include "../fsm/bdd_model_fixture.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using test_support::ModelMachine;

// An output stream whose text the test reads.
class Captured {
public:
  // open_memstream stores the addresses of buf_ and len_, and out is built from file_, so the
  // members have to stay declared in this order: pointer and length first, then the file, then the
  // stream.
  Captured() : file_(open_memstream(&buf_, &len_)), out(OStream_create(file_)) {}
  ~Captured() {
    // The buffer belongs to the caller of open_memstream and may still be moved by the final
    // flush, so it is freed after the close, not before.
    OStream_destroy(out); // closes the file
    std::free(buf_);
  }
  // A copy would share the buffer and free it twice, while the stream kept writing through the
  // addresses of the first object.
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  std::string text() {
    // buf_ and len_ are brought up to date by a flush or a close, so without this line the text
    // could be short or the pointer stale. The string is a copy because later writes may move the
    // buffer.
    std::fflush(file_);
    std::string t(buf_, len_);
    return t;
  }

private:
  char* buf_ = nullptr;
  std::size_t len_ = 0;
  FILE* file_;

public:
  OStream_ptr out;
};

class BddEncPrintTest : public BddModelTest {};

// x has three values in two bits, so one value has two codes. The DEFINE gives the listings a
// value that is computed from the state instead of being stored in it.
const char* const kTwoVars = "MODULE main\nIVAR go : boolean;\nVAR x : 0..2; y : boolean;\n"
                             "DEFINE both := x = 2 & y;\n"
                             "ASSIGN init(x) := 0; next(x) := go ? (x + 1) mod 3 : x;\n"
                             "init(y) := FALSE; next(y) := !y;\n";

TEST_F(BddEncPrintTest, OneStateAtATimeWithAndWithoutChangesOnly) {
  std::unique_ptr<ModelMachine> m = machine(kTwoVars);
  ASSERT_NE(m, nullptr);
  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, name("x"));
  NodeList_append(symbols, name("y"));
  bdd_ptr s1 = m->eval(expr("x = 1 & !y")), s2 = m->eval(expr("x = 1 & y")),
          none = bdd_false(m->dd);
  Captured c;
  BddEnc_print_bdd_begin(m->enc, symbols, true);
  // The empty set prints FALSE and counts as no assignment. It also leaves the remembered values
  // alone: s1, printed next, still shows both of its symbols.
  EXPECT_EQ(BddEnc_print_bdd(m->enc, none, nullptr, c.out, nullptr), 0);
  EXPECT_EQ(BddEnc_print_bdd(m->enc, s1, nullptr, c.out, nullptr), 2);
  // s2 differs from s1 in y alone, so x = 1 is left out and the count is 1.
  EXPECT_EQ(BddEnc_print_bdd(m->enc, s2, nullptr, c.out, nullptr), 1);
  BddEnc_print_bdd_end(m->enc);
  // A new begin forgets the values of the last run, which is why the same s2 now prints both
  // symbols and returns 2.
  BddEnc_print_bdd_begin(m->enc, symbols, true);
  EXPECT_EQ(BddEnc_print_bdd(m->enc, s2, nullptr, c.out, nullptr), 2);
  BddEnc_print_bdd_end(m->enc);
  EXPECT_EQ(c.text(), "FALSE\nx = 1\ny = FALSE\ny = TRUE\nx = 1\ny = TRUE\n");

  // Required only leaves out what the assignment does not fix.
  bdd_ptr only_y = m->eval(expr("y"));
  // The set y = TRUE says nothing about x. With the flag false x still gets some value and comes
  // first, as in symbols; with it true the list holds the pair for y alone.
  node_ptr all = BddEnc_assign_symbols(m->enc, only_y, symbols, false, nullptr);
  node_ptr fixed = BddEnc_assign_symbols(m->enc, only_y, symbols, true, nullptr);
  ASSERT_NE(all, Nil);
  EXPECT_EQ(car(car(all)), name("x"));
  ASSERT_NE(fixed, Nil);
  EXPECT_EQ(car(car(fixed)), name("y"));
  EXPECT_EQ(cdr(fixed), Nil);
  free_list(nodes, all);
  free_list(nodes, fixed);
  for (bdd_ptr b : {s1, s2, none, only_y})
    bdd_free(m->dd, b);
  NodeList_destroy(symbols);
}

TEST_F(BddEncPrintTest, ListingsOfStatesInputsAndPairs) {
  std::unique_ptr<ModelMachine> m = machine(kTwoVars);
  ASSERT_NE(m, nullptr);
  // The six states of x and y (masked: a value with two codes is one state).
  bdd_ptr all = BddFsm_get_reachable_states(m->fsm);
  bdd_ptr reach = BddEnc_apply_state_frozen_vars_mask_bdd(m->enc, all);
  bdd_free(m->dd, all);
  Captured states;
  BddEnc_print_set_of_states(m->enc, reach, true, true, nullptr, states.out, nullptr);
  // Each state shows what changed since the one before. State 2 is still x = 2, so y and both
  // appear; state 3 has x = 0 and y = TRUE, but both stays FALSE and is omitted.
  EXPECT_EQ(states.text(), "  ------- State    1 ------\n  both = TRUE\n  x = 2\n  y = TRUE\n"
                           "  ------- State    2 ------\n  both = FALSE\n  y = FALSE\n"
                           "  ------- State    3 ------\n  x = 0\n  y = TRUE\n"
                           "  ------- State    4 ------\n  y = FALSE\n"
                           "  ------- State    5 ------\n  x = 1\n  y = TRUE\n"
                           "  ------- State    6 ------\n  y = FALSE\n"
                           "  -------------------------\n");

  bdd_ptr go = m->eval(expr("go"));
  Captured inputs;
  BddEnc_print_set_of_inputs(m->enc, go, false, nullptr, inputs.out, nullptr);
  EXPECT_EQ(inputs.text(),
            "  ------- Input    1 ------\n  go = TRUE\n  -------------------------\n");

  // The set leaves go free, so it holds two pairs: the same state once with go = TRUE and once
  // with go = FALSE.
  bdd_ptr pairs = m->eval(expr("x = 2 & y"));
  Captured pc;
  BddEnc_print_set_of_state_input_pairs(m->enc, pairs, false, nullptr, pc.out, nullptr);
  // The inputs of each pair are printed in full, one level further in.
  EXPECT_EQ(pc.text(),
            "  ------- State-Input Pair    1 ------\n  x = 2\n  y = TRUE\n    go = TRUE\n"
            "  ------- State-Input Pair    2 ------\n  x = 2\n  y = TRUE\n    go = FALSE\n"
            "  -------------------------\n");

  Captured models;
  bdd_ptr none = bdd_false(m->dd);
  BddEnc_print_set_of_trans_models(m->enc, none, models.out);
  // Each current, input and next value is fixed here, so the relation has exactly one model and
  // prints as one line. The constant 0 printed before it has no model and gives a message instead.
  bdd_ptr step = m->eval(expr("x = 0 & !y & go & next(x) = 1 & next(y)"));
  BddEnc_print_set_of_trans_models(m->enc, step, models.out);
  EXPECT_EQ(models.text(), "-- The BDD is the constant 0\n"
                           "go = TRUE\tx = 0\ty = FALSE\tnext(x) = 1\tnext(y) = TRUE\t\n");
  for (bdd_ptr b : {reach, go, pairs, none, step})
    bdd_free(m->dd, b);
}

TEST_F(BddEncPrintTest, MoreThanTwoToTheSixteenStatesAreNotListed) {
  std::string text = "MODULE main\nVAR\n";
  // Seventeen free Booleans give 2^17 = 131072 states, the first power of two above the limit of
  // 65536; sixteen would just meet it.
  for (int i = 0; i < 17; ++i)
    text += "  b" + std::to_string(i) + " : boolean;\n";
  std::unique_ptr<ModelMachine> m = machine(text.c_str());
  ASSERT_NE(m, nullptr);
  bdd_ptr all = bdd_true(m->dd);
  Captured c;
  // Drops whatever was reported while the model was built, so that the exact comparison below sees
  // the warning alone.
  errors_text();
  BddEnc_print_set_of_states(m->enc, all, false, false, nullptr, c.out, nullptr);
  EXPECT_EQ(c.text(), "");
  EXPECT_EQ(errors_text(), "\nwarning: the states are more than 2^16: they will not be printed\n");
  bdd_free(m->dd, all);
}

TEST_F(BddEncPrintTest, WordValuesAreWordConstants) {
  std::unique_ptr<ModelMachine> m =
      machine("MODULE main\nVAR s : signed word[4]; u : unsigned word[3];\n");
  ASSERT_NE(m, nullptr);
  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, name("s"));
  NodeList_append(symbols, name("u"));
  // The four bits of -0sd4_1 are all ones, which read as unsigned would be 15. The printed text
  // and the node types below show that the sign is kept.
  bdd_ptr b = m->eval(expr("s = -0sd4_1 & u = 0ud3_5"));
  Captured c;
  BddEnc_print_bdd_begin(m->enc, symbols, false);
  EXPECT_EQ(BddEnc_print_bdd(m->enc, b, nullptr, c.out, nullptr), 2);
  BddEnc_print_bdd_end(m->enc);
  EXPECT_EQ(c.text(), "s = -0sd4_1\nu = 0ud3_5\n");
  node_ptr list = BddEnc_assign_symbols(m->enc, b, symbols, false, nullptr);
  ASSERT_NE(list, Nil);
  EXPECT_EQ(node_get_type(cdr(car(list))), NUMBER_SIGNED_WORD);
  EXPECT_EQ(node_get_type(cdr(car(cdr(list)))), NUMBER_UNSIGNED_WORD);
  free_list(nodes, list);
  bdd_free(m->dd, b);
  NodeList_destroy(symbols);
}

TEST_F(BddEncPrintTest, FormulasOfBddsMeanTheSameSets) {
  std::unique_ptr<ModelMachine> m = machine(
      "MODULE main\nVAR x : 0..3; y : boolean; w : unsigned word[3]; e : {red, green, blue};\n");
  ASSERT_NE(m, nullptr);
  NodeList_ptr vars = NodeList_create();
  for (const char* v : {"x", "y", "w", "e"})
    NodeList_append(vars, name(v));
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  bdd_ptr t = bdd_true(m->dd), f = bdd_false(m->dd);
  // The constants come back as the very nodes of the expression manager, so pointers are compared
  // and no evaluation is needed.
  EXPECT_EQ(BddEnc_bdd_to_wff(m->enc, t, vars), ExprMgr_true(exprs));
  EXPECT_EQ(BddEnc_bdd_to_wff(m->enc, f, vars), ExprMgr_false(exprs));
  for (const char* text : {"x = 2", "x = 1 | y", "!(x = 0) & y", "w = 0ud3_5 | e = green",
                           "(x = 3 -> next(y)) & e != red", "next(x) = x & w[1:1] = 0ud1_1"}) {
    bdd_ptr b = m->eval(expr(text));
    // The formula may differ in shape from the text it came from, so it is evaluated again and the
    // two diagrams are compared, not the expressions.
    node_ptr wff = BddEnc_bdd_to_wff(m->enc, b, vars);
    bdd_ptr back = m->eval(wff);
    // Equal on every legal encoding.
    bdd_ptr lb = BddEnc_apply_state_frozen_vars_mask_bdd(m->enc, b);
    bdd_ptr lback = BddEnc_apply_state_frozen_vars_mask_bdd(m->enc, back);
    bdd_ptr nb = BddEnc_state_var_to_next_state_var(m->enc, lb);
    // Masking the constant true yields the set of legal current encodings itself. It is then
    // renamed to next variables, because the formulas with next(x) and next(y) must be restricted
    // on those bits too.
    bdd_ptr mask = BddEnc_apply_state_frozen_vars_mask_bdd(m->enc, t);
    bdd_ptr nmask = BddEnc_state_var_to_next_state_var(m->enc, mask);
    bdd_ptr x = bdd_and(m->dd, lb, nmask), y = bdd_and(m->dd, lback, nmask);
    // e has three values in two bits, so the two sides may differ on the unused code. Once both
    // masks are applied, equal functions are the same diagram and a pointer comparison is enough.
    EXPECT_EQ(x, y) << text;
    for (bdd_ptr z : {b, back, lb, lback, nb, mask, nmask, x, y})
      bdd_free(m->dd, z);
  }
  bdd_free(m->dd, t);
  bdd_free(m->dd, f);
  NodeList_destroy(vars);
}

} // namespace
