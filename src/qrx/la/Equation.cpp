/*
 * Builds, combines and solves sparse linear rows by keeping the monomials sorted, so lookups are
 * binary searches and substitution is one linear merge. Building adds monomials and a constant;
 * change_basic_var then scales a row into solved form, and substitute_var uses such a row to
 * eliminate its variable from another. A single word holds the owned constant or the basic
 * variable, so setting one discards the other.
 */
#include "qrx/la/Equation.h"

#include <algorithm>

namespace qrx::la {

// Constant-initialised, so get_coeff may return it even while other static objects are being
// constructed.
constinit const QNumber Equation::coeff_zero;

namespace {

std::vector<Equation::VarCoeff>::const_iterator find_var(const std::vector<Equation::VarCoeff>& m,
                                                         int var) {
  return std::lower_bound(m.begin(), m.end(), var,
                          [](const Equation::VarCoeff& c, int v) { return c.var < v; });
}

} // namespace

Equation::Equation(const Equation& o) : tag_(o.tag_), monos_(o.monos_) {
  // The initialiser copied o's pointer; it is replaced by an owned copy, or both destructors would
  // delete the same number.
  if (const QNumber* k = o.get_constant())
    tag_ = reinterpret_cast<std::uint64_t>(new QNumber(*k)) | 1u;
}

Equation& Equation::operator=(const Equation& o) {
  if (this == &o) return *this;
  monos_ = o.monos_;
  const QNumber* k = o.get_constant();
  if (k != nullptr && get_constant() != nullptr) {
    *constant() = *k;
    return *this;
  }
  // Also resets a constant's tag to 0, so no dangling address remains if the allocation below
  // throws.
  free_constant();
  tag_ = k != nullptr ? reinterpret_cast<std::uint64_t>(new QNumber(*k)) | 1u : o.tag_;
  return *this;
}

Equation& Equation::operator=(Equation&& o) noexcept {
  // Without this test a self-move would delete the constant it is about to take over.
  if (this == &o) return *this;
  free_constant();
  tag_ = o.tag_;
  monos_ = std::move(o.monos_);
  o.tag_ = 0;
  o.monos_.clear();
  return *this;
}

Equation::~Equation() {
  free_constant();
}

// A basic-variable tag survives this call, since only a word with bit 0 set is cleared.
void Equation::free_constant() {
  delete get_constant();
  if ((tag_ & 1u) != 0) tag_ = 0;
}

void Equation::add_monomial(const QNumber& coeff, int var) {
  if (coeff.is_zero()) return;
  auto it = monos_.begin() + (find_var(monos_, var) - monos_.cbegin());
  if (it == monos_.end() || it->var != var) {
    monos_.insert(it, VarCoeff{var, coeff});
    return;
  }
  it->coeff += coeff;
  if (it->coeff.is_zero()) monos_.erase(it);
}

void Equation::add_constant(const QNumber& q) {
  QNumber* k = constant();
  if (k == nullptr) {
    // A zero constant is no constant.
    if (q.is_zero()) return;
    tag_ = reinterpret_cast<std::uint64_t>(new QNumber(q)) | 1u;
    return;
  }
  *k += q;
  if (k->is_zero()) free_constant();
}

// Zero products are not erased, so q must be non-zero to keep the monomials free of zero
// coefficients.
Equation& Equation::mult(const QNumber& q) {
  for (VarCoeff& m : monos_)
    m.coeff *= q;
  if (QNumber* k = constant()) *k *= q;
  return *this;
}

// The reference points into the row when var occurs, so it lasts only until the monomials change.
const QNumber& Equation::get_coeff(int var) const {
  auto it = find_var(monos_, var);
  return it != monos_.end() && it->var == var ? it->coeff : coeff_zero;
}

// A constant is ignored: x3 + 7 = 0 counts as simple.
bool Equation::is_simple() const {
  if (monos_.size() != 1) return false;
  const QNumber& c = monos_[0].coeff;
  return c == QNumber(1) || c == QNumber(-1);
}

std::vector<int> Equation::get_variables() const {
  std::vector<int> out;
  out.reserve(monos_.size());
  for (const VarCoeff& m : monos_)
    out.push_back(m.var);
  return out;
}

void Equation::change_basic_var(int v) {
  if (get_basic_var() == v) return;
  // v must have a non-zero coefficient here. For 3·x1 + 2·x4 solved for x4, f is −1/2, giving
  // −3/2·x1 − x4.
  const QNumber f = -QNumber::inv(get_coeff(v));
  for (VarCoeff& m : monos_) {
    if (m.var == v)
      m.coeff = QNumber(-1);
    else
      m.coeff *= f;
  }
  set_basic_var(v);
}

// Adds c·def, where c is v's coefficient here. With v = 2, 2·x1 + 3·x2 and def 4·x1 − x2 − x5 give
// 14·x1 − 3·x5. Neither row's tag is read or changed, and def must be a different row because
// coefficients are moved out of this one.
void Equation::substitute_var(int v, const Equation& def, std::vector<int>* cancelled,
                              std::vector<VarCoeff>& scratch) {
  const QNumber c = get_coeff(v);
  const int mode = c == QNumber(1) ? 1 : c == QNumber(-1) ? -1 : 0;
  scratch.reserve(monos_.size() + def.monos_.size() - 1);
  auto a = monos_.begin(), ae = monos_.end();
  auto b = def.monos_.begin(), be = def.monos_.end();
  // The old monomials end up in scratch after the swap and are thrown
  // away by the caller: their coefficients are moved, not copied, and
  // every sum and product is formed in its place in scratch, without a
  // temporary number.
  while (a != ae || b != be) {
    if (b == be || (a != ae && a->var < b->var)) {
      if (a->var != v) scratch.push_back(std::move(*a));
      ++a;
    } else if (a == ae || b->var < a->var) {
      if (b->var != v) {
        scratch.push_back(VarCoeff{b->var, b->coeff});
        QNumber& p = scratch.back().coeff;
        if (mode == -1)
          p = -p;
        else if (mode == 0)
          p *= c;
      }
      ++b;
    } else {
      // At v itself the sum is c + c·(−1) = 0, so it is dropped without being computed or reported
      // as cancelled.
      if (a->var != v) {
        scratch.push_back(std::move(*a));
        QNumber& sum = scratch.back().coeff;
        if (mode == 1)
          sum += b->coeff;
        else if (mode == -1)
          sum -= b->coeff;
        else
          sum.add_product(c, b->coeff);
        if (sum.is_zero()) {
          scratch.pop_back();
          // Still readable after the move above, since moving an int copies it.
          if (cancelled != nullptr) cancelled->push_back(a->var);
        }
      }
      ++a;
      ++b;
    }
  }
  monos_.swap(scratch);
}

void Equation::substitute_var(int v, const Equation& def, std::vector<int>* cancelled) {
  std::vector<VarCoeff> scratch;
  substitute_var(v, def, cancelled, scratch);
}

std::string Equation::to_str(bool all) const {
  const QNumber* k = get_constant();
  if (monos_.empty() && k == nullptr) return "EMPTY";
  std::string s;
  const int basic = get_basic_var();
  for (const VarCoeff& m : monos_) {
    if (!all && m.var == basic) continue;
    s += m.coeff.to_str() + "*x" + std::to_string(m.var) + " + ";
  }
  if (k != nullptr) s += k->to_str() + " + ";
  // Drops the last " + "; s is empty when the basic variable's monomial was the only one and was
  // skipped.
  if (s.size() >= 3) s.resize(s.size() - 3);
  return s + " = 0";
}

} // namespace qrx::la
