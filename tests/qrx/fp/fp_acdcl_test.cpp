// The interval floating-point engine ("theory.fp.mode" 2): random
// conjunctions through the solver environment against z3, with the model
// values checked under IEEEFloat; the commuted sum; the rounding-mode
// lemmas and the conflicts among rounding equalities; learning.
#include "support/temp_dir.h"
#include "fp_random_literals.h"

#include "qrx/env/Environment.h"
#include "qrx/error_text.h"
#include "qrx/fp/FpAcdclSolver.h"
#include "qrx/fp/FpBvLazySolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/model/ModelStore.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::TheoryLit;

const Term_* constant(TermManager& tm, const std::string& name, const qrx::Type* type) {
  return tm.make_constant(tm.make_symbol(name, type));
}

// Whether x is a subterm of t.
bool occurs(const Term_* x, const Term_* t) {
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (u == x) return true;
    for (unsigned long i = 0; i < u->get_arity(); ++i)
      stack.push_back(u->get_child(i));
  }
  return false;
}

struct Setting {
  int depth = 2;          // of the sides of an atom
  int generalization = 2; // "theory.fp.acdcl_conflict_generalization"
  bool proofs = false;    // every refutation's interval proofs are checked
  int mode = 2;           // "theory.fp.mode"; 0 runs without bit sharing
  long budget = 0;        // polls of the termination test a problem may take; 0: no bound
  bool cvc5 = false;      // the oracle is the cvc5 binary rather than z3
  // The oracle's answers by format and formula text, kept across runs.
  std::map<std::string, Z3_lbool>* oracle_answers = nullptr;
};

// A step budget: stops a check after a number of polls.
struct PollBudget : qrx::TerminationTest {
  mutable long left = 0;
  void operator()() const override {
    if (--left < 0) throw terminated();
  }
};

// The last "sat" or "unsat" line of the cvc5 binary on the formula f.
Z3_lbool cvc5_verdict(TermManager& tm, const Term_* f) {
  qrx::Configuration plain;
  plain.printer.defines_prefix = "def_";
  std::ostringstream doc;
  qrx::SmtLib2TermPrinter(&tm, &plain.printer, "", "", true, nullptr).print_formula(doc, f);
  doc << "(check-sat)\n";
  // The parts of the random run are separate processes running at once:
  // each writes its own file.
  const std::string file =
      test_support::process_temp_dir() + "fp_acdcl_cvc5." + std::to_string(getpid()) + ".smt2";
  std::ofstream(file) << doc.str();
  std::unique_ptr<FILE, int (*)(FILE*)> p(
      popen(("cvc5 --lang=smt2 --tlimit=20000 " + file + " 2>&1").c_str(), "r"), pclose);
  std::string out;
  char buf[512];
  while (p && std::fgets(buf, sizeof(buf), p.get()) != nullptr)
    out += buf;
  std::remove(file.c_str());
  Z3_lbool answer = Z3_L_UNDEF;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line == "sat" || line == "unsat") answer = line == "sat" ? Z3_L_TRUE : Z3_L_FALSE;
  return answer;
}

// The floating-point theory proofs under the refutation of the main
// solver, the refutation nodes of the interval engine unwrapped.
std::vector<qrx::proof::Proof*> fp_theory_proofs(qrx::proof::Proof* root) {
  using namespace qrx::dpll::proof;
  std::vector<qrx::proof::Proof*> out, stack{root};
  qrx::hsh::HashSet<qrx::proof::Proof*> seen;
  while (!stack.empty()) {
    qrx::proof::Proof* p = stack.back();
    stack.pop_back();
    if (p == nullptr || !seen.insert(p).second) continue;
    if (auto* c = dynamic_cast<BooleanResolutionChain*>(p)) {
      stack.push_back(c->first());
      for (std::size_t i = 0; i < c->num_steps(); ++i)
        stack.push_back(c->step(i).proof);
    } else if (auto* l = dynamic_cast<TheoryLemma*>(p)) {
      stack.push_back(l->proof);
    } else if (auto* t = dynamic_cast<TheoryProof*>(p)) {
      if (t->solver != nullptr && std::string(t->solver->get_name()) == "fp")
        out.push_back(t->proof);
    } else if (auto* k = dynamic_cast<qrx::proof::TheoryCombinationChain*>(p)) {
      stack.push_back(k->theory_proof);
    }
  }
  return out;
}

// Every interval refutation of the environment's last answer is a
// well-formed resolution proof of the empty clause whose hypotheses are
// literals of the formula; the export gives each of them a record.
// Returns the number of interval refutations.
int check_interval_refutations(qrx::Environment& env) {
  qrx::proof::Proof* root = env.get_dpll_solver()->get_unsat_proof();
  EXPECT_NE(root, nullptr);
  if (root == nullptr) return 0;
  qrx::ProofManager pm(env.get_term_manager(), env.get_dpll_solver(), env.get_theory_manager(),
                       root);
  pm.get();
  int n = 0;
  for (qrx::proof::Proof* p : fp_theory_proofs(root)) {
    EXPECT_NE(p, nullptr) << "a conflict of the interval engine without a proof";
    if (auto* s = dynamic_cast<qrx::fp::FpIntervalSymbolicRounding*>(p)) {
      EXPECT_FALSE(s->atoms.empty());
      p = s->proof;
    }
    if (dynamic_cast<qrx::fp::FpRoundingEqProof*>(p) != nullptr ||
        dynamic_cast<qrx::fp::FpRoundingLemma*>(p) != nullptr)
      continue;
    auto* ip = dynamic_cast<qrx::fp::FpIntervalProof*>(p);
    EXPECT_NE(ip, nullptr);
    if (ip == nullptr) continue;
    ++n;
    EXPECT_TRUE(qrx::fp::FpIntervalProofManager::debug_check_unsat_proof(ip, nullptr));
    EXPECT_NE(pm.find_in_cache(ip), nullptr);
  }
  return n;
}

// Every conflict of the lazy engine in the environment's last refutation
// is exported as one "fp-conflict" step over its literals. Returns their
// number.
int check_lazy_refutations(qrx::Environment& env) {
  qrx::proof::Proof* root = env.get_dpll_solver()->get_unsat_proof();
  EXPECT_NE(root, nullptr);
  if (root == nullptr) return 0;
  qrx::ProofManager pm(env.get_term_manager(), env.get_dpll_solver(), env.get_theory_manager(),
                       root);
  pm.get();
  int n = 0;
  for (qrx::proof::Proof* p : fp_theory_proofs(root)) {
    auto* lazy = dynamic_cast<qrx::fp::FpBvProof*>(p);
    EXPECT_NE(lazy, nullptr);
    if (lazy == nullptr) continue;
    ++n;
    const qrx::ExternalProof* e = pm.find_in_cache(p);
    EXPECT_NE(e, nullptr);
    if (e == nullptr) continue;
    EXPECT_STREQ(e->get_name(), "fp-conflict");
    EXPECT_EQ(e->get_arity(), lazy->literals.size());
  }
  return n;
}

// Random conjunctions of literals in format (e, s), decided by a fresh
// environment each: the answers agree with z3's, and the model values of
// the variables make every literal true under IEEEFloat.
// Problems over the step budget are skipped; the number decided is added
// to *decided_out when given.
void random_conjunctions(unsigned long e, unsigned long s, std::uint32_t first, int count,
                         Setting setting = {}, int* decided_out = nullptr) {
  Tally tally;
  int refused_models = 0;
  int refutations = 0;
  int skipped = 0;
  for (std::uint32_t seed = first; seed < first + std::uint32_t(count); ++seed) {
    std::mt19937 rng(seed);
    qrx::Configuration config;
    config.model_generation = true;
    config.proof_generation = setting.proofs;
    config.theory.fp.mode = setting.mode;
    config.theory.fp.bv_combination_enabled = setting.mode != 0;
    config.theory.fp.acdcl_conflict_generalization = setting.generalization;
    qrx::Environment env(&config, false);
    TermManager& tm = *env.get_term_manager();
    const qrx::Type* type = tm.get_fp_type(e, s);
    FpGen gen{tm, rng, e, s, {}, constant(tm, "r", tm.get_fprounding_type()), true, setting.depth};
    for (int i = 0; i < 3; ++i)
      gen.vars.push_back(constant(tm, "x" + std::to_string(i), type));
    std::vector<const Term_*> lits;
    for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i) {
      const Term_* a = gen.atom();
      lits.push_back(rng() % 3 != 0 ? a : tm.make_not(a));
    }
    const Term_* all = lits[0];
    for (std::size_t i = 1; i < lits.size(); ++i)
      all = tm.make_and(all, lits[i]);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + all->to_str());
    env.assert_formula(all);
    PollBudget budget;
    budget.left = setting.budget;
    if (setting.budget > 0) env.set_termination_test(&budget);
    int ours = -1;
    try {
      ours = env.check();
    } catch (const qrx::TerminationTest::terminated&) {
      ++skipped;
      continue;
    } catch (const std::exception& x) {
      FAIL() << x.what();
    }
    env.set_termination_test(nullptr);
    if (decided_out != nullptr) ++*decided_out;
    // The oracle is asked only about decided problems, once per problem
    // when its answers are kept.
    Z3_lbool theirs = Z3_L_UNDEF;
    const std::string key = std::to_string(e) + " " + std::to_string(s) + " " + all->to_str();
    if (setting.oracle_answers != nullptr && setting.oracle_answers->count(key) != 0) {
      theirs = setting.oracle_answers->at(key);
    } else {
      Z3Terms z3(tm);
      z3.full_solver = true;
      theirs = setting.cvc5 ? cvc5_verdict(tm, all) : z3.check(all);
      // A busy machine runs z3 past its limit on problems a quiet one
      // decides: an undecided answer is asked once more with a larger one.
      if (theirs == Z3_L_UNDEF && !setting.cvc5)
        theirs = qrx_test::z3_verdict(z3.ctx(), z3.ast(all), true, 8000);
      if (setting.oracle_answers != nullptr) setting.oracle_answers->emplace(key, theirs);
    }
    ASSERT_TRUE(tally.agree(theirs, ours == 1 ? Z3_L_TRUE : Z3_L_FALSE)) << "we answer " << ours;
    if (ours == 0 && setting.proofs && all != tm.get_false_term())
      refutations +=
          setting.mode == 2 ? check_interval_refutations(env) : check_lazy_refutations(env);
    if (ours != 1) continue;
    // Only the variables of the formula are asked for: the model of a
    // formula over rounding modes alone fails on a floating-point constant
    // it does not contain, in every mode. The environment's model of a
    // symbolic rounding mode can also be refused ("Invalid model", in the
    // eager mode too) where the engine's values hold: such models are
    // counted, and must stay rare.
    qrx::fp::FpModel model;
    bool refused = false;
    for (const Term_* x : gen.vars) {
      if (!occurs(x, all)) {
        model.insert({x, IEEEFloat(Fmt(e, s), IEEEFloat::ROUND_NEAREST_EVEN)});
        continue;
      }
      const Term_* v = nullptr;
      try {
        v = env.get_model_value(x);
      } catch (const qrx::ModelStore::error&) {
        ASSERT_TRUE(occurs(gen.rm_var, all)) << "a refused model without a rounding variable";
        refused = true;
        break;
      }
      QNumber bits;
      ASSERT_NE(v, nullptr) << x->to_str();
      ASSERT_TRUE(tm.is_number(v->get_symbol(), &bits)) << v->to_str();
      model.insert({x, IEEEFloat::from_bits(bits, Fmt(e, s))});
    }
    if (refused) {
      ++refused_models;
      continue;
    }
    const Term_* r = env.get_model_value(gen.rm_var);
    if (r == nullptr || !qrx::fp::is_concrete_rounding(tm, r)) r = tm.make_fprounding_even();
    expect_literals_hold(tm, lits, model, gen.rm_var, r);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_LE(skipped, count / 4) << "over the step budget";
  if (setting.proofs) {
    EXPECT_GT(refutations, count / 10);
  }
  EXPECT_LE(refused_models, count / 10);
  ::testing::Test::RecordProperty("oracle undecided", tally.undecided);
  EXPECT_LE(tally.undecided, count / 10) << "problems the oracle left undecided";
  // The few Float32 problems for cvc5 are not held to the mix.
  if (!setting.cvc5) {
    EXPECT_GT(tally.sat, count / 3);
    EXPECT_GT(tally.unsat, count / 5);
  }
}

// Sides of depth 1 in half precision, over a range of seeds that the
// engine decides in seconds: interval propagation over sums of wide ranges
// converges one unit in the last place at a time, and about one problem in
// ten takes far longer.
TEST(AcdclFp, RandomHalfPrecisionConjunctionsAgreeWithZ3AndModelsHold) {
  random_conjunctions(5, 10, 75, 19, {1, 2});
}

TEST(AcdclFp, RandomTinyFormatConjunctionsAgreeWithZ3AndModelsHold) {
  random_conjunctions(3, 5, 5001, 40);
}

// The lazy engine over the same problems, and half precision at depth 2,
// with its conflicts exported when proofs are on.
TEST(LazyFp, RandomConjunctionsAgreeWithZ3AndModelsHold) {
  random_conjunctions(3, 5, 5001, 40, {2, 2, false, 0});
  random_conjunctions(5, 10, 75, 19, {1, 2, false, 0});
  random_conjunctions(3, 5, 7013, 30, {2, 2, true, 0});
}

// Many small problems through both engines that decide in complete
// checks, each within a budget of propagation steps (a problem over it is
// skipped, and skips must stay rare): (3, 5) and half precision against
// z3, single precision against cvc5 when it is installed. The seeds are cut
// into parts that run as tests of their own; each part asks the oracle
// once per problem for both engines.
struct ManyRandom {
  const char* name;
  unsigned long e, s;
  std::uint32_t first;
  int count;
};

void PrintTo(const ManyRandom& m, std::ostream* out) {
  *out << m.name;
}

class ManyRandomProblems : public testing::TestWithParam<ManyRandom> {};

TEST_P(ManyRandomProblems, InBothEnginesAgreeWithTheOracles) {
  const ManyRandom& m = GetParam();
  const bool cvc5 = m.e == 8;
  if (cvc5 && std::system("which cvc5 > /dev/null 2>&1") != 0) GTEST_SKIP() << "no cvc5";
  std::map<std::string, Z3_lbool> answers;
  for (int mode : {2, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    int decided = 0;
    random_conjunctions(m.e, m.s, m.first, m.count, {1, 2, false, mode, 1500, cvc5, &answers},
                        &decided);
    RecordProperty("decided in mode " + std::to_string(mode), decided);
  }
}

// About half a minute each.
const ManyRandom many_random[] = {
    {"Tiny1", 3, 5, 20001, 240},   {"Tiny2", 3, 5, 20241, 240},  {"Tiny3", 3, 5, 20481, 240},
    {"Half1", 5, 10, 30001, 130},  {"Half2", 5, 10, 30131, 130}, {"Single1", 8, 23, 40001, 40},
    {"Single2", 8, 23, 40041, 40},
};

INSTANTIATE_TEST_SUITE_P(AcdclFp, ManyRandomProblems, testing::ValuesIn(many_random),
                         [](const testing::TestParamInfo<ManyRandom>& info) {
                           return std::string(info.param.name);
                         });

// With proofs on, at every generalisation level that analyses conflicts.
TEST(AcdclFp, EveryRefutationIsAWellFormedIntervalProof) {
  for (int level = 1; level < 4; ++level) {
    SCOPED_TRACE("generalization " + std::to_string(level));
    random_conjunctions(3, 5, 7013, 18, {1, level, true});
  }
  random_conjunctions(3, 5, 5001, 40, {2, 2, true});
  random_conjunctions(5, 10, 75, 19, {1, 2, true});
}

// Addition commutes in every rounding mode, NaN and signed zeros included:
// the sums can never differ. An operation without interval projections is
// refused rather than left unconstrained.
TEST(AcdclFp, CommutedSumsNeverDifferAndOperationsWithoutProjectionsAreRefused) {
  for (int mode : {1, 2, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    qrx::Configuration config;
    config.theory.fp.mode = mode;
    config.theory.fp.bv_combination_enabled = mode != 0;
    qrx::Environment env(&config, false);
    TermManager& tm = *env.get_term_manager();
    const Term_* x = constant(tm, "x", tm.get_fp_type(5, 10));
    const Term_* y = constant(tm, "y", tm.get_fp_type(5, 10));
    const Term_* r = constant(tm, "r", tm.get_fprounding_type());
    env.assert_formula(
        tm.make_not(tm.make_equal(tm.make_fp_add(r, x, y), tm.make_fp_add(r, y, x))));
    EXPECT_EQ(env.check(), 0);
  }
  qrx::Configuration config;
  config.theory.fp.mode = 2;

  qrx::Environment other(&config, false);
  TermManager& tm2 = *other.get_term_manager();
  const Term_* z = constant(tm2, "z", tm2.get_fp_type(5, 10));
  other.assert_formula(tm2.make_fp_lt(tm2.make_fp_sqrt(tm2.make_fprounding_even(), z), z));
  EXPECT_EQ(message_of([&] { other.check(); }).rfind("unsupported operation: ", 0), 0u);
}

// x * 1 = x for every x that is not NaN, and x + -0 = x likewise, are laws
// that intervals only see at single values: the search takes every value
// of x, and what it learns from each must keep pruning after backjumps
// and restarts, or it does not end. Every generalisation level, with the
// refutations checked.
TEST(AcdclFp, LawsSeenOnlyAtSingleValuesAreRefutedValueByValue) {
  for (int level = 0; level < 4; ++level) {
    for (int law = 0; law < 2; ++law) {
      SCOPED_TRACE("generalization " + std::to_string(level) + " law " + std::to_string(law));
      qrx::Configuration config;
      // With proofs on, the search is not given the laws of unit operands.
      config.proof_generation = true;
      config.theory.fp.mode = 2;
      config.theory.fp.acdcl_conflict_generalization = level;
      qrx::Environment env(&config, false);
      TermManager& tm = *env.get_term_manager();
      const qrx::Type* type = tm.get_fp_type(3, 5);
      const Term_* x = constant(tm, "x", type);
      const Term_* rne = tm.make_fprounding_even();
      const Term_* one = tm.make_fp_bits_number(
          qrx::IEEEFloat::from_number(1, {3, 5}, qrx::IEEEFloat::ROUND_NEAREST_EVEN).get_bits(), 3,
          5);
      const Term_* nzero = tm.make_fp_bits_number(qrx::QNumber(256), 3, 5);
      const Term_* t = law == 0 ? tm.make_fp_mul(rne, x, one) : tm.make_fp_add(rne, x, nzero);
      env.assert_formula(tm.make_not(tm.make_fp_isnan(x)));
      env.assert_formula(tm.make_not(tm.make_equal(t, x)));
      ASSERT_EQ(env.check(), 0);
      long conflicts = -1, propagations = -1;
      for (const auto& [name, value] : env.get_stats()) {
        if (name == ":fp-acdcl-conflicts") conflicts = std::stol(value);
        if (name == ":fp-acdcl-propagations") propagations = std::stol(value);
      }
      ASSERT_GT(conflicts, 100);
      if (level > 0) {
        EXPECT_GT(check_interval_refutations(env), 0);
        // Learnt exclusions of neighbouring values merge into ranges, at
        // the conflict's own level and below it, so the search does not
        // walk the values one propagated bound at a time (about twelve
        // bounds per conflict when no exclusions merge, 1.4 when they merge
        // only at the conflict's level, 0.45 now).
        EXPECT_LT(propagations, conflicts);
      }
    }
  }
}

// Laws that intervals cannot see, given to the search as clauses: unit
// operands, commuted operands and the order of two sums with a shared
// operand. Each case is decided as its law says, and the near misses
// (another rounding mode, the other operand order of a difference, a NaN
// operand, an order the law does not give) stay satisfiable. The eager
// engine, which has the same laws in its encoding, answers alike.
TEST(AcdclFp, LawsOfUnitAndSharedOperandsDecideAtOnce) {
  using Lits = std::vector<const Term_*>;
  struct Case {
    const char* name;
    std::function<Lits(TermManager&, const Term_*, const Term_*, const Term_*, const Term_*)> lits;
    int answer;
  };
  // An operation with a constant operand against its other operand x:
  // the patterns differ, or the values differ and x is not NaN.
  using Make = const Term_* (TermManager::*)(const Term_*, const Term_*, const Term_*);
  struct UnitCase {
    const char* name;
    Make make;
    long constant; // bits in the format (3, 5)
    bool left;     // the constant is the first operand
    bool value;    // fp.eq with x not NaN instead of =
    int answer;
  };
  const long one = 3 * 32, nzero = 256;
  const UnitCase units[] = {
      {"x * 1 = x", &TermManager::make_fp_mul, one, false, false, 0},
      {"1 * x = x", &TermManager::make_fp_mul, one, true, false, 0},
      {"x / 1 = x", &TermManager::make_fp_div, one, false, false, 0},
      {"1 / x = x", &TermManager::make_fp_div, one, true, false, 1}, // x = 2
      {"x + -0 = x unless NaN", &TermManager::make_fp_add, nzero, false, true, 0},
      {"+0 + x = x unless NaN", &TermManager::make_fp_add, 0, true, true, 0},
      {"x - +0 = x unless NaN", &TermManager::make_fp_sub, 0, false, true, 0},
      {"0 - x differs from x", &TermManager::make_fp_sub, 0, true, true, 1},
  };
  std::vector<Case> cases;
  for (const UnitCase& u : units)
    cases.push_back(
        {u.name,
         [u](TermManager& tm, auto x, auto, auto, auto r) {
           const Term_* k = tm.make_fp_bits_number(QNumber(u.constant), 3, 5);
           const Term_* t = u.left ? (tm.*u.make)(r, k, x) : (tm.*u.make)(r, x, k);
           if (!u.value) return Lits{tm.make_not(tm.make_equal(t, x))};
           return Lits{tm.make_not(tm.make_fp_isnan(x)), tm.make_not(tm.make_fp_equal(t, x))};
         },
         u.answer});
  // Products commute, differences do not.
  const struct {
    const char* name;
    Make make;
    int answer;
  } commuted[] = {{"x * y = y * x", &TermManager::make_fp_mul, 0},
                  {"x - y = y - x", &TermManager::make_fp_sub, 1}};
  for (const auto& o : commuted)
    cases.push_back(
        {o.name,
         [o](TermManager& tm, auto x, auto y, auto, auto r) {
           return Lits{tm.make_not(tm.make_equal((tm.*o.make)(r, x, y), (tm.*o.make)(r, y, x)))};
         },
         o.answer});
  // An order of x and y, and one of the sums x + c and y + c.
  using Cmp = const Term_* (TermManager::*)(const Term_*, const Term_*);
  const struct {
    const char* name;
    Cmp operands, sums;
    bool y_first; // the sums compared as (y + c, x + c)
    int answer;
  } orders[] = {
      {"x <= y keeps x + c <= y + c", &TermManager::make_fp_le, &TermManager::make_fp_lt, true, 0},
      {"x <= y and x + c < y + c", &TermManager::make_fp_le, &TermManager::make_fp_lt, false, 1},
      // c absorbs the difference
      {"x < y and x + c = y + c", &TermManager::make_fp_lt, &TermManager::make_fp_equal, false, 1},
  };
  for (const auto& o : orders)
    cases.push_back(
        {o.name,
         [o](TermManager& tm, auto x, auto y, auto c, auto r) {
           const Term_ *a = tm.make_fp_add(r, c, x), *b = tm.make_fp_add(r, y, c);
           return Lits{(tm.*o.operands)(x, y), o.y_first ? (tm.*o.sums)(b, a) : (tm.*o.sums)(a, b)};
         },
         o.answer});
  const Case others[] = {
      {"x + 0 differs from a NaN x", // fp.eq is false on NaN
       [&](TermManager& tm, auto x, auto, auto, auto r) {
         const Term_* zero = tm.make_fp_bits_number(QNumber(0), 3, 5);
         return Lits{tm.make_not(tm.make_fp_equal(tm.make_fp_add(r, x, zero), x))};
       },
       1},
      {"x + y and y + x in two modes",
       [&](TermManager& tm, auto x, auto y, auto, auto) {
         return Lits{tm.make_not(tm.make_equal(tm.make_fp_add(tm.make_fprounding_even(), x, y),
                                               tm.make_fp_add(tm.make_fprounding_zero(), y, x)))};
       },
       1},
      {"x <= y keeps x + c <= y + c unless NaN",
       [&](TermManager& tm, auto x, auto y, auto c, auto r) {
         const Term_ *a = tm.make_fp_add(r, x, c), *b = tm.make_fp_add(r, y, c);
         return Lits{tm.make_fp_le(x, y), tm.make_not(tm.make_fp_le(a, b)),
                     tm.make_not(tm.make_fp_isnan(a)), tm.make_not(tm.make_fp_isnan(b))};
       },
       0},
      {"x <= y and x + c NaN", // x = -oo, c = +oo
       [&](TermManager& tm, auto x, auto y, auto c, auto r) {
         return Lits{tm.make_fp_le(x, y),
                     tm.make_not(tm.make_fp_le(tm.make_fp_add(r, x, c), tm.make_fp_add(r, y, c)))};
       },
       1},
      {"x <= y and y + c toward zero below x + c upwards",
       [&](TermManager& tm, auto x, auto y, auto c, auto) {
         return Lits{tm.make_fp_le(x, y),
                     tm.make_fp_lt(tm.make_fp_add(tm.make_fprounding_zero(), y, c),
                                   tm.make_fp_add(tm.make_fprounding_plus_inf(), x, c))};
       },
       1},
  };
  cases.insert(cases.end(), std::begin(others), std::end(others));
  for (const Case& c : cases)
    for (int mode : {2, 1}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      qrx::Configuration config;
      config.theory.fp.mode = mode;
      qrx::Environment env(&config, false);
      TermManager& tm = *env.get_term_manager();
      const qrx::Type* type = tm.get_fp_type(3, 5);
      const Term_ *x = constant(tm, "x", type), *y = constant(tm, "y", type);
      const Term_* r = constant(tm, "r", tm.get_fprounding_type());
      for (const Term_* l : c.lits(tm, x, y, constant(tm, "c", type), r))
        env.assert_formula(l);
      EXPECT_EQ(env.check(), c.answer);
    }
}

// Every generalisation level: none (learning the negated decisions),
// learning without generalisation, cheap and aggressive.
TEST(AcdclFp, EveryGeneralizationLevelAgreesWithZ3) {
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE("generalization " + std::to_string(level));
    random_conjunctions(3, 5, 7013, 18, {1, level});
  }
}

} // namespace
} // namespace qrx_test

namespace qrx_test {
namespace {

// The engine alone, over its own term manager, with its log in a string.
struct AcdclRig {
  qrx::Configuration config;
  TermManager tm;
  qrx::Logger logger;
  std::ostringstream log;
  std::unique_ptr<qrx::fp::FpAcdclSolver> fp;

  explicit AcdclRig(int generalization = 2) {
    config.theory.fp.mode = 2;
    config.theory.fp.acdcl_conflict_generalization = generalization;
    fp = std::make_unique<qrx::fp::FpAcdclSolver>(&config.theory.fp, &tm);
    logger.out = &log;
    logger.verbosity = 4;
    logger.enable_section("ACDCL");
    fp->set_logger(&logger);
  }
  const Term_* var(const std::string& name, const qrx::Type* t) { return constant(tm, name, t); }
  TheoryLit assume(const Term_* atom, bool positive = true) {
    EXPECT_EQ(fp->tell_atom(atom), std::make_pair(true, true)) << atom->to_str();
    const TheoryLit l(atom, !positive);
    EXPECT_TRUE(fp->assume(l));
    return l;
  }
  std::vector<TheoryLit> conflict() {
    std::vector<TheoryLit> out;
    fp->get_conflict(out);
    return out;
  }
};

// x, y and z are zeros and x * (y * z) is -0: propagation leaves the signs
// open, the three sign decisions take +0 and conflict. Without
// generalisation the learnt constraint negates the three decisions, the
// search returns to level 2 and asserts z <= -0 there, which is a model.
TEST(AcdclFpSolver, LearningTheNegatedDecisionsReturnsToTheLevelBelow) {
  AcdclRig rig(0);
  const qrx::Type* f = rig.tm.get_fp_type(3, 5);
  const Term_* x = rig.var("x", f);
  const Term_* y = rig.var("y", f);
  const Term_* z = rig.var("z", f);
  const Term_* rne = rig.tm.make_fprounding_even();
  for (const Term_* v : {x, y, z})
    rig.assume(rig.tm.make_fp_iszero(v));
  const Term_* minus_zero = rig.tm.make_fp_bits_number(QNumber(256), 3, 5);
  const Term_* plus_zero = rig.tm.make_fp_bits_number(QNumber(0), 3, 5);
  rig.assume(
      rig.tm.make_equal(rig.tm.make_fp_mul(rne, x, rig.tm.make_fp_mul(rne, y, z)), minus_zero));
  ASSERT_TRUE(rig.fp->check(false));
  const std::string log = rig.log.str();
  const std::size_t learnt =
      log.find("ACDCL - learnt constraint: C[ MI(z <= [3:5]-0{1_000_00000}) "
               "MI(y <= [3:5]-0{1_000_00000}) MI(x <= [3:5]-0{1_000_00000}) ]\n");
  ASSERT_NE(learnt, std::string::npos) << log;
  EXPECT_EQ(log.find("ACDCL - backtracking to level: ", learnt),
            log.find("ACDCL - backtracking to level: 2\n", learnt))
      << log;
  EXPECT_EQ(rig.fp->get_model_value(x), plus_zero);
  EXPECT_EQ(rig.fp->get_model_value(y), plus_zero);
  EXPECT_EQ(rig.fp->get_model_value(z), minus_zero);
  // Nothing assumed since: the verdict stands without a search.
  rig.log.str("");
  EXPECT_TRUE(rig.fp->check(false));
  EXPECT_EQ(rig.log.str(), "");
  EXPECT_TRUE(rig.fp->check(true));
}

// A symbolic rounding mode is split by a lemma of its four equalities
// (flags 41); each atom over it queues it again, an atom over a constant
// mode queues nothing.
TEST(AcdclFpSolver, RoundingModeLemmas) {
  AcdclRig rig;
  const qrx::Type* f = rig.tm.get_fp_type(5, 10);
  const Term_* x = rig.var("x", f);
  const Term_* y = rig.var("y", f);
  const Term_* r = rig.var("r", rig.tm.get_fprounding_type());
  EXPECT_EQ(rig.fp->tell_atom(
                rig.tm.make_fp_lt(rig.tm.make_fp_add(rig.tm.make_fprounding_even(), x, y), x)),
            std::make_pair(true, true));
  EXPECT_FALSE(rig.fp->has_lemmas());
  const Term_* i = rig.var("i", rig.tm.get_int_type());
  EXPECT_EQ(rig.fp->tell_atom(rig.tm.make_equal(i, rig.var("j", rig.tm.get_int_type()))),
            std::make_pair(false, false));
  rig.fp->tell_atom(rig.tm.make_fp_lt(rig.tm.make_fp_add(r, x, y), x));
  rig.fp->tell_atom(rig.tm.make_fp_le(rig.tm.make_fp_mul(r, x, y), y));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(rig.fp->has_lemmas());
    std::vector<TheoryLit> lits;
    const qrx::TheoryLemmaInfo info = rig.fp->get_lemma(lits);
    EXPECT_EQ(info.flags, 41);
    EXPECT_EQ(info.handle, r);
    const std::vector<TheoryLit> want{
        TheoryLit(rig.tm.make_equal(r, rig.tm.make_fprounding_even()), false),
        TheoryLit(rig.tm.make_equal(r, rig.tm.make_fprounding_zero()), false),
        TheoryLit(rig.tm.make_equal(r, rig.tm.make_fprounding_plus_inf()), false),
        TheoryLit(rig.tm.make_equal(r, rig.tm.make_fprounding_minus_inf()), false)};
    EXPECT_EQ(lits, want);
  }
  EXPECT_FALSE(rig.fp->has_lemmas());
}

// r = RTZ and r = RTP conflict on exactly those two literals, the
// disequality of the two constants kept out; also after retract_atom
// emptied the known rounding terms before the E-graph was first needed.
TEST(AcdclFpSolver, ConflictingRoundingEqualities) {
  for (bool retract : {false, true}) {
    SCOPED_TRACE(retract ? "after a retraction" : "");
    AcdclRig rig;
    const Term_* x = rig.var("x", rig.tm.get_fp_type(5, 10));
    const Term_* r = rig.var("r", rig.tm.get_fprounding_type());
    const Term_* sum = rig.tm.make_fp_lt(rig.tm.make_fp_add(r, x, x), x);
    rig.fp->tell_atom(sum);
    if (retract) rig.fp->retract_atom(sum);
    EXPECT_EQ(rig.fp->rounding_solver, nullptr);
    const TheoryLit rtz = rig.assume(rig.tm.make_equal(r, rig.tm.make_fprounding_zero()));
    const TheoryLit rtp = rig.assume(rig.tm.make_equal(r, rig.tm.make_fprounding_plus_inf()));
    EXPECT_FALSE(rig.fp->check(false));
    std::vector<TheoryLit> got = rig.conflict();
    std::sort(got.begin(), got.end(), [](TheoryLit a, TheoryLit b) { return a.word() < b.word(); });
    std::vector<TheoryLit> want{rtz, rtp};
    std::sort(want.begin(), want.end(),
              [](TheoryLit a, TheoryLit b) { return a.word() < b.word(); });
    EXPECT_EQ(got, want);
    // The E-graph is back at its base: without the second equality, no
    // conflict.
    rig.fp->new_decision_level();
    rig.fp->cancel_until(0);
    rig.fp->assumptions.pop_back();
    rig.fp->status = qrx::fp::FpAcdclSolver::UNKNOWN;
    EXPECT_TRUE(rig.fp->check(false));
  }
}

// The thirteen counters, zero before any check; "unimplemented" for the
// operations this engine does not take part in.
TEST(AcdclFpSolver, StatisticsAndRefusals) {
  AcdclRig rig;
  const qrx::TheoryStats stats = rig.fp->get_stats();
  ASSERT_EQ(stats.size(), 13u);
  EXPECT_EQ(stats.front(), std::make_pair(std::string("acdcl decisions"), std::string("0")));
  EXPECT_EQ(stats.back(),
            std::make_pair(std::string("conflict generalization time"), std::string("0.000")));
  const Term_* x = rig.var("x", rig.tm.get_fp_type(5, 10));
  EXPECT_EQ(message_of([&] { rig.fp->notify_interface_term(x); }), "unimplemented");
  rig.fp->notify_interface_term(rig.var("b", rig.tm.get_bool_type()));
  EXPECT_EQ(message_of([&] { rig.fp->fp_bv_comb_notify_tell(x); }), "unimplemented");
  EXPECT_EQ(rig.fp->equal_in_model3(x, x), 2);
}

} // namespace
} // namespace qrx_test
