// Substitution of a chosen virtual term into the linear atoms and the
// congruences that contain the variable.
#include "qrx/existelim/TermDagWalk.h"
#include "qrx/existelim/VtsExistElim.h"
#include "qrx/simplification/LinearForms.h"
#include "qrx/terms/SubtermWalk.h"
#include "qrx/terms/TermManager.h"

namespace qrx::existelim {

using la::LinearTerm;

// Replaces a variable in a formula by a virtual value: an exact term, a term shifted by an
// infinitesimal, or an infinity, which may carry a term for the congruences. A walk over the term
// DAG rewrites the atoms that contain the variable and keeps their images in cache_, from which
// the enclosing terms are then rebuilt bottom-up. Each atom is first brought to linear form; the
// value's term stands for scale times the variable, so atoms are multiplied up to that common
// coefficient. New congruences are also reduced to smaller coefficients and moduli, a step that
// works on whole formulas too.
VtsExistElim::SubstVisitor::SubstVisitor(TermManager& mgr, la::LinearTermMapper& mapper,
                                         const Term_* x, const Value& value, const QNumber& scale)
    : mgr_(mgr), mapper_(mapper), x_(x), value_(value), scale_(scale) {}

// Atoms are handled on the way down and their arguments never entered; other terms are handled on
// the way up, when the images of their children are already cached.
int VtsExistElim::SubstVisitor::visit(const Term_* t, bool pre) {
  const SymbolTag::tag tag = mgr_.get_tag(t->get_symbol());
  if (tag == SymbolTag::LEQ || tag == SymbolTag::EQ || tag == SymbolTag::INT_MOD_CONGR) {
    if (!pre) return TermDagWalk::PROCESS;
    if (!contains_term(stack_, t, x_)) return TermDagWalk::SKIP;
    cache_[t] = tag == SymbolTag::INT_MOD_CONGR ? apply_subst_mod_congr(t) : apply_subst_linear(t);
    return TermDagWalk::SKIP;
  }
  if (pre) return TermDagWalk::PROCESS;
  const Term_* img = get(t);
  if (img != t) cache_[t] = img;
  return TermDagWalk::PROCESS;
}

// Looks only at t and its direct children, so it relies on the walk having cached deeper changes
// first. A term with no replaced child comes back as the same pointer, which visit uses to keep it
// out of the cache.
const Term_* VtsExistElim::SubstVisitor::get(const Term_* t) {
  if (cache_.empty()) return t;
  auto it = cache_.find(t);
  if (it != cache_.end()) return it->second;
  bool changed = false;
  args_.clear();
  for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
    const Term_* a = t->get_child(i);
    auto ai = cache_.find(a);
    if (ai != cache_.end()) {
      a = ai->second;
      changed = true;
    }
    args_.push_back(a);
  }
  if (!changed) return t;
  const bool typecheck = mgr_.get_typecheck();
  mgr_.set_typecheck(false);
  const Term_* r = mgr_.make_term(t->get_symbol(), args_);
  mgr_.set_typecheck(typecheck);
  return r;
}

const Term_* VtsExistElim::SubstVisitor::apply_subst(const Term_* atom) {
  if (mgr_.is_int_modular_congruence(atom->get_symbol())) return apply_subst_mod_congr(atom);
  return apply_subst_linear(atom);
}

// Isolates c·x on the left and moves the other monomials to the right with their signs flipped,
// then compares according to the kind of value.
const Term_* VtsExistElim::SubstVisitor::apply_subst_linear(const Term_* atom) {
  const LinearTerm lt = mapper_.make_linear(atom, false);
  const int xv = mapper_.variable(x_, true);
  if (xv <= 0) return atom;
  const QNumber c = lt.linear_sum.get_coeff(xv);
  // The variable can occur in the atom and still cancel, as in x + y <= x.
  if (c.is_zero()) return atom;
  const bool is_int = TermManager::type_of(x_) == mgr_.get_int_type();
  const bool pos = c.sign() > 0;
  const Term_* T = value_.term;
  const Term_* tt = mgr_.get_true_term();
  const Term_* ff = mgr_.get_false_term();
  int op = lt.relation;
  const Term_* left = nullptr;
  auto times = [&](const QNumber& q) { return mgr_.make_times(mgr_.make_number(q), T); };
  const bool eq_like = op == LinearTerm::EQ || op == LinearTerm::NE;
  const bool below = op == LinearTerm::LT || op == LinearTerm::LE; // c·x on the small side
  switch (value_.kind) {
  case Value::EXACT:
    // For integers the coefficient shrinks to its sign because the right side is multiplied by
    // |scale / c| below. With scale 6, -2·x <= r becomes -6·x <= 3·r, that is -T <= 3·r.
    left = is_int ? times(QNumber(c.sign())) : times(c);
    break;
  case Value::PLUS_INF:
  case Value::PLUS_INF_MOD:
    if (eq_like) return op == LinearTerm::EQ ? ff : tt;
    // At plus infinity an upper bound on c·x fails for positive c and holds for negative c; a
    // lower bound does the opposite.
    return below == pos ? ff : tt;
  case Value::MINUS_INF:
  case Value::MINUS_INF_MOD:
    if (eq_like) return op == LinearTerm::EQ ? ff : tt;
    return below == pos ? tt : ff;
  case Value::PLUS_EPS:
    if (eq_like) return op == LinearTerm::EQ ? ff : tt;
    // With x just above T, c·x lies just above c·T for positive c and just below it for negative
    // c. So 2·x <= r turns into 2·T < r, while -2·x < r turns into -2·T <= r.
    left = times(c);
    if (below)
      op = pos ? LinearTerm::LT : LinearTerm::LE;
    else
      op = pos ? LinearTerm::GE : LinearTerm::GT;
    break;
  case Value::MINUS_EPS:
    if (eq_like) return op == LinearTerm::EQ ? ff : tt;
    left = times(c);
    if (below)
      op = pos ? LinearTerm::LE : LinearTerm::LT;
    else
      op = pos ? LinearTerm::GT : LinearTerm::GE;
    break;
  }
  const Term_* right = mgr_.make_number(lt.rhs_value);
  for (const auto& m : lt.linear_sum.monomials())
    if (m.var != xv)
      right =
          mgr_.make_plus(right, mgr_.make_times(mgr_.make_number(-m.coeff), mapper_.term(m.var)));
  if (scale_ != QNumber(1))
    right = mgr_.make_times(mgr_.make_number(QNumber::abs(scale_ / c)), right);
  // Strict relations are written as the negation of the reverse non-strict one, so only <= and
  // equality atoms are built.
  switch (op) {
  case LinearTerm::LT:
    return mgr_.make_not(mgr_.make_leq(right, left));
  case LinearTerm::LE:
    return mgr_.make_leq(left, right);
  case LinearTerm::EQ:
    return mgr_.make_equal(left, right);
  case LinearTerm::NE:
    return mgr_.make_not(mgr_.make_equal(left, right));
  case LinearTerm::GE:
    return mgr_.make_leq(right, left);
  case LinearTerm::GT:
    return mgr_.make_not(mgr_.make_leq(left, right));
  default:
    return atom;
  }
}

// Moves both sides into one sum and scales sum, constant and modulus together, which keeps the
// congruence equivalent. With scale 6, 2·x + y ≡ 1 (mod 5) is multiplied by 3 and becomes T + 3·y
// ≡ 3 (mod 15).
const Term_* VtsExistElim::SubstVisitor::apply_subst_mod_congr(const Term_* atom) {
  QNumber m;
  mgr_.is_int_modular_congruence(atom->get_symbol(), &m);
  LinearTerm a = mapper_.make_linear(atom->get_child(0), false);
  const LinearTerm b = mapper_.make_linear(atom->get_child(1), false);
  for (const auto& mono : b.linear_sum.monomials())
    a.linear_sum.add_monomial(-mono.coeff, mono.var);
  a.rhs_value -= b.rhs_value;
  const int xv = mapper_.variable(x_, true);
  const QNumber c = xv > 0 ? a.linear_sum.get_coeff(xv) : QNumber(0);
  if (c.is_zero()) return atom;
  const QNumber d = QNumber::abs(scale_ / c);
  a.linear_sum.mult(d);
  a.rhs_value *= d;
  // An infinity decides inequalities by itself, but a congruence needs a residue, so only kinds
  // whose term supplies one are substituted here.
  if (value_.kind != Value::EXACT && value_.kind != Value::PLUS_INF_MOD &&
      value_.kind != Value::MINUS_INF_MOD)
    return atom;
  const Term_* s = mgr_.make_times(mgr_.make_number(QNumber(c.sign())), value_.term);
  for (const auto& mono : a.linear_sum.monomials())
    if (mono.var != xv)
      s = mgr_.make_plus(s, mgr_.make_times(mgr_.make_number(mono.coeff), mapper_.term(mono.var)));
  return reduce_congruence(
      mgr_, mgr_.make_int_modular_congruence(m * d, s, mgr_.make_number(a.rhs_value)));
}

const Term_* VtsExistElim::apply_subst(const Term_* f, const Term_* x, Value value,
                                       const QNumber& scale) {
  SubstVisitor v(mgr_, *mapper_, x, value, scale);
  TermDagWalk(mgr_.get_visit_marks()).run(v, f);
  return v.get(f);
}

// States that the value's term is divisible by L. The result is null for the kinds that give no
// congruence, so callers must test it.
const Term_* VtsExistElim::make_congr(const QNumber& L, const Value& value) {
  if (value.kind != Value::EXACT && value.kind != Value::PLUS_INF_MOD &&
      value.kind != Value::MINUS_INF_MOD)
    return nullptr;
  return reduce_congruence(mgr_,
                           mgr_.make_int_modular_congruence(L, value.term, mgr_.make_number(0)));
}

namespace {

// r ≡ a (mod m) with -m/2 < r <= m/2.
QNumber centred_rem(const QNumber& a, const QNumber& m) {
  // The floor remainder lies in [0, m), and its upper half is shifted down: 7 mod 10 gives -3,
  // while 5 and -5 both give 5.
  QNumber q, r;
  QNumber::floor_divmod(a, m, q, r);
  if (r * QNumber(2) > m) r -= m;
  return r;
}

} // namespace

// Shrinks coefficients modulo m, then divides by the gcd g of modulus and coefficients. For
// example 4·x + 6·y ≡ 2 (mod 8) becomes 4·x - 2·y ≡ 2 (mod 8) and then 2·x - y ≡ 1 (mod 4). Atoms
// with non-integer parts are returned unchanged.
const Term_* reduce_congruence(TermManager& mgr, const Term_* atom) {
  QNumber m;
  if (!mgr.is_int_modular_congruence(atom->get_symbol(), &m)) return atom;
  termsimpl::LinearForm form;
  termsimpl::linearize(mgr, atom->get_child(0), atom->get_child(1), false, form);
  if (!form.all_int || !form.constant.is_integer()) return atom;
  // a - b = Σ c·x + constant: the congruence is Σ c·x ≡ k (mod m).
  bool changed = false;
  QNumber g = m;
  std::vector<const Term_*> kept;
  for (const Term_* x : form.atoms) {
    QNumber& c = form.coeffs[x];
    if (!c.is_integer()) return atom;
    const QNumber r = centred_rem(c, m);
    // Comparing magnitudes keeps -5 modulo 10 as it is, though its centred remainder is 5, so a
    // mere change of sign does not count as progress.
    if (QNumber::abs(r) != QNumber::abs(c)) {
      c = r;
      changed = true;
    }
    if (c.is_zero()) continue;
    kept.push_back(x);
    g = QNumber::gcd(g, c);
  }
  QNumber q, k;
  QNumber::floor_divmod(-form.constant, m, q, k);
  QNumber kq, krem;
  QNumber::floor_divmod(k, g, kq, krem);
  // g divides the left side and m, so it must divide k as well: 4·x + 6·y ≡ 3 (mod 8) has no
  // solution. With no variables left g equals m, so this test must come before the one for true,
  // which then holds only for k = 0.
  if (!krem.is_zero()) return mgr.get_false_term();
  if (kept.empty()) return mgr.get_true_term();
  // Returning the same pointer tells reduce_congruences that there is nothing to replace.
  if (!changed && g == QNumber(1)) return atom;
  const QNumber inv = QNumber::inv(g);
  for (const Term_* x : kept)
    form.coeffs[x] *= inv;
  std::vector<const Term_*> scratch;
  const Term_* sum = termsimpl::make_linear_term(mgr, kept, form.coeffs, scratch);
  return mgr.make_int_modular_congruence(m * inv, sum, mgr.make_number(kq));
}

// Collects the congruences that change and substitutes them in one pass; f itself is returned when
// none does.
const Term_* reduce_congruences(TermManager& mgr, const Term_* f) {
  TermManager::TermMap map;
  walk_subterms({f}, [&](const Term_* u) {
    if (!mgr.is_int_modular_congruence(u->get_symbol())) return true;
    const Term_* r = reduce_congruence(mgr, u);
    if (r != u) map[u] = r;
    return false;
  });
  if (map.empty()) return f;
  return mgr.substitute(f, map, mgr.get_visit_marks(), false);
}

} // namespace qrx::existelim
