// A refused options text leaves the engine's handle as it was: the calls
// after it load, initialise and prove as if it had never been given.
#include "qrx/ic3/api/qrxic3.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The counter starts at x = 0 and adds 1 in each step (0, 1, 2, ...), so x >= 0 holds at the start
// and is kept by every step: property 0 must be proved.
const char* const kCounter =
    "(declare-fun x () Int)(declare-fun xn () Int)(define-fun .sv () Int (! x :next xn))"
    "(define-fun .i () Bool (! (= x 0) :init true))"
    "(define-fun .t () Bool (! (= xn (+ x 1)) :trans true))"
    "(define-fun .p () Bool (! (>= x 0) :invar-property 0))";

TEST(QrxIc3ParseOpts, ARefusedTextLeavesTheHandleAsItWas) {
  // The texts fail in different ways: bytes that form no section, an unknown option under a
  // section that exists, and a section with an empty name. Each gets a fresh handle, so no refusal
  // carries over to the next.
  for (const char* bad : {"=== \xff\xfe -- [[[", "[ic3core]\nno_such_option = 1\n", "[]\n"}) {
    qrx_config c = qrx_create_config();
    qrx_env e = qrx_create_env(c);
    qrx_destroy_config(c);
    qrx_ic3 h = qrx_create_ic3(e);
    EXPECT_EQ(qrx_ic3_parse_opts(h, bad), -1) << bad;
    EXPECT_EQ(qrx_ic3_from_vmtlib(h, kCounter), 0) << bad << ": " << qrx_ic3_last_error_message(h);
    EXPECT_EQ(qrx_ic3_init(h, 0), 0) << bad << ": " << qrx_ic3_last_error_message(h);
    EXPECT_EQ(qrx_ic3_prove(h, 0), QRX_IC3_HOLDS) << bad << ": " << qrx_ic3_last_error_message(h);
    // The handle was created over the environment, so it goes first.
    qrx_destroy_ic3(h);
    qrx_destroy_env(e);
  }
}

TEST(QrxIc3ParseOpts, AnAcceptedTextStillApplies) {
  qrx_config c = qrx_create_config();
  qrx_env e = qrx_create_env(c);
  qrx_destroy_config(c);
  qrx_ic3 h = qrx_create_ic3(e);
  EXPECT_EQ(qrx_ic3_parse_opts(h, "=== bad"), -1);
  // The handle that has just refused a text must take this one, then still load and prove the
  // counter.
  EXPECT_EQ(qrx_ic3_parse_opts(h, "[ic3core]\nuse_ctg = false\n"), 0)
      << qrx_ic3_last_error_message(h);
  EXPECT_EQ(qrx_ic3_from_vmtlib(h, kCounter), 0) << qrx_ic3_last_error_message(h);
  EXPECT_EQ(qrx_ic3_init(h, 0), 0) << qrx_ic3_last_error_message(h);
  EXPECT_EQ(qrx_ic3_prove(h, 0), QRX_IC3_HOLDS) << qrx_ic3_last_error_message(h);
  qrx_destroy_ic3(h);
  qrx_destroy_env(e);
}

} // namespace
