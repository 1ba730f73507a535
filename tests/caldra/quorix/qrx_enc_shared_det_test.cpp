// Several SMT encoders over one BDD encoding share the booleaniser's memo,
// so an encoder may meet the determinisation variables that another one's
// booleanisation declared. Every encoder answers the bounded reachability
// of a nondeterministic finite model as the BDD images do, also after the
// encoder that declared the variables is gone.
#include "qrx_bmc_fixture.h"

#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/fsm/bdd/BddFsm.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// b is chosen freely at each step (false after x = 3), x steps up when b
// holds and wraps at 3, e is chosen freely except that it is lo while x is 0.
const char* const NONDET = "MODULE main\n"
                           "VAR x : 0..3; b : boolean; e : {lo, mid, hi};\n"
                           "ASSIGN init(x) := 0; init(e) := lo;\n"
                           "next(b) := case x = 3 : FALSE; TRUE : {TRUE, FALSE}; esac;\n"
                           "next(x) := case x = 3 : 0; b : x + 1; TRUE : x; esac;\n"
                           "next(e) := case next(x) = 0 : lo; TRUE : {mid, hi}; esac;\n";

class QrxEncSharedDetTest : public QrxBmcTest {
protected:
  // Whether some state at exactly step k satisfies the predicate, by the
  // BDD images from the initial states.
  bool bdd_reaches(int k, const std::string& pred) {
    BddFsm_ptr fsm = TesselEnv_bdd_fsm(env);
    DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
    BddHeld states(dd, BddFsm_get_init(fsm));
    for (int i = 0; i < k; ++i)
      states.reset(BddFsm_get_forward_image(fsm, states));
    BddHeld p(dd, BddEnc_expr_to_bdd(bdd(), expr(pred), Nil));
    return bdd_intersected(dd, states, p);
  }
  // The same question to the SMT encoder over the unrolled model.
  bool smt_reaches(QrxEnc_ptr enc, int k, const std::string& pred) {
    node_ptr path = QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm(), k);
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, ExprMgr_and(em(), path, at(expr(pred), k)));
    const bool sat = QrxEnc_solve(enc) == 1;
    QrxEnc_pop_backtrack_point(enc);
    return sat;
  }
  void expect_as_bdd(QrxEnc_ptr enc, int from, int to, const char* who) {
    const char* preds[] = {
        "x = 0",  "x = 1", "x = 2",           "x = 3",     "e = lo",
        "e = hi", "b",     "x = 0 & e != lo", "x = 3 & b", "x = 2 & !b & e = mid"};
    for (int k = from; k <= to; ++k)
      for (const char* p : preds)
        EXPECT_EQ(smt_reaches(enc, k, p), bdd_reaches(k, p)) << who << " k=" << k << " " << p;
  }
  void forget(QrxEnc_ptr enc) {
    encoders.erase(std::remove(encoders.begin(), encoders.end(), enc), encoders.end());
    QrxEnc_destroy(enc);
  }
};

TEST_F(QrxEncSharedDetTest, SecondEncoderMeetsTheDeterminisationVariablesOfTheFirst) {
  model(NONDET, true);
  // The first encoder booleanises the nondeterministic assignments; the
  // others, one of them the encoder of an SMT BMC check, find the memoised
  // Boolean forms over its determinisation variables.
  QrxEnc_ptr first = make();
  expect_as_bdd(first, 0, 3, "first");
  QrxEnc_ptr check = bmc_enc();
  expect_as_bdd(check, 0, 3, "check");
  QrxEnc_ptr other = make();
  expect_as_bdd(other, 0, 2, "other");

  // With the first encoder gone its variables leave the symbol table; the
  // others go on to bounds that need new time steps.
  forget(first);
  expect_as_bdd(check, 3, 5, "check after");
  expect_as_bdd(other, 2, 4, "other after");
}

} // namespace
