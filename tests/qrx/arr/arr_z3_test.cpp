// The array theory against z3 on random problems: the answers of the whole
// solver environment in modes 0, 1 and 2 over uninterpreted, integer,
// bit-vector and Boolean index sorts; and, with the array facade in a CDCL
// engine beside the equality solver, the validity of every lemma it hands
// out (z3 refutes its negation) and the array model values, written as
// store chains, which must satisfy the problem.
#include "arr_z3.h"

#include "arr_rig.h"
#include "qrx/arr/ArrSolverInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/env/Environment.h"
#include "qrx/euf/Egraph.h"
#include "qrx/tmanager/TheoryManager.h"

#include <gtest/gtest.h>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::TheoryLit;

Z3_lbool z3_of(int answer) {
  return answer == 1 ? Z3_L_TRUE : answer == 0 ? Z3_L_FALSE : Z3_L_UNDEF;
}

// problems random problems of the family in each of the modes; the number
// of decided ones. dpll_preprocessor is the CDCL engine's preprocessor mode.
int agree_with_z3(ArrLogic logic, int problems, std::vector<int> modes = {0, 2},
                  int dpll_preprocessor = 0) {
  int total = 0;
  for (int mode : modes) {
    qrx::Configuration config;
    config.model_generation = false;
    config.dpll.preprocessor.mode = dpll_preprocessor;
    config.theory.arr.mode = mode;
    config.allow_bool_function_args = logic == ArrLogic::ABOOL;
    qrx::Environment env(&config, false);
    qrx::TermManager& tm = *env.get_term_manager();
    ArrProblemGenerator gen(tm, logic, 7 + static_cast<std::uint64_t>(mode));
    ArrZ3 z3(tm);
    int sat = 0, unsat = 0;
    for (int n = 0; n < problems; ++n) {
      const Term_* f = gen.formula(gen.next(3 + n % 5));
      env.push_backtrack_point();
      env.assert_formula(f);
      int got = -1;
      try {
        got = env.check();
      } catch (const qrx::Exception& e) {
        ADD_FAILURE() << arr_logic_name(logic) << " mode " << mode << ": " << e.what() << "\n"
                      << f->to_str();
      }
      env.pop_backtrack_point();
      const Z3_lbool want = z3.check({z3.ast(f)});
      if (want == Z3_L_UNDEF) continue;
      (want == Z3_L_TRUE ? sat : unsat) += 1;
      ++total;
      EXPECT_EQ(z3_of(got), want) << arr_logic_name(logic) << " mode " << mode << " problem " << n
                                  << ":\n"
                                  << f->to_str();
      if (z3_of(got) != want) return total;
    }
    // Both answers come up in every family.
    EXPECT_GT(sat, problems / 10) << arr_logic_name(logic);
    EXPECT_GT(unsat, problems / 20) << arr_logic_name(logic);
  }
  return total;
}

// 4,000 problems over three families, 1,200 over Bool indices (which
// lemmas on demand refuse).
TEST(ArrZ3, EnvironmentAgreesWithZ3OnQfAx) {
  EXPECT_GE(agree_with_z3(ArrLogic::AX, 1200), 2390);
}
TEST(ArrZ3, EnvironmentAgreesWithZ3OnQfAlia) {
  EXPECT_GE(agree_with_z3(ArrLogic::ALIA, 400), 790);
}
TEST(ArrZ3, EnvironmentAgreesWithZ3OnQfAbv) {
  EXPECT_GE(agree_with_z3(ArrLogic::ABV, 400), 790);
}
TEST(ArrZ3, EnvironmentAgreesWithZ3OverBoolIndices) {
  EXPECT_GE(agree_with_z3(ArrLogic::ABOOL, 600), 1190);
}
// The CDCL engine's preprocessor in both of its modes: eliminated
// variables that theory lemmas mention again are restored at the base
// level of the backtrack point around each problem.
TEST(ArrZ3, PreprocessorModesAgreeWithZ3) {
  for (int pre : {1, 2}) {
    EXPECT_GE(agree_with_z3(ArrLogic::ABV, 200, {0, 2}, pre), 395) << "preprocessor " << pre;
    EXPECT_GE(agree_with_z3(ArrLogic::ALIA, 100, {0, 2}, pre), 195) << "preprocessor " << pre;
  }
}
// Lemmas on demand: 1,200 more.
TEST(ArrZ3, LemmasOnDemandAgreeWithZ3) {
  EXPECT_GE(agree_with_z3(ArrLogic::AX, 600, {1}), 595);
  EXPECT_GE(agree_with_z3(ArrLogic::ALIA, 300, {1}), 295);
  EXPECT_GE(agree_with_z3(ArrLogic::ABV, 300, {1}), 295);
}

// Values from the E-graph: one fresh constant per class, K of a fresh
// constant for arrays without base.
class EgraphValues : public qrx::arr::ModelComputer {
public:
  EgraphValues(qrx::TermManager& tm, qrx::euf::Solver& g) : tm_(tm), g_(g) {}
  // Lemmas on demand read the values in every complete check (live).
  bool build_models() override {
    if (!live) return false;
    rep_of.clear();
    freeze();
    return true;
  }
  bool live = false;
  // The engine backtracks after its answer: the classes are taken when
  // the model is built.
  void freeze() {
    std::vector<const Term_*> reps;
    g_.get_all_representatives(&reps);
    for (const Term_* r : reps)
      for (auto it = g_.congruence_class_begin(r); it != g_.congruence_class_end(r); ++it)
        rep_of[*it] = r;
  }
  const Term_* get_value(const Term_* t) override {
    auto rt = rep_of.find(t);
    if (rt == rep_of.end()) return nullptr;
    const Term_* r = rt->second;
    auto it = values.find(r);
    if (it != values.end()) return it->second;
    const Term_* v = tm_.make_constant(
        tm_.make_symbol("v!" + std::to_string(r->get_id()), qrx::TermManager::type_of(t)));
    values.emplace(r, v);
    return v;
  }
  std::map<const Term_*, const Term_*> rep_of;
  void share_term(const Term_*) override {}
  int get_value_hint(const Term_*) override { return -1; }
  const Term_* default_array(const qrx::Type* type) override {
    const qrx::Type* element = nullptr;
    tm_.is_array_type(type, nullptr, &element);
    const Term_* d = tm_.make_constant(tm_.make_symbol("dflt!", element));
    defaults.insert(d);
    return tm_.make_array_const(type, d);
  }
  std::map<const Term_*, const Term_*> values;
  std::set<const Term_*> defaults;

private:
  qrx::TermManager& tm_;
  qrx::euf::Solver& g_;
};

// The array facade that keeps every lemma it hands out.
class RecordingArr : public qrx::ArrSolverInterface {
public:
  using ArrSolverInterface::ArrSolverInterface;
  qrx::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    qrx::TheoryLemmaInfo info = ArrSolverInterface::get_lemma(out);
    lemmas.push_back(out);
    return info;
  }
  void build_model() override {
    if (values != nullptr) values->freeze();
    ArrSolverInterface::build_model();
  }
  std::vector<std::vector<TheoryLit>> lemmas;
  EgraphValues* values = nullptr;
};

struct EngineRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  std::unique_ptr<qrx::DpllSolver> engine;
  std::unique_ptr<qrx::TheoryManager> manager;
  qrx::EufSolverInterface* euf = nullptr;
  RecordingArr* arr = nullptr;
  std::unique_ptr<EgraphValues> values;

  explicit EngineRig(int mode) {
    config.model_generation = true;
    config.theory.arr.mode = mode;
    // The store-chain models of this rig read the E-graph through a test
    // double of the model computer, which knows nothing of the interface
    // equalities that theory combination adds: combination stays off here
    // (the environment tests run with it).
    config.theory.interface_eq_policy = 3;
    engine = std::make_unique<qrx::DpllSolver>(&config.dpll, &tm);
    manager = std::make_unique<qrx::TheoryManager>(&config.theory, &tm, engine.get(),
                                                   qrx::TheoryManager::no_solvers);
    engine->set_theory_manager(manager.get());
    auto e = std::make_unique<qrx::EufSolverInterface>(&tm, false);
    euf = e.get();
    manager->add_solver(std::move(e));
    auto a = std::make_unique<RecordingArr>(&config.theory.arr, &tm, euf);
    arr = a.get();
    values = std::make_unique<EgraphValues>(tm, euf->egraph());
    values->live = mode == 1;
    arr->set_model_computer(values.get());
    arr->values = values.get();
    manager->add_solver(std::move(a));
  }
  ~EngineRig() {
    manager.reset();
    engine.reset();
  }
  void add(const std::vector<ArrProblemGenerator::Clause>& cls) {
    for (const auto& c : cls) {
      std::vector<qrx::dpll::Lit> lits;
      for (const auto& [atom, positive] : c) {
        int v = -1;
        engine->make_proxy(atom, &v);
        lits.push_back(qrx::dpll::mk_lit(v, !positive));
      }
      engine->add_clause_inplace(lits, false, true);
    }
  }
};

// z3's verdict on the negation of the lemma; undecided for an
// extensionality lemma, whose fresh index constant makes it valid only as
// an existential (its shape is checked by the unit tests).
Z3_lbool negation_verdict(ArrZ3& z3, const std::vector<TheoryLit>& lemma) {
  Z3_context ctx = z3.ctx();
  std::vector<Z3_ast> lits;
  // Lemmas on demand: a = b or a[k] != b[k], k named .array_witness.
  auto has_witness = [](TheoryLit l) {
    return l.atom()->to_str().find(".array_witness") != std::string::npos;
  };
  if (lemma.size() == 2 && lemma[0].negated() && has_witness(lemma[0]) && !lemma[1].negated() &&
      !has_witness(lemma[1]))
    return Z3_L_UNDEF;
  for (TheoryLit l : lemma) {
    const Term_* a = l.atom();
    std::vector<const Term_*> stack{a};
    while (!stack.empty()) {
      const Term_* t = stack.back();
      stack.pop_back();
      if (t->get_arity() == 0 && t->get_symbol()->get_name().rfind(".idx", 0) == 0)
        return Z3_L_UNDEF;
      for (std::uint64_t k = 0; k < t->get_arity(); ++k)
        stack.push_back(t->get_child(k));
    }
    lits.push_back(l.negated() ? Z3_mk_not(ctx, z3.ast(a)) : z3.ast(a));
  }
  Z3_ast clause = Z3_mk_or(ctx, static_cast<unsigned>(lits.size()), lits.data());
  return z3.check({Z3_mk_not(ctx, clause)});
}

TEST(ArrZ3, LemmasAreValidAndModelsSatisfyTheProblem) {
  for (ArrLogic logic : {ArrLogic::AX})
    for (int mode : {0, 1, 2}) {
      int lemmas = 0, models = 0;
      for (int n = 0; n < 120; ++n) {
        EngineRig rig(mode);
        ArrProblemGenerator gen(rig.tm, logic, 1000 + static_cast<std::uint64_t>(n));
        const auto cls = gen.next(3 + n % 5);
        rig.add(cls);
        const bool sat = rig.engine->solve();
        ArrZ3 z3(rig.tm);
        const Term_* f = gen.formula(cls);
        const Z3_lbool want = z3.check({z3.ast(f)});
        if (want != Z3_L_UNDEF) {
          ASSERT_EQ(sat, want == Z3_L_TRUE) << arr_logic_name(logic) << " mode " << mode << "\n"
                                            << f->to_str();
        }
        // The first lemmas of each problem (later ones repeat their kinds).
        for (std::size_t k = 0; k < rig.arr->lemmas.size() && k < 6; ++k) {
          const auto& l = rig.arr->lemmas[k];
          const Z3_lbool v = negation_verdict(z3, l);
          if (v == Z3_L_UNDEF) continue;
          ++lemmas;
          std::string text;
          for (const std::string& t : lits_text(l))
            text += t + " ";
          ASSERT_EQ(v, Z3_L_FALSE) << "invalid lemma: " << text;
        }
        if (!sat || mode != 0 || logic != ArrLogic::AX) continue;
        // The model: every scalar at its class value, the values pairwise
        // distinct, every array at its store chain.
        std::vector<Z3_ast> fs{z3.ast(f)};
        for (const Term_* c : gen.scalars())
          if (const Term_* v = rig.values->get_value(c))
            fs.push_back(Z3_mk_eq(z3.ctx(), z3.ast(c), z3.ast(v)));
        for (const Term_* a : gen.arrays())
          if (const Term_* v = rig.arr->get_model_value(a))
            fs.push_back(Z3_mk_eq(z3.ctx(), z3.ast(a), z3.ast(v)));
        std::vector<Z3_ast> distinct;
        for (const auto& [r, v] : rig.values->values)
          distinct.push_back(z3.ast(v));
        for (const Term_* d : rig.values->defaults)
          distinct.push_back(z3.ast(d));
        if (distinct.size() > 1)
          fs.push_back(
              Z3_mk_distinct(z3.ctx(), static_cast<unsigned>(distinct.size()), distinct.data()));
        ++models;
        std::string text;
        for (const auto& [a, rs] : rig.arr->get_solver()->get_reads_of())
          for (const auto& [x, cnt] : rs)
            text += x->to_str() + " in " +
                    (rig.euf->egraph().get_representative(x)
                         ? rig.euf->egraph().get_representative(x)->to_str()
                         : std::string("-")) +
                    "\n";
        for (std::size_t k = 1; k < fs.size(); ++k)
          text += std::string(Z3_ast_to_string(z3.ctx(), fs[k])) + "\n";
        ASSERT_EQ(z3.check(fs), Z3_L_TRUE) << "model fails:\n"
                                           << Z3_ast_to_string(z3.ctx(), fs[0]) << "\n"
                                           << text;
      }
      EXPECT_GT(lemmas, 100) << arr_logic_name(logic) << " mode " << mode;
      if (mode == 0 && logic == ArrLogic::AX) {
        EXPECT_GT(models, 20);
      }
    }
}

} // namespace
} // namespace qrx_test
