// The Boolean encoder: every finite scalar variable of the committed layers
// gets bits declared in a parallel Boolean layer ("<layer>_bool"), and an
// encoding: a decision tree over bits for an enumeration, the list of its
// bits (most significant first) for a word, a marker for a Boolean variable.
//
//   BoolEnc_ptr be = BoolEnc_create(st);
//   BaseEnc_commit_layer(BASE_ENC(be), "model");      // declares model_bool
//   NodeList_ptr bits = BoolEnc_get_var_bits(be, x);  // caller destroys
//   node_ptr mask = BoolEnc_get_var_mask(be, x);      // valid codes of x
//   BoolEnc_destroy(be);
//
// The bit of index i of v is BIT(v, i) and prints as v.i. Boolean layers are
// shared by the Boolean encoders of one environment through an owner count
// and leave the symbol table with their last owner.
#pragma once

#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

#include <vector>

class BoolEnc : public BaseEnc {
public:
  explicit BoolEnc(SymbTable_ptr st);
  ~BoolEnc() override;

  void commit_layer(const char* layer_name) override;
  void remove_layer(const char* layer_name) override;

  hash_ptr var2enc;  // variable or bit -> encoding (owned table)
  hash_ptr var2mask; // enumeration -> cached mask (owned table)
};

#define BOOL_ENC(x) (static_cast<BoolEnc_ptr>(x))

// The value of one bit: 0 false, 1 true, 2 unassigned.
typedef int BitValue;
enum { BIT_VALUE_FALSE = 0, BIT_VALUE_TRUE = 1, BIT_VALUE_DONTCARE = 2 };

struct BitValues {
  BoolEnc_ptr enc; // not owned
  node_ptr scalar_var;
  std::vector<BitValue> values; // by bit index
  NodeList_ptr bits;            // owned
};
typedef BitValues* BitValues_ptr;

// Called as visitor(encoder, kind, node, data): kind 0 a leaf, 1 the condition
// before the then-subtree, 2 the condition before the else-subtree, 3 a bit of
// a word encoding.
typedef void (*BoolEncTraverseFun)(BoolEnc_ptr enc, int kind, node_ptr node, void* data);

BoolEnc_ptr BoolEnc_create(SymbTable_ptr st);
void BoolEnc_destroy(BoolEnc_ptr self);

bool BoolEnc_is_var_bit(const BoolEnc* self, node_ptr var);
// True unless the variable's encoding is the Boolean marker (so also for a
// variable without encoding).
bool BoolEnc_is_var_scalar(const BoolEnc* self, node_ptr var);
node_ptr BoolEnc_get_var_encoding(const BoolEnc* self, node_ptr var);
node_ptr BoolEnc_make_var_bit(const BoolEnc* self, node_ptr var, int index);
node_ptr BoolEnc_get_scalar_var_from_bit(const BoolEnc* self, node_ptr bit);
int BoolEnc_get_index_from_bit(const BoolEnc* self, node_ptr bit);
// The bits of an encoded variable in depth-first order (then-subtree first);
// for a word most significant first. The caller destroys the list.
NodeList_ptr BoolEnc_get_var_bits(const BoolEnc* self, node_ptr var);
// The condition under which the bits of an enumeration encode one of its
// values; TRUE for any other variable.
node_ptr BoolEnc_get_var_mask(BoolEnc_ptr self, node_ptr var);
// The value the bit values select; an unassigned bit reads as 1.
node_ptr BoolEnc_get_value_from_var_bits(const BoolEnc* self, const BitValues* bv);
// The encoding tree of values over a fresh determinization variable; the
// conditions used are added to *bits (the caller declares them).
node_ptr BoolEnc_get_values_bool_encoding(BoolEnc_ptr self, node_ptr values, Set_t* bits);
void BoolEnc_traverse_encoding(const BoolEnc* self, node_ptr encoding, BoolEncTraverseFun visitor,
                               void* data);
const char* BoolEnc_scalar_layer_to_bool_layer(const BoolEnc* self, const char* layer_name);
bool BoolEnc_is_bool_layer(const char* layer_name);

BitValues_ptr BitValues_create(BoolEnc_ptr enc, node_ptr scalar_var);
void BitValues_destroy(BitValues_ptr self);
int BitValues_get_size(const BitValues* self);
node_ptr BitValues_get_scalar_var(const BitValues* self);
NodeList_ptr BitValues_get_bits(const BitValues* self);
void BitValues_reset(BitValues_ptr self);
void BitValues_set(BitValues_ptr self, int index, BitValue value);
BitValue BitValues_get(const BitValues* self, int index);
void BitValues_set_from_expr(BitValues_ptr self, int index, node_ptr expr);
BitValue BitValues_get_value_from_expr(const BitValues* self, node_ptr expr);
// Resets every value, then stores each (bit, value) pair of the list (either
// side may be the bit); values are simplified first.
void BitValues_set_from_values_list(BitValues_ptr self, BoolEnc_ptr enc, node_ptr list);
