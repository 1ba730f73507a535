// The lemmas-on-demand array solver's complete check: model values, the
// propagation of reads along writes and array equalities, and the clauses
// built from the clashes it finds.
#include "qrx/arr/ArraySolverLOD.h"

#include "qrx/arr/ModelBuilder.h"
#include "qrx/arr/ModelComputer.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>
#include <climits>

namespace qrx::arr {

// ---------------------------------------------------------------------------
// Model values

const Term_* ArraySolverLOD::compute_model_value(const Term_* t,
                                                 hsh::HashMap<const Term_*, const Term_*>& cache) {
  if (model_computer == nullptr) return t;
  auto hit = cache.find(t);
  if (hit != cache.end()) return hit->second;
  // Terms of a sort only the equality solver knows take their E-graph
  // class as value.
  const Type* type = TermManager::type_of(t);
  TermManager* tm = term_manager;
  const bool free_sort = type != tm->get_bool_type() && type != tm->get_int_type() &&
                         type != tm->get_real_type() && !tm->is_bv_type(type) &&
                         !tm->is_fp_type(type) && type != tm->get_fprounding_type() &&
                         !tm->is_array_type(type) && !tm->is_enum_type(type);
  if (free_sort && euf->egraph().has_node(t)) return cache[t] = euf->egraph().get_representative(t);
  ModelEvaluator eval(term_manager, cache, model_computer);
  hsh::HashSet<const Term_*> seen;
  std::vector<std::pair<const Term_*, bool>> stack{{t, false}};
  while (!stack.empty()) {
    auto& [u, expanded] = stack.back();
    const Term_* cur = u;
    if (expanded) {
      stack.pop_back();
      if (eval.visit(cur, false) == 0) break;
      continue;
    }
    if (!seen.insert(cur).second) {
      stack.pop_back();
      continue;
    }
    expanded = true;
    const int answer = eval.visit(cur, true);
    if (answer == 0) break;
    if (answer != 2) continue;
    for (std::uint64_t k = cur->get_arity(); k-- > 0;) {
      const Term_* c = cur->get_child(k);
      if (seen.count(c) == 0 && cache.count(c) == 0) stack.emplace_back(c, false);
    }
  }
  return cache[t];
}

bool ArraySolverLOD::build_internal_model() {
  model_values.clear();
  return model_computer != nullptr && model_computer->build_models();
}

void ArraySolverLOD::build_model() {
  if (model_builder != nullptr) model_builder->build_model();
}

const Term_* ArraySolverLOD::get_model_value(const Term_* t) {
  return model_builder != nullptr ? model_builder->get_value(t) : nullptr;
}

// ---------------------------------------------------------------------------
// The check

void ArraySolverLOD::queue_clause() {
  // A literal repeated along the paths stands once in the clause.
  std::vector<TheoryLit> lits;
  hsh::HashSet<const Term_*> seen_pos, seen_neg;
  for (TheoryLit l : clause)
    if ((l.negated() ? seen_neg : seen_pos).insert(l.atom()).second) lits.push_back(l);
  clause.clear();
  lemma_queue.push_back(std::move(lits));
}

void ArraySolverLOD::add_const_base_lemmas() {
  euf::Solver& g = euf->egraph();
  std::vector<const Term_*> members;
  for (const auto& [x, kv] : const_base) {
    if (!g.has_node(x)) continue;
    members.clear();
    g.get_congruence_class(x, members);
    for (const Term_* y : members) {
      if (y == x) continue;
      auto yk = const_base.find(y);
      if (yk == const_base.end()) continue;
      const Term_* kw = yk->second;
      const Term_* v = kv->get_child(0);
      const Term_* w = kw->get_child(0);
      if (val(v) == val(w)) continue;
      clause.clear();
      scratch_reasons.clear();
      proof::release(g.get_congruence_reason(x, y, scratch_reasons));
      for (TheoryLit l : scratch_reasons)
        clause.emplace_back(l.atom(), !l.negated());
      if (defaults_meet(x, y)) {
        // The writes of the two chains leave an index uncovered, where the
        // two defaults meet.
        const Term_* q = equal(v, w);
        if (q != term_manager->get_false_term()) clause.emplace_back(q, false);
        queue_clause();
        continue;
      }
      // Over a finite or uninterpreted index sort the writes may cover
      // every index: the arrays are made to meet at a fresh index instead,
      // whose reads the next checks propagate to both defaults. A fresh
      // index may be one of the written ones, so they also meet at every
      // index term of the sort that the atoms name (an index that differs
      // from the written ones may be among them).
      const Term_* lo = x->get_id() < y->get_id() ? x : y;
      const Term_* hi = lo == x ? y : x;
      const Type* index = nullptr;
      term_manager->is_array_type(TermManager::type_of(x), &index);
      const std::vector<TheoryLit> reasons = clause;
      for (const Term_* j : index_terms(index)) {
        const Term_* q = equal(read_at(lo, j), read_at(hi, j));
        if (q == term_manager->get_true_term() || !base_reads.insert(q).second) continue;
        clause = reasons;
        if (q != term_manager->get_false_term()) clause.emplace_back(q, false);
        queue_clause();
      }
      clause = reasons;
      const Term_* key = make_interface_equality(term_manager, lo, hi);
      if (!base_witnesses.insert(key).second) {
        clause.clear();
        continue;
      }
      const Term_* k = witness(".array_witness" + std::to_string(lo->get_id()) + "_" +
                                   std::to_string(hi->get_id()),
                               index);
      if (model_computer != nullptr) model_computer->share_term(k);
      const Term_* q = equal(read_at(lo, k), read_at(hi, k));
      if (q != term_manager->get_true_term()) {
        if (q != term_manager->get_false_term()) clause.emplace_back(q, false);
        queue_clause();
      } else {
        clause.clear();
      }
    }
  }
}

std::vector<const Term_*> ArraySolverLOD::index_terms(const Type* index) const {
  std::vector<const Term_*> out;
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack(known_atoms.begin(), known_atoms.end());
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (TermManager::type_of(t) == index) out.push_back(t);
    for (std::uint64_t k = 0; k < t->get_arity(); ++k)
      stack.push_back(t->get_child(k));
  }
  // In the order of the terms, so that the lemmas do not depend on the
  // hash order.
  std::sort(out.begin(), out.end(),
            [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  return out;
}

bool ArraySolverLOD::defaults_meet(const Term_* x, const Term_* y) const {
  if (has_infinite_index(x)) return true;
  const Type* index = nullptr;
  term_manager->is_array_type(TermManager::type_of(x), &index);
  unsigned long width = 0;
  std::uint64_t writes = 0;
  for (const Term_* t : {x, y})
    for (; term_manager->is_array_write(t->get_symbol()); t = t->get_child(0))
      ++writes;
  if (writes == 0) return true;
  // An uninterpreted sort may have a single element.
  if (!term_manager->is_bv_type(index, &width)) return false;
  return width >= 63 || (std::uint64_t{1} << width) > writes;
}

bool ArraySolverLOD::finish_lemma(bool lazy, std::size_t start) {
  set_aside = only_local_lemmas && locality == 0;
  if (set_aside) {
    if (mixed_clause.empty()) {
      mixed_clause = clause;
      mixed_terms = conflict_terms;
    }
    clause.clear();
    return false;
  }
  queue_clause();
  if (lazy && !(only_local_lemmas && locality != 1)) {
    while (lemma_queue.size() > start + 1)
      lemma_queue.pop_back();
    to_check.clear();
    return true;
  }
  return false;
}

bool ArraySolverLOD::check(bool approx) {
  model_builder.reset();
  if (approx) {
    if (owns_euf && !euf->check(true)) {
      ++euf_conflict_count;
      return false;
    }
    return true;
  }
  if (owns_euf && !euf->check(false)) {
    ++euf_conflict_count;
    return false;
  }
  values_checked = build_internal_model();
  if (!values_checked) return true;
  const std::size_t queued_before = lemma_queue.size();
  mixed_clause.clear();
  add_const_base_lemmas();
  local_egraph.push_checkpoint();
  reached.clear();
  reads.clear();
  for (const auto& [r, roots] : read_roots)
    reads.push_back(r);
  to_check.clear();
  for (TheoryLit l : trail)
    if (l.atom() != nullptr && !l.negated() && is_array_equality(l.atom()))
      to_check.push_back({l.atom(), nullptr, nullptr, DOWN});
  if (reads.empty() && to_check.empty()) {
    local_egraph.backtrack(1);
    return true;
  }
  const Configuration::Theory* theory = config->owner.get();
  const Configuration* all = theory != nullptr ? theory->owner.get() : nullptr;
  if (all != nullptr && all->model_generation) {
    model_builder = std::make_unique<ModelBuilder>(term_manager, model_computer, &euf->egraph());
    model_builder->set_logger(logger);
  }
  assign_term_levels(reads);
  auto key = [this](const Term_* r) {
    const std::int32_t l = levels[r];
    return l < 0 ? INT_MAX : l;
  };
  std::sort(reads.begin(), reads.end(), [&](const Term_* a, const Term_* b) {
    const std::int32_t la = key(a), lb = key(b);
    return la != lb ? la < lb : a->get_id() < b->get_id();
  });
  clause.clear();
  const std::size_t start = lemma_queue.size();
  const bool lazy = config->lazy_lemmas;
  bool cut = false;
  if (!reads.empty()) {
    std::int32_t cur = levels[reads.front()];
    for (const Term_* r : reads) {
      const std::int32_t lvl = levels[r];
      if (lvl != cur) {
        cur = lvl;
        if (!check_queue() && finish_lemma(lazy, start)) {
          cut = true;
          break;
        }
      }
      auto wr = witness_reads.find(r);
      if (wr != witness_reads.end()) {
        const Term_* eq = wr->second;
        if (euf->equal_in_model(eq->get_child(0), eq->get_child(1))) continue;
      }
      to_check.push_back({r, r->get_child(0), nullptr, INIT});
    }
  }
  // A conflict set aside for locality does not end the search: a later
  // one may be local. Without any, the mixed conflict is queued, since
  // dropping it would answer an inconsistent assignment as consistent.
  while (!cut && !check_queue()) {
    finish_lemma(false, start);
    if (!set_aside) break;
  }
  // A clash across the partitions may still be explained within one, a
  // write further down: by the read-over-write instances of its reads,
  // whose new reads the next checks compare.
  if (lemma_queue.size() == queued_before && !mixed_clause.empty() && !queue_local_row_steps()) {
    clause = std::move(mixed_clause);
    queue_clause();
  }
  mixed_clause.clear();
  to_check.clear();
  local_egraph.backtrack(1);
  return true;
}

bool ArraySolverLOD::queue_local_row_steps() {
  if (classifier == nullptr) return false;
  const Term_* f = term_manager->get_false_term();
  bool queued = false;
  for (const Term_* x : {mixed_terms.first, mixed_terms.second}) {
    if (x == nullptr || !term_manager->is_array_read(x->get_symbol())) continue;
    const Term_* w = x->get_child(0);
    if (!term_manager->is_array_write(w->get_symbol()) || row_step_reads.count(x) != 0) continue;
    const Term_* i = x->get_child(1);
    const Term_* j = w->get_child(1);
    // A read at the write's index stops there.
    if (val(i) == val(j)) continue;
    const Term_* same = equal(i, j);
    const Term_* step = equal(x, read_at(w->get_child(0), i));
    if (step == term_manager->get_true_term()) continue;
    lemma_groups.clear();
    for (int g : classifier->get_compatible_groups(step, false))
      lemma_groups.insert(g);
    if (lemma_groups.empty() || (same != f && !narrow(same))) continue;
    row_step_reads.insert(x);
    clause.clear();
    if (same != f) clause.emplace_back(same, false);
    if (step != f) clause.emplace_back(step, false);
    queue_clause();
    queued = true;
  }
  return queued;
}

bool ArraySolverLOD::check_queue() {
  std::vector<const Term_*> members;
  while (!to_check.empty()) {
    const ToCheck tc = to_check.front();
    to_check.pop_front();
    if (verbose(4)) log(4) << "Handling " << tc.to_str() << " .." << endlog;
    if (tc.current == nullptr) {
      const Term_* atom = tc.read;
      if (!local_egraph.has_node(atom)) local_egraph.tell_atom(atom);
      local_egraph.push_constraint(atom, true);
      (void)local_egraph.check();
      const Term_* a = atom->get_child(0);
      const Term_* b = atom->get_child(1);
      for (const auto& [iv, t2] : reached[a])
        to_check.push_back({t2.read, b, a, EQ});
      for (const auto& [iv, t2] : reached[b])
        to_check.push_back({t2.read, a, b, EQ});
      continue;
    }
    const Term_* r = tc.read;
    const Term_* c = tc.current;
    const Term_* i = r->get_child(1);
    if (model_builder != nullptr) model_builder->add_read(r, c);
    const Term_* iv = val(i);
    const Term_* rv = val(r);
    if (term_manager->is_array_const(c->get_symbol())) {
      const Term_* v = c->get_child(0);
      if (rv != val(v)) {
        conflict_init_status(v, r);
        conflict_add_reason(tc, i, nullptr);
        conflict_add_read_equality(v, r);
        return false;
      }
    }
    hsh::HashMap<const Term_*, ToCheck>& at = reached[c];
    auto seen = at.find(iv);
    if (seen != at.end()) {
      const ToCheck tc2 = seen->second;
      const Term_* r2 = tc2.read;
      if (val(r2) == rv) continue;
      const Term_* i2 = r2->get_child(1);
      conflict_init_status(r2, r);
      conflict_add_reason(tc2, i, i2);
      conflict_add_reason(tc, i, i2);
      conflict_add_index_equality(i2, i);
      conflict_add_read_equality(r2, r);
      return false;
    }
    at[iv] = tc;
    if (term_manager->is_array_write(c->get_symbol()) && val(c->get_child(1)) != iv)
      to_check.push_back({r, c->get_child(0), c, DOWN});
    auto on = writes_on.find(c);
    if (on != writes_on.end())
      for (const Term_* w : on->second)
        if (val(w->get_child(1)) != iv) to_check.push_back({r, w, c, UP});
    if (local_egraph.has_node(c)) {
      members.clear();
      local_egraph.get_congruence_class(c, members);
      for (const Term_* t : members)
        if (t != c) to_check.push_back({r, t, c, EQ});
    }
    euf::Solver& g = euf->egraph();
    if (g.has_node(c)) {
      members.clear();
      g.get_congruence_class(c, members);
      for (const Term_* t : members)
        if (t != c) to_check.push_back({r, t, c, EUF_EQ});
    }
  }
  return true;
}

void ArraySolverLOD::assign_term_levels(const std::vector<const Term_*>& rs) {
  levels.clear();
  std::int32_t d = 0;
  for (TheoryLit l : trail) {
    if (l.atom() == nullptr)
      ++d;
    else
      levels[l.atom()] = d;
  }
  if (rs.empty() || read_roots.empty()) return;
  for (const Term_* r : rs) {
    auto roots = read_roots.find(r);
    if (roots == read_roots.end()) continue;
    int h = model_computer != nullptr ? model_computer->get_value_hint(r) : -1;
    if (h == -1) {
      for (const Term_* a : roots->second) {
        auto lv = levels.find(a);
        if (lv != levels.end() && (h == -1 || lv->second < h)) h = lv->second;
      }
    }
    levels[r] = h;
  }
}

// ---------------------------------------------------------------------------
// Building the clauses

bool ArraySolverLOD::narrow(const Term_* t) {
  const std::vector<int> groups = classifier->get_compatible_groups(t, false);
  hsh::HashSet<std::int32_t> kept;
  for (int g : groups)
    if (lemma_groups.count(g) != 0) kept.insert(g);
  if (kept.empty()) return false;
  lemma_groups = std::move(kept);
  return true;
}

void ArraySolverLOD::conflict_init_status(const Term_* p, const Term_* q) {
  conflict_terms = {p, q};
  locality = 0;
  used_index_equalities.clear();
  clause.clear();
  if (!only_local_lemmas || classifier == nullptr) return;
  lemma_groups.clear();
  for (int g : classifier->get_compatible_groups(p, false))
    lemma_groups.insert(g);
  hsh::HashSet<std::int32_t> kept;
  for (int g : classifier->get_compatible_groups(q, false))
    if (lemma_groups.count(g) != 0) kept.insert(g);
  lemma_groups = std::move(kept);
  if (!lemma_groups.empty()) locality = 1;
}

void ArraySolverLOD::conflict_add_reason(const ToCheck& tc, const Term_* i, const Term_* i2) {
  ToCheck rec = tc;
  std::vector<TheoryLit> reasons;
  while (rec.previous != nullptr) {
    const Term_* c = rec.current;
    const Term_* p = rec.previous;
    switch (rec.type) {
    case DOWN:
      conflict_add_index_disequality(p->get_child(1), i, i2);
      break;
    case UP:
      conflict_add_index_disequality(c->get_child(1), i, i2);
      break;
    case EQ:
      reasons.clear();
      proof::release(local_egraph.get_congruence_reason(c, p, reasons));
      conflict_add_array_equalities(reasons);
      break;
    case EUF_EQ:
      reasons.clear();
      proof::release(euf->egraph().get_congruence_reason(c, p, reasons));
      conflict_add_array_equalities(reasons);
      break;
    default:
      break;
    }
    hsh::HashMap<const Term_*, ToCheck>& at = reached[p];
    auto it = at.find(val(rec.read->get_child(1)));
    if (it == at.end()) break;
    rec = it->second;
  }
}

void ArraySolverLOD::conflict_add_index_disequality(const Term_* j, const Term_* i,
                                                    const Term_* i2) {
  const Term_* f = term_manager->get_false_term();
  if (i2 == nullptr) {
    const Term_* d = equal(j, i);
    if (locality != 0 && !narrow(d)) {
      // The premise j = i split at the index's value: j = val(i) or
      // i differs from val(i).
      locality = 2;
      const Term_* m = val(i);
      d = equal(j, m);
      const Term_* tie = equal(i, m);
      if (tie != term_manager->get_true_term()) clause.emplace_back(tie, true);
    }
    if (d != f) clause.emplace_back(d, false);
    return;
  }
  const Term_* b = equal(i2, j);
  const Term_* c = equal(i, j);
  const Term_* d = nullptr;
  if (locality != 0) {
    std::size_t nb = 0, nc = 0;
    if (!lemma_groups.empty()) {
      for (int g : classifier->get_compatible_groups(b, false))
        nb += lemma_groups.count(g);
      for (int g : classifier->get_compatible_groups(c, false))
        nc += lemma_groups.count(g);
    }
    if (nb < nc) {
      narrow(c);
      d = c;
    } else if (nb > 0) {
      narrow(b);
      d = b;
    } else {
      locality = 2;
      const Term_* m = val(i2);
      d = equal(j, m);
      const Term_* tie = equal(i2, m);
      if (tie != term_manager->get_true_term()) clause.emplace_back(tie, true);
    }
  } else {
    if (b == f || c == f) return;
    if (used_index_equalities.count(b) != 0 || used_index_equalities.count(c) != 0) return;
    if (known_atoms.count(b) != 0)
      d = known_atoms.count(c) != 0 && c->get_id() < b->get_id() ? c : b;
    else
      d = c;
  }
  if (d == f) return;
  clause.emplace_back(d, false);
  used_index_equalities.insert(d);
  known_atoms.insert(d);
}

void ArraySolverLOD::conflict_add_array_equalities(const std::vector<TheoryLit>& atoms) {
  for (TheoryLit l : atoms) {
    if (locality != 0 && !narrow(l.atom())) locality = 0;
    clause.emplace_back(l.atom(), !l.negated());
  }
}

void ArraySolverLOD::conflict_add_index_equality(const Term_* p, const Term_* q) {
  const Term_* e = equal(p, q);
  const Term_* t = term_manager->get_true_term();
  if (locality != 0 && !narrow(e)) {
    locality = 2;
    const Term_* m = val(p);
    const Term_* pm = equal(p, m);
    if (pm != t) clause.emplace_back(pm, true);
    const Term_* mq = equal(m, q);
    if (mq != t) clause.emplace_back(mq, true);
    return;
  }
  if (e != t) clause.emplace_back(e, true);
}

void ArraySolverLOD::conflict_add_read_equality(const Term_* p, const Term_* q) {
  const Term_* e = equal(p, q);
  if (e != term_manager->get_false_term()) clause.emplace_back(e, false);
}

} // namespace qrx::arr
