// SMT IC3: the SMT modules, linked to the initialiser's atom set, handed to
// the core.
#include "qrx/ic3/smt/IC3Smt.h"

namespace qrx::ic3 {

IC3SmtModuleSet::IC3SmtModuleSet(OptionsManager* opts)
    : factory(IC3SolverFactory::get(opts)), initializer(factory, false),
      model_extractor(&initializer), model_generalizer(&initializer),
      cube_generalizer(opts->ic3smt.generalizer.cubegen_use_itp, &initializer),
      cex_handler(factory), cube_blocker(opts->ic3smt.cube_semsub),
      live_handler(&initializer, &cex_handler, &model_generalizer, &cube_generalizer) {}

IC3Smt::IC3Smt(Logger* logger, ModelManager* model, OptionsManager* opts)
    : IC3SmtModuleSet(opts),
      IC3CoreProver(logger, model, opts, modules_of<IC3SmtModuleSet>(*this)) {
  // The SMT modules leave the transition relation as it is. Only with the
  // interpolating generaliser (the default): without it the frames hold
  // whole preimages, and skipped pushes sent a diverging search of the
  // differential tests into ever larger cubes within one frame instead of
  // on to the frame bound.
  core.skip_known_pushes = opts->ic3smt.generalizer.cubegen_use_itp;
  core.state.use_init_values = true;
}

void add_smt_stats(Prover::Stats& s, const IC3SmtCubeGeneralizer& cube_generalizer,
                   const IC3SmtModelGeneralizer& model_generalizer) {
  add_stat(s, "num_smt_generalizations",
           static_cast<unsigned long>(cube_generalizer.num_generalizations));
  add_stat(s, "smt_generalization_time", cube_generalizer.generalization_time);
  add_stat(s, "num_smt_preimages", static_cast<unsigned long>(model_generalizer.num_preimages));
  add_stat(s, "smt_preimage_time", model_generalizer.preimage_time);
}

Prover::Stats IC3Smt::get_stats() {
  Stats s = core.get_stats();
  add_smt_stats(s, cube_generalizer, model_generalizer);
  return s;
}

} // namespace qrx::ic3
