// The SMT encoder's edge cases as one table: timed variable names and
// solver variables, frozen variables, determinisation layers, backtrack
// points and resets, decoding of numbers, times and words, theory lemmas,
// the compatibility functions, model values of Boolean arrays, and the two
// mended faults (exact powers of ten, shifts by wider word amounts).
#include "qrx_enc_fixture.h"
#include "qrx_z3.h"

#include "caldra/core/quorix/enc/qrx_compat.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <functional>
#include <gmp.h>

namespace {

// Checks the SMT encoder through a table of independent rows, all on this one small model. The
// parameterised test at the end gets an index into the table, loads the model into a new fixture
// object and passes that object to the row's function, which makes its own encoders, so rows share
// no solver state. Expected terms are mostly compared by pointer, since the solver hands back the
// same term for the same construction; where only the meaning counts, the solver itself or z3
// decides. The rows name the model's variables and rely on their types, so a changed declaration
// can break rows far from it.
const char* const MODEL = "MODULE main\n"
                          "VAR b : boolean; i : integer; r : 0..3; x : real;\n"
                          "    w : unsigned word[4]; s : signed word[4]; v : unsigned word[8];\n"
                          "    a : array 0..2 of boolean; ba : array word[2] of boolean;\n"
                          "FROZENVAR f : boolean;\n";

// The function takes the fixture by reference because the rows are plain lambdas, not members, and
// so reach its helpers through t. A failed ASSERT inside one returns from that lambda only, which
// ends the row since nothing runs after it.
struct Case {
  const char* name;
  std::function<void(QrxEncTest&)> run;
};

// Looks the name up in the solver's own table and declares nothing, so it can be asked before and
// after a call to see what that call added. Names that need quoting must be passed with their
// quotes.
bool declared(QrxEnc_ptr enc, const char* name) {
  return qrx_find_decl(QrxEnc_get_environment(enc), name) != nullptr;
}

// The cast is needed because print is not const. It is well defined here because the fixture
// object is itself never const.
std::string text_of(const QrxEncTest& t, node_ptr n) {
  return const_cast<QrxEncTest&>(t).print(n);
}

// Builds the node by hand, with the interned text as its left child, so a row controls the exact
// spelling of the number that reaches the conversion.
node_ptr exp_number(QrxEncTest& t, const char* text) {
  return NodeMgr_find_node(t.nm(), NUMBER_EXP,
                           NODE_PTR(UStringMgr_find_string(TesselEnv_strings(t.env), text)), Nil);
}

// Whether the closed formula holds, by the solver.
bool holds(qrx_env env, qrx_term f) {
  // A formula is valid exactly when its negation has no model. The negation is asserted behind a
  // backtrack point, so the caller's assertions are the same afterwards. Assertions already in the
  // environment would count as premises; the rows that call this have made none.
  qrx_push_backtrack_point(env);
  qrx_assert_formula(env, qrx_make_not(env, f));
  const int r = qrx_solve(env);
  qrx_pop_backtrack_point(env);
  // Any answer other than unsatisfiable counts as not holding, so a solver failure cannot pass for
  // a proof.
  return r == QRX_UNSAT;
}

// A row's position is its test parameter, so inserting one in the middle renumbers the tests after
// it; appending keeps the existing numbers.
const Case CASES[] = {
    {"timed names of Booleans and integers, ranges through their bits",
     [](QrxEncTest& t) {
       // A new encoder already covers times 0 and 1, enough for a formula with next(). The range
       // 0..3 needs two bits, so the solver sees the Booleans r.0 and r.1 and no variable for r
       // itself.
       QrxEnc_ptr enc = t.make();
       EXPECT_EQ(QrxEnc_get_max_time(enc), 1);
       for (const char* n : {"b__AT0", "b__AT1", "i__AT0", "i__AT1", "r.0__AT0", "r.1__AT1"})
         EXPECT_TRUE(declared(enc, n)) << n;
       EXPECT_FALSE(declared(enc, "r__AT0"));
       EXPECT_FALSE(declared(enc, "i__AT2"));
       // Time 1 is already covered, so this request must add nothing; the one for time 2 below
       // must extend the variables.
       QrxEnc_allocates_vars_upto_time(enc, 1);
       EXPECT_FALSE(declared(enc, "i__AT2"));
       QrxEnc_allocates_vars_upto_time(enc, 2);
       EXPECT_TRUE(declared(enc, "i__AT2"));
     }},
    {"quoted names, and ':' for a double quote",
     [](QrxEncTest& t) {
       // The name holds a double quote, which the model text above does not provide, so the
       // variable is declared through a layer of its own. That layer has to be committed to the
       // Boolean encoder and to the SMT encoder before the name can be looked up.
       SymbLayer_ptr extra = SymbTable_create_layer(t.st(), "extra", SYMB_LAYER_POS_DEFAULT);
       SymbLayer_declare_state_var(extra, sym_intern(t.env, "q\"t"),
                                   SymbTablePkg_boolean_type(t.env));
       BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(t.bdd()));
       BaseEnc_commit_layer(BASE_ENC(benc), "extra");
       QrxEnc_ptr enc = t.make();
       BaseEnc_commit_layer(BASE_ENC(enc), "extra");
       // Brackets force the solver name into double quotes, which are part of the name looked up
       // here. A quote inside such a name would end it early, hence the replacement in the next
       // check.
       EXPECT_TRUE(declared(enc, "\"a[1]__AT0\""));
       EXPECT_TRUE(declared(enc, "\"q:t__AT1\""));
     }},
    {"a frozen variable read at time 7",
     [](QrxEncTest& t) {
       // With the flag true a frozen variable has one solver variable for all times, so time 7 can
       // be read without allocating it and f__AT1 is never declared. With it false each time has
       // its own variable, and the row allocates up to 7 before it reads.
       QrxEnc_ptr opt = t.make(true);
       node_ptr f = t.var("f");
       EXPECT_EQ(QrxEnc_term_from_timed_var(opt, f, 7), QrxEnc_term_from_timed_var(opt, f, 0));
       EXPECT_FALSE(declared(opt, "f__AT1"));
       QrxEnc_ptr plain = t.make(false);
       QrxEnc_allocates_vars_upto_time(plain, 7);
       EXPECT_NE(QrxEnc_term_from_timed_var(plain, f, 7), QrxEnc_term_from_timed_var(plain, f, 0));
     }},
    {"determinisation layers QRX_determ_000 and QRX_determ_001, each set value its own variable",
     [](QrxEncTest& t) {
       // Each of the two choices needs a variable that picks between the members of its set, and
       // each conversion puts its own in a new layer. Two conversions therefore give the numbers
       // 000 and 001 and no third.
       QrxEnc_ptr enc = t.make();
       QrxEnc_expr_to_term(enc, t.expr("i union 2"));
       QrxEnc_expr_to_term(enc, t.expr("next(i) union 2"));
       EXPECT_TRUE(SymbTable_has_layer(t.st(), "QRX_determ_000"));
       EXPECT_TRUE(SymbTable_has_layer(t.st(), "QRX_determ_001"));
       EXPECT_FALSE(SymbTable_has_layer(t.st(), "QRX_determ_002"));
     }},
    {"without the counter the first layer is QRX_determ_001",
     [](QrxEncTest& t) {
       // The next layer number is kept in the environment, not in the encoder. With the value
       // removed, numbering starts at 1 instead of 0.
       TesselEnv_remove_value(t.env, ENV_QRX_ENC_DET_LAYER_NUM);
       QrxEnc_ptr enc = t.make();
       QrxEnc_expr_to_term(enc, t.expr("i union 2"));
       EXPECT_FALSE(SymbTable_has_layer(t.st(), "QRX_determ_000"));
       EXPECT_TRUE(SymbTable_has_layer(t.st(), "QRX_determ_001"));
     }},
    {"only the first encoder after the tracing file name is set traces its calls",
     [](QrxEncTest& t) {
       // mkstemp serves only to reserve a unique name. The file is closed and deleted at once, so
       // that its existence at the end shows that an encoder wrote it.
       char path[] = "/tmp/wardex_qrxtraceXXXXXX";
       close(mkstemp(path));
       unlink(path);
       qrx_set_tracing_filename(t.env, path);
       EXPECT_STREQ(qrx_get_tracing_filename(t.env), path);
       QrxEnc_ptr first = t.make();
       // Making an encoder uses up the name: the setting is empty again before the second encoder
       // is made.
       EXPECT_EQ(qrx_get_tracing_filename(t.env), nullptr);
       QrxEnc_ptr second = t.make();
       QrxEnc_assert_expr(first, t.expr("b"));
       QrxEnc_assert_expr(second, t.expr("b"));
       EXPECT_EQ(access(path, F_OK), 0);
       unlink(path);
     }},
    {"destroying an encoder removes its determinisation layers",
     [](QrxEncTest& t) {
       // Made directly and kept out of the fixture's list of encoders, because the row destroys it
       // itself and a second destruction at teardown must not follow.
       QrxEnc_ptr enc = QrxEnc_create(t.bdd(), true);
       BaseEnc_commit_layer(BASE_ENC(enc), "model");
       QrxEnc_expr_to_term(enc, t.expr("i union 2"));
       EXPECT_TRUE(SymbTable_has_layer(t.st(), "QRX_determ_000"));
       QrxEnc_destroy(enc);
       EXPECT_FALSE(SymbTable_has_layer(t.st(), "QRX_determ_000"));
     }},
    {"the terms of an untimed variable, and the encodable variables of an iterator",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       QrxEnc_allocates_vars_upto_time(enc, 2);
       node_ptr i = t.var("i");
       // The result is an array indexed by time, here with entries 0 to 2, and the caller releases
       // it with delete[].
       qrx_term* terms = QrxEnc_terms_from_untimed_var(enc, i);
       ASSERT_NE(terms, nullptr);
       for (int k = 0; k <= 2; ++k)
         EXPECT_EQ(terms[k], QrxEnc_term_from_timed_var(enc, i, k));
       delete[] terms;
       // Only variables that the solver sees as themselves are listed. r is left out because its
       // bits stand for it, and a because its three elements are separate variables. The caller
       // owns the list.
       SymbTableIter iter;
       SymbTable_gen_iter(t.st(), &iter, STT_VAR);
       NodeList_ptr vars = QrxEnc_get_encodable_vars_st_iter(enc, &iter);
       EXPECT_TRUE(NodeList_belongs_to(vars, i));
       EXPECT_TRUE(NodeList_belongs_to(vars, t.var("w")));
       EXPECT_FALSE(NodeList_belongs_to(vars, t.var("r")));
       EXPECT_FALSE(NodeList_belongs_to(vars, t.var("a")));
       NodeList_destroy(vars);
     }},
    {"a pop on a fresh encoder is an internal error; push then pop leaves 0",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       // The failed pop must leave the encoder usable, since the push after it still returns 0 for
       // the first point.
       EXPECT_TRUE(t.fails([&] { QrxEnc_pop_backtrack_point(enc); }));
       EXPECT_NE(t.printed().find("no backtrack point to restore"), std::string::npos);
       EXPECT_EQ(QrxEnc_push_backtrack_point(enc), 0);
       QrxEnc_pop_backtrack_point(enc);
       EXPECT_EQ(QrxEnc_get_backtrack_count(enc), 0);
     }},
    {"a reset keeps the memos and the variables",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       node_ptr e = t.expr("i > 3 & !b");
       qrx_term before = QrxEnc_expr_to_term(enc, e);
       // FALSE is asserted below the backtrack point, so a pop alone would leave the problem
       // unsatisfiable. Only the reset removes both the assertion and the point, after which the
       // empty problem has a model again.
       QrxEnc_assert_expr(enc, ExprMgr_false(t.em()));
       QrxEnc_push_backtrack_point(enc);
       EXPECT_EQ(QrxEnc_solve(enc), 0);
       QrxEnc_reset_assertions(enc);
       EXPECT_EQ(QrxEnc_get_backtrack_count(enc), 0);
       EXPECT_EQ(QrxEnc_solve(enc), 1);
       // Pointer equality shows that terms made before the reset stay valid and are found again,
       // so callers may hold on to them.
       EXPECT_EQ(QrxEnc_expr_to_term(enc, e), before);
       EXPECT_TRUE(declared(enc, "i__AT1"));
     }},
    {"integers decode exactly: NUMBER inside 32 bits, else NUMBER_BIG",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       // The values sit on both sides of the 32-bit limits: 2147483647 is the largest that fits
       // and 2147483648 the first that does not. -9223372036854775809 is one below the 64-bit
       // minimum, so passing through a 64-bit integer would lose it too.
       const std::pair<const char*, int> table[] = {{"2147483647", NUMBER},
                                                    {"2147483646", NUMBER},
                                                    {"-2147483648", NUMBER},
                                                    {"2147483648", NUMBER_BIG},
                                                    {"-9223372036854775809", NUMBER_BIG},
                                                    {"100000000000000000000000", NUMBER_BIG}};
       for (auto [value, type] : table) {
         node_ptr d = QrxEnc_term_to_timed_expr(enc, qrx_make_number(env, value));
         EXPECT_EQ(text_of(t, d), value);
         EXPECT_EQ(node_get_type(d), type) << value;
         // And back: the constant encodes to the number it came from.
         EXPECT_EQ(QrxEnc_expr_to_term(enc, d), qrx_make_number(env, value)) << value;
       }
     }},
    {"-3/4 decodes to UMINUS of f'3/4, and to 0.7500000000 as a float",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       // The sign moves outside the constant, so the fraction node itself is always 3/4 and the
       // expected type must be looked for under UMINUS.
       qrx_term q = qrx_make_number(QrxEnc_get_environment(enc), "-3/4");
       node_ptr d = QrxEnc_term_to_timed_expr(enc, q);
       ASSERT_EQ(node_get_type(d), UMINUS);
       EXPECT_EQ(node_get_type(car(d)), NUMBER_FRAC);
       EXPECT_EQ(text_of(t, car(d)), "f'3/4");
       set_qrx_dump_frac_as_float(TesselEnv_options(t.env));
       QrxEnc_ptr other = t.make();
       node_ptr f =
           QrxEnc_term_to_timed_expr(other, qrx_make_number(QrxEnc_get_environment(other), "-3/4"));
       ASSERT_EQ(node_get_type(f), UMINUS);
       EXPECT_EQ(node_get_type(car(f)), NUMBER_REAL);
       EXPECT_EQ(text_of(t, car(f)), "0.7500000000");
     }},
    {"x__AT1 is ATTIME(x, 1) timed and next(x) untimed; x__AT2 untimed is refused",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       node_ptr x = t.var("x");
       qrx_term x1 = QrxEnc_term_from_timed_var(enc, x, 1);
       node_ptr timed = QrxEnc_term_to_timed_expr(enc, x1);
       ASSERT_EQ(node_get_type(timed), ATTIME);
       EXPECT_EQ(car(timed), x);
       EXPECT_EQ(node_get_int(cdr(timed)), 1);
       // An untimed expression can say only "now" and "next", so times 0 and 1 have a form and
       // time 2 has none. The caller must pick timed decoding for anything beyond one step.
       node_ptr untimed = QrxEnc_term_to_untimed_expr_optimized(enc, x1);
       ASSERT_EQ(node_get_type(untimed), NEXT);
       EXPECT_EQ(car(untimed), x);
       QrxEnc_allocates_vars_upto_time(enc, 2);
       qrx_term x2 = QrxEnc_term_from_timed_var(enc, x, 2);
       EXPECT_TRUE(t.fails([&] { QrxEnc_term_to_untimed_expr_optimized(enc, x2); }));
       EXPECT_NE(t.printed().find("Invalid time variable (x)\nFound 2, expected 0 or 1"),
                 std::string::npos);
     }},
    {"a solver constant of no timed variable is refused in both modes",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       // Declared straight in the solver, behind the encoder's back, so no model variable or time
       // belongs to it. The -1 in the message is the time reported for such a constant.
       qrx_term c =
           qrx_make_constant(env, qrx_declare_function(env, "stray", qrx_get_bool_type(env)));
       EXPECT_TRUE(t.fails([&] { QrxEnc_term_to_timed_expr(enc, c); }));
       EXPECT_NE(t.printed().find("Invalid time variable (stray)\nFound -1, expected 0 or 1"),
                 std::string::npos);
       EXPECT_TRUE(t.fails([&] { QrxEnc_term_to_untimed_expr_optimized(enc, c); }));
     }},
    {"theory lemmas come back in reverse order",
     [](QrxEncTest& t) {
       // The solver keeps its theory lemmas only when told to. Settings are name and value pairs
       // ended by a null pointer.
       const char* settings[] = {"dpll.store_tlemmas", "true", nullptr};
       QrxEnc_ptr enc = QrxEnc_create_ext(t.bdd(), false, true, settings);
       // The fixture's helper has no room for settings, so the encoder is made by hand; it has to
       // be added to the list for teardown and given the model's layer here.
       t.encoders.push_back(enc);
       BaseEnc_commit_layer(BASE_ENC(enc), "model");
       // Unsatisfiable by arithmetic alone: next(i) < 3 excludes next(i) > 7, so i > 5 would have
       // to hold against i < 4. Those are two separate conflicts, which is why at least two lemmas
       // are expected below.
       QrxEnc_assert_expr(
           enc, t.expr("(i > 2 | b) & (i < 1 | !b) & (i > 5 | next(i) > 7) & next(i) < 3 & i < 4"));
       ASSERT_EQ(QrxEnc_solve(enc), 0);
       qrx_term* lemmas = nullptr;
       const int n = qrx_retrieve_theory_lemmas(QrxEnc_get_environment(enc), &lemmas);
       ASSERT_GE(n, 2);
       node_ptr list = QrxEnc_get_theory_lemmas(enc);
       // The solver's array is walked from its end while the list is walked from its head, so the
       // head must be the last lemma. The check after the loop makes sure that the list has no
       // further entries.
       for (int k = n - 1; k >= 0; --k, list = cdr(list)) {
         ASSERT_NE(list, Nil);
         EXPECT_EQ(car(list), QrxEnc_term_to_timed_expr(enc, lemmas[k]));
       }
       EXPECT_EQ(list, Nil);
       qrx_free(lemmas);
     }},
    {"truncating integer division",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       // The signs matter: -7 / 2 is -3.5 and must give -3, where rounding down would give -4. A
       // zero dividend with a negative divisor stays 0.
       const int table[][3] = {{-7, 2, -3}, {7, -2, -3}, {-7, -2, 3}, {7, 2, 3}, {0, -3, 0}};
       for (auto& row : table) {
         qrx_term q = qrx_make_int_divide(env, qrx_make_int_number(env, row[0]),
                                          qrx_make_int_number(env, row[1]));
         EXPECT_TRUE(holds(env, qrx_make_equal(env, q, qrx_make_int_number(env, row[2]))))
             << row[0] << " / " << row[1];
       }
     }},
    {"solver bit-vector texts become word constants",
     [](QrxEncTest& t) {
       WordNumberMgr_ptr wm = TesselEnv_words(t.env);
       // The text is the decimal value, an underscore and the width. The result is the same
       // interned constant that the parser makes for 0d8_200; a missing width or a value that is
       // no number gives null instead of an error.
       EXPECT_EQ(qrx_term_repr_bv(t.env, "200_8"),
                 WordNumberMgr_parsed_string_to_word_number(wm, "0d8_200", nullptr));
       EXPECT_EQ(qrx_term_repr_bv(t.env, "200"), nullptr);
       EXPECT_EQ(qrx_term_repr_bv(t.env, "x_8"), nullptr);
     }},
    {"type codes",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       // Code 6 and the one-bit word type map to each other. An array type gives 1, but 1 gives no
       // type back, because a single number cannot carry the index and element types.
       EXPECT_EQ(qrx_enum_to_type(env, 5), nullptr);
       EXPECT_EQ(qrx_enum_to_type(env, 1), nullptr);
       EXPECT_EQ(qrx_enum_to_type(env, 4), nullptr);
       EXPECT_EQ(qrx_enum_to_type(env, 6), qrx_get_bv_type(env, 1));
       EXPECT_EQ(qrx_type_to_enum(env, qrx_get_bv_type(env, 1)), 6);
       EXPECT_EQ(qrx_type_to_enum(env, qrx_get_rational_type(env)), 3);
       EXPECT_EQ(qrx_type_to_enum(env, qrx_get_array_type(env, qrx_get_integer_type(env),
                                                          qrx_get_bv_type(env, 1))),
                 1);
     }},
    {"a Boolean if-then-else is no term if-then-else",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       qrx_term c = QrxEnc_term_from_timed_var(enc, t.var("b"), 0);
       qrx_term x = QrxEnc_term_from_timed_var(enc, t.var("f"), 0);
       // Both branches are Boolean, so the solver holds this as a propositional formula. Decoding
       // therefore yields a conjunction at the top, not a conditional, and code that looks for
       // conditionals must not expect one here.
       qrx_term ite = qrx_make_ite(env, c, x, qrx_make_not(env, x));
       EXPECT_FALSE(qrx_term_is_term_ite(env, ite));
       EXPECT_EQ(node_get_type(QrxEnc_term_to_timed_expr(enc, ite)), AND);
     }},
    {"the elements of a Boolean array come back as TRUE and FALSE",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       // Demanding both TRUE and FALSE elements rules out a constant array as the model, so at
       // least one write must appear in the value.
       QrxEnc_assert_expr(enc, t.expr("READ(ba, 0ud2_0) & !READ(ba, 0ud2_1) & READ(ba, 0ud2_2)"));
       ASSERT_EQ(QrxEnc_solve(enc), 1);
       node_ptr ba = t.var("ba");
       node_ptr value = Qrx_get_timed_var_value(enc, ba, 0);
       int writes = 0;
       // The value is a chain of writes: car is the array written to and the last part of cdr the
       // stored element. Following car ends at the constant array, which holds its type on the
       // left and the default element on the right.
       for (; node_get_type(value) == WAWRITE; value = car(value), ++writes) {
         const int vt = node_get_type(cdr(cdr(value)));
         EXPECT_TRUE(vt == TRUEEXP || vt == FALSEEXP) << text_of(t, value);
       }
       ASSERT_EQ(node_get_type(value), CONST_ARRAY);
       EXPECT_EQ(node_get_type(car(value)), TYPEOF);
       const int dt = node_get_type(cdr(value));
       EXPECT_TRUE(dt == TRUEEXP || dt == FALSEEXP) << text_of(t, value);
       EXPECT_GE(writes, 1);
     }},
    {"a CASE without default translates its last value and warns",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       ErrorMgr_ptr em = TesselEnv_errors(t.env);
       // The failure node stands where a default would be and carries 12, the line number that the
       // warning must show.
       node_ptr fail = ErrorMgr_failure_make(em, "case conditions are not exhaustive",
                                             FAILURE_CASE_NOT_EXHAUSTIVE, 12);
       node_ptr c = NodeMgr_find_node(
           t.nm(), CASE, NodeMgr_find_node(t.nm(), COLON, t.var("b"), t.var("f")), fail);
       t.printed();
       qrx_term term = QrxEnc_expr_to_term(enc, c);
       // The last value is returned bare, with no test of b left around it: the result is f at
       // time 0 whether b holds or not.
       EXPECT_EQ(term, QrxEnc_term_from_timed_var(enc, t.var("f"), 0));
       EXPECT_NE(t.printed().find("at line 12 CASE has no explicit default condition\n"),
                 std::string::npos);
     }},
    {"next(next(x)) is refused; next of ATTIME(x, 5) reads time 6",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       node_ptr x = t.var("x");
       // Encoding next() moves its operand one step on, and only one such shift may be open at a
       // time. An operand with a fixed time is different: its time is raised by one, here from 5
       // to 6.
       node_ptr nn = NodeMgr_find_node(t.nm(), NEXT, NodeMgr_find_node(t.nm(), NEXT, x, Nil), Nil);
       EXPECT_TRUE(t.fails([&] { QrxEnc_expr_to_term(enc, nn); }));
       EXPECT_NE(t.printed().find("Shifting twice next"), std::string::npos);
       node_ptr na = NodeMgr_find_node(t.nm(), NEXT, QrxEnc_expr_to_timed_expr(enc, x, 5), Nil);
       qrx_term term = QrxEnc_expr_to_term(enc, na);
       EXPECT_EQ(term, QrxEnc_term_from_timed_var(enc, x, 6));
     }},
    {"x = next(x) at time 3 over bits is an equality of times 3 and 4",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       node_ptr e = QrxEnc_expr_to_timed_expr(enc, t.expr("r = next(r)"), 3);
       qrx_term term = QrxEnc_expr_to_term(enc, e);
       // No determinisation layer may appear: r is plain bits at both times, so the equality needs
       // no choice variable.
       EXPECT_FALSE(SymbTable_has_layer(t.st(), "QRX_determ_000"));
       qrx_env env = QrxEnc_get_environment(enc);
       // Builds the expected formula bit by bit, starting from true: r.0 at 3 equals r.0 at 4, and
       // the same for r.1. z3 compares meanings because the encoder may join the bits in another
       // order or shape.
       qrx_term want = qrx_make_true(env);
       NodeList_ptr bits = BoolEnc_get_var_bits(enc->bool_enc, t.var("r"));
       ASSERT_EQ(NodeList_get_length(bits), 2);
       for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
            it = ListIter_get_next(it)) {
         node_ptr v = NodeList_get_elem_at(bits, it);
         want = qrx_make_and(env, want,
                             qrx_make_iff(env, QrxEnc_term_from_timed_var(enc, v, 3),
                                          QrxEnc_term_from_timed_var(enc, v, 4)));
       }
       NodeList_destroy(bits);
       EXPECT_TRUE(qrx_enc_test::z3_equivalent(env, term, want));
     }},
    {"the null expression is true, or 1 in numeric context, and not memoised",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       const size_t before = enc->expr_memo.size();
       EXPECT_TRUE(qrx_term_is_true(QrxEnc_get_environment(enc), QrxEnc_expr_to_term(enc, Nil)));
       EXPECT_EQ(enc->expr_memo.size(), before);
     }},
    {"a solver call that fails ends the command, memoises nothing, and the tool goes on",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       // A formula read from a file declared i__AT3 with another sort.
       qrx_env env = QrxEnc_get_environment(enc);
       // The text declares i__AT3 as a Boolean before the encoder has reached time 3. When the
       // encoder then needs it as an integer, the solver refuses the declaration.
       ASSERT_NE(qrx_from_smtlib2(env, "(declare-fun i__AT3 () Bool) (assert i__AT3)"), nullptr);
       node_ptr bad = QrxEnc_expr_to_timed_expr(enc, t.expr("i > 0"), 3);
       EXPECT_TRUE(t.fails([&] { QrxEnc_expr_to_term(enc, bad); }));
       EXPECT_NE(t.printed().find("Quorix error: "), std::string::npos);
       // A failed formula must leave no memo entry. Otherwise the second attempt would be served
       // from the memo and seem to succeed; instead it has to fail again. The same formula at time
       // 2 shows that the encoder still works.
       for (const auto& entry : enc->expr_memo)
         EXPECT_NE(entry.first.expr, bad);
       EXPECT_TRUE(t.fails([&] { QrxEnc_expr_to_term(enc, bad); }));
       EXPECT_NE(QrxEnc_expr_to_term(enc, QrxEnc_expr_to_timed_expr(enc, t.expr("i > 0"), 2)),
                 nullptr);
     }},
    {"an SMT-LIB 1 dump reads back as the same formula; named SMT-LIB 2 formulas keep their names",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       node_ptr e = t.expr("(b | i < next(i)) & (w + 0ud4_3 = next(w) | s < 0sd4_0)");
       FILE* f = std::tmpfile();
       ASSERT_EQ(QrxEnc_write_smt_formula(enc, e, "p", f), 0);
       std::rewind(f);
       char line[64];
       ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
       EXPECT_STREQ(line, ";; p\n");
       // The reader has to start after the comment line, so the position is noted here. The loop
       // below reads the rest only to show it in a failure message, and the seek then puts the
       // file back to this point.
       const long start = std::ftell(f);
       std::string dump;
       for (int ch; (ch = std::fgetc(f)) != EOF;)
         dump += static_cast<char>(ch);
       std::fseek(f, start, SEEK_SET);
       node_ptr back = QrxEnc_read_smt_formula(enc, f, false);
       std::fclose(f);
       ASSERT_NE(back, Nil) << t.printed() << dump;
       std::string error;
       EXPECT_TRUE(qrx_enc_test::z3_equivalent(env, QrxEnc_expr_to_term(enc, e),
                                               QrxEnc_expr_to_term(enc, back), &error))
           << t.print(back) << error;
       FILE* g = std::tmpfile();
       node_ptr exprs[] = {e, t.expr("!b")};
       const char* names[] = {"p", "q"};
       ASSERT_EQ(QrxEnc_write_smt_formulas(enc, 2, exprs, names, g), 0);
       std::rewind(g);
       size_t n = 0;
       char** read_names = nullptr;
       qrx_term* read_terms = nullptr;
       ASSERT_EQ(qrx_named_list_from_smtlib2_file(env, g, &n, &read_names, &read_terms), 0);
       std::fclose(g);
       ASSERT_EQ(n, 2u);
       EXPECT_STREQ(read_names[0], "p");
       EXPECT_STREQ(read_names[1], "q");
       EXPECT_TRUE(
           qrx_enc_test::z3_equivalent(env, read_terms[1], QrxEnc_expr_to_term(enc, exprs[1])));
       // The caller owns each name and both arrays, but not the terms, which stay with the
       // environment.
       for (size_t k = 0; k < n; ++k)
         qrx_free(read_names[k]);
       qrx_free(read_names);
       qrx_free(read_terms);
     }},
    {"a word division by the zero word decodes to all ones, by 3 to a division",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       qrx_term w = QrxEnc_term_from_timed_var(enc, t.var("w"), 0);
       // SMT-LIB defines unsigned division by zero as all ones, which is 15 in 4 bits, whatever w
       // is. The decoded form must therefore be that constant, since a division by a zero word
       // would not mean the same in the model language.
       node_ptr by0 = QrxEnc_term_to_untimed_expr_optimized(
           enc, qrx_make_bv_udiv(env, w, qrx_make_bv_number(env, "0", 4, 10)));
       EXPECT_EQ(t.print(by0), "0ud4_15");
       node_ptr by3 = QrxEnc_term_to_untimed_expr_optimized(
           enc, qrx_make_bv_udiv(env, w, qrx_make_bv_number(env, "3", 4, 10)));
       EXPECT_EQ(node_get_type(by3), DIVIDE);
     }},
    {"model values: defaults, integral reals, Booleans as numbers, predicates of integers",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       // A null term means that the solver gave no value, and the variable's type then decides the
       // default: 0.0, 0 or a zero word of its width.
       EXPECT_EQ(t.print(qrx_model_extract_var_assign(enc, t.var("x"), nullptr)), "0.0");
       EXPECT_EQ(t.print(qrx_model_extract_var_assign(enc, t.var("x"), qrx_make_number(env, "3"))),
                 "3.0");
       EXPECT_EQ(t.print(qrx_model_extract_var_assign(enc, t.var("i"), nullptr)), "0");
       EXPECT_EQ(
           t.print(qrx_model_extract_var_assign(enc, t.var("i"), qrx_make_number(env, "-12"))),
           "-12");
       EXPECT_EQ(t.print(qrx_model_extract_var_assign(enc, t.var("w"), nullptr)), "0ud4_0");
       // The solver's words carry no sign. For the signed s the pattern 13 is read as 13 - 16 =
       // -3.
       EXPECT_EQ(t.print(qrx_model_extract_var_assign(enc, t.var("s"),
                                                      qrx_make_bv_number(env, "13", 4, 10))),
                 "-0sd4_3");
       EXPECT_EQ(
           node_get_type(qrx_model_extract_var_assign(enc, t.var("b"), qrx_make_number(env, "1"))),
           TRUEEXP);
       EXPECT_EQ(
           node_get_type(qrx_model_extract_var_assign(enc, t.var("b"), qrx_make_number(env, "0"))),
           FALSEEXP);
       QrxEnc_allocates_vars_upto_time(enc, 2);
       QrxEnc_assert_expr(enc, QrxEnc_expr_to_timed_expr(enc, t.expr("i = 0 & toint(w) = 5"), 2));
       ASSERT_EQ(QrxEnc_solve(enc), 1);
       // An integer taken as a predicate is true when it is not 0: i = 0 gives FALSE and toint(w)
       // = 5 gives TRUE.
       EXPECT_EQ(node_get_type(Qrx_model_extract_predicate_value(enc, t.var("i"), 2)), FALSEEXP);
       EXPECT_EQ(node_get_type(Qrx_model_extract_predicate_value(enc, t.expr("toint(w)"), 2)),
                 TRUEEXP);
     }},
    {"a trace of length 0 holds the state values of time 0 and no input",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       // Nothing is asserted, but the solver must still be run first, because the trace is filled
       // from its model.
       ASSERT_EQ(QrxEnc_solve(enc), 1);
       NodeList_ptr vars = NodeList_create();
       for (const char* v : {"b", "i", "r", "f"})
         NodeList_append(vars, t.var(v));
       Trace_ptr trace = Qrx_create_trace_from_qrx_model(enc, vars, TRACE_TYPE_SIMULATION, "k0", 0);
       ASSERT_NE(trace, nullptr);
       EXPECT_EQ(Trace_get_length(trace), 0);
       // Length 0 still means one state, so the first step must hold a value for every listed
       // variable, including r, whose value is put together from its bits.
       for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
            it = ListIter_get_next(it))
         EXPECT_NE(
             Trace_step_get_value(trace, Trace_first_iter(trace), NodeList_get_elem_at(vars, it)),
             Nil);
       Trace_destroy(trace);
       NodeList_destroy(vars);
     }},
    {"numbers in exponent notation are exact powers of ten",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       // Each case checks exact arithmetic: 1.5e-3 is 15/10 divided by 1000, which is 3/2000, and
       // 1.0e23 has no exact double, so a conversion through floating point would miss it.
       const std::pair<const char*, const char*> table[] = {{"1.5e-3", "3/2000"},
                                                            {"2E2", "200"},
                                                            {"1.0e23", "100000000000000000000000"},
                                                            {"3e0", "3"}};
       for (auto [text, value] : table) {
         qrx_term term = qrx_term_make_exp_number(t.env, env, exp_number(t, text));
         ASSERT_NE(term, nullptr) << text;
         EXPECT_TRUE(holds(env, qrx_make_equal(env, term, qrx_make_number(env, value)))) << text;
       }
       // 1e309 is a 1 with 309 zeros, beyond the largest double, so a floating-point route would
       // end in infinity.
       std::string big = "1" + std::string(309, '0');
       qrx_term e309 = qrx_term_make_exp_number(t.env, env, exp_number(t, "1e309"));
       EXPECT_TRUE(holds(env, qrx_make_equal(env, e309, qrx_make_number(env, big.c_str()))));
     }},
    {"4-bit words shifted by 8-bit amounts agree with z3 on all values",
     [](QrxEncTest& t) {
       QrxEnc_ptr enc = t.make();
       qrx_env env = QrxEnc_get_environment(enc);
       // Each shift as the expected value over the declared constants, in
       // z3's own terms: amounts of 4 or more shift everything out.
       const std::pair<const char*, std::string> table[] = {
           {"w << v", "(ite (bvuge v__AT0 #x04) #x0 (bvshl w__AT0 ((_ extract 3 0) v__AT0)))"},
           {"w >> v", "(ite (bvuge v__AT0 #x04) #x0 (bvlshr w__AT0 ((_ extract 3 0) v__AT0)))"},
           {"s >> v", "(ite (bvuge v__AT0 #x04) (ite (bvslt s__AT0 #x0) #xf #x0) (bvashr s__AT0 "
                      "((_ extract 3 0) v__AT0)))"},
           {"s << v", "(ite (bvuge v__AT0 #x04) #x0 (bvshl s__AT0 ((_ extract 3 0) v__AT0)))"}};
       // The danger is in cutting the 8-bit amount to 4 bits: 16 is #x10, whose low half is 0, and
       // would shift by nothing. The bvuge test catches every amount from 4 up; a signed right
       // shift then yields the sign in all bits, so #xf for a negative word.
       for (auto& [text, expected] : table) {
         qrx_term term = QrxEnc_expr_to_term(enc, t.expr(text));
         char* term_text = qrx_to_smtlib2_term(env, term);
         ASSERT_NE(term_text, nullptr);
         // The encoder's term is pasted into the script as text, so the constants declared here
         // must have exactly its timed names and widths.
         std::string script =
             "(declare-fun w__AT0 () (_ BitVec 4))\n(declare-fun s__AT0 () (_ BitVec 4))\n"
             "(declare-fun v__AT0 () (_ BitVec 8))\n(assert (not (= " +
             std::string(term_text) + " " + expected + ")))\n";
         qrx_free(term_text);
         std::string error;
         // The script asserts that the two sides differ, so 0, unsatisfiable, means that they
         // agree on every word and every amount.
         EXPECT_EQ(qrx_enc_test::z3_answer(script, &error), 0) << text << error;
       }
     }},
};

// The parameter is the index and not the row itself, so the test framework has a plain number to
// print and copy.
class QrxEncCase : public QrxEncTest, public testing::WithParamInterface<size_t> {};

// The trace is set before the model is loaded, so that a failure in either step names the row.
// Loading must come first because the rows build their encoders from the model.
TEST_P(QrxEncCase, Holds) {
  const Case& c = CASES[GetParam()];
  SCOPED_TRACE(c.name);
  load(MODEL);
  c.run(*this);
}

// The range excludes its end, so it covers indices 0 to size - 1, and a row added to the table
// runs without a change here.
INSTANTIATE_TEST_SUITE_P(EdgeCases, QrxEncCase, testing::Range<size_t>(0, std::size(CASES)));

} // namespace
