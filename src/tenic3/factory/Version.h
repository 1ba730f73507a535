// The library's version banner: version, build date and time, compiler,
// word size and the registered SAT solvers; the version is the source
// revision the build was configured from (its first 12 hexadecimal digits).
//
//   tenic3::get_version();
//   // "tenic3 version 3edc54fc1a2b (Dec 18 2026 04:12:01, clang/LLVM 16.0,
//   //  64-bit), with solvers: minisat, minisat-core"  (one line)
//   tenic3::get_version_id();   // "3edc54fc1a2b", static storage
#pragma once

#include <string>

namespace tenic3 {

std::string get_version();
const char* get_version_id();

} // namespace tenic3
