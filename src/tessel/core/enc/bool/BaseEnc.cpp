// The committed-layer bookkeeping shared by every encoder.
#include "tessel/core/enc/bool/BaseEnc.h"

#include "tessel/core/enc/bool/BoolEnc.h"

#include <cassert>

namespace {

// Keeps, for one encoder, the ordered list of committed symbol layers in step with what the layers
// themselves record. A commit registers the encoder and a removal callback with the layer and then
// places the layer in the list; a removal undoes both. The free functions go through the virtual
// methods, so derived encoders add their own work, and the list of names is rebuilt on demand
// after a change.
SymbLayer_ptr layer_of(const BaseEnc* self, const char* name) {
  return SymbTable_get_layer(self->symb_table, name);
}

node_ptr as_node(SymbLayer_ptr l) {
  return reinterpret_cast<node_ptr>(l);
}
SymbLayer_ptr as_layer(node_ptr n) {
  return reinterpret_cast<SymbLayer_ptr>(n);
}

} // namespace

BaseEnc::BaseEnc(SymbTable_ptr st)
    : EnvObject(SymbTable_get_environment(st)), symb_table(st),
      committed_layers(NodeList_create()) {}

BaseEnc::~BaseEnc() {
  // Layers still in the list are told that this encoder is gone, since they hold its pointer from
  // the commit. The list owns no layers, so destroying it leaves them alive.
  for (ListIter_ptr it = NodeList_get_first_iter(committed_layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_removed_from_enc(as_layer(NodeList_get_elem_at(committed_layers, it)), this);
  }
  NodeList_destroy(committed_layers);
}

void BaseEnc::finalize(void*) {
  delete this;
}

void BaseEnc::commit_layer(const char* layer_name) {
  SymbLayer_ptr layer = layer_of(this, layer_name);
  assert(layer != nullptr);
  // The callback lets the layer make the encoder drop it. It goes through the virtual removal, so
  // a derived encoder also discards what it built, and it does nothing if the layer has already
  // left the list.
  SymbLayer_committed_to_enc(layer, this, [](void* enc, const char* name) {
    if (BaseEnc_layer_occurs(static_cast<BaseEnc_ptr>(enc), name))
      BaseEnc_remove_layer(static_cast<BaseEnc_ptr>(enc), name);
  });
  layer_order.insert(committed_layers, layer);
  names_valid = false;
}

void BaseEnc::remove_layer(const char* layer_name) {
  names_valid = false;
  SymbLayer_ptr layer = layer_of(this, layer_name);
  if (layer == nullptr) return;
  // The layer is notified only if it really was in the list, so removing a known but uncommitted
  // layer changes nothing.
  if (layer_order.remove(committed_layers, layer)) SymbLayer_removed_from_enc(layer, this);
}

void BoolEncClient::commit_layer(const char* layer_name) {
  assert(BaseEnc_layer_occurs(BASE_ENC(bool_enc), layer_name));
  BaseEnc::commit_layer(layer_name);
}

void BaseEnc_destroy(BaseEnc_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void BaseEnc_commit_layer(BaseEnc_ptr self, const char* layer_name) {
  self->commit_layer(layer_name);
}

void BaseEnc_remove_layer(BaseEnc_ptr self, const char* layer_name) {
  self->remove_layer(layer_name);
}

int BaseEnc_commit_layers(BaseEnc_ptr self, const char* const* layer_names, int count) {
  int done = 0;
  for (int i = 0; i < count; ++i) {
    // Tested just before each commit, so a name listed twice counts once. A commit may also bring
    // in a later name: with a Boolean encoder, "model" and "model_bool" give 1.
    if (!BaseEnc_layer_occurs(self, layer_names[i])) {
      self->commit_layer(layer_names[i]);
      ++done;
    }
  }
  return done;
}

int BaseEnc_commit_layers_list(BaseEnc_ptr self, NodeList_ptr layers) {
  int done = 0;
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    const char* name = SymbLayer_get_name(as_layer(NodeList_get_elem_at(layers, it)));
    if (!BaseEnc_layer_occurs(self, name)) {
      self->commit_layer(name);
      ++done;
    }
  }
  return done;
}

int BaseEnc_remove_layers(BaseEnc_ptr self, const char* const* layer_names, int count) {
  int done = 0;
  for (int i = 0; i < count; ++i) {
    if (BaseEnc_layer_occurs(self, layer_names[i])) {
      self->remove_layer(layer_names[i]);
      ++done;
    }
  }
  return done;
}

bool BaseEnc_layer_occurs(const BaseEnc* self, const char* layer_name) {
  SymbLayer_ptr layer = layer_of(self, layer_name);
  // Layers are compared by handle, not by name, so the name is first resolved in this encoder's
  // own symbol table.
  return layer != nullptr && NodeList_belongs_to(self->committed_layers, as_node(layer));
}

NodeList_ptr BaseEnc_get_committed_layers(const BaseEnc* self) {
  return self->committed_layers;
}

const std::vector<const char*>& BaseEnc_get_committed_layer_names(BaseEnc_ptr self) {
  if (!self->names_valid) {
    self->names.clear();
    NodeList_ptr layers = self->committed_layers;
    for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      // The strings come from the layers and are not copied here, so an entry is usable only while
      // its layer is.
      self->names.push_back(SymbLayer_get_name(as_layer(NodeList_get_elem_at(layers, it))));
    }
    self->names_valid = true;
  }
  return self->names;
}

SymbTable_ptr BaseEnc_get_symb_table(const BaseEnc* self) {
  return self->symb_table;
}

TypeChecker_ptr BaseEnc_get_type_checker(const BaseEnc* self) {
  return SymbTable_get_type_checker(self->symb_table);
}

void BoolEncClient_destroy(BoolEncClient_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

BoolEnc_ptr BoolEncClient_get_bool_enc(const BoolEncClient* self) {
  return self->bool_enc;
}
