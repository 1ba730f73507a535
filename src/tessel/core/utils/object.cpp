// The root classes of the object model: the abstract Object, whose own
// finalize and copy are unreachable, and EnvObject (see object.h).
#include "tessel/core/utils/object.h"

#include "tessel/core/utils/error_stops.h"

namespace {

// The root's own operations: reaching them is a programming error.
[[noreturn]] void object_finalize() {
  error_unreachable_code();
}
[[noreturn]] void object_copy() {
  error_unreachable_code();
}

} // namespace

void Object::finalize(void*) {
  object_finalize();
}

Object_ptr Object::copy() const {
  object_copy();
}

void Object_destroy(Object_ptr self, void* arg) {
  if (self->destroy_hook != nullptr && !self->destroy_hook(self, arg)) return;
  self->finalize(arg);
}

Object_ptr Object_copy(const Object* self) {
  return self->copy();
}

void EnvObject::finalize(void*) {
  delete this;
}

Object_ptr EnvObject::copy() const {
  return new EnvObject(*this);
}

EnvObject_ptr EnvObject_create(TesselEnv_ptr env) {
  return new EnvObject(env);
}

void EnvObject_destroy(EnvObject_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

TesselEnv_ptr EnvObject_get_environment(const EnvObject* self) {
  return self->environment;
}
