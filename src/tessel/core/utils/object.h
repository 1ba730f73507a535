// The framework's object model: `Object` is the root of every framework
// class, `EnvObject` the object that also holds its environment (the base of
// every manager and of most classes).
//
//   EnvObject_ptr o = EnvObject_create(env);
//   EnvObject_ptr c = ENV_OBJECT(Object_copy(OBJECT(o)));   // shares env
//   EnvObject_destroy(c);
//   EnvObject_destroy(o);
//
// A class derives publicly from its base. The two virtual operations are
// `finalize` (release everything the object owns, the object included) and
// `copy` (a new object of the same class). Its create function allocates and
// constructs (the constructor plays the private init), its destroy function
// calls `Object_destroy`. The destroy hook, when set, is asked first and may
// refuse the destruction.
//
// `Object` itself is abstract: finalizing or copying a plain Object, or any
// class that left these operations to the root, ends the process through the
// unreachable-code stop (status 4).
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

class Object;
typedef Object* Object_ptr;
class EnvObject;
typedef EnvObject* EnvObject_ptr;

// Asked by Object_destroy before finalizing; answering false keeps the object.
typedef bool (*Object_destroy_hook)(Object_ptr self, void* arg);

class Object {
public:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;
  virtual ~Object() = default;

  // Releases everything the object owns and the object itself.
  virtual void finalize(void* arg);
  // A new object of the same class.
  virtual Object_ptr copy() const;

  Object_destroy_hook destroy_hook = nullptr; // null: no hook
};

#define OBJECT(x) (static_cast<Object_ptr>(x))
#define OBJECT_CHECK_INSTANCE(self) ((void)(self))

// Asks the destroy hook (when set) and finalizes the object unless it refused.
void Object_destroy(Object_ptr self, void* arg);
// The object's own copy.
Object_ptr Object_copy(const Object* self);

class EnvObject : public Object {
public:
  explicit EnvObject(TesselEnv_ptr env) : environment(env) {}
  EnvObject(const EnvObject&) = default;
  EnvObject& operator=(const EnvObject&) = default;

  void finalize(void* arg) override;
  Object_ptr copy() const override;

  TesselEnv_ptr environment; // not owned
};

#define ENV_OBJECT(x) (static_cast<EnvObject_ptr>(x))
#define ENV_OBJ_CHECK_INSTANCE(self) ((void)(self))

EnvObject_ptr EnvObject_create(TesselEnv_ptr env);
void EnvObject_destroy(EnvObject_ptr self);
TesselEnv_ptr EnvObject_get_environment(const EnvObject* self);
