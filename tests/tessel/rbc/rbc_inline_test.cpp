/*
 * Checks how definitions are taken out of a circuit's top-level conjunction and substituted into
 * what remains. A ConjSet maps each defined variable to its circuit as given and as flattened, and
 * an InlineResult offers the inlined circuit alone or joined with those definitions. Alone it must
 * be satisfiable exactly when the given circuit is; joined it must have the same truth table.
 * Callers give results and sets back through the destroy functions.
 */
#include "rbc_fixture.h"

#include "tessel/core/rbc/InlineResult.h"

namespace {

using RbcInline = RbcTest;

TEST_F(RbcInline, TopLevelDefinitionsAreSubstituted) {
  Rbc_t *x1 = x(1), *x2 = x(2), *x3 = x(3), *x4 = x(4);
  // Both conjuncts are definitions: the bare x1 means x1 := true, and the equivalence means x2 :=
  // x3 & x4. Nothing else is left, so the inlined circuit is true and the definitions alone carry
  // the whole function.
  Rbc_t* f = AND(x1, IFF(x2, AND(x3, x4)));
  InlineResult_ptr r = RbcInline_apply_inlining(m, f);
  ConjSet_ptr s = r->conjSet;
  ASSERT_EQ(s->variables.size(), 2u);
  EXPECT_EQ(s->assignments.at(x1).assigned, Rbc_GetOne(m));
  EXPECT_EQ(s->assignments.at(x2).assigned, AND(x3, x4));
  EXPECT_EQ(InlineResult_get_original_f(r), f);
  EXPECT_EQ(InlineResult_get_inlined_f(r), Rbc_GetOne(m));
  // Five variables cover indexes 0 to 4; index 0 is unused and merely doubles the rows.
  EXPECT_EQ(table(InlineResult_get_c(r), 5), table(f, 5));
  EXPECT_EQ(table(InlineResult_get_inlined_f_and_c(r), 5), table(f, 5));
  EXPECT_EQ(print([&](FILE* o) { ConjSet_print(s, o); }),
            "ConjSet:\nX1 := TRUE\n(flat) := TRUE\nX2 := (AND X3 X4)\n(flat) := (AND X3 X4)\n");

  // The second call for the same circuit returns the cached result with one more reference, not a
  // new copy.
  InlineResult_ptr again = RbcInline_apply_inlining(m, f);
  EXPECT_EQ(again, r);
  EXPECT_EQ(r->refs, 3); // the cache's and ours
  // again and r are one pointer but two references, so both calls are needed to leave just the
  // cache's own.
  InlineResult_destroy(again);
  InlineResult_destroy(r);
}

TEST_F(RbcInline, WhatGivesAnAssignment) {
  Rbc_t *a = x(1), *b = x(2), *c = x(3);
  struct Case {
    const char* what;
    Rbc_t* f;
    std::size_t assignments;
    Rbc_t* walked;
  };
  // A variable is defined only where the top forces its value. The negated equivalence counts,
  // since !(a <-> (b & c)) says a := !(b & c), while a | b leaves both variables open. In these
  // rows the walked circuit stays the one given.
  const Case cases[] = {
      {"negated variable", NOT(a), 1, NOT(a)},
      {"disjunction", OR(a, b), 0, OR(a, b)},
      {"if-then-else", ITE(a, b, c), 0, ITE(a, b, c)},
      {"negated equivalence", NOT(IFF(a, AND(b, c))), 1, NOT(IFF(a, AND(b, c)))},
      {"equivalence of inner vertices", IFF(AND(a, b), OR(b, c)), 0, IFF(AND(a, b), OR(b, c))},
  };
  for (const Case& k : cases) {
    InlineResult_ptr r = InlineResult_create(m, k.f);
    EXPECT_EQ(r->conjSet->variables.size(), k.assignments) << k.what;
    EXPECT_EQ(r->walked, k.walked) << k.what;
    EXPECT_EQ(table(InlineResult_get_inlined_f_and_c(r), 4), table(k.f, 4)) << k.what;
    InlineResult_destroy(r);
  }
  // A negated variable is a definition too: !a gives a := false.
  InlineResult_ptr neg = InlineResult_create(m, NOT(a));
  EXPECT_EQ(neg->conjSet->assignments.at(a).assigned, Rbc_GetZero(m));
  InlineResult_destroy(neg);
}

// The tops the inlining gives back untouched, told without a walk: for
// each of them the walk finds no definition and the inlined circuit, with
// or without the definitions, is the circuit itself.
TEST_F(RbcInline, WhatDefinesNothingIsGivenBackAsItIs) {
  Rbc_t *a = x(1), *b = x(2), *c = x(3);
  struct Case {
    const char* what;
    Rbc_t* f;
    bool nothing;
  };
  // The rows differ in whether a variable is a conjunct or a direct side of the top equivalence.
  // Negation does not change that for an equivalence, and the variable may stand on either side. A
  // plain variable defines itself as a constant.
  const Case cases[] = {
      {"disjunction", OR(a, AND(b, c)), true},
      {"if-then-else", ITE(a, b, c), true},
      {"negated if-then-else", NOT(ITE(a, b, c)), true},
      {"equivalence of inner vertices", IFF(AND(a, b), OR(b, c)), true},
      {"negated equivalence of inner vertices", NOT(IFF(AND(a, b), OR(b, c))), true},
      {"equivalence with a variable", IFF(a, AND(b, c)), false},
      {"negated equivalence with a variable", NOT(IFF(AND(b, c), a)), false},
      {"conjunction", AND(a, OR(b, c)), false},
      {"variable", a, false},
      {"negated variable", NOT(a), false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(RbcInline_defines_nothing(k.f), k.nothing) << k.what;
    // The walk is checked only where the quick test promises that it finds nothing.
    if (!k.nothing) continue;
    InlineResult_ptr r = InlineResult_create(m, k.f);
    EXPECT_TRUE(r->conjSet->variables.empty()) << k.what;
    EXPECT_EQ(InlineResult_get_inlined_f(r), k.f) << k.what;
    EXPECT_EQ(InlineResult_get_inlined_f_and_c(r), k.f) << k.what;
    InlineResult_destroy(r);
  }
  // and over random circuits of every top
  std::mt19937 rng(7);
  // Tops that may define something are skipped, so the rounds test one direction: a true answer
  // must mean that the full inlining changes nothing.
  for (int round = 0; round < 200; ++round) {
    Rbc_t* f = random_circuit(rng, 5, 1 + rng() % 6);
    if (Rbc_IsConstant(m, f) || !RbcInline_defines_nothing(f)) continue;
    InlineResult_ptr r = InlineResult_create(m, f);
    EXPECT_TRUE(r->conjSet->variables.empty()) << sexpr(f);
    EXPECT_EQ(InlineResult_get_inlined_f_and_c(r), f) << sexpr(f);
    InlineResult_destroy(r);
  }
}

TEST_F(RbcInline, AVariableKeepsTheDefinitionWithFewestDependencies) {
  // The counts of distinct variables decide: b & c has 2, b & c & d has 3 and loses, c | d has 2
  // and replaces its equal, and !d has 1 and wins.
  Rbc_t *a = x(1), *b = x(2), *c = x(3), *d = x(4);
  ConjSet_ptr s = ConjSet_create(m);
  ConjSet_add_var_assign(s, a, AND(b, c));
  ConjSet_add_var_assign(s, a, AND(b, AND(c, d))); // more: rejected
  EXPECT_EQ(s->assignments.at(a).assigned, AND(b, c));
  ConjSet_add_var_assign(s, a, OR(c, d)); // as many: the newer wins
  EXPECT_EQ(s->assignments.at(a).assigned, OR(c, d));
  ConjSet_add_var_assign(s, a, NOT(d)); // fewer
  EXPECT_EQ(s->assignments.at(a).assigned, NOT(d));
  // The copy has its own map, so defining b there leaves the source with one variable, and each
  // set is destroyed separately.
  ConjSet_ptr copy = ConjSet_copy(s);
  ConjSet_add_var_assign(copy, b, c);
  EXPECT_EQ(s->variables.size(), 1u);
  EXPECT_EQ(copy->variables.size(), 2u);
  ConjSet_destroy(copy);
  ConjSet_destroy(s);
}

// Flattening gives each defined variable its circuit with every definition
// below substituted; definitions that reach their own variable are
// flattened one at a time, the first met keeping the variable it reaches.
TEST_F(RbcInline, FlatteningSubstitutesTheDefinitionsBelow) {
  Rbc_t *a = x(1), *b = x(2), *c = x(3), *d = x(4), *e = x(5);
  // Definitions are added before those they depend on, so flattening cannot rely on insertion
  // order. From the bottom: e is false, d is !false, so true, b is c | true, so true, and a is
  // true & c, so c.
  ConjSet_ptr chain = ConjSet_create(m);
  ConjSet_add_var_assign(chain, a, AND(b, c));
  ConjSet_add_var_assign(chain, b, OR(c, d));
  ConjSet_add_var_assign(chain, d, NOT(e));
  ConjSet_add_var_assign(chain, e, Rbc_GetZero(m));
  ConjSet_flattenize(chain);
  EXPECT_EQ(chain->assignments.at(e).flattened, Rbc_GetZero(m));
  EXPECT_EQ(chain->assignments.at(d).flattened, Rbc_GetOne(m));
  EXPECT_EQ(chain->assignments.at(b).flattened, Rbc_GetOne(m));
  EXPECT_EQ(chain->assignments.at(a).flattened, c);
  // Substitution uses the flattened circuits: a becomes c and d becomes true, so a <-> (d & x6)
  // turns into c <-> x6.
  EXPECT_EQ(ConjSet_substitute(chain, IFF(a, AND(d, x(6)))), IFF(c, x(6)));
  ConjSet_destroy(chain);

  // a and b refer to each other, so substituting until no defined variable is left would not end.
  // The flattened b keeps a as a plain variable, and a then takes that circuit in place of b.
  ConjSet_ptr cycle = ConjSet_create(m);
  ConjSet_add_var_assign(cycle, a, AND(b, c));
  ConjSet_add_var_assign(cycle, b, OR(a, ITE(d, e, c)));
  ConjSet_flattenize(cycle);
  EXPECT_EQ(cycle->assignments.at(b).flattened, OR(a, ITE(d, e, c)));
  EXPECT_EQ(cycle->assignments.at(a).flattened, AND(OR(a, ITE(d, e, c)), c));
  ConjSet_destroy(cycle);
}

// Random conjunctions of definitions, literals and other constraints: the
// inlined circuit with the definitions is the circuit given, and the
// inlined circuit alone is satisfiable exactly when the given one is.
TEST_F(RbcInline, InliningPreservesTheFunction) {
  std::mt19937 rng(21);
  const int n = 7;
  for (int round = 0; round < 60; ++round) {
    // True is the neutral start of a conjunction, so the first part is taken as it is.
    Rbc_t* f = Rbc_GetOne(m);
    for (int k = 0; k < 4; ++k) {
      Rbc_t* part = random_circuit(rng, n, 1 + rng() % 5);
      switch (rng() % 3) {
      case 0:
        // The variable may also occur in the part it is set equal to, so definitions that reach
        // themselves can turn up here.
        part = IFF(x(static_cast<int>(rng() % n)), part);
        break;
      case 1:
        part = rng() & 1 ? x(static_cast<int>(rng() % n)) : NOT(x(static_cast<int>(rng() % n)));
        break;
      default:
        break;
      }
      f = AND(f, part);
    }
    // Clashing parts such as x and !x can fold the conjunction to a constant, and those rounds are
    // skipped.
    if (Rbc_IsConstant(m, f)) continue;
    InlineResult_ptr r = RbcInline_apply_inlining(m, f);
    auto given = table(f, n);
    EXPECT_EQ(table(InlineResult_get_inlined_f_and_c(r), n), given) << sexpr(f);
    auto inlined = table(InlineResult_get_inlined_f(r), n);
    // Only satisfiability is compared, because the inlined circuit may be true on more rows: x1 &
    // x2 inlines to true, which holds everywhere, while the given circuit needs both variables
    // set.
    bool sat = std::find(given.begin(), given.end(), true) != given.end();
    bool isat = std::find(inlined.begin(), inlined.end(), true) != inlined.end();
    EXPECT_EQ(isat, sat) << sexpr(f);
    InlineResult_destroy(r);
  }
}

} // namespace
