// The proof-obligation manager and the counterexample handler of CTIGAR:
// where the abstraction is found too coarse and refined.
#include "qrx/ic3/ctigar/CTIGAR.h"

#include "qrx/ic3/smt/SmtGeneralizer.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>

namespace qrx::ic3 {

namespace {

// The cubes whose paths are kept; past it they are dropped.
constexpr std::size_t kept_paths = 4096;

// The cast is unchecked, so the obligation must be one that CTIGARProofObligationManager created.
CTIGARProofObligation* as_ctigar(ProofObligation* o) {
  return static_cast<CTIGARProofObligation*>(o);
}

const CTIGARProofObligation* as_ctigar(const ProofObligation* o) {
  return static_cast<const CTIGARProofObligation*>(o);
}

void sort_by_id(std::vector<const Term_*>& v) {
  std::sort(v.begin(), v.end(), term_lt());
}

// The Boolean subterms of t below its connectives (Boolean variables
// included), each once.
void collect_atoms(TermManager& tm, const Term_* t, std::vector<const Term_*>& out) {
  TermWalk walk(tm.get_visit_marks());
  // Returning true descends into the connective's arguments. An atom ends the descent, so for (p
  // and not q) or p the result is p and q.
  walk.run(
      t,
      [&](const Term_* u) {
        switch (tm.get_tag(u->get_symbol())) {
        case SymbolTag::AND:
        case SymbolTag::OR:
        case SymbolTag::NOT:
        case SymbolTag::IFF:
          return true;
        case SymbolTag::TRUE:
        case SymbolTag::FALSE:
          return false;
        default:
          if (TermManager::type_of(u) == tm.get_bool_type()) out.push_back(u);
          return false;
        }
      },
      [](const Term_*) {});
}

} // namespace

// ---- proof-obligation manager -------------------------------------------------------

void CTIGARProofObligationManager::set_concrete_cube(const Cube* c) {
  if (c != nullptr)
    pending_cube = *c;
  else
    pending_cube.clear();
}

// Parks the concrete cube and failure count for the next obligation to be created, since the
// creating call has no parameters for them.
void CTIGARProofObligationManager::set_info(const Cube* c, int caf) {
  set_concrete_cube(c);
  pending_caf = caf;
}

ProofObligation* CTIGARProofObligationManager::operator()(const Cube* cube, int level, int seqno,
                                                          ProofObligation* next) {
  // An obligation with nothing above it starts a new chain, so data parked for an earlier chain
  // must not leak into it.
  if (next == nullptr) {
    pending_cube.clear();
    pending_caf = 0;
  }
  auto* o = new CTIGARProofObligation(cube, level, seqno, pending_cube, pending_caf);
  // The concrete cube serves one obligation. Without a new set_info the next one gets an empty
  // cube, while pending_caf keeps its value.
  pending_cube.clear();
  o->next = next;
  return o;
}

// Runs after the abstract cube of po failed consecution. If the concrete cube passes, the failure
// is due to the abstraction and is counted; if not, the concrete query has replaced state_cube,
// inputs and target with its own model.
PredecessorOutcome CTIGARProofObligationManager::operator()(ProofObligation* po, int level,
                                                            Cube* state_cube, Cube* inputs,
                                                            Cube* target) {
  CTIGARProofObligation* o = as_ctigar(po);
  std::int32_t n = o->caf_count;
  if (!o->concrete_cube.empty()) {
    if (try_concrete_consecution(&o->concrete_cube, level, state_cube, inputs, target)) {
      ++num_caf;
      const int t = state->opts->ctigar.refine_caf_threshold;
      // A threshold of 0 leaves all refinement to the counterexample handler. With threshold 3, an
      // obligation with count 2 passes 3 on to its predecessor, and one with count 3 is refined
      // here.
      if (t != 0 && n >= t) {
        const Cube abstract = *o->cube;
        refine_cube(level, abstract, o->concrete_cube, state_cube);
        // After the restart the refined cube in state_cube stands for the same concrete states, so
        // it inherits this obligation's cube and its unincremented count.
        set_info(&o->concrete_cube, n);
        return PredecessorOutcome::RESTART;
      }
      ++n;
    }
  }
  set_info(state_cube, n);
  return PredecessorOutcome::GO_ON;
}

// Parks the data of po itself, so that an obligation created from it next carries the same
// concrete cube and count.
void CTIGARProofObligationManager::operator()(ProofObligation* po, int level) {
  (void)level;
  const CTIGARProofObligation* o = as_ctigar(po);
  set_info(&o->concrete_cube, o->caf_count);
}

// Asks whether a step from frame k-1, starting outside c, can end in c. Returns true when it
// cannot; the three output cubes are written only when it can.
bool CTIGARProofObligationManager::try_concrete_consecution(const Cube* c, int k, Cube* state_cube,
                                                            Cube* inputs, Cube* target) {
  IC3State* st = state;
  IC3SatSolver* solver = st->solver;
  auto& as = st->assumptions;
  as.clear();
  as.push_back(~st->bad_label);
  as.push_back(k == 1 ? st->init_label : ~st->init_label);
  as.push_back(st->trans_label);
  // Frame k-1 takes in the cubes of all higher frames as well: for k = 3, labels 0 and 1 are
  // switched off and those from 2 up are on.
  for (std::size_t j = 0; j < st->labels.size(); ++j)
    as.push_back(static_cast<int>(j) < k - 1 ? ~st->labels[j] : st->labels[j]);
  Cube s = *c;
  std::sort(s.begin(), s.end(), cube_lt);
  Cube next;
  next.reserve(s.size());
  for (TheoryLit l : s)
    next.emplace_back(st->model->next(l.atom()), l.negated());
  as.insert(as.end(), next.begin(), next.end());
  // The fresh literal guards the clause that excludes s, so the clause holds for this query alone.
  // The unit clause ~a retires it for good once the model has been read.
  const TheoryLit a = solver->new_var();
  st->add_cube_as_clause(s, ~a);
  as.push_back(a);
  const bool sat = st->solve(as, false);
  if (sat) {
    state_cube->clear();
    inputs->clear();
    (*model_extractor)(k - 1, state_cube, inputs);
    *target = std::move(next);
  }
  solver->add_clause(~a);
  return !sat;
}

// Builds the refined cube in out: the abstract cube strengthened by the interpolant's conjuncts.
// When refine_step finds none, out is just the sorted abstract cube.
void CTIGARProofObligationManager::refine_cube(int k, const Cube& abstract, const Cube& concrete,
                                               Cube* out) {
  std::vector<const Term_*> parts, atoms;
  cex_handler->refine_step(abstract, concrete, k, &parts, &atoms);
  IC3SatSolver* solver = state->solver;
  solver->end_temp_clauses();
  *out = abstract;
  const TermManager& tm = *state->model->get_term_manager();
  for (const Term_* p : parts)
    out->push_back(literal_of(tm, p));
  // Reopens the section closed above, so the caller gets the solver back with temporary clauses
  // active, as it was on entry.
  solver->begin_temp_clauses();
  initializer->add_predicates(parts);
  initializer->add_predicates(atoms);
  std::sort(out->begin(), out->end(), cube_lt);
  // std::unique drops adjacent equals only, hence the sort before it. A conjunct may already be a
  // literal of the abstract cube.
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

bool CTIGARProofObligationManager::debug_is_refined(int k, const Cube& c) {
  Cube s, i, t;
  return try_concrete_consecution(&c, k, &s, &i, &t);
}

// ---- counterexample handler -------------------------------------------------------------

void CTIGARCexHandler::init(IC3State* st) {
  // Stored paths hold cubes of the previous run's system, so they must not survive a new init.
  IC3SmtCexHandler::init(st);
  paths.clear();
  paths_off = false;
}

// The returned pointer refers to an entry of paths and dangles once paths is cleared.
const std::vector<Cube>* CTIGARCexHandler::known_path(const ProofObligation* po) {
  if (paths_off || !state->opts->ctigar.reuse_reached_paths || paths.empty()) return nullptr;
  // Only an abstract cube that lifted on its own has every state step on to
  // the obligation above; one with a concrete cube has only those.
  if (!as_ctigar(po)->concrete_cube.empty()) return nullptr;
  auto it = paths.find(*po->cube);
  return it == paths.end() ? nullptr : &it->second;
}

void CTIGARCexHandler::keep_paths(const ProofObligation* o) {
  std::vector<Cube> path;
  // A level-0 obligation with a concrete cube may have met the initial
  // states outside that cube (its cube met level 0 where it was), and only
  // the concrete cube's states step on.
  if (o->level == 0 && !as_ctigar(o)->concrete_cube.empty()) return;
  if (o->level != 0) {
    const std::vector<Cube>* below = known_path(o);
    if (below == nullptr) return;
    // Copied, because the loop below may clear paths and overwrite entries.
    path = *below;
  }
  const std::int32_t n = as_ctigar(o)->caf_count;
  // Counts never rise on the way up, so this stops at the first obligation whose step down was a
  // counted abstraction failure. For A, B, C upwards with equal counts, the stored paths are none
  // for A, [A] for B and [A, B] for C.
  for (const ProofObligation* p = o; p != nullptr && as_ctigar(p)->caf_count >= n; p = p->next) {
    if (paths.size() >= kept_paths && paths.count(*p->cube) == 0) paths.clear();
    auto [it, fresh] = paths.insert({*p->cube, path});
    // Of two paths to the same cube the shorter one wins.
    if (!fresh && it->second.size() > path.size()) it->second = path;
    path.push_back(*p->cube);
  }
}

bool CTIGARCexHandler::operator()(ProofObligationQueue& queue) {
  const ProofObligation* o = queue.top();
  const std::int32_t before = initializer->num_predicates;
  const bool from_path = o->level != 0;
  if (from_path) ++reached;
  if (as_ctigar(o)->caf_count > 0 && state->opts->ctigar.reuse_reached_paths && !paths_off)
    keep_paths(o);
  const bool refined = refine_abstraction(o);
  // A refinement from a stored path that added no predicate could repeat forever, as the same path
  // would be found again. Reuse therefore stays off until the next init.
  if (refined && from_path && initializer->num_predicates == before) paths_off = true;
  // The queued obligations were built under the old abstraction, so the search must start afresh.
  // The result is true when nothing was refined, meaning the counterexample stands.
  if (refined)
    while (!queue.empty())
      queue.pop();
  return !refined;
}

bool CTIGARCexHandler::refine_abstraction(const ProofObligation* o) {
  std::int32_t n = as_ctigar(o)->caf_count;
  // A count of 0 means that no step of the chain was found spurious.
  if (n <= 0) return false;
  const int m = state->opts->ctigar.refine_max_steps;
  int steps = 0;
  std::vector<const Term_*> preds;
  for (const ProofObligation* p = o; p != nullptr && n > 0 && (m == 0 || steps < m); p = p->next) {
    const CTIGARProofObligation* q = as_ctigar(p);
    // A drop in the count marks the obligation whose concrete cube passed consecution. For counts
    // 2, 2, 1, 0 from the top, the third and fourth are refined, or just the third when
    // refine_max_steps is 1.
    if (q->caf_count >= n) continue;
    preds.clear();
    refine_step(*q->cube, q->concrete_cube, q->level, &preds, &preds);
    initializer->add_predicates(preds);
    n = q->caf_count;
    ++steps;
  }
  return steps > 0;
}

// Refutes a step into c from the frame below k, starting outside c, and takes new predicates from
// the interpolant. Returns false, with both vectors untouched, when the step is possible.
bool CTIGARCexHandler::refine_step(const Cube& unused, const Cube& c, int k,
                                   std::vector<const Term_*>* preds,
                                   std::vector<const Term_*>* extra) {
  (void)unused;
  ++num_refinements;
  CpuTimer timer(refinement_time);
  ModelManager* m = state->model;
  TermManager& tm = *m->get_term_manager();
  SmtGeneralizer g(m, state->opts);
  g.begin_compute();
  if (k == 1) {
    g.add_init();
  } else {
    // The max keeps the index from wrapping around for level 0.
    for (std::size_t j = static_cast<std::size_t>(std::max(k - 1, 0)); j < state->frames.size();
         ++j)
      for (const FrameCube& f : state->frames[j])
        if (f.active) g.add_frame_cube(f.cube);
  }
  g.add_frame_cube(c);
  const Term_* itp = nullptr;
  const bool refuted = g.refute(g.cube2term(c, false, true), &itp);
  if (refuted && itp != nullptr) {
    std::vector<const Term_*> parts;
    split_conjuncts(tm, itp, parts);
    for (const Term_* p : parts)
      preds->push_back(m->cur(p));
    if (extra != nullptr && state->opts->ctigar.refine_add_extra_preds) {
      std::vector<const Term_*> atoms;
      collect_atoms(tm, itp, atoms);
      for (const Term_* a : atoms)
        extra->push_back(m->cur(a));
      // Callers may pass one vector for both outputs; it is then sorted once, below.
      if (extra != preds) sort_by_id(*extra);
    }
    // Sorting by id makes the order independent of how the interpolant happens to be nested.
    sort_by_id(*preds);
  }
  g.end_compute();
  return refuted;
}

} // namespace qrx::ic3
