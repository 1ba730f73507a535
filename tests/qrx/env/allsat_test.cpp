// All-SAT enumeration and diversification through the solver environment.
#include "qrx/env/Environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using qrx::Environment;
using qrx::Term_;

// Returning true asks for the next model, so the enumeration runs to its end and the tally can be
// held against the number allsat returns.
struct Counter : qrx::AllSatModelFoundHook {
  bool operator()(const std::vector<qrx::TheoryLit>&) const override {
    ++models;
    return true;
  }
  // Mutable because the hook's call operator is const.
  mutable int models = 0;
};

struct Env {
  explicit Env(bool propagation = false) {
    config.model_generation = true;
    config.preprocessor.toplevel_propagation = propagation;
    env = std::make_unique<Environment>(&config, false);
    tm = env->get_term_manager();
  }
  const Term_* var(const char* name, const qrx::Type* t) {
    return tm->make_constant(env->declare_function(name, t));
  }
  // Declared before env, which is built from its address, so it is destroyed after env.
  qrx::Configuration config;
  std::unique_ptr<Environment> env;
  qrx::TermManager* tm = nullptr;
};

TEST(EnvironmentAllSat, CountsAndTheImportantAtoms) {
  Env e;
  const Term_* p = e.var("p", e.tm->get_bool_type());
  const Term_* q = e.var("q", e.tm->get_bool_type());
  const Term_* free = e.var("free", e.tm->get_bool_type());
  e.env->assert_formula(e.tm->make_or(p, q));
  // What the enumeration adds to block its models goes with the pop, so the second one below
  // starts from the bare assertion again.
  e.env->push_backtrack_point();
  Counter all;
  // Every atom of the assertions when none is named.
  EXPECT_EQ(e.env->allsat(all, {}, qrx::l_Undef), 3);
  // p or q rules out one of the four assignments, leaving 3.
  EXPECT_EQ(all.models, 3);
  e.env->pop_backtrack_point();
  // An atom that occurs nowhere is free: twice the models.
  Counter doubled;
  // The 3 models of p and q times 2 values of free make 6. A negated atom is accepted as
  // important. No backtrack point surrounds this call, so its blocking stays for the next one.
  EXPECT_EQ(e.env->allsat(doubled, {p, e.tm->make_not(q), free}, qrx::l_Undef), 6);
  // Enumerated to the end: unsatisfiable at this depth, at once.
  Counter none;
  EXPECT_EQ(e.env->allsat(none, {p}, qrx::l_Undef), 0);
  EXPECT_EQ(none.models, 0);
}

TEST(EnvironmentAllSat, TopLevelPropagationNeedsConstants) {
  Env e(true);
  const Term_* x = e.var("x", e.tm->get_int_type());
  const Term_* p = e.var("p", e.tm->get_bool_type());
  e.env->assert_formula(e.tm->make_or(p, e.tm->make_leq(x, e.tm->make_number(0))));
  Counter c;
  try {
    // The important term is an arithmetic atom rather than a Boolean constant, which is refused
    // once propagation is on.
    e.env->allsat(c, {e.tm->make_leq(x, e.tm->make_number(0))}, qrx::l_Undef);
    ADD_FAILURE() << "accepted";
  } catch (const qrx::Exception& err) {
    EXPECT_EQ(err.get_message(), "allsat important symbols might only be Boolean constants when "
                                 "using preprocessor.toplevel_propagation");
  }
}

struct Values : qrx::ModelFoundHook {
  bool operator()(qrx::ModelStore::ModelIterator, qrx::ModelStore::ModelIterator) const override {
    // The answer turns false at the model that reaches limit. The three models here stay far below
    // it.
    return ++models < limit;
  }
  mutable int models = 0;
  int limit = 100;
};

TEST(EnvironmentDiversify, BlocksEachModelOnTheDiversifiers) {
  Env e;
  const Term_* x = e.var("x", e.tm->get_int_type());
  e.env->assert_formula(e.tm->make_leq(e.tm->make_number(1), x));
  e.env->assert_formula(e.tm->make_leq(x, e.tm->make_number(3)));
  Values v;
  EXPECT_EQ(e.env->diversify(v, {x}), 3);
  // Two bounds asserted above plus one blocking assertion for each of the values 1, 2 and 3 give
  // 5. They remain on the stack, so the check that follows is unsatisfiable.
  EXPECT_EQ(e.env->get_assertion_stack().size(), 5U);
  EXPECT_EQ(e.env->check(), 0);
}

} // namespace
