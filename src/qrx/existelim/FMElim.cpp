// The Fourier-Motzkin eliminator: its tables and the operations on linear
// constraints that the projection of a cube combines.
#include "qrx/existelim/FMElim.h"

#include "qrx/existelim/TermDagWalk.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx::existelim {

namespace {

// The row and constant of t with >= and > read as <= and <.
void normalised(const la::LinearTerm& t, la::Equation& row, QNumber& k) {
  row = t.linear_sum;
  k = t.rhs_value;
  // Strictness is not passed on, so the caller must read it from the relation: x - y >= 2 and x -
  // y > 2 both give -x + y with constant -2.
  if (t.relation == la::LinearTerm::GE || t.relation == la::LinearTerm::GT) {
    row.mult(QNumber(-1));
    k = -k;
  }
}

bool is_strict(int rel) {
  return rel == la::LinearTerm::LT || rel == la::LinearTerm::GT;
}

} // namespace

std::size_t FMElim::VarPriority::getsize(const std::vector<Linear*>& list) const {
  std::size_t n = 0;
  for (Linear* t : list)
    if (deleted->count(t) == 0) ++n;
  return n;
}

// True places a below b in the heap: with 3 live occurrences of a and 1 of b the test is 1 < 3,
// and b comes out first. Deleting constraints or adding resolvents changes the counts, so the heap
// must then be rebuilt.
bool FMElim::VarPriority::operator()(int a, int b) const {
  auto ia = occurrences->find(a);
  auto ib = occurrences->find(b);
  if (ib == occurrences->end()) return ia == occurrences->end() ? b < a : false;
  if (ia == occurrences->end()) return true;
  const std::size_t na = getsize(ia->second);
  const std::size_t nb = getsize(ib->second);
  if (na == nb) return b < a;
  return nb < na;
}

bool FMElim::LinearEq_lt::operator()(const Linear* t1, const Linear* t2) const {
  const auto& m1 = t1->linear_sum.monomials();
  const auto& m2 = t2->linear_sum.monomials();
  if (m1.size() != m2.size()) return m1.size() > m2.size();
  for (std::size_t i = 0; i < m1.size(); ++i)
    if (m1[i].var != m2[i].var) return m1[i].var > m2[i].var;
  return t2->rhs_value < t1->rhs_value;
}

FMElim::FMElim(TermManager& mgr, Logger& logger, const Term_* /*formula*/,
               const std::vector<const Term_*>& vars, bool keep_diseq, bool split_eq)
    : mgr_(mgr), logger_(logger), vars_(vars), mapper_(new la::LinearTermMapper(&mgr)),
      keep_diseq_(keep_diseq), split_eq_(split_eq) {
  for (const Term_* v : vars_) {
    elim_terms_.insert(v);
    if (TermManager::type_of(v) != mgr_.get_bool_type())
      elim_ids_.insert(mapper_->variable(v, false));
  }
}

FMElim::~FMElim() {
  for (Linear* t : owned_)
    delete t;
  delete mapper_;
}

FMElim::Linear* FMElim::new_linear() {
  Linear* t = new Linear();
  owned_.insert(t);
  return t;
}

void FMElim::poll() const {
  if (termination_test_ != nullptr) (*termination_test_)();
}

FMElim::Linear* FMElim::get_linear(int id) {
  auto it = cache_.find(id);
  if (it != cache_.end()) return it->second;
  Linear* t = new_linear();
  *t = mapper_->linear_term(id);
  cache_[id] = t;
  // The reverse entry is what makes delete_linear spare a cached constraint. Later projections get
  // the same pointer, so whoever changes the constraint must restore it.
  cache_inverse_[t] = id;
  return t;
}

// A positive result means that t bounds v from above, a negative one that it bounds v from below:
// x >= 2 gives -1 for x, a lower bound.
QNumber FMElim::get_coeff(int v, const Linear& t) {
  const QNumber& c = t.linear_sum.get_coeff(v);
  if (t.relation == Linear::GE || t.relation == Linear::GT) return -c;
  return c;
}

FMElim::Linear* FMElim::elim_var(int v, const Linear* t1, const Linear* t2) {
  const QNumber c1 = get_coeff(v, *t1);
  const QNumber c2 = get_coeff(v, *t2);
  if (c1.is_zero() || c2.is_zero() || c1.sign() == c2.sign()) return nullptr;
  Linear* r = new_linear();
  la::Equation row1, row2;
  QNumber k1, k2;
  normalised(*t1, row1, k1);
  normalised(*t2, row2, k2);
  // Each row is scaled by the size of the other's coefficient, which is positive and so keeps the
  // direction of the bound. For 2x + y <= 4 and x >= 1 the second reads -x <= -1, the factors are
  // 1 and 2, and the sum is y <= 2.
  const QNumber a1 = QNumber::abs(c2), a2 = QNumber::abs(c1);
  for (const auto& m : row1.monomials())
    r->linear_sum.add_monomial(a1 * m.coeff, m.var);
  for (const auto& m : row2.monomials())
    r->linear_sum.add_monomial(a2 * m.coeff, m.var);
  r->rhs_value = a1 * k1 + a2 * k2;
  r->relation = is_strict(t1->relation) || is_strict(t2->relation) ? Linear::LT : Linear::LE;
  return r;
}

void FMElim::eq_substitute_var(Linear& t, int v, const Linear& def) {
  // Copied, as the substitution below changes t. With -x + y = -1 as the definition of x, 2x <= 6
  // becomes 2y <= 6 + 2*(-1), that is 2y <= 4.
  const QNumber a = t.linear_sum.get_coeff(v);
  if (a.is_zero()) return;
  t.linear_sum.substitute_var(v, def.linear_sum, nullptr);
  t.rhs_value += a * def.rhs_value;
}

namespace {

// The first variable of t other than skip that has a definition, or 0.
int first_defined(const la::LinearTerm& t, const FMElim::DefMap& subst, int skip) {
  // Passing skip lets a definition be expanded without replacing the variable it defines, which
  // occurs in it with coefficient -1.
  for (const auto& m : t.linear_sum.monomials())
    if (m.var != skip && !m.coeff.is_zero() && subst.count(m.var) != 0) return m.var;
  return 0;
}

} // namespace

bool FMElim::get_eq_subst(std::vector<Linear*>& eqs, DefMap& subst) {
  LinearEq_lt lt;
  std::make_heap(eqs.begin(), eqs.end(), lt);
  while (!eqs.empty()) {
    std::pop_heap(eqs.begin(), eqs.end(), lt);
    const Linear* top = eqs.back();
    eqs.pop_back();
    Linear* e = new_linear();
    *e = *top;
    // A definition enters subst after the earlier ones are replaced in it, so besides its own
    // variable it mentions only variables not defined so far. Chains of definitions therefore have
    // no cycle, and this loop ends.
    for (int v; (v = first_defined(*e, subst, 0)) != 0;)
      eq_substitute_var(*e, v, *subst.find(v)->second);
    if (e->linear_sum.size() == 0) {
      delete_linear(e);
      continue;
    }
    int pivot = 0;
    QNumber c;
    // The first pass looks among the variables to eliminate, as a definition of one of those just
    // drops out of the projection; the second takes any variable. A coefficient 1 or -1 ends the
    // scan, else the last candidate wins: 3x + 2y scanned in that order gives y.
    for (int pass = 0; pass < 2 && pivot == 0; ++pass) {
      if (pass == 0 && elim_ids_.empty()) continue;
      for (const auto& m : e->linear_sum.monomials()) {
        if (pass == 0 && !is_eliminated(m.var)) continue;
        pivot = m.var;
        c = m.coeff;
        if (c == QNumber(1) || c == QNumber(-1)) break;
      }
    }
    // Brings the pivot to coefficient -1: 2x + 4y = 6 with pivot x is multiplied by -1/2 and
    // becomes -x - 2y = -3, that is x = 3 - 2y.
    const QNumber f = QNumber(-1) / c;
    e->linear_sum.mult(f);
    e->rhs_value *= f;
    subst[pivot] = e;
  }
  return !subst.empty();
}

FMElim::Linear* FMElim::substitute(Linear* t, const DefMap& subst) {
  if (t->linear_sum.size() == 0 || subst.empty() || first_defined(*t, subst, 0) == 0) return t;
  Linear* r = new_linear();
  r->relation = t->relation;
  for (const auto& m : t->linear_sum.monomials()) {
    auto d = subst.find(m.var);
    if (d == subst.end()) {
      r->linear_sum.add_monomial(m.coeff, m.var);
      continue;
    }
    for (const auto& dm : d->second->linear_sum.monomials())
      if (dm.var != m.var) r->linear_sum.add_monomial(m.coeff * dm.coeff, dm.var);
    r->rhs_value += m.coeff * d->second->rhs_value;
  }
  r->rhs_value += t->rhs_value;
  return r;
}

bool FMElim::should_keep_eq_subst(const DefMap& subst, const std::pair<const int, Linear*>& entry,
                                  TheoryLit& out) {
  const int a = entry.first;
  Linear d = *entry.second;
  for (int v; (v = first_defined(d, subst, a)) != 0;)
    eq_substitute_var(d, v, *subst.find(v)->second);
  // A definition that still needs an eliminated variable cannot be stated over the remaining ones.
  for (const auto& m : d.linear_sum.monomials())
    if (m.var != a && is_eliminated(m.var)) return false;
  out = TheoryLit(get_term(d), false);
  return true;
}

const Term_* FMElim::get_term(const Linear& t) {
  const Term_* s = mgr_.make_number(0);
  for (const auto& m : t.linear_sum.monomials())
    s = mgr_.make_plus(s, mgr_.make_times(mgr_.make_number(m.coeff), mapper_->term(m.var)));
  const Term_* k = mgr_.make_number(t.rhs_value);
  switch (t.relation) {
  case Linear::LE:
    return mgr_.make_leq(s, k);
  case Linear::EQ:
    return mgr_.make_equal(s, k);
  case Linear::GE:
    return mgr_.make_leq(k, s);
  // A strict bound is the negation of the reverse <=, so s < k becomes not (k <= s). add_literals
  // turns the outer NOT into the sign of the literal.
  case Linear::LT:
    return mgr_.make_not(mgr_.make_leq(k, s));
  case Linear::GT:
    return mgr_.make_not(mgr_.make_leq(s, k));
  default:
    return nullptr;
  }
}

void FMElim::delete_linear(Linear* t) {
  // Callers need not know where a constraint came from: a cached one stays, and one freed before
  // is no longer in owned_ and is left alone.
  if (cache_inverse_.count(t) != 0 || owned_.count(t) == 0) return;
  owned_.erase(t);
  delete t;
}

int FMElim::uf_find(int a) {
  int r = a;
  for (;;) {
    auto it = uf_parent_.find(r);
    if (it == uf_parent_.end() || it->second == r) break;
    r = it->second;
  }
  uf_parent_[a] = r;
  return r;
}

void FMElim::uf_union(int a, int b) {
  const int ra = uf_find(a);
  const int rb = uf_find(b);
  if (ra == rb)
    uf_parent_[ra] = ra;
  else if (ra > rb)
    uf_parent_[ra] = rb;
  else
    uf_parent_[rb] = ra;
}

namespace {

// Stops at the first uninterpreted constant of the set.
struct ElimVarFinder {
  TermManager& mgr;
  const hsh::HashSet<const Term_*>& vars;
  bool found = false;
  TermDagWalk::Answer visit(const Term_* t, bool pre) {
    if (!pre || found) return TermDagWalk::SKIP;
    if (mgr.is_constant(t->get_symbol()) && vars.count(t) != 0) found = true;
    return found ? TermDagWalk::SKIP : TermDagWalk::PROCESS;
  }
};

} // namespace

bool FMElim::has_vars_to_eliminate(TheoryLit l) {
  if (elim_terms_.empty()) return false;
  ElimVarFinder finder{mgr_, elim_terms_};
  TermDagWalk(mgr_.get_visit_marks()).run(finder, l.atom());
  return finder.found;
}

bool FMElim::all_vars_to_eliminate(TheoryLit l) const {
  // The atom itself must be one of the variables, as a Boolean variable can be; x <= y with both
  // sides eliminated gives false.
  return elim_terms_.count(l.atom()) != 0;
}

} // namespace qrx::existelim
