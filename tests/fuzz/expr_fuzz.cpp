// Fuzz target of the expression readers: the first byte of the input picks
// the reader (simple expression, next expression, type, identifier, or a
// parameter-synthesis problem read as synth_param -p reads it: after the
// prefix "PARSYNTH " and up to ";\n"), the rest (up to the first NUL byte)
// is the text.
#include "fuzz_support.h"

#include "tessel/core/parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TesselEnv_ptr env = fuzz::env();
  const uint8_t reader = data[0] % 5;
  const std::string expr = fuzz::text(data + 1, size - 1);
  fuzz::guarded([&] {
    node_ptr result = Nil;
    switch (reader) {
    case 0:
      Parser_ReadSimpExprFromString(env, expr.c_str(), &result);
      break;
    case 1:
      Parser_ReadNextExprFromString(env, expr.c_str(), &result);
      break;
    case 2:
      Parser_ReadTypeFromString(env, expr.c_str(), &result);
      break;
    case 3:
      Parser_ReadIdentifierExprFromString(env, expr.c_str(), &result);
      break;
    default: {
      const char* words[] = {"", expr.c_str()};
      Parser_ReadCmdFromString(env, 2, words, "PARSYNTH ", ";\n", &result);
      break;
    }
    }
  });
  fuzz::reset();
  return 0;
}
