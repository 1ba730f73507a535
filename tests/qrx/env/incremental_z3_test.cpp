// Incremental use against z3: random sequences of backtrack points,
// assertions, checks, checks under assumptions and pops over random
// formulas, with normal and with shallow backtracking, must give z3's
// answer at every check of the same script. The assumptions are atoms the
// solver has to encode (a term if-then-else under a comparison), so their
// definitions are made inside backtrack points that are popped again.
// (The bit-vector formulas of the generator change their width from one
// formula to the next, so they cannot share one script.)
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

// Every "sat" / "unsat" line z3 prints for the script, in order (-1 for
// any other answer).
std::vector<int> z3_answers(const std::string& script) {
  Z3_config cfg = Z3_mk_config();
  Z3_set_param_value(cfg, "timeout", "20000");
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, nullptr);
  const char* raw = Z3_eval_smtlib2_string(ctx, script.c_str());
  std::istringstream out(raw ? raw : "");
  Z3_del_context(ctx);
  std::vector<int> answers;
  for (std::string line; std::getline(out, line);)
    answers.push_back(line == "sat" ? 1 : line == "unsat" ? 0 : -1);
  return answers;
}

// An atom the constraint encoder defines (a term if-then-else between two
// constants of the formulas' sort, compared with a third one), with its
// SMT-LIB text.
struct EncodedAtom {
  const qrx::Term_* term;
  std::string text;
};

std::vector<EncodedAtom> encoded_atoms(qrx::TermManager& tm, const RandomFormula& f) {
  std::vector<const qrx::Term_*> values, flags;
  for (const qrx::Term_* c : f.constants)
    (qrx::TermManager::type_of(c) == tm.get_bool_type() ? flags : values).push_back(c);
  std::vector<EncodedAtom> atoms;
  if (values.size() < 3) return atoms;
  auto name = [](const qrx::Term_* c) { return c->get_symbol()->get_name(); };
  for (size_t i = 0; i < values.size(); ++i) {
    const qrx::Term_* a = values[i];
    const qrx::Term_* b = values[(i + 1) % values.size()];
    const qrx::Term_* c = values[(i + 2) % values.size()];
    // The condition: a flag of the formulas, or an equality of two values.
    const qrx::Term_* cond = flags.empty() ? tm.make_equal(a, b) : flags[i % flags.size()];
    const std::string cond_text =
        flags.empty() ? "(= " + name(a) + " " + name(b) + ")" : name(flags[i % flags.size()]);
    atoms.push_back(
        {tm.make_equal(c, tm.make_term_ite(cond, a, b)),
         "(= " + name(c) + " (ite " + cond_text + " " + name(a) + " " + name(b) + "))"});
  }
  return atoms;
}

// scripts random scripts; with free_inputs under free-input propagation,
// and with cores under unsat_core_generation (3 assumes a label per
// assertion).
void run(Logic logic, bool shallow, std::uint64_t seed, int scripts, bool free_inputs = false,
         int cores = 0) {
  qrx::Configuration config;
  config.shallow_incrementality = shallow;
  config.preprocessor.free_input_propagation = free_inputs;
  config.unsat_core_generation = cores;
  std::mt19937 rng(static_cast<unsigned>(seed));
  FormulaGenerator gen(logic, seed);
  gen.set_clauses(3);
  for (int s = 0; s < scripts; ++s) {
    qrx::Environment env(&config, false);
    qrx::TermManager& tm = *env.get_term_manager();
    std::vector<RandomFormula> pool;
    for (int i = 0; i < 6; ++i)
      pool.push_back(gen.next(tm));
    std::string script =
        "(set-logic " + std::string(logic_name(logic)) + ")\n" + pool[0].declarations;
    const std::vector<EncodedAtom> atoms = encoded_atoms(tm, pool[0]);
    std::vector<int> got;
    int depth = 0;
    for (int step = 0; step < 14; ++step) {
      const int op = static_cast<int>(rng() % (atoms.empty() ? 5 : 6));
      if (op == 0) {
        env.push_backtrack_point();
        script += "(push 1)\n";
        ++depth;
      } else if (op == 1 && depth > 0) {
        env.pop_backtrack_point();
        script += "(pop 1)\n";
        --depth;
      } else if (op <= 3) {
        const RandomFormula& f = pool[rng() % pool.size()];
        env.assert_formula(f.term);
        script += "(assert " + f.text + ")\n";
      } else if (op == 4) {
        got.push_back(env.check());
        script += "(check-sat)\n";
      } else {
        const EncodedAtom& a = atoms[rng() % atoms.size()];
        const bool negated = rng() % 2 == 0;
        got.push_back(env.check_with_assumptions({qrx::TheoryLit(a.term, negated)}));
        script += "(push 1)\n(assert " + (negated ? "(not " + a.text + ")" : a.text) +
                  ")\n(check-sat)\n(pop 1)\n";
      }
    }
    got.push_back(env.check());
    script += "(check-sat)\n";
    const std::vector<int> want = z3_answers(script);
    EXPECT_EQ(got, want) << logic_name(logic) << (shallow ? " shallow" : "")
                         << (free_inputs ? " free inputs" : "") << " cores " << cores << " #" << s
                         << "\n"
                         << script;
  }
}

// An atom assumed inside a backtrack point gets its definition there; after
// the pop, assuming it again must constrain it again (x = 5 and the atom
// x = ite(c, 1, 2) are unsatisfiable together).
TEST(EnvironmentIncremental, AtomsEncodedInAPoppedPointAreDefinedAgain) {
  for (bool shallow : {false, true}) {
    qrx::Configuration config;
    config.shallow_incrementality = shallow;
    qrx::Environment env(&config, false);
    qrx::TermManager& tm = *env.get_term_manager();
    const qrx::Term_* x = tm.make_constant(env.declare_function("x", tm.get_int_type()));
    const qrx::Term_* c = tm.make_constant(env.declare_function("c", tm.get_bool_type()));
    const qrx::Term_* atom =
        tm.make_equal(x, tm.make_term_ite(c, tm.make_number(1), tm.make_number(2)));
    env.assert_formula(tm.make_equal(x, tm.make_number(5)));
    env.push_backtrack_point();
    EXPECT_EQ(env.check_with_assumptions({qrx::TheoryLit(atom, false)}), 0)
        << (shallow ? "shallow" : "");
    env.pop_backtrack_point();
    EXPECT_EQ(env.check_with_assumptions({qrx::TheoryLit(atom, false)}), 0)
        << (shallow ? "shallow" : "");
    EXPECT_EQ(env.check_with_assumptions({qrx::TheoryLit(atom, true)}), 1)
        << (shallow ? "shallow" : "");
  }
}

// A negated assumption on an encoded atom under top-level propagation
// (x2 = x3 substitutes one for the other): the atom's definition must
// define the atom itself, not its substituted form, so that
// not(x3 = ite(x1 = x2, x1, x2)) is unsatisfiable, at level 0 and inside a
// backtrack point, over the reals and the integers.
TEST(EnvironmentIncremental, EncodedAssumptionsKeepTheirDefinitionsUnderPropagation) {
  for (bool propagation : {true, false})
    for (bool integers : {false, true})
      for (bool inside : {false, true}) {
        qrx::Configuration config;
        config.preprocessor.toplevel_propagation = propagation;
        qrx::Environment env(&config, false);
        qrx::TermManager& tm = *env.get_term_manager();
        const qrx::Type* ty = integers ? tm.get_int_type() : tm.get_real_type();
        const qrx::Term_* x1 = tm.make_constant(env.declare_function("x1", ty));
        const qrx::Term_* x2 = tm.make_constant(env.declare_function("x2", ty));
        const qrx::Term_* x3 = tm.make_constant(env.declare_function("x3", ty));
        const qrx::Term_* atom = tm.make_equal(x3, tm.make_term_ite(tm.make_equal(x1, x2), x1, x2));
        env.assert_formula(tm.make_equal(x2, x3));
        if (inside) env.push_backtrack_point();
        EXPECT_EQ(env.check(), 1);
        EXPECT_EQ(env.check_with_assumptions({qrx::TheoryLit(atom, true)}), 0)
            << propagation << integers << inside;
        EXPECT_EQ(env.check_with_assumptions({qrx::TheoryLit(atom, false)}), 1)
            << propagation << integers << inside;
      }
}

TEST(EnvironmentIncremental, BacktrackPointsAgreeWithZ3) {
  for (bool shallow : {false, true})
    for (Logic logic :
         {Logic::QF_UF, Logic::QF_LRA, Logic::QF_LIA, Logic::QF_UFLIA, Logic::QF_UFLRA})
      run(logic, shallow, 5, 25);
}

// The labels the search assumes (of the assertions, for assumption-based
// cores, and of shallow backtrack points) are neither eliminated by
// top-level propagation (on by default) nor free inputs: either loses the
// assertion a label guards.
TEST(EnvironmentIncremental, AssumedLabelsStayInTheirAssertions) {
  for (Logic logic : {Logic::QF_LRA, Logic::QF_LIA, Logic::QF_UFLIA}) {
    run(logic, false, 7, 15, false, 3);
    run(logic, false, 7, 15, true, 3);
    run(logic, true, 7, 15, true, 0);
    run(logic, true, 7, 15, true, 3);
  }
}

} // namespace
} // namespace qrx_test
