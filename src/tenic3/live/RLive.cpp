// The RLive engine's chain of reachability queries, its shoals and the
// lasso it builds from the chain.
#include "tenic3/live/RLive.h"

#include "tenic3/cnf/CnfConv.h"
#include "tenic3/ic3/InvariantReducer.h"
#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <unordered_set>

namespace tenic3 {

namespace {

// Passes the bounds of one engine on: a progress dot at verbosity 1, and
// to the wrapped callback only the bounds above those passed before.
class PrintCB : public Prover::SearchBoundCallback {
public:
  PrintCB(const Prover::SearchBoundCallback* wrapped, int verbosity, const Logger& log)
      : wrapped_(wrapped), verbosity_(verbosity), log_(log) {}
  // The last bound starts at -1 so that bound 0 gets through. As the object outlives engine
  // resets, a rebuilt engine that starts again at low bounds does not make the wrapped callback go
  // backwards.
  void on_bound(unsigned bound) const override {
    if (verbosity_ == 1) log_.out() << "." << std::flush;
    if (wrapped_ && static_cast<long long>(bound) > last_) {
      wrapped_->on_bound(bound);
      last_ = static_cast<long long>(bound);
    }
  }

private:
  const Prover::SearchBoundCallback* wrapped_;
  int verbosity_;
  const Logger& log_;
  mutable long long last_ = -1;
};

Options lowered_verbosity(const Options& options) {
  Options o = options;
  // Levels 3, 2, 1 and 0 become 2, 1, 0 and 0, so an inner engine is silent until the outer level
  // is at least 2.
  o.verbosity = options.verbosity >= 2 ? options.verbosity - 1 : 0;
  return o;
}

// The latch literals of a trace step (the state it reached).
void cut_to_latches(const Model& model, std::vector<unsigned long>& step) {
  // Removal keeps the order of the remaining literals, which matters because do_prove compares
  // states as plain lists.
  step.erase(std::remove_if(step.begin(), step.end(),
                            [&model](unsigned long l) {
                              return !model.is_statevar(AigManager::aig_positive(l));
                            }),
             step.end());
}

unsigned long aig_or(AigManager& m, unsigned long a, unsigned long b) {
  return AigManager::aig_not(m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
}

} // namespace

RLive::RLive(const Options& opts, Model* m, std::uint64_t p)
    : options(opts), model(m), prop(p), verbosity(opts.verbosity), factory(opts.sat_factory()),
      engine_options(lowered_verbosity(opts)),
      generator_state(static_cast<std::uint32_t>(opts.seed)), unroller(m, true) {
  // Set only in the engines' copy; options itself keeps the caller's value and is what get_shoal
  // passes to the reducer.
  engine_options.ic3_unroll = 0;
}

RLive::~RLive() = default;

Verdict RLive::prove() {
  if (prop >= model->properties().size() || model->properties()[prop].kind != Property::LIVENESS) {
    if (verbosity != 0)
      options.logger().out() << "RLive supports only liveness properties" << std::endl;
    return Verdict::UNDECIDED;
  }
  if (verbosity != 0) options.logger().out() << "proving via rlive" << std::endl;
  if (!factory) throw Prover::error("unknown SAT solver " + options.sat_solver);
  AigManager& m = *model->aig_mgr;
  const unsigned long formula = model->properties()[prop].formula;
  // The fair states must be told apart by latches alone: a formula that
  // reads an input is delayed by one latch.
  bool reads_input = false;
  std::unordered_set<unsigned long> seen;
  std::vector<unsigned long> stack{AigManager::aig_positive(formula)};
  // Walks the cone of the formula on positive literals, visiting shared nodes once and stopping at
  // the first input.
  while (!stack.empty() && !reads_input) {
    const unsigned long a = stack.back();
    stack.pop_back();
    if (!seen.insert(a).second) continue;
    if (AigManager::aig_is_and(a)) {
      const AigManager::Aig_* n = AigManager::aig_node(a);
      stack.push_back(AigManager::aig_positive(n->left));
      stack.push_back(AigManager::aig_positive(n->right));
    } else if (model->is_inputvar(a)) {
      reads_input = true;
    }
  }
  if (reads_input) {
    const unsigned long v = m.aig_var(model->next_var_index++);
    // The latch starts true, meaning "not fair" at step 0, and then shows the formula's value of
    // the step before. A shift by one step does not change whether fair states recur forever.
    model->add_aiger_latch(v, m.aig_true(), formula);
    model->properties()[prop].formula = v;
  }
  struct Restore {
    Model* model;
    std::uint64_t prop;
    unsigned long formula;
    // Puts the formula back on every way out, exceptions included. The added latch stays in the
    // model.
    ~Restore() { model->properties()[prop].formula = formula; }
  } restore{model, prop, formula};
  return do_prove();
}

// Searches depth first for a chain of fair states. Each stack entry is the trace of one query,
// ending in the fair state it reached. A repeated state closes a lasso; a state from which no
// further fair state is found yields a shoal and is dropped. The property holds once the main
// engine finds no fair state from the initial states.
Verdict RLive::do_prove() {
  ScopedTimer timer(&times[PROVE_TIME]);
  loop_start = -2;
  cex.clear();
  // Declared before the guard below, so it is destroyed after the main engine that refers to it.
  RLiveData data(&options, model->aig_mgr);
  // The engines keep the record's address: none outlives this call.
  struct Release {
    std::unique_ptr<IC3>& engine;
    ~Release() { engine.reset(); }
  } release{main_engine};
  do_reset(data, true);
  PrintCB main_cb(bound_callback, verbosity, options.logger()),
      fresh_cb(nullptr, verbosity, options.logger());
  main_engine->set_search_bound_callback(&main_cb);
  const AigManager& m = *model->aig_mgr;
  std::vector<Trace> stack;
  auto note_height = [this, &stack] {
    counters[MAX_SEQUENCE_LENGTH] =
        std::max(counters[MAX_SEQUENCE_LENGTH], static_cast<int>(stack.size()));
  };
  for (;;) {
    // An empty reached state marks the query from the initial states; prove_aux tells the two
    // kinds of query apart by it.
    data.reached.clear();
    if (verbosity == 1) options.logger().out() << "^" << std::flush;
    stack.emplace_back();
    const Verdict initial = prove_aux(*main_engine, times[INITIAL_PROVE_TIME], data, stack.back());
    ++counters[NUM_INITIAL_PROVE_CHECKS];
    if (initial != Verdict::VIOLATED) {
      if (verbosity == 1) options.logger().out() << std::endl;
      return initial;
    }
    note_height();
    cut_to_latches(*model, stack.back().back());
    bool first = true;
    while (!stack.empty()) {
      // With a setting of 10, the engine is rebuilt once 10 shoals have been added since the last
      // build. The chain is dropped, but the union in data survives, so the search resumes without
      // losing shoals. The new engine needs the callback again.
      if (options.rlive_reset > 0 &&
          counters[NUM_SHOALS] - shoals_at_last_reset >= options.rlive_reset) {
        do_reset(data, false);
        main_engine->set_search_bound_callback(&main_cb);
        stack.clear();
        break;
      }
      // A copy, because the stack grows below and may move its entries.
      const Cube r = stack.back().back();
      if (verbosity >= 2) {
        options.logger().out() << "rlive - reached: " << aiglist2str(r);
        if (!first) options.logger().out() << " [" << stack.size() << "]";
        options.logger().out() << std::endl;
      }
      first = false;
      // Compares with the earlier entries from the nearest down: for a stack of 3, j is 1 and then
      // 0. The nearest match gives the shortest loop in the chain.
      for (std::size_t j = stack.size() - 1; j-- > 0;)
        if (stack[j].back() == r) {
          build_cex(j, stack);
          if (verbosity == 1) options.logger().out() << std::endl;
          return Verdict::VIOLATED;
        }
      std::vector<unsigned long> pruned;
      const bool dead = prune_dead(r, pruned);
      // These shoals go to the same places as in record_shoal except for block_dead, and they
      // count towards the next reset too.
      for (unsigned long g : pruned) {
        if (verbosity >= 3)
          options.logger().out() << "rlive - shoal: " << m.aig2str(g) << std::endl;
        main_engine->add_rlive_shoal(g);
        add_to_union(data, g);
        block_bounded(g);
        ++counters[NUM_SHOALS];
        ++counters[NUM_DEAD_PRUNING_SHOALS];
      }
      if (dead) {
        if (verbosity == 1) options.logger().out() << "*" << std::flush;
        // No query is needed for a dead state; the one before it on the stack is tried again, now
        // against the larger union.
        stack.pop_back();
        continue;
      }
      if (verbosity == 1) options.logger().out() << (pruned.empty() ? "-" : "+") << std::flush;
      ++counters[NUM_SEQUENCE_PROVE_CHECKS];
      // Has to be set before the engine is given the record and before prove_aux, which reads it
      // to choose the bounded check and to ask for an invariant.
      data.reached = r;
      IC3 fresh(engine_options, model, prop);
      fresh.set_rlive(data);
      fresh.set_search_bound_callback(&fresh_cb);
      stack.emplace_back();
      const Verdict result = prove_aux(fresh, times[SEQUENCE_PROVE_TIME], data, stack.back());
      if (result == Verdict::UNDECIDED) {
        if (verbosity == 1) options.logger().out() << std::endl;
        return Verdict::UNDECIDED;
      }
      if (result == Verdict::HOLDS) {
        // After HOLDS the top entry contains the invariant's clauses, not a trace, so it is turned
        // into a shoal before being popped.
        const unsigned long g = get_shoal(stack.back(), data);
        stack.pop_back();
        if (verbosity >= 3)
          options.logger().out() << "rlive - shoal: " << m.aig2str(g) << std::endl;
        record_shoal(data, g);
        // The state that led here lies inside the shoals now.
        stack.pop_back();
        if (verbosity == 1) options.logger().out() << "_" << std::flush;
      } else {
        cut_to_latches(*model, stack.back().back());
        note_height();
      }
    }
    if (verbosity == 1) options.logger().out() << std::endl;
  }
}

void RLive::add_to_union(RLiveData& data, unsigned long shoal) {
  AigManager& m = *model->aig_mgr;
  data.shoals = aig_or(m, data.shoals, shoal);
  // Going through a BDD rebuilds the AIG from the function itself, instead of letting it grow by
  // one disjunct per shoal.
  if (options.rlive_bdd_simplify)
    data.shoals = data.encoder.to_aig(data.encoder.to_bdd(data.shoals));
}

// Hands a new shoal to everything that uses it. The running main engine is told directly, while
// engines built later are given only the record, so the union must be updated before the next one
// is built.
void RLive::record_shoal(RLiveData& data, unsigned long shoal) {
  block_dead(shoal);
  main_engine->add_rlive_shoal(shoal);
  add_to_union(data, shoal);
  block_bounded(shoal);
  ++counters[NUM_SHOALS];
}

void RLive::do_reset(RLiveData& data, bool initial) {
  ScopedTimer timer(&times[RESET_TIME]);
  if (!initial) ++counters[NUM_RESETS];
  // The old engine is destroyed before its successor is built, so the two never take up memory
  // together.
  main_engine.reset();
  main_engine = std::make_unique<IC3>(engine_options, model, prop);
  main_engine->set_rlive(data);
  reset_side_solvers(data, initial);
  shoals_at_last_reset = counters[NUM_SHOALS];
}

// Runs one query and fills out according to the verdict: a trace for VIOLATED, and the invariant's
// clauses for HOLDS if a reached state is set. A verdict whose trace or invariant cannot be had
// becomes UNDECIDED, since the caller could not continue from it.
Verdict RLive::prove_aux(IC3& engine, double& total, RLiveData& data, Trace& out) {
  out.clear();
  ScopedTimer timer(&total);
  // The bounded check may find the next fair state without running the engine. When it finds none,
  // the engine still decides.
  if (!data.reached.empty() && options.rlive_prove_bounded > 0 && prove_bounded(data, out))
    return Verdict::VIOLATED;
  const Verdict result = engine.prove();
  if (result == Verdict::HOLDS) {
    // The caller returns at once in this case, so no invariant is fetched.
    if (data.reached.empty()) return Verdict::HOLDS;
    return engine.get_final_invariant(&out) ? Verdict::HOLDS : Verdict::UNDECIDED;
  }
  if (result == Verdict::VIOLATED)
    return engine.get_counterexample_trace(&out) == -2 ? Verdict::UNDECIDED : Verdict::VIOLATED;
  return result;
}

// Turns the clauses into one literal, a conjunction of disjunctions: {a, b} and {-c} give (a or b)
// and not c. No clauses at all give true, the set of all states.
unsigned long RLive::get_shoal(Clauses& clauses, RLiveData& data) {
  if (options.rlive_enlarge_shoals) {
    ScopedTimer timer(&times[SHOAL_ENLARGEMENT_TIME]);
    const Options reducer_options = lowered_verbosity(options);
    InvariantReducer reducer(reducer_options, model, &data);
    const std::size_t before = clauses.size();
    // Dropping a clause can only widen the set described, so a shorter list counts as an
    // enlargement.
    if (reducer.reduce(prop, clauses) && clauses.size() < before)
      ++counters[NUM_SHOAL_ENLARGEMENTS];
  }
  AigManager& m = *model->aig_mgr;
  unsigned long shoal = m.aig_true();
  for (const auto& clause : clauses) {
    unsigned long c = m.aig_false();
    for (unsigned long l : clause)
      c = aig_or(m, c, l);
    shoal = m.aig_and(shoal, c);
  }
  return shoal;
}

// Joins the traces of the stack into one lasso whose last state repeats the last state of entry j.
// The entries contain states cut to latches at their ends, so the inputs of the joining steps have
// to be computed here.
void RLive::build_cex(std::size_t j, const std::vector<Trace>& stack) {
  cex.clear();
  std::size_t steps = 0;
  for (std::size_t i = 0; i <= j; ++i)
    steps += stack[i].size();
  // With entries of 3, 2 and 4 steps and j = 0, the loop starts at step 2. The lasso has 8 steps,
  // as the ninth would repeat step 2.
  loop_start = static_cast<int>(steps) - 1;
  std::unique_ptr<SatSolver> solver(factory->new_satsolver(false));
  CnfConv conv(model->aig_mgr, solver.get(), options.cnf_algo, false, false);
  solver->add_clause({conv.clausify(model->trans_relation())});
  // One solver serves all joints, so the variables used in later assumptions or read from a model
  // must not be eliminated by simplification.
  for (unsigned long v : model->statevars())
    solver->set_frozen(std::abs(conv.clausify(v)), true);
  for (unsigned long v : model->inputs())
    solver->set_frozen(std::abs(conv.clausify(v)), true);
  std::vector<SatLit> assumptions;
  for (std::size_t g = 1; g < stack.size(); ++g) {
    const Trace& prev = stack[g - 1];
    cex.insert(cex.end(), prev.begin(), prev.end() - 1);
    // The inputs of the step from the last state of one query to the
    // first state of the next.
    assumptions.clear();
    for (unsigned long l : prev.back())
      assumptions.push_back(conv.clausify(l));
    for (unsigned long l : stack[g].front()) {
      const unsigned long v = AigManager::aig_positive(l);
      // The first step of a query may list inputs as well; only its latches restrict the next
      // state.
      if (!model->is_statevar(v)) continue;
      const SatLit n = conv.clausify(model->next(v));
      solver->set_frozen(std::abs(n), true);
      assumptions.push_back(AigManager::aig_is_negated(l) ? -n : n);
    }
    solver->solve(assumptions);
    std::vector<unsigned long> step = prev.back();
    // An input that the model leaves undefined is taken as true.
    for (unsigned long v : model->inputs())
      step.push_back(solver->get_model_value(conv.lookup(v)) == SAT_FALSE ? AigManager::aig_not(v)
                                                                          : v);
    cex.push_back(std::move(step));
  }
  cex.insert(cex.end(), stack.back().begin(), stack.back().end());
  // The final state equals the loop start, so it is dropped.
  cex.pop_back();
}

// Replaces the contents of out. The result is -2, with an empty trace, unless the last search
// closed a lasso.
int RLive::get_counterexample_trace(Trace* out) {
  *out = cex;
  return loop_start;
}

// The name tables are matched to the enumerators by position, so a new counter or time needs its
// name at the same place. Time index 0 is left out of the loop, which is why the names are read at
// i - 1. Neither prove nor do_prove clears the counters, so they add up over calls.
Stats RLive::get_stats() {
  static const char* const counter_names[NUM_COUNTERS] = {"num_initial_prove_checks",
                                                          "num_sequence_prove_checks",
                                                          "num_shoals",
                                                          "num_dead_pruning_calls",
                                                          "num_dead_pruning_shoals",
                                                          "num_dead_pruning_blocked",
                                                          "max_sequence_length",
                                                          "num_shoal_enlargements",
                                                          "num_prove_bounded",
                                                          "num_resets"};
  static const char* const time_names[NUM_TIMES - 1] = {
      "initial_prove_time",     "sequence_prove_time", "dead_pruning_time",
      "shoal_enlargement_time", "prove_bounded_time",  "reset_time"};
  Stats s;
  for (int i = 0; i < NUM_COUNTERS; ++i)
    add_stat(s, counter_names[i], counters[i]);
  for (int i = 1; i < NUM_TIMES; ++i)
    add_stat(s, time_names[i - 1], times[i]);
  add_stat(s, "prove_time", times[PROVE_TIME]);
  add_stat(s, "memory_used_mb", static_cast<unsigned long>(get_mem_used_bytes() >> 20));
  return s;
}

} // namespace tenic3
