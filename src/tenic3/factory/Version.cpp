#include "tenic3/factory/Version.h"

#include "tenic3/sat/SatSolver.h"

#include <string>

namespace tenic3 {

namespace {

#ifndef TENIC3_VERSION_ID
#define TENIC3_VERSION_ID "000000000000"
#endif

#define TENIC3_STR2(x) #x
#define TENIC3_STR(x) TENIC3_STR2(x)

// The compiler this file was built with: clang as its major.minor version,
// any other compiler by its name before the version, so that the banner
// never credits a compiler that was not used.
#if defined(__clang__)
constexpr const char* kCompiler = TENIC3_STR(__clang_major__) "." TENIC3_STR(__clang_minor__);
#elif defined(__GNUC__)
constexpr const char* kCompiler = "GCC " TENIC3_STR(__GNUC__) "." TENIC3_STR(__GNUC_MINOR__);
#else
constexpr const char* kCompiler = "unknown compiler";
#endif

} // namespace

const char* get_version_id() {
  return TENIC3_VERSION_ID;
}

std::string get_version() {
  std::string text = "tenic3 version ";
  text += get_version_id();
  text += " (";
  text += __DATE__ " " __TIME__;
  text += ", clang/LLVM ";
  text += kCompiler;
  text += ", ";
  text += std::to_string(sizeof(void*) * 8);
  text += "-bit)";
  text += ", with solvers: ";
  const std::vector<std::string> names = SatSolverFactory::getnames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return text;
}

} // namespace tenic3
