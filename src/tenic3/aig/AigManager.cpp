// Node creation and the rewriting of conjunctions. aig_and tries the one-level
// rules (simplify_1), the two-level rules (simplify_2), then the substitution
// rules (simplify_3), which replace one operand and start over; when nothing
// applies the ordered pair is hash-consed. Printing lives in AigPrint.cpp,
// substitution and import in AigSubst.cpp, the CNF bookkeeping in AigCuts.cpp.
#include "tenic3/aig/AigManager.h"

namespace tenic3 {

namespace {

// The kids of a literal as the rewriting rules see them: an AND node's two
// operands, or a leaf literal itself with no second kid.
struct Kids {
  bool neg;           // the literal is negated
  bool is_and;        // its node is an AND node
  unsigned long l, r; // the kids (r is 0 for a leaf)

  explicit Kids(unsigned long a) {
    bool ls, rs;
    AigManager::Aig_ *n, *ln, *rn;
    AigManager::aig_get_components(a, neg, n, l, ln, ls, r, rn, rs);
    is_and = n->right != 0;
  }
  bool has(unsigned long x) const { return l == x || r == x; }
  // Some kid of this is the negation of some kid of o (pairs tried in order).
  bool clashes(const Kids& o) const {
    return l == AigManager::aig_not(o.l) || l == AigManager::aig_not(o.r) ||
           r == AigManager::aig_not(o.l) || r == AigManager::aig_not(o.r);
  }
};

bool is_pa(const Kids& k) {
  return k.is_and && !k.neg;
}
bool is_na(const Kids& k) {
  return k.is_and && k.neg;
}
bool is_pl(const Kids& k) {
  return !k.is_and && !k.neg;
}

} // namespace

AigManager::AigManager() : table_(1024, nullptr), next_id_(1), true_(0), false_(0) {
  Aig_ constant{0, 0, 0};
  true_ = aig_lit(insert(&constant));
  false_ = aig_not(true_);
}

AigManager::~AigManager() = default;

unsigned long AigManager::aig_var(int index) {
  Aig_ leaf{0, static_cast<unsigned long>(static_cast<long>(index)), 0};
  return aig_lit(insert(&leaf));
}

std::size_t AigManager::slot_of(unsigned long left, unsigned long right) const {
  const unsigned long h = (left + (right << 32)) * 0x9E3779B97F4A7C15UL;
  const std::size_t mask = table_.size() - 1;
  std::size_t i = (h >> 20) & mask;
  while (table_[i] && (table_[i]->left != left || table_[i]->right != right))
    i = (i + 1) & mask;
  return i;
}

void AigManager::grow_table() {
  std::vector<Aig_*> old(table_.size() * 2, nullptr);
  old.swap(table_);
  for (Aig_* n : old)
    if (n) table_[slot_of(n->left, n->right)] = n;
}

AigManager::Aig_* AigManager::insert(const Aig_* value) {
  std::size_t i = slot_of(value->left, value->right);
  if (table_[i]) return table_[i];
  if (2 * (nodes_.size() + 1) > table_.size()) {
    grow_table();
    i = slot_of(value->left, value->right);
  }
  nodes_.push_back(Aig_{next_id_++, value->left, value->right});
  table_[i] = &nodes_.back();
  return table_[i];
}

unsigned long AigManager::aig_nosimpl_and(unsigned long a, unsigned long b) {
  Aig_ v{0, a, b};
  if (aig_id(b) < aig_id(a)) {
    v.left = b;
    v.right = a;
  }
  return aig_lit(insert(&v));
}

unsigned long AigManager::aig_iff(unsigned long a, unsigned long b) {
  const unsigned long both = aig_and(a, b);
  const unsigned long neither = aig_and(aig_not(a), aig_not(b));
  return aig_not(aig_and(aig_not(both), aig_not(neither)));
}

unsigned long AigManager::aig_and(unsigned long a, unsigned long b) {
  for (;;) {
    if (unsigned long r = simplify_1(a, b)) return r;
    if (unsigned long r = simplify_2(a, b)) return r;
    if (!simplify_3(a, b)) break;
  }
  return aig_nosimpl_and(a, b);
}

void AigManager::aig_get_components(unsigned long a, bool& sign, Aig_*& node, unsigned long& left,
                                    Aig_*& left_node, bool& left_sign, unsigned long& right,
                                    Aig_*& right_node, bool& right_sign) {
  sign = aig_is_negated(a);
  node = aig_node(a);
  if (node->right != 0) {
    left = node->left;
    right = node->right;
    right_node = aig_node(right);
    right_sign = aig_is_negated(right);
  } else {
    left = a;
    right = 0;
    right_node = nullptr;
    right_sign = false;
  }
  left_node = aig_node(left);
  left_sign = aig_is_negated(left);
}

unsigned long AigManager::simplify_1(unsigned long a, unsigned long b) const {
  if (a == b) return a;
  if (a == false_ || b == false_) return false_;
  if (a == true_) return b;
  if (b == true_) return a;
  return 0;
}

unsigned long AigManager::simplify_2(unsigned long a, unsigned long b) const {
  const Kids ka(a), kb(b);
  const unsigned long na = aig_not(a), nb = aig_not(b);
  if (!ka.neg && ka.has(nb)) return false_;
  if (!kb.neg && kb.has(na)) return false_;
  if (is_pa(ka) && is_pa(kb) && ka.clashes(kb)) return false_;
  if (is_na(ka) && is_pa(kb) && ka.clashes(kb)) return b;
  if (is_pl(kb) && ka.neg && ka.has(nb)) return b;
  if (is_pl(ka) && kb.neg && kb.has(na)) return a;
  if (is_pa(ka) && is_na(kb) && kb.clashes(ka)) return a;
  if (!ka.neg && ka.has(b)) return a;
  if (!kb.neg && kb.has(a)) return b;
  if (is_na(ka) && is_na(kb)) {
    if ((ka.l == kb.l && ka.r == aig_not(kb.r)) || (ka.l == kb.r && ka.r == aig_not(kb.l)))
      return aig_not(ka.l);
    if ((ka.r == kb.l && ka.l == aig_not(kb.r)) || (ka.r == kb.r && ka.l == aig_not(kb.l)))
      return aig_not(ka.r);
  }
  return 0;
}

bool AigManager::simplify_3(unsigned long& a, unsigned long& b) const {
  const Kids ka(a), kb(b);
  // Replaces the negated AND x (kids k) by the negation of its left kid when
  // the right kid is found, else by that of its right kid when the left is.
  auto replace = [](unsigned long& x, const Kids& k, auto found) {
    if (found(k.r)) {
      x = aig_not(k.l);
      return true;
    }
    if (found(k.l)) {
      x = aig_not(k.r);
      return true;
    }
    return false;
  };
  if (is_na(ka) && replace(a, ka, [&](unsigned long kid) { return b == kid; })) return true;
  if (is_na(kb) && replace(b, kb, [&](unsigned long kid) { return a == kid; })) return true;
  if (is_na(ka) && is_pa(kb) && replace(a, ka, [&](unsigned long kid) { return kb.has(kid); }))
    return true;
  return is_pa(ka) && is_na(kb) && replace(b, kb, [&](unsigned long kid) { return ka.has(kid); });
}

bool aig_lt(unsigned long a, unsigned long b) {
  return AigManager::aig_id(a) < AigManager::aig_id(b);
}

} // namespace tenic3
