// The version banner.
#include "tenic3/factory/Version.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(Version, Banner) {
  const std::string v = tenic3::get_version();
  // Date and time of the build; the compiler is whichever built the library.
  const std::regex shape("tenic3 version [0-9a-f]{12} \\([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} "
                         "[0-9]{2}:[0-9]{2}:[0-9]{2}, clang/LLVM [^,]*[0-9]+\\.[0-9]+, "
                         "64-bit\\), with solvers: minisat, minisat-core");
  EXPECT_TRUE(std::regex_match(v, shape)) << v;
  EXPECT_EQ(v.substr(15, 12), tenic3::get_version_id()) << v;
}

} // namespace
