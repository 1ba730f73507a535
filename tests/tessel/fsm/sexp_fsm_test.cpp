// The scalar expression machine: per-variable parts and sections without
// repeated conjuncts, restriction to a set of variables, copies that share
// their parts and survive a product, inlining with what INVAR teaches,
// syntactic universality and the self-check, on models read from text.
#include "../compile/model_fixture.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/sexp/ConjunctSimplifier.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Reads small models from text and checks the scalar machines made of their hierarchy, either
// directly with SexpFsm_create or through the machine builder over a chosen set of variables. The
// helpers of the fixture flatten a section into its conjuncts, so most checks count facts or look
// for one node instead of comparing whole trees. Equal expressions made by the node manager are
// one node, which is why pointers can be compared; equations of assignments may be nodes of the
// machine's own. The randomised test at the end works out the expected parts from the hierarchy's
// lookups and compares them conjunct by conjunct.
const char* const kModel = "MODULE main\n"
                           "VAR a : boolean; b : boolean; c : 0..3; u : boolean;\n"
                           "DEFINE both := a & b;\n"
                           "ASSIGN init(a) := TRUE; next(a) := !a;\n"
                           "INIT c = 0\n"
                           "INVAR a | b\n"
                           "TRANS next(c) = c\n"
                           "JUSTICE a\n";

// Helpers for taking expressions apart and for making machines over some of the variables.
// Machines they return belong to the test, which destroys them.
class SexpFsmTest : public ModelTest {
protected:
  // The conjuncts of an expression, left to right.
  static std::vector<node_ptr> conjuncts(node_ptr e) {
    // An explicit stack instead of recursion, because the AND chain can be as deep as the model
    // has constraints: 20000 in one test below.
    std::vector<node_ptr> out, todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n != Nil && node_get_type(n) == AND) {
        // The right side is pushed first so that the left one is popped first. For (x & y) & z the
        // stack holds z and x & y, then z, y and x, and the result is x, y, z. Nil yields nothing.
        todo.push_back(cdr(n));
        todo.push_back(car(n));
      } else if (n != Nil) {
        out.push_back(n);
      }
    }
    return out;
  }
  // The conjuncts that are not TRUE.
  std::vector<node_ptr> facts(node_ptr e) {
    // Repeats are kept, so a constraint entered twice shows up in the count. FALSE counts as a
    // fact.
    std::vector<node_ptr> all = conjuncts(e), kept;
    for (node_ptr n : all) {
      if (!ExprMgr_is_true(exprs, n)) kept.push_back(n);
    }
    return kept;
  }
  // Whether the expression names the variable (now or next).
  static bool mentions(node_ptr e, node_ptr var) {
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      // Tested before the leaf check below, since the variable looked for is itself an ATOM or a
      // DOT. The next value is found as well, because the walk goes down through the NEXT node to
      // its operand.
      if (n == var) return true;
      // The fields of an ATOM or a NUMBER are not expressions and must not be followed. Stopping
      // at a DOT keeps a qualified name whole, so that a part of it is not taken for a variable.
      if (n == Nil || node_get_type(n) == ATOM || node_get_type(n) == NUMBER ||
          node_get_type(n) == DOT) {
        continue;
      }
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    }
    return false;
  }
  // The set is the caller's to release. Members keep the order of the list, and an empty list
  // gives the empty set.
  Set_t vars_of(std::initializer_list<const char*> names) {
    Set_t s = Set_MakeEmpty();
    for (const char* n : names)
      s = Set_AddMember(s, name(n));
    return s;
  }
  // A machine of the machine builder: the constant constraints and those of
  // its variables only.
  SexpFsm_ptr restricted(std::initializer_list<const char*> names) {
    Set_t vars = vars_of(names);
    SexpFsm_ptr m = FsmBuilder_create_scalar_sexp_fsm(TesselEnv_fsm_builder(env), fh, vars);
    // Released as soon as the machine exists, which therefore has to hold the variables on its
    // own.
    Set_ReleaseSet(vars);
    return m;
  }
};

TEST_F(SexpFsmTest, PartsAndSectionsOfTheWholeModel) {
  ASSERT_TRUE(read_model(kModel));
  SexpFsm_ptr m = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  node_ptr a = name("a"), b = name("b"), u = name("u"), c = name("c");

  // A variable without constraints adds TRUE everywhere.
  for (node_ptr part : {SexpFsm_get_var_init(m, u), SexpFsm_get_var_invar(m, u),
                        SexpFsm_get_var_trans(m, u), SexpFsm_get_var_input(m, u)}) {
    EXPECT_TRUE(ExprMgr_is_true(exprs, part));
  }
  // Assignments become equations; the initial one is shared.
  node_ptr init_a = SexpFsm_get_var_init(m, a);
  // The checks below take the node apart as an equation, so another type ends the test here.
  ASSERT_EQ(node_get_type(init_a), EQDEF);
  EXPECT_EQ(car(init_a), op(SMALLINIT, a));
  EXPECT_EQ(init_a, op(EQDEF, op(SMALLINIT, a), cdr(init_a)));
  node_ptr next_a = SexpFsm_get_var_trans(m, a);
  ASSERT_EQ(node_get_type(next_a), EQDEF);
  EXPECT_EQ(car(next_a), op(NEXT, a));

  // a | b constrains two variables and enters INVAR once.
  node_ptr a_or_b = SexpFsm_get_var_invar(m, a);
  EXPECT_TRUE(mentions(a_or_b, b));
  const std::vector<node_ptr> invar = facts(SexpFsm_get_invar(m));
  EXPECT_EQ(std::count(invar.begin(), invar.end(), a_or_b), 1);
  // Together with the count above this leaves no room for a second copy filed for b.
  EXPECT_EQ(invar.size(), 1u);
  EXPECT_EQ(facts(SexpFsm_get_init(m)).size(), 2u);  // init(a) := TRUE, c = 0
  EXPECT_EQ(facts(SexpFsm_get_trans(m)).size(), 2u); // next(a) := !a, next(c) = c
  EXPECT_EQ(SexpFsm_get_justice(m), FlatHierarchy_get_justice(fh));
  EXPECT_FALSE(SexpFsm_is_boolean(m));

  // The variables in set order, then the defines.
  NodeList_ptr symbols = SexpFsm_get_symbols_list(m);
  // A second call gives the same list, so the list belongs to the machine and is not destroyed
  // here.
  EXPECT_EQ(symbols, SexpFsm_get_symbols_list(m));
  // The four variables a, b, c and u, and the define both.
  EXPECT_EQ(NodeList_get_length(symbols), 5);
  EXPECT_EQ(NodeList_get_elem_at(symbols, NodeList_get_first_iter(symbols)), a);
  EXPECT_TRUE(NodeList_belongs_to(symbols, name("both")));
  EXPECT_TRUE(NodeList_belongs_to(symbols, c));

  // In predicate normal form the sections change, the parts do not.
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  SexpFsm_ptr normal = SexpFsm_create_predicate_normalised_copy(m, pn);
  EXPECT_EQ(SexpFsm_get_var_trans(normal, a), next_a);
  EXPECT_EQ(facts(SexpFsm_get_init(normal)).size(), 2u);
  // The model has one JUSTICE, so the normalised list has exactly one element: not empty, and
  // nothing after the first.
  EXPECT_EQ(cdr(SexpFsm_get_justice(normal)), Nil);
  EXPECT_NE(SexpFsm_get_justice(normal), Nil);
  SexpFsm_destroy(normal);
  MasterCompilePredicateNormaliser_destroy(pn);
  SexpFsm_destroy(m);
}

TEST_F(SexpFsmTest, RestrictionKeepsTheConstraintsOfItsVariables) {
  ASSERT_TRUE(read_model(kModel));
  const struct {
    const char* what;
    std::initializer_list<const char*> vars;
    // Expected number of conjuncts other than TRUE in each section. INVAR a | b reads two
    // variables: it counts 1 for a alone, 1 for b alone and still 1 for both together. The
    // variable u appears in no constraint and adds nothing to the last row.
    std::size_t init, invar, trans;
  } rows[] = {
      {"nothing", {}, 0, 0, 0},
      {"c", {"c"}, 1, 0, 1},
      {"a", {"a"}, 1, 1, 1},
      {"b", {"b"}, 0, 1, 0},
      {"a and b", {"a", "b"}, 1, 1, 1},
      {"all", {"a", "b", "c", "u"}, 2, 1, 2},
  };
  for (const auto& r : rows) {
    SexpFsm_ptr m = restricted(r.vars);
    EXPECT_EQ(facts(SexpFsm_get_init(m)).size(), r.init) << r.what;
    EXPECT_EQ(facts(SexpFsm_get_invar(m)).size(), r.invar) << r.what;
    EXPECT_EQ(facts(SexpFsm_get_trans(m)).size(), r.trans) << r.what;
    SexpFsm_destroy(m);
  }
}

TEST_F(SexpFsmTest, CopiesShareTheirPartsUntilAProduct) {
  ASSERT_TRUE(read_model(kModel));
  node_ptr a = name("a"), c = name("c");
  SexpFsm_ptr first = restricted({"a"});
  SexpFsm_ptr third = restricted({"c"});
  SexpFsm_ptr copy = SexpFsm_copy(first);
  node_ptr a_trans = SexpFsm_get_var_trans(first, a);
  // The same node, not merely an equal one: the copy did not rebuild the part.
  EXPECT_EQ(SexpFsm_get_var_trans(copy, a), a_trans);

  // The product is taken into its first argument. The copy gains c with its constraints, while
  // first, which shared its parts until now, and third must stay as they were.
  SexpFsm_apply_synchronous_product(copy, third);
  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(copy)), 2);
  EXPECT_EQ(SexpFsm_get_var_init(copy, c), SexpFsm_get_var_init(third, c));
  // One fact from each side: the equation for init(a) and c = 0.
  EXPECT_EQ(facts(SexpFsm_get_init(copy)).size(), 2u);
  EXPECT_EQ(facts(SexpFsm_get_trans(copy)).size(), 2u);
  // The machine copied from is untouched, and the copy outlives it.
  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(first)), 1);
  EXPECT_EQ(SexpFsm_get_var_trans(first, a), a_trans);
  EXPECT_EQ(facts(SexpFsm_get_init(first)).size(), 1u);
  SexpFsm_destroy(first);
  // Read after first is gone, so the parts must live for as long as some machine still uses them.
  EXPECT_EQ(SexpFsm_get_var_trans(copy, a), a_trans);
  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(third)), 1);
  SexpFsm_destroy(copy);
  SexpFsm_destroy(third);
}

TEST_F(SexpFsmTest, SyntacticUniversality) {
  ASSERT_TRUE(read_model(kModel));
  node_ptr T = ExprMgr_true(exprs);
  const struct {
    const char* what;
    // Applied to a fresh, empty hierarchy, so each row differs from a universal machine by one
    // section at most.
    std::function<void(FlatHierarchy_ptr)> change;
    bool universal;
  } rows[] = {
      {"nothing", [](FlatHierarchy_ptr) {}, true},
      {"INIT TRUE", [&](FlatHierarchy_ptr h) { FlatHierarchy_set_init(h, T); }, true},
      {"INPUT TRUE", [&](FlatHierarchy_ptr h) { FlatHierarchy_set_input(h, T); }, true},
      {"INIT c = 0",
       [&](FlatHierarchy_ptr h) { FlatHierarchy_set_init(h, op(EQUAL, name("c"), num(0))); },
       false},
      {"JUSTICE TRUE",
       [&](FlatHierarchy_ptr h) { FlatHierarchy_set_justice(h, NodeMgr_cons(nodes, T, Nil)); },
       false},
  };
  for (const auto& r : rows) {
    FlatHierarchy_ptr h = FlatHierarchy_create(st);
    r.change(h);
    // No variables are given; the sections of h are what is examined here.
    SexpFsm_ptr m = SexpFsm_create(h, nullptr);
    EXPECT_EQ(SexpFsm_is_syntactically_universal(m), r.universal) << r.what;
    SexpFsm_destroy(m);
    FlatHierarchy_destroy(h);
  }
}

TEST_F(SexpFsmTest, TransIsInlinedWithWhatInvarTeaches) {
  ASSERT_TRUE(read_model("MODULE main\n"
                         "VAR a : boolean; b : boolean; c : boolean;\n"
                         "INIT c = a\n"
                         "INVAR b = a\n"
                         "TRANS next(a) = b & next(b) = c\n"));
  node_ptr b = name("b"), c = name("c");
  SexpFsm_ptr plain = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  // Set between the two creations, so plain and inlined come from the same hierarchy and differ by
  // this option.
  ASSERT_TRUE(set_symb_inlining(opts));
  SexpFsm_ptr inlined = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  EXPECT_TRUE(mentions(SexpFsm_get_trans(plain), b));
  // b = a came from INVAR: the inlined part of TRANS no longer reads b now,
  // but c = a came from INIT and c stays.
  bool reads_b_now = false;
  // Asking mentions for b would not do, as next(b) = c contains b under NEXT. What is looked for
  // is a conjunct with b itself on the right, the form next(a) = b has before inlining.
  for (node_ptr t : conjuncts(SexpFsm_get_trans(inlined))) {
    if (node_get_type(t) == EQUAL && cdr(t) == b) reads_b_now = true;
  }
  EXPECT_FALSE(reads_b_now);
  // INVAR holds in every state, so b may be replaced by a in TRANS. INIT speaks of the first state
  // only; putting a for c would change the steps taken from later states.
  EXPECT_TRUE(mentions(SexpFsm_get_trans(inlined), c));
  SexpFsm_destroy(inlined);
  SexpFsm_destroy(plain);
}

TEST_F(SexpFsmTest, SelfCheckWantsEveryVariableOfTheHierarchy) {
  ASSERT_TRUE(read_model(kModel));
  SexpFsm_ptr whole = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  EXPECT_EQ(protect([&] { SexpFsm_self_check(whole); }), 0) << errors_text();
  // A machine over a alone lacks b, c and u of the hierarchy, which is what the check must report.
  SexpFsm_ptr part = restricted({"a"});
  EXPECT_EQ(protect([&] { SexpFsm_self_check(part); }), 2);
  EXPECT_NE(errors_text().find("SexpFsm failed self-check."), std::string::npos);
  SexpFsm_destroy(part);
  SexpFsm_destroy(whole);
}

TEST_F(SexpFsmTest, ManyConstraintsBuildWithoutDeepRecursion) {
  // The constraints run from n != 0 to n != 19999 and are all different, so none may be dropped as
  // a repeat. As n is the one variable, its own part must hold as many as the section.
  constexpr int count = 20000;
  std::string model = "MODULE main\nVAR n : integer;\n";
  for (int i = 0; i < count; ++i)
    model += "INVAR n != " + std::to_string(i) + "\n";
  ASSERT_TRUE(read_model(model));
  SexpFsm_ptr m = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  EXPECT_EQ(facts(SexpFsm_get_invar(m)).size(), static_cast<std::size_t>(count));
  EXPECT_EQ(facts(SexpFsm_get_var_invar(m, name("n"))).size(), static_cast<std::size_t>(count));
  SexpFsm_destroy(m);
}

// Each constraint is filed once, yet every machine's parts are those of
// filing it under every variable it reads and dropping the repeats in the
// machine's order: random models of INIT, INVAR and TRANS constraints over
// one to three variables (repeated ones, constants, assignments), machines
// over random subsets in random orders, with and without the sections.
class SexpFsmPartsTest : public SexpFsmTest, public ::testing::WithParamInterface<int> {};

TEST_P(SexpFsmPartsTest, AreThoseOfEveryReaderWithRepeatsDropped) {
  // The seed is the test parameter, so a failing run can be repeated; the failure messages also
  // print the model.
  std::mt19937 rng(static_cast<unsigned>(GetParam()));
  // Gives 0 to n - 1. With n = 0 this would divide by zero, hence the test for an empty list
  // before a repeat is picked below.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  constexpr int kVars = 6;
  auto var = [](int i) { return "v" + std::to_string(i); };
  {
    std::string model = "MODULE main\nVAR\n";
    for (int i = 0; i < kVars; ++i)
      model += var(i) + " : boolean;\n";
    // One to three literals joined by |, each perhaps negated, such as !v2 | next(v4). A variable
    // can occur twice in a clause. next is allowed for TRANS alone, kind 2 below.
    auto clause = [&](bool next) {
      std::string text;
      const int width = 1 + pick(3);
      for (int k = 0; k < width; ++k) {
        const std::string v = var(pick(kVars));
        text += (k > 0 ? " | " : "") + std::string(pick(2) ? "!" : "") +
                (next && pick(2) ? "next(" + v + ")" : v);
      }
      return text;
    };
    std::vector<std::string> made[3];
    for (int k = 0; k < 30; ++k) {
      const int kind = pick(3);
      // Once a section has texts, about one pick in five repeats one of them, to give the dropping
      // of repeats something to do. Otherwise one in twelve is a constant, which reads no
      // variable, and the rest are clauses.
      std::string text = !made[kind].empty() && pick(5) == 0 ? made[kind][pick(made[kind].size())]
                         : pick(12) == 0 ? std::string(pick(2) ? "TRUE" : "FALSE")
                                         : clause(kind == 2);
      made[kind].push_back(text);
      model += std::string(kind == 0 ? "INIT " : kind == 1 ? "INVAR " : "TRANS ") + text + "\n";
    }
    // Two assignments, so that equations appear beside the constraints: in the initial part of v0
    // and the next part of v1.
    model += "ASSIGN init(v0) := TRUE; next(v1) := v2;\n";
    ASSERT_TRUE(read_model(model)) << model;

    for (int machine = 0; machine < 20; ++machine) {
      std::vector<int> order(kVars);
      for (int i = 0; i < kVars; ++i)
        order[i] = i;
      std::shuffle(order.begin(), order.end(), rng);
      // Keeps one to six variables of the shuffled list. Their order matters as well as the
      // choice, since a shared constraint stays with the first variable that reads it.
      order.resize(1 + pick(kVars));
      Set_t vars = Set_MakeEmpty();
      for (int i : order)
        vars = Set_AddMember(vars, name(var(i)));
      const bool whole = pick(2) == 0;
      SexpFsm_ptr m = whole
                          ? SexpFsm_create(fh, vars)
                          : FsmBuilder_create_scalar_sexp_fsm(TesselEnv_fsm_builder(env), fh, vars);

      // Every constraint under each variable it reads, one simplifier over
      // the machine's variables in order.
      ConjunctSimplifier simplify(exprs);
      for (int i : order) {
        node_ptr v = name(var(i));
        // The three arrays run in step: index 0 is the initial part, 1 the invariant and 2 the
        // transition part of v.
        const node_ptr keys[3] = {op(SMALLINIT, v), v, op(NEXT, v)};
        const int kinds[3] = {INIT, INVAR, TRANS};
        node_ptr got[3] = {SexpFsm_get_var_init(m, v), SexpFsm_get_var_invar(m, v),
                           SexpFsm_get_var_trans(m, v)};
        for (int k = 0; k < 3; ++k) {
          // Starting from TRUE matches the machine, whose part for a variable without constraints
          // is TRUE.
          node_ptr want = ExprMgr_and_nil(exprs, ExprMgr_true(exprs),
                                          FlatHierarchy_lookup_constraints(fh, keys[k]));
          // The equation is added after the constraints. Conjuncts are compared by position below,
          // so adding it first would fail even with the same facts.
          if (node_ptr value = FlatHierarchy_lookup_assign(fh, keys[k]))
            want = ExprMgr_and(exprs, want, op(EQDEF, keys[k], value));
          want = simplify.run(want, kinds[k]);
          // Equations of assignments are the machine's own nodes: compared
          // by their operands.
          std::vector<node_ptr> a = conjuncts(got[k]), b = conjuncts(want);
          // Fatal, because the loop indexes both lists up to the length of the first.
          ASSERT_EQ(a.size(), b.size()) << var(i) << " part " << k << "\n" << model;
          for (std::size_t j = 0; j < a.size(); ++j) {
            if (node_get_type(a[j]) == EQDEF && node_get_type(b[j]) == EQDEF) {
              EXPECT_EQ(car(a[j]), car(b[j]));
              EXPECT_EQ(cdr(a[j]), cdr(b[j]));
            } else {
              EXPECT_EQ(a[j], b[j]) << var(i) << " part " << k << "\n" << model;
            }
          }
        }
      }
      SexpFsm_destroy(m);
      Set_ReleaseSet(vars);
    }
  }
}

// Seeds 1 to 6, each with one model and 20 machines, make 120 machines in all.
INSTANTIATE_TEST_SUITE_P(Seeds, SexpFsmPartsTest, ::testing::Range(1, 7));

} // namespace
