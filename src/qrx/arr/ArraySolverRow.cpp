// Read-over-write instantiation: the bowtie relation, the choice of
// partition-local replacements, the weak-equivalence walk of mode 0 and the
// frugal pass of mode 2.
#include "qrx/arr/ArraySolver.h"

#include "qrx/arr/ModelBuilder.h"
#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <array>
#include <set>

namespace qrx::arr {

namespace {
const char* const kSection = "ARR";
} // namespace

// ---------------------------------------------------------------------------
// Bowtie relation

void Solver::compute_bowtie_relation() {
  bowtie.clear();
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> members;
  std::vector<const Term_*> reps;
  egraph->get_all_representatives(&reps);
  for (const Term_* r : reps)
    for (auto it = egraph->congruence_class_begin(r); it != egraph->congruence_class_end(r); ++it) {
      members[r].insert(*it);
      bowtie[*it] = r;
    }
  for (const auto& [w, count] : writes) {
    const Term_* b = w->get_child(0);
    const Term_* rb = bowtie[b];
    const Term_* rw = bowtie[w];
    if (rb == rw) continue;
    if (rb == nullptr || rw == nullptr) {
      // A side the E-graph does not know joins the other side's class.
      const Term_* known = rb != nullptr ? rb : rw;
      const Term_* unknown = rb != nullptr ? w : b;
      bowtie[unknown] = known;
      if (known != nullptr) members[known].insert(unknown);
      continue;
    }
    hsh::HashSet<const Term_*>& b_set = members[rb];
    hsh::HashSet<const Term_*>& w_set = members[rw];
    if (b_set.size() < w_set.size()) {
      for (const Term_* t : b_set) {
        bowtie[t] = rw;
        w_set.insert(t);
      }
      b_set.clear();
    } else {
      for (const Term_* t : w_set) {
        bowtie[t] = rb;
        b_set.insert(t);
      }
      w_set.clear();
    }
  }
}

const Term_* Solver::bowtie_representative(const Term_* t) const {
  auto it = bowtie.find(t);
  return it != bowtie.end() ? it->second : nullptr;
}

// ---------------------------------------------------------------------------
// Local compatibility

bool Solver::are_local_compatible(const Term_* p, const Term_* q, const Term_** out_p,
                                  const Term_** out_q) {
  // Under interpolation the search for local replacements runs in every
  // check: where lemmas may mix the partitions, a pair without local
  // replacements is taken as it is, but a mixed lemma is made only then.
  if (classifier != nullptr && find_local_compatible(p, q, out_p, out_q)) return true;
  if (classifier != nullptr && only_local_lemmas) return false;
  *out_p = p;
  if (out_q != nullptr) *out_q = q;
  return true;
}

bool Solver::find_local_compatible(const Term_* p, const Term_* q, const Term_** out_p,
                                   const Term_** out_q) {
  if (classifier->are_compatible(p, q, false)) {
    *out_p = p;
    if (out_q != nullptr) *out_q = q;
    return true;
  }
  if (out_q != nullptr) {
    *out_q = q;
    for (auto it = egraph->congruence_class_begin(q); it != egraph->congruence_class_end(q); ++it)
      if (*it != q && classifier->are_compatible(p, *it, false)) {
        *out_q = *it;
        *out_p = p;
        return true;
      }
  }
  for (auto s = egraph->congruence_class_begin(p); s != egraph->congruence_class_end(p); ++s) {
    if (*s == p) continue;
    if (out_q != nullptr) *out_q = q;
    if (classifier->are_compatible(*s, q, false)) {
      *out_p = *s;
      return true;
    }
    if (out_q == nullptr) continue;
    for (auto t = egraph->congruence_class_begin(q); t != egraph->congruence_class_end(q); ++t)
      if (*t != q && classifier->are_compatible(*s, *t, false)) {
        *out_q = *t;
        *out_p = *s;
        return true;
      }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Mode 0: one weak-equivalence walk per read

bool Solver::generate_row_lemmas() {
  if (arrays.empty()) return false;
  bool queued = false;
  // The walks make read terms, which may grow all_reads' table: walk a copy.
  std::vector<const Term_*> reads(all_reads.begin(), all_reads.end());
  // A walk that queues nothing depends only on the classes of the read's
  // array, index and value: another read of the same three classes would
  // walk alike. Not so where model building records every read's walk, or
  // where locality may drop a lemma for one read that another can make.
  const bool skip_alike = model_builder == nullptr && classifier == nullptr;
  std::set<std::array<const Term_*, 3>> quiet;
  // Under the same conditions only the reads that can conflict are walked.
  hsh::HashSet<const Term_*> open;
  if (skip_alike) find_open_reads(open);
  for (const Term_* r : reads) {
    if (all_reads.count(r) == 0) continue;
    if (skip_alike && open.count(r) == 0) continue;
    std::array<const Term_*, 3> classes{};
    if (skip_alike) {
      classes = {egraph->get_representative(r->get_child(0)),
                 egraph->get_representative(r->get_child(1)), value_class(r)};
      if (quiet.count(classes) != 0) continue;
    }
    if (check_propagate_read(r)) {
      if (skip_alike) quiet.insert(classes);
    } else {
      queued = true;
      if (config->lazy_lemmas) return true;
    }
  }
  return queued;
}

// The walk of a read at index class i goes from its array's class over
// the writes at indices outside i, in either direction; it queues a lemma
// where it meets a read at i, or a constant array, of another value. So
// per index class, the classes those writes join into components are
// searched once each: a component whose reads at i and whose constant
// arrays all have one value holds no read that a walk would take up.
void Solver::find_open_reads(hsh::HashSet<const Term_*>& open) {
  // The array classes numbered, the writes between them (both ways, with
  // the class of their index) and the values of their constant arrays.
  hsh::HashMap<const Term_*, std::uint32_t> ids;
  std::vector<std::vector<std::pair<std::uint32_t, const Term_*>>> links;
  std::vector<std::vector<const Term_*>> const_values;
  auto id_of = [&](const Term_* c) {
    const auto [it, fresh] = ids.insert({c, static_cast<std::uint32_t>(links.size())});
    if (fresh) {
      links.emplace_back();
      const_values.emplace_back();
    }
    return it->second;
  };
  auto link = [&](const Term_* from, const Term_* to, const Term_* w) {
    if (from == nullptr || to == nullptr) return;
    const Term_* rj = egraph->get_representative(w->get_child(1));
    const std::uint32_t f = id_of(from);
    const std::uint32_t t = id_of(to);
    links[f].emplace_back(t, rj);
    links[t].emplace_back(f, rj);
  };
  for (const auto& [w, n] : writes)
    link(egraph->get_representative(w), egraph->get_representative(w->get_child(0)), w);
  for (const auto& [b, ws] : writes_on) {
    const Term_* rb = egraph->get_representative(b);
    for (const auto& [w, n] : ws)
      if (writes.count(w) == 0) link(rb, egraph->get_representative(w), w);
  }
  for (const auto& [k, n] : const_arrays)
    if (const Term_* rk = egraph->get_representative(k))
      const_values[id_of(rk)].push_back(value_class(k->get_child(0)));
  // The reads the E-graph knows, by the class of their index: a walk takes
  // up no other.
  struct Read {
    std::uint32_t array;
    const Term_* value;
    const Term_* read;
  };
  hsh::HashMap<const Term_*, std::vector<Read>> at_index;
  for (const auto& [a, rs] : reads_of) {
    const Term_* ra = egraph->get_representative(a);
    if (ra == nullptr) continue;
    const std::uint32_t id = id_of(ra);
    for (const auto& [x, n] : rs) {
      const Term_* xi = egraph->get_representative(x->get_child(1));
      const Term_* rx = value_class(x);
      if (xi != nullptr && rx != nullptr) at_index[xi].push_back({id, rx, x});
    }
  }
  // Per index class: the component of each class (marked with the round),
  // and per component its one value, or null where it has several.
  std::vector<std::uint32_t> round_of(links.size(), 0);
  std::vector<std::uint32_t> component(links.size(), 0);
  std::vector<const Term_*> value;
  std::vector<std::uint32_t> stack;
  std::uint32_t round = 0;
  const bool no_consts = const_arrays.empty();
  for (const auto& [ri, rs] : at_index) {
    poll();
    // Reads at i of one value, and no constant arrays: nothing to search.
    const Term_* first = rs[0].value;
    if (no_consts &&
        std::all_of(rs.begin(), rs.end(), [&](const Read& x) { return x.value == first; }))
      continue;
    ++round;
    value.clear();
    for (const Read& x : rs) {
      if (round_of[x.array] == round) {
        const Term_*& v = value[component[x.array]];
        if (v != x.value) v = nullptr;
        continue;
      }
      const auto k = static_cast<std::uint32_t>(value.size());
      value.push_back(x.value);
      round_of[x.array] = round;
      component[x.array] = k;
      stack.assign(1, x.array);
      while (!stack.empty()) {
        const std::uint32_t c = stack.back();
        stack.pop_back();
        for (const Term_* v : const_values[c])
          if (v != value[k]) value[k] = nullptr;
        for (const auto& [to, rj] : links[c]) {
          if (rj == ri || round_of[to] == round) continue;
          round_of[to] = round;
          component[to] = k;
          stack.push_back(to);
        }
      }
    }
    for (const Read& x : rs)
      if (value[component[x.array]] == nullptr) open.insert(x.read);
  }
}

// Queues the classes that a write links to class c and that the walk has
// not reached: over the writes in c to their base arrays, and from the
// base arrays in c to their writes; with an index class ri, only writes
// whose index lies outside it.
void Solver::queue_linked_classes(const Term_* c, const Term_* ri) {
  const bool trace = verbose(5);
  auto link = [&](const Term_* to, const Term_* w, bool forward) {
    // A class reached already needs no index class.
    if (!trace && (to == nullptr || visited.count(to) != 0)) return;
    const Term_* rj = egraph->get_representative(w->get_child(1));
    if (trace)
      log(5, kSection) << "      found: " << outterm(*term_manager, to) << " -> "
                       << outterm(*term_manager, rj) << endlog;
    if ((ri != nullptr && rj == ri) || to == nullptr || visited.count(to) != 0) return;
    visited[to] = WriteEdge{c, w, forward};
    class_queue.push_back(to);
    if (trace) log(5, kSection) << "       propagating" << endlog;
  };
  for (auto it = egraph->congruence_class_begin(c); it != egraph->congruence_class_end(c); ++it) {
    const Term_* t = *it;
    if (trace) log(5, kSection) << "    looking at: " << outterm(*term_manager, t) << endlog;
    if (writes.count(t) != 0) link(egraph->get_representative(t->get_child(0)), t, true);
    auto on = writes_on.find(t);
    if (on == writes_on.end()) continue;
    for (const auto& [w, n] : on->second)
      link(egraph->get_representative(w), w, false);
  }
}

bool Solver::check_propagate_read(const Term_* r) {
  poll();
  const bool trace = verbose(5);
  if (verbose(4)) log(4, kSection) << "propagating read: " << outterm(*term_manager, r) << endlog;
  const Term_* a = r->get_child(0);
  const Term_* ra = egraph->get_representative(a);
  const Term_* ri = egraph->get_representative(r->get_child(1));
  const Term_* rr = value_class(r);
  // A read the E-graph does not know yet (its atom is still on its way)
  // has nothing to propagate.
  if (ra == nullptr || ri == nullptr || rr == nullptr) return true;
  class_queue.clear();
  visited.clear();
  visited[ra] = WriteEdge{};
  class_queue.push_back(ra);
  while (!class_queue.empty()) {
    const Term_* c = class_queue.front();
    class_queue.pop_front();
    if (model_builder != nullptr) model_builder->add_read(r, c);
    if (c != ra) {
      if (trace) log(5, kSection) << "  checking class of: " << outterm(*term_manager, c) << endlog;
      for (auto it = egraph->congruence_class_begin(c); it != egraph->congruence_class_end(c);
           ++it) {
        const Term_* t = *it;
        if (trace) log(5, kSection) << "    looking at: " << outterm(*term_manager, t) << endlog;
        auto reads = reads_of.find(t);
        if (reads != reads_of.end())
          for (const auto& [x, n] : reads->second) {
            const Term_* xi = egraph->get_representative(x->get_child(1));
            if (trace)
              log(5, kSection) << "      found read: " << outterm(*term_manager, x)
                               << " on index: " << outterm(*term_manager, xi) << endlog;
            const Term_* rx = value_class(x);
            if (xi == ri && rx != nullptr && rx != rr) {
              if (verbose(4))
                log(4, kSection) << "conflict on index: " << outterm(*term_manager, xi) << endlog;
              if (add_row_lemma(c, visited, x, r)) return false;
            }
          }
        if (const_arrays.count(t) != 0 && value_class(t->get_child(0)) != rr) {
          if (verbose(4))
            log(4, kSection) << "conflict on const: " << outterm(*term_manager, t) << endlog;
          if (add_row_lemma(c, visited, t, r)) return false;
        }
      }
    }
    if (trace) log(5, kSection) << "  propagating the read" << endlog;
    queue_linked_classes(c, ri);
  }
  return true;
}

bool Solver::add_row_lemma(const Term_* c, hsh::HashMap<const Term_*, WriteEdge>& visited,
                           const Term_* q, const Term_* r) {
  if (model_walk) return false;
  const Term_* a = r->get_child(0);
  const Term_* i = r->get_child(1);
  const bool is_const = term_manager->is_array_const(q->get_symbol());
  const Term_* left = nullptr;
  const Term_* right = nullptr;
  if (is_const) {
    left = q->get_child(0);
    right = r;
    if (classifier != nullptr && !classifier->are_compatible(q, r, false)) {
      right = nullptr;
      for (auto it = egraph->congruence_class_begin(r); it != egraph->congruence_class_end(r); ++it)
        if (*it != r && classifier->are_compatible(q, *it, false)) {
          right = *it;
          break;
        }
      if (right == nullptr && only_local_lemmas) return false;
      if (right == nullptr) right = r;
    }
  } else if (!are_local_compatible(q, r, &left, &right)) {
    return false;
  }
  PendingLemma entry;
  entry.literals.emplace_back(equal(left, right), false);
  reasons.clear();
  index_equalities.clear();
  explain(is_const ? q : q->get_child(0), c);
  explain(r, right);
  const Term_* idx = i;
  if (!is_const) {
    explain(q, left);
    explain(q->get_child(1), i);
    idx = q->get_child(1);
  }
  const Term_* p = c;
  const Term_* false_term = term_manager->get_false_term();
  for (;;) {
    const WriteEdge e = visited[p];
    if (e.from == nullptr) {
      explain(p, a);
      break;
    }
    const Term_* w = e.write;
    const Term_* b = w->get_child(0);
    const Term_* j = w->get_child(1);
    const Term_* l = nullptr;
    const Term_* m = nullptr;
    if (!are_local_compatible(idx, j, &l, &m)) return false;
    const Term_* eq = equal(l, m);
    if (eq != false_term) index_equalities.push_back(eq);
    explain(idx, l);
    explain(j, m);
    if (e.forward) {
      explain(p, b);
      explain(e.from, w);
    } else {
      explain(p, w);
      explain(e.from, b);
    }
    p = e.from;
  }
  for (TheoryLit lit : reasons)
    entry.literals.push_back(~lit);
  for (const Term_* eq : index_equalities)
    entry.literals.emplace_back(eq, false);
  if (in_force(entry.literals)) return false;
  if (proofs_on()) entry.proof = new RoWProof(entry.literals);
  ++row_lemma_count;
  queue(std::move(entry));
  return true;
}

// ---------------------------------------------------------------------------
// Mode 2: frugal instantiation

bool Solver::generate_row_lemmas_frugal() {
  if (arrays.empty()) return false;
  hsh::HashSet<const Term_*> seen;
  for (const Term_* read : row_lemma_reads) {
    const Term_* x = read->get_child(0);
    const Term_* k = read->get_child(1);
    const Term_* rk = egraph->get_representative(k);
    seen.insert(read_at(x, rk != nullptr ? rk : k));
  }
  bool queued = false;
  std::vector<const Term_*> ws;
  ws.reserve(writes.size());
  for (const auto& [w, n] : writes)
    ws.push_back(w);
  for (const Term_* w : ws) {
    poll();
    if (generate_row_lemmas_frugal(w, w->get_child(0), seen)) queued = true;
    if (generate_row_lemmas_frugal(w, w, seen)) queued = true;
  }
  return queued;
}

bool Solver::generate_row_lemmas_frugal(const Term_* w, const Term_* x,
                                        hsh::HashSet<const Term_*>& seen) {
  if (!egraph->has_node(x) || reads_of.empty()) return false;
  const Term_* j = w->get_child(1);
  bool queued = false;
  std::vector<const Term_*> candidates;
  for (auto y = egraph->congruence_class_begin(x); y != egraph->congruence_class_end(x); ++y) {
    auto it = reads_of.find(*y);
    if (it == reads_of.end()) continue;
    candidates.clear();
    for (const auto& [r, n] : it->second)
      candidates.push_back(r);
    for (const Term_* r : candidates) {
      const Term_* i = r->get_child(1);
      const Term_* ri = egraph->get_representative(i);
      if (ri == nullptr || ri == j) continue;
      const Term_* k = nullptr;
      if (classifier == nullptr || classifier->are_compatible(w, ri, false)) {
        k = ri;
      } else {
        for (auto t = egraph->congruence_class_begin(ri); t != egraph->congruence_class_end(ri);
             ++t)
          if (*t != ri && classifier->are_compatible(w, *t, false)) {
            k = *t;
            break;
          }
        if (k == nullptr && only_local_lemmas) continue;
        if (k == nullptr) k = ri;
      }
      // Once per write and index class: the mark is the read at the
      // class's representative, as the next pass rebuilds it from the key.
      if (!seen.insert(read_at(w, ri)).second) continue;
      PendingLemma l = row_lemma(w, k);
      row_lemma_reads.insert(l.key);
      queue(std::move(l));
      queued = true;
    }
  }
  return queued;
}

} // namespace qrx::arr
