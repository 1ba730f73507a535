// Tests of the solver's exception base: the message built by streaming, the
// type kept through streaming, and copies that stop sharing the text.
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/QNumber.h"

#include <gtest/gtest.h>

namespace {

struct Component {
  struct error : qrx::Exception {
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };
};

TEST(Exception, StreamingKeepsTheNestedType) {
  bool caught_as_own = false;
  try {
    throw Component::error("the number ")
        << qrx::QNumber(-3) / qrx::QNumber(4) << " doesn't fit in " << 7 << " bits";
  } catch (const Component::error& e) {
    caught_as_own = true;
    EXPECT_STREQ(e.what(), "the number -3/4 doesn't fit in 7 bits");
  }
  EXPECT_TRUE(caught_as_own);
  EXPECT_THROW(throw Component::error("x") << 1, qrx::Exception);
  EXPECT_THROW(throw Component::error("x") << 1, std::exception);
}

TEST(Exception, TextGrowsWithStreamingAndCopiesAreIndependent) {
  qrx::Exception e("", false);
  EXPECT_STREQ(e.what(), "");
  e << "abc" << 7;
  EXPECT_EQ(std::string(e.what()), "abc7");
  EXPECT_EQ(std::string(e.what()), e.get_message());
  qrx::Exception copy(e);
  e << "more";
  copy << "!";
  EXPECT_EQ(e.get_message(), "abc7more");
  EXPECT_EQ(copy.get_message(), "abc7!");
}

} // namespace
