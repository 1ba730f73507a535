// A non-linear system with its linearisation and a refiner over it, for
// the tests of the linearisation layer.
//
//   LinRig r(false);
//   const Term_* x = r.state("x"), *y = r.state("y");
//   r.finish(init, trans, prop);
//   r.linearize();                  // r.abstractor, r.lin, r.refiner ready
#pragma once

#include "qrx/ic3/linearize/LinearizationRefiner.h"
#include "qrx_ic3/smt/lin_families.h"

#include <memory>

namespace qrx_ic3_test {

struct LinRig : LinSystem {
  explicit LinRig(bool reals) : LinSystem(reals) {}

  void linearize() {
    abstractor = std::make_unique<qrx::ic3::LinearizationAbstractor>(&logger, &model, &opts);
    abstractor->init(model.properties()[0].term);
    lin.init(*abstractor->lin_ts);
    refiner =
        std::make_unique<qrx::ic3::LinearizationRefiner>(&logger, abstractor.get(), &lin, &opts);
    refiner->init();
  }
  // The abstract product of a and b: integer for two integer factors.
  const Term_* fmul(const Term_* a, const Term_* b) {
    return tm.make_term(abstractor->nra.fmul_of(a, b), {a, b});
  }
  // A literal over the linearised vocabulary.
  qrx::TheoryLit lit(const Term_* atom, bool negated = false) { return {atom, negated}; }

  qrx::Logger logger;
  qrx::ic3::OptionsManager opts;
  std::unique_ptr<qrx::ic3::LinearizationAbstractor> abstractor;
  qrx::ic3::ModelManager lin{&tm};
  std::unique_ptr<qrx::ic3::LinearizationRefiner> refiner;
};

} // namespace qrx_ic3_test
