// The Boolean encoder over a small symbol table: bits and encoding trees of
// enumerations and words, masks, reading values back, the shared Boolean
// layers, and the committed-layer bookkeeping of the encoder base.
#include "tessel/core/utils/TesselEnvServices.h"
#include "enc_fixture.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Checks how enumerations, ranges and words are turned into bits, and how bit values are read back
// as values of the variable. A test declares variables first, then creates an encoder and commits
// their layer; that commit builds the trees and adds a Boolean layer to the symbol table. The
// helpers translate between the encoder's lists, trees and masks and plain strings or vectors that
// can be compared with a table. Boolean layers live in the symbol table shared by the encoders, so
// destroying an encoder at the end of a test or case is part of what is checked.
class BoolEncTest : public EncLayerTest {
protected:
  std::vector<node_ptr> bits_of(BoolEnc_ptr be, node_ptr v) {
    // The returned list belongs to the caller, so it is copied into a vector and destroyed here.
    NodeList_ptr l = BoolEnc_get_var_bits(be, v);
    std::vector<node_ptr> r;
    for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      r.push_back(NodeList_get_elem_at(l, it));
    NodeList_destroy(l);
    return r;
  }
  // The value of a mask (a Boolean expression over bits) under bit values by index.
  bool eval_mask(node_ptr m, const std::map<int, bool>& bits) {
    switch (node_get_type(m)) {
    case TRUEEXP:
      return true;
    case FALSEEXP:
      return false;
    case BIT:
      return bits.at(NODE_TO_INT(cdr(m)));
    case NOT:
      return !eval_mask(car(m), bits);
    case AND:
      return eval_mask(car(m), bits) && eval_mask(cdr(m), bits);
    case OR:
      return eval_mask(car(m), bits) || eval_mask(cdr(m), bits);
    case IMPLIES:
      return !eval_mask(car(m), bits) || eval_mask(cdr(m), bits);
    case IFF:
      return eval_mask(car(m), bits) == eval_mask(cdr(m), bits);
    case IFTHENELSE:
    case CASE:
      // Both conditional forms keep the condition and the then-branch paired in the left child and
      // the else-branch in the right one.
      return eval_mask(car(car(m)), bits) ? eval_mask(cdr(car(m)), bits) : eval_mask(cdr(m), bits);
    default:
      ADD_FAILURE() << "unexpected node type " << node_get_type(m);
      return false;
    }
  }
  // Works only for an atom, whose left child holds the interned string; a number or a word must
  // not be passed.
  std::string value_name(node_ptr v) {
    return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(v)));
  }
  // The value the codes select, bit values most significant first.
  node_ptr read(BoolEnc_ptr be, node_ptr v, const std::vector<BitValue>& code) {
    BitValues_ptr bv = BitValues_create(be, v);
    int n = static_cast<int>(code.size());
    // Position 0 of the code is the highest bit: {1, 0} sets bit 1 to 1 and bit 0 to 0. An empty
    // code sets nothing, which suits a variable without bits.
    for (int i = 0; i < n; ++i)
      BitValues_set(bv, n - 1 - i, code[static_cast<std::size_t>(i)]);
    node_ptr r = BoolEnc_get_value_from_var_bits(be, bv);
    BitValues_destroy(bv);
    return r;
  }
  // Gives each symbol as name.bit in the layer's own order. It takes the symbols apart as bits of
  // plainly named variables, so a layer holding other Boolean variables would not fit.
  std::vector<std::string> layer_vars(const char* lname) {
    SymbLayer_ptr l = SymbTable_get_layer(st, lname);
    std::vector<std::string> r;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(l, it, STT_VAR) {
      node_ptr s = SymbLayer_iter_get_symbol(l, &it);
      r.push_back(value_name(cdr(car(s))) + "." + std::to_string(NODE_TO_INT(cdr(s))));
    }
    return r;
  }
};

TEST_F(BoolEncTest, EnumerationsGetTreesMasksAndValuesBack) {
  struct Case {
    std::vector<const char*> values;
    // code (most significant bit first, 2 = unassigned) -> value read back
    std::vector<std::pair<std::vector<BitValue>, const char*>> reads;
    std::vector<std::string> valid; // codes the mask accepts
  };
  // A value can be reached by more codes than the mask accepts. With five values, 010 and 011 both
  // read as c because bit 0 is not consulted there, yet only 010 is valid. In the three-value
  // case, 02 reads as c just like 01, so an unassigned bit counts as 1. A single value needs no
  // bits, and its one code is the empty string.
  const std::vector<Case> cases = {
      {{"a", "b", "c", "d", "e"},
       {{{0, 0, 0}, "a"},
        {{0, 0, 1}, "e"},
        {{0, 1, 0}, "c"},
        {{0, 1, 1}, "c"},
        {{1, 0, 0}, "b"},
        {{1, 1, 0}, "d"}},
       {"000", "001", "010", "100", "110"}},
      {{"a", "b", "c"},
       {{{1, 0}, "b"}, {{0, 0}, "a"}, {{0, 1}, "c"}, {{0, 2}, "c"}},
       {"00", "01", "10"}},
      {{"p", "q"}, {{{0}, "p"}, {{1}, "q"}}, {"0", "1"}},
      {{"only"}, {{{}, "only"}}, {""}},
  };
  int k = 0;
  for (const auto& c : cases) {
    std::string vname = "e" + std::to_string(k++);
    node_ptr v = enum_var(vname.c_str(), c.values);
    // Each case has its own encoder, created once the new variable is in the layer, so that the
    // commit sees it. Earlier variables stay in the layer, hence the numbered names.
    BoolEnc_ptr be = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(be), "model");
    std::vector<node_ptr> bits = bits_of(be, v);
    int nbits = static_cast<int>(c.valid.front().size());
    // The loop below indexes the list by this count, so a mismatch ends the test here.
    ASSERT_EQ(static_cast<int>(bits.size()), nbits) << vname;
    for (int i = 0; i < nbits; ++i)
      EXPECT_EQ(bits[static_cast<std::size_t>(i)], bit(v, nbits - 1 - i));
    for (const auto& r : c.reads)
      EXPECT_EQ(value_name(read(be, v, r.first)), r.second) << vname;
    node_ptr mask = BoolEnc_get_var_mask(be, v);
    int accepted = 0;
    // Goes through every code of that width: 8 for three bits, and a single empty one for zero
    // bits.
    for (int code = 0; code < (1 << nbits); ++code) {
      std::map<int, bool> assign;
      std::string text;
      for (int i = nbits - 1; i >= 0; --i) {
        assign[i] = ((code >> i) & 1) != 0;
        text += assign[i] ? '1' : '0';
      }
      bool ok = eval_mask(mask, assign);
      accepted += ok;
      EXPECT_EQ(ok, std::find(c.valid.begin(), c.valid.end(), text) != c.valid.end())
          << vname << text;
    }
    // The loop only tests membership; the total also catches a table entry that is repeated or has
    // the wrong width. For five values it is 5 out of 8 codes.
    EXPECT_EQ(accepted, static_cast<int>(c.valid.size()));
    BoolEnc_destroy(be);
  }
}

TEST_F(BoolEncTest, WordsGetBitsMostSignificantFirst) {
  node_ptr w = word_var("w", 4);
  node_ptr s = word_var("s", 3, true);
  BoolEnc_ptr be = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(be), "model");
  // The bits follow the order in which the words were declared, and within each word run from the
  // highest down.
  EXPECT_EQ(layer_vars("model_bool"),
            (std::vector<std::string>{"w.3", "w.2", "w.1", "w.0", "s.2", "s.1", "s.0"}));
  EXPECT_EQ(bits_of(be, w), (std::vector<node_ptr>{bit(w, 3), bit(w, 2), bit(w, 1), bit(w, 0)}));
  // A bit counts as Boolean, while the word it belongs to is scalar.
  EXPECT_FALSE(BoolEnc_is_var_scalar(be, bit(w, 2)));
  EXPECT_TRUE(BoolEnc_is_var_scalar(be, w));
  // The unassigned bit 1 reads as 1, so the code becomes 1010, which is 8 + 2 = 10.
  node_ptr v = read(be, w, {1, 0, 2, 0});
  EXPECT_EQ(node_get_type(v), NUMBER_UNSIGNED_WORD);
  EXPECT_EQ(WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(v))), 10u);
  node_ptr sv = read(be, s, {1, 0, 1});
  EXPECT_EQ(node_get_type(sv), NUMBER_SIGNED_WORD);
  // The value is compared through its unsigned reading: 101 is 5 there, whereas as a signed
  // three-bit word it means -3.
  EXPECT_EQ(WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(sv))), 5u);
  BoolEnc_destroy(be);
}

// Integers, arrays and names the encoder never saw have no encoding: they
// read as scalars with no bits instead of crashing the bit walk.
TEST_F(BoolEncTest, VariablesWithoutAnEncodingHaveNoBits) {
  node_ptr i = name("i");
  SymbLayer_declare_state_var(layer, i, SymbType_create(env, SYMB_TYPE_INTEGER, Nil));
  BoolEnc_ptr be = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(be), "model");
  // One name is committed but has an unbounded type, the other is unknown to the symbol table;
  // both must get the same answers.
  for (node_ptr v : {i, name("never_declared")}) {
    EXPECT_EQ(BoolEnc_get_var_encoding(be, v), Nil);
    EXPECT_TRUE(BoolEnc_is_var_scalar(be, v));
    EXPECT_TRUE(bits_of(be, v).empty());
  }
  BoolEnc_destroy(be);
}

TEST_F(BoolEncTest, BooleanLayersAreSharedAndLeaveWithTheLastOwner) {
  node_ptr e = enum_var("e", {"a", "b", "c"});
  node_ptr i = name("i");
  SymbLayer_declare_state_var(layer, i, SymbType_create(env, SYMB_TYPE_INTEGER, Nil));
  BoolEnc_ptr one = BoolEnc_create(st);
  BoolEnc_ptr two = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(one), "model");
  BaseEnc_commit_layer(BASE_ENC(two), "model");
  // The second encoder finds the Boolean layer already made by the first and must still know the
  // encoding of e.
  EXPECT_EQ(bits_of(two, e), (std::vector<node_ptr>{bit(e, 1), bit(e, 0)}));
  EXPECT_FALSE(BoolEnc_is_var_scalar(two, bit(e, 0)));
  EXPECT_EQ(BoolEnc_get_var_encoding(one, i), Nil);
  EXPECT_TRUE(BoolEnc_is_var_scalar(one, i));
  // The first owner leaves while the second still uses the Boolean layer. The layer has to stay in
  // the symbol table, but the first encoder must forget both it and the encoding of e.
  BaseEnc_remove_layer(BASE_ENC(one), "model");
  EXPECT_NE(SymbTable_get_layer(st, "model_bool"), nullptr);
  EXPECT_EQ(BoolEnc_get_var_encoding(one, e), Nil);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(one), "model_bool"));
  BaseEnc_remove_layer(BASE_ENC(two), "model");
  EXPECT_EQ(SymbTable_get_layer(st, "model_bool"), nullptr);
  // Destruction of the last owner takes the Boolean layer with it.
  BaseEnc_commit_layer(BASE_ENC(two), "model");
  // This encoder no longer holds the layer, so its destruction must leave the layer for the other
  // one.
  BoolEnc_destroy(one);
  BoolEnc_destroy(two);
  EXPECT_EQ(SymbTable_get_layer(st, "model_bool"), nullptr);
  // The value stored in the environment under this key must be gone once both encoders are
  // destroyed.
  EXPECT_FALSE(TesselEnv_has_value(env, "bool_enc_counter"));
}

TEST_F(BoolEncTest, IntegerRangesGetBitsAndReadBackNumbers) {
  // A range is declared as an enumeration of numbers. Prepending from hi down to lo leaves the
  // list in ascending order, which matters because the codes depend on the order of the values.
  auto range_var = [&](const char* s, int lo, int hi) {
    node_ptr l = Nil;
    for (int v = hi; v >= lo; --v)
      l = NodeMgr_find_node(nodes, CONS, num(v), l);
    node_ptr v = name(s);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_ENUM, l));
    return v;
  };
  node_ptr r = range_var("r", 0, 3);
  BoolEnc_ptr be = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(be), "model");
  EXPECT_EQ(bits_of(be, r), (std::vector<node_ptr>{bit(r, 1), bit(r, 0)}));
  EXPECT_EQ(read(be, r, {1, 1}), num(3));
  // A code is not the number in binary: the high bit separates 0 and 2 from 1 and 3, and the low
  // bit picks within the pair. So 01 reads as 2 and 11 as 3.
  EXPECT_EQ(read(be, r, {0, 1}), num(2));
  EXPECT_EQ(layer_vars("model_bool"), (std::vector<std::string>{"r.1", "r.0"}));
  BoolEnc_destroy(be);
}

TEST_F(BoolEncTest, ValueSetsAreEncodedOverFreshDeterminizationVariables) {
  BoolEnc_ptr be = BoolEnc_create(st);
  node_ptr three = NodeMgr_find_node(
      nodes, CONS, atom("a"),
      NodeMgr_find_node(nodes, CONS, atom("b"), NodeMgr_find_node(nodes, CONS, atom("c"), Nil)));
  Set_t conds = Set_MakeEmpty();
  node_ptr tree = BoolEnc_get_values_bool_encoding(be, three, &conds);
  EXPECT_EQ(node_get_type(tree), IFTHENELSE);
  // Choosing among three values takes two conditions, and these are bits of a fresh scalar
  // variable.
  EXPECT_EQ(Set_GiveCardinality(conds), 2);
  for (Set_Iterator_t it = Set_GetFirstIter(conds); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    EXPECT_EQ(node_get_type(Set_GetMember(conds, it)), BIT);
  Set_ReleaseSet(conds);
  // Truth values test the fresh variable itself, and each call takes a new one.
  node_ptr truths = NodeMgr_find_node(nodes, CONS, F(), NodeMgr_find_node(nodes, CONS, T(), Nil));
  Set_t first = Set_MakeEmpty();
  Set_t second = Set_MakeEmpty();
  node_ptr t1 = BoolEnc_get_values_bool_encoding(be, truths, &first);
  node_ptr t2 = BoolEnc_get_values_bool_encoding(be, truths, &second);
  // Taking the first member of an empty set would be invalid, so the test stops here if the size
  // is wrong.
  ASSERT_EQ(Set_GiveCardinality(first), 1);
  node_ptr v1 = Set_GetMember(first, Set_GetFirstIter(first));
  EXPECT_NE(node_get_type(v1), BIT);
  // Read as a conditional, the tree is: if v1 then TRUE else FALSE. The list was FALSE, TRUE, so
  // the second value sits on the true branch.
  EXPECT_EQ(car(car(t1)), v1);
  EXPECT_EQ(cdr(car(t1)), T());
  EXPECT_EQ(cdr(t1), F());
  // Reusing the variable would tie two independent choices to each other.
  EXPECT_NE(car(car(t2)), v1);
  Set_ReleaseSet(first);
  Set_ReleaseSet(second);
  BoolEnc_destroy(be);
}

TEST_F(BoolEncTest, BoolLayerNames) {
  // The answer depends on the name alone: something must stand before the suffix, so neither the
  // bare suffix nor the word without its underscore counts.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"_bool", false}, {"x_bool", true}, {"model", false}, {"model_bool", true}, {"bool", false}};
  for (const auto& c : cases)
    EXPECT_EQ(BoolEnc_is_bool_layer(c.first), c.second) << c.first;
}

TEST_F(BoolEncTest, CommittedLayersFollowInsertionPolicy) {
  SymbTable_create_layer(st, "low", SYMB_LAYER_POS_BOTTOM);
  SymbTable_create_layer(st, "high", SYMB_LAYER_POS_TOP);
  BoolEnc_ptr be = BoolEnc_create(st);
  BaseEnc_ptr base = BASE_ENC(be);
  const char* first[] = {"low", "model"};
  // Only the requested layers are counted, although their two Boolean layers enter the list as
  // well.
  EXPECT_EQ(BaseEnc_commit_layers(base, first, 2), 2);
  const std::vector<const char*>& names = BaseEnc_get_committed_layer_names(base);
  // Copied into strings because names refers to the encoder's own list, which the next commit may
  // change.
  std::vector<std::string> before(names.begin(), names.end());
  const char* again[] = {"model", "high"};
  // The layer model is already committed and is skipped, so only high counts; repeating the call
  // then adds nothing and gives 0.
  EXPECT_EQ(BaseEnc_commit_layers(base, again, 2), 1);
  EXPECT_EQ(BaseEnc_commit_layers(base, again, 2), 0);
  std::vector<std::string> got;
  for (const char* n : BaseEnc_get_committed_layer_names(base))
    got.push_back(n);
  // The place follows the policy of the layer, not the order of commits. A top layer goes to the
  // front and its Boolean layer in front of that, a bottom layer and its Boolean layer go to the
  // end, and model comes before low although it was committed later.
  EXPECT_EQ(got, (std::vector<std::string>{"high_bool", "high", "model", "model_bool", "low",
                                           "low_bool"}));
  EXPECT_EQ(before, (std::vector<std::string>{"model", "model_bool", "low", "low_bool"}));
  const char* absent[] = {"nothing", "other"};
  // Layers that were never committed are passed over without an error and are not counted.
  EXPECT_EQ(BaseEnc_remove_layers(base, absent, 2), 0);
  BoolEnc_destroy(be);
}

} // namespace
