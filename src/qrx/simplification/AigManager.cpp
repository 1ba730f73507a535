// Node store, local rewriting of conjunctions and the text, AIGER and
// reference-count walks of the AIG manager.
#include "qrx/simplification/AigManager.h"

#include <utility>

namespace qrx {

namespace {

using Lit = AigManager::Lit;

// Reads the gate's stored input and ignores l's own complement bit. On a variable, child0 is its
// number rather than a literal, so callers check is_gate first.
Lit in0(Lit l) {
  return AigManager::node(l)->child0;
}
Lit in1(Lit l) {
  return AigManager::node(l)->child1;
}
bool plain_gate(Lit l) {
  return !AigManager::is_complemented(l) && AigManager::is_gate(l);
}
bool negated_gate(Lit l) {
  return AigManager::is_complemented(l) && AigManager::is_gate(l);
}
Lit neg(Lit l) {
  return AigManager::aig_not(l);
}

// An input of x equal to the complement of an input of y, pairs tried
// x.0/y.0, x.0/y.1, x.1/y.0, x.1/y.1 (both gates).
bool complementary_inputs(Lit x, Lit y) {
  for (Lit a : {in0(x), in1(x)})
    for (Lit b : {in0(y), in1(y)})
      if (a == neg(b)) return true;
  return false;
}
// x is one of y's inputs, a leaf y counting as its own single input.
bool input_of(Lit x, Lit y) {
  if (!AigManager::is_gate(y)) return x == y;
  return x == in0(y) || x == in1(y);
}

} // namespace

AigManager::AigManager() {
  // The constant must be the first record: it takes node number 1, and aig_var(0) later finds this
  // same record.
  true_ = lit(insert(Aig_{0, 0, 0}));
  false_ = aig_not(true_);
}

AigManager::~AigManager() {
  delete sop_;
}

// Hash and equality look only at the children, so the lookup record can carry id 0, and writing id
// through the const_cast leaves the set's order intact. Inputs exist before a gate that uses them,
// so a new gate's number is higher than those of its inputs.
AigManager::Aig_* AigManager::insert(const Aig_& rec) {
  auto [it, fresh] = store_.insert(Aig_{0, rec.child0, rec.child1});
  Aig_* n = const_cast<Aig_*>(&*it);
  if (fresh) n->id = next_id_++;
  return n;
}

Lit AigManager::aig_var(int n) {
  return lit(insert(Aig_{0, static_cast<std::uint64_t>(n), 0}));
}

// Ordering the inputs by node number lets (a, b) and (b, a) share one record.
Lit AigManager::aig_nosimpl_and(Lit a, Lit b) {
  if (node(b)->id < node(a)->id) std::swap(a, b);
  return lit(insert(Aig_{0, a, b}));
}

Lit AigManager::simplify_1(Lit a, Lit b) const {
  if (a == b) return a;
  if (a == false_ || b == false_) return false_;
  if (a == true_) return b;
  if (b == true_) return a;
  return 0;
}

// Rules that look one level into a and b. Those giving false find a literal and its complement
// among the conjuncts; those giving a or b find that one argument implies the other.
Lit AigManager::simplify_2(Lit a, Lit b) const {
  // Contradiction: a's input negated (a leaf is its own input).
  if (!is_complemented(a) && input_of(neg(b), a)) return false_;
  if (is_complemented(b)) {
    if (!is_complemented(a) && !is_gate(a) && negated_gate(b) && input_of(neg(a), b)) return a;
    // With a = x & y and b = not(not x & z), a implies x and x implies b, so the conjunction is a.
    if (plain_gate(a) && negated_gate(b) && complementary_inputs(b, a)) return a;
    if (plain_gate(a) && (b == in0(a) || b == in1(a))) return a;
    // Resolution: not(x & y) & not(x & not y) is not x. The four tests cover the positions the
    // shared input x can take.
    if (negated_gate(a) && negated_gate(b)) {
      if (in0(a) == in0(b) && in1(a) == neg(in1(b))) return neg(in0(a));
      if (in0(a) == in1(b) && in1(a) == neg(in0(b))) return neg(in0(a));
      if (in1(a) == in0(b) && in0(a) == neg(in1(b))) return neg(in1(a));
      if (in1(a) == in1(b) && in0(a) == neg(in0(b))) return neg(in1(a));
    }
    return 0;
  }
  if (input_of(neg(a), b)) return false_;
  if (plain_gate(a) && plain_gate(b)) {
    if (complementary_inputs(a, b)) return false_;
    if (b == in0(a) || b == in1(a)) return a;
  } else if (!is_gate(b) && negated_gate(a) && input_of(neg(b), a)) {
    return b;
  } else if (negated_gate(a) && plain_gate(b) && complementary_inputs(a, b)) {
    return b;
  }
  if (!is_complemented(a) && input_of(b, a)) return a;
  if (input_of(a, b)) return b;
  return 0;
}

// Drops from a negated gate an input that the other argument already forces to be true. For a =
// not(x & y) and b = x, a becomes not y; the gate tests further down do the same when b is a gate
// with x among its inputs.
bool AigManager::simplify_3(Lit& a, Lit& b) const {
  if (negated_gate(a)) {
    if (b == in1(a)) return a = neg(in0(a)), true;
    if (b == in0(a)) return a = neg(in1(a)), true;
  }
  if (negated_gate(b)) {
    if (a == in1(b)) return b = neg(in0(b)), true;
    if (a == in0(b)) return b = neg(in1(b)), true;
  }
  if (negated_gate(a) && plain_gate(b)) {
    if (in1(a) == in0(b) || in1(a) == in1(b)) return a = neg(in0(a)), true;
    if (in0(a) == in0(b) || in0(a) == in1(b)) return a = neg(in1(a)), true;
  }
  if (plain_gate(a) && negated_gate(b)) {
    if (in1(b) == in0(a) || in1(b) == in1(a)) return b = neg(in0(b)), true;
    if (in0(b) == in0(a) || in0(b) == in1(a)) return b = neg(in1(b)), true;
  }
  return false;
}

// A rewrite by simplify_3 can enable the earlier rules, so they run again on the new pair. The
// loop ends because each rewrite replaces a gate by the complement of one of its inputs, whose
// node number is lower.
Lit AigManager::aig_and(Lit a, Lit b) {
  for (;;) {
    if (Lit r = simplify_1(a, b)) return r;
    if (Lit r = simplify_2(a, b)) return r;
    if (!simplify_3(a, b)) return aig_nosimpl_and(a, b);
  }
}

void AigManager::aig_get_components(Lit l, bool& negated, Aig_*& n, Lit& i0, Aig_*& n0, bool& neg0,
                                    Lit& i1, Aig_*& n1, bool& neg1) {
  negated = is_complemented(l);
  n = node(l);
  if (is_gate(l)) {
    i0 = n->child0;
    i1 = n->child1;
    n1 = node(i1);
    neg1 = is_complemented(i1);
  } else {
    // A leaf keeps its complement bit in i0, so n0 equals n and neg0 equals negated.
    i0 = l;
    i1 = 0;
    n1 = nullptr;
    neg1 = false;
  }
  n0 = node(i0);
  neg0 = is_complemented(i0);
}

// A node shared by several gates is printed again at each use, so the text can grow exponentially
// with depth. The constant prints as v0.
std::string AigManager::aig2str(Lit l) const {
  if (is_complemented(l)) return "(not " + aig2str(neg(l)) + ")";
  const Aig_* n = node(l);
  if (!is_gate(l)) return "v" + std::to_string(static_cast<int>(n->child0));
  return "(and " + aig2str(n->child0) + " " + aig2str(n->child1) + ")";
}

// Numbers nodes in post-order with an explicit stack, so a gate gets a higher number than its
// inputs. For x & not y with x created first, y gets 1, x gets 2 and the gate 3, giving the header
// "aag 3 2 0 1 1", output 6 and gate line "6 4 3". Inputs carry these traversal numbers, not their
// aig_var numbers.
void AigManager::aig2aiger(Lit root, std::ostream& out) const {
  hsh::HashMap<const Aig_*, std::uint64_t> number;
  std::vector<const Aig_*> inputs;
  std::vector<const Aig_*> gates;
  std::uint64_t next = 1;
  const Aig_* constant = node(true_);
  auto done = [&](const Aig_* n) { return n == constant || number.find(n) != number.end(); };
  std::vector<const Aig_*> stack{node(root)};
  while (!stack.empty()) {
    const Aig_* n = stack.back();
    // Two gates can push the same node before it is numbered; the later copy is dropped here. The
    // constant counts as done and gets no number.
    if (done(n)) {
      stack.pop_back();
    } else if (n->child1 == 0) {
      stack.pop_back();
      inputs.push_back(n);
      number[n] = next++;
    } else if (done(node(n->child0)) && done(node(n->child1))) {
      stack.pop_back();
      gates.push_back(n);
      number[n] = next++;
    } else {
      if (!done(node(n->child0))) stack.push_back(node(n->child0));
      if (!done(node(n->child1))) stack.push_back(node(n->child1));
    }
  }
  // AIGER literals: the constant is 0 (false) or 1 (true).
  auto aiger_lit = [&](Lit l) -> std::uint64_t {
    const std::uint64_t c = is_complemented(l) ? 1 : 0;
    if (node(l) == constant) return 1 - c;
    return 2 * number.find(node(l))->second + c;
  };
  out << "aag " << next - 1 << ' ' << inputs.size() << " 0 1 " << gates.size() << '\n';
  for (const Aig_* n : inputs)
    out << 2 * number.find(n)->second << '\n';
  out << aiger_lit(root) << '\n';
  for (const Aig_* n : gates)
    out << 2 * number.find(n)->second << ' ' << aiger_lit(n->child0) << ' ' << aiger_lit(n->child1)
        << '\n';
}

void AigManager::find_parents(std::vector<Lit>& stack, Lit root,
                              hsh::HashMap<unsigned long, int>& refs) const {
  hsh::HashSet<const Aig_*> seen;
  stack.assign({root});
  refs[root] = 0;
  while (!stack.empty()) {
    const Lit l = stack.back();
    stack.pop_back();
    const Aig_* n = node(l);
    // The inputs of a shared gate are counted only at its first visit.
    if (!seen.insert(n).second || n->child1 == 0) continue;
    stack.push_back(n->child0);
    stack.push_back(n->child1);
    // Counts are keyed by the uncomplemented literal, so uses in either polarity add to one entry.
    // A gate with the same node on both inputs adds two.
    ++refs[lit(node(n->child0))];
    ++refs[lit(node(n->child1))];
  }
}

} // namespace qrx
