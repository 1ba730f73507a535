// Removal of redundant arithmetic atoms: a redundancy check per atom in one
// environment, then an interpolant between the formula and its negation in
// which each removed atom is a different Boolean constant on either side.
#include "qrx/existelim/FormulaSimplifier.h"

#include "qrx/env/Environment.h"
#include "qrx/existelim/TermDagWalk.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/SubtermWalk.h"
#include "qrx/terms/TermManager.h"

#include <memory>
#include <string>

namespace qrx::existelim {

bool FormulaSimplifier::is_arith_atom(const TermManager& mgr, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return mgr.is_equality(s) || s == mgr.get_leq_symbol(false) || s == mgr.get_leq_symbol(true) ||
         mgr.is_int_modular_congruence(s);
}

namespace {

bool is_arith_constant(TermManager& mgr, const Term_* t) {
  if (!mgr.is_constant(t->get_symbol())) return false;
  const Type* ty = TermManager::type_of(t);
  return ty == mgr.get_real_type() || ty == mgr.get_int_type();
}

// The constants of f.
hsh::HashSet<const Term_*> constants_of(const TermManager& mgr, const Term_* f) {
  hsh::HashSet<const Term_*> out;
  walk_subterms({f}, [&](const Term_* u) {
    if (u->get_arity() == 0 && mgr.is_constant(u->get_symbol())) out.insert(u);
    return true;
  });
  return out;
}

} // namespace

const Term_* FormulaSimplifier::Visitor::get_newvar(const Term_* c) {
  // One primed constant is kept per constant, so the atoms of the formula and later those of the
  // lemmas share it; x becomes .x_primed.
  auto it = primes_->find(c);
  if (it != primes_->end()) return it->second;
  name_.str("");
  name_ << '.' << c->get_symbol()->get_name() << "_primed";
  const Term_* p = mgr_.make_constant(mgr_.make_symbol(name_.str(), TermManager::type_of(c)));
  (*primes_)[c] = p;
  return p;
}

int FormulaSimplifier::Visitor::visit(const Term_* t, bool pre) {
  if (pre) return TermDagWalk::PROCESS;
  const Term_* img;
  if (is_arith_constant(mgr_, t)) {
    img = get_newvar(t);
  } else {
    args_.clear();
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      args_.push_back(images_.find(t->get_child(i))->second);
    img = mgr_.make_term(t->get_symbol(), args_);
    if (is_arith_atom(mgr_, t)) atoms_->push_back({t, img});
  }
  images_[t] = img;
  return TermDagWalk::PROCESS;
}

int FormulaSimplifier::ExtraConstrVisitor::visit(const Term_* t, bool pre) {
  if (!pre) return TermDagWalk::PROCESS;
  if (!is_arith_atom(mgr_, t)) return TermDagWalk::PROCESS;
  // Atoms of the formula are paired already; those that get past this test come from the theory
  // lemmas.
  if (known_->count(t) != 0) return TermDagWalk::SKIP;
  known_->insert(t);
  memo_.clear();
  bool primed = false;
  // The primed copy, bottom-up: a term is built once its arguments are.
  stack_.assign(1, t);
  while (!stack_.empty()) {
    const Term_* u = stack_.back();
    if (memo_.count(u) != 0) {
      stack_.pop_back();
      continue;
    }
    auto p = primes_->find(u);
    if (p != primes_->end()) {
      memo_[u] = p->second;
      primed = true;
      stack_.pop_back();
      continue;
    }
    bool ready = true;
    // u stays on the stack until its arguments have copies and is built on a later turn. A shared
    // argument may be pushed twice, which the memo test at the top of the loop absorbs.
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      if (memo_.count(u->get_child(i)) == 0) {
        stack_.push_back(u->get_child(i));
        ready = false;
      }
    if (!ready) continue;
    args_.clear();
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      args_.push_back(memo_.find(u->get_child(i))->second);
    memo_[u] = mgr_.make_term(u->get_symbol(), args_);
    stack_.pop_back();
  }
  // An atom in which nothing was replaced has no primed counterpart to pair. New pairs go after
  // those of the formula, so the indices of the removed atoms stay right.
  if (primed) atoms_->push_back({t, memo_.find(t)->second});
  return TermDagWalk::SKIP;
}

const Term_* FormulaSimplifier::operator()(const Term_* p) {
  auto log = [&]() -> Logger& { return logger_("EXISTELIM") << loglevel(4); };
  // The early returns below give back this simplified p, not the formula passed in.
  if (simplifier_ != nullptr) p = (*simplifier_)(p);

  Configuration c1;
  c1.theory.arr.enabled = false;
  c1.theory.bv.enabled = false;
  c1.dpll.store_tlemmas = true;
  auto e1 = std::make_unique<Environment>(&c1, &mgr_, true);

  TermMap primes;
  AtomPairs atoms;
  std::vector<bool> marks;
  Visitor prime(mgr_, &primes, &atoms);
  TermDagWalk(marks).run(prime, p);
  const Term_* pp = prime.image(p);
  // Asks for two assignments that give the formula different values. Making all atoms but one
  // agree between the copies then tells whether that one atom matters.
  e1->assert_formula(mgr_.make_not(mgr_.make_iff(p, pp)));
  const std::size_t n = atoms.size();
  std::vector<const Term_*> cs;
  for (const auto& [a, ap] : atoms)
    cs.push_back(mgr_.make_iff(a, ap));
  std::vector<bool> removed(n, false);
  std::size_t count = 0;

  log() << "; checking redundancy of constraints..." << endlog;
  // Gives the first round a point to pop; each round then starts from the bare disagreement of p
  // and pp.
  e1->push_backtrack_point();
  for (std::size_t i = 0; i < n; ++i) {
    e1->pop_backtrack_point();
    e1->push_backtrack_point();
    // Atoms removed in earlier rounds are not assumed, so the removed ones are redundant together
    // and not just one by one.
    for (std::size_t k = 0; k < n; ++k)
      if (k != i && !removed[k]) e1->assert_formula(cs[k]);
    // Result 0 is unsatisfiable: the atoms still assumed fix the value of the formula. For x <= 3
    // and x <= 5 in conjunction, agreement on x <= 3 suffices, so x <= 5 goes; agreement on x <= 5
    // does not, as x = 4 and a primed x of 0 give different values.
    if (e1->check() == 0) {
      removed[i] = true;
      ++count;
    }
  }
  if (count == 0) {
    log() << "; no redundant constraint found..." << endlog;
    return p;
  }
  log() << "; removing " << count << " / " << n << " redundant constraints..." << endlog;
  e1->pop_backtrack_point();
  // Repeats the problem with the kept atoms alone, so that the stored lemmas cover the joint
  // removal.
  for (std::size_t k = 0; k < n; ++k)
    if (!removed[k]) e1->assert_formula(cs[k]);
  e1->check();

  log() << ";  creating formulas for interpolation..." << endlog;
  const Term_* tl = mgr_.get_true_term();
  std::size_t lemmas = 0;
  for (auto it = e1->theory_lemmas_begin(), end = e1->theory_lemmas_end(); it != end; ++it) {
    tl = mgr_.make_and(tl, *it);
    ++lemmas;
  }
  log() << ";  added " << lemmas << " theory lemmas..." << endlog;

  hsh::HashSet<const Term_*> known;
  for (const auto& [a, ap] : atoms) {
    known.insert(a);
    known.insert(ap);
  }
  std::vector<bool> extra_marks;
  ExtraConstrVisitor extra(mgr_, &known, &primes, &atoms);
  TermDagWalk(extra_marks).run(extra, tl);

  const Term_* a0 = mgr_.make_and(p, tl);
  const Term_* b0 = mgr_.make_and(mgr_.make_not(p), tl);

  Configuration c2;
  c2.proof_generation = true;
  c2.interpolation = true;
  c2.preprocessor.toplevel_propagation = false;
  auto e2 = std::make_unique<Environment>(&c2, true);
  TermManager& tm2 = *e2->get_term_manager();
  TermMap amap, bmap, back;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const Term_* b =
        tm2.make_constant(tm2.make_symbol("._b_" + std::to_string(i), tm2.get_bool_type()));
    const Term_* bp =
        tm2.make_constant(tm2.make_symbol("._b_prime_" + std::to_string(i), tm2.get_bool_type()));
    // An atom and its primed copy become the same Boolean within a formula. A removed atom gets b
    // in the first formula and bp in the second, so neither is shared and the interpolant cannot
    // mention them; a kept atom is b in both. Lemma atoms, from index n on, have no entry in
    // removed and are treated as kept.
    const auto& [a, ap] = atoms[i];
    amap[a] = b;
    amap[ap] = b;
    const Term_* bside = i < n && removed[i] ? bp : b;
    bmap[a] = bside;
    bmap[ap] = bside;
    back[b] = a;
    back[bp] = a;
  }
  // In the second environment the paired atoms are plain Booleans, so what it knows of their
  // arithmetic comes from the lemmas in tl.
  const Term_* fa = tm2.copy_term_with_subst(&mgr_, a0, amap);
  const Term_* fb = tm2.copy_term_with_subst(&mgr_, b0, bmap);

  log() << ";  computing interpolant..." << endlog;
  const int ga = e2->new_interpolation_group();
  const int gb = e2->new_interpolation_group();
  // The group set last takes the assertions that follow, so each assertion must come right after
  // the choice of its side.
  e2->set_interpolation_group(ga);
  e2->assert_formula(fa);
  e2->set_interpolation_group(gb);
  e2->assert_formula(fb);
  // The theory lemmas of integer atoms (congruences, cuts) may speak of
  // constants that the solver made up and whose definitions the lemmas do
  // not carry: then the problem can be satisfiable, or its interpolant
  // mention them. The formula is kept as it is in either case.
  if (e2->check() != 0) {
    log() << ";  the interpolation problem is satisfiable: formula kept" << endlog;
    return p;
  }
  // The interpolant follows from the formula with the lemmas and contradicts the negated formula
  // with the lemmas, so given the lemmas it is equivalent to the formula.
  const Term_* itp = e2->get_interpolant({ga});

  log() << ";  reconstructing reduced formula..." << endlog;
  const Term_* r = mgr_.copy_term_with_subst(&tm2, itp, back);
  const hsh::HashSet<const Term_*> own = constants_of(mgr_, p);
  for (const Term_* c : constants_of(mgr_, r))
    if (own.count(c) == 0) {
      log() << ";  the interpolant has constants of its own: formula kept" << endlog;
      return p;
    }
  if (simplifier_ != nullptr) r = (*simplifier_)(r);
  return r;
}

} // namespace qrx::existelim
