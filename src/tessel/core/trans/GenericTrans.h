// The base of every transition relation: an environment object that knows
// the partition method it was built with. The BDD relation (bdd/BddTrans.h)
// derives from it.
//
//   GenericTrans_ptr t = GenericTrans_create(env, TRANS_TYPE_THRESHOLD);
//   TransType m = GenericTrans_get_type(t);          // TRANS_TYPE_THRESHOLD
//   TransType_from_string("Iwls95CP");               // TRANS_TYPE_IWLS95CP
//   Object_destroy(OBJECT(t), nullptr);
#pragma once

#include "tessel/core/utils/object.h"

// The partition methods, numbered as the option `partition_method` numbers
// them.
enum TransType {
  TRANS_TYPE_INVALID = -1,
  TRANS_TYPE_MONOLITHIC = 0,
  TRANS_TYPE_THRESHOLD = 1,
  TRANS_TYPE_IWLS95CP = 2,
};

// The method of a name, compared exactly ("Monolithic", "Threshold",
// "Iwls95CP"); TRANS_TYPE_INVALID (-1) for any other text.
TransType TransType_from_string(const char* name);
// The name of a method; "Unknown" for any other value.
const char* TransType_to_string(int type);

class GenericTrans : public EnvObject {
public:
  GenericTrans(TesselEnv_ptr env, TransType type) : EnvObject(env), type(type) {}
  GenericTrans(const GenericTrans&) = default;
  GenericTrans& operator=(const GenericTrans&) = default;

  void finalize(void* arg) override;
  Object_ptr copy() const override;

  TransType type; // the partition method
};
typedef GenericTrans* GenericTrans_ptr;

#define GENERIC_TRANS(x) (static_cast<GenericTrans_ptr>(x))

GenericTrans_ptr GenericTrans_create(TesselEnv_ptr env, TransType type);
TransType GenericTrans_get_type(const GenericTrans* self);
