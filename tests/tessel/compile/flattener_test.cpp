// The expression flattener and the declarations of instantiated symbols:
// the define cache and its in-progress mark, long operator spines, the
// type-directed rewritings and word constants, arrays (element names, bounds
// checks, element chains, writes, element-wise relations), the constant
// resolver and define chains, the types and declarations of variables,
// functions and array defines, and the parser's line put back when an error
// in a define unwinds through flattening or the next-operator check.
#include "../wff/expr_mgr_fixture.h"

#include "tessel/core/compile/compileCheck.h"
#include "tessel/core/compile/flattening/FlattenerCore.h"
#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/flattening/declarations.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/flattening/internal_array.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/parser_lineno.h"

#include <functional>
#include <string>

namespace {

// Installs the flattening package for each test. The helpers declare symbols, flatten an
// expression and bring the result into shared form, or collect the message of a flattening that
// must fail.
class FlattenerTest : public ExprMgrTest {
protected:
  FlattenerTest() { FlatteningPkg_init(env); }
  ~FlattenerTest() override { FlatteningPkg_quit(env); }

  // Flattening may build fresh nodes, and EXPECT_EQ compares node pointers, so results are
  // normalised into shared nodes before they are compared with ones built by n.
  node_ptr shared(node_ptr e) {
    return MasterNormalizer_normalize_node(
        MASTER_NORMALIZER(TesselEnv_get_value(env, ENV_NODE_NORMALIZER)), e);
  }
  // Mode 0 resolves names but leaves a define standing as its name; any other mode replaces
  // defines by their bodies.
  node_ptr flat(node_ptr e, int mode = 0) {
    return shared(mode == 0 ? Compile_FlattenSexp(st, e, Nil)
                            : Compile_FlattenSexpExpandDefine(st, e, Nil));
  }
  node_ptr int_var(const char* s) {
    node_ptr v = name(s);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_INTEGER, Nil));
    return v;
  }
  // VAR s : array lo..hi of boolean, declared as the instantiation does.
  node_ptr bool_array(const char* s, int lo, int hi) {
    node_ptr v = name(s);
    // Instantiation comes first because it evaluates the bounds and yields the type that the
    // declaration needs. The type is not destroyed here after being handed over.
    SymbType_ptr t = Compile_InstantiateType(
        st, layer, v, n(ARRAY_TYPE, n(TWODOTS, num(lo), num(hi)), n(BOOLEAN)), Nil);
    Compile_DeclareVariable(st, layer, v, t, Nil, 0);
    return v;
  }
  // The guarded call must end with 2, the result of a raised error; a run that only warns ends
  // with 0.
  std::string fails(node_ptr e, int mode = 0) {
    std::string err;
    EXPECT_EQ(guarded(err, [&] { flat(e, mode); }), 2);
    return err;
  }
  bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(FlattenerTest, DefinesAreCachedAndAFailedExpansionLeavesNoMark) {
  node_ptr x = bool_var("x");
  node_ptr f = define("f", n(NOT, atom("x")));
  node_ptr d = define("d", n(AND, atom("x"), atom("f")));
  EXPECT_EQ(flat(atom("d")), d);
  // Expansion goes through nested defines too: f inside d is replaced by NOT x, while the
  // flattening before it stopped at the name d.
  EXPECT_EQ(flat(atom("d"), 1), n(AND, x, n(NOT, x)));
  EXPECT_EQ(shared(Flatten_GetDefinition(st, f, 1)), n(NOT, x));

  // A define whose body fails: every query reports the real error, never a
  // false cycle.
  define("bad", n(AND, atom("x"), atom("nowhere")));
  define("uses", n(OR, atom("bad"), atom("x")));
  // The second round is the telling one: an in-progress mark left on uses or bad by the first
  // failure would turn up there as a cycle.
  for (int round = 0; round < 2; ++round) {
    std::string err = fails(atom("uses"), 1);
    EXPECT_TRUE(has(err, "undefined")) << err;
    EXPECT_FALSE(has(err, "recursively defined")) << err;
  }
  define("a", atom("b"));
  define("b", atom("a"));
  EXPECT_TRUE(has(fails(atom("a"), 1), "recursively defined: "));
  // A real cycle must be reported again on the second query, so the first error may not leave
  // behind a result that hides it.
  EXPECT_TRUE(has(fails(atom("a"), 1), "recursively defined: "));
}

TEST_F(FlattenerTest, MasterCopiesItsWalkers) {
  node_ptr x = bool_var("x");
  auto* master = MASTER_COMPILE_FLATTENER(TesselEnv_get_value(env, ENV_FLATTENER));
  auto* copy = MASTER_COMPILE_FLATTENER(master->copy());
  // Walkers are found by name; the copy must have one of its own, not a pointer to the master's,
  // since the copy is destroyed separately.
  ASSERT_NE(MasterNodeWalker_get_walker(copy, "Flattener core"), nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(copy, "Flattener core"),
            MasterNodeWalker_get_walker(master, "Flattener core"));
  // The copy is called directly, without going through the environment, so this shows that its
  // walker works by itself.
  EXPECT_EQ(shared(MasterCompileFlattener_flatten(copy, st, n(NOT, atom("x")), Nil)), n(NOT, x));
  MasterCompileFlattener_destroy(copy);
}

TEST_F(FlattenerTest, LongSpinesTakeNoStack) {
  node_ptr x = bool_var("x");
  node_ptr y = bool_var("y");
  node_ptr left = atom("x"), right = atom("y");
  node_ptr chain = n(FAILURE);
  for (int i = 0; i < 200000; ++i) {
    // NodeMgr_new_node is used to grow three shapes: an AND chain leaning left, a CONS list
    // leaning right and a CASE chain ending in FAILURE. A flattener recursing once per level would
    // need 200000 frames.
    left = NodeMgr_new_node(nodemgr, AND, left, atom("y"));
    right = NodeMgr_new_node(nodemgr, CONS, atom("x"), right);
    chain = NodeMgr_new_node(nodemgr, CASE, NodeMgr_new_node(nodemgr, COLON, atom("x"), atom("y")),
                             chain);
  }
  node_ptr l = Compile_FlattenSexp(st, left, Nil);
  int depth = 0;
  // The walk is a loop as well, and checks at each level that the right operand was resolved to y,
  // not just that the length is kept.
  for (; node_get_type(l) == AND; l = car(l)) {
    ASSERT_EQ(cdr(l), y);
    ++depth;
  }
  EXPECT_EQ(depth, 200000);
  EXPECT_EQ(l, x);
  node_ptr r = Compile_FlattenSexp(st, right, Nil);
  for (depth = 0; node_get_type(r) == CONS; r = cdr(r))
    ++depth;
  EXPECT_EQ(depth, 200000);
  node_ptr c = Compile_FlattenSexp(st, chain, Nil);
  for (depth = 0; node_get_type(c) == CASE; c = cdr(c))
    ++depth;
  EXPECT_EQ(depth, 200000);

  // An index pushed into a long chain of conditional arrays.
  node_ptr a = bool_array("a", 0, 1);
  node_ptr arrays = n(FAILURE);
  for (int i = 0; i < 100000; ++i)
    arrays = NodeMgr_new_node(nodemgr, CASE, NodeMgr_new_node(nodemgr, COLON, atom("x"), atom("a")),
                              arrays);
  // The index moves into each branch, so x : a becomes x : a[1] and the chain keeps its 100000
  // levels.
  node_ptr read = Compile_FlattenSexp(st, n(ARRAY, arrays, num(1)), Nil);
  for (depth = 0; node_get_type(read) == CASE; read = cdr(read)) {
    ASSERT_EQ(cdr(car(read)), n(ARRAY, a, num(1)));
    ++depth;
  }
  EXPECT_EQ(depth, 100000);
  // READ and WRITE over the same chain.
  node_ptr wread = Compile_FlattenSexp(st, n(WAREAD, arrays, num(1)), Nil);
  for (depth = 0; node_get_type(wread) == CASE; wread = cdr(wread))
    ++depth;
  EXPECT_EQ(depth, 100000);
  EXPECT_EQ(node_get_type(wread), FAILURE);
  // A write packs its index and value into a second WAWRITE node under the first, here index 1 and
  // value y.
  node_ptr wwrite = Compile_FlattenSexp(st, n(WAWRITE, arrays, n(WAWRITE, num(1), atom("y"))), Nil);
  for (depth = 0; node_get_type(wwrite) == CASE; wwrite = cdr(wwrite))
    ++depth;
  EXPECT_EQ(depth, 100000);
}

TEST_F(FlattenerTest, ResultsAreFreshAndCarryTheirLines) {
  bool_var("x");
  node_ptr e = NodeMgr_new_lined_node(nodemgr, NOT, atom("x"), Nil, 42);
  node_ptr f = Compile_FlattenSexp(st, e, Nil);
  EXPECT_EQ(node_get_lineno(f), 42);
  // A second call on the same input builds a new node, so callers cannot rely on pointer equality
  // of raw results. Numbers and Nil, below, do come back as themselves.
  EXPECT_NE(f, Compile_FlattenSexp(st, e, Nil));
  EXPECT_EQ(Compile_FlattenSexp(st, num(3), Nil), num(3));
  EXPECT_EQ(Compile_FlattenSexp(st, Nil, Nil), Nil);
}

TEST_F(FlattenerTest, CastsAndCount) {
  node_ptr i = int_var("i");
  node_ptr b = bool_var("b");
  node_ptr c = bool_var("c");
  node_ptr w1 = word_var("w1", 1);
  word_var("w2", 2);
  // An integer becomes FALSE when it equals 0 and TRUE otherwise, so 2 and -1 both count as true.
  // A one-bit word is tested the same way against the word 0, and a boolean passes unchanged.
  EXPECT_EQ(flat(n(CAST_BOOL, atom("i"))), n(CASE, n(COLON, n(EQUAL, i, num(0)), F), T));
  EXPECT_EQ(flat(n(CAST_BOOL, atom("w1"))), n(CASE, n(COLON, n(EQUAL, w1, uword(0, 1)), F), T));
  EXPECT_EQ(flat(n(CAST_BOOL, atom("b"))), b);
  EXPECT_TRUE(has(fails(n(CAST_BOOL, atom("w2"))),
                  "Invalid boolean cast (Expected word1, boolean or integer expression): "));
  node_ptr toint_b = n(IFTHENELSE, n(COLON, b, num(1)), num(0));
  EXPECT_EQ(flat(n(CAST_TOINT, atom("b"))), toint_b);
  EXPECT_EQ(flat(n(CAST_TOINT, atom("i"))), i);
  node_ptr toint_c = n(IFTHENELSE, n(COLON, c, num(1)), num(0));
  // The sum has the list's last element as its left operand, so count(b, c) gives c's term plus
  // b's.
  EXPECT_EQ(flat(n(COUNT, n(CONS, atom("b"), n(CONS, atom("c"), Nil)))), n(PLUS, toint_c, toint_b));
}

TEST_F(FlattenerTest, WordConstants) {
  struct Case {
    int type, value, width;
    const char* error; // null: accepted
  };
  // Three unsigned bits reach 7, so 5 fits and 8 does not; three signed bits reach 3, so 3 fits
  // and 4 does not.
  const Case cases[] = {
      {UWCONST, 5, 3, nullptr},
      {UWCONST, 8, 3, "not representable with provided width"},
      {SWCONST, 3, 3, nullptr},
      {SWCONST, 4, 3, "not representable with provided width"},
      {UWCONST, -1, 8, nullptr},
      {UWCONST, 300, 40, nullptr},
      {UWCONST, 1, 0, "width specifier is out of range [0, 2147483647]"},
  };
  for (const Case& k : cases) {
    node_ptr e = n(k.type, num(k.value), num(k.width));
    if (k.error == nullptr) {
      node_ptr r = flat(e);
      ASSERT_NE(r, Nil);
      EXPECT_EQ(node_get_type(r), k.type == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD);
    } else {
      EXPECT_TRUE(has(fails(e), k.error)) << k.value << " " << k.width;
    }
  }
  // A negative value is accepted for an unsigned constant and wraps modulo the width: -1 in 8 bits
  // is 256 - 1 = 255.
  EXPECT_EQ(flat(n(UWCONST, num(-1), num(8))), uword(255, 8));
  node_ptr v = bool_var("v");
  (void)v;
  // A width has to evaluate to a number, and a state variable does not.
  EXPECT_TRUE(has(fails(n(UWCONST, num(1), atom("v"))),
                  "width specifier of swconst/uwconst operator is not a constant"));
}

TEST_F(FlattenerTest, ConstantResolutionAndDefineChains) {
  node_ptr v = bool_var("v");
  define("e", atom("v"));
  define("d", atom("e"));
  define("n", n(PLUS, num(1), num(2)));
  // The define is opened and the arithmetic carried out: n is 1 + 2 = 3, and 3 + 2 = 5.
  EXPECT_EQ(CompileFlatten_resolve_number(st, n(PLUS, atom("n"), num(2)), Nil), num(5));
  // An expression that is not constant gives Nil and no error, so callers have to test for it.
  EXPECT_EQ(CompileFlatten_resolve_number(st, atom("v"), Nil), Nil);
  // Following d to e to v keeps the surrounding NEXT, which ends up around the variable.
  EXPECT_EQ(CompileFlatten_resolve_define_chains(st, n(NEXT, atom("d")), Nil), n(NEXT, v));
  EXPECT_EQ(CompileFlatten_resolve_define_chains(st, atom("d"), Nil), v);
}

TEST_F(FlattenerTest, ArrayIndexing) {
  node_ptr a = bool_array("a", 0, 3);
  node_ptr i = int_var("i");
  // A constant index within bounds turns the read into the element's own symbol, with no case
  // chain.
  EXPECT_EQ(flat(n(ARRAY, atom("a"), num(2))), n(ARRAY, a, num(2)));
  EXPECT_TRUE(has(fails(n(ARRAY, atom("a"), num(4))),
                  "array index has value 4 which is outside of allowed range [0, 3]"));
  // A variable index unfolds into one test per element, i = 0 : a[0] up to i = 3 : a[3]. The
  // closing FAILURE is reached when i is outside 0..3.
  node_ptr chain = flat(n(ARRAY, atom("a"), atom("i")));
  for (int k = 0; k <= 3; ++k) {
    ASSERT_EQ(node_get_type(chain), CASE) << k;
    EXPECT_EQ(car(car(chain)), n(EQUAL, i, num(k)));
    EXPECT_EQ(cdr(car(chain)), n(ARRAY, a, num(k)));
    chain = cdr(chain);
  }
  EXPECT_EQ(node_get_type(chain), FAILURE);
  // next(a)[1] and a define naming the array.
  EXPECT_EQ(flat(n(ARRAY, n(NEXT, atom("a")), num(1))), n(NEXT, n(ARRAY, a, num(1))));
  define("da", atom("a"));
  EXPECT_EQ(flat(n(ARRAY, atom("da"), num(1))), n(ARRAY, a, num(1)));
  // With an unsigned word[1] index only the two reachable indices are tested.
  node_ptr w = word_var("w", 1);
  node_ptr wc = flat(n(ARRAY, atom("a"), atom("w")));
  int tests = 0;
  // A one-bit word takes the values 0 and 1 only, so the tests for a[2] and a[3] are left out.
  for (; node_get_type(wc) == CASE; wc = cdr(wc))
    ++tests;
  EXPECT_EQ(tests, 2);
  (void)w;
}

TEST_F(FlattenerTest, ArrayWritesAndRelations) {
  node_ptr a = bool_array("a", 0, 2);
  node_ptr b = bool_array("b", 0, 2);
  node_ptr x = bool_var("x");
  node_ptr s = Compile_FlattenSexp(st, n(WAWRITE, atom("a"), n(WAWRITE, num(1), atom("x"))), Nil);
  ASSERT_EQ(node_get_type(s), INTERNAL_ARRAY_STRUCT);
  // A write gives an internal array holding every element, not only the written one: lower bound
  // 0, three entries, and entry k stands for index 0 + k.
  EXPECT_EQ(Compile_get_internal_array_lower_bound(s), 0);
  EXPECT_EQ(Compile_get_internal_array_local_array_size(s), 3);
  node_ptr* v = Compile_get_internal_array_local_array(s);
  // Elements that are not written keep reading the original array; only entry 1 is replaced by x.
  EXPECT_EQ(v[0], n(ARRAY, a, num(0)));
  EXPECT_EQ(v[1], x);
  EXPECT_EQ(v[2], n(ARRAY, a, num(2)));
  // READ(WRITE(a, 1, x), 1) is x.
  EXPECT_EQ(flat(n(WAREAD, n(WAWRITE, atom("a"), n(WAWRITE, num(1), atom("x"))), num(1))), x);

  auto eq = [&](int k) { return n(EQUAL, n(ARRAY, a, num(k)), n(ARRAY, b, num(k))); };
  // A relation between arrays becomes a conjunction over equal indices, nested to the right with
  // the lowest index outermost.
  EXPECT_EQ(flat(n(EQUAL, atom("a"), atom("b"))), n(AND, eq(0), n(AND, eq(1), eq(2))));
  // An assignment is spread in the same way, and NEXT moves from the whole array onto each
  // element, giving next(a[k]) := b[k].
  node_ptr assign = flat(n(EQDEF, n(NEXT, atom("a")), atom("b")));
  auto def = [&](int k) { return n(EQDEF, n(NEXT, n(ARRAY, a, num(k))), n(ARRAY, b, num(k))); };
  EXPECT_EQ(assign, n(AND, def(0), n(AND, def(1), def(2))));
}

TEST_F(FlattenerTest, ConditionalNextAndConstantArrays) {
  node_ptr a = bool_array("a", 0, 3);
  node_ptr b = bool_array("b", 0, 3);
  node_ptr c = bool_var("c");
  node_ptr x = bool_var("x");
  // (c ? a : b)[1] is c ? a[1] : b[1].
  node_ptr cond =
      n(CASE, n(COLON, atom("c"), atom("a")), n(CASE, n(COLON, T, atom("b")), n(FAILURE)));
  // The index goes into both branches while the conditions stay as they are, so no element other
  // than 1 is mentioned.
  node_ptr r = flat(n(ARRAY, cond, num(1)));
  EXPECT_EQ(r, n(CASE, n(COLON, c, n(ARRAY, a, num(1))),
                 n(CASE, n(COLON, T, n(ARRAY, b, num(1))), n(FAILURE))));
  // NEXT is pushed through to the elements, and meeting a second one on the way is an error.
  EXPECT_TRUE(has(fails(n(ARRAY, n(NEXT, n(NEXT, atom("a"))), num(0))), "Nested next operator."));
  // WRITE(next(a), 1, x) and READ(next(WRITE(a, 1, x)), 2).
  node_ptr s =
      Compile_FlattenSexp(st, n(WAWRITE, n(NEXT, atom("a")), n(WAWRITE, num(1), atom("x"))), Nil);
  ASSERT_EQ(node_get_type(s), INTERNAL_ARRAY_STRUCT);
  node_ptr* v = Compile_get_internal_array_local_array(s);
  // Unwritten elements of next(a) have NEXT outside the index, the same form that reading
  // next(a)[0] gives.
  EXPECT_EQ(shared(v[0]), n(NEXT, n(ARRAY, a, num(0))));
  EXPECT_EQ(v[1], x);
  // Index 2 was not written, so the write drops out of the result and a[2] remains under NEXT.
  EXPECT_EQ(flat(n(WAREAD, n(NEXT, n(WAWRITE, atom("a"), n(WAWRITE, num(1), atom("x")))), num(2))),
            n(NEXT, n(ARRAY, a, num(2))));
  // CONSTARRAY(typeof(a), 0): four 0 elements.
  node_ptr k = Compile_FlattenSexp(st, n(CONST_ARRAY, n(TYPEOF, atom("a")), num(0)), Nil);
  ASSERT_EQ(node_get_type(k), INTERNAL_ARRAY_STRUCT);
  // The size comes from the type of a, whose range 0..3 has 3 - 0 + 1 = 4 elements.
  EXPECT_EQ(Compile_get_internal_array_local_array_size(k), 4);
  EXPECT_EQ(Compile_get_internal_array_local_array(k)[3], num(0));
}

TEST_F(FlattenerTest, ArrayRelationsInsideAnInstance) {
  node_ptr ctx = n(DOT, Nil, atom("inst"));
  node_ptr a = n(DOT, ctx, atom("a"));
  node_ptr b = n(DOT, ctx, atom("b"));
  // The type is instantiated under the full name, while the declaration takes the bare name and
  // the context separately and joins them.
  for (node_ptr v : {a, b})
    Compile_DeclareVariable(
        st, layer, atom(v == a ? "a" : "b"),
        Compile_InstantiateType(st, layer, v, n(ARRAY_TYPE, n(TWODOTS, num(0), num(1)), n(BOOLEAN)),
                                ctx),
        ctx, 0);
  // Confirms that the joined name is inst.a; if it were not, the relation below would not be
  // treated as one between arrays.
  ASSERT_TRUE(SymbTable_is_symbol_variable_array(st, a));
  auto eq = [&](int k) { return n(EQUAL, n(ARRAY, a, num(k)), n(ARRAY, b, num(k))); };
  // The operands are written as bare a and b and resolved in the given context, so the expanded
  // elements carry the instance name.
  EXPECT_EQ(shared(Compile_FlattenSexp(st, n(EQUAL, atom("a"), atom("b")), ctx)),
            n(AND, eq(0), eq(1)));
}

TEST_F(FlattenerTest, AssignmentTargets) {
  node_ptr x = bool_var("x");
  define("d", atom("x"));
  EXPECT_EQ(flat(n(EQDEF, n(NEXT, atom("x")), T)), n(EQDEF, n(NEXT, x), T));
  // d stands for the variable x, yet it is refused: the target has to be a variable itself, not a
  // define that leads to one.
  EXPECT_TRUE(
      has(fails(n(EQDEF, atom("d"), T)), "A variable is expected in left-hand-side of assignment"));
}

TEST_F(FlattenerTest, WordToIntCast) {
  SymbType_ptr s1 = SymbType_create(env, SYMB_TYPE_SIGNED_WORD, num(1));
  node_ptr e = atom("e");
  // The rewriting goes by the type passed to it, which is why e needs no declaration.
  node_ptr r = shared(compile_flatten_rewrite_word_toint_cast(env, e, s1));
  // The only bit of a signed word[1] is its sign. When it is 0 the value is 0; otherwise it is -(0
  // + 1) = -1, the two values such a word can take.
  node_ptr bit = n(BIT_SELECTION, e, n(COLON, num(0), num(0)));
  EXPECT_EQ(
      r, n(CASE, n(COLON, n(EQUAL, bit, uword(0, 1)), num(0)), n(UMINUS, n(PLUS, num(0), num(1)))));
  // An unsigned word of 32 bits is refused, as its values up to 4294967295 do not fit a signed
  // 32-bit integer.
  SymbType_ptr u32 = SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(32));
  std::string err;
  EXPECT_EQ(guarded(err, [&] { compile_flatten_rewrite_word_toint_cast(env, e, u32); }), 2);
  EXPECT_TRUE(has(err, "Invalid word to int cast."));
  // These types were never handed to a declaration, so the test destroys them itself.
  SymbType_destroy(s1);
  SymbType_destroy(u32);
}

TEST_F(FlattenerTest, InstantiatedTypes) {
  // VAR s : {a, b, c} (the parser lists values last written first).
  node_ptr values = n(CONS, atom("c"), n(CONS, atom("b"), n(CONS, atom("a"), Nil)));
  SymbType_ptr t = Compile_InstantiateType(st, layer, name("s"), n(SCALAR, values), Nil);
  // The instantiated type lists the values in the order they were written, the reverse of the
  // input list.
  EXPECT_EQ(shared(SymbType_get_enum_type_values(t)),
            n(CONS, atom("a"), n(CONS, atom("b"), n(CONS, atom("c"), Nil))));
  // Instantiating the type is enough to declare its values as constants, before any variable of
  // that type exists.
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, atom("b")));
  EXPECT_TRUE(Compile_DeclareVariable(st, layer, name("s"), t, Nil, 0));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, name("s")));

  // VAR one : {k} becomes a define with a warning.
  SymbType_ptr one =
      Compile_InstantiateType(st, layer, name("one"), n(SCALAR, n(CONS, atom("k"), Nil)), Nil);
  std::string err;
  // Set to true beforehand, so that the false seen below can only come from the call, which
  // declines to make a variable.
  bool declared = true;
  EXPECT_EQ(
      guarded(err,
              [&] { declared = Compile_DeclareVariable(st, layer, name("one"), one, Nil, 0); }),
      0);
  EXPECT_FALSE(declared);
  EXPECT_TRUE(has(err, "WARNING: single-value variable 'one' has been stored as a constant"));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, name("one")));

  // Ranges and words with constant-expression bounds.
  define("wd", n(PLUS, num(2), num(2)));
  SymbType_ptr w = Compile_InstantiateType(st, layer, name("w"), n(UNSIGNED_WORD, atom("wd")), Nil);
  EXPECT_EQ(SymbType_get_word_width(w), 4);
  SymbType_destroy(w);
  // Both ends are included, so 2..4 gives 2, 3, 4; a range whose low end is above its high end
  // gives Nil and no error.
  EXPECT_EQ(CompileFlatten_expand_range(env, 2, 4),
            n(CONS, num(2), n(CONS, num(3), n(CONS, num(4), Nil))));
  EXPECT_EQ(CompileFlatten_expand_range(env, 4, 2), Nil);

  struct Bad {
    node_ptr type;
    const char* message;
  };
  bool_var("v");
  // The same empty range 3..1 is reported differently as a type of its own and as array bounds.
  // The width v is refused because it is a variable.
  const Bad bad[] = {
      {n(TWODOTS, num(3), num(1)), "empty range type 3..1 for z"},
      {n(UNSIGNED_WORD, atom("v")), "the width of a word variable z is not a constant"},
      {n(ARRAY_TYPE, n(TWODOTS, num(3), num(1)), n(BOOLEAN)),
       "Lower bound must be lower or equal to the upper bound."},
      {n(SCALAR, n(CONS, T, Nil)), "Invalid enumerative value: "},
      {n(NFUNCTION_TYPE, n(CONS, n(INTEGER), Nil), n(SCALAR, n(CONS, atom("p"), Nil))),
       "Error: Currently allowed return types are boolean, integer, real and (un)signed words"},
  };
  for (const Bad& k : bad) {
    EXPECT_EQ(guarded(err, [&] { Compile_InstantiateType(st, layer, name("z"), k.type, Nil); }), 2);
    EXPECT_TRUE(has(err, k.message)) << err;
  }
}

TEST_F(FlattenerTest, ArrayVariablesAndArrayDefines) {
  node_ptr m = name("m");
  SymbType_ptr t = Compile_InstantiateType(st, layer, m,
                                           n(ARRAY_TYPE, n(TWODOTS, num(0), num(1)),
                                             n(ARRAY_TYPE, n(TWODOTS, num(0), num(2)), n(BOOLEAN))),
                                           Nil);
  Compile_DeclareVariable(st, layer, m, t, Nil, 0);
  EXPECT_TRUE(SymbTable_is_symbol_variable_array(st, m));
  // Each level is a symbol in its own right: m and m[1] are arrays, and only the innermost m[1][2]
  // is a state variable.
  EXPECT_TRUE(SymbTable_is_symbol_variable_array(st, n(ARRAY, m, num(1))));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, n(ARRAY, n(ARRAY, m, num(1)), num(2))));

  node_ptr d = name("d");
  // The rows have different lengths, {1, 2} and {3}, so d[0][1] exists and d[1][0] is 3.
  node_ptr body = n(ARRAY_DEF, n(CONS, n(ARRAY_DEF, n(CONS, num(1), n(CONS, num(2), Nil))),
                                 n(CONS, n(ARRAY_DEF, n(CONS, num(3), Nil)), Nil)));
  compile_declare_array_define(st, layer, d, Nil, body);
  EXPECT_TRUE(SymbTable_is_symbol_array_define(st, d));
  EXPECT_TRUE(SymbTable_is_symbol_array_define(st, n(ARRAY, d, num(1))));
  // As with array variables, inner levels are array defines and the single elements are ordinary
  // defines.
  EXPECT_TRUE(SymbTable_is_symbol_define(st, n(ARRAY, n(ARRAY, d, num(0)), num(1))));
  EXPECT_EQ(flat(n(ARRAY, n(ARRAY, atom("d"), num(1)), num(0)), 1), num(3));
  std::string err;
  // d is already taken, so declaring it again is an error even though the new body is a plain
  // number.
  EXPECT_EQ(guarded(err, [&] { compile_declare_array_define(st, layer, d, Nil, num(1)); }), 2);
  EXPECT_TRUE(has(err, "multiple declaration of identifier"));
}

TEST_F(FlattenerTest, AnErrorInADefineLeavesTheNextReadItsOwnLine) {
  // The define bodies stand on line 5, the expressions using them on line 4;
  // after an error in a body has unwound, an expression read from a string
  // names no line (it has none of its own), not a line of the model.
  Parser_Init(env);
  word_var("w2", 2);
  bool_var("x");
  // Each define is accepted when declared although its body cannot be used as the test uses it;
  // the errors come only when something runs over the expressions naming them.
  define("cast", NodeMgr_new_lined_node(nodemgr, CAST_BOOL, atom("w2"), Nil, 5));
  define("nexted", NodeMgr_new_lined_node(nodemgr, NEXT, atom("x"), Nil, 5));
  auto on_line_4 = [&](const char* d) {
    return NodeMgr_new_lined_node(nodemgr, AND, atom("x"), atom(d), 4);
  };
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* located; // where the error is reported
  } cases[] = {
      {"flattening", [&] { Compile_FlattenSexp(st, on_line_4("cast"), Nil); }, "line 5: "},
      {"expanding", [&] { Compile_FlattenSexpExpandDefine(st, on_line_4("cast"), Nil); },
       "line 5: "},
      {"next check", [&] { Compile_check_next(st, on_line_4("nexted"), Nil, false); }, "line 4: "},
  };
  for (const Case& k : cases) {
    // Clears the parser's line so that one case cannot pass or fail because of what the case
    // before it left.
    tessel_yylineno_reset();
    std::string err;
    EXPECT_EQ(guarded(err, k.run), 2) << k.what;
    EXPECT_TRUE(has(err, k.located)) << k.what << ": " << err;
    node_ptr r = Nil;
    // Four binary digits are given for a width of 2, and 1111 is 15 where 3 is the most that fits.
    // The parser is thus sure to raise an error, whose prefix reveals the line it believes it is
    // on.
    EXPECT_EQ(guarded(err, [&] { Parser_ReadSimpExprFromString(env, "x = 0ub2_1111", &r); }), 2);
    EXPECT_TRUE(has(err, "file <command-line>: value of a Word constant")) << k.what << ": " << err;
    // The blank in the searched text matters: the file name <command-line> contains the word too,
    // but is followed by a bracket.
    EXPECT_FALSE(has(err, "line ")) << k.what << ": " << err;
  }
  Parser_Quit(env);
}

} // namespace
