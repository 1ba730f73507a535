// The node-type table drives every walker's operands: for each node type
// with operands, the dependency walker, the constant collector of the cone
// and the flattener visit the same operands in the same order, the order
// the table gives. Operands are recording probes of a private node type
// (for the walkers that dispatch by type) or distinct numbers (for the
// constant collector, which gathers them in the order it meets them).
#include "../wff/expr_mgr_fixture.h"

#include "tessel/core/compile/compileCone.h"
#include "tessel/core/compile/dependency/DependencyBase.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/FlattenerBase.h"
#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"

#include <string>
#include <vector>

namespace {

constexpr int PROBE = 7000;

using V = std::vector<node_ptr>;

// The probes each walker was handed, in order.
V visits;

class ProbeDependency : public DependencyBase {
public:
  explicit ProbeDependency(TesselEnv_ptr env) : DependencyBase(env, "probe", PROBE, 1, false) {}
  Set_t get_dependencies(SymbTable_ptr, node_ptr e, node_ptr, int, bool, int, hash_ptr) override {
    visits.push_back(e);
    return Set_MakeEmpty();
  }
};

class ProbeFlattener : public FlattenerBase {
public:
  explicit ProbeFlattener(TesselEnv_ptr env) : FlattenerBase(env, "probe", PROBE, 1, false) {}
  node_ptr flatten(SymbTable_ptr, hash_ptr, node_ptr e, node_ptr, int) override {
    visits.push_back(e);
    return e;
  }
};

// Probes are Boolean, so that rules which type their operands go on; an
// array probe is a word array.
bool probes_are_arrays = false;

class ProbeChecker : public CheckerBase {
public:
  explicit ProbeChecker(TesselEnv_ptr env) : CheckerBase(env, "probe", PROBE, 1) {}
  SymbType_ptr check_expression(node_ptr, node_ptr) override {
    if (probes_are_arrays)
      return SymbTablePkg_wordarray_type(environment, 4,
                                         SymbTablePkg_unsigned_word_type(environment, 8));
    return SymbTablePkg_boolean_type(environment);
  }
};

class OperandOrderTest : public ExprMgrTest {
protected:
  OperandOrderTest() {
    DependencyPkg_init(env);
    FlatteningPkg_init(env);
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_get_value(env, ENV_DEPENDENCY)),
                                     new ProbeDependency(env));
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_get_value(env, ENV_FLATTENER)),
                                     new ProbeFlattener(env));
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)),
                                     new ProbeChecker(env));
  }
  ~OperandOrderTest() override {
    FlatteningPkg_quit(env);
    DependencyPkg_quit(env);
  }

  // A node of the type with the operands in the places its shape names:
  // bounds, times, types and function names are filled in, not operands.
  node_ptr build(int type, const V& ops) {
    switch (NodeType_operand_shape(type)) {
    case NodeShape::Unary:
      return n(type, ops[0], Nil);
    case NodeShape::Binary:
      return n(type, ops[0], ops[1]);
    case NodeShape::Bounded:
      return n(type, ops[0], type == ATTIME ? num(2) : n(TWODOTS, num(0), num(1)));
    case NodeShape::Conditional:
      return n(type, n(COLON, ops[0], ops[1]), ops[2]);
    case NodeShape::Select:
      return n(type, ops[0], n(type == WAWRITE ? WAWRITE : COLON, ops[1], ops[2]));
    case NodeShape::List:
      return n(type, n(CONS, ops[0], n(CONS, ops[1], Nil)), Nil);
    case NodeShape::Arguments:
      return n(type, name("f"), n(CONS, ops[0], n(CONS, ops[1], Nil)));
    case NodeShape::Valued:
      return n(type, n(ITYPE, n(BOOLEAN), Nil), ops[0]);
    default:
      return Nil;
    }
  }
  static std::size_t arity(NodeShape s) {
    switch (s) {
    case NodeShape::Unary:
    case NodeShape::Bounded:
    case NodeShape::Valued:
      return 1;
    case NodeShape::Conditional:
    case NodeShape::Select:
      return 3;
    default:
      return 2;
    }
  }

  V dependency_visits(node_ptr e) {
    visits.clear();
    std::string err;
    guarded(err, [&] { Set_ReleaseSet(Formula_GetDependencies(st, e, Nil)); });
    return visits;
  }
  V flattener_visits(node_ptr e) {
    visits.clear();
    std::string err;
    // Rules that check their flattened operands may refuse the probes
    // afterwards; the visits are made by then. A read needs an array.
    probes_are_arrays = node_get_type(e) == WAREAD;
    guarded(err, [&] { Compile_FlattenSexp(st, e, Nil); });
    probes_are_arrays = false;
    return visits;
  }
  V cone_constants(node_ptr e) {
    V out;
    std::string err;
    guarded(err, [&] {
      Set_t s = Formula_GetConstants(st, e, Nil);
      for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
        out.push_back(Set_GetMember(s, it));
      Set_ReleaseSet(s);
    });
    return out;
  }
};

TEST_F(OperandOrderTest, EveryWalkerVisitsTheTableOperandsInOrder) {
  const V probes = {n(PROBE, num(1)), n(PROBE, num(2)), n(PROBE, num(3))};
  const V numbers = {num(11), num(12), num(13)};
  int covered = 0;
  for (int type = TESSEL_CORE_SYMBOL_FIRST; type <= TESSEL_CORE_SYMBOL_LAST; ++type) {
    const NodeShape shape = NodeType_operand_shape(type);
    if (!NodeShape_has_operands(shape)) continue;
    ++covered;
    const std::size_t k = arity(shape);
    const V want_probes(probes.begin(), probes.begin() + k);
    const V want_numbers(numbers.begin(), numbers.begin() + k);
    const char* name = NodeType_get_name(type);

    node_ptr e = build(type, probes);
    V ops;
    Node_get_operands(e, ops);
    EXPECT_EQ(ops, want_probes) << name;
    EXPECT_EQ(dependency_visits(e), want_probes) << name;
    EXPECT_EQ(flattener_visits(e), want_probes) << name;
    EXPECT_EQ(cone_constants(build(type, numbers)), want_numbers) << name;
  }
  EXPECT_GT(covered, 80);
}

TEST_F(OperandOrderTest, ArrayReadsJoinTheArrayBeforeTheIndex) {
  // READ(a, i) holds the array on the left and the index on the right, as
  // an element a[i] and WRITE(a, i, v) do: dependencies come array first.
  node_ptr a = bool_var("a");
  node_ptr i = bool_var("i");
  node_ptr v = bool_var("v");
  auto deps = [&](node_ptr e) {
    V out;
    Set_t s = Formula_GetDependencies(st, e, Nil);
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      out.push_back(Set_GetMember(s, it));
    Set_ReleaseSet(s);
    return out;
  };
  EXPECT_EQ(deps(n(WAREAD, a, i)), (V{a, i}));
  EXPECT_EQ(deps(n(WAWRITE, a, n(WAWRITE, i, v))), (V{a, i, v}));
}

} // namespace
