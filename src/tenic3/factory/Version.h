// The library's version banner: version, build date and time, compiler,
// word size and the registered SAT solvers.
//
//   tenic3::get_version();
//   // "tenic3 version <UNKNOWN> (Dec 18 2026 04:12:01, clang/LLVM 16.0,
//   //  64-bit), with solvers: minisat, minisat-core"  (one line)
#pragma once

#include <string>

namespace tenic3 {

std::string get_version();

} // namespace tenic3
