#include "wardex-lite/core/codegen/codegen_c.h"

#include <initializer_list>

void RV_generate_ffi_interface(RV_monitor_ptr, const char* name, FILE* source, FILE* header,
                               size_t input_words) {
  std::fprintf(header, "/* 3. simple API for FFI bindings */\n");
  std::fprintf(header, "#if defined(_WIN32)\n");
  std::fprintf(header, "#   define API __declspec(dllexport)\n");
  std::fprintf(header, "#else\n");
  std::fprintf(header, "#   define API\n");
  std::fprintf(header, "#endif\n\n");
  for (FILE* f : {header, source}) {
    if (f == source) std::fprintf(f, "/* 5. simple API for FFI bindings */\n");
    std::fprintf(f, "API int %s_ffi\n", name);
    std::fprintf(f, "  (long input0,\n");
    for (size_t k = 1; k < input_words; ++k)
      std::fprintf(f, "   long input%zu,\n", k);
    std::fprintf(f, "   int reset,\n");
    std::fprintf(f, f == header ? "   int current_loc);\n" : "   int current_loc)\n");
  }
  std::fprintf(source, "{\n");
  std::fprintf(source, "  long inputs[%zu];\n", input_words);
  std::fprintf(source, "  RV_value verdict;\n");
  std::fprintf(source, "  int location = current_loc, results;\n");
  std::fprintf(source, "\n");
  for (size_t k = 0; k < input_words; ++k)
    std::fprintf(source, "  inputs[%zu] = input%zu;\n", k, k);
  std::fprintf(source, "  verdict = %s_internal(inputs, %zu, (RV_reset)reset, &location);\n", name,
               input_words);
  std::fprintf(source, "  results = (location << %d) | (verdict & 0x7);\n", RV_FFI_VERDICT_BITS);
  std::fprintf(source, "\n");
  std::fprintf(source, "  return results;\n");
  std::fprintf(source, "}\n");
}
