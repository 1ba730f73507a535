// Hierarchy clean-up, expansion and range invariants.
#include "caldra/core/simp/simp.h"
#include "caldra/core/simp/range_red/rangeInvariants.h"

#include "caldra/core/simp/range_red/VarDomain.h"

#include "../compile/caldra_env_fixture.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/assoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads small models and compares the hierarchy, the symbol table and the property lists after a
// simplification step. Clean-up changes the environment's hierarchy in place, while expansion
// returns a new hierarchy that shares the environment's table and must be destroyed by the caller.
// The range invariants need a built machine, so that test runs "go" first, and they are added both
// to the machine's hierarchy and to the property database.
class SimpHierarchyTest : public CaldraEnvTest {
public:
  FlatHierarchy_ptr fh() {
    return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  }
  // The flattened name of a symbol of main (DOT(null, name)).
  node_ptr atom(const char* name) {
    // The node manager returns the same node for equal content, so this node matches the one
    // stored in the variable set and in the table.
    node_ptr a = NodeMgr_find_node(
        nm(), ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), name)), Nil);
    return NodeMgr_find_node(nm(), DOT, Nil, a);
  }
  bool has_var(FlatHierarchy_ptr h, const char* name) {
    return Set_IsMember(FlatHierarchy_get_vars(h), atom(name));
  }
  // Each specification of a list as "name: body".
  std::vector<std::string> specs(node_ptr list) {
    // Each element is a pair of body and name. A CONTEXT wrapper around the body is stripped, and
    // a missing name is shown as "-", so an unnamed y < 3 gives "-: y < 3".
    std::vector<std::string> r;
    for (node_ptr l = list; l != Nil; l = cdr(l)) {
      node_ptr body = car(car(l));
      if (node_get_type(body) == CONTEXT) body = cdr(body);
      r.push_back((cdr(car(l)) == Nil ? std::string("-") : wff(cdr(car(l)))) + ": " + wff(body));
    }
    return r;
  }
};

// s and u occur only in d, which nothing uses, so all three go. a is held by e, which the
// INVARSPEC needs, j by next(a), and b by its init assignment alone. The unused input i goes
// without a warning; the unused state variables s and u are announced.
TEST_F(SimpHierarchyTest, CleanupRemovesUnusedVariablesAndTheirDefines) {
  load("MODULE main\n"
       "IVAR i : boolean; j : boolean;\n"
       "VAR s : boolean; a : boolean; b : 0..3; u : boolean;\n"
       "DEFINE d := s & u; e := a;\n"
       "ASSIGN next(a) := !a | j; init(b) := 0;\n"
       "INVARSPEC e\n");
  SymbTable_ptr table = st();
  simp_cleanup_hierarchy(env, fh(), true);
  const std::string err = printed();
  struct Row {
    const char* name;
    bool kept;
    bool warned;
  } rows[] = {{"i", false, false}, {"j", true, false}, {"s", false, true},
              {"a", true, false},  {"b", true, false}, {"u", false, true}};
  for (const Row& r : rows) {
    EXPECT_EQ(has_var(fh(), r.name), r.kept) << r.name;
    EXPECT_EQ(SymbTable_is_symbol_declared(table, atom(r.name)), r.kept) << r.name;
    const std::string warning =
        std::string("WARNING! I'm going to remove '") + r.name + "' variable because";
    EXPECT_EQ(err.find(warning) != std::string::npos, r.warned) << r.name << "\n" << err;
  }
  EXPECT_NE(err.find("This could be a problem for future integration between old and new "
                     "model!\n"),
            std::string::npos);
  EXPECT_FALSE(SymbTable_is_symbol_declared(table, atom("d")));
  EXPECT_TRUE(SymbTable_is_symbol_declared(table, atom("e")));
}

// With false as the last argument the variables leave the hierarchy only; their symbols and the
// define stay declared in the table.
TEST_F(SimpHierarchyTest, CleanupKeepsLayersWhenAsked) {
  load("MODULE main\nIVAR i : boolean;\nVAR s : boolean;\nDEFINE d := s;\n");
  simp_cleanup_hierarchy(env, fh(), false);
  EXPECT_FALSE(has_var(fh(), "s"));
  EXPECT_FALSE(has_var(fh(), "i"));
  EXPECT_TRUE(SymbTable_is_symbol_declared(st(), atom("s")));
  EXPECT_TRUE(SymbTable_is_symbol_declared(st(), atom("d")));
}

// Expansion moves a case out of a predicate: (case b : x; TRUE : y; esac) = 1 becomes a case over
// x = 1 and y = 1, which is why "x = 1" is searched for. The property lists come back in reverse
// order and without names, so q1, q2 turn into the bodies of q2, q1.
TEST_F(SimpHierarchyTest, ExpansionNormalisesAndReversesUnnamedProperties) {
  load("MODULE main\n"
       "VAR b : boolean; x : 0..3; y : 0..3;\n"
       "ASSIGN next(x) := case b : y; TRUE : x; esac;\n"
       "INVAR (case b : x; TRUE : y; esac) = 2 | !b\n"
       "LTLSPEC NAME p1 := G (case b : x; TRUE : y; esac) = 1\n"
       "LTLSPEC NAME p2 := F b\n"
       "INVARSPEC NAME q1 := x < 3\n"
       "INVARSPEC NAME q2 := y < 3\n");
  FlatHierarchy_ptr e = simp_expand_hierarcy(fh());
  EXPECT_EQ(FlatHierarchy_get_symb_table(e), st());
  for (const char* v : {"b", "x", "y"})
    EXPECT_TRUE(has_var(e, v)) << v;
  EXPECT_EQ(specs(FlatHierarchy_get_invarspec(e)),
            (std::vector<std::string>{"-: y < 3", "-: x < 3"}));
  const std::vector<std::string> ltl = specs(FlatHierarchy_get_ltlspec(e));
  // A fatal check, since the two elements are indexed below.
  ASSERT_EQ(ltl.size(), 2u);
  EXPECT_EQ(ltl[0], "-:  F b");
  // The case moved above the predicate.
  EXPECT_NE(ltl[1].find("x = 1"), std::string::npos) << ltl[1];
  EXPECT_NE(wff(FlatHierarchy_get_invar(e)).find("x = 2"), std::string::npos)
      << wff(FlatHierarchy_get_invar(e));
  node_ptr nx = NodeMgr_find_node(nm(), NEXT, atom("x"), Nil);
  ASSERT_NE(FlatHierarchy_lookup_assign(e, nx), Nil);
  FlatHierarchy_destroy(e);
}

// x counts 0, 1, 2, 3 and returns to 0, so 0..3 is its true range, and y stays at 5. z has an
// undefined domain and must yield no invariant, so three domains give two properties.
TEST_F(SimpHierarchyTest, RangeInvariantsForDefinedDomainsAreAddedAndVerified) {
  ASSERT_EQ(run("MODULE main\n"
                "VAR x : 0..7; y : 0..7; z : 0..7;\n"
                "ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : 0; esac;\n"
                "init(y) := 5; next(y) := y;\n",
                "go"),
            0)
      << printed();
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  hash_ptr ranges = new_assoc();
  VarDomain_ptr dx = VarDomain_create(env);
  VarDomain_add_interval(dx, NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(0), Nil),
                         NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(3), Nil));
  VarDomain_ptr dy = VarDomain_create(env);
  VarDomain_add_value(dy, NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(5), Nil));
  VarDomain_ptr dz = VarDomain_create(env);
  VarDomain_set_undef(dz);
  // The map holds plain node pointers, hence the casts. It does not own the domains, which are
  // destroyed one by one at the end.
  insert_assoc(ranges, atom("x"), reinterpret_cast<node_ptr>(dx));
  insert_assoc(ranges, atom("y"), reinterpret_cast<node_ptr>(dy));
  insert_assoc(ranges, atom("z"), reinterpret_cast<node_ptr>(dz));
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  const int before = PropDbAccessor_get_size(dba);
  EXPECT_EQ(simp_range_add_invariants(env, fsm, ranges, true), 0) << printed();
  // Names are numbered in the order of creation, and the newest property comes first in the list.
  EXPECT_EQ(specs(FlatHierarchy_get_invarspec(SexpFsm_get_hierarchy(fsm))),
            (std::vector<std::string>{"re1: (y = 5 | FALSE)", "re0: ((x >= 0 & x <= 3) | FALSE)"}));
  ASSERT_EQ(PropDbAccessor_get_size(dba), before + 2);
  // New properties are appended to the database, so they sit at before and before + 1. Prop_True
  // shows that they were checked and not merely added.
  for (int i = before; i < before + 2; ++i) {
    EXPECT_EQ(Prop_get_status(PropDbAccessor_get_prop_at_index(dba, i)), Prop_True) << i;
  }
  for (VarDomain_ptr d : {dx, dy, dz})
    VarDomain_destroy(d);
  free_assoc(ranges);
}

} // namespace
