// The EUF interpolator: congruence graphs of conflict proofs, their
// colouring and the interpolants read off them.
#include "qrx/euf/Interpolator.h"

#include "qrx/euf/Egraph.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <unordered_map>
#include <unordered_set>

namespace qrx::euf {

using Status = itp::TheoryAtomClassifier::status;

namespace {

// Undoes one checkpoint of an E-graph when the scope ends, also on errors.
class CheckpointGuard {
public:
  explicit CheckpointGuard(Solver* s) : s_(s) { s_->push_checkpoint(); }
  ~CheckpointGuard() { s_->backtrack(1); }
  // A copy would run the destructor a second time and pop a checkpoint that this guard never
  // pushed.
  CheckpointGuard(const CheckpointGuard&) = delete;
  CheckpointGuard& operator=(const CheckpointGuard&) = delete;

private:
  Solver* s_;
};

// The caller owns the result; ~Interpolator deletes both instances. Proof production must be on,
// because the two private E-graphs are asked for congruence reasons and conflicts, not just for a
// verdict.
Solver* make_private_egraph(TermManager* mgr) {
  auto* s = new Solver(mgr);
  s->implied_atom_mode = 0;
  s->produce_proofs = true;
  return s;
}

} // namespace

// One Path may be listed under several edges, or be null for an argument without a proof, so the
// pointers are gathered in a set first and each is deleted once. The top path is left out of that
// set and deleted on its own, since it may also occur as an argument path.
Interpolator::EufItpGraph::~EufItpGraph() {
  edge_colors.clear();
  hsh::HashSet<Path*> owned;
  for (auto& [edge, list] : parents)
    for (Path* p : list)
      if (p != nullptr && p != path) owned.insert(p);
  for (Path* p : owned)
    delete p;
  delete path;
}

Interpolator::Interpolator(TermManager* mgr, Solver* solver, Services* services)
    : mgr_(mgr), solver_(solver), proof_solver_(make_private_egraph(mgr)),
      split_solver_(make_private_egraph(mgr)), services_(services) {}

Interpolator::~Interpolator() {
  delete split_solver_;
  delete proof_solver_;
  clear_factorization_cache();
  clear_premise_cache();
}

bool Interpolator::is_bool(const Term_* t) const {
  return TermManager::type_of(t) == mgr_->get_bool_type();
}

// ---------------------------------------------------------------------------
// The congruence graph

void Interpolator::make_graph(const Term_* conflict, EqProof* proof, EufItpGraph* graph) {
  if (do_make_graph(conflict, proof, graph, nullptr)) return;
  TermSet terms;
  EqProof* again = recompute_proof(conflict, proof, &terms);
  bool ok = false;
  try {
    ok = do_make_graph(conflict, again, graph, &terms);
  } catch (...) {
    // The recomputed proof is a reference owned here, so it is released on both exits. The graph
    // keeps term pointers and Path objects, not proof nodes, and can outlive it.
    qrx::proof::release(again);
    throw;
  }
  qrx::proof::release(again);
  if (!ok) throw error("impossible to build a suitable congruence graph!");
}

// Turns a proof into paths with an explicit stack: a node is popped once its children have entries
// in `paths`, so shared subproofs are converted once. Returns false, with the graph emptied and
// ready for a retry, when a congruence mentions a term outside `known`. Throws on unusable proof
// steps.
bool Interpolator::do_make_graph(const Term_* conflict, EqProof* proof, EufItpGraph* graph,
                                 const TermSet* terms) {
  std::vector<EqProof*> stack{proof};
  std::unordered_map<EqProof*, Path*> paths;
  std::vector<Path*> built;
  TermSet known;
  std::vector<const Term_*> congruence_terms;
  hsh::HashSet<Path*> kept;
  std::vector<const Term_*> walk;
  // Adds a term with its subterms, but stops at a term-ite: the ite itself becomes known, its
  // condition and branches do not, unless they are reached another way.
  auto add_known = [&](const Term_* t) {
    walk.assign(1, t);
    while (!walk.empty()) {
      const Term_* s = walk.back();
      walk.pop_back();
      if (!known.insert(s).second) continue;
      if (mgr_->is_term_ite(s->get_symbol())) continue;
      for (std::size_t i = 0; i < s->get_arity(); ++i)
        walk.push_back(s->get_child(i));
    }
  };
  auto new_path = [&]() {
    built.push_back(new Path());
    return built.back();
  };
  // Resets the graph without deleting through it. `built` holds every Path made so far, including
  // those not yet linked to an edge, so it is the list to free from. graph->path is not assigned
  // until success.
  auto discard = [&]() {
    graph->parents.clear();
    graph->edge_colors.clear();
    for (Path* p : built)
      delete p;
  };
  if (terms != nullptr) {
    for (const Term_* t : *terms)
      add_known(t);
  } else if (conflict != nullptr) {
    add_known(conflict);
  }
  try {
    while (!stack.empty()) {
      EqProof* n = stack.back();
      if (n != nullptr && paths.count(n) != 0) {
        stack.pop_back();
        continue;
      }
      if (auto* h = dynamic_cast<EqHyp*>(n)) {
        stack.pop_back();
        Path* p = new_path();
        const EufItpEdge e{h->get_left(), h->get_right()};
        p->push_back(e);
        paths[n] = p;
        // Without a supplied term set, the hypotheses themselves widen the known terms; as this
        // happens during the walk, the congruence terms can be checked only after the loop.
        if (terms == nullptr) add_known(h->atom);
        // Basic edges come straight from input atoms and cannot be split later, so each must
        // already have a definite side. A common atom is B-colorable and therefore counts as B.
        const Status s = classifier_->classify_atom(h->atom);
        if (s == Status::AB_MIXED || s == Status::UNKNOWN)
          throw error("AB-mixed or UNKNOWN basic edge");
        graph->edge_colors[e] = classifier_->is_B_colorable(s);
      } else if (auto* t = dynamic_cast<EqTrans*>(n)) {
        bool pushed = false;
        // A null step is pushed as well and ends in the "Unrecognized proof step" error, because
        // every dynamic_cast on null fails. For a congruence, a null argument is legal and is
        // skipped.
        for (EqProof* step : t->steps)
          if (step == nullptr || paths.count(step) == 0) {
            stack.push_back(step);
            pushed = true;
          }
        if (pushed) continue;
        stack.pop_back();
        Path* p = new_path();
        // Concatenates the step paths into one chain that starts at the left term. A step may have
        // been proved in the opposite direction: with end = a and a step path (b,c),(c,a), the
        // loop appends (a,c),(c,b) and end becomes b. Empty step paths add nothing.
        const Term_* end = t->get_left();
        for (EqProof* step : t->steps) {
          const Path* q = paths[step];
          if (q->empty()) continue;
          if (q->front().lhs == end) {
            p->insert(p->end(), q->begin(), q->end());
          } else {
            for (auto it = q->rbegin(); it != q->rend(); ++it)
              p->push_back({it->rhs, it->lhs});
          }
          end = p->back().rhs;
        }
        paths[n] = p;
      } else if (auto* c = dynamic_cast<EqCongr*>(n)) {
        bool pushed = false;
        for (EqProof* arg : c->args)
          if (arg != nullptr && paths.count(arg) == 0) {
            stack.push_back(arg);
            pushed = true;
          }
        if (pushed) continue;
        stack.pop_back();
        const EufItpEdge e{c->get_left(), c->get_right()};
        congruence_terms.push_back(e.lhs);
        congruence_terms.push_back(e.rhs);
        // Indexing creates the entry even if no argument has a path. Having an entry in `parents`
        // is what later tells a congruence edge from a basic one.
        std::vector<Path*>& list = graph->parents[e];
        for (EqProof* arg : c->args) {
          Path* q = arg == nullptr ? nullptr : paths[arg];
          list.push_back(q);
          // Paths of transitivity steps are copies, so a child path stays alive only if some
          // congruence edge points to it or it is the top path. The rest are deleted below.
          if (q != nullptr) kept.insert(q);
        }
        Path* p = new_path();
        p->push_back(e);
        paths[n] = p;
      } else {
        throw error("Unrecognized proof step");
      }
    }
  } catch (...) {
    discard();
    throw;
  }
  for (const Term_* t : congruence_terms)
    if (known.count(t) == 0) {
      discard();
      return false;
    }
  // From here the graph owns the kept paths, and its destructor frees them.
  graph->path = paths[proof];
  kept.insert(graph->path);
  for (Path* p : built)
    if (kept.count(p) == 0) delete p;
  return true;
}

// Asserts the hypotheses of the proof in the private E-graph and asks it for a new proof of the
// same equality. `terms` receives the hypothesis atoms and the conflict. The caller owns the
// returned reference. The guard retracts the constraints on return or throw.
EqProof* Interpolator::recompute_proof(const Term_* conflict, EqProof* proof, TermSet* terms) {
  Solver& g = *proof_solver_;
  CheckpointGuard checkpoint(&g);
  std::vector<EqProof*> stack{proof};
  std::unordered_set<EqProof*> visited;
  while (!stack.empty()) {
    EqProof* n = stack.back();
    if (n != nullptr && !visited.insert(n).second) {
      stack.pop_back();
      continue;
    }
    if (auto* h = dynamic_cast<EqHyp*>(n)) {
      stack.pop_back();
      // An atom needs a node before it can be constrained.
      if (!g.has_node(h->atom)) g.tell_atom(h->atom);
      // A Boolean atom assumed false is the edge atom = false.
      g.push_constraint(h->atom, h->get_right() != mgr_->get_false_term() &&
                                     h->get_left() != mgr_->get_false_term());
      terms->insert(h->atom);
    } else if (auto* t = dynamic_cast<EqTrans*>(n)) {
      for (EqProof* step : t->steps)
        stack.push_back(step);
    } else if (auto* c = dynamic_cast<EqCongr*>(n)) {
      for (EqProof* arg : c->args)
        if (arg != nullptr) stack.push_back(arg);
    } else {
      throw error("Unrecognized proof step");
    }
  }
  if (conflict != nullptr) {
    // The conflict is only registered, not asserted: its terms must exist in the E-graph to take
    // part in the new derivation.
    if (!g.has_node(conflict)) g.tell_atom(conflict);
    terms->insert(conflict);
  }
  reason_terms_.clear();
  if (g.check())
    return g.get_congruence_reason(proof->get_left(), proof->get_right(), reason_terms_);
  // The hypotheses can clash by themselves when they equate distinct numbers. The only conflict
  // accepted here is an EqNumericNeq that carries an equality proof, and that inner proof becomes
  // the result.
  bool first_negated = false;
  EqProof* c = g.get_conflict(reason_terms_, first_negated);
  auto* numeric = dynamic_cast<EqNumericNeq*>(c);
  if (numeric == nullptr || numeric->proof == nullptr) {
    qrx::proof::release(c);
    throw error("unexpected conflict in recomputing a proof");
  }
  EqProof* sub = numeric->proof;
  // The reference must be taken before c is released, since c may hold the last one to its
  // subproof.
  ++sub->refcount;
  qrx::proof::release(c);
  return sub;
}

// ---------------------------------------------------------------------------
// Colouring

bool Interpolator::make_colored(const EufItpGraph& graph, EufItpGraph* out) {
  std::vector<Path*> stack{graph.path};
  std::unordered_map<const Path*, Path*> fresh;
  std::vector<Path*> made;
  hsh::HashSet<Path*> kept;
  auto entry_of = [&](const EufItpEdge& e) -> const std::vector<Path*>* {
    auto it = graph.parents.find(e);
    return it == graph.parents.end() ? nullptr : &it->second;
  };
  auto b_colorable = [&](const Term_* t) {
    return classifier_->is_B_colorable(classifier_->classify(t, true));
  };
  while (!stack.empty()) {
    Path* q = stack.back();
    if (fresh.count(q) != 0) {
      stack.pop_back();
      continue;
    }
    bool pushed = false;
    if (!graph.parents.empty())
      for (const EufItpEdge& e : *q)
        if (const std::vector<Path*>* list = entry_of(e))
          for (Path* a : *list)
            if (a != nullptr && fresh.count(a) == 0) {
              stack.push_back(a);
              pushed = true;
            }
    if (pushed) continue;
    stack.pop_back();
    Path* r = new Path();
    made.push_back(r);
    for (const EufItpEdge& e : *q) {
      const std::vector<Path*>* list = entry_of(e);
      // No parents entry means a basic edge: it was coloured when the first graph was built, and
      // that colour is copied.
      if (list == nullptr) {
        r->push_back(e);
        auto c = graph.edge_colors.find(e);
        out->edge_colors[e] = c != graph.edge_colors.end() && c->second;
        continue;
      }
      const Term_* l = e.lhs;
      const Term_* rt = e.rhs;
      if (are_compatible(l, rt)) {
        r->push_back(e);
        std::vector<Path*>& olist = out->parents[e];
        for (Path* a : *list) {
          Path* n = a == nullptr ? nullptr : fresh[a];
          olist.push_back(n);
          if (n != nullptr) kept.insert(n);
        }
        // The ends are compatible, so if they are not both B-colorable they are both A-colorable,
        // and false safely means A.
        out->edge_colors[e] = b_colorable(l) && b_colorable(rt);
        continue;
      }
      // Split through X = f(m1, ..., mn), mi shared on the i-th argument
      // path; one run of argument paths is used.
      const std::size_t n = l->get_arity();
      // Example: for f(a) = f(b), with a local to A, b local to B and the argument path a, m, b
      // with m common, X is f(m). The edge becomes f(a) = f(m) with argument path a, m and f(m) =
      // f(b) with argument path m, b.
      std::vector<const Term_*> split(n);
      std::vector<Path*> first(n, nullptr), second(n, nullptr);
      for (std::size_t i = 0; i < n; ++i) {
        Path* a = i < list->size() ? (*list)[i] : nullptr;
        Path* np = a == nullptr ? nullptr : fresh[a];
        // No path, or an empty one, means both arguments are the same term, so that child is
        // reused and both halves stay null.
        if (np == nullptr || np->empty()) {
          split[i] = l->get_child(i);
          continue;
        }
        split[i] = split_AB_mixed_path(np, &first[i], &second[i]);
        // An argument path may run from the right term's child to the left one's. Its first half
        // then belongs to the edge X = rt, hence the swap.
        if (np->front().lhs != l->get_child(i)) std::swap(first[i], second[i]);
      }
      const Term_* x = make_term_nosimpl(l->get_symbol(), split);
      const EufItpEdge e1{l, x}, e2{x, rt};
      for (auto [edge, halves] : {std::make_pair(e1, &first), std::make_pair(e2, &second)}) {
        // The same split edge can arise from more than one path. The first set of halves stays,
        // and the new ones, owned by nobody else, are freed.
        if (out->parents.count(edge) != 0) {
          for (Path* h : *halves)
            delete h;
        } else {
          out->parents[edge] = *halves;
        }
      }
      r->push_back(e1);
      r->push_back(e2);
      // X is built from shared arguments, so the colour of each new edge follows its original end.
      out->edge_colors[e1] = b_colorable(l);
      out->edge_colors[e2] = b_colorable(rt);
    }
    fresh[q] = r;
  }
  out->path = fresh[graph.path];
  kept.insert(out->path);
  for (Path* p : made)
    if (kept.count(p) == 0) delete p;
  return true;
}

// Two terms are compatible if one side can colour both. An A-local term with a common one passes
// through the A test; an A-local with a B-local one fails both tests, and make_colored then splits
// the edge.
bool Interpolator::are_compatible(const Term_* a, const Term_* b) {
  const Status sa = classifier_->classify(a, true);
  const Status sb = classifier_->classify(b, true);
  if (sa == Status::UNKNOWN || sb == Status::UNKNOWN)
    throw error("UKNOWN reported by the classifier");
  if (sa == Status::AB_MIXED || sb == Status::AB_MIXED) return false;
  if (classifier_->is_B_colorable(sa) && classifier_->is_B_colorable(sb)) return true;
  return classifier_->is_A_colorable(sa) && classifier_->is_A_colorable(sb);
}

// Cuts the path at its first common term and returns that term. The halves are new copies owned by
// the caller; a half that would be empty stays null, so a cut at the very start gives only
// `second` and a cut at the last term only `first`. Throws if no term qualifies.
const Term_* Interpolator::split_AB_mixed_path(const Path* path, Path** first, Path** second) {
  *first = nullptr;
  *second = nullptr;
  auto qualifies = [&](const Term_* u) {
    const Status s = classifier_->classify(u, true);
    // Numbers may be UNKNOWN to the classifier, yet they are accepted as shared terms.
    return s == Status::AB_COMMON || (s == Status::UNKNOWN && mgr_->is_number(u->get_symbol()));
  };
  for (std::size_t i = 0; i < path->size(); ++i) {
    const Term_* u = (*path)[i].lhs;
    if (!qualifies(u)) continue;
    if (i > 0) *first = new Path(path->begin(), path->begin() + static_cast<std::ptrdiff_t>(i));
    *second = new Path(path->begin() + static_cast<std::ptrdiff_t>(i), path->end());
    return u;
  }
  // The loop looks at left ends only, so the final right end needs its own test.
  if (!path->empty() && qualifies(path->back().rhs)) {
    *first = new Path(*path);
    return path->back().rhs;
  }
  throw error("could not split AB-mixed path");
}

// Builds the application exactly as given, because the split edge needs X to keep its symbol and
// arguments; a simplified term might no longer be an application of f. If simplification gives
// another term, the pair is remembered in nosimpl_terms_, and get_interpolant replaces the raw
// form in its result.
const Term_* Interpolator::make_term_nosimpl(const Symbol* symbol,
                                             const std::vector<const Term_*>& args) {
  // Split arguments come from equality classes, so an integer child can be replaced by a real one.
  // When the types differ, a symbol that fits mixed numeric arguments is chosen. For ITE the
  // branches, arguments 1 and 2, are compared, not the condition.
  auto differ = [&](std::size_t i, std::size_t j) {
    return args.size() > j && TermManager::type_of(args[i]) != TermManager::type_of(args[j]);
  };
  switch (mgr_->get_tag(symbol)) {
  case SymbolTag::PLUS:
    if (differ(0, 1)) symbol = mgr_->get_plus_symbol(false);
    break;
  case SymbolTag::TIMES:
    if (differ(0, 1)) symbol = mgr_->get_times_symbol(false);
    break;
  case SymbolTag::LEQ:
    if (differ(0, 1)) symbol = mgr_->get_leq_symbol(false);
    break;
  case SymbolTag::EQ:
    if (differ(0, 1) && mgr_->is_subtype(TermManager::type_of(args[0]), mgr_->get_real_type()))
      symbol = mgr_->make_equality_symbol(mgr_->get_real_type());
    break;
  case SymbolTag::ITE:
    if (differ(1, 2) && mgr_->is_subtype(TermManager::type_of(args[1]), mgr_->get_real_type()))
      symbol = mgr_->make_term_ite_symbol(mgr_->get_real_type());
    break;
  default:
    break;
  }
  const Term_* s = mgr_->make_term(symbol, args);
  // The term manager is shared, so its simplification setting is restored on both the normal and
  // the throwing exit.
  const bool was = mgr_->get_simplification();
  mgr_->set_simplification(false);
  const Term_* u = nullptr;
  try {
    u = mgr_->make_term(symbol, args);
  } catch (...) {
    mgr_->set_simplification(was);
    throw;
  }
  mgr_->set_simplification(was);
  if (u != s) nosimpl_terms_[u] = s;
  return u;
}

// ---------------------------------------------------------------------------
// Interpolants

const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* classifier, EqProof* proof) {
  classifier_ = classifier;
  nosimpl_terms_.clear();
  const Term_* term = nullptr;
  EqProof* p = nullptr;
  bool b_side = false;
  if (auto* n = dynamic_cast<EqNeq*>(proof)) {
    term = n->atom();
    p = n->proof();
    const Status s = classifier_->classify_atom(term);
    if (s == Status::AB_MIXED || s == Status::UNKNOWN)
      throw error("AB-mixed term in get_interpolant");
    b_side = classifier_->is_B_colorable(s);
  } else if (auto* n = dynamic_cast<EqNumericNeq*>(proof)) {
    p = n->proof;
    const Status sl = classifier_->classify(n->get_left(), true);
    const Status sr = classifier_->classify(n->get_right(), true);
    b_side = classifier_->is_B_colorable(sl) && classifier_->is_B_colorable(sr);
  } else if (dynamic_cast<EqNumericRel*>(proof) != nullptr) {
    throw error("EqNumericRel unsupported");
  } else {
    throw error("unrecognized proof");
  }
  EufItpGraph g1, g2;
  make_graph(term, p, &g1);
  make_colored(g1, &g2);
  // Both caches are keyed by Path address. Entries must not survive g2, or a later graph that
  // reuses an address would find stale results.
  clear_premise_cache();
  clear_factorization_cache();
  const Term_* result = nullptr;
  try {
    result = b_side ? get_B_interpolant(g2, g2.path) : get_A_interpolant(g2);
  } catch (...) {
    clear_premise_cache();
    clear_factorization_cache();
    throw;
  }
  clear_premise_cache();
  clear_factorization_cache();
  if (!nosimpl_terms_.empty()) {
    std::vector<const Term_*> keys, values;
    for (const auto& [k, v] : nosimpl_terms_) {
      keys.push_back(k);
      values.push_back(v);
    }
    result = mgr_->substitute(result, keys, values);
    nosimpl_terms_.clear();
  }
  return result;
}

const Term_* Interpolator::path_to_term(const Path* path) {
  // An empty path links a term to itself, so it stands for true.
  if (path == nullptr || path->empty()) return mgr_->get_true_term();
  const Term_* x = path->front().lhs;
  const Term_* y = path->back().rhs;
  if (is_bool(x)) return mgr_->make_iff(x, y);
  return make_interface_equality(mgr_, x, y);
}

// Splits a path into maximal runs of one colour, so neighbouring segments always differ in colour.
// Colours A, A, B give an A segment of two edges and a B segment of one. The cache owns the
// factorization and its segments.
Interpolator::Factorization* Interpolator::get_factorization(EufItpGraph& graph, Path* path) {
  auto it = factorization_cache_.find(path);
  if (it != factorization_cache_.end() && it->second != nullptr) return it->second;
  auto* f = new Factorization();
  Factorization*& slot = factorization_cache_[path];
  delete slot;
  slot = f;
  if (path->empty()) return f;
  bool c = graph.edge_colors[path->front()];
  std::size_t start = 0;
  for (std::size_t i = 1; i < path->size(); ++i) {
    const bool ci = graph.edge_colors[(*path)[i]];
    if (ci == c) continue;
    f->push_back({new Path(path->begin() + static_cast<std::ptrdiff_t>(start),
                           path->begin() + static_cast<std::ptrdiff_t>(i)),
                  c});
    c = ci;
    start = i;
  }
  // No colour change was found, so the path is its own single segment. Null marks this and avoids
  // a copy; callers then use the path itself. An empty path returned earlier with no segments at
  // all.
  if (start == 0) {
    f->push_back({nullptr, c});
  } else {
    f->push_back({new Path(path->begin() + static_cast<std::ptrdiff_t>(start), path->end()), c});
  }
  return f;
}

// Collects the B paths that a path rests on, without duplicates and in first-seen order. A pure B
// path is its own premise. A pure A path takes the premises of its edges' argument paths, and a
// mixed one those of its segments. A path stays on the stack until all of these are cached.
Interpolator::PremiseSet* Interpolator::get_B_premise_set(EufItpGraph& graph, Path* path) {
  auto cached = [&](Path* p) -> PremiseSet* {
    auto it = premise_cache_.find(p);
    return it == premise_cache_.end() ? nullptr : it->second;
  };
  std::vector<Path*> stack{path};
  std::vector<Path*> candidates;
  while (!stack.empty()) {
    Path* pi = stack.back();
    if (cached(pi) != nullptr) {
      stack.pop_back();
      continue;
    }
    Factorization* f = get_factorization(graph, pi);
    if (f->size() == 1 && f->front().is_B) {
      stack.pop_back();
      auto* s = new PremiseSet();
      s->paths.push_back(pi);
      s->members.insert(pi);
      premise_cache_[pi] = s;
      continue;
    }
    candidates.clear();
    bool pushed = false;
    auto visit = [&](Path* a) {
      if (PremiseSet* s = cached(a)) {
        candidates.insert(candidates.end(), s->paths.begin(), s->paths.end());
      } else {
        stack.push_back(a);
        pushed = true;
      }
    };
    if (f->size() == 1) {
      for (const EufItpEdge& e : *pi) {
        auto it = graph.parents.find(e);
        if (it == graph.parents.end()) continue;
        for (Path* a : it->second)
          if (a != nullptr) visit(a);
      }
    } else {
      for (const PathSegment& s : *f)
        if (s.segment != nullptr) visit(s.segment);
    }
    if (pushed) continue;
    stack.pop_back();
    auto* s = new PremiseSet();
    for (Path* c : candidates)
      if (s->members.insert(c).second) s->paths.push_back(c);
    premise_cache_[pi] = s;
  }
  return cached(path);
}

// States that the B premises together imply the path's equality: (not (p1 and p2)) or path. With
// no premises this reduces to the equality itself, as the conjunction is true.
const Term_* Interpolator::get_A_justification(EufItpGraph& graph, Path* path) {
  PremiseSet* premises = get_B_premise_set(graph, path);
  const Term_* e = mgr_->get_true_term();
  for (Path* p : premises->paths)
    e = mgr_->make_and(e, path_to_term(p));
  return mgr_->make_or(mgr_->make_not(e), path_to_term(path));
}

// Conjoins, over everything the path depends on, the justifications of the A paths. A pure A path
// adds its own justification and continues with its B premises; a pure B path continues with its
// argument paths and a mixed path with its segments. Each path is computed once per call.
const Term_* Interpolator::get_B_interpolant(EufItpGraph& graph, Path* path) {
  std::unordered_map<const Path*, const Term_*> done;
  std::vector<Path*> stack{path};
  std::vector<Path*> needed;
  while (!stack.empty()) {
    Path* pi = stack.back();
    if (done.count(pi) != 0) {
      stack.pop_back();
      continue;
    }
    Factorization* f = get_factorization(graph, pi);
    needed.clear();
    const bool single_a = f->size() == 1 && !f->front().is_B;
    if (single_a) {
      needed = get_B_premise_set(graph, pi)->paths;
    } else if (f->size() == 1) {
      for (const EufItpEdge& e : *pi) {
        auto it = graph.parents.find(e);
        if (it == graph.parents.end()) continue;
        for (Path* a : it->second)
          if (a != nullptr) needed.push_back(a);
      }
    } else {
      for (const PathSegment& s : *f)
        if (s.segment != nullptr) needed.push_back(s.segment);
    }
    bool pushed = false;
    for (Path* n : needed)
      if (done.count(n) == 0 && n != pi) {
        stack.push_back(n);
        pushed = true;
      }
    if (pushed) continue;
    stack.pop_back();
    const Term_* t = single_a ? get_A_justification(graph, pi) : mgr_->get_true_term();
    for (Path* n : needed)
      if (n != pi) t = mgr_->make_and(t, done[n]);
    done[pi] = t;
  }
  return done[path];
}

// Handles a refuted disequality on the A side. f and k are the first and last B edges. With
// colours A, B, A, B, A, f is 1 and k is 3: the leading part is edge 0, the middle edges 1 to 3
// and the trailing part edge 4.
const Term_* Interpolator::get_A_interpolant(EufItpGraph& graph) {
  Path* pi = graph.path;
  const std::size_t n = pi->size();
  std::size_t f = n;
  std::ptrdiff_t k = -1;
  for (std::size_t i = 0; i < n; ++i)
    if (graph.edge_colors[(*pi)[i]]) {
      if (f == n) f = i;
      k = static_cast<std::ptrdiff_t>(i);
    }
  // B edges at both ends mean there is no outer A part: the interpolant is that of the whole path
  // plus the negation of its equality. An empty path also lands here, with f = 0 and k = -1, and
  // gives false.
  if (f == 0 && k == static_cast<std::ptrdiff_t>(n) - 1)
    return mgr_->make_and(get_B_interpolant(graph, pi), mgr_->make_not(path_to_term(pi)));
  const auto begin = pi->begin();
  Path leading, trailing, middle;
  // With no B edge, the whole path is leading and the middle is empty. The middle's equality is
  // then true, and the last disjunction reduces to the negated premises.
  if (f == n) {
    leading = *pi;
  } else {
    leading.assign(begin, begin + static_cast<std::ptrdiff_t>(f));
    trailing.assign(begin + k + 1, pi->end());
    middle.assign(begin + static_cast<std::ptrdiff_t>(f), begin + k + 1);
  }
  const Term_* m = middle.empty() ? mgr_->get_true_term() : get_B_interpolant(graph, &middle);
  const Term_* j = mgr_->get_true_term();
  const Term_* e = mgr_->get_true_term();
  // j gathers the interpolants of the B premises behind the outer A parts, and e the equalities
  // they prove. The result says that these premises and the middle equality cannot all hold.
  for (Path* part : {&leading, &trailing}) {
    if (part->empty()) continue;
    for (Path* p : get_B_premise_set(graph, part)->paths) {
      j = mgr_->make_and(j, get_B_interpolant(graph, p));
      e = mgr_->make_and(e, path_to_term(p));
    }
  }
  const Term_* result = mgr_->make_and(
      m,
      mgr_->make_and(j, mgr_->make_or(mgr_->make_not(e), mgr_->make_not(path_to_term(&middle)))));
  // The local parts die here: forget what the caches hold about them.
  for (Path* part : {&leading, &trailing, &middle}) {
    // These keys are addresses of stack objects, which a later path could reuse.
    auto fi = factorization_cache_.find(part);
    if (fi != factorization_cache_.end()) {
      for (PathSegment& s : *fi->second)
        delete s.segment;
      delete fi->second;
      factorization_cache_.erase(part);
    }
    auto pi2 = premise_cache_.find(part);
    if (pi2 != premise_cache_.end()) {
      delete pi2->second;
      premise_cache_.erase(part);
    }
  }
  return result;
}

void Interpolator::clear_factorization_cache() {
  for (auto& [path, f] : factorization_cache_) {
    if (f == nullptr) continue;
    for (PathSegment& s : *f)
      delete s.segment;
    delete f;
  }
  factorization_cache_.clear();
}

void Interpolator::clear_premise_cache() {
  for (auto& [path, s] : premise_cache_)
    delete s;
  premise_cache_.clear();
}

// ---------------------------------------------------------------------------
// Mixed proofs

void Interpolator::extract_constraints(EqProof* proof, TermSet& out) {
  std::vector<EqProof*> stack{proof};
  std::unordered_set<EqProof*> seen;
  while (!stack.empty()) {
    EqProof* n = stack.back();
    stack.pop_back();
    if (n != nullptr && !seen.insert(n).second) continue;
    if (auto* h = dynamic_cast<EqHyp*>(n)) {
      out.insert(h->atom);
    } else if (auto* t = dynamic_cast<EqTrans*>(n)) {
      for (auto it = t->steps.rbegin(); it != t->steps.rend(); ++it)
        stack.push_back(*it);
    } else if (auto* c = dynamic_cast<EqCongr*>(n)) {
      for (auto it = c->args.rbegin(); it != c->args.rend(); ++it)
        if (*it != nullptr) stack.push_back(*it);
    } else {
      throw error("unexpected proof step in extract_constraints");
    }
  }
}

// Re-derives a conflict over unmixed atoms. The caller receives a reference to each non-null
// proof. The second proof is non-null only if the refuted equality was itself mixed; the pair is
// then the A half and the B half.
std::pair<EqProof*, EqProof*> Interpolator::split_mixed_proof(itp::TheoryAtomClassifier* classifier,
                                                              EqProof* proof, itp::EqItpMap& map) {
  classifier_ = classifier;
  constraints_.clear();
  nosimpl_terms_.clear();
  const Term_* t = nullptr;
  const Term_* u = nullptr;
  EqProof* sub = nullptr;
  bool mixed = false;
  if (auto* n = dynamic_cast<EqNeq*>(proof)) {
    t = n->atom();
    u = n->third();
    sub = n->proof();
    const Status s = classifier_->classify(t, false);
    if (s == Status::UNKNOWN) throw error("UNKNOWN status returned by the classifier");
    mixed = s == Status::AB_MIXED;
    if (mixed && !mgr_->is_equality(t->get_symbol())) throw error("only equalities can be split");
    if (!mixed && classifier_->classify_atom(t) == Status::UNKNOWN) {
      // A common atom satisfies this test and is registered with B.
      if (classifier_->is_B_colorable(s))
        classifier_->add_B_atom(t);
      else
        classifier_->add_A_atom(t);
    }
  } else if (auto* n = dynamic_cast<EqNumericNeq*>(proof)) {
    sub = n->proof;
  } else {
    throw error("unkown proof step");
  }
  extract_constraints(sub, constraints_);
  bool uses_split = false;
  for (const Term_* a : constraints_)
    if (map.entries.count(a) != 0) uses_split = true;
  if (!mixed && !uses_split) {
    // Nothing needs replacing, so the same proof is returned with an extra reference for the
    // caller.
    ++proof->refcount;
    return {proof, nullptr};
  }
  Solver& g = *split_solver_;
  CheckpointGuard checkpoint(&g);
  auto tell = [&](const Term_* x) {
    if (!g.has_node(x)) g.tell_atom(x);
  };
  for (const Term_* a : constraints_) {
    auto it = map.entries.find(a);
    if (it == map.entries.end()) {
      tell(a);
    } else {
      // A constraint split earlier is replaced by its two halves, a = c and b = c, which together
      // imply it, so the mixed atom does not reappear as a hypothesis.
      tell(it->second.a_term);
      tell(it->second.b_term);
      tell(it->second.c_term);
    }
  }
  for (const Term_* a : constraints_) {
    auto it = map.entries.find(a);
    if (it == map.entries.end()) {
      g.push_constraint(a, true);
    } else {
      g.push_constraint(it->second.a_term, it->second.c_term, true);
      g.push_constraint(it->second.b_term, it->second.c_term, true);
    }
  }
  const bool ok = g.check();
  // Registered but not asserted, so the atom's terms have nodes when the congruence reason is
  // requested.
  if (t != nullptr) tell(t);
  if (!ok) {
    if (mixed) throw error("unexpected conflict in splitting a proof");
    reason_terms_.clear();
    bool first_negated = false;
    EqProof* c = g.get_conflict(reason_terms_, first_negated);
    if (dynamic_cast<EqNumericNeq*>(c) == nullptr) {
      qrx::proof::release(c);
      throw error("unexpected conflict in splitting a proof");
    }
    return {c, nullptr};
  }
  // Consistent, an EqNumericNeq conflict has no atom to state it over.
  if (t == nullptr) throw error("unexpected consistent re-derivation in splitting a proof");
  reason_terms_.clear();
  EqProof* reason = g.get_congruence_reason(proof->get_left(), proof->get_right(), reason_terms_);
  if (!mixed) return {new EqNeq(t, reason, u), nullptr};
  EqProof* first = nullptr;
  EqProof* second = nullptr;
  try {
    EufItpGraph g1, g2;
    make_graph(t, reason, &g1);
    make_colored(g1, &g2);
    const Term_* x = t->get_child(0);
    const Term_* y = t->get_child(1);
    const bool x_b = classifier_->is_B_colorable(classifier_->classify(x, true));
    const Term_* b = x_b ? x : y;
    const Term_* a = x_b ? y : x;
    const Path& path = *g2.path;
    const Term_* m = nullptr;
    // Starting from the A end, the first B-colorable term is where the path leaves A. On a path a,
    // p, m, b, with p local to A and m common, this picks m. If the path runs from b to a, it is
    // scanned backwards over left ends, which visits the terms in the same order from a.
    if (!path.empty() && path.front().lhs == a) {
      for (const EufItpEdge& e : path)
        if (classifier_->is_B_colorable(classifier_->classify(e.rhs, true))) {
          m = e.rhs;
          break;
        }
    } else {
      for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (classifier_->is_B_colorable(classifier_->classify(it->lhs, true))) {
          m = it->lhs;
          break;
        }
    }
    // The middle term is common: an end of the path would leave the A half
    // mixed.
    if (m == nullptr || !classifier_->is_A_colorable(classifier_->classify(m, true)))
      throw error("could not split AB-mixed path");
    const Term_* ea = make_interface_equality(mgr_, a, m);
    const Term_* eb = make_interface_equality(mgr_, b, m);
    // Recorded so that a later proof with t among its hypotheses uses the two halves instead.
    map.insert(t, {a, b, m});
    tell(m);
    EqProof* pa = g.get_congruence_reason(a, m, reason_terms_);
    first = new EqNeq(ea, pa, nullptr);
    EqProof* pb = g.get_congruence_reason(b, m, reason_terms_);
    second = new EqNeq(eb, pb, nullptr);
    // get_interpolant rejects a refuted atom whose status is UNKNOWN, so each new equality is
    // registered with its side.
    classifier_->add_A_atom(ea);
    classifier_->add_B_atom(eb);
  } catch (...) {
    qrx::proof::release(reason);
    qrx::proof::release(first);
    qrx::proof::release(second);
    throw;
  }
  // The halves carry proofs of their own, so the full reason is no longer needed.
  qrx::proof::release(reason);
  return {first, second};
}

} // namespace qrx::euf
