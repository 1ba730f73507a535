// The partition-method names and the base transition relation.
#include "tessel/core/trans/GenericTrans.h"

#include <cstring>

namespace {

// Translates partition methods to names and back through one table, whose index is the TransType
// value; a reordered entry would change both directions.
const char* const trans_type_names[] = {"Monolithic", "Threshold", "Iwls95CP"};

} // namespace

TransType TransType_from_string(const char* name) {
  if (name == nullptr) return TRANS_TYPE_INVALID;
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(name, trans_type_names[i]) == 0) return static_cast<TransType>(i);
  }
  return TRANS_TYPE_INVALID;
}

const char* TransType_to_string(int type) {
  // The range check comes first because TRANS_TYPE_INVALID is -1 and would index before the table.
  if (type < 0 || type > 2) return "Unknown";
  return trans_type_names[type];
}

// The object deletes itself, so it must come from new, as in GenericTrans_create and copy.
void GenericTrans::finalize(void*) {
  delete this;
}

Object_ptr GenericTrans::copy() const {
  return new GenericTrans(*this);
}

GenericTrans_ptr GenericTrans_create(TesselEnv_ptr env, TransType type) {
  return new GenericTrans(env, type);
}

TransType GenericTrans_get_type(const GenericTrans* self) {
  return self->type;
}
