// The solver factory named "quorix": IC3QrxSolver objects made from the
// option manager's solver configurations. The abstraction refiner of the
// provers with implicit abstraction comes from the maker that the
// abstraction package registers here.
//
//   qrx::ic3::IC3SolverFactory* f = qrx::ic3::IC3SolverFactory::get("quorix");
//   qrx::ic3::IC3SatSolver* s = f->new_satsolver(&model, &options, false, true);
#pragma once

#include "qrx/ic3/solver/IC3SolverFactory.h"

namespace qrx::ic3 {

class IC3QrxSolverFactory : public qrx::ic3::IC3SolverFactory {
public:
  using AbsRefinerMaker = SmtAbsRefiner* (*)(SmtAbstractor* abstractor, OptionsManager* options);

  IC3SatSolver* new_satsolver(ModelManager* model, OptionsManager* options, bool ic3_config,
                              bool model_generation) override;
  // Throws qrx::Exception "no abstraction refiner available" until a maker
  // is registered.
  SmtAbsRefiner* new_absrefiner(SmtAbstractor* abstractor, OptionsManager* options) override;
  QuorixOptions* get_solveropts(OptionsManager* options) override;

  // The maker of new_absrefiner from now on (null: none).
  void set_absrefiner_maker(AbsRefinerMaker maker) { absrefiner_maker_ = maker; }

private:
  AbsRefinerMaker absrefiner_maker_ = nullptr; // registered by the abstraction package
};

} // namespace qrx::ic3
