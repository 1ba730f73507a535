// libwardex's C face called out of order and with null texts: each call
// gives its failure value (1, -1 or null) instead of ending the process,
// and never reads a model from standard input. Each case runs in a child
// process of its own, on a tool started as a generated program starts it.
#include "wardex/libwardex/started_tool.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace capi;

char* key(const char* k) {
  return const_cast<char*>(k);
}

const char* const kModel = "MODULE main VAR x : 0..3; b : boolean;\nASSIGN init(x) := 0;\n";

int read_and_flatten(void* env) {
  return Parser_read_model_from_string(env, "m", kModel) + CompileFlatten_flatten_smv(env, 1);
}

struct Case {
  const char* name;
  std::function<bool(void*)> holds; // the call gave its failure value (in order: its success)
};

const std::vector<Case> kCases = {
    {"encode before a read",
     [](void* env) { return Compile_encode_variables(env, nullptr, 0) == 1; }},
    {"encode with an order file before a read",
     [](void* env) { return Compile_encode_variables(env, key("/nonexistent/order"), 0) == 1; }},
    {"flat model before a read", [](void* env) { return Compile_create_flat_model(env) == 1; }},
    {"build before a read", [](void* env) { return Compile_build_model(env, -1) == 1; }},
    {"build before the encoding",
     [](void* env) {
       return read_and_flatten(env) == 0 && Compile_create_flat_model(env) == 0 &&
              Compile_build_model(env, -1) == 1;
     }},
    {"encode twice",
     [](void* env) {
       return read_and_flatten(env) == 0 && Compile_encode_variables(env, nullptr, 0) == 0 &&
              Compile_encode_variables(env, nullptr, 0) == 1;
     }},
    {"null model text",
     [](void* env) { return Parser_read_model_from_string(env, "m", nullptr) == 1; }},
    {"null model name",
     [](void* env) { return Parser_read_model_from_string(env, nullptr, kModel) == 1; }},
    {"read with no file named", [](void* env) { return Parser_read_model(env, nullptr) == 1; }},
    {"go with no model", [](void* env) { return Quorix_go(env, 0) == 1; }},
    {"null identifier text",
     [](void* env) {
       void* result = nullptr;
       return Parser_ReadIdentifierExprFromString(env, nullptr, &result) == 1;
     }},
    {"null expression text",
     [](void* env) {
       return read_and_flatten(env) == 0 &&
              Compile_compile_simpwff_from_string(
                  env, TesselEnv_get_value(env, key("+`_symb_table")), nullptr) == nullptr;
     }},
    {"null list of properties",
     [](void* env) {
       return RV_build_monitor_from_props(env, nullptr, 0, nullptr, nullptr) == nullptr;
     }},
    // In order, the steps still work.
    {"the pipeline in order",
     [](void* env) {
       return (read_and_flatten(env) == 0 && Compile_create_flat_model(env) == 0 &&
               Compile_encode_variables(env, nullptr, 0) == 0 && Compile_build_model(env, -1) == 0);
     }},
};

} // namespace

int main() {
  int failed = 0;
  for (const Case& c : kCases) {
    const std::string how = run_in_child(c.holds, false);
    if (!how.empty()) {
      std::printf("FAILED: %s (%s)\n", c.name, how.c_str());
      ++failed;
    }
  }
  std::printf("%zu cases, %d failed\n", kCases.size(), failed);
  return failed == 0 ? 0 : 1;
}
