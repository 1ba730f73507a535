// The object model: the destroy hook, copies of environment objects, and the
// stops of the abstract root.
#include "tessel/core/utils/object.h"

#include <gtest/gtest.h>

namespace {

// Counts the call through the argument handed to Object_destroy and answers false, which keeps the
// object alive.
bool refuse(Object_ptr, void* arg) {
  ++*static_cast<int*>(arg);
  return false;
}

bool allow(Object_ptr, void* arg) {
  ++*static_cast<int*>(arg);
  return true;
}

// A class that counts how often it was finalized through its destructor.
class Counted : public EnvObject {
public:
  // deaths must outlive the object, since the destructor writes through it.
  Counted(TesselEnv_ptr env, int* deaths) : EnvObject(env), deaths(deaths) {}
  ~Counted() override { ++*deaths; }
  int* deaths;
};

TEST(ObjectTest, DestroyHookDecidesWhetherTheObjectIsFinalized) {
  int deaths = 0;
  int asked = 0;
  auto* o = new Counted(nullptr, &deaths);
  o->destroy_hook = refuse;
  Object_destroy(OBJECT(o), &asked);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(EnvObject_get_environment(o), nullptr); // still intact and callable

  // The refused object is still usable, so the same pointer can be destroyed again, this time with
  // a hook that agrees.
  o->destroy_hook = allow;
  Object_destroy(OBJECT(o), &asked);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(deaths, 1);
}

TEST(ObjectTest, CopyOfEnvObjectSharesEnvironmentAndHook) {
  // A made-up address: the test only compares the environment pointer and never follows it.
  auto* env = reinterpret_cast<TesselEnv_ptr>(0x1234);
  EnvObject_ptr o = EnvObject_create(env);
  o->destroy_hook = allow;
  auto* c = static_cast<EnvObject_ptr>(Object_copy(OBJECT(o)));
  EXPECT_NE(c, o);
  EXPECT_EQ(EnvObject_get_environment(c), env);
  EXPECT_EQ(c->destroy_hook, allow);
  int asked = 0;
  // The copy has the hook too, so it needs a counter to write to. Destroying it must leave the
  // first object's environment pointer intact.
  Object_destroy(OBJECT(c), &asked);
  EXPECT_EQ(EnvObject_get_environment(o), env);
  // EnvObject_destroy is given no counter, and allow writes through its argument, so the hook is
  // taken off first.
  o->destroy_hook = nullptr;
  EnvObject_destroy(o);
}

TEST(ObjectDeathTest, AbstractRootStops) {
  // The statement runs in a child process, which must exit with code 4 and print the message. The
  // pattern accepts any line number, so edits to object.cpp don't break it.
  EXPECT_EXIT(
      {
        Object o;
        Object_destroy(&o, nullptr);
      },
      testing::ExitedWithCode(4),
      "utils/object\\.cpp:[0-9]+:object_finalize: reached invalid code");
  EXPECT_EXIT(
      {
        Object o;
        Object_copy(&o);
      },
      testing::ExitedWithCode(4), "utils/object\\.cpp:[0-9]+:object_copy: reached invalid code");
}

} // namespace
