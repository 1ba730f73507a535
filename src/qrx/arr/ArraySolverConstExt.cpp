// Constant-array lemmas (reads of constant arrays, constant arrays joined
// through writes) and extensionality lemmas.
#include "qrx/arr/ArraySolver.h"

#include "qrx/arr/ModelBuilder.h"
#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/theory/TheoryEq.h"

namespace qrx::arr {

namespace {
// Turns disagreements between the E-graph's classes and the array axioms into clauses on the
// solver's lemma queue. Constant arrays are handled in two stages: first the reads found in a
// constant array's own class, then, only if those queued nothing, a breadth-first walk across
// writes that looks for another constant array with a different element. The walk leaves its trail
// in the member visited, and the clause is built by following that trail back to the start, so a
// new walk invalidates the old trail. Extensionality works on pairs of array classes and needs the
// bowtie relation computed before the pairs are examined.
const char* const kSection = "ARR";
} // namespace

// ---------------------------------------------------------------------------
// Constant arrays

Solver::PendingLemma Solver::const_lemma(const Term_* p, const Term_* q) {
  // The clause is "not p, or q": the second argument of TheoryLit is true for a negated literal. A
  // literal that is false by its constant term is left out, so for a read of the constant array
  // itself, where p is the true term, the clause is just q.
  PendingLemma l;
  if (p != term_manager->get_true_term()) l.literals.emplace_back(p, true);
  if (q != term_manager->get_false_term()) l.literals.emplace_back(q, false);
  if (proofs_on()) l.proof = new ConstProof(p, q);
  ++const_lemma_count;
  return l;
}

// Returns whether a lemma was queued. For K with element v, a read x of some array t in K's class
// must equal v; if x has another value class, the clause "K = t implies v = x" is queued.
bool Solver::generate_const_lemmas() {
  poll();
  if (const_arrays.empty()) return false;
  bool queued = false;
  std::vector<const Term_*> ks;
  for (const auto& [k, n] : const_arrays)
    ks.push_back(k);
  std::vector<const Term_*> found;
  for (const Term_* k : ks) {
    // A constant array without a node in the E-graph has no class to iterate over.
    if (!egraph->has_node(k)) continue;
    const Term_* v = k->get_child(0);
    const Term_* rv = value_class(v);
    for (auto it = egraph->congruence_class_begin(k); it != egraph->congruence_class_end(k); ++it) {
      // Reads of K itself are taken too: nothing else makes them v.
      const Term_* t = *it;
      auto reads = reads_of.find(t);
      if (reads == reads_of.end()) continue;
      // The offending reads are gathered first, so that no equality term is made while the read
      // table is being iterated. Reads without a value class are passed over, as nothing is known
      // to contradict them yet.
      found.clear();
      for (const auto& [x, n] : reads->second) {
        const Term_* rx = value_class(x);
        if (rx != nullptr && rx != rv) found.push_back(x);
      }
      for (const Term_* x : found) {
        const Term_* p =
            t == k ? term_manager->get_true_term() : make_interface_equality(term_manager, k, t);
        const Term_* q = equal(v, x);
        // In local mode a lemma whose two equalities the classifier does not accept together is
        // dropped, not rewritten.
        if (only_local_lemmas && classifier != nullptr && !classifier->are_compatible(p, q, false))
          continue;
        if (in_force({TheoryLit(p, true), TheoryLit(q, false)})) continue;
        queue(const_lemma(p, q));
        queued = true;
      }
    }
  }
  // The walks across writes are run only when the direct reads already agree with their constants.
  if (queued) return true;
  for (const Term_* k : ks) {
    // False means that the walk queued a lemma. With lazy lemmas one such constant array ends the
    // round; otherwise the remaining ones are walked too.
    if (!check_propagate_const(k)) {
      queued = true;
      if (config->lazy_lemmas) return true;
    }
  }
  return queued;
}

// Walks breadth-first from k's class and returns false once a lemma is queued. True means that no
// clause was added, which includes conflicts that add_consteq_lemma declined to turn into one.
bool Solver::check_propagate_const(const Term_* k) {
  poll();
  if (verbose(4)) log(4, kSection) << "propagating const: " << outterm(*term_manager, k) << endlog;
  const Term_* rk = egraph->get_representative(k);
  const Term_* rv = value_class(k->get_child(0));
  if (rk == nullptr) return true;
  class_queue.clear();
  visited.clear();
  // The default edge has a null from, which marks the start of the walk. The loop in
  // add_consteq_lemma that follows the edges backwards stops on it.
  visited[rk] = WriteEdge{};
  class_queue.push_back(rk);
  while (!class_queue.empty()) {
    const Term_* c = class_queue.front();
    class_queue.pop_front();
    // With a model builder present, k is recorded as a base for every class taken from the queue,
    // so a walk cut short by a lemma records only the classes reached so far.
    if (model_builder != nullptr) model_builder->add_base_value(k, c);
    // The start class is searched too: two constant arrays made equal
    // there must have equal elements, and nothing else says so.
    {
      if (verbose(5))
        log(5, kSection) << "  checking class of: " << outterm(*term_manager, c) << endlog;
      for (auto it = egraph->congruence_class_begin(c); it != egraph->congruence_class_end(c);
           ++it) {
        const Term_* t = *it;
        if (verbose(5))
          log(5, kSection) << "    looking at: " << outterm(*term_manager, t) << endlog;
        // Elements are compared by value class, not by term, so k itself and constant arrays with
        // an equal element pass.
        if (const_arrays.count(t) != 0 && value_class(t->get_child(0)) != rv) {
          if (verbose(4))
            log(4, kSection) << "conflict on const: " << outterm(*term_manager, t) << endlog;
          if (add_consteq_lemma(c, visited, t, k)) return false;
        }
      }
    }
    if (verbose(5)) log(5, kSection) << "  propagating the const" << endlog;
    // No read index is passed on, since this walk follows a whole constant array and not a read at
    // one index.
    queue_linked_classes(c, nullptr);
  }
  return true;
}

// Builds the clause "if the equalities along the path from k1 to k2 hold, their elements are
// equal". Here c is the class where k2 was met, and visited must still hold the trail of the walk
// that started at k1. Returns false, with nothing queued, if no usable clause results.
bool Solver::add_consteq_lemma(const Term_* c, hsh::HashMap<const Term_*, WriteEdge>& visited,
                               const Term_* k2, const Term_* k1) {
  // During a model walk the conflict is ignored, so the caller goes on and still records base
  // values for the classes further on.
  if (model_walk) return false;
  const Term_* y1 = k1->get_child(0);
  const Term_* y2 = k2->get_child(0);
  const bool local = only_local_lemmas && classifier != nullptr;
  const Term_* y1p = y1;
  // In local mode y1 may not be allowed in one equality with y2. Another member of y1's class then
  // takes its place, and the explanation of y1 = y1p added below pays for the exchange. Without
  // such a member there is no lemma.
  if (local && !classifier->are_compatible(y2, y1, false)) {
    y1p = nullptr;
    for (auto it = egraph->congruence_class_begin(y1); it != egraph->congruence_class_end(y1); ++it)
      if (*it != y1 && classifier->are_compatible(y2, *it, false)) {
        y1p = *it;
        break;
      }
    if (y1p == nullptr) return false;
  }
  PendingLemma entry;
  reasons.clear();
  const Term_* eq = equal(y2, y1p);
  if (eq != term_manager->get_false_term()) entry.literals.emplace_back(eq, false);
  explain(k2, c);
  explain(y1, y1p);
  const Term_* k1p = k1;
  // The same exchange for the constant array: the path will end at k1p instead of k1, with k1 =
  // k1p among the reasons.
  if (local && !classifier->are_compatible(k2, k1, false)) {
    k1p = nullptr;
    for (auto it = egraph->congruence_class_begin(k1); it != egraph->congruence_class_end(k1); ++it)
      if (*it != k1 && classifier->are_compatible(k2, *it, false)) {
        k1p = *it;
        break;
      }
    if (k1p == nullptr) return false;
    explain(k1, k1p);
  }
  written_indices.clear();
  const Type* index = index_type_of(k1);
  QNumber size;
  const bool finite = index != nullptr && term_manager->is_finite_domain_type(index, &size);
  const Term_* p = c;
  // Follows the trail from c back to the start. For a forward step over w = store(a, i, e), the
  // walk left the class of w and entered that of a, so the reasons are p = a and e.from = w; for a
  // backward step the two roles are swapped.
  for (;;) {
    const WriteEdge e = visited[p];
    if (e.from == nullptr) break;
    const Term_* w = e.write;
    if (finite) written_indices.insert(w->get_child(1));
    if (e.forward) {
      explain(p, w->get_child(0));
      explain(e.from, w);
    } else {
      explain(p, w);
      explain(e.from, w->get_child(0));
    }
    p = e.from;
  }
  // Here p is the start class, and this last equality ties the path to the constant array.
  explain(p, k1p);
  // Without a reason the clause would claim the equality of the elements unconditionally.
  if (reasons.empty()) return false;
  for (TheoryLit lit : reasons)
    entry.literals.push_back(~lit);
  // Both arrays agree at an index that no write on the path touches. Two written index terms over
  // a domain of four values leave such an index, so the plain clause below holds. Over a domain of
  // two they may cover everything, and the clause must name an index value s and allow for s being
  // one of the written indices.
  if (finite && size <= QNumber(static_cast<long>(written_indices.size()))) {
    std::vector<const Term_*> values;
    term_manager->get_finite_domain(index, values);
    if (values.empty()) return false;
    const std::size_t base = entry.literals.size();
    for (const Term_* s : values) {
      // Removes the index literals of the previous value and keeps the shared part of the clause.
      entry.literals.resize(base);
      const Term_* rs = egraph->get_representative(s);
      bool covered = false;
      for (const Term_* j : written_indices) {
        // A value in the class of a written index may have been overwritten, so it cannot serve as
        // the untouched index. If this is so for every value, the two elements may differ and no
        // lemma is due.
        if (rs != nullptr && rs == egraph->get_representative(j)) {
          covered = true;
          break;
        }
        const Term_* f = TermManager::type_of(s) == term_manager->get_bool_type()
                             ? term_manager->make_iff(s, j)
                             : make_interface_equality(term_manager, s, j);
        if (f != term_manager->get_false_term()) entry.literals.emplace_back(f, false);
      }
      if (covered || in_force(entry.literals)) continue;
      // The lemma holds by the array axioms and the finiteness of the
      // index sort: it carries the clause as its proof like the others.
      if (proofs_on()) entry.proof = new RoWProof(entry.literals);
      ++const_lemma_count;
      queue(std::move(entry));
      // One untouched value is enough to force the elements equal, so the remaining values are not
      // tried.
      return true;
    }
    return false;
  }
  if (in_force(entry.literals)) return false;
  if (proofs_on()) entry.proof = new RoWProof(entry.literals);
  ++const_lemma_count;
  queue(std::move(entry));
  return true;
}

// ---------------------------------------------------------------------------
// Extensionality

bool Solver::generate_ext_lemmas() {
  poll();
  // Extensionality lemmas are not generated at all in local mode.
  if (arrays.empty() || only_local_lemmas) return false;
  compute_bowtie_relation();
  ExtLemmaSet considered;
  // Pairs that already had a lemma are lifted to their current representatives, so that classes
  // which have since grown around the same two arrays do not get another one.
  for (const ExtLemma& p : ext_lemma_pairs) {
    const Term_* x = egraph->get_representative(p.first);
    const Term_* y = egraph->get_representative(p.second);
    considered.insert(ExtLemma(x != nullptr ? x : p.first, y != nullptr ? y : p.second));
  }
  if (generate_ext_lemmas(considered, false)) return true;
  // The forced pass, which also admits pairs outside one bowtie class, runs only when the first
  // pass queued nothing. Both share considered, so a pair examined in the first pass is not
  // examined again.
  return generate_ext_lemmas(considered, true);
}

bool Solver::generate_ext_lemmas(ExtLemmaSet& considered, bool force) {
  const bool limited = config->lazy_lemmas && config->max_ext_lemmas > 0;
  const auto limit = static_cast<std::uint64_t>(config->max_ext_lemmas);
  if (config->enable_ext_arg) {
    // Occurrences are recorded by term and must be regrouped by class here, because merges since
    // the last call change which terms share a class.
    class_fun_arg_occurrences.clear();
    for (const auto& [t, occ] : fun_arg_occurrences) {
      const Term_* rt = egraph->get_representative(t);
      auto& set = class_fun_arg_occurrences[rt != nullptr ? rt : t];
      for (const auto& [app, pos] : occ)
        set.insert({app, pos});
    }
  }
  // The pairs of array terms come down to the pairs of their classes,
  // each met first where its first two terms are: the classes in the order
  // of their first term.
  std::vector<const Term_*> classes;
  {
    hsh::HashSet<const Term_*> listed;
    for (const auto& [t, n] : arrays) {
      const Term_* rt = egraph->get_representative(t);
      if (rt != nullptr && listed.insert(rt).second) classes.push_back(rt);
    }
  }
  hsh::HashMap<const Term_*, ReadsByIndex> witness_tables;
  std::uint64_t n = 0;
  for (std::size_t xi = 0; xi < classes.size(); ++xi) {
    poll();
    const Term_* rx = classes[xi];
    for (std::size_t yi = xi + 1; yi < classes.size(); ++yi) {
      const Term_* ry = classes[yi];
      if (TermManager::type_of(rx) != TermManager::type_of(ry)) continue;
      const ExtLemma key(rx, ry);
      const Term_* bx = bowtie_representative(rx);
      const Term_* by = bowtie_representative(ry);
      // Pairs with different bowtie representatives wait for the forced pass, and even there need
      // a finite index type or a model computer. They are skipped before entering considered,
      // otherwise the forced pass would never see them.
      if (bx != by) {
        if (!force) continue;
        const Type* index = index_type_of(bx != nullptr ? bx : rx);
        if (!(index != nullptr && term_manager->is_finite_domain_type(index)) &&
            model_computer == nullptr)
          continue;
      }
      if (!considered.insert(key).second) continue;
      // Only a disequal pair, or one whose arrays are arguments at the
      // same place of applications equal elsewhere, can need a lemma: the
      // witness search is for those.
      const bool apart = egraph->unmergeable_terms(rx, ry);
      const bool args = !apart && rx != ry && check_ext_arg_condition(rx, ry);
      if (!apart && !args) continue;
      // Two reads already known to differ at one index separate the arrays, so a fresh index would
      // add nothing.
      if (config->enable_witness && find_witness(rx, ry, witness_tables)) continue;
      if (apart) {
        if (can_ignore_ext_lemma(rx, ry)) continue;
        ext_lemma_pairs.insert(key);
        queue(ext_lemma(key));
        ++n;
      } else {
        ext_lemma_pairs.insert(key);
        queue(ext_lemma(key));
        // Only this branch tests the limit: disequal pairs count towards n but do not end the
        // pass.
        if (limited && n >= limit) return true;
        ++n;
      }
    }
  }
  return n > 0;
}

// Looks for two applications of one symbol that hold a and b at the same position and agree
// elsewhere. For f(a, x) and f(b, y) the position is 0, and the pair qualifies if x and y have the
// same bowtie representative; an argument without a representative rules it out.
bool Solver::check_ext_arg_condition(const Term_* a, const Term_* b) {
  if (class_fun_arg_occurrences.empty()) return false;
  auto ia = class_fun_arg_occurrences.find(a);
  auto ib = class_fun_arg_occurrences.find(b);
  if (ia == class_fun_arg_occurrences.end() || ib == class_fun_arg_occurrences.end() ||
      ia->second.empty() || ib->second.empty())
    return false;
  for (const auto& [f, k] : ia->second)
    for (const auto& [g, k2] : ib->second) {
      if (f->get_symbol() != g->get_symbol() || k != k2) continue;
      bool same = true;
      for (std::uint64_t m = 0; m < f->get_arity() && same; ++m) {
        if (static_cast<int>(m) == k) continue;
        const Term_* fa = bowtie_representative(f->get_child(m));
        const Term_* ga = bowtie_representative(g->get_child(m));
        same = fa != nullptr && fa == ga;
      }
      if (same) return true;
    }
  return false;
}

bool Solver::find_witness(const Term_* a, const Term_* b) {
  hsh::HashMap<const Term_*, ReadsByIndex> tables;
  return find_witness(a, b, tables);
}

// A witness is a read of a's class and a read of b's class at the same index class whose values
// cannot be merged. It is rejected if a's bowtie representative occurs inside a term equal to
// either read.
bool Solver::find_witness(const Term_* a, const Term_* b,
                          hsh::HashMap<const Term_*, ReadsByIndex>& tables) {
  auto table_of = [&](const Term_* x) -> const ReadsByIndex& {
    const auto [it, fresh] = tables.insert({x, ReadsByIndex()});
    if (fresh)
      for (auto c = egraph->congruence_class_begin(x); c != egraph->congruence_class_end(x); ++c) {
        auto r = reads_of.find(*c);
        if (r == reads_of.end()) continue;
        for (const auto& [read, n] : r->second)
          if (const Term_* ri = egraph->get_representative(read->get_child(1)))
            it->second[ri].push_back(read);
      }
    return it->second;
  };
  const ReadsByIndex& at_a = table_of(a);
  const ReadsByIndex& at_b = table_of(b);
  if (at_a.empty() || at_b.empty()) return false;
  poll();
  const Term_* w = bowtie_representative(a);
  // The smaller table is iterated and the larger one probed: with 3 and 500 index classes this
  // takes 3 lookups.
  const bool a_smaller = at_a.size() <= at_b.size();
  for (const auto& [i, xs] : a_smaller ? at_a : at_b) {
    auto other = (a_smaller ? at_b : at_a).find(i);
    if (other == (a_smaller ? at_b : at_a).end()) continue;
    for (const Term_* x : xs)
      for (const Term_* y : other->second)
        if (egraph->unmergeable_terms(x, y) && (w == nullptr || !occurs_in_class(w, x)) &&
            (w == nullptr || !occurs_in_class(w, y))) {
          if (verbose(5))
            log(5, kSection) << "find_witness: " << outshallowterm(*term_manager, a) << ", "
                             << outshallowterm(*term_manager, b)
                             << ": unmergeable indices prevented an instantiation." << endlog;
          return true;
        }
  }
  return false;
}

// The same test as in find_witness, for read sets and a term w chosen by the caller; a null w
// drops the occurrence condition. Reads whose index has no class are passed over.
bool Solver::have_different_elem(const hsh::HashSet<const Term_*>& a_reads,
                                 const hsh::HashSet<const Term_*>& b_reads, const Term_* w) {
  poll();
  // The reads of b by the class of their index, so that each read of a
  // meets only the reads at its own index class.
  hsh::HashMap<const Term_*, std::vector<const Term_*>> b_by_index;
  for (const Term_* y : b_reads)
    if (const Term_* yi = egraph->get_representative(y->get_child(1))) b_by_index[yi].push_back(y);
  for (const Term_* x : a_reads) {
    const Term_* xi = egraph->get_representative(x->get_child(1));
    if (xi == nullptr) continue;
    auto at = b_by_index.find(xi);
    if (at == b_by_index.end()) continue;
    for (const Term_* y : at->second) {
      if (verbose(5))
        log(5, kSection) << "unmergeable_indicies: "
                         << "Check merging terms:" << outshallowterm(*term_manager, x)
                         << " <=merge=> " << outshallowterm(*term_manager, y) << endlog;
      if (egraph->unmergeable_terms(x, y) && (w == nullptr || !occurs_in_class(w, x)) &&
          (w == nullptr || !occurs_in_class(w, y))) {
        if (verbose(5))
          log(5, kSection) << "unmergeable indicies: "
                           << "cannot merge. " << endlog;
        return true;
      }
    }
  }
  return false;
}

// Tells whether p is a member of q's class or a subterm of one.
bool Solver::occurs_in_class(const Term_* p, const Term_* q) {
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack;
  for (auto it = egraph->congruence_class_begin(q); it != egraph->congruence_class_end(q); ++it) {
    const Term_* t = *it;
    if (t == p) return true;
    // Relies on subterms having lower identifiers than the terms that contain them: a member with
    // identifier 12 cannot contain a p with identifier 40, so its subterms are not searched.
    if (p->get_id() >= t->get_id()) continue;
    stack.assign(1, t);
    while (!stack.empty()) {
      const Term_* s = stack.back();
      stack.pop_back();
      if (s == p) return true;
      // The set is shared by the whole class, so a subterm common to several members is expanded
      // once.
      if (!seen.insert(s).second) continue;
      for (std::uint64_t k = 0; k < s->get_arity(); ++k)
        stack.push_back(s->get_child(k));
    }
  }
  return false;
}

bool Solver::can_ignore_ext_lemma(const Term_* a, const Term_* b) {
  if (!config->enable_ext_polarity || polarity_checker == nullptr) return false;
  std::vector<const Term_*> diseqs;
  egraph->collect_disequalities(a, b, diseqs);
  for (const Term_* d : diseqs)
    if ((*polarity_checker)(d) != 2) return false;
  return true;
}

// Builds the clause "a = b, or a[k] differs from b[k]" for an index constant k.
Solver::PendingLemma Solver::ext_lemma(ExtLemma pair) {
  PendingLemma l;
  const Term_* a = pair.first;
  const Term_* b = pair.second;
  const Term_* e = make_interface_equality(term_manager, a, b);
  // The equality of the pair doubles as the retraction key, under which retract_lemma can later
  // find this lemma.
  l.key = e;
  const Type* index = index_type_of(a);
  // The index is named after the identifier of the equality, for example .idx57 for identifier 57,
  // which ties it to this pair of arrays.
  const Term_* k = term_manager->make_constant(
      term_manager->make_symbol(".idx" + std::to_string(e->get_id()), index));
  const Term_* d = equal(read_at(a, k), read_at(b, k));
  if (e != term_manager->get_false_term()) l.literals.emplace_back(e, false);
  if (d != term_manager->get_true_term()) l.literals.emplace_back(d, true);
  if (proofs_on()) l.proof = new ExtProof(a, b, k);
  ++ext_lemma_count;
  return l;
}

} // namespace qrx::arr
