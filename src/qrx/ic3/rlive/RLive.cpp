// The recurrence-based liveness prover: the invariant checker factories of
// its two modes, the chain of reachability queries with its shoals, the
// refinement of abstract loops with the well-founded-relation encoding of
// their ranking relations, dead-state pruning, and the counterexample and
// statistics.
#include "qrx/ic3/rlive/RLive.h"

#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/abs/SmtAbsRLiveInvarChecker.h"
#include "qrx/ic3/abs/SmtAbstractor.h"
#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/core/IC3State.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/prover/AnswerCheck.h"
#include "qrx/ic3/reduce/SatRLiveInvarChecker.h"
#include "qrx/ic3/rlive/RLiveRefiner.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/os.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <memory>
#include <string>

namespace qrx::ic3 {

// The two factories are function-local statics, made on first use and shared by every prover, so
// callers borrow the pointer and must not delete it. Null means there is no checker for this pair
// of mode and model; checker_factory_of turns that into an exception.
RLiveInvarCheckerFactory* RLiveInvarCheckerFactory::get(ModelManager* model,
                                                        ProverMode::Mode mode) {
  static SatRLiveInvarCheckerFactory sat;
  static SmtAbsRLiveInvarCheckerFactory abs;
  if (mode == ProverMode::IMPLICIT_ABSTRACTION) return &abs;
  if (mode == ProverMode::CONCRETE_IC3 && model->is_boolean_only()) return &sat;
  return nullptr;
}

namespace {

// The bounds a checker reports: a dot at verbosity 3, and to the user's
// callback only a bound above every bound seen before.
class RLiveSearchBoundCallback : public Prover::SearchBoundCallback {
public:
  RLiveSearchBoundCallback(Logger* logger, const Prover::SearchBoundCallback* user)
      : logger(logger), user(user) {}
  // Every report prints a dot, but the user hears only of progress: bounds 1, 2, 1, 2, 3 give five
  // dots and the user calls 1, 2, 3.
  void notify(int bound) const override {
    if (logger != nullptr) (*logger)("IC3") << loglevel(3) << "." << flushlog;
    if (bound > max_bound) {
      max_bound = bound;
      if (user != nullptr) user->notify(bound);
    }
  }

  Logger* logger;
  // Starts at -1 so that a first bound of 0 still reaches the user; mutable because notify is
  // const.
  mutable int max_bound = -1;
  const Prover::SearchBoundCallback* user;
};

RLiveInvarCheckerFactory* checker_factory_of(ModelManager* model, ProverMode::Mode mode) {
  RLiveInvarCheckerFactory* f = RLiveInvarCheckerFactory::get(model, mode);
  if (f != nullptr) return f;
  // A null factory in this mode can only mean that the model has non-Boolean variables, hence the
  // message of its own.
  if (mode == ProverMode::CONCRETE_IC3)
    throw qrx::Exception("rlive (live.mode 4) in mode 0 takes Boolean models only: use mode 1 "
                         "(implicit abstraction) for a model with other variables");
  throw qrx::Exception("rlive invar checker not available for the selected mode: " +
                       std::to_string(static_cast<int>(mode)));
}

// Boolean terms are tied by iff and all others by equality, so callers can equate terms without
// knowing their type.
const Term_* equiv(TermManager* tm, const Term_* a, const Term_* b) {
  return TermManager::type_of(a) == tm->get_bool_type() ? tm->make_iff(a, b) : tm->make_equal(a, b);
}

} // namespace

// An unsupported mode throws from the initializer list, so a constructed prover always has a
// non-null checker_factory.
RLive::RLive(Logger* logger, ModelManager* model, OptionsManager* opts, ProverMode::Mode mode)
    : logger(logger), model(model), options(opts), mode(mode),
      checker_factory(checker_factory_of(model, mode)) {}

RLive::~RLive() {
  delete dp_abstractor;
  delete dp_solver;
}

void RLive::marker(const char* m) {
  (*logger)("IC3") << loglevel(progress_level) << m << flushlog;
}

void RLive::end_progress_line() {
  (*logger)("IC3") << loglevel(progress_level) << endlog;
}

Verdict RLive::prove(int index) {
  CpuTimer timer(prove_time);
  prop_index = index;
  if (model->properties().at(static_cast<std::size_t>(index)).prop_kind != Property::LIVENESS)
    throw Prover::error("rlive can only be used on liveness properties", QRX_IC3_NO_ANSWER);
  // The property term is read only after this call, which gets the model and the index, so the
  // proof works on the term as preprocessing leaves it.
  IC3SmtAbsInitializer::preprocess(logger, model, options, index);
  prop = model->properties().at(static_cast<std::size_t>(index)).term;
  // Results of an earlier prove call are dropped here, so a proof that ends early cannot hand out
  // an old trace or certificate. The statistics are deliberately not among them.
  cex.clear();
  cex_loop = -2;
  shoals.clear();
  certified = false;
  // At verbosity 3 the progress markers print at level 1; at other verbosities level 1000 keeps
  // them out of the normal log.
  progress_level = logger->verbosity == 3 ? 1 : 1000;
  RLiveInfQuery query(model, options, index);
  std::unique_ptr<RLiveRefiner> refiner;
  // Without a refiner, refine_abstraction takes every closed loop as real, which is right only
  // when the states of the chain are concrete.
  if (mode != ProverMode::CONCRETE_IC3 || !model->is_boolean_only()) {
    refiner = std::make_unique<RLiveRefiner>(logger, model, options);
    refiner->initialize(query);
  }
  // Runs after the refiner has been given the query, because it labels the predicates the query
  // holds at this moment; later ones must come through dead_pruning_add_predicate.
  if (options->live.rlive_prune_dead) init_dead_pruning(query);
  return search(query, refiner.get());
}

// Depth-first search over fair states. The stack holds one trace per reachability query, and the
// last cube of the top trace is the state to continue from. A shoal pops the top trace, a repeated
// state closes a loop, and an empty stack sends the search back to the initial states. The query
// is shared by reference with the checkers, so it must outlive them.
Verdict RLive::search(RLiveInfQuery& query, RLiveRefiner* refiner) {
  const bool prune = options->live.rlive_prune_dead;
  Logger* progress = logger->verbosity == 3 ? logger : nullptr;
  // Both callbacks are declared before the checkers that keep pointers to them, so they are
  // destroyed later. As cb_main survives restarts, the user never sees a bound go back.
  RLiveSearchBoundCallback cb_main(progress, search_bound_cb);
  RLiveSearchBoundCallback cb_query(progress, nullptr);
  Stack stack;
  std::unique_ptr<RLiveInvarChecker> main;
  const auto new_main = [&] {
    // Frees the old checker before the next is built; a single reset with the new pointer would
    // keep both alive during construction.
    main.reset();
    main.reset(checker_factory->new_invar_checker(logger, model, options));
    main->set_search_bound_callback(&cb_main);
  };
  // After new predicates or a refinement: the chain is dropped and a new
  // main checker learns the shoals through the query.
  const auto restart = [&] {
    stack.clear();
    new_main();
    marker("%");
    end_progress_line();
  };
  new_main();
  for (;;) {
    options->poll();
    ++num_sequences;
    ++num_queries;
    marker("^");
    QRX_LOG(*logger, "IC3", 4) << "rlive: checking reachability from the initial "
                               << "states (" << num_shoals << " shoals)" << endlog;
    // Chain queries leave their source state in the shared query; an empty source makes the main
    // check start from the initial states again.
    query.source.clear();
    const Verdict r = main->check(query);
    if (r != Verdict::VIOLATED) {
      end_progress_line();
      if (r == Verdict::HOLDS) {
        // Cleared first so that the reason reported cannot stem from an earlier check.
        undecided_reason.clear();
        require_check(certificate_passes(main_invariant(*main), query),
                      "the recurrence certificate fails", "the check of the recurrence certificate",
                      undecided_reason);
      }
      return r;
    }
    // The stack is empty at this point in each round: the inner loop either drained it or restart
    // cleared it. This trace therefore becomes segment 0 of a new chain.
    bool new_preds = !add_reached(main.get(), stack, query);
    bool restarted = false;
    while (!new_preds && !restarted && !stack.empty()) {
      const Cube cur = stack.back().back();
      IC3_LOG(5) << "rlive: reached " << cube2str(model, cur) << endlog;
      if (stack.size() >= 2) {
        // Looks backwards for the nearest earlier trace ending in the same cube. With end states
        // A, B, C, B, f starts at 3, C differs, f becomes 2 and stack[1] matches, so the loop
        // closes at trace 1. f reaching 0 means no repeat. The comparison is literal by literal,
        // so it relies on cubes having one fixed literal order.
        std::size_t f = stack.size() - 1;
        while (f > 0 && stack[f - 1].back() != cur)
          --f;
        if (f > 0) {
          QRX_LOG(*logger, "IC3", 4) << "rlive: found a candidate fair loop" << endlog;
          const std::uint8_t s = refine_abstraction(f - 1, stack, query, refiner);
          if (s == 1) {
            end_progress_line();
            return Verdict::VIOLATED;
          }
          if (s != 0) {
            end_progress_line();
            return Verdict::UNKNOWN;
          }
          restart();
          restarted = true;
          continue;
        }
      }
      if (prune) {
        std::vector<const Term_*> pruned;
        const bool dead = prune_dead(cur, pruned, query);
        // The order of these shoals must be kept, since the certificate lets a shoal lean only on
        // earlier ones. They are not added to dp_solver here because prune_dead has already done
        // so.
        for (const Term_* s : pruned) {
          main->add_shoal(s);
          query.add_shoal(s);
          shoals.push_back(s);
          ++num_shoals;
          ++num_dead_pruning_shoals;
        }
        if (dead) {
          marker("*");
          stack.pop_back();
          continue;
        }
        if (!pruned.empty()) marker("+");
      }
      ++num_queries;
      // Each chain query gets a fresh checker started from the reached state, while the main
      // checker lives on across rounds.
      query.set_source_state(cur);
      std::unique_ptr<RLiveInvarChecker> q(
          checker_factory->new_invar_checker(logger, model, options));
      q->set_search_bound_callback(&cb_query);
      const Verdict a = q->check(query);
      if (a == Verdict::UNKNOWN) return Verdict::UNKNOWN;
      if (a == Verdict::VIOLATED) {
        // With known atoms only, the longer chain is examined from its new top; a new atom ends
        // the inner loop and forces a restart.
        new_preds = !add_reached(q.get(), stack, query);
        continue;
      }
      const Term_* s = q->get_shoal();
      // A shoal has to reach every holder: the query for checkers made later, the running main
      // checker, the ordered list for the certificate and, with pruning on, the one-step solver.
      // Missing one would let searches enter the region again or make the certificate incomplete.
      query.add_shoal(s);
      main->add_shoal(s);
      shoals.push_back(s);
      if (prune)
        dp_solver->add_formula(model->get_term_manager()->make_not(dp_abstract(model->next(s))),
                               TheoryLit());
      ++num_shoals;
      IC3_LOG(5) << "rlive: new shoal (" << num_shoals << ")" << endlog;
      // No further fair state is reachable from cur outside the shoals, so the search backs up to
      // the previous segment's end state and tries it again.
      stack.pop_back();
      marker("_");
    }
    if (restarted) continue;
    if (!new_preds) {
      end_progress_line();
      continue;
    }
    // The top trace names atoms the query does not know yet.
    for (const Cube& c : stack.back())
      for (TheoryLit l : c) {
        const Term_* a = l.atom();
        // Boolean state variables that are not abstracted are already visible to the checkers and
        // need no predicate; add_predicate applies the same test.
        if (!options->ic3ipa.abstract_bool_vars && a->get_arity() == 0) continue;
        query.preds.insert(a);
        if (prune) dead_pruning_add_predicate(a);
      }
    num_liveness_predicates = query.preds.size();
    restart();
  }
}

// Virtual, so a subclass may supply another invariant; whatever it returns must still pass
// certificate_passes.
const Term_* RLive::main_invariant(RLiveInvarChecker& main) {
  return main.get_invariant();
}

// Builds 2n + 3 queries for n shoals, each describing a state or step that would refute the proof.
// With two shoals there are seven, and together they bound the states outside the target on a path
// to three: one outside the shoals, one in the second shoal and one in the first.
CheckOutcome RLive::certificate_passes(const Term_* inv, const RLiveQuery& query) {
  TermManager* tm = model->get_term_manager();
  const Term_* trans = model->get_trans();
  const Term_* unfair = tm->make_not(query.target);
  const auto after = [&](const Term_* t) { return model->next(t); };
  const auto land = [&](std::initializer_list<const Term_*> ts) {
    const Term_* f = tm->get_true_term();
    for (const Term_* t : ts)
      f = tm->make_and(f, t);
    return f;
  };
  // below: the union of the shoals before the one at hand; all: of every shoal.
  std::vector<const Term_*> queries;
  // For the first shoal this is false, so that shoal may not be left at all and its states outside
  // the target must have no successor.
  const Term_* below = tm->get_false_term();
  for (const Term_* s : shoals) {
    const Term_* here = land({s, tm->make_not(below), trans});
    // A shoal is left only for an earlier one, and a state of it outside
    // the target has every successor in an earlier one.
    queries.push_back(land({here, tm->make_not(after(s)), tm->make_not(after(below))}));
    queries.push_back(land({here, unfair, tm->make_not(after(below))}));
    // Must come after the two queries: were s already in below, here would be contradictory and
    // both would pass without showing anything.
    below = tm->make_or(below, s);
  }
  const Term_* all = below;
  // The main invariant holds initially outside the shoals, is kept until a
  // shoal is entered, and a state of it outside the target has every
  // successor in a shoal.
  const Term_* outside = land({inv, tm->make_not(all)});
  // Without shoals, all is false and this asks simply whether every initial state satisfies inv.
  queries.push_back(land({model->get_init(), tm->make_not(inv), tm->make_not(all)}));
  queries.push_back(land({outside, trans, tm->make_not(after(inv)), tm->make_not(after(all))}));
  queries.push_back(land({outside, unfair, trans, tm->make_not(after(all))}));
  // The queries show that inv or a shoal holds initially and is kept by
  // every step: each clause of inv widened by every shoal is an invariant.
  certificate.name = "recurrence certificate";
  certificate.queries = std::move(queries);
  certificate.invariant.clear();
  std::vector<const Term_*> conjuncts;
  split_conjuncts(*tm, inv, conjuncts);
  for (const Term_* c : conjuncts) {
    std::vector<TheoryLit>& clause = certificate.invariant.emplace_back();
    std::vector<const Term_*> pending{c};
    while (!pending.empty()) {
      const Term_* d = pending.back();
      pending.pop_back();
      if (tm->get_tag(d->get_symbol()) == SymbolTag::OR) {
        // The right child is pushed first so that the left one is popped first, which keeps the
        // literals in reading order: a or (b or c) gives a, b, c. A false disjunct adds nothing
        // and is dropped.
        pending.push_back(d->get_child(1));
        pending.push_back(d->get_child(0));
      } else if (d != tm->get_false_term()) {
        clause.push_back(literal_of(*tm, d));
      }
    }
    for (const Term_* s : shoals)
      clause.push_back(literal_of(*tm, s));
  }
  const CheckOutcome outcome =
      check_certificate(options, logger, tm, certificate, &undecided_reason);
  // The certificate member is filled even when the check does not pass, so this flag is what
  // guards every access to it.
  certified = outcome == CheckOutcome::PASSED;
  return outcome;
}

bool RLive::get_final_invariant(Cubes* out) {
  if (!certified) return false;
  *out = certificate.invariant;
  return true;
}

// The trace stays on the stack even when the answer is false, because search then collects the
// unknown atoms from it.
bool RLive::add_reached(RLiveInvarChecker* checker, Stack& stack, const RLiveInfQuery& query) {
  stack.emplace_back();
  checker->get_trace(&stack.back());
  max_sequence_length = std::max<std::uint64_t>(max_sequence_length, stack.size());
  // In this mode there is no abstraction to extend, so no trace can call for new predicates.
  if (mode == ProverMode::CONCRETE_IC3) return true;
  const bool bool_vars = !query.bool_statevars.empty() && !options->ic3ipa.abstract_bool_vars;
  for (const Cube& c : stack.back())
    for (TheoryLit l : c)
      if (query.preds.count(l.atom()) == 0 &&
          !(bool_vars && query.bool_statevars.count(l.atom()) != 0))
        return false;
  return true;
}

std::uint8_t RLive::refine_abstraction(std::size_t f, Stack& stack, RLiveInfQuery& query,
                                       RLiveRefiner* refiner) {
  TermManager* tm = model->get_term_manager();
  if (refiner == nullptr) {
    QRX_LOG(*logger, "IC3", 3) << "rlive: found a real fair loop, the property "
                               << "is violated" << endlog;
    cex.clear();
    // Joins the segments into one trace and records where segment f ends. For lengths 3, 2 and 4
    // with f = 1 the trace has nine cubes and cex_loop is 4, the cube equal to the last one.
    for (std::size_t i = 0; i < stack.size(); ++i) {
      cex.insert(cex.end(), stack[i].begin(), stack[i].end());
      if (i == f) cex_loop = static_cast<int>(cex.size()) - 1;
    }
    return 1;
  }
  ++num_liveness_refinements;
  QRX_LOG(*logger, "IC3", 3) << "rlive: trying to refine abstract looping cex with " << stack.size()
                             << " segments" << endlog;
  const RLiveRefiner::RefineResult res = refiner->refine(f, stack);
  if (res.status == 1) {
    cex.clear();
    cex_loop = refiner->counterexample(&cex);
    QRX_LOG(*logger, "IC3", 3) << "rlive: found a real fair loop, the property "
                               << "is violated" << endlog;
    return 1;
  }
  if (res.status != 0) {
    QRX_LOG(*logger, "IC3", 3) << "rlive: refinement failure" << endlog;
    return 2;
  }
  for (const Term_* p : res.preds) {
    QRX_LOG(*logger, "IC3", 4) << "rlive: adding liveness predicate: " << outterm(*tm, p) << endlog;
    add_predicate(query, p);
  }
  for (const RankRel& r : res.rankrels) {
    QRX_LOG(*logger, "IC3", 4) << "rlive: adding ranking relation: <" << outterm(*tm, r.rank)
                               << ", " << outterm(*tm, r.bound) << ">" << endlog;
    query.rankrels.push_back(r);
  }
  num_liveness_predicates = query.preds.size();
  num_liveness_rankrels = query.rankrels.size();
  // The relations must already be in query.rankrels, since the encoding gathers its variables from
  // there, and the premise below needs the .wf_saved variable this call creates.
  install_wfr_encoding(query, res.rankrels);
  const Term_* pp = get_prop_premise(query);
  // Rebuilt from prop rather than from the old target, so repeated refinements do not nest. Only
  // states where the premise holds and prop is false remain outside the target.
  query.target = tm->make_or(tm->make_not(pp), prop);
  return 0;
}

void RLive::add_predicate(RLiveInfQuery& query, const Term_* p) {
  if (!options->ic3ipa.abstract_bool_vars && p->get_arity() == 0) return;
  query.preds.insert(p);
  if (options->live.rlive_prune_dead) dead_pruning_add_predicate(p);
  num_liveness_predicates = query.preds.size();
}

// ---- well-founded-relation encoding -------------------------------------------------

void RLive::install_wfr_encoding(RLiveInfQuery& query, const std::vector<RankRel>& added) {
  TermManager* tm = model->get_term_manager();
  const Term_* T = prop;
  // Created once per query. The flag starts false, never falls back, and may rise only on a step
  // leaving a state where prop is false.
  if (query.wf_saved == nullptr) {
    const Term_* w = model->new_state_var(tm->get_bool_type(), ".wf_saved");
    query.wf_saved = w;
    query.aux_vars.insert(w);
    const Term_* wn = model->next(w);
    model->add_init_constraint(tm->make_not(w));
    model->add_trans_constraint(tm->make_or(tm->make_not(w), wn));
    model->add_trans_constraint(
        tm->make_or(tm->make_not(tm->make_and(tm->make_not(w), wn)), tm->make_not(T)));
  }
  if (query.rankrels.empty()) return;
  const Term_* w = query.wf_saved;
  if (query.delta == nullptr) {
    // Starts at 1 and is passed through the property, the initial states and the transition
    // relation; each new relation updates it again below.
    const Term_* d = tm->make_number(1);
    d = RankRel::update_delta(tm, d, T);
    d = RankRel::update_delta(tm, d, model->get_init());
    d = RankRel::update_delta(tm, d, model->get_trans());
    query.delta = d;
  }
  std::vector<const Term_*> roots;
  for (const RankRel& r : query.rankrels) {
    roots.push_back(r.rank);
    roots.push_back(r.bound);
  }
  std::vector<const Term_*> leaves, vars;
  collect_vars(*tm, roots, leaves);
  for (const Term_* v : leaves)
    if (model->is_statevar(v)) vars.push_back(v);
  // Sorting fixes the order in which the copies are created.
  std::sort(vars.begin(), vars.end(), term_lt());
  const Term_* wn = model->next(w);
  const Term_* save_step = tm->make_and(wn, tm->make_not(w));
  for (const Term_* x : vars) {
    // A variable used by several relations has one copy, so its constraints are added once.
    if (query.saved_copies.count(x) != 0) continue;
    const Term_* s = model->new_state_var(".saved.", x);
    query.saved_copies[x] = s;
    query.aux_vars.insert(s);
    const Term_* sn = model->next(s);
    model->add_trans_constraint(tm->make_or(tm->make_not(tm->get_true_term()), equiv(tm, sn, s)));
    model->add_trans_constraint(tm->make_or(tm->make_not(save_step), equiv(tm, sn, x)));
  }
  const Term_* d = query.delta;
  for (const RankRel& r : added) {
    d = RankRel::update_delta(tm, d, r.bound);
    d = RankRel::update_delta(tm, d, r.rank);
  }
  query.delta = d;
}

const Term_* RLive::get_prop_premise(const RLiveInfQuery& query) {
  if (query.wf_saved == nullptr) return nullptr;
  TermManager* tm = model->get_term_manager();
  const Term_* one = tm->make_number(1);
  std::vector<const Term_*> from, to;
  for (const auto& e : query.saved_copies) {
    from.push_back(e.first);
    to.push_back(e.second);
  }
  const Term_* acc = tm->get_false_term();
  for (const RankRel& r : query.rankrels) {
    const Term_* rs = tm->substitute(r.rank, from, to);
    // A real-valued rank could fall forever by ever smaller steps, so it must drop by at least
    // delta; other ranks use 1. With bound 0, step 1 and rank 5 over the copies, a current rank of
    // 4 satisfies the relation (0 <= 4, 4 + 1 <= 5), while 5 and -1 do not.
    const Term_* d = TermManager::type_of(r.rank) == tm->get_real_type() ? query.delta : one;
    acc = tm->make_or(acc, tm->make_and(tm->make_leq(r.bound, r.rank),
                                        tm->make_leq(tm->make_plus(r.rank, d), rs)));
  }
  return tm->make_and(tm->make_not(acc), query.wf_saved);
}

// ---- dead-state pruning -------------------------------------------------------------

const Term_* RLive::dp_abstract(const Term_* t) {
  return dp_abstractor != nullptr ? dp_abstractor->abstract(t) : t;
}

void RLive::init_dead_pruning(RLiveInfQuery& query) {
  if (mode == ProverMode::IMPLICIT_ABSTRACTION) {
    // Nulled between delete and new, so that a throwing constructor does not leave a dangling
    // pointer for the destructor. The solver below is handled the same way.
    delete dp_abstractor;
    dp_abstractor = nullptr;
    dp_abstractor = new SmtAbstractor(model, options->ic3ipa.abstract_bool_vars);
  }
  const bool boolean = model->is_boolean_only();
  delete dp_solver;
  dp_solver = nullptr;
  // The labels of the solver replaced are gone with it.
  dp_cur_labels.clear();
  dp_next_labels.clear();
  dp_solver = IC3SolverFactory::get(options)->new_satsolver(model, options, !boolean, boolean);
  // The solver starts without shoals, matching the list that prove has just cleared.
  dp_solver->add_formula(dp_abstract(model->get_trans()), TheoryLit());
  if (dp_abstractor != nullptr)
    for (const Term_* p : query.preds)
      dead_pruning_add_predicate(p);
}

// Gives the predicate two fresh solver variables, one equal to it in the current state and one
// equal to its abstracted next-state form, so that cubes can be assumed and successors read
// through plain literals.
void RLive::dead_pruning_add_predicate(const Term_* p) {
  TermManager* tm = model->get_term_manager();
  const Term_* c = dp_solver->new_var().atom();
  dp_cur_labels[p] = c;
  dp_solver->add_formula(equiv(tm, c, p), TheoryLit());
  const Term_* n = dp_solver->new_var().atom();
  // Keyed by the current-state label, not by the predicate: finding the next-state label takes two
  // lookups, p to c and c to n.
  dp_next_labels[c] = n;
  dp_solver->add_formula(equiv(tm, n, dp_abstract(model->next(p))), TheoryLit());
}

TheoryLit RLive::dead_pruning_lit(TheoryLit lit, bool next) {
  const auto it = dp_cur_labels.find(lit.atom());
  if (it != dp_cur_labels.end())
    return TheoryLit(next ? dp_next_labels[it->second] : it->second, lit.negated());
  return next ? TheoryLit(model->next(lit.atom()), lit.negated()) : lit;
}

TheoryLit RLive::dp_map(TheoryLit l) {
  const auto it = dp_cur_labels.find(l.atom());
  return it != dp_cur_labels.end() ? TheoryLit(it->second, l.negated()) : l;
}

// The core holds the negations of the assumptions used. For a, not b, d with core {not a, b} the
// result is a and not b; d was not needed, so the shoal covers more states than the cube. It is
// built from the original atoms, not the labels, and an empty core gives true.
const Term_* RLive::core_shoal(const Cube& c, const hsh::HashSet<TheoryLit>& core) {
  TermManager* tm = model->get_term_manager();
  const Term_* s = tm->get_true_term();
  for (TheoryLit l : c)
    if (core.count(~dp_map(l)) != 0)
      s = tm->make_and(s, l.negated() ? tm->make_not(l.atom()) : l.atom());
  return s;
}

// Asks repeatedly for a step from cur to a state outside the shoals. If cur has two successors
// that are both stuck, and neither shoal covers the other, three rounds add shoals for the first,
// the second and then cur. That order puts each shoal after those its states lead into.
bool RLive::prune_dead(const Cube& cur, std::vector<const Term_*>& shoals, RLiveInfQuery& query) {
  if (!options->live.rlive_prune_dead) return false;
  CpuTimer timer(dead_pruning_time);
  TermManager* tm = model->get_term_manager();
  shoals.clear();
  const auto block = [&](const Cube& c) {
    hsh::HashSet<TheoryLit> core;
    // Refers to the most recent solve, so block may only be called directly after an unsatisfiable
    // answer for the same cube.
    dp_solver->get_unsat_core(core);
    const Term_* s = core_shoal(c, core);
    shoals.push_back(s);
    IC3_LOG(5) << "rlive - dead pruning shoal: " << outterm(*tm, s) << endlog;
    // Forbids steps into the new shoal. Without it the next round could return the same successor
    // and the loop would not advance.
    dp_solver->add_formula(tm->make_not(dp_abstract(model->next(s))), TheoryLit());
  };
  const auto mapped = [&](const Cube& c) {
    Cube a;
    for (TheoryLit l : c)
      a.push_back(dp_map(l));
    return a;
  };
  const auto lit_of = [&](const Term_* x, const Term_* value_of) {
    // A value the solver leaves undefined is read as false.
    return TheoryLit(x, dp_solver->get_model_value(TheoryLit(value_of, false)) != l_True);
  };
  for (;;) {
    ++num_dead_pruning_calls;
    if (!dp_solver->solve(mapped(cur))) {
      ++num_dead_pruning_blocked;
      block(cur);
      return true;
    }
    Cube succ;
    // The successor is described in the vocabulary of the cubes: Boolean state variables unless
    // they are abstracted, and the predicates when there is an abstraction.
    if (dp_abstractor == nullptr || !options->ic3ipa.abstract_bool_vars)
      for (const Term_* v : query.bool_statevars)
        succ.push_back(lit_of(v, model->next(v)));
    if (dp_abstractor != nullptr)
      for (const Term_* p : query.preds)
        succ.push_back(lit_of(p, dp_next_labels[dp_cur_labels[p]]));
    std::sort(succ.begin(), succ.end(), cube_lt);
    IC3_LOG(5) << "rlive - dead pruning successor: " << cube2str(model, succ) << endlog;
    // One successor that can itself move on outside the shoals is enough to give up on cur; shoals
    // found before that are kept by the caller.
    if (dp_solver->solve(mapped(succ))) return false;
    block(succ);
  }
}

// ---- results ------------------------------------------------------------------------

int RLive::get_counterexample_trace(Cubes* out) {
  if (cex.empty()) return -2;
  if (out != &cex) *out = cex;
  return cex_loop;
}

Prover::Stats RLive::get_stats() {
  Stats s;
  add_stat(s, "rlive_num_sequences", static_cast<unsigned long>(num_sequences));
  add_stat(s, "rlive_num_queries", static_cast<unsigned long>(num_queries));
  add_stat(s, "rlive_num_shoals", static_cast<unsigned long>(num_shoals));
  add_stat(s, "rlive_max_sequence_length", static_cast<unsigned long>(max_sequence_length));
  add_stat(s, "rlive_num_liveness_refinements",
           static_cast<unsigned long>(num_liveness_refinements));
  // This value and the next are the sizes last taken from a query, not sums over refinements.
  add_stat(s, "rlive_num_liveness_predicates", static_cast<unsigned long>(num_liveness_predicates));
  add_stat(s, "rlive_num_liveness_rankrels", static_cast<unsigned long>(num_liveness_rankrels));
  add_stat(s, "rlive_num_dead_pruning_calls", static_cast<unsigned long>(num_dead_pruning_calls));
  add_stat(s, "rlive_num_dead_pruning_shoals", static_cast<unsigned long>(num_dead_pruning_shoals));
  add_stat(s, "rlive_num_dead_pruning_blocked",
           static_cast<unsigned long>(num_dead_pruning_blocked));
  add_stat(s, "rlive_dead_pruning_time", dead_pruning_time);
  add_stat(s, "rlive_prove_time", prove_time);
  return s;
}

} // namespace qrx::ic3
