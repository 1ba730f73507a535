// BDDs shown as formulas and graphs, with the encoders of the encoding
// package: a predicate's model count and formula (the printed formula reads
// back into the same BDD), the refusal of non-predicates, the variables a
// cube mentions, the names of dumped diagrams, and prime implicants that
// cover the BDD.
#include "../compile/model_fixture.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test loads the same small model, builds the encoders through encode(), and compares what
// the BDD encoder prints, lists or dumps with text and BDDs worked out in the test. Expressions go
// in as parser results for the calls that take those, or as BDDs from bdd_of(). Each BDD obtained
// holds a reference in the shared manager, so the tests free it once they are done with it.
class BddEncFormulaTest : public ModelTest {
protected:
  // The Boolean encoder receives the layer before the BDD encoder is set up, because a scalar such
  // as x is represented by its Boolean bits.
  void encode(const char* model) {
    ASSERT_TRUE(read_model(model));
    Enc_init_bool_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(env)), "model");
    Enc_init_bdd_encoding(env, nullptr);
    enc = TesselEnv_bdd_enc(env);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
  }
  // The parser's result for an expression text (its left child holds it).
  node_ptr parsed(const char* text) {
    node_ptr r = Nil;
    EXPECT_EQ(0, Parser_ReadNextExprFromString(env, text, &r)) << text;
    return r;
  }
  // The caller owns the returned reference and releases it with bdd_free.
  bdd_ptr bdd_of(node_ptr e) { return BddEnc_expr_to_bdd(enc, e, Nil); }
  // Equal once both are restricted to legal encodings.
  bool same_states(bdd_ptr a, bdd_ptr b) {
    bdd_ptr x = BddEnc_apply_state_frozen_input_vars_mask_bdd(enc, a);
    bdd_ptr y = BddEnc_apply_state_frozen_input_vars_mask_bdd(enc, b);
    // Within one manager equal functions are the same node, so comparing pointers compares the
    // sets.
    const bool same = x == y;
    bdd_free(dd, x);
    bdd_free(dd, y);
    return same;
  }

  BddEnc_ptr enc = nullptr;
};

// With x taking two bits there are 32 states; a & x = 2 holds in 4 of them, as b and c stay free.
const char* const kModel = "MODULE main\nVAR a : boolean; b : boolean; c : boolean; x : 0..3;\n";

TEST_F(BddEncFormulaTest, APredicatePrintsItsCountAndAFormulaThatReadsBack) {
  encode(kModel);
  for (const char* text : {"a & x = 2", "(a -> b) & (x = 1 | x = 3 | c)", "x != 0 & !a"}) {
    SCOPED_TRACE(text);
    // Drops earlier output, so that the captured text starts at the opening rule.
    output();
    BddEnc_print_formula(env, parsed(text), false, true);
    const std::string out = output();
    const std::string rule(70, '#');
    ASSERT_EQ(out.rfind(rule + "\n", 0), 0u) << out;
    bdd_ptr b = bdd_of(expr(text));
    const double m = BddEnc_get_minterms_of_bdd(enc, b);
    char head[128];
    std::snprintf(head, sizeof head, "formula models: %g (2^%g)\n\nFORMULA = \n", m,
                  std::log(m) / std::log(2.0));
    ASSERT_EQ(out.compare(rule.size() + 1, std::strlen(head), head), 0) << out;
    // The formula (up to the blank line that ends it) reads back into the
    // same set.
    const std::size_t start = rule.size() + 1 + std::strlen(head);
    std::string formula = out.substr(start, out.find("\n\n", start) - start);
    // Shared parts are introduced definitions written after it.
    const std::regex define("DEFINE (\\w+) := ([^;]*) ;");
    std::vector<std::pair<std::string, std::string>> defines;
    for (std::sregex_iterator it(out.begin() + static_cast<long>(start), out.end(), define), end;
         it != end; ++it)
      defines.emplace_back((*it)[1], (*it)[2]);
    // Expansion runs from the last definition to the first, so names brought in by a later one are
    // still to be replaced. The word boundary keeps a name from matching the start of a longer
    // one, and the parentheses keep the definition's operators grouped.
    for (auto d = defines.rbegin(); d != defines.rend(); ++d)
      formula = std::regex_replace(formula, std::regex(d->first + "\\b"), "(" + d->second + ")");
    // A name left over would mean a definition that mentions itself or one written after it.
    for (const auto& d : defines)
      EXPECT_EQ(formula.find(d.first), std::string::npos) << formula;
    bdd_ptr back = bdd_of(expr(formula.c_str()));
    EXPECT_TRUE(same_states(b, back)) << formula;
    EXPECT_EQ(out.substr(out.size() - rule.size() - 1), rule + "\n");
    bdd_free(dd, back);
    bdd_free(dd, b);
  }
  output();
  // A numeric expression must leave the output empty and report only on the error stream.
  BddEnc_print_formula(env, parsed("x + 1"), false, true);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(errors_text(), "expression is not a predicate.\n");
}

TEST_F(BddEncFormulaTest, VariablesOfACube) {
  encode(kModel);
  bdd_ptr f = bdd_of(expr("x = 1 & next(a)"));
  // The support holds both bits of x and the next-state variable of a; the lists below must still
  // name x once.
  bdd_ptr cube = bdd_support(dd, f);
  node_ptr symbols = Nil;
  // Consing puts each name in front, so the list reads a, b, c, x.
  for (const char* v : {"x", "c", "b", "a"})
    symbols = NodeMgr_cons(nodes, name(v), symbols);
  char* buf = nullptr;
  std::size_t len = 0;
  FILE* file = open_memstream(&buf, &len);
  OStream_ptr out = OStream_create(file);
  BddEnc_print_vars_in_cube(enc, cube, symbols, out);
  // The memory stream's buffer and length are valid only after a flush or close, so this comes
  // before reading them.
  OStream_destroy(out);
  EXPECT_EQ(std::string(buf, len), "Current VARS:\nx \nNext VARS:\nnext(a) \n");
  std::free(buf);
  NodeList_ptr found = BddEnc_get_vars_in_cube(enc, cube, symbols, true);
  EXPECT_EQ(print_lines(found), "next(a)\nx\n");
  NodeList_destroy(found);
  NodeList_ptr current = BddEnc_get_vars_in_cube(enc, cube, symbols, false);
  EXPECT_EQ(print_lines(current), "x\n");
  NodeList_destroy(current);
  free_list(nodes, symbols);
  bdd_free(dd, cube);
  bdd_free(dd, f);
}

TEST_F(BddEncFormulaTest, DumpedDiagramsAreNamedByBaseAndIndex) {
  encode(kModel);
  // A single BDD keeps the bare base name. Twelve bits give unpadded indices, while a hundred give
  // two-digit ones, from 00 to 99.
  const struct {
    const char* expr;
    const char* first;
    const char* last;
    const char* never;
  } cases[] = {
      {"a & x = 2", " f ", " f ", "f["},
      {"0ud12_5", " f[0] ", " f[11] ", "f[00]"},
      {"0ud100_5", " f[00] ", " f[99] ", "f[100]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* file = open_memstream(&buf, &len);
    EXPECT_EQ(BddEnc_dump_expr(enc, parsed(c.expr), "f", 1, file), 0);
    std::fclose(file);
    const std::string dot(buf, len);
    std::free(buf);
    EXPECT_NE(dot.find(c.first), std::string::npos) << dot;
    EXPECT_NE(dot.find(c.last), std::string::npos);
    EXPECT_EQ(dot.find(c.never), std::string::npos);
  }
  EXPECT_EQ(BddEnc_dump_expr(enc, parsed("a + 1"), "f", 1, stdout), 1);
  const std::string refusal = errors_text();
  // Only the tail is compared, so text ahead of the message is accepted.
  EXPECT_EQ(refusal.substr(refusal.size() - std::strlen("\nType of expression is not correct\n")),
            "\nType of expression is not correct\n");
}

TEST_F(BddEncFormulaTest, PrimeImplicantsCoverTheBdd) {
  encode(kModel);
  array_t* layers = array_alloc(const char*, 0);
  array_insert_last(const char*, layers, "model");
  // In the first formula b & c is also prime: dropping b leaves c, which fails when a holds and b
  // does not.
  for (const char* text : {"(a & b) | (!a & c)", "x = 2 | (a & !c)", "a xor b"}) {
    SCOPED_TRACE(text);
    bdd_ptr f = bdd_of(expr(text));
    array_t* primes = BddEnc_ComputePrimeImplicants(enc, layers, f);
    // Starting from false, an empty list of primes could not pass as a cover.
    bdd_ptr cover = bdd_false(dd);
    for (int i = 0; i < array_n(primes); ++i) {
      // Each prime implies the BDD, and no assignment of it can be dropped.
      node_ptr conj = ExprMgr_true(exprs);
      std::vector<node_ptr> eqs;
      // A state variable is listed twice (among all variables and among
      // the state ones).
      std::set<node_ptr> seen;
      for (node_ptr l = array_fetch(node_ptr, primes, i); l != Nil; l = cdr(l))
        if (seen.insert(car(l)).second)
          eqs.push_back(ExprMgr_equal(exprs, car(car(l)), cdr(car(l)), st));
      for (node_ptr e : eqs)
        conj = ExprMgr_and(exprs, conj, e);
      bdd_ptr p = bdd_of(conj);
      EXPECT_TRUE(bdd_entailed(dd, p, f)) << print(conj);
      for (std::size_t drop = 0; drop < eqs.size(); ++drop) {
        node_ptr weaker = ExprMgr_true(exprs);
        for (std::size_t k = 0; k < eqs.size(); ++k)
          if (k != drop) weaker = ExprMgr_and(exprs, weaker, eqs[k]);
        bdd_ptr w = bdd_of(weaker);
        // Masking makes a failed implication count only if a legal encoding lies outside f.
        bdd_ptr wm = BddEnc_apply_state_frozen_input_vars_mask_bdd(enc, w);
        EXPECT_FALSE(bdd_entailed(dd, wm, f)) << print(weaker);
        bdd_free(dd, wm);
        bdd_free(dd, w);
      }
      bdd_or_accumulate(dd, &cover, p);
      bdd_free(dd, p);
      free_list(nodes, array_fetch(node_ptr, primes, i));
    }
    EXPECT_TRUE(same_states(cover, f));
    array_free(primes);
    bdd_free(dd, cover);
    bdd_free(dd, f);
  }
  array_free(layers);
}

} // namespace
