// The predicate normaliser and extractor: lifting conditionals out of
// operators up to the nearest Boolean position, the predicates of a
// normalised expression, value sets and recorded predicates, clusters, the
// over-approximation bound, the walker registry, and very long chains.
#include "../wff/wff_fixture.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/pne/PredicateExtractor.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/pne/pne.h"
#include "tessel/core/utils/Slist.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class PneTest : public WffTest {
protected:
  PneTest() {
    PnePkg_init(env);
    x = int_var("x");
    y = int_var("y");
    z = int_var("z");
    w = int_var("w");
    a = int_var("a");
    bv = int_var("bv");
    c = bool_var("c");
    b = bool_var("b");
  }
  ~PneTest() override {
    if (pn != nullptr) MasterCompilePredicateNormaliser_destroy(pn);
    if (pe != nullptr) MasterCompilePredicateExtractor_destroy(pe);
    PnePkg_quit(env);
  }

  node_ptr int_var(const char* s) {
    node_ptr v = name(s);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_INTEGER, Nil));
    return v;
  }
  node_ptr Case(node_ptr cond, node_ptr then, node_ptr rest) {
    return n(CASE, n(COLON, cond, then), rest);
  }
  node_ptr normalise(node_ptr e, bool expand = true) {
    if (pn == nullptr) pn = MasterCompilePredicateNormaliser_create(st);
    return MasterCompilePredicateNormaliser_normalise_expr(pn, e, expand);
  }
  std::vector<std::string> texts(Set_t s) {
    std::vector<std::string> r;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      r.push_back(wff(Set_GetMember(s, it)));
    return r;
  }
  MasterCompilePredicateExtractor_ptr extractor(bool approx = true) {
    if (pe == nullptr) pe = MasterCompilePredicateExtractor_create(st, approx);
    return pe;
  }

  MasterCompilePredicateNormaliser_ptr pn = nullptr;
  MasterCompilePredicateExtractor_ptr pe = nullptr;
  node_ptr x, y, z, w, a, bv, c, b;
};

TEST_F(PneTest, ConditionalsAreLiftedToTheNearestRelation) {
  node_ptr fail = n(FAILURE);
  node_ptr one_or_two = Case(c, num(1), Case(T, num(2), fail));
  const struct {
    node_ptr in;
    const char* out;
  } cases[] = {
      {Eq(n(PLUS, x, one_or_two), num(5)), "case\nc : x + 1 = 5;\nTRUE : x + 2 = 5;\nesac"},
      {Eq(next(Case(c, x, Case(T, y, fail))), num(3)),
       "case\nnext(c) : next(x) = 3;\nTRUE : next(y) = 3;\nesac"},
      // Both operands lifted, the left one outermost.
      {n(LT, Case(c, x, Case(T, y, fail)), Case(b, num(1), Case(T, num(2), fail))),
       "case\nc : case\nb : x < 1;\nTRUE : x < 2;\nesac;\nb : y < 1;\nTRUE : y < 2;\nesac"},
      // A last condition that is not TRUE keeps its FAILURE rest.
      {Eq(n(PLUS, x, Case(c, num(1), fail)), num(5)), "case\nc : x + 1 = 5;\nesac"},
      // An if-then-else comes back as a CASE.
      {Eq(n(IFTHENELSE, n(COLON, c, x), y), num(2)), "case\nc : x = 2;\nTRUE : y = 2;\nesac"},
      // A list of Boolean expressions is their conjunction.
      {n(CONS, c, n(CONS, b, Nil)), "(c & b)"},
  };
  for (const auto& t : cases)
    EXPECT_EQ(wff(normalise(t.in)), t.out) << wff(t.in);
  EXPECT_EQ(cdr(normalise(cases[3].in)), fail);
  // The same expression twice gives the identical node.
  node_ptr e = cases[0].in;
  EXPECT_EQ(normalise(e), normalise(e));
}

TEST_F(PneTest, RotationsAreLiftedOverLikeShifts) {
  node_ptr one_or_two = Case(c, num(1), Case(T, num(2), n(FAILURE)));
  for (const auto& [op, text] : {std::pair{LSHIFT, "<<"}, {LROTATE, "<<<"}, {RROTATE, ">>>"}}) {
    std::string err;
    node_ptr r = Nil;
    EXPECT_EQ(guarded(err, [&] { r = normalise(Eq(n(op, x, one_or_two), y)); }), 0) << err;
    const std::string t = text;
    EXPECT_EQ(wff(r), "case\nc : x " + t + " 1 = y;\nTRUE : x " + t + " 2 = y;\nesac");
  }
}

TEST_F(PneTest, DefinesAreExpandedOnlyWhenAsked) {
  node_ptr d = define("d", n(PLUS, x, Case(c, num(1), Case(T, num(2), n(FAILURE)))));
  node_ptr e = Eq(d, num(5));
  EXPECT_EQ(wff(normalise(e, false)), "d = 5");
  EXPECT_EQ(wff(normalise(e, true)), "case\nc : x + 1 = 5;\nTRUE : x + 2 = 5;\nesac");
}

TEST_F(PneTest, PredicatesOfANormalisedExpression) {
  node_ptr q = normalise(Or(And(Eq(x, num(1)), next(n(LT, y, num(2)))), b));
  Set_t preds = Set_MakeEmpty();
  MasterCompilePredicateNormaliser_get_predicates_only(pn, &preds, q);
  EXPECT_EQ(texts(preds), (std::vector<std::string>{"x = 1", "y < 2"}));
  Set_ReleaseSet(preds);
  // Each collection keeps its own visited marks: a second one (a report
  // asked for twice) finds the same predicates.
  preds = Set_MakeEmpty();
  MasterCompilePredicateNormaliser_get_predicates_only(pn, &preds, q);
  EXPECT_EQ(texts(preds), (std::vector<std::string>{"x = 1", "y < 2"}));
  Set_ReleaseSet(preds);
}

TEST_F(PneTest, LongChainsDoNotExhaustTheStack) {
  const int length = 50000;
  node_ptr chain = n(FAILURE);
  for (int i = length; i > 0; --i)
    chain = Case(Eq(a, num(i)), num(i), chain);
  node_ptr q = normalise(Eq(n(PLUS, x, chain), num(0)));
  int arms = 0;
  for (node_ptr it = q; node_get_type(it) == CASE; it = cdr(it))
    ++arms;
  EXPECT_EQ(arms, length);
  Set_t preds = Set_MakeEmpty();
  MasterCompilePredicateNormaliser_get_predicates_only(pn, &preds, q);
  EXPECT_EQ(Set_GiveCardinality(preds), 2 * length);
  Set_ReleaseSet(preds);

  node_ptr list = Nil;
  for (int i = 0; i < length; ++i)
    list = n(CONS, Eq(x, num(i)), list);
  EXPECT_EQ(node_get_type(normalise(list)), AND);

  // A section grown as AND(old, new), and the same constraints as a list.
  node_ptr section = Eq(y, num(0));
  for (int i = 1; i < length; ++i)
    section = And(section, Eq(y, num(i)));
  q = normalise(section);
  EXPECT_EQ(q, section);
  preds = Set_MakeEmpty();
  MasterCompilePredicateNormaliser_get_predicates_only(pn, &preds, q);
  EXPECT_EQ(Set_GiveCardinality(preds), length);
  EXPECT_EQ(wff(Set_GetMember(preds, Set_GetFirstIter(preds))), "y = 0");
  Set_ReleaseSet(preds);
  MasterCompilePredicateExtractor_ptr px = extractor();
  EXPECT_EQ(MasterCompilePredicateExtractor_compute_preds(px, section), PREDICATES_ARBITRARY);
  EXPECT_EQ(MasterCompilePredicateExtractor_compute_preds(px, list), PREDICATES_ARBITRARY);
  EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(px)), 2 * length);
}

TEST_F(PneTest, DeepNestingDoesNotExhaustTheStack) {
  // Far deeper than the call stack holds frames of a recursive walk.
  const int depth = 200000;
  node_ptr pred = Eq(x, num(1));
  const struct {
    const char* what;
    std::function<node_ptr(node_ptr)> wrap;
  } cases[] = {
      {"next time", [&](node_ptr f) { return Xn(f); }},
      {"right-nested until", [&](node_ptr f) { return n(UNTIL, b, f); }},
      {"right-nested or", [&](node_ptr f) { return Or(c, f); }},
      {"globally over eventually", [&](node_ptr f) { return Gl(Ev(f)); }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    node_ptr e = pred;
    for (int i = 0; i < depth; ++i)
      e = row.wrap(e);
    node_ptr q = normalise(e);
    EXPECT_EQ(q, e); // nothing to lift: the formula comes back as it is
    Set_t preds = Set_MakeEmpty();
    MasterCompilePredicateNormaliser_get_predicates_only(pn, &preds, q);
    EXPECT_EQ(Set_GiveCardinality(preds), 1);
    Set_ReleaseSet(preds);
  }
  // A deep sum under a relation is a single predicate too.
  node_ptr sum = x;
  for (int i = 0; i < depth; ++i)
    sum = n(PLUS, y, sum);
  EXPECT_EQ(normalise(Eq(sum, num(0))), Eq(sum, num(0)));
}

TEST_F(PneTest, ExtractorTakesConnectivesNestedOnEitherSide) {
  // Far deeper than the call stack holds frames of a recursive walk, nested
  // in the right operand, in the left one, and alternating.
  const int depth = 200000;
  const struct {
    const char* what;
    std::function<node_ptr(node_ptr, node_ptr)> join; // (rest, leaf)
  } cases[] = {
      {"right-nested xor", [&](node_ptr r, node_ptr l) { return n(XOR, l, r); }},
      {"left-nested xor", [&](node_ptr r, node_ptr l) { return n(XOR, r, l); }},
      {"right-nested and", [&](node_ptr r, node_ptr l) { return And(l, r); }},
      {"alternating iff", [&](node_ptr r, node_ptr l) { return n(IFF, l, n(IFF, r, l)); }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    MasterCompilePredicateExtractor_destroy(extractor());
    pe = nullptr;
    // Every relation a predicate of its own: ARBITRARY, all recorded.
    node_ptr e = Eq(x, num(0));
    for (int i = 1; i < depth; ++i)
      e = row.join(e, Eq(x, num(i % 1000)));
    EXPECT_EQ(MasterCompilePredicateExtractor_compute_preds(extractor(), e), PREDICATES_ARBITRARY);
    EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(extractor())),
              1000);
  }
  // Constants fold through the whole depth: TRUE xor'ed an even number of
  // times onto FALSE, and a FALSE deep on the right of a conjunction.
  node_ptr parity = F;
  for (int i = 0; i < depth; ++i)
    parity = n(XOR, T, parity);
  EXPECT_EQ(MasterCompilePredicateExtractor_compute_preds(extractor(), parity), PREDICATES_FALSE);
  node_ptr conj = F;
  for (int i = 0; i < depth; ++i)
    conj = And(T, conj);
  EXPECT_EQ(MasterCompilePredicateExtractor_compute_preds(extractor(), conj), PREDICATES_FALSE);
  // A left operand that decides leaves the right one out: nothing recorded.
  MasterCompilePredicateExtractor_destroy(extractor());
  pe = nullptr;
  node_ptr deep = Eq(y, num(0));
  for (int i = 1; i < depth; ++i)
    deep = n(XOR, Eq(y, num(i)), deep);
  EXPECT_EQ(MasterCompilePredicateExtractor_compute_preds(extractor(), n(OR, T, deep)),
            PREDICATES_TRUE);
  EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(extractor())), 0);
}

TEST_F(PneTest, WalkerRegistry) {
  auto* list = static_cast<Slist_ptr>(TesselEnv_get_value(env, ENV_PREDICATE_NORMALISER_WALKERS));
  ASSERT_EQ(Slist_get_size(list), 1);
  auto* core = static_cast<PnePkgWalkerEntry_ptr>(Slist_top(list));
  EXPECT_STREQ(core->name, "Predicate Normaliser core");
  // The normaliser entry taken out stays the caller's; the extractor's is freed.
  EXPECT_TRUE(PnePkg_unregister_predicate_normaliser_walker(env, "Predicate Normaliser core"));
  EXPECT_FALSE(PnePkg_unregister_predicate_normaliser_walker(env, "Predicate Normaliser core"));
  EXPECT_TRUE(Slist_is_empty(list));
  PnePkg_register_predicate_normaliser_walker(env, core);
  EXPECT_TRUE(PnePkg_unregister_predicate_extractor_walker(env, "Predicate Extractor core"));
  EXPECT_FALSE(PnePkg_unregister_predicate_extractor_walker(env, "Predicate Extractor core"));

  // A master without a walker for an expression ends in the error exit.
  MasterCompilePredicateExtractor_ptr bare = MasterCompilePredicateExtractor_create(st, true);
  std::string err;
  EXPECT_NE(guarded(err, [&] { MasterCompilePredicateExtractor_compute_preds(bare, c); }), 0);
  EXPECT_EQ(err.rfind("Error: no compatible predicate extractor found for expression:\nc\n", 0), 0u)
      << err;
  MasterCompilePredicateExtractor_destroy(bare);
}

TEST_F(PneTest, ExtractorValuesAndRecordedPredicates) {
  MasterCompilePredicateExtractor_ptr px = extractor();
  auto preds_of = [&](node_ptr e) { return MasterCompilePredicateExtractor_compute_preds(px, e); };
  node_ptr one_or_two = Case(c, num(1), Case(T, num(2), n(FAILURE)));
  EXPECT_EQ(preds_of(Eq(x, one_or_two)), PREDICATES_ARBITRARY);
  EXPECT_EQ(texts(MasterCompilePredicateExtractor_get_all_preds(px)),
            (std::vector<std::string>{"x = 1", "x = 2"}));
  // Folded to FALSE: nothing recorded.
  EXPECT_EQ(preds_of(Eq(num(1), num(2))), PREDICATES_FALSE);
  EXPECT_EQ(preds_of(And(T, b)), PREDICATES_ARBITRARY);
  EXPECT_EQ(preds_of(And(F, Eq(y, num(7)))), PREDICATES_FALSE);
  EXPECT_EQ(texts(MasterCompilePredicateExtractor_get_all_preds(px)),
            (std::vector<std::string>{"x = 1", "x = 2"}));
  // A non-Boolean expression gives its values; a variable is one value.
  Set_t values = preds_of(n(PLUS, y, one_or_two));
  EXPECT_EQ(texts(values), (std::vector<std::string>{"y + 1", "y + 2"}));
  EXPECT_EQ(preds_of(Nil), nullptr);
}

// A Boolean variable, its next and initial values and its negation take
// either value and hold no predicate, and so do connectives of them (Boolean
// without asking their type); over another variable the same operators give
// values, and a relation over them is recorded.
TEST_F(PneTest, OperatorsOverBooleanVariablesTakeEitherValue) {
  MasterCompilePredicateExtractor_ptr px = extractor();
  auto preds_of = [&](node_ptr e) { return MasterCompilePredicateExtractor_compute_preds(px, e); };
  for (node_ptr e : {b, next(b), n(SMALLINIT, b), n(NOT, b), Eq(next(c), n(NOT, b)),
                     n(IFF, n(SMALLINIT, c), next(n(NOT, b))), And(b, n(NOT, c)),
                     n(XOR, next(b), n(SMALLINIT, c)), Eq(n(OR, c, next(c)), And(b, c))})
    EXPECT_EQ(preds_of(e), PREDICATES_ARBITRARY) << wff(e);
  EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(px)), 0);
  EXPECT_EQ(texts(preds_of(next(x))), (std::vector<std::string>{"next(x)"}));
  EXPECT_EQ(texts(preds_of(n(SMALLINIT, y))), (std::vector<std::string>{"init(y)"}));
  EXPECT_EQ(preds_of(And(next(b), Eq(next(x), num(1)))), PREDICATES_ARBITRARY);
  EXPECT_EQ(texts(MasterCompilePredicateExtractor_get_all_preds(px)),
            (std::vector<std::string>{"next(x) = 1"}));
  EXPECT_EQ(MasterCompilePredicateExtractor_get_var_cluster(px, b), nullptr);
}

TEST_F(PneTest, ProductsAboveTheBoundAreGivenUp) {
  node_ptr big_l = n(FAILURE), big_r = n(FAILURE);
  for (int i = 1000; i > 0; --i) {
    big_l = Case(Eq(a, num(i)), num(i), big_l);
    big_r = Case(Eq(bv, num(i)), num(i + 5000), big_r);
  }
  MasterCompilePredicateExtractor_ptr px = extractor(true);
  EXPECT_EQ(MasterCompilePredicateExtractor_compute_preds(px, Eq(big_l, big_r)),
            PREDICATES_ARBITRARY);
  // Only the predicates of the conditions were recorded.
  EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(px)), 2000);
}

TEST_F(PneTest, ClustersJoinVariablesLinkedByPredicates) {
  MasterCompilePredicateExtractor_ptr px = extractor();
  MasterCompilePredicateExtractor_compute_preds(px, And(Eq(x, y), Eq(w, num(1))));
  Set_t cw = MasterCompilePredicateExtractor_get_var_cluster(px, w);
  EXPECT_EQ(MasterCompilePredicateExtractor_get_var_cluster(px, z), nullptr);
  MasterCompilePredicateExtractor_compute_preds(px, Eq(z, y));
  MasterCompilePredicateExtractor_compute_preds(px, Eq(z, x));
  Set_t clusters = MasterCompilePredicateExtractor_get_all_clusters(px);
  ASSERT_EQ(Set_GiveCardinality(clusters), 2);
  Set_t cx = MasterCompilePredicateExtractor_get_var_cluster(px, x);
  EXPECT_EQ(cx, MasterCompilePredicateExtractor_get_var_cluster(px, z));
  EXPECT_EQ(Set_GiveCardinality(cx), 3);
  EXPECT_EQ(texts(MasterCompilePredicateExtractor_get_preds_of_a_cluster(px, cx)),
            (std::vector<std::string>{"x = y", "z = y", "z = x"}));
  EXPECT_EQ(texts(cw), (std::vector<std::string>{"w"}));
  EXPECT_EQ(MasterCompilePredicateExtractor_get_var_cluster(px, b), nullptr);
}

} // namespace

namespace {

// An assignment records what its relation EQDEF(left, rhs) records, whether
// the relation is computed (a left side of another type) or only its
// operands (a Boolean variable, its initial or next value, given a Boolean
// value); the assignment's values stay in the memo either way.
TEST_F(PneTest, AssignmentsRecordThePredicatesOfTheirRelation) {
  const std::vector<std::pair<node_ptr, node_ptr>> assignments = {
      {next(b), And(c, Eq(x, y))},
      {n(SMALLINIT, c), Case(n(GT, w, num(2)), b, Case(T, F, n(FAILURE)))},
      {b, n(NOT, Eq(z, num(3)))},
      {next(c), T},
      {next(x), Case(Eq(a, num(1)), num(1), Case(T, x, n(FAILURE)))},
      {n(SMALLINIT, y), num(0)},
  };
  MasterCompilePredicateExtractor_ptr by_relation =
      MasterCompilePredicateExtractor_create(st, true);
  MasterCompilePredicateExtractor_ptr px = extractor();
  for (const auto& [left, rhs] : assignments) {
    MasterCompilePredicateExtractor_compute_preds(by_relation, n(EQDEF, left, rhs));
    MasterCompilePredicateExtractor_compute_assignment_preds(px, left, rhs);
  }
  const std::vector<std::string> wanted = {"x = y",        "w > 2",        "z = 3",       "a = 1",
                                           "next(x) := 1", "next(x) := x", "init(y) := 0"};
  EXPECT_EQ(texts(MasterCompilePredicateExtractor_get_all_preds(by_relation)), wanted);
  EXPECT_EQ(texts(MasterCompilePredicateExtractor_get_all_preds(px)), wanted);
  EXPECT_EQ(texts(MasterCompilePredicateExtractor_get_var_cluster(px, x)),
            texts(MasterCompilePredicateExtractor_get_var_cluster(by_relation, x)));
  for (const auto& assignment : assignments)
    EXPECT_NE(PredicateExtractorSupport_memo_find(px->support, assignment.second), nullptr)
        << wff(assignment.second);
  MasterCompilePredicateExtractor_destroy(by_relation);
}

TEST_F(PneTest, PredicatesOfAWholeModel) {
  if (!SymbTable_layer_class_exists(st, "Model Class"))
    SymbTable_create_layer_class(st, "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  SymbTable_layer_add_to_class(st, "model", "Model Class");
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  FlatHierarchy_set_init(fh, Eq(x, num(0)));
  FlatHierarchy_set_trans(fh, n(LT, next(y), num(4)));
  FlatHierarchy_insert_assign(fh, next(z), Case(n(GT, w, num(2)), num(1), Case(T, z, n(FAILURE))));
  MasterCompilePredicateExtractor_ptr px = extractor();
  MasterCompilePredicateExtractor_compute_preds_from_hierarchy(px, fh);
  EXPECT_EQ(
      texts(MasterCompilePredicateExtractor_get_all_preds(px)),
      (std::vector<std::string>{"x = 0", "next(y) < 4", "w > 2", "next(z) := 1", "next(z) := z"}));
  FlatHierarchy_destroy(fh);
}

} // namespace

namespace {

// Hierarchies over Boolean variables: the walk that lets the static order
// skip the extraction says propositional only where the extraction finds no
// predicate and no cluster, and refuses every other kind of expression or a
// table with a variable of another type.
class PropositionalHierarchyTest : public WffTest {
protected:
  PropositionalHierarchyTest() {
    PnePkg_init(env);
    b = bool_var("b");
    c = bool_var("c");
    i = input_var("i");
    d = define("d", Xor(b, Not(c)));
    e = define("e", Or(d, Iff(next(b), i)));
    if (!SymbTable_layer_class_exists(st, "Model Class"))
      SymbTable_create_layer_class(st, "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
    SymbTable_layer_add_to_class(st, "model", "Model Class");
  }
  ~PropositionalHierarchyTest() override { PnePkg_quit(env); }

  node_ptr Xor(node_ptr a, node_ptr x) { return n(XOR, a, x); }

  node_ptr b, c, i, d, e;
};

TEST_F(PropositionalHierarchyTest, OnlyConnectivesOverBooleansSkipTheExtraction) {
  const struct Case {
    const char* what;
    node_ptr init;
    node_ptr trans;
    node_ptr next_c; // the assignment of next(c), or Nil
    bool propositional;
  } cases[] = {
      {"connectives, equalities and defines", And(b, Not(c)), Imp(e, Eq(next(c), d)),
       Or(b, n(NOTEQUAL, c, T)), true},
      {"constants and nothing assigned", T, F, Nil, true},
      {"a conditional", b, Eq(next(c), n(CASE, n(COLON, b, c), n(CASE, n(COLON, T, F), Nil))), Nil,
       false},
      {"a number", b, Eq(next(c), b), n(EQUAL, num(1), num(1)), false},
      {"a sum of casts", b, Eq(n(PLUS, n(CAST_TOINT, b), n(CAST_TOINT, c)), num(1)), Nil, false},
      {"an unknown name", Or(b, name("nowhere")), T, Nil, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FlatHierarchy_ptr fh = FlatHierarchy_create(st);
    FlatHierarchy_set_init(fh, k.init);
    FlatHierarchy_set_trans(fh, k.trans);
    if (k.next_c != Nil) FlatHierarchy_insert_assign(fh, next(c), k.next_c);
    EXPECT_EQ(PredicateExtractor_hierarchy_is_propositional(st, fh), k.propositional);
    if (k.propositional) {
      MasterCompilePredicateExtractor_ptr px = MasterCompilePredicateExtractor_create(st, true);
      MasterCompilePredicateExtractor_compute_preds_from_hierarchy(px, fh);
      EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(px)), 0);
      EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_clusters(px)), 0);
      MasterCompilePredicateExtractor_destroy(px);
    }
    FlatHierarchy_destroy(fh);
  }
  // A variable of another type anywhere in the table, even one no
  // expression reads, leaves the decision to the extraction.
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  FlatHierarchy_set_init(fh, b);
  EXPECT_TRUE(PredicateExtractor_hierarchy_is_propositional(st, fh));
  SymbLayer_declare_state_var(layer, name("k"), SymbType_create(env, SYMB_TYPE_INTEGER, Nil));
  EXPECT_FALSE(PredicateExtractor_hierarchy_is_propositional(st, fh));
  FlatHierarchy_destroy(fh);
}

} // namespace
