// Cube widening by interpolation: a solver holding the transition relation
// in a group of its own refutes a blocked cube's next-state form against a
// frame and brings the interpolant back to a cube over state variables; a
// second solver, over the initial formula alone, separates a cube from the
// initial states.
#include "qrx/ic3/smt/SmtGeneralizer.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/smt/SmtCube.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/TerminationTest.h"

namespace qrx::ic3 {

// The transition relation goes in before any backtrack point is pushed, so it outlives each
// end_compute and is asserted only once.
SmtGeneralizer::SmtGeneralizer(ModelManager* model, OptionsManager* opts)
    : model(model), opts(opts), trans(model->get_trans()), init(model->get_init()) {
  opts->quorixopts(OptionsManager::ITPGEN)->config.copy_to(&config);
  // McMillan's interpolation system: the interpolant is implied by the
  // query cube alone.
  config.dpll.interpolation_mode = 0;
  env = new Environment(&config, model->get_term_manager(), true);
  opts->watch(env);
  trans_group = env->new_interpolation_group();
  env->set_interpolation_group(trans_group);
  env->assert_formula(trans);
}

SmtGeneralizer::~SmtGeneralizer() {
  delete init_env;
  delete env;
}

// Call it outside begin_compute and end_compute: the pop would take trans_part back out of the
// solver while init stayed strengthened. The second solver picks up the new init at its next
// separation.
void SmtGeneralizer::add_constraints(const Term_* init_part, const Term_* trans_part) {
  init = model->get_term_manager()->make_and(init, init_part);
  env->set_interpolation_group(trans_group);
  env->assert_formula(trans_part);
}

// The frame must be asserted between this call and compute: refute switches to a new group, and a
// frame formula added after that would count as part of the cube's side of the interpolant.
void SmtGeneralizer::begin_compute() {
  env->push_backtrack_point();
  query_group = env->new_interpolation_group();
  env->set_interpolation_group(query_group);
}

void SmtGeneralizer::add_init() {
  env->assert_formula(init);
}

void SmtGeneralizer::add_frame_cube(const Cube& c) {
  env->assert_formula(cube2term(c, true, false));
}

// For the literals p and not q, negate gives not (p and not q), the blocking clause. An empty cube
// gives true, or false when negated.
const Term_* SmtGeneralizer::cube2term(const Cube& c, bool negate, bool next) {
  TermManager& tm = *model->get_term_manager();
  const Term_* res = tm.get_true_term();
  for (TheoryLit l : c) {
    const Term_* a = next ? model->next(l.atom()) : l.atom();
    res = tm.make_and(res, literal_term(tm, TheoryLit(a, l.negated())));
  }
  return negate ? tm.make_not(res) : res;
}

// Use out only on true: a failed conversion can leave it cleared or partly filled.
bool SmtGeneralizer::compute(const Cube& c, Cube& out) {
  if (!opts->ic3smt.generalizer.cubegen_use_itp || c.empty()) return false;
  const Term_* itp = nullptr;
  if (!refute(cube2term(c, false, true), &itp) || itp == nullptr) return false;
  return term2cube(itp, true, out);
}

// A check result of 0 means refuted, 1 satisfiable, and others undecided. f stays asserted until
// the enclosing backtrack point is popped, so a second call before that is checked together with
// the first f.
bool SmtGeneralizer::refute(const Term_* f, const Term_** itp) {
  if (itp != nullptr) *itp = nullptr;
  const int g = env->new_interpolation_group();
  env->set_interpolation_group(g);
  env->assert_formula(f);
  const int r = env->check();
  if (r != 0) {
    if (r != 1) left_undecided = true;
    return false;
  }
  if (itp == nullptr) return true;
  try {
    *itp = env->get_interpolant({g});
  } catch (const TerminationTest::terminated&) {
    throw;
  } catch (const Exception&) {
    *itp = nullptr;
  }
  // The refutation holds even without an interpolant, so compute tests the pointer separately.
  return true;
}

bool SmtGeneralizer::term2cube(const Term_* t, bool to_current, Cube& out) {
  out.clear();
  return conj_to_cube(*model, t, to_current, out);
}

void SmtGeneralizer::end_compute() {
  env->pop_backtrack_point();
}

bool SmtGeneralizer::separate_from_init(const Cube& c, Cube& out) {
  if (c.empty()) return false;
  if (init_env == nullptr) {
    init_env = new Environment(&config, model->get_term_manager(), true);
    opts->watch(init_env);
    init_group = init_env->new_interpolation_group();
    init_env->set_interpolation_group(init_group);
    init_env->assert_formula(init);
    init_asserted = init;
  } else if (init_asserted != init) {
    // The new init is a conjunction containing the old one, so adding it on top is enough. This
    // comes before the push, or the pop would remove it while init_asserted still claimed it was
    // there.
    init_env->set_interpolation_group(init_group);
    init_env->assert_formula(init);
    init_asserted = init;
  }
  init_env->push_backtrack_point();
  // Pops on every exit, a rethrown termination included.
  const ScopeExit pop([this] { init_env->pop_backtrack_point(); });
  const int g = init_env->new_interpolation_group();
  init_env->set_interpolation_group(g);
  init_env->assert_formula(cube2term(c, false, false));
  const int r = init_env->check();
  if (r != 0) {
    if (r != 1) left_undecided = true;
    return false;
  }
  const Term_* itp = nullptr;
  try {
    itp = init_env->get_interpolant({g});
  } catch (const TerminationTest::terminated&) {
    throw;
  } catch (const Exception&) {
    return false;
  }
  // The query used current-state variables, so no mapping back is needed.
  return itp != nullptr && term2cube(itp, false, out);
}

} // namespace qrx::ic3
