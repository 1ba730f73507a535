// The projection of one model cube: leave out what cannot be projected,
// substitute the equalities, eliminate the other variables one at a time by
// Fourier-Motzkin steps (each resolvent checked against the step's accepted
// ones), discard the constraints that the rest and the copied literals
// imply, and turn the survivors back into literals.
#include "qrx/existelim/FMElim.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/la/ConstraintMapper.h"
#include "qrx/la/Solver.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>
#include <iostream>

namespace qrx::existelim {

namespace {

// The order of the result constraints: relation, size, variable ids,
// coefficients, constant.
bool linear_less(const la::LinearTerm* a, const la::LinearTerm* b) {
  if (a->relation != b->relation) return a->relation < b->relation;
  const auto& ma = a->linear_sum.monomials();
  const auto& mb = b->linear_sum.monomials();
  if (ma.size() != mb.size()) return ma.size() < mb.size();
  for (std::size_t i = 0; i < ma.size(); ++i)
    if (ma[i].var != mb[i].var) return ma[i].var < mb[i].var;
  for (std::size_t i = 0; i < ma.size(); ++i)
    if (ma[i].coeff != mb[i].coeff) return ma[i].coeff < mb[i].coeff;
  return a->rhs_value < b->rhs_value;
}

std::string literal_text(TheoryLit l) {
  const std::string a = l.atom()->to_shallow_str();
  return l.negated() ? "(not " + a + ")" : a;
}

} // namespace

std::vector<bool> FMElim::minimize_model(const std::vector<TheoryLit>& cube) {
  std::vector<bool> drop(cube.size(), false);
  for (std::size_t i = 0; i < cube.size(); ++i) {
    const TheoryLit l = cube[i];
    // A disequality is not a bound that elim_var could combine, so it goes or stays whole: with
    // disequalities kept and y eliminated, x != 3 stays and x != y goes.
    if (l.negated() && mgr_.is_equality(l.atom()->get_symbol()))
      drop[i] = !keep_diseq_ || has_vars_to_eliminate(l);
    else
      drop[i] = all_vars_to_eliminate(l);
  }
  return drop;
}

std::int64_t FMElim::get_current_pivot_count() const {
  return current_solver_ == nullptr ? 0 : static_cast<std::int64_t>(current_solver_->num_pivots);
}

FMElim::CubeParts FMElim::split_cube(const std::vector<TheoryLit>& cube,
                                     const std::vector<bool>& drop, la::Solver& simplex,
                                     la::ConstraintMapper& cmapper, std::vector<TheoryLit>& out) {
  auto log = [&]() -> Logger& { return logger_("EXISTELIM") << loglevel(4); };
  CubeParts parts;
  auto& [eqs, ineqs, background] = parts;
  for (std::size_t i = 0; i < cube.size(); ++i) {
    const TheoryLit l = cube[i];
    if (logger_.enabled(4, "EXISTELIM"))
      log() << "TL: " << literal_text(l) << " removed? " << (drop[i] ? 1 : 0) << endlog;
    if (drop[i]) continue;
    const Term_* atom = l.atom();
    if (keep_diseq_ && l.negated() && mgr_.is_equality(atom->get_symbol())) {
      out.push_back(l);
      continue;
    }
    if (mgr_.is_constant(atom->get_symbol())) {
      out.push_back(l);
      continue;
    }
    // Disequalities have been dropped or copied by now, so what gets mapped is a bound or an
    // equality. Id 0 means the literal has no constraint yet; both signs are then mapped, and the
    // id of the literal's own sign is used.
    int id = mapper_->lit_to_constraint(l);
    if (id == 0) {
      id = mapper_->map_term(atom, l.negated(), nullptr, true);
      mapper_->map_term(atom, !l.negated(), nullptr, true);
    }
    Linear* t = get_linear(id);
    bool elim = false;
    if (!elim_ids_.empty())
      for (const auto& m : t->linear_sum.monomials())
        if (is_eliminated(m.var)) {
          elim = true;
          break;
        }
    if (elim) {
      (t->relation == Linear::EQ ? eqs : ineqs).push_back(t);
      continue;
    }
    // Told but not pushed: these constraints become premises in the redundancy pass, which pushes
    // the background ids.
    cmapper.tell_constraint(&simplex, id, *t, false);
    background.push_back(id);
    out.push_back(l);
  }
  return parts;
}

FMElim::DefMap FMElim::substitute_equalities(std::vector<Linear*>& eqs,
                                             std::vector<Linear*>& ineqs) {
  DefMap subst;
  get_eq_subst(eqs, subst);
  for (Linear*& t : ineqs) {
    // One call replaces one level, so with x defined by y and y by z, a bound on x takes two
    // rounds and a third that returns t itself. The intermediate results are freed, while the
    // cached constraint that the chain began with survives delete_linear.
    for (;;) {
      Linear* r = substitute(t, subst);
      if (r == t) break;
      delete_linear(t);
      t = r;
    }
  }
  return subst;
}

FMElim::Occurrences FMElim::list_occurrences(const std::vector<Linear*>& ineqs) {
  Occurrences lists;
  auto& [result, with_list, deleted, heap] = lists;
  uf_init();
  remaining_ids_.clear();
  for (Linear* t : ineqs) {
    bool has_elim = false;
    int prev = 0;
    for (const auto& m : t->linear_sum.monomials()) {
      if (is_eliminated(m.var)) {
        auto [it, fresh] = occurrences_.insert({m.var, {}});
        if (fresh) with_list.push_back(m.var);
        it->second.push_back(t);
        has_elim = true;
      } else {
        remaining_ids_.insert(m.var);
      }
      // Variables of one constraint fall into one class, so a class holds the variables that can
      // affect each other through the inequalities.
      if (prev != 0) uf_union(prev, m.var);
      prev = m.var;
    }
    if (!has_elim) result.push_back(t);
  }
  int root = 0;
  {
    int first = 0;
    // The remaining variables are joined into one class, whose root then tells which eliminated
    // variables are linked to any of them.
    for (int v : remaining_ids_) {
      if (first == 0)
        first = v;
      else
        uf_union(first, v);
    }
    if (first != 0) root = uf_find(first);
  }
  for (int v : with_list) {
    // With x remaining, x <= y and z <= 3 leave z in a class of its own: z <= 3 says nothing about
    // x, so it is marked deleted and z is not queued. Root 0 means that no remaining variable
    // occurs, and then every listed variable is queued.
    if (root != 0 && uf_find(v) != root) {
      for (Linear* t : occurrences_.find(v)->second)
        deleted.insert(t);
    } else {
      heap.push_back(v);
    }
  }
  return lists;
}

void FMElim::add_literals(const std::vector<Linear*>& result, const std::vector<bool>& redundant,
                          const DefMap& subst, std::vector<TheoryLit>& out) {
  for (std::size_t j = 0; j < result.size(); ++j) {
    if (redundant[j]) continue;
    const Term_* t = get_term(*result[j]);
    if (mgr_.get_tag(t->get_symbol()) == SymbolTag::NOT)
      out.push_back(TheoryLit(t->get_child(0), true));
    else
      out.push_back(TheoryLit(t, false));
  }
  // Substitution took these variables out of the inequalities, so their definitions must be stated
  // again or the projection would lose them. Definitions of eliminated variables are dropped.
  for (const auto& entry : subst) {
    if (is_eliminated(entry.first)) continue;
    TheoryLit eq;
    if (!should_keep_eq_subst(subst, entry, eq)) continue;
    const Term_* a = eq.atom();
    if (!mgr_.is_equality(a->get_symbol()) || a->get_arity() != 2) continue;
    if (split_eq_) {
      out.push_back(TheoryLit(mgr_.make_leq(a->get_child(0), a->get_child(1)), false));
      out.push_back(TheoryLit(mgr_.make_leq(a->get_child(1), a->get_child(0)), false));
    } else {
      out.push_back(eq);
    }
  }
}

void FMElim::operator()(const std::vector<TheoryLit>& cube, std::vector<TheoryLit>& out) {
  out.clear();
  auto log = [&]() -> Logger& { return logger_("EXISTELIM") << loglevel(4); };
  log() << ";   minimizing model..." << endlog;
  const std::vector<bool> drop = minimize_model(cube);

  la::Solver simplex(false, 0);
  la::ConstraintMapper cmapper(mapper_);
  current_solver_ = &simplex;
  // Declared after the simplex, so it is destroyed first and can still read the pivots; as a
  // destructor it also runs when the termination test throws. The occurrence lists are emptied
  // because they can hold pointers to freed constraints.
  struct Reset {
    FMElim& fm;
    la::Solver& s;
    ~Reset() {
      fm.occurrences_.clear();
      fm.last_pivot_count_ = s.num_pivots;
      fm.finished_pivots_ += s.num_pivots;
      fm.current_solver_ = nullptr;
    }
  } reset{*this, simplex};

  auto [eqs, ineqs, background] = split_cube(cube, drop, simplex, cmapper, out);

  log() << ";   substituting " << eqs.size() << " equalities..." << endlog;
  DefMap subst = substitute_equalities(eqs, ineqs);

  auto [result, with_list, deleted, heap] = list_occurrences(ineqs);
  VarPriority prio{&occurrences_, &deleted};
  std::make_heap(heap.begin(), heap.end(), prio);

  log() << ";   projecting " << ineqs.size() << " inequalities..." << endlog;
  const int first_fresh = mapper_->get_next_constraint_id();
  simplex.check(false);

  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), prio);
    const int v = heap.back();
    heap.pop_back();
    std::vector<Linear*> accepted;
    const std::vector<Linear*> occ = occurrences_.find(v)->second;
    int pushed = 0;
    for (std::size_t i = 0; i < occ.size(); ++i) {
      if (deleted.count(occ[i]) != 0) continue;
      for (std::size_t j = i + 1; j < occ.size(); ++j) {
        if (deleted.count(occ[j]) != 0) continue;
        poll();
        Linear* r = elim_var(v, occ[i], occ[j]);
        if (r == nullptr) continue;
        const int rel = r->relation;
        // Tries the negation of r: if it cannot hold together with the resolvents accepted in this
        // step, they imply r and it is dropped. Once x <= 3 is accepted, x <= 5 goes this way, as
        // x > 5 contradicts it.
        r->relation = Linear::invert_op(rel);
        int id = fresh_id();
        cmapper.tell_constraint(&simplex, id, *r, false);
        simplex.push_constraint(id);
        const bool sat = simplex.check(false);
        simplex.pop_constraint();
        r->relation = rel;
        if (sat) {
          // The first id was told the negation, so r needs an id of its own. It stays pushed, so
          // that later resolvents of this step are checked against it.
          id = fresh_id();
          cmapper.tell_constraint(&simplex, id, *r, false);
          simplex.push_constraint(id);
          accepted.push_back(r);
          ++pushed;
          if (!simplex.check(false)) {
            std::vector<int> conflict = simplex.conflict;
            std::sort(conflict.begin(), conflict.end());
            std::cout << "ERROR, UNSAT! Conflict set is: ";
            for (int c : conflict)
              std::cout << c << ' ';
            std::cout << '\n';
          }
        } else {
          delete_linear(r);
          simplex.check(false);
        }
      }
    }
    // The resolvents now carry what the constraints on v say about the other variables. If v is
    // bounded on one side alone there are no resolvents, and the bounds just go, since some value
    // of v meets them whatever the others are.
    for (Linear* t : occ)
      deleted.insert(t);
    for (Linear* r : accepted)
      for (const auto& m : r->linear_sum.monomials()) {
        auto [it, fresh] = occurrences_.insert({m.var, {}});
        if (fresh) with_list.push_back(m.var);
        it->second.push_back(r);
      }
    std::make_heap(heap.begin(), heap.end(), prio);
    for (; pushed > 0; --pushed)
      simplex.pop_constraint();
  }

  // Freed no earlier, because deleted is a set of addresses: during the eliminations, a resolvent
  // allocated where a freed constraint lay would be taken for a deleted one.
  for (Linear* t : deleted)
    delete_linear(t);
  // Accepted resolvents were listed under their remaining variables too, so the live ones are
  // found here. The insert into deleted makes a constraint listed under several variables enter
  // the result once.
  for (auto& [var, list] : occurrences_)
    for (Linear* t : list)
      if (deleted.insert(t).second) result.push_back(t);
  // Without the sort, the order of the hash table would decide the order of the literals and which
  // of several mutually redundant constraints survives.
  std::sort(result.begin(), result.end(), linear_less);

  log() << ";   removing redundancies on " << result.size() << " constraints..." << endlog;
  std::vector<bool> redundant(result.size(), false);
  std::vector<int> pos_id(result.size()), neg_id(result.size());
  for (std::size_t j = 0; j < result.size(); ++j) {
    pos_id[j] = fresh_id();
    neg_id[j] = fresh_id();
    Linear* t = result[j];
    if (t->is_true()) {
      redundant[j] = true;
      continue;
    }
    cmapper.tell_constraint(&simplex, pos_id[j], *t, false);
    const int rel = t->relation;
    // t may be a cached constraint, so its relation must be put back after the negation is told.
    t->relation = Linear::invert_op(rel);
    cmapper.tell_constraint(&simplex, neg_id[j], *t, false);
    t->relation = rel;
  }
  for (int id : background)
    simplex.push_constraint(id);
  poll();
  simplex.check(false);
  for (std::size_t j = 0; j < result.size(); ++j) {
    if (redundant[j]) continue;
    // Pushed before the other constraints, so that popping down to this id undoes the round and
    // leaves the background in place.
    simplex.push_constraint(neg_id[j]);
    // Constraints already found redundant are no premises: of two equal constraints the first is
    // dropped because of the second, and the second is then tested without it.
    for (std::size_t k = 0; k < result.size(); ++k)
      if (k != j && !redundant[k]) simplex.push_constraint(pos_id[k]);
    poll();
    const bool sat = simplex.check(false);
    while (simplex.pop_constraint() != neg_id[j]) {
    }
    if (!sat) redundant[j] = true;
  }
  // Gives back the ids taken since first_fresh, the highest first: with first_fresh 40 and a next
  // id of 43 it frees 42, 41 and 40.
  for (int id = mapper_->get_next_constraint_id(); id > first_fresh; --id)
    mapper_->free_constraint(id - 1);

  add_literals(result, redundant, subst, out);
  log() << ";   generated projection with " << out.size() << " constraints" << endlog;
}

} // namespace qrx::existelim
