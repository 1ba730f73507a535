// Deep models simplify without deep recursion: a spine of 20000 INVAR
// equalities on a 64 KiB stack and a spine of 20000 assignments on a 32 KiB
// stack, which a walk recursing once per conjunct would overflow.
#include "simp_fsm_fixture.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

namespace {

// Runs fn on a thread with a stack of the given size and waits for it.
void on_small_stack(std::size_t bytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

constexpr int kDepth = 20000;

using DeepModelsTest = SimpFsmTest;

TEST_F(DeepModelsTest, ASpineOfInvarEqualities) {
  std::string m = "MODULE main\nVAR x : 0..7; y : 0..7; z : 0..7;\n"
                  "ASSIGN init(y) := 0; next(y) := (y + 1) mod 8;\nINVAR z = x + 0\n";
  for (int i = 0; i < kDepth; ++i) {
    m += "INVAR (x + " + std::to_string(i) + ") mod 8 = (y + " + std::to_string(i) + ") mod 8\n";
  }
  ASSERT_EQ(run(m, "flatten_hierarchy; build_flat_model"), 0) << printed();
  std::string described;
  std::string assign;
  on_small_stack(64 * 1024, [&] {
    simplify_expr({}, &described);
    assign = simplify_assign(true, true);
  });
  EXPECT_NE(described.find("DEFINE z := x\n"), std::string::npos);
  EXPECT_NE(assign.find("(x + " + std::to_string(kDepth - 1) + ") mod 8 = (y + " +
                        std::to_string(kDepth - 1) + ") mod 8"),
            std::string::npos);
}

// INVAR equalities that define each variable through the others: the loop
// removal must keep no cycle (the substitution memo once hid one, and the
// inliner then substituted without end until the stack overflowed), and the
// written model's defines, shared sub-expressions, are flattened once each.
TEST_F(DeepModelsTest, InvarEqualitiesFeedingBackIntoEachOther) {
  constexpr int n = 300;
  std::string m = "MODULE main\nVAR\n";
  for (int i = 0; i < n; ++i)
    m += "x" + std::to_string(i) + " : 0..7;\n";
  for (int i = 0; i < n; ++i) {
    m += "INVAR x" + std::to_string(i) + " = (x" + std::to_string((i + 1) % n) + " + x" +
         std::to_string((i + 7) % n) + ") mod 8\n";
  }
  m += "INVARSPEC x0 < 8\n";
  ASSERT_EQ(run(m, "flatten_hierarchy; build_flat_model"), 0) << printed();
  // The defines' bodies share sub-expressions: as trees they would be
  // exponential, so only the written model (which names them) is read.
  std::string written;
  on_small_stack(256 * 1024, [&] { written = simplify_expr({}); });
  // Some variables become defines, the others stay, and every variable is
  // still declared or defined.
  for (int i = 0; i < n; ++i) {
    const std::string x = "\nx" + std::to_string(i) + " :";
    EXPECT_NE(written.find(x), std::string::npos) << x;
  }
  EXPECT_NE(written.find(" := __expr"), std::string::npos);
  EXPECT_LT(written.size(), 200000u);
}

TEST_F(DeepModelsTest, ASpineOfAssignments) {
  std::string m = "MODULE main\nVAR\n";
  constexpr int n = kDepth;
  for (int i = 0; i < n; ++i)
    m += "u" + std::to_string(i) + " : boolean;\n";
  m += "ASSIGN\n";
  for (int i = 0; i < n; ++i) {
    m += "next(u" + std::to_string(i) + ") := !u" + std::to_string(i) + ";\n";
  }
  ASSERT_EQ(run(m, "flatten_hierarchy; build_flat_model"), 0) << printed();
  node_ptr last = Nil;
  on_small_stack(32 * 1024, [&] {
    ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(fsm());
    ModelSimplifierExpr_prepare(ms);
    ModelSimplifierExpr_simplify_model(ms);
    last = FlatHierarchy_lookup_assign(
        ModelSimplifierExpr_get_simplified_hierarchy(ms),
        NodeMgr_find_node(nm(), NEXT, flat("u" + std::to_string(n - 1)), Nil));
    ModelSimplifierExpr_clean(ms);
    ModelSimplifierExpr_destroy(ms);
  });
  ASSERT_NE(last, Nil);
  EXPECT_EQ(wff(last), "!u" + std::to_string(n - 1));
}

} // namespace
