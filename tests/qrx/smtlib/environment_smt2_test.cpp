// The environment's SMT-LIB 2 text: annotations read from scripts, scripts
// written from annotation lists and read back, sorts and symbols as text.
#include "qrx/env/Environment.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Annotations = std::vector<qrx::Environment::Annotation>;

// The order of the members matters: env takes the address of config, and tm refers to the manager
// obtained from env. Destruction runs in reverse, so config outlives env.
struct Fixture {
  qrx::Configuration config;
  qrx::Environment env{&config, false};
  qrx::TermManager& tm = *env.get_term_manager();
};

// Fills two parallel lists: annotations[i] belongs to terms[i].
void read_annotations(qrx::Environment& env, const std::string& script,
                      std::vector<const qrx::Term_*>& terms, Annotations& annotations) {
  std::istringstream in(script);
  env.from_smt2_script(in, terms, annotations);
}

TEST(EnvironmentSmt2, AnnotationsOfAScript) {
  Fixture f;
  // Both lists start with an entry that must be gone after the read.
  std::vector<const qrx::Term_*> terms{f.tm.get_true_term()};
  Annotations annotations{{"stale", "entry"}};
  read_annotations(f.env,
                   "(declare-fun x () Int) (declare-fun p () Bool)"
                   "(assert (! (> x 0) :named a1))"
                   "(assert (or p (! (< x 5) :origin 3 :named a2)))"
                   "(check-sat) (get-model)",
                   terms, annotations);
  // x is not declared again: the script's declarations stay in the environment. Reading the same
  // text yields the same node, so the pointers can be compared below.
  const qrx::Term_* gt = f.env.from_smt2("(> x 0)");
  const qrx::Term_* lt = f.env.from_smt2("(< x 5)");
  // The output lists are replaced; keys lose their colon; a term with two
  // annotations is listed twice, in the order written.
  EXPECT_EQ(terms, (std::vector<const qrx::Term_*>{gt, lt, lt}));
  EXPECT_EQ(annotations, (Annotations{{"named", "a1"}, {"origin", "3"}, {"named", "a2"}}));
  // Reading touched no assertion.
  EXPECT_EQ(f.env.check(), 1);

  // A script without annotations must leave both lists empty, dropping the three entries of the
  // previous read.
  read_annotations(f.env, "(assert true)", terms, annotations);
  EXPECT_TRUE(terms.empty());
  EXPECT_TRUE(annotations.empty());
}

TEST(EnvironmentSmt2, AnnotatedScriptsReadBack) {
  Fixture f;
  const qrx::Term_* x = f.tm.make_constant(f.tm.make_symbol("x", f.tm.get_int_type()));
  const qrx::Term_* p = f.tm.make_constant(f.tm.make_symbol("p", f.tm.get_bool_type()));
  const qrx::Term_* gt = f.tm.make_leq(f.tm.make_number(3), x);
  const qrx::Term_* both = f.tm.make_and(p, gt);
  // Pairs up as p with n1, gt with both n2 and 7, and the conjunction with z. This covers a term
  // listed twice and an annotated term whose own children are annotated as well.
  const std::vector<const qrx::Term_*> terms{p, gt, gt, both};
  const Annotations annotations{{"named", "n1"}, {"named", "n2"}, {"origin", "7"}, {"group", "z"}};
  std::ostringstream out;
  f.env.to_smt2_script(out, terms, annotations);

  // Read into a fresh environment, the script gives the same lists.
  Fixture g;
  // g knows neither x nor p, so the script has to carry their declarations.
  std::vector<const qrx::Term_*> got_terms;
  Annotations got;
  read_annotations(g.env, out.str(), got_terms, got);
  EXPECT_EQ(got, annotations) << out.str();
  // Stops the test on a length mismatch, since the loop indexes got_terms by the positions of
  // terms. The two environments have separate managers, so the terms are compared as text and not
  // by pointer.
  ASSERT_EQ(got_terms.size(), terms.size()) << out.str();
  for (std::size_t i = 0; i < terms.size(); ++i)
    EXPECT_EQ(g.env.to_smt2_string(got_terms[i]), f.env.to_smt2_string(terms[i])) << i;
}

TEST(EnvironmentSmt2, ListsOfDifferentLengthsWriteNothing) {
  Fixture f;
  const qrx::Term_* t = f.tm.get_true_term();
  std::ostringstream out;
  try {
    // Two terms against one annotation. The call must throw; reaching the next line is the
    // failure.
    f.env.to_smt2_script(out, {t, t}, {{"named", "a"}});
    ADD_FAILURE() << "lists of different lengths were accepted";
  } catch (const qrx::Environment::error& e) {
    EXPECT_EQ(e.get_message(), "terms and annotations must have the same size");
  }
  // The sizes must be compared before anything is written, or a partial script would be left in
  // the stream.
  EXPECT_EQ(out.str(), "");
}

TEST(EnvironmentSmt2, SortsAndSymbols) {
  Fixture f;
  const qrx::Type* bv8 = f.tm.get_bv_type(8);
  const struct {
    const qrx::Type* type;
    const char* text;
  } types[] = {
      {f.tm.get_bool_type(), "Bool"},
      {f.tm.get_int_type(), "Int"},
      {bv8, "(_ BitVec 8)"},
      {f.tm.get_array_type(f.tm.get_int_type(), bv8), "(Array Int (_ BitVec 8))"},
  };
  for (const auto& c : types)
    EXPECT_EQ(f.env.to_smt2(c.type), c.text);
  EXPECT_EQ(f.env.to_smt2(f.tm.make_symbol("plain", bv8)), "plain");
  // A space cannot occur in a simple SMT-LIB symbol, so the name is written between bars; a plain
  // name stays bare. The symbol's sort does not show in either text.
  EXPECT_EQ(f.env.to_smt2(f.tm.make_symbol("with space", bv8)), "|with space|");
}

} // namespace
