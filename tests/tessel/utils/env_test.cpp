// The environment: direct slots, ordinary keys, flags and handled tables.
#include "tessel/core/utils/TesselEnv.h"

#include <gtest/gtest.h>

namespace {

// Only the addresses of these two are used, as values that can be told apart.
int a, b;

TEST(TesselEnvTest, DirectSlotsAreSelectedBySecondCharacter) {
  TesselEnv_ptr env = TesselEnv_create();
  EXPECT_EQ(TesselEnv_get_value(env, ENV_OPTS_HANDLER), nullptr);
  // A key that starts with '+' is looked up by its second character alone, so "+,_opts_handler",
  // "+,anything" and "+," name one slot. The rest of the text serves the reader, and two keys that
  // share the second character would overwrite each other.
  TesselEnv_set_value(env, "+,_opts_handler", &a);
  EXPECT_EQ(TesselEnv_get_value(env, "+,anything"), &a);
  EXPECT_TRUE(TesselEnv_has_value(env, "+,"));
  EXPECT_EQ(TesselEnv_set_or_replace_value(env, "+,x", &b), &a);
  EXPECT_EQ(TesselEnv_remove_value(env, "+,_opts_handler"), &b);
  EXPECT_FALSE(TesselEnv_has_value(env, ENV_OPTS_HANDLER));
  // The first and the last slot.
  TesselEnv_set_value(env, "+!", &a);
  // The byte 0xff is negative where char is signed, so the slot index must come from an unsigned
  // value.
  TesselEnv_set_value(env, "+\xff", &b);
  EXPECT_EQ(TesselEnv_get_value(env, "+!_logger"), &a);
  EXPECT_EQ(TesselEnv_get_value(env, "+\xff"), &b);
  TesselEnv_destroy(env);
}

TEST(TesselEnvTest, OrdinaryKeys) {
  TesselEnv_ptr env = TesselEnv_create();
  EXPECT_EQ(TesselEnv_get_value(env, "k"), nullptr);
  EXPECT_FALSE(TesselEnv_has_value(env, "k"));
  EXPECT_EQ(TesselEnv_remove_value(env, "k"), nullptr);
  EXPECT_EQ(TesselEnv_set_or_replace_value(env, "k", &a), nullptr);
  std::string key = "k"; // another buffer, same text
  EXPECT_EQ(TesselEnv_get_value(env, key.c_str()), &a);
  EXPECT_EQ(TesselEnv_set_or_replace_value(env, "k", &b), &a);
  TesselEnv_set_value(env, "k", nullptr);
  EXPECT_FALSE(TesselEnv_has_value(env, "k")); // a null value counts as absent
  TesselEnv_set_value(env, "k", &a);
  EXPECT_EQ(TesselEnv_remove_value(env, "k"), &a);
  EXPECT_EQ(TesselEnv_get_value(env, "k"), nullptr);
  TesselEnv_destroy(env);
}

TEST(TesselEnvTest, FlagsTellUnsetFromFalse) {
  TesselEnv_ptr env = TesselEnv_create();
  EXPECT_FALSE(TesselEnv_get_flag(env, "f"));
  EXPECT_FALSE(TesselEnv_has_flag(env, "f"));
  // remove_flag returns the value the flag had, and false when it was not set, so has_flag is
  // needed to tell unset from false.
  EXPECT_FALSE(TesselEnv_remove_flag(env, "f"));
  TesselEnv_set_flag(env, "f", false);
  EXPECT_FALSE(TesselEnv_get_flag(env, "f"));
  EXPECT_TRUE(TesselEnv_has_flag(env, "f"));
  TesselEnv_set_flag(env, "f", true);
  EXPECT_TRUE(TesselEnv_get_flag(env, "f"));
  EXPECT_TRUE(TesselEnv_remove_flag(env, "f"));
  EXPECT_FALSE(TesselEnv_get_flag(env, "f"));
  EXPECT_FALSE(TesselEnv_has_flag(env, "f"));
  TesselEnv_destroy(env);
}

TEST(TesselEnvTest, HandledHashesAreSharedAndFreedWithTheEnvironment) {
  TesselEnv_ptr env = TesselEnv_create();
  // The first call creates the table and stores it under the key; a later call returns the same
  // one. The environment owns it, so a caller must not free it.
  hash_ptr h = TesselEnv_get_handled_hash_ptr(env, "memo");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TesselEnv_get_handled_hash_ptr(env, "memo"), h);
  EXPECT_EQ(TesselEnv_get_value(env, "memo"), h);
  insert_assoc(h, reinterpret_cast<node_ptr>(&a), reinterpret_cast<node_ptr>(&b));
  hash_ptr s = TesselEnv_get_handled_hash_ptr(env, "+A_booleanize_hash");
  EXPECT_EQ(TesselEnv_get_value(env, "+A"), s);
  TesselEnv_destroy(env); // frees both tables (checked by the sanitizer build)
}

} // namespace
