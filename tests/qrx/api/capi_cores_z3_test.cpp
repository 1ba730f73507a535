// Unsat cores through the C interface, judged by z3: of bit-vector
// assertions in the proof-based mode (the bit-blasted clauses are
// definitions no core names) and in the assumption-based one, across
// backtrack points (shallow ones too: a core after their pop names only what
// is asserted); and of real assertions after a pop, in every mode, with both
// kinds of backtracking and with a collection in between. Proofs asked for
// themselves stay refused over bit-vectors.
#include "qrx/api/quorix.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kDeclarations = "(declare-fun x () (_ BitVec 8))\n"
                                  "(declare-fun y () (_ BitVec 8))\n"
                                  "(declare-fun p () Bool)\n";
const char* const kRealDeclarations = "(declare-fun r () Real)\n"
                                      "(declare-fun s () Real)\n"
                                      "(declare-fun q () Bool)\n";

// z3's answer on the assertions: 1 sat, 0 unsat, -1 otherwise.
int z3_check(const std::vector<std::string>& formulas, const char* declarations = kDeclarations) {
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  std::string script = declarations;
  for (const std::string& f : formulas)
    script += "(assert " + f + ")\n";
  script += "(check-sat)\n";
  const std::string out = Z3_eval_smtlib2_string(ctx, script.c_str());
  Z3_del_context(ctx);
  return out == "unsat\n" ? 0 : out == "sat\n" ? 1 : -1;
}

qrx_env bv_env(const char* cores,
               const std::vector<std::pair<const char*, const char*>>& options = {}) {
  qrx_config cfg = qrx_create_config();
  qrx_set_option(cfg, "unsat_core_generation", cores);
  for (const auto& [option, value] : options)
    qrx_set_option(cfg, option, value);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_type bv8 = qrx_get_bv_type(env, 8);
  qrx_declare_function(env, "x", bv8);
  qrx_declare_function(env, "y", bv8);
  qrx_declare_function(env, "p", qrx_get_bool_type(env));
  return env;
}

// The formulas asserted, as qrx reads them and as z3 is told them (the
// same text unless given apart).
struct Asserted {
  std::vector<std::string> texts;
  std::vector<qrx_term> terms;
  const char* declarations = kDeclarations;
};

void assert_all(qrx_env env, Asserted& all, const std::vector<std::string>& texts,
                const std::vector<std::string>& z3_texts = {}) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& t = texts[i];
    const qrx_term f = qrx_from_string(env, t.c_str());
    ASSERT_NE(f, nullptr) << t;
    ASSERT_EQ(qrx_assert_formula(env, f), 0) << qrx_last_error_message(env);
    all.texts.push_back(z3_texts.empty() ? t : z3_texts[i]);
    all.terms.push_back(f);
  }
}

// The lemma-lifting mode's outside extractor: every group is the core.
int all_groups(int* clauses, int* groups, int* count, void*) {
  (void)clauses;
  std::vector<int> seen;
  for (int i = 0; i < *count; ++i)
    if (groups[i] != 0 && std::find(seen.begin(), seen.end(), groups[i]) == seen.end())
      seen.push_back(groups[i]);
  std::copy(seen.begin(), seen.end(), groups);
  *count = static_cast<int>(seen.size());
  return 0;
}

qrx_term* unsat_core(qrx_env env, size_t* size, bool lifting) {
  return lifting ? qrx_get_unsat_core_ext(env, size, all_groups, nullptr)
                 : qrx_get_unsat_core(env, size);
}

// The core of an unsatisfiable check: asserted formulas that z3 finds
// unsatisfiable together.
void expect_core(qrx_env env, const Asserted& all, bool lifting = false) {
  size_t size = 0;
  qrx_term* core = unsat_core(env, &size, lifting);
  ASSERT_NE(core, nullptr) << qrx_last_error_message(env);
  std::vector<std::string> texts;
  for (size_t i = 0; i < size; ++i) {
    std::size_t k = 0;
    while (k < all.terms.size() && all.terms[k] != core[i])
      ++k;
    ASSERT_LT(k, all.terms.size()) << "a core formula that was not asserted";
    texts.push_back(all.texts[k]);
  }
  qrx_free(core);
  EXPECT_NE(z3_check(texts, all.declarations), 1)
      << "a satisfiable core of " << texts.size() << " formulas";
}

TEST(CApiCores, BitVectorCoresHoldForZ3) {
  const std::vector<std::vector<std::string>> sets = {
      {"(bvult x #x10)", "p", "(= y (bvmul x #x03))", "(bvugt y #x40)"},
      {"(= (bvand x #x01) #x01)", "(or p (bvult y x))", "(= (bvurem x #x02) #x00)"},
      {"(= (bvudiv x #x00) y)", "(not (= y #xff))", "(bvult x #x80)"},
      {"(= (concat ((_ extract 3 0) x) ((_ extract 7 4) x)) x)", "(= x #x12)", "p"},
  };
  for (const char* mode : {"1", "3"})
    for (std::size_t i = 0; i < sets.size(); ++i) {
      SCOPED_TRACE(std::string("mode ") + mode + ", set " + std::to_string(i));
      qrx_env env = bv_env(mode);
      ASSERT_NE(env, nullptr) << qrx_last_error_message(nullptr);
      Asserted all;
      assert_all(env, all, {"(bvule #x01 x)"});
      ASSERT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
      // Inside a point the set's conflict, popped again; then again
      // outside.
      ASSERT_EQ(qrx_push_backtrack_point(env), 0);
      Asserted inside = all;
      assert_all(env, inside, sets[i]);
      ASSERT_EQ(z3_check(inside.texts), 0);
      ASSERT_EQ(qrx_solve(env), QRX_UNSAT) << qrx_last_error_message(env);
      expect_core(env, inside);
      ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
      EXPECT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
      assert_all(env, all, sets[i]);
      ASSERT_EQ(qrx_solve(env), QRX_UNSAT) << qrx_last_error_message(env);
      expect_core(env, all);
      qrx_destroy_env(env);
    }
  // Proofs of their own come from the lazy bit-vector solver, which the
  // configuration takes for them (the eager one answered every check
  // unknown): sat, then unsat with a proof (z3: sat, then unsat).
  for (const char* mode : {"0", "1"}) {
    qrx_env env = bv_env(mode, {{"proof_generation", "true"}});
    ASSERT_NE(env, nullptr);
    qrx_assert_formula(env, qrx_from_string(env, "(bvult x #x10)"));
    EXPECT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
    qrx_assert_formula(env, qrx_from_string(env, "(bvugt x #x20)"));
    EXPECT_EQ(qrx_solve(env), QRX_UNSAT) << qrx_last_error_message(env);
    qrx_proof_manager pm = qrx_get_proof_manager(env);
    EXPECT_NE(pm != nullptr ? qrx_get_proof(pm) : nullptr, nullptr) << qrx_last_error_message(env);
    qrx_destroy_proof_manager(pm);
    qrx_destroy_env(env);
  }
}

// A point's conflict, its core read, then popped: the core of a later
// conflict outside it must not be the popped one's. The conflict inside is
// a search's, or a formula the makers fold to false (whose core is that
// formula alone).
TEST(CApiCores, CoresAfterAShallowPopNameOnlyWhatIsAssertedZ3) {
  for (const char* mode : {"1", "3"})
    for (const char* inside : {"(bvult x #x01)", "(not (= x x))"}) {
      SCOPED_TRACE(std::string("mode ") + mode + ", " + inside);
      qrx_env env = bv_env(mode, {{"shallow_incrementality", "true"}});
      ASSERT_NE(env, nullptr) << qrx_last_error_message(nullptr);
      Asserted all;
      assert_all(env, all, {"(bvule #x01 x)"});
      ASSERT_EQ(qrx_push_backtrack_point(env), 0);
      Asserted in_point = all;
      assert_all(env, in_point, {inside});
      ASSERT_EQ(qrx_push_backtrack_point(env), 0);
      ASSERT_EQ(qrx_solve(env), QRX_UNSAT) << qrx_last_error_message(env);
      expect_core(env, in_point);
      ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
      ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
      assert_all(env, all, {"(= x y)", "(= y #x00)"});
      ASSERT_EQ(qrx_solve(env), QRX_UNSAT) << qrx_last_error_message(env);
      expect_core(env, all);
      qrx_destroy_env(env);
    }
}

// A division by zero as a function of its dividend brings the congruence
// solver, whose interface equalities the eager bit-vector solver refutes or
// implies: with proofs for the cores only, such a conflict needs no proof
// of its own (its clause holds in the theory), as a lemma does not.
TEST(CApiCores, InterfaceEqualityConflictsOfTheEagerSolverGiveCoresZ3) {
  qrx_env env =
      bv_env("1", {{"debug.term_simplifications", "false"}, {"theory.bv.div_by_zero_mode", "1"}});
  ASSERT_NE(env, nullptr) << qrx_last_error_message(nullptr);
  for (const char* name : {"x0", "x2", "x3"})
    qrx_declare_function(env, name, qrx_get_bv_type(env, 8));
  Asserted all;
  all.declarations = "(declare-fun x0 () (_ BitVec 8))\n(declare-fun x2 () (_ BitVec 8))\n"
                     "(declare-fun x3 () (_ BitVec 8))\n"
                     "(declare-fun udiv0 ((_ BitVec 8)) (_ BitVec 8))\n";
  const std::string one = "(concat ((_ extract 3 0) #x01) ((_ extract 7 4) #x01))";
  const std::string swapped =
      "(concat ((_ extract 3 0) " + one + ") ((_ extract 7 4) " + one + "))";
  assert_all(env, all,
             {"(=> (not (bvule (bvor x3 x3) (bvsub #x80 #x80))) "
              "(=> (bvult #x80 (bvudiv x0 #x07)) (bvule x2 (bvmul #x02 x3))))",
              "(bvsle " + swapped + " (bvudiv (bvudiv #x00 x0) (bvsub #x07 #x7f)))"},
             {"(=> (not (bvule (bvor x3 x3) (bvsub #x80 #x80))) "
              "(=> (bvult #x80 (bvudiv x0 #x07)) (bvule x2 (bvmul #x02 x3))))",
              "(bvsle " + swapped +
                  " (bvudiv (ite (= x0 #x00) (udiv0 #x00) (bvudiv #x00 x0)) (bvsub #x07 #x7f)))"});
  EXPECT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
  assert_all(env, all, {"(bvult x0 #x05)", "(bvult #x06 x0)"});
  ASSERT_EQ(qrx_solve(env), QRX_UNSAT) << qrx_last_error_message(env);
  expect_core(env, all);
  qrx_destroy_env(env);
}

// A core after a pop names only formulas still asserted, whether the
// engine pops its clauses or keeps them behind the point's label, and after
// a collection that rebuilt the solver inside the point; after the pop and
// after a sat check there is no core.
TEST(CApiCores, CoresAfterAPopNameOnlyAssertedFormulas) {
  for (const char* mode : {"1", "2", "3"})
    for (const char* shallow : {"false", "true"})
      for (const bool collect : {false, true}) {
        SCOPED_TRACE(std::string("mode ") + mode + ", shallow " + shallow +
                     (collect ? ", collection" : ""));
        const bool lifting = mode[0] == '2';
        qrx_config cfg = qrx_create_config();
        qrx_set_option(cfg, "unsat_core_generation", mode);
        qrx_set_option(cfg, "shallow_incrementality", shallow);
        qrx_env env = qrx_create_env(cfg);
        qrx_destroy_config(cfg);
        ASSERT_NE(env, nullptr) << qrx_last_error_message(nullptr);
        qrx_declare_function(env, "r", qrx_get_rational_type(env));
        qrx_declare_function(env, "s", qrx_get_rational_type(env));
        qrx_declare_function(env, "q", qrx_get_bool_type(env));
        Asserted outer;
        outer.declarations = kRealDeclarations;
        ASSERT_EQ(qrx_push_backtrack_point(env), 0);
        assert_all(env, outer, {"(and (< 0 r) (or q (< s r)))"});
        ASSERT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
        ASSERT_EQ(qrx_push_backtrack_point(env), 0);
        if (collect) {
          ASSERT_EQ(qrx_gc_env(env, nullptr, 0), 0) << qrx_last_error_message(env);
        }
        Asserted inner = outer;
        assert_all(env, inner, {"(and (< r s) (not q))", "(= s (* 2 r))"});
        ASSERT_EQ(qrx_solve(env), QRX_UNSAT) << qrx_last_error_message(env);
        expect_core(env, inner, lifting);
        auto expect_none = [&](const char* after) {
          size_t size = 0;
          qrx_term* none = unsat_core(env, &size, lifting);
          EXPECT_EQ(none, nullptr) << size << " core formulas after " << after;
          qrx_free(none);
        };
        ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
        expect_none("a pop");
        ASSERT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
        expect_none("a sat check");
        assert_all(env, outer, {"(< r (- 1))"});
        ASSERT_EQ(qrx_solve(env), QRX_UNSAT) << qrx_last_error_message(env);
        expect_core(env, outer, lifting);
        ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
        ASSERT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
        qrx_destroy_env(env);
      }
}

} // namespace
