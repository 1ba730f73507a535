// A started framework with a model read and built, and the text of a model
// written by one of the simplifiers.
#pragma once

#include "../../compile/caldra_env_fixture.h"

#include "caldra/core/simp/fsm/ModelSimplifierExpr.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"

#include <cstdio>
#include <functional>
#include <string>

class SimpFsmTest : public CaldraEnvTest {
public:
  // Reads and builds the model ("go").
  void build(const std::string& model) { ASSERT_EQ(run(model, "go"), 0) << printed(); }
  SexpFsm_ptr fsm() { return TesselEnv_sexp_fsm(env); }

  // What the writer puts in a file.
  static std::string written(const std::function<void(FILE*)>& write) {
    FILE* f = std::tmpfile();
    write(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;)
      s += static_cast<char>(c);
    std::fclose(f);
    return s;
  }
  struct ExprOptions {
    bool defines = true;
    bool inlining = true;
    bool rewriting = false;
  };
  // The model simplified by the expression-based simplifier and written.
  std::string simplify_expr(const ExprOptions& o) {
    ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(fsm());
    if (!o.defines) ModelSimplifierExpr_disable_defines(ms);
    if (!o.inlining) ModelSimplifierExpr_disable_defines_inlining(ms);
    if (o.rewriting) ModelSimplifierExpr_enable_property_rewriting(ms);
    ModelSimplifierExpr_prepare(ms);
    ModelSimplifierExpr_simplify_model(ms);
    std::string text =
        written([&](FILE* f) { EXPECT_EQ(ModelSimplifierExpr_write_simplified_model(ms, f), 0); });
    ModelSimplifierExpr_clean(ms);
    ModelSimplifierExpr_destroy(ms);
    return text;
  }
};
