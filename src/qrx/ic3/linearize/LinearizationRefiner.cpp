// The linearisation refiner: an abstract counterexample unrolled and solved
// in an environment of its own, lemmas of the multiplication and
// transcendental refiners added under labels until the unrolling is refuted
// or a model agrees with the real functions, the lemmas of a refutation
// split into initial and transition ones and reduced, and a confirmed
// counterexample read back as a concrete trace.
#include "qrx/ic3/linearize/LinearizationRefiner.h"

#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/linearize/Reducers.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>
#include <string>

namespace qrx::ic3 {

namespace {

// Orders terms by id instead of by address, so that the order of lemmas and atoms does not hang on
// where terms lie in memory.
bool by_id(const Term_* a, const Term_* b) {
  return a->get_id() < b->get_id();
}

// A hash set has no fixed iteration order, so lemmas taken from one are put in id order before
// they are asserted.
std::vector<const Term_*> sorted(const hsh::HashSet<const Term_*>& s) {
  std::vector<const Term_*> v(s.begin(), s.end());
  std::sort(v.begin(), v.end(), by_id);
  return v;
}

} // namespace

// The size of a number is the bits of its numerator plus those of its denominator, sign ignored:
// 5/8 gives 3 + 4 = 7. Zero needs its own case because mpz_sizeinbase returns 1 for it; as 0/1 it
// counts 0 + 1 = 1.
unsigned long number_bits(const QNumber& q) {
  mpz_t n, d;
  mpz_inits(n, d, nullptr);
  q.get_mpz(n, d);
  const unsigned long r = (mpz_sgn(n) == 0 ? 0 : mpz_sizeinbase(n, 2)) + mpz_sizeinbase(d, 2);
  mpz_clears(n, d, nullptr);
  return r;
}

// Cuts q to w binary places, rounding towards zero, when its denominator has more than w bits;
// otherwise q comes back exact. For 5/7 and w = 2 the denominator has 3 bits, so 5*4 = 20, 20/7
// truncates to 2, and the result is 2/4. The error stays below 2^-w, and the result never lies
// further from zero than q.
QNumber truncate_fraction(const QNumber& q, unsigned long w) {
  mpz_t n, d, scale;
  mpz_inits(n, d, scale, nullptr);
  q.get_mpz(n, d);
  QNumber r = q;
  if (mpz_sizeinbase(d, 2) > w) {
    mpz_mul_2exp(n, n, w);
    mpz_tdiv_q(n, n, d);
    mpz_set_ui(scale, 1);
    mpz_mul_2exp(scale, scale, w);
    r = QNumber(n, scale);
  }
  mpz_clears(n, d, scale, nullptr);
  return r;
}

LinearizationRefiner::LinearizationRefiner(Logger* logger, LinearizationAbstractor* abstractor,
                                           ModelManager* model, OptionsManager* options)
    : logger(logger), abstractor(abstractor), model(model), options(options),
      tm(model->get_term_manager()), nra_refiner(logger, options, this),
      nta_refiner(logger, options, this), unroller(new Unroller(model)) {}

// The model stores are released before the environments they were taken from, the same order
// begin_refinement keeps.
LinearizationRefiner::~LinearizationRefiner() {
  delete unroller;
  ModelStore::release(model_store);
  delete env;
  ModelStore::release(sat_model_store);
  delete sat_env;
}

// Drops what an earlier proof left behind. lin_init_lemmas and lin_trans_lemmas record what
// update_lin_model has already put into the model, so once they are cleared the same lemma would
// be added again. The two variable caches go as well, because their answers depend on how the
// model classes its variables.
void LinearizationRefiner::init() {
  lin_prop = nullptr;
  cur_cache.clear();
  input_cache.clear();
  cex.clear();
  bool_assignment.clear();
  reduced_assignment.clear();
  simp_bounds.clear();
  lin_init_lemmas.clear();
  lin_trans_lemmas.clear();
  asserted_lemmas.clear();
  labels.clear();
  lemmas.clear();
  init_lemmas.clear();
  trans_lemmas.clear();
  cex_formula = nullptr;
  // The unrolling of an earlier proof speaks of another model.
  delete unroller;
  unroller = new Unroller(model);
}

// The conjunction of the cube's literals, with atoms moved to the given step; a negative step
// leaves them untimed. An empty cube gives true.
const Term_* LinearizationRefiner::cube2term(const Cube& cube, int step) {
  const Term_* r = tm->get_true_term();
  for (TheoryLit l : cube) {
    const Term_* a = step >= 0 ? unroller->at_time(l.atom(), step) : l.atom();
    r = tm->make_and(r, l.negated() ? tm->make_not(a) : a);
  }
  return r;
}

// The property is what the cube denies: for a cube of p and not q it is not (p and not q). It
// stays untimed, and refine and refine_initial place it at a step themselves.
const Term_* LinearizationRefiner::get_prop(const Cube& cube) {
  return tm->make_not(cube2term(cube, -1));
}

// Labels are named by position, so .lr0 comes back in each refinement. That does no harm because
// begin_refinement replaces the environment, and with it the clauses that used the old label.
const Term_* LinearizationRefiner::create_assumption_label(std::size_t index) {
  return tm->make_constant(tm->make_symbol(".lr" + std::to_string(index), tm->get_bool_type()));
}

// Returns true when the counterexample is refuted and false when it is confirmed or the model has
// nothing linearised. A trace of n cubes has k = n - 1 transitions: with 3 cubes, init stands at
// step 0, the transition relation at steps 0 and 1, and the last cube speaks of step 2.
bool LinearizationRefiner::refine(const Trace& trace) {
  if (!abstractor->has_na() && !abstractor->has_tran()) return false;
  const std::size_t n = trace.size();
  const std::size_t k = n - 1;
  lin_prop = get_prop(trace.back());
  QRX_LOG(*logger, "IC3", 4) << "Linearization Refiner: refining cex of length " << n << endlog;
  const Term_* f = tm->make_and(tm->get_true_term(), unroller->at_time(model->get_init(), 0));
  for (std::size_t i = 0; i < k; ++i)
    f = tm->make_and(f, unroller->at_time(model->get_trans(), static_cast<int>(i)));
  // Mode 1 ties every step to its cube, so a refutation covers this one sequence of cubes. Mode 0
  // leaves the path free and asks just for the last cube at step k, so a refutation covers every
  // path of k steps into it.
  const int mode = options->linearization.refine_mode;
  if (mode == 1) {
    for (std::size_t i = 0; i < n; ++i)
      f = tm->make_and(f, cube2term(trace[i], static_cast<int>(i)));
  } else if (mode == 0) {
    f = tm->make_and(f, unroller->at_time(tm->make_not(lin_prop), static_cast<int>(k)));
  }
  cex_formula = f;
  return do_refine(k);
}

// The same check on a single state: init and bad both at step 0, with no transition, hence k = 0
// in do_refine.
bool LinearizationRefiner::refine_initial(const Term_* bad) {
  if (!abstractor->has_na() && !abstractor->has_tran()) return false;
  lin_prop = tm->make_not(bad);
  QRX_LOG(*logger, "IC3", 4) << "Linearization Refiner: refining initial state " << endlog;
  cex_formula =
      tm->make_and(tm->make_and(tm->get_true_term(), unroller->at_time(model->get_init(), 0)),
                   unroller->at_time(tm->make_not(lin_prop), 0));
  if (abstractor->get_fmuls(model->get_init()).empty() && abstractor->get_fmuls(lin_prop).empty())
    return true;
  return do_refine(0);
}

// Returns -2 when the last refinement confirmed nothing, since begin_refinement empties cex, and
// -1 for a trace without a loop-back step.
int LinearizationRefiner::get_counterexample_trace(Trace* out) const {
  if (cex.empty()) return -2;
  *out = cex;
  return -1;
}

// The order matters: the lemmas are extracted while env still holds the refutation check_unsat
// ended with, and the lemma count is taken before update_lin_model so that growth can be seen
// afterwards.
bool LinearizationRefiner::do_refine(std::size_t k) {
  begin_refinement();
  if (!check_unsat(k)) return false;
  extract_init_trans_lemmas(k);
  const std::size_t before = lin_init_lemmas.size() + lin_trans_lemmas.size();
  update_lin_model();
  // Refutations that add no lemma leave the abstraction as it was: past a
  // few in a row the prover only finds the same counterexamples again.
  constexpr int kRefinementsWithoutLemma = 8;
  // Comparing set sizes ignores lemmas the model already had. A new lemma resets the counter; the
  // ninth refinement in a row without one throws.
  if (lin_init_lemmas.size() + lin_trans_lemmas.size() != before)
    refinements_without_lemma = 0;
  else if (++refinements_without_lemma > kRefinementsWithoutLemma)
    throw Prover::error("Linearization refinement failure: no progress (the counterexample's "
                        "refutation gave no new lemma)",
                        -1);
  return true;
}

// Each refinement gets a fresh environment over the shared term manager, so terms need no copying.
// Model generation is forced on because check_unsat reads values after each satisfiable answer.
void LinearizationRefiner::begin_refinement() {
  ModelStore::release(model_store);
  model_store = nullptr;
  delete env;
  env = nullptr;
  options->quorixopts(OptionsManager::SOLVER)->config.copy_to(&solver_config);
  solver_config.model_generation = true;
  env = new Environment(&solver_config, tm, true);
  options->watch(env);
  // asserted_lemmas must be emptied together with env: add_lemma skips what the set holds, and a
  // stale entry would leave the new environment without that lemma.
  asserted_lemmas.clear();
  labels.clear();
  lemmas.clear();
  init_lemmas.clear();
  trans_lemmas.clear();
  cex.clear();
  // Asserted without a label, so a core over the labels names lemmas alone.
  env->assert_formula(cex_formula);
  nra_refiner.init();
  nta_refiner.init();
}

// Takes a counted reference to the environment's current model and gives back the one held before.
// store is the caller's member, passed by reference; it stays null when the environment has no
// model, and get_model_value then throws.
void LinearizationRefiner::take_model(Environment* e, ModelStore*& store) {
  ModelStore::release(store);
  store = nullptr;
  e->compute_model();
  store = e->get_model_store();
  if (store != nullptr) store->add_ref();
}

// Solves the unrolling, lets the two refiners compare the model with the real functions, and
// solves again with their lemmas. True means the unrolling is refuted; false means a model was
// accepted and cex is filled. Limits and lack of progress leave by an exception.
bool LinearizationRefiner::check_unsat(std::size_t k) {
  collect_simp_bounds();
  add_starting_lemma(k);
  const LinearizationOptions& o = options->linearization;
  for (std::size_t r = 0;; ++r) {
    options->poll();
    // A limit of 10 allows rounds 0 to 9 and throws at the start of the next; zero or less
    // switches it off. Stops caused by an option's limit carry the code -4, failures the code -1.
    if (o.refine_max_iterations > 0 && r >= static_cast<std::size_t>(o.refine_max_iterations))
      throw Prover::error("Linearization refinement stopped: the refinement check reached "
                          "linearization.refine_max_iterations rounds",
                          -4);
    // The starting lemmas count too. The test is strict: with a limit of 100 the check goes on at
    // 100 lemmas and stops at 101.
    if (o.refine_max_lemmas > 0 && asserted_lemmas.size() > std::size_t(o.refine_max_lemmas))
      throw Prover::error("Linearization refinement stopped: the refinement check passed "
                          "linearization.refine_max_lemmas lemmas",
                          -4);
    QRX_LOG(*logger, "IC3", 4) << "Linearization Refiner: SMT Loop Iterartion " << r << endlog;
    print_stats();
    int res;
    // With cores, each lemma is guarded by its label and the labels are assumed true, so a
    // refutation tells which lemmas it used. Without them the lemmas are plain assertions and all
    // become candidates for the model.
    if (o.refine_axioms_unsatcore) {
      std::vector<TheoryLit> as;
      for (const Term_* l : labels)
        as.emplace_back(l, false);
      res = env->check_with_assumptions(as);
    } else {
      res = env->check();
    }
    if (!decided_sat(res, "the query of the linearization refinement")) return true;
    take_model(env, model_store);
    collect_bool_assignment();
    // Taken before either refiner runs, so the progress test at the end of the round sees what
    // both of them added.
    const std::size_t asserted_before = asserted_lemmas.size();
    const std::int32_t precision_before = series_precision();
    const bool nra_req = nra_refiner.requires_refinement();
    const bool nta_req = nta_refiner.requires_refinement();
    // A model of the unrolling with nothing abstract in it is a real path.
    if (!nra_req && !nta_req) {
      build_cex_trace(k, true);
      return false;
    }
    if (nra_req) {
      // A false result from smt_refine accepts the products of this model. That settles the
      // counterexample when no transcendental term is open; otherwise the round goes on to the
      // transcendental refiner.
      if (!nra_refiner.smt_refine(k) && !nta_req) {
        build_cex_trace(k, true);
        return false;
      }
      // This strategy looks for a model in the separate sat_env, so the trace is read with main =
      // false. When transcendental terms are open too, nta_refiner must accept that model before
      // it counts as a counterexample.
      if (o.refine_sat_strategy && nra_refiner.try_find_model(k)) {
        QRX_LOG(*logger, "IC3", 4) << "Linearization Refiner: "
                                   << "Found NRA Model with SAT strategy " << endlog;
        take_model(sat_env, sat_model_store);
        if (!nta_req) {
          build_cex_trace(k, false);
          return false;
        }
        if (nta_refiner.try_check_sat(k, false)) {
          build_cex_trace(k, false);
          return false;
        }
      }
    }
    if (nta_req) {
      nta_refiner.smt_refine(k);
      // The trace built here reads the main model, whose products are known to need no refinement
      // just when nra_req is false.
      if (o.refine_sat_strategy && !nra_req && nta_refiner.try_check_sat(k, true)) {
        build_cex_trace(k, true);
        return false;
      }
    }
    // Without a new lemma only tighter series bounds can change the next
    // round, up to a limit.
    const std::int32_t precision = series_precision();
    // A new lemma always allows another round. Without one, a precision that stayed the same ends
    // the check, and so does one that rose past max_series_precision.
    if (asserted_lemmas.size() == asserted_before &&
        (precision == precision_before || precision > max_series_precision))
      throw Prover::error("Linearization refinement failure: no progress", -1);
  }
}

// Duplicates are found on the timed term, so one lemma at steps 0 and 1 makes two assertions.
// lemmas and labels grow together: labels[i] guards lemmas[i], and extract_init_trans_lemmas
// relies on that pairing.
void LinearizationRefiner::add_lemma(const std::vector<const Term_*>& ls, std::size_t k) {
  for (const Term_* t : ls) {
    const Term_* tk = unroller->at_time(t, static_cast<int>(k));
    if (!asserted_lemmas.insert(tk).second) continue;
    IC3_LOG(5) << outterm(*tm, tk) << endlog;
    // The untimed form is kept because it is what later becomes a constraint of the model.
    lemmas.push_back(t);
    const Term_* label = create_assumption_label(lemmas.size() - 1);
    labels.push_back(label);
    // The clause "not label or lemma" binds only while the label is assumed, as check_unsat does
    // for all labels in each round.
    if (options->linearization.refine_axioms_unsatcore)
      env->assert_formula(tm->make_or(tm->make_not(label), tk));
    else
      env->assert_formula(tk);
  }
}

// Turns the refutation into constraints for the model. With cores on, it must run straight after
// an unsatisfiable check of env, whose failed assumptions it reads.
void LinearizationRefiner::extract_init_trans_lemmas(std::size_t k) {
  const bool use_core = options->linearization.refine_axioms_unsatcore;
  hsh::HashSet<TheoryLit> core;
  if (use_core) core = get_unsat_assumptions(env);
  std::vector<const Term_*> init_cands, trans_cands;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // An empty core means the unrolling is contradictory without any lemma, so none is taken.
    if (use_core && (core.empty() || core.count(TheoryLit(labels[i], false)) == 0)) continue;
    const Term_* t = lemmas[i];
    // A lemma becomes an initial one just when the unrolling has no transition and it names
    // neither next-state variables nor inputs. For k > 0 even a lemma over current variables goes
    // to the transition relation.
    if (is_cur(t) && k == 0 && !has_input(t))
      init_cands.push_back(t);
    else
      trans_cands.push_back(t);
  }
  if (use_core)
    QRX_LOG(*logger, "IC3", 4) << "Linearization Refiner: SMT Lemmas Total|UnsatCore = "
                               << lemmas.size() << "|" << core.size() << endlog;
  else
    QRX_LOG(*logger, "IC3", 4) << "Linearization Refiner: SMT Lemmas = " << asserted_lemmas.size()
                               << endlog;
  // A lemma used at steps 0 and 2 stands here twice, since the step is lost in the untimed form;
  // the sets in update_lin_model let it through once.
  std::sort(init_cands.begin(), init_cands.end(), by_id);
  std::sort(trans_cands.begin(), trans_cands.end(), by_id);
  if (options->linearization.refine_reduce_axioms) {
    AxiomsReducer reducer(logger, options, tm, unroller);
    reducer(cex_formula, static_cast<int>(k), init_cands, trans_cands, &init_lemmas, &trans_lemmas);
  } else {
    init_lemmas = init_cands;
    trans_lemmas = trans_cands;
  }
  // A lemma over current variables constrains the source of a step, so a copy over the next-state
  // variables is added for its target: fmul(x, y) >= 0 also gives fmul(x', y') >= 0. n is fixed
  // first because the loop appends to the vector it reads.
  const std::size_t n = trans_lemmas.size();
  for (std::size_t i = 0; i < n; ++i)
    if (is_cur(trans_lemmas[i])) trans_lemmas.push_back(model->next(trans_lemmas[i]));
  std::sort(init_lemmas.begin(), init_lemmas.end(), by_id);
  std::sort(trans_lemmas.begin(), trans_lemmas.end(), by_id);
}

// The sets last for the whole proof, so each constraint enters the model once however many
// refinements find it.
void LinearizationRefiner::update_lin_model() {
  for (const Term_* l : init_lemmas)
    if (lin_init_lemmas.insert(l).second) model->add_init_constraint(l);
  for (const Term_* l : trans_lemmas)
    if (lin_trans_lemmas.insert(l).second) model->add_trans_constraint(l);
}

// Starts the check with what the proof has already learnt, so that it need not be found again. A
// transition lemma at step j speaks of steps j and j + 1, so j stops at k - 1; for k = 0 the
// initial lemmas alone are reused.
void LinearizationRefiner::add_starting_lemma(std::size_t k) {
  if (options->linearization.refine_reuse_axioms) {
    std::vector<const Term_*> init = sorted(lin_init_lemmas);
    add_lemma(init, 0);
    std::vector<const Term_*> both = init;
    for (const Term_* t : sorted(lin_trans_lemmas))
      both.push_back(t);
    // At step 0 the initial lemmas come a second time, and add_lemma drops them as duplicates.
    for (std::size_t j = 0; j < k; ++j)
      add_lemma(both, j);
  }
  nra_refiner.add_starting_lemma(k);
  nta_refiner.add_starting_lemma(k);
}

void LinearizationRefiner::print_stats() {
  if (!abstractor->has_na() && !abstractor->has_tran()) return;
  QRX_LOG(*logger, "IC3", 4) << "* total_lemmas_cnt = " << asserted_lemmas.size() << endlog;
  if (nra_refiner.requires_refinement()) nra_refiner.print_stats();
  if (nta_refiner.requires_refinement()) nta_refiner.print_stats();
}

// ---- model queries ------------------------------------------------------------------

template <class Pred>
bool LinearizationRefiner::has_var(const Term_* t, hsh::HashMap<const Term_*, bool>& cache,
                                   Pred&& pred) {
  // The cache is keyed by the term alone, so each predicate needs a cache of its own: cur_cache
  // for next-state variables, input_cache for inputs.
  auto it = cache.find(t);
  if (it != cache.end()) return it->second;
  std::vector<const Term_*> vars;
  collect_vars(*tm, {t}, vars);
  const bool r = std::any_of(vars.begin(), vars.end(), pred);
  cache[t] = r;
  return r;
}

// True also for a term without variables and for one that names inputs; has_input makes that
// further distinction.
bool LinearizationRefiner::is_cur(const Term_* t) {
  return !has_var(t, cur_cache, [this](const Term_* v) { return model->is_nextstatevar(v); });
}

bool LinearizationRefiner::has_input(const Term_* t) {
  return has_var(t, input_cache, [this](const Term_* v) { return model->is_inputvar(v); });
}

// Evaluates t in the main model or in that of the SAT strategy. The main environment shares tm,
// while terms for sat_env are copied into its own manager and the value copied back, so the result
// belongs to tm either way.
const Term_* LinearizationRefiner::get_model_value(const Term_* t, bool main) {
  ModelStore* store = main ? model_store : sat_model_store;
  if (store == nullptr)
    throw Prover::error("Linearization refinement failure: Error getting model", -1);
  try {
    if (main) return model_store->get_value(t);
    TermManager* m = sat_env->get_term_manager();
    return tm->copy_term(m, sat_model_store->get_value(m->copy_term(tm, t)));
  } catch (const Prover::error&) {
    // Rethrown as it is, so that its message and code are not wrapped by the general handler
    // below.
    throw;
  } catch (const std::exception& e) {
    throw Prover::error(
        std::string("Linearization refinement failure: Error getting model") + e.what(), -1);
  }
}

// Reads a value that must be a numeral; a missing value or any other term throws.
QNumber LinearizationRefiner::get_model_num(const Term_* t, bool main) {
  const Term_* v = get_model_value(t, main);
  QNumber q;
  if (v == nullptr || !tm->is_number(v->get_symbol(), &q))
    throw Prover::error("Linearization refinement failure: Error getting model value for a "
                        "variable ",
                        -1);
  // Numbers that double from round to round make every solver call slower
  // than the last: past the bound the check gives up.
  const int cap = options->linearization.refine_max_number_bits;
  // The bound applies to numerator and denominator bits together, so 5/8 counts as 7. Small
  // numbers skip the count, and a cap of zero or less switches the test off.
  if (cap > 0 && !q.is_small() && number_bits(q) > static_cast<unsigned long>(cap))
    throw Prover::error("Linearization refinement stopped: a model value of the refinement check "
                        "passed linearization.refine_max_number_bits bits",
                        -4);
  return q;
}

// Collects the Boolean terms below the connectives, in id order. The walk does not enter an atom,
// so a Boolean term nested inside one is not listed, and the constants true and false are left
// out.
std::vector<const Term_*> LinearizationRefiner::get_atoms(const Term_* t) const {
  std::vector<const Term_*> out;
  std::vector<bool> marks;
  TermWalk walk(marks);
  walk.run(
      t,
      [&](const Term_* u) {
        const Symbol* s = u->get_symbol();
        const bool atom = s->get_output_type() == tm->get_bool_type() && u != tm->get_true_term() &&
                          u != tm->get_false_term() && !tm->is_bool_connective(s);
        if (atom) out.push_back(u);
        return !atom;
      },
      [](const Term_*) {});
  std::sort(out.begin(), out.end(), by_id);
  return out;
}

// Records the constants that terms are compared with in the system and the property: x <= 5 puts 5
// under x, and 3 <= x adds 3 to the same set, without the direction. Entries pile up over the
// refinements of a proof until init clears them.
void LinearizationRefiner::collect_simp_bounds() {
  hsh::HashSet<const Term_*> atoms;
  const bool bools = options->ic3ipa.abstract_bool_vars;
  collect_atoms(*tm, atoms, bools, lin_init_relation());
  collect_atoms(*tm, atoms, bools, lin_trans_relation());
  collect_atoms(*tm, atoms, bools, lin_prop);
  for (const Term_* a : atoms) {
    const SymbolTag::tag tag = tm->get_tag(a->get_symbol());
    if (tag != SymbolTag::LEQ || a->get_arity() != 2) continue;
    const Term_* x = a->get_child(0);
    const Term_* y = a->get_child(1);
    const bool nx = tm->is_number(x->get_symbol());
    const bool ny = tm->is_number(y->get_symbol());
    // Exactly one side must be a numeral; comparisons such as x <= y are passed over.
    if (nx == ny) continue;
    if (nx)
      simp_bounds[y].insert(x);
    else
      simp_bounds[x].insert(y);
  }
}

// Writes the model as literals that hold in it, one for each atom of cex_formula: an atom that is
// false enters negated. A value other than true or false throws.
void LinearizationRefiner::collect_bool_assignment() {
  bool_assignment.clear();
  reduced_assignment.clear();
  for (const Term_* a : get_atoms(cex_formula)) {
    const Term_* v = get_model_value(a, true);
    if (v == tm->get_true_term())
      bool_assignment.push_back(a);
    else if (v == tm->get_false_term())
      bool_assignment.push_back(tm->make_not(a));
    else
      throw Prover::error("Linearization refinement failure: This should not happen", -1);
  }
  const LinearizationOptions& o = options->linearization;
  // reduced_assignment is filled just when one of these options asks for it and is otherwise left
  // empty.
  if (o.refine_sat_strategy_reduced_assignment || o.refine_reduced_assignment) {
    AssignmentReducer reducer(logger, options, tm);
    reducer(cex_formula, bool_assignment, &reduced_assignment);
  }
}

// Builds k + 1 cubes, one for each state of the path, from the main model or from that of the SAT
// strategy.
void LinearizationRefiner::build_cex_trace(std::size_t k, bool main) {
  cex.clear();
  std::vector<const Term_*> u_init, u_trans;
  model->get_init_uninterpreted_functions(u_init);
  model->get_trans_uninterpreted_functions(u_trans, true);
  hsh::HashSet<const Term_*> in_trans(u_trans.begin(), u_trans.end());
  // Applications that occur in the transition relation are written at every step, step 0 included.
  // Removing them from u_init keeps them from entering the first cube twice.
  u_init.erase(std::remove_if(u_init.begin(), u_init.end(),
                              [&](const Term_* t) { return in_trans.count(t) != 0; }),
               u_init.end());
  for (std::size_t i = 0; i <= k; ++i) {
    cex.emplace_back();
    const int s = static_cast<int>(i);
    add_to_cex(model->statevars(), cex.back(), s, main);
    add_to_cex(model->inputs(), cex.back(), s, main);
    if (i == 0) add_to_cex(u_init, cex.back(), s, main);
    add_to_cex(u_trans, cex.back(), s, main);
  }
}

void LinearizationRefiner::add_to_cex(const std::vector<const Term_*>& terms, Cube& cube, int step,
                                      bool main) {
  ModelManager* conc = abstractor->conc_model;
  const NraAbstractor& nra = abstractor->nra;
  for (const Term_* t : terms) {
    // The trace speaks of the input model: the variables and functions the
    // linearisation made have no meaning there.
    if (t->get_arity() == 0 && !conc->is_statevar(t) && !conc->is_inputvar(t)) continue;
    const Symbol* s = t->get_symbol();
    if (nra.is_fmul(s) || s == nra.fdiv) continue;
    // The values of the transcendental applications in the refinement
    // model are only near the real ones.
    const NtaAbstractor& nta = abstractor->nta;
    if (s == nta.fexp || s == nta.fsin || s == nta.flog || s == nta.cos || s == nta.tan) continue;
    const Term_* ti = unroller->at_time(t, step);
    if (ti == nullptr) continue;
    // The value is taken from the timed term before t is rewritten below.
    const Term_* v = get_model_value(ti, main);
    if (tm->is_uninterpreted_function(s)) {
      if (s->get_name().rfind(".uf.", 0) == 0) continue;
      // The arguments are replaced by their values at this step, so f(x) with x = 3 enters the
      // cube as f(3) = value. Applications whose symbol name starts with .uf. do not enter the
      // trace.
      t = eval_in_model(t, step, main);
    }
    const Term_* lit =
        TermManager::type_of(t) == tm->get_bool_type() ? tm->make_iff(t, v) : tm->make_equal(t, v);
    bool neg = false;
    // Building the equality may yield a negation, for instance for a Boolean that is false. A cube
    // literal holds a bare atom and a sign, so each NOT is peeled off and flips the sign.
    while (tm->get_tag(lit->get_symbol()) == SymbolTag::NOT) {
      neg = !neg;
      lit = lit->get_child(0);
    }
    cube.emplace_back(lit, neg);
  }
}

// Rebuilds an uninterpreted application over the values of its arguments, going down through
// nested applications. An fmul is turned back into a real product: with x = 2 and y = 3, f(fmul(x,
// y)) becomes f over 2*3, so the trace does not depend on the value the model gave fmul.
const Term_* LinearizationRefiner::eval_in_model(const Term_* t, int step, bool main) {
  const Symbol* s = t->get_symbol();
  if (!tm->is_uninterpreted_function(s)) return get_model_value(unroller->at_time(t, step), main);
  std::vector<const Term_*> args;
  for (std::uint64_t i = 0; i < t->get_arity(); ++i)
    args.push_back(eval_in_model(t->get_child(i), step, main));
  if (abstractor->nra.is_fmul(s)) return tm->make_times(args[0], args[1]);
  return tm->make_term(s, args);
}

} // namespace qrx::ic3
