// The Boolean encoder: bits, encoding trees, masks and the shared Boolean
// layers of the environment's Boolean encoders.
#include "tessel/core/enc/bool/BoolEnc.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Turns the variables of committed layers into Boolean form: enumerations become decision trees
// over fresh bits, words become lists of bits, and Booleans stand for themselves. A commit encodes
// a scalar layer's variables into var2enc and declares their bits in a companion "_bool" layer;
// masks, bit lists and value decoding are later derived from those encodings. Encoders of one
// environment share the companion layers through an owner count stored in the environment, and the
// last owner removes the layer from the symbol table.
const char* const COUNTER_KEY = "bool_enc_counter";
const char* const OWNED_LAYERS_KEY = "bool_enc_owned_layers";

NodeMgr_ptr nodes_of(const BoolEnc* self) {
  return TesselEnv_nodes(self->environment);
}

// The marker that stands for "this variable is Boolean already" (one
// hash-consed node, found without a look-up by name).
node_ptr boolean_marker(const BoolEnc* self) {
  return NodeMgr_find_node(nodes_of(self), BOOLEAN, Nil, Nil);
}

hash_ptr owned_layers(const BoolEnc* self) {
  return static_cast<hash_ptr>(TesselEnv_get_value(self->environment, OWNED_LAYERS_KEY));
}

int owner_count(const BoolEnc* self, SymbLayer_ptr layer) {
  // A layer with no entry counts as 0, which means that no encoder created it and none may remove
  // it.
  return NODE_TO_INT(find_assoc(owned_layers(self), reinterpret_cast<node_ptr>(layer)));
}

void set_owner_count(const BoolEnc* self, SymbLayer_ptr layer, int count) {
  if (count == 0) {
    // Zero is stored as absence, so an unowned layer and one never entered look the same.
    remove_assoc(owned_layers(self), reinterpret_cast<node_ptr>(layer));
  } else {
    insert_assoc(owned_layers(self), reinterpret_cast<node_ptr>(layer), NODE_FROM_INT(count));
  }
}

// Nil, the encoding of a variable that has none (an array), is a leaf.
bool is_leaf(const BoolEnc* self, node_ptr n) {
  if (n == Nil || n == boolean_marker(self)) return true;
  switch (node_get_type(n)) {
  case IFTHENELSE:
  case UNSIGNED_WORD:
    return false;
  default:
    return true;
  }
}

// Number of base-2 digits of v, v >= 1.
int digits(int v) {
  int d = 0;
  for (; v > 0; v >>= 1)
    ++d;
  return d;
}

// The decision tree of the values (a CONS list) testing bits of var from
// index k down; top is true only for the first call.
node_ptr encode_values(BoolEnc_ptr self, node_ptr var, node_ptr values, int k, bool top,
                       Set_t* bits) {
  NodeMgr_ptr nm = nodes_of(self);
  if (cdr(values) == Nil) return car(values);
  node_ptr cond = Nil;
  if (top) {
    ExprMgr_ptr em = TesselEnv_exprs(self->environment);
    bool all_bool = true;
    for (node_ptr l = values; l != Nil; l = cdr(l)) {
      int t = node_get_type(car(l));
      if (t != TRUEEXP && t != FALSEEXP) all_bool = false;
    }
    // A variable whose values are just the truth constants or a Boolean range can be tested
    // directly, so it serves as its own condition and no bit is made for it.
    if (all_bool || ExprMgr_is_boolean_range(em, values)) cond = var;
  }
  if (cond == Nil) cond = BoolEnc_make_var_bit(self, var, k);
  *bits = Set_AddMember(*bits, cond);
  node_ptr odd = Nil;  // 2nd, 4th, ... values, reversed
  node_ptr even = Nil; // 1st, 3rd, ... values, reversed
  int pos = 0;
  for (node_ptr l = values; l != Nil; l = cdr(l), ++pos) {
    if (pos % 2 == 1) {
      odd = NodeMgr_cons(nm, car(l), odd);
    } else {
      even = NodeMgr_cons(nm, car(l), even);
    }
  }
  // Consing reversed the halves. Their original order must be restored because the next level
  // again chooses by position.
  odd = reverse(odd);
  even = reverse(even);
  node_ptr then_tree = encode_values(self, var, odd, k - 1, false, bits);
  node_ptr else_tree = encode_values(self, var, even, k - 1, false, bits);
  // The cells were scratch lists for the recursion. The finished tree refers to the values
  // themselves and not to these cells, so they can go now.
  free_list(nm, odd);
  free_list(nm, even);
  // This shape fixes how the tree is read elsewhere: car(car(n)) is the condition, cdr(car(n)) the
  // branch for true and cdr(n) the branch for false.
  return NodeMgr_find_node(nm, IFTHENELSE, NodeMgr_find_node(nm, COLON, cond, then_tree),
                           else_tree);
}

// The conditions and word bits of an encoding, each once, in the order met.
struct CollectedBits {
  NodeList_ptr out;
  std::unordered_set<node_ptr> seen;
};

void collect_bits(BoolEnc_ptr, int kind, node_ptr n, void* data) {
  // Kind 0 is a leaf and kind 2 repeats a condition already reported as kind 1, so neither adds a
  // bit.
  if (kind == 0 || kind == 2) return;
  auto* bits = static_cast<CollectedBits*>(data);
  if (bits->seen.insert(n).second) NodeList_append(bits->out, n);
}

// Builds the condition that admits exactly one bit assignment per value. The bits must come in the
// order in which the tree's paths test them. For a, b, c encoded as bit 1 ? b : (bit 0 ? c : a),
// the value b ignores bit 0, so the mask forbids bit 1 and bit 0 being true together and leaves
// three assignments.
node_ptr mask_of(BoolEnc_ptr self, node_ptr tree, NodeList_ptr bits, ListIter_ptr it) {
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  SymbTable_ptr st = self->symb_table;
  if (ListIter_is_end(it)) return ExprMgr_true(em);
  node_ptr bit = NodeList_get_elem_at(bits, it);
  ListIter_ptr next = ListIter_get_next(it);
  if (!is_leaf(self, tree) && car(car(tree)) == bit) {
    return ExprMgr_ite(em, bit, mask_of(self, cdr(car(tree)), bits, next),
                       mask_of(self, cdr(tree), bits, next), st);
  }
  // This path does not test the bit, so both its values would denote the same result; requiring
  // false keeps one of them.
  return ExprMgr_ite(em, bit, ExprMgr_false(em), mask_of(self, tree, bits, next), st);
}

// bool_var: whether the variable is of Boolean type (as the layer that
// declares it says).
void encode_variable(BoolEnc_ptr self, SymbLayer_ptr layer, SymbLayer_ptr bool_layer, node_ptr var,
                     bool bool_var) {
  SymbTable_ptr st = self->symb_table;
  node_ptr marker = boolean_marker(self);
  // Most variables of a large model are Boolean: known from the layer,
  // without reading the type.
  if (bool_var) {
    insert_assoc(self->var2enc, var, marker);
    return;
  }
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  auto declare_bit = [&](node_ptr bit) {
    // The bit may exist already: another encoder sharing the Boolean layer declared it, or the
    // variable serves as its own condition.
    if (SymbTable_is_symbol_var(st, bit)) return;
    SymbType_ptr bt = SymbType_create(self->environment, SYMB_TYPE_BOOLEAN, Nil);
    // A bit takes the kind of its variable (input, state or frozen), so it behaves over time as
    // the variable does.
    if (SymbTable_is_symbol_input_var(st, var)) {
      SymbLayer_declare_input_var(bool_layer, bit, bt);
    } else if (SymbTable_is_symbol_state_var(st, var)) {
      SymbLayer_declare_state_var(bool_layer, bit, bt);
    } else {
      SymbLayer_declare_frozen_var(bool_layer, bit, bt);
    }
  };
  switch (SymbType_get_tag(type)) {
  case SYMB_TYPE_BOOLEAN:
    insert_assoc(self->var2enc, var, marker);
    break;
  case SYMB_TYPE_ENUM: {
    node_ptr values = SymbType_get_enum_type_values(type);
    int n = 0;
    for (node_ptr l = values; l != Nil; l = cdr(l)) {
      ++n;
      // The enumeration's constants go to the scalar layer, unlike the bits, and those that cannot
      // be declared there are passed over.
      if (SymbLayer_can_declare_constant(layer, car(l))) SymbLayer_declare_constant(layer, car(l));
    }
    Set_t bits = Set_MakeEmpty();
    // The highest bit index needed to tell n positions apart: 5 values give digits(4) - 1 = 2, so
    // bits 0 to 2. The lower bound of 1 keeps the index at 0 for a single value.
    int k = digits(n - 1 > 1 ? n - 1 : 1) - 1;
    node_ptr tree = encode_values(self, var, values, k, true, &bits);
    for (Set_Iterator_t it = Set_GetFirstIter(bits); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr bit = Set_GetMember(bits, it);
      declare_bit(bit);
      insert_assoc(self->var2enc, bit, marker);
    }
    Set_ReleaseSet(bits);
    // Must follow the loop: a variable that is its own condition was just entered with the marker,
    // and the tree has to replace it.
    insert_assoc(self->var2enc, var, tree);
    break;
  }
  case SYMB_TYPE_SIGNED_WORD:
  case SYMB_TYPE_UNSIGNED_WORD: {
    NodeMgr_ptr nm = nodes_of(self);
    int w = SymbType_get_word_width(type);
    node_ptr list = Nil;
    for (int i = 0; i < w; ++i) { // built from bit 0 up: the list runs w-1 .. 0
      list = NodeMgr_find_node(nm, CONS, BoolEnc_make_var_bit(self, var, i), list);
    }
    // Each bit is entered as Boolean in its own right, so a look-up of a bit finds the marker.
    for (node_ptr l = list; l != Nil; l = cdr(l)) {
      declare_bit(car(l));
      insert_assoc(self->var2enc, car(l), marker);
    }
    // Signed words use the same node kind; the sign is taken from the variable's type when a value
    // is read back.
    insert_assoc(self->var2enc, var,
                 NodeMgr_find_node(nm, UNSIGNED_WORD, list,
                                   NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(w), Nil)));
    break;
  }
  // These types get no entry in var2enc, so a look-up gives Nil, which the traversal treats as a
  // leaf.
  case SYMB_TYPE_INTEGER:
  case SYMB_TYPE_REAL:
  case SYMB_TYPE_CONTINUOUS:
  case SYMB_TYPE_CLOCK:
  case SYMB_TYPE_WORDARRAY:
  case SYMB_TYPE_ARRAY:
  case SYMB_TYPE_INTARRAY:
    break;
  default:
    error_unreachable_code();
  }
}

} // namespace

// Counts this encoder among the live ones of the environment and makes the shared owner table when
// there is none yet.
BoolEnc::BoolEnc(SymbTable_ptr st) : BaseEnc(st), var2enc(new_assoc()), var2mask(new_assoc()) {
  TesselEnv_ptr env = environment;
  if (TesselEnv_has_value(env, COUNTER_KEY)) {
    int count = NODE_TO_INT(static_cast<node_ptr>(TesselEnv_get_value(env, COUNTER_KEY)));
    TesselEnv_set_or_replace_value(env, COUNTER_KEY, NODE_FROM_INT(count + 1));
    if (count == 0) TesselEnv_set_value(env, OWNED_LAYERS_KEY, new_assoc());
  } else {
    TesselEnv_set_value(env, COUNTER_KEY, NODE_FROM_INT(1));
    TesselEnv_set_value(env, OWNED_LAYERS_KEY, new_assoc());
  }
}

BoolEnc::~BoolEnc() {
  free_assoc(var2mask);
  free_assoc(var2enc);
  // Boolean layers this encoder is the last owner of leave the symbol table.
  ListIter_ptr it = NodeList_get_first_iter(committed_layers);
  while (!ListIter_is_end(it)) {
    SymbLayer_ptr layer =
        reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(committed_layers, it));
    // Taken before the layer may be removed from the list being walked, which would invalidate the
    // current position.
    ListIter_ptr next = ListIter_get_next(it);
    int count = owner_count(this, layer);
    // The layer leaves this encoder's list before it leaves the symbol table, so the base
    // destructor, which runs afterwards and visits the remaining layers, does not meet it. Scalar
    // layers count 0 here and are left to that destructor.
    if (count == 1) {
      SymbLayer_removed_from_enc(layer, this);
      layer_order.remove(committed_layers, layer);
      set_owner_count(this, layer, 0);
      SymbTable_remove_layer(symb_table, layer);
    } else if (count > 1) {
      set_owner_count(this, layer, count - 1);
    }
    it = next;
  }
  TesselEnv_ptr env = environment;
  int live = NODE_TO_INT(static_cast<node_ptr>(TesselEnv_get_value(env, COUNTER_KEY)));
  // The owner table was needed by the loop above, so the last encoder frees it only now, together
  // with the counter.
  if (live != 1) {
    TesselEnv_set_or_replace_value(env, COUNTER_KEY, NODE_FROM_INT(live - 1));
  } else {
    free_assoc(static_cast<hash_ptr>(TesselEnv_remove_value(env, OWNED_LAYERS_KEY)));
    TesselEnv_remove_value(env, COUNTER_KEY);
  }
}

void BoolEnc::commit_layer(const char* layer_name) {
  TesselEnv_ptr env = environment;
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr log = TesselEnv_logger(env);
  if (opt_verbose_level_gt(opts, 2)) Logger_log(log, "BoolEnc committing layer '%s'\n", layer_name);
  BaseEnc::commit_layer(layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(symb_table, layer_name);
  const char* bname = BoolEnc_scalar_layer_to_bool_layer(this, layer_name);
  SymbLayer_ptr blayer = SymbTable_get_layer(symb_table, bname);
  if (blayer != nullptr) {
    int count = owner_count(this, blayer);
    // An existing layer gains an owner only if encoders already own it. One with count 0 was
    // created elsewhere and stays unowned, so later removals leave it in the symbol table.
    if (count > 0) set_owner_count(this, blayer, count + 1);
  } else {
    blayer = SymbTable_create_layer(symb_table, bname, SymbLayer_get_insert_policy(layer));
    set_owner_count(this, blayer, 1);
  }
  // The base version is called on purpose: the virtual one would treat the Boolean layer as scalar
  // and create a "_bool" companion for it too.
  BaseEnc::commit_layer(bname);
  // The variables as the layer lists them now (encoding declares bits in
  // the Boolean layer only), with whether each is Boolean.
  std::vector<std::pair<node_ptr, bool>> vars;
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, STT_VAR) {
    vars.emplace_back(SymbLayer_iter_get_symbol(layer, &iter),
                      SymbLayer_iter_is_bool_var(layer, &iter));
  }
  for (const auto& [var, bool_var] : vars) {
    if (opt_verbose_level_gt(opts, 4)) {
      Logger_nlog(log, TesselEnv_wff_printer(env), "BoolEnc: encoding variable '%N'...\n", var);
    }
    encode_variable(this, layer, blayer, var, bool_var);
  }
}

// Undoes a commit: forgets the encodings, takes both layers off the list and gives up one
// ownership of the Boolean layer. The encodings go first because the variables are listed from the
// layer itself.
void BoolEnc::remove_layer(const char* layer_name) {
  TesselEnv_ptr env = environment;
  OptsHandler_ptr opts = TesselEnv_options(env);
  SymbLayer_ptr layer = SymbTable_get_layer(symb_table, layer_name);
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, STT_VAR);
  NodeList_ptr vars = SymbLayer_iter_to_list(layer, iter);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(vars, it);
    node_ptr enc = find_assoc(var2enc, var);
    if (enc == Nil) continue;
    if (opt_verbose_level_gt(opts, 4)) {
      Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                  "BoolEnc: removing encoding of variable '%N'...\n", var);
    }
    if (enc != boolean_marker(this)) {
      // The bits are derived from the variable's encoding, so they must be collected before that
      // entry is erased below.
      NodeList_ptr bits = BoolEnc_get_var_bits(this, var);
      for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
           b = ListIter_get_next(b)) {
        remove_assoc(var2enc, NodeList_get_elem_at(bits, b));
      }
      NodeList_destroy(bits);
      remove_assoc(var2mask, var);
    }
    remove_assoc(var2enc, var);
  }
  NodeList_destroy(vars);
  const char* bname = BoolEnc_scalar_layer_to_bool_layer(this, layer_name);
  SymbLayer_ptr blayer = SymbTable_get_layer(symb_table, bname);
  BaseEnc::remove_layer(layer_name);
  BaseEnc::remove_layer(bname);
  if (blayer == nullptr) return;
  // With two owners the count falls from 2 to 1 and the layer stays; the next removal takes it
  // from 1 to 0 and deletes it from the symbol table. A count of 0 leaves the layer alone.
  int count = owner_count(this, blayer);
  if (count != 0) {
    set_owner_count(this, blayer, count - 1);
    if (count == 1) SymbTable_remove_layer(symb_table, blayer);
  }
}

BoolEnc_ptr BoolEnc_create(SymbTable_ptr st) {
  return new BoolEnc(st);
}

void BoolEnc_destroy(BoolEnc_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

bool BoolEnc_is_var_bit(const BoolEnc*, node_ptr var) {
  return node_get_type(var) == BIT;
}

bool BoolEnc_is_var_scalar(const BoolEnc* self, node_ptr var) {
  // Anything without the marker is scalar here, including a variable that has no encoding at all.
  return find_assoc(self->var2enc, var) != boolean_marker(self);
}

node_ptr BoolEnc_get_var_encoding(const BoolEnc* self, node_ptr var) {
  return find_assoc(self->var2enc, var);
}

node_ptr BoolEnc_make_var_bit(const BoolEnc* self, node_ptr var, int index) {
  // Nodes are hash-consed, so the same variable and index give the same node and bits can be
  // compared by pointer.
  return NodeMgr_find_node(nodes_of(self), BIT, var, NODE_FROM_INT(index));
}

node_ptr BoolEnc_get_scalar_var_from_bit(const BoolEnc*, node_ptr bit) {
  return car(bit);
}

int BoolEnc_get_index_from_bit(const BoolEnc*, node_ptr bit) {
  return NODE_TO_INT(cdr(bit));
}

// Lists the bits in traversal order, the highest index first. The list is empty for a Boolean
// variable or one without an encoding; the caller must destroy it.
NodeList_ptr BoolEnc_get_var_bits(const BoolEnc* self, node_ptr var) {
  CollectedBits bits{NodeList_create(), {}};
  BoolEnc_traverse_encoding(self, BoolEnc_get_var_encoding(self, var), collect_bits, &bits);
  return bits.out;
}

node_ptr BoolEnc_get_var_mask(BoolEnc_ptr self, node_ptr var) {
  SymbType_ptr type = SymbTable_get_var_type(self->symb_table, var);
  // Without an enumeration tree there are no redundant assignments to exclude, so the mask is
  // simply true.
  if (!SymbType_is_enum(type) || SymbType_is_boolean(type)) {
    return ExprMgr_true(TesselEnv_exprs(self->environment));
  }
  // Masks are kept per variable until its layer is removed, since building one walks the whole
  // tree.
  node_ptr cached = find_assoc(self->var2mask, var);
  if (cached != Nil) return cached;
  NodeList_ptr bits = BoolEnc_get_var_bits(self, var);
  node_ptr mask =
      mask_of(self, BoolEnc_get_var_encoding(self, var), bits, NodeList_get_first_iter(bits));
  NodeList_destroy(bits);
  insert_assoc(self->var2mask, var, mask);
  return mask;
}

node_ptr BoolEnc_get_value_from_var_bits(const BoolEnc* self, const BitValues* bv) {
  SymbType_ptr type = SymbTable_get_var_type(self->symb_table, bv->scalar_var);
  NodeMgr_ptr nm = nodes_of(self);
  if (SymbType_is_enum(type)) {
    node_ptr n = BoolEnc_get_var_encoding(self, bv->scalar_var);
    if (n == Nil) return Nil;
    // Follows the bit values down to a leaf. A bit marked don't-care takes the true branch, so for
    // a, b, c with nothing set, bit 1 leads to b.
    while (node_get_type(n) == IFTHENELSE) {
      node_ptr cond = car(car(n));
      // A condition that is not a bit is the variable itself, whose single value sits in slot 0.
      int index = node_get_type(cond) == BIT ? BoolEnc_get_index_from_bit(self, cond) : 0;
      switch (BitValues_get(bv, index)) {
      case BIT_VALUE_TRUE:
      case BIT_VALUE_DONTCARE:
        n = cdr(car(n));
        break;
      case BIT_VALUE_FALSE:
        n = cdr(n);
        break;
      default:
        error_unreachable_code();
      }
    }
    switch (node_get_type(n)) {
    case FALSEEXP:
    case TRUEEXP:
    case ATOM:
    case NUMBER:
    case NUMBER_BIG:
    case DOT:
      return n;
    default:
      error_unreachable_code();
    }
  }
  if (SymbType_is_word(type)) {
    WordNumberMgr_ptr words = TesselEnv_words(self->environment);
    int w = SymbType_get_word_width(type);
    WordNumber_ptr value = WordNumberMgr_integer_to_word_number(words, 0, w);
    WordNumber_ptr one = WordNumberMgr_integer_to_word_number(words, 1, w);
    for (ListIter_ptr it = NodeList_get_first_iter(bv->bits); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      // The bits run from the highest down, so shifting before adding each one builds the number:
      // 1, 0, 1 gives 1, 2, 5. A don't-care bit counts as 1, so three of them give 7.
      value = WordNumberMgr_left_shift(words, value, 1);
      switch (
          BitValues_get(bv, BoolEnc_get_index_from_bit(self, NodeList_get_elem_at(bv->bits, it)))) {
      case BIT_VALUE_TRUE:
      case BIT_VALUE_DONTCARE:
        value = WordNumberMgr_or(words, value, one);
        break;
      case BIT_VALUE_FALSE:
        break;
      default:
        error_unreachable_code();
      }
    }
    int kind = SymbType_is_unsigned_word(type) ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD;
    return NodeMgr_find_node(nm, kind, reinterpret_cast<node_ptr>(value), Nil);
  }
  error_unreachable_code();
}

node_ptr BoolEnc_get_values_bool_encoding(BoolEnc_ptr self, node_ptr values, Set_t* bits) {
  // The values belong to no declared variable, so the tree is built over the name that the symbol
  // table supplies. The bits are added to the caller's set, which must be initialised, and are not
  // declared here.
  node_ptr var = SymbTable_get_determinization_var_name(self->symb_table);
  int n = 0;
  for (node_ptr l = values; l != Nil; l = cdr(l))
    ++n;
  int k = digits(n - 1 > 1 ? n - 1 : 1) - 1;
  return encode_values(self, var, values, k, true, bits);
}

// Calls the visitor with kind 1 before a condition's true branch, 2 between its branches, 3 for a
// word bit and 0 for a leaf. For bit 1 ? b : c the calls are 1 with bit 1, 0 with b, 2 with bit 1
// and 0 with c. A Nil encoding is reported as a leaf, so visitors must accept Nil.
void BoolEnc_traverse_encoding(const BoolEnc* self, node_ptr encoding, BoolEncTraverseFun visitor,
                               void* data) {
  BoolEnc_ptr me = const_cast<BoolEnc_ptr>(self);
  node_ptr n = encoding;
  while (!is_leaf(self, n)) {
    if (node_get_type(n) == IFTHENELSE) {
      node_ptr cond = car(car(n));
      visitor(me, 1, cond, data);
      BoolEnc_traverse_encoding(self, cdr(car(n)), visitor, data);
      visitor(me, 2, cond, data);
      // The true branch recurses while the false branch continues in this loop, so a long chain of
      // false branches adds no stack depth.
      n = cdr(n);
    } else if (node_get_type(n) == UNSIGNED_WORD) {
      for (node_ptr l = car(n); l != Nil; l = cdr(l))
        visitor(me, 3, car(l), data);
      // A word ends here without a leaf call.
      return;
    } else {
      error_unreachable_code();
    }
  }
  visitor(me, 0, n, data);
}

const char* BoolEnc_scalar_layer_to_bool_layer(const BoolEnc* self, const char* layer_name) {
  std::string name = std::string(layer_name) + "_bool";
  // Interned in the environment's string manager, because the local string dies on return and
  // callers keep the bare pointer.
  return UStringMgr_get_string_text(
      UStringMgr_find_string(TesselEnv_strings(self->environment), name.c_str()));
}

bool BoolEnc_is_bool_layer(const char* layer_name) {
  std::size_t n = std::strlen(layer_name);
  // At least one character must precede the suffix, so "_bool" alone is refused. The length test
  // comes first to keep the pointer within the name.
  return n >= 6 && std::strcmp(layer_name + n - 5, "_bool") == 0;
}

// Makes one slot per bit, addressed by bit index and initially don't-care. A Boolean variable has
// no bits and therefore no slots. The bit list is owned and freed by BitValues_destroy.
BitValues_ptr BitValues_create(BoolEnc_ptr enc, node_ptr scalar_var) {
  BitValues_ptr self = new BitValues;
  self->enc = enc;
  self->scalar_var = scalar_var;
  self->bits = BoolEnc_get_var_bits(enc, scalar_var);
  self->values.assign(static_cast<std::size_t>(NodeList_get_length(self->bits)),
                      BIT_VALUE_DONTCARE);
  return self;
}

void BitValues_destroy(BitValues_ptr self) {
  NodeList_destroy(self->bits);
  delete self;
}

int BitValues_get_size(const BitValues* self) {
  return static_cast<int>(self->values.size());
}
node_ptr BitValues_get_scalar_var(const BitValues* self) {
  return self->scalar_var;
}
NodeList_ptr BitValues_get_bits(const BitValues* self) {
  return self->bits;
}

void BitValues_reset(BitValues_ptr self) {
  self->values.assign(self->values.size(), BIT_VALUE_DONTCARE);
}

void BitValues_set(BitValues_ptr self, int index, BitValue value) {
  // The checked access throws std::out_of_range for an index without a slot; a negative index
  // becomes a huge one and throws as well.
  self->values.at(static_cast<std::size_t>(index)) = value;
}

BitValue BitValues_get(const BitValues* self, int index) {
  return self->values.at(static_cast<std::size_t>(index));
}

BitValue BitValues_get_value_from_expr(const BitValues*, node_ptr expr) {
  switch (node_get_type(expr)) {
  case TRUEEXP:
    return BIT_VALUE_TRUE;
  case FALSEEXP:
    return BIT_VALUE_FALSE;
  default:
    error_unreachable_code();
  }
}

void BitValues_set_from_expr(BitValues_ptr self, int index, node_ptr expr) {
  BitValues_set(self, index, BitValues_get_value_from_expr(self, expr));
}

// Loads a list of pairs, each joining a bit and its value in either order. Only the bit's index is
// used, so the bits must belong to this object's variable. Bits that are not listed stay
// don't-care, and for a repeated bit the last pair wins.
void BitValues_set_from_values_list(BitValues_ptr self, BoolEnc_ptr enc, node_ptr list) {
  BitValues_reset(self);
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr pair = car(l);
    node_ptr bit = car(pair);
    node_ptr value = cdr(pair);
    if (!BoolEnc_is_var_bit(enc, bit)) std::swap(bit, value);
    if (!BoolEnc_is_var_bit(enc, bit)) error_unreachable_code();
    // Reduces a constant expression to a plain truth value first, as the conversion that follows
    // accepts only TRUE and FALSE.
    value = ExprMgr_simplify(em, enc->symb_table, value);
    BitValues_set_from_expr(self, BoolEnc_get_index_from_bit(enc, bit), value);
  }
}
