// Implicit abstraction (mode 1) on non-linear integer systems whose
// properties are violated (BMC finds the lassos), where the refinement's
// interpolation once stopped on its own failures: an integer equality
// split it could not split, a split part that was no refutation, and
// products of integers built as rational terms inside integer sums. A
// refutation that cannot be interpolated falls back to a refinement that
// needs none, so each run ends violated or undecided, never holds, and
// its reason names no type of the implementation.
#include "qrx_ic3/capi_handle.h"
#include "support/tests_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string fixture(const char* name) {
  const std::filesystem::path path =
      std::filesystem::path(WARDEX_TESTS_DIR) / "fixtures/ic3" / name;
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(QrxIc3InterpolationFallback, ViolatedPropertiesNeverHoldAndFailuresNameNoInternalType) {
  // A mangled class name ("N3qrx2la14LaEqSplitLemmaE") or a qualified one.
  const std::regex internal_type("N[0-9]+qrx[0-9A-Za-z_]*E|qrx::|la::|laz::");
  for (const char* name : {"ia_live_equality_split_lemma.vmt", "ia_live_split_not_refutation.vmt",
                           "ia_live_rational_product.vmt", "ia_invar_integer_product_args.vmt"}) {
    SCOPED_TRACE(name);
    const std::string text = fixture(name);
    qrx_ic3_test::CapiHandle c;
    ASSERT_EQ(qrx_ic3_from_vmtlib(c.h, text.c_str()), 0) << qrx_ic3_last_error_message(c.h);
    // The linearisation's own limit keeps each run short.
    ASSERT_EQ(qrx_ic3_setopt(c.h, "linearization.refine_max_lemmas", "300"), 0);
    ASSERT_EQ(qrx_ic3_init(c.h, 1), 0) << qrx_ic3_last_error_message(c.h);
    const int result = qrx_ic3_prove(c.h, 0);
    const std::string reason = qrx_ic3_last_error_message(c.h);
    EXPECT_NE(result, QRX_IC3_HOLDS);
    if (result != QRX_IC3_VIOLATED) {
      EXPECT_FALSE(reason.empty());
      EXPECT_FALSE(std::regex_search(reason, internal_type)) << reason;
    }
  }
}

} // namespace
