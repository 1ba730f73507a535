// Cardinality circuits against counting: for every size up to six inputs,
// positive, negative and fractional weights, both circuits, z3 proves that
// the definition (with a sequential counter's asserted registers) forces
// K = W × (number of true inputs), and finds it satisfiable under every
// assignment of the inputs. Also the structure the encodings promise:
// comparator counts, register counts after a pop, and the cached
// definition.
#include "qrx/opt/Circuit.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Configuration;
using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::opt::CardConstr;
using qrx::opt::Circuit;
using qrx::opt::OptEnvironment;
using qrx::opt::SeqCounter;

struct Rig {
  Configuration config;
  std::unique_ptr<OptEnvironment> env;
  TermManager* tm;
  Rig() {
    config.model_generation = true;
    env = std::make_unique<OptEnvironment>(&config);
    tm = env->get_term_manager();
  }
  const Term_* boolean(const std::string& name) {
    return tm->make_constant(env->declare_function(name, tm->get_bool_type()));
  }
  std::unique_ptr<Circuit> make(bool sorting, const Term_* w, const std::string& name) {
    const Term_* k = tm->make_constant(env->declare_function(name, TermManager::type_of(w)));
    if (sorting) return std::make_unique<CardConstr>(env.get(), k, w);
    return std::make_unique<SeqCounter>(env.get(), k, w);
  }
  // The definition (an empty circuit has none: its range, K = 0) and
  // everything asserted so far.
  const Term_* meaning(Circuit& c) {
    const Term_* f = c.make_circuit_bounded(0);
    const Term_* def = nullptr;
    if (c.has_pending_push(def)) f = def;
    std::vector<const Term_*> asserted;
    env->get_asserted_formulas(&asserted);
    for (const Term_* a : asserted)
      f = tm->make_and(f, a);
    return f;
  }
};

// The distinct constants in t whose names begin with prefix.
int count_named(const TermManager& tm, const Term_* t, const std::string& prefix) {
  std::vector<const Term_*> todo{t};
  std::set<const Term_*> seen;
  int n = 0;
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) continue;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      todo.push_back(u->get_child(i));
    if (u->get_arity() == 0 && tm.is_constant(u->get_symbol()) &&
        u->get_symbol()->get_name().rfind(prefix, 0) == 0)
      ++n;
  }
  return n;
}

TEST(CircuitZ3, CountVariableIsWeightTimesTrueInputs) {
  const QNumber weights[] = {QNumber(1), QNumber(3), QNumber(-2), QNumber(5) / QNumber(2),
                             QNumber(-3) / QNumber(2)};
  for (const bool sorting : {true, false})
    for (const QNumber& wq : weights)
      for (std::size_t n = 0; n <= 6; ++n) {
        SCOPED_TRACE(std::string(sorting ? "sorting network" : "sequential counter") + " weight " +
                     wq.to_str() + " inputs " + std::to_string(n));
        Rig r;
        Z3Terms z3(*r.tm);
        const Term_* w = r.tm->make_number(wq);
        std::unique_ptr<Circuit> c = r.make(sorting, w, "k");
        std::vector<const Term_*> xs;
        const Term_* count = r.tm->make_number(0);
        for (std::size_t i = 0; i < n; ++i) {
          xs.push_back(r.boolean("x" + std::to_string(i)));
          c->push_clause(xs.back());
          count = r.tm->make_plus(count, r.tm->make_term_ite(xs.back(), w, r.tm->make_number(0)));
        }
        EXPECT_EQ(c->size(), n);
        const Term_* f = r.meaning(*c);
        const Term_* k = c->count_variable();
        EXPECT_EQ(z3.check(r.tm->make_and(f, r.tm->make_not(r.tm->make_equal(k, count)))),
                  Z3_L_FALSE);
        for (unsigned bits = 0; bits < (1u << n); ++bits) {
          const Term_* at = f;
          for (std::size_t i = 0; i < n; ++i)
            at = r.tm->make_and(at, (bits >> i) & 1 ? xs[i] : r.tm->make_not(xs[i]));
          ASSERT_EQ(z3.check(at), Z3_L_TRUE) << "assignment " << bits;
        }
      }
}

TEST(Circuit, EncodingStructure) {
  // Comparators of the odd-even merge network by size.
  const int comparators[] = {0, 0, 1, 3, 5, 9, 12};
  for (std::size_t n = 1; n <= 6; ++n) {
    Rig r;
    std::unique_ptr<Circuit> c = r.make(true, r.tm->make_number(1), "k");
    for (std::size_t i = 0; i < n; ++i)
      c->push_clause(r.boolean("x" + std::to_string(i)));
    const Term_* def = nullptr;
    ASSERT_TRUE(c->has_pending_push(def));
    EXPECT_EQ(count_named(*r.tm, def, ".cc_y_1"), comparators[n]) << n;
    EXPECT_EQ(count_named(*r.tm, def, ".cc_y_2"), comparators[n]) << n;
    // Unchanged inputs: the same definition; a change rebuilds it.
    const Term_* again = nullptr;
    ASSERT_TRUE(c->has_pending_push(again));
    EXPECT_EQ(again, def);
    c->pop_clause();
    c->push_clause(r.boolean("y"));
    ASSERT_TRUE(c->has_pending_push(again));
    EXPECT_NE(again, def);
  }
  // A sequential counter keeps a triangle of registers; a pop drops the
  // last row.
  Rig r;
  auto* s = new SeqCounter(r.env.get(),
                           r.tm->make_constant(r.env->declare_function("k", r.tm->get_int_type())),
                           r.tm->make_number(2));
  std::unique_ptr<Circuit> owner(s);
  const Term_* def = nullptr;
  EXPECT_FALSE(s->has_pending_push(def));
  EXPECT_EQ(s->make_circuit_bounded(0),
            r.tm->make_equal(s->count_variable(), r.tm->make_number(0)));
  for (std::size_t n = 1; n <= 5; ++n) {
    s->push_clause(r.boolean("x" + std::to_string(n)));
    EXPECT_EQ(s->registers().size(), n * (n + 1) / 2);
  }
  s->pop_clause();
  EXPECT_EQ(s->size(), 4u);
  EXPECT_EQ(s->registers().size(), 10u);
  std::vector<qrx::TheoryLit> lits;
  EXPECT_FALSE(s->has_pending_assumptions(lits));
}

} // namespace
} // namespace qrx_test
