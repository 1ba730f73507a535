// RLive over IC3 with implicit abstraction on systems of integer arrays
// read and written at products of state variables and inputs. The IC3
// queries that want no theory model still confirm the non-linear check's
// model against the input: the arrays then take that check's values, and
// the proof answers where it used to stop with the model unconfirmed. The
// verdicts are known by construction.
#include "qrx_ic3/capi_handle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// c steps 0, 1, 2, 3, 0, ... and writes c at c * c.
const char* const kSquares =
    "(declare-fun c () Int) (declare-fun cn () Int)\n"
    "(declare-fun a () (Array Int Int)) (declare-fun an () (Array Int Int))\n"
    "(define-fun .sv0 () Int (! c :next cn))\n"
    "(define-fun .sv1 () (Array Int Int) (! a :next an))\n"
    "(define-fun .init () Bool (! (= c 0) :init true))\n"
    "(define-fun .trans () Bool (! (and (= cn (ite (= c 3) 0 (+ c 1)))\n"
    "  (= an (store a (* c c) c))) :trans true))\n";

// x and y are chosen in [0, 5] at each step, and x + y is written at x * y:
// cell 6 only ever holds 0 or 5 (2 * 3 and 3 * 2).
const char* const kProducts =
    "(declare-fun x () Int) (declare-fun xn () Int)\n"
    "(declare-fun y () Int) (declare-fun yn () Int)\n"
    "(declare-fun a () (Array Int Int)) (declare-fun an () (Array Int Int))\n"
    "(define-fun .sv0 () Int (! x :next xn))\n"
    "(define-fun .sv1 () Int (! y :next yn))\n"
    "(define-fun .sv2 () (Array Int Int) (! a :next an))\n"
    "(define-fun .init () Bool (! (and (= x 0) (= y 0) (= (select a 6) 0)) :init true))\n"
    "(define-fun .trans () Bool (! (and (<= 0 xn 5) (<= 0 yn 5)\n"
    "  (= an (store a (* x y) (+ x y)))) :trans true))\n";

struct Case {
  const char* system;
  const char* property; // eventually always
  int verdict;
};

TEST(RLiveNonLinearArrays, VerdictsOfArraysAtProducts) {
  const Case cases[] = {
      // From the second round on, cell 4 holds 2 whenever c is 2.
      {kSquares, "(not (= (select a (* c c)) 2))", QRX_IC3_VIOLATED},
      // x + y = 6 and x * y = 6 have no integer solution.
      {kProducts, "(not (= (select a 6) 6))", QRX_IC3_HOLDS},
      // 2 * 3 can be written at every step.
      {kProducts, "(not (= (select a 6) 5))", QRX_IC3_VIOLATED},
  };
  for (const Case& c : cases) {
    const std::string vmt = std::string(c.system) + "(define-fun .p0 () Bool (! " + c.property +
                            " :live-property 0))\n";
    SCOPED_TRACE(vmt);
    qrx_ic3_test::CapiHandle h;
    ASSERT_EQ(qrx_ic3_from_vmtlib(h.h, vmt.c_str()), 0) << qrx_ic3_last_error_message(h.h);
    ASSERT_EQ(qrx_ic3_parse_opts(h.h, "[live]\nmode = 4\n"), 0);
    ASSERT_EQ(qrx_ic3_init(h.h, QRX_IC3_MODE_IC3_IA), 0) << qrx_ic3_last_error_message(h.h);
    const int r = qrx_ic3_prove(h.h, 0);
    EXPECT_EQ(r, c.verdict) << qrx_ic3_last_error_message(h.h);
  }
}

} // namespace
