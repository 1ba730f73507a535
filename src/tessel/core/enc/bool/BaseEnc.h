// The base of every encoder: an encoder maps the symbols of the layers of one
// symbol table that have been committed to it to a representation of its own.
// `BaseEnc` keeps the table and the committed layers in insertion-policy
// order; `BoolEncClient` is an encoder that stands on a Boolean encoder.
//
//   BaseEnc_commit_layer(enc, "model");          // derived work + base commit
//   if (BaseEnc_layer_occurs(enc, "model")) ...
//   BaseEnc_remove_layer(enc, "model");
//
// Derived encoders override `commit_layer` and `remove_layer` and call the
// base versions from their own; destruction goes through `finalize`.
#pragma once

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/object.h"

#include <vector>

class BoolEnc;
typedef BoolEnc* BoolEnc_ptr;

class BaseEnc : public EnvObject {
public:
  explicit BaseEnc(SymbTable_ptr st);
  BaseEnc(const BaseEnc&) = delete;
  BaseEnc& operator=(const BaseEnc&) = delete;
  ~BaseEnc() override;

  void finalize(void* arg) override;
  // Derived commits and removals call these from their own.
  virtual void commit_layer(const char* layer_name);
  virtual void remove_layer(const char* layer_name);

  SymbTable_ptr symb_table;       // not owned
  NodeList_ptr committed_layers;  // owned list of SymbLayer handles
  SymbLayerOrder layer_order;     // places and removes them
  std::vector<const char*> names; // cache of the committed layers' names
  bool names_valid = false;
};
typedef BaseEnc* BaseEnc_ptr;

#define BASE_ENC(x) (static_cast<BaseEnc_ptr>(x))

class BoolEncClient : public BaseEnc {
public:
  BoolEncClient(SymbTable_ptr st, BoolEnc_ptr benc) : BaseEnc(st), bool_enc(benc) {}
  // The layer must be committed to the Boolean encoder already.
  void commit_layer(const char* layer_name) override;

  BoolEnc_ptr bool_enc; // not owned
};
typedef BoolEncClient* BoolEncClient_ptr;

#define BOOL_ENC_CLIENT(x) (static_cast<BoolEncClient_ptr>(x))

void BaseEnc_destroy(BaseEnc_ptr self);
void BaseEnc_commit_layer(BaseEnc_ptr self, const char* layer_name);
void BaseEnc_remove_layer(BaseEnc_ptr self, const char* layer_name);
// Commits (removes) each named layer not yet committed (still committed);
// the number committed (removed).
int BaseEnc_commit_layers(BaseEnc_ptr self, const char* const* layer_names, int count);
int BaseEnc_commit_layers_list(BaseEnc_ptr self, NodeList_ptr layers);
int BaseEnc_remove_layers(BaseEnc_ptr self, const char* const* layer_names, int count);
// Whether the layer of that name is committed; false for an unknown name.
bool BaseEnc_layer_occurs(const BaseEnc* self, const char* layer_name);
// The live list of committed layers.
NodeList_ptr BaseEnc_get_committed_layers(const BaseEnc* self);
// The committed layers' names in list order; valid until the next commit,
// removal or destruction; not to be freed.
const std::vector<const char*>& BaseEnc_get_committed_layer_names(BaseEnc_ptr self);
SymbTable_ptr BaseEnc_get_symb_table(const BaseEnc* self);
TypeChecker_ptr BaseEnc_get_type_checker(const BaseEnc* self);

void BoolEncClient_destroy(BoolEncClient_ptr self);
BoolEnc_ptr BoolEncClient_get_bool_enc(const BoolEncClient* self);
