// The preimage of a cube for SMT IC3: the inputs and next-state variables of
// one concrete step eliminated by model-based virtual term substitution, by
// Fourier-Motzkin projection of one all-SAT model under a pivot limit, or
// not at all (the model's state), in a private solver made on first use.
#include "qrx/ic3/smt/SmtPreimage.h"

#include "qrx/dpll/AllSat.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/env/Environment.h"
#include "qrx/existelim/ExistElim.h"
#include "qrx/existelim/FMElim.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/smt/SmtCube.h"
#include "qrx/infrastructure/TerminationTest.h"

#include <algorithm>

namespace qrx::ic3 {

namespace {

// Stops a projection once its simplex has made more pivots than the limit.
class FMElimTerminationTest : public TerminationTest {
public:
  FMElimTerminationTest(const existelim::FMElim* fm, std::uint64_t limit)
      : fm_(fm), limit_(limit) {}
  void operator()() const override {
    if (fm_->get_current_solver() == nullptr) return;
    if (limit_ < static_cast<std::uint64_t>(fm_->get_current_pivot_count())) {
      fired_ = true;
      throw terminated();
    }
  }
  bool fired() const { return fired_; }

private:
  const existelim::FMElim* fm_;
  std::uint64_t limit_;
  mutable bool fired_ = false;
};

// Projects the first all-SAT model and ends the enumeration. A model with
// a disequality over an eliminated variable is not projected: the
// projection would leave the disequality out and be weaker than the
// preimage.
class ApproxPreimageHook : public AllSatModelFoundHook {
public:
  ApproxPreimageHook(TermManager& tm, existelim::FMElim* fm) : tm_(tm), fm_(fm) {}
  bool operator()(const std::vector<TheoryLit>& m) const override {
    ++models_;
    success_ = false;
    if (models_ > max_models_) return false;
    for (TheoryLit l : m)
      if (l.negated() && tm_.is_equality(l.atom()->get_symbol()) && fm_->has_vars_to_eliminate(l))
        return false;
    try {
      (*fm_)(m, result_);
    } catch (const TerminationTest::terminated&) {
      return true;
    }
    success_ = true;
    return false;
  }
  bool success() const { return success_; }
  const std::vector<TheoryLit>& result() const { return result_; }

private:
  TermManager& tm_;
  existelim::FMElim* fm_;
  mutable std::vector<TheoryLit> result_;
  mutable bool success_ = false;
  mutable std::uint64_t models_ = 0;
  std::uint64_t max_models_ = 1;
};

// A backtrack point of the environment for one scope.
struct BacktrackScope {
  explicit BacktrackScope(Environment* env) : env(env) { env->push_backtrack_point(); }
  ~BacktrackScope() { env->pop_backtrack_point(); }
  Environment* env;
};

} // namespace

SmtPreimage::SmtPreimage(ModelManager* model, OptionsManager* opts)
    : model(model), opts(opts), has_int((model->get_features() & FEATURE_INT) != 0) {}

SmtPreimage::~SmtPreimage() {
  delete env;
}

void SmtPreimage::initialize() {
  opts->quorixopts(OptionsManager::QELIM)->config.copy_to(&config);
  env = new Environment(&config, model->get_term_manager(), true);
  opts->watch(env);
  elim_cache = std::make_unique<existelim::ExistElimModelCache>(*model->get_term_manager());
}

void SmtPreimage::update_vars_to_elim() {
  // The model's variable lists only grow.
  if (model->inputs().size() == known_inputs && model->statevars().size() == known_statevars)
    return;
  known_inputs = model->inputs().size();
  known_statevars = model->statevars().size();
  vars_to_elim = model->inputs();
  for (const Term_* v : model->statevars())
    vars_to_elim.push_back(model->next(v));
  std::sort(vars_to_elim.begin(), vars_to_elim.end(),
            [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
}

void SmtPreimage::operator()(const Cube& s, const Cube& t, const Cube& u, Cube& out) {
  if (env == nullptr) initialize();
  update_vars_to_elim();
  const SmtPreimageOptions& o = opts->ic3smt.preimage;
  if (o.preimage_use_qelim && (o.preimage_use_vts || has_int)) {
    compute_vts(s, t, u, out);
    return;
  }
  BacktrackScope scope(env);
  compute_fm(s, t, u, out);
}

const Term_* SmtPreimage::cube2term(const Cube& c, bool split) {
  TermManager& tm = *model->get_term_manager();
  const Term_* res = tm.get_true_term();
  for (TheoryLit l : c) {
    const Term_* a = l.atom();
    const Term_* lt = nullptr;
    if (split && l.negated() && tm.is_equality(a->get_symbol())) {
      const Term_* x = a->get_child(0);
      const Term_* y = a->get_child(1);
      lt = tm.make_or(tm.make_not(tm.make_leq(x, y)), tm.make_not(tm.make_leq(y, x)));
    } else {
      lt = literal_term(tm, l);
    }
    res = tm.make_and(res, lt);
  }
  return res;
}

void SmtPreimage::get_model_map(TermMap& map, bool with_state) {
  if (with_state)
    for (const Term_* v : model->statevars())
      map[v] = env->get_model_value(v);
  for (const Term_* v : vars_to_elim)
    map[v] = env->get_model_value(v);
}

void SmtPreimage::collect_vars_in_disequalities(const Cube& c, std::vector<const Term_*>& vars) {
  TermManager& tm = *model->get_term_manager();
  for (TheoryLit l : c) {
    if (!l.negated() || !tm.is_equality(l.atom()->get_symbol())) continue;
    const std::size_t mark = vars.size();
    bool has_state = false;
    hsh::HashSet<const Term_*> seen;
    std::vector<const Term_*> stack{l.atom()};
    while (!stack.empty()) {
      const Term_* x = stack.back();
      stack.pop_back();
      if (!seen.insert(x).second) continue;
      if (x->get_arity() == 0) {
        if (model->is_inputvar(x) || model->is_nextstatevar(x))
          vars.push_back(x);
        else if (model->is_statevar(x))
          has_state = true;
      }
      for (std::uint64_t i = 0; i < x->get_arity(); ++i)
        stack.push_back(x->get_child(i));
    }
    if (!has_state) vars.resize(mark);
  }
}

void SmtPreimage::model_state(Cube& out) {
  TermManager& tm = *model->get_term_manager();
  out.clear();
  for (const Term_* v : model->statevars()) {
    const Term_* val = env->get_model_value(v);
    if (TermManager::type_of(v) == tm.get_bool_type()) {
      out.push_back(TheoryLit(v, val == tm.get_false_term()));
    } else {
      out.push_back(TheoryLit(tm.make_leq(v, val), false));
      out.push_back(TheoryLit(tm.make_leq(val, v), false));
    }
  }
}

void SmtPreimage::compute_fm(const Cube& s, const Cube& t, const Cube& u, Cube& out) {
  TermManager& tm = *model->get_term_manager();
  const SmtPreimageOptions& o = opts->ic3smt.preimage;
  const bool split = o.preimage_diseq_mode == 0;
  const Term_* f =
      tm.make_and(cube2term(s, split), tm.make_and(cube2term(t, split), cube2term(u, split)));
  env->assert_formula(f);
  if (o.preimage_diseq_mode == 1) {
    // Inputs and next-state values that share a disequality with a state
    // variable are fixed, so that the disequality speaks of states only.
    require_sat(env->check());
    TermMap values;
    get_model_map(values, false);
    std::vector<const Term_*> vars;
    collect_vars_in_disequalities(t, vars);
    for (const Term_* v : vars)
      env->assert_formula(tm.make_equal(v, values[v]));
  }
  // Disequalities left unsplit are kept in the projection when they speak of
  // states only.
  existelim::FMElim fm(tm, env->get_logger(), f, vars_to_elim, !split, o.preimage_split_eq);
  const FMElimTerminationTest test(&fm, static_cast<std::uint64_t>(get_fmelim_pivot_limit()));
  fm.set_termination_test(&test);
  ApproxPreimageHook hook(tm, &fm);
  if (o.preimage_use_qelim) {
    {
      BacktrackScope scope(env);
      try {
        env->allsat(hook, {}, l_Undef);
      } catch (const DpllSolver::interrupted&) {
      }
    }
    if (hook.success()) {
      out = hook.result();
      return;
    }
  }
  require_sat(env->check());
  model_state(out);
}

void SmtPreimage::compute_vts(const Cube& s, const Cube& t, const Cube& u, Cube& out) {
  TermManager& tm = *model->get_term_manager();
  const Term_* f =
      tm.make_and(cube2term(s, false), tm.make_and(cube2term(u, false), cube2term(t, false)));
  assumed.clear();
  for (const Cube* c : {&s, &u, &t})
    for (TheoryLit l : *c)
      if (!tm.is_bool_connective(l.atom()->get_symbol())) assumed.push_back(l);
  if (assumed.size() == s.size() + u.size() + t.size()) {
    // The literals are assumed: their atoms stay defined in the solver from
    // one preimage to the next instead of being encoded and told to the
    // theories anew inside a backtrack point each time.
    // An unsatisfiable answer is taken to the backtrack point below, which
    // asks the query as a formula.
    if (decided_sat(env->check_with_assumptions(assumed), "the preimage query")) {
      project(f, out);
      return;
    }
  }
  BacktrackScope scope(env);
  env->assert_formula(f);
  require_sat(env->check());
  project(f, out);
}

void SmtPreimage::project(const Term_* f, Cube& out) {
  TermManager& tm = *model->get_term_manager();
  TermMap values;
  get_model_map(values, true);
  const Term_* r =
      existelim::exist_elim_model(tm, env->get_logger(), f, vars_to_elim, values, elim_cache.get());
  out.clear();
  if (r == tm.get_true_term()) return;
  // A projection that is not a cube would leave a cube weaker than the
  // preimage: the model's state stands in for it.
  if (!conj2cube(r, out)) model_state(out);
}

void SmtPreimage::require_sat(int answer) {
  if (decided_sat(answer, "the preimage query")) return;
  // The step's state, inputs and successor come from one model of the
  // transition: they cannot contradict one another.
  throw Prover::error("the preimage query of a step is unsatisfiable: the step is no model of "
                      "the transition");
}

bool SmtPreimage::conj2cube(const Term_* t, Cube& out) {
  return conj_to_cube(*model, t, false, out);
}

std::int64_t SmtPreimage::get_fmelim_pivot_limit() const {
  return opts->ic3smt.preimage.preimage_qelim_maxpivots;
}

} // namespace qrx::ic3
