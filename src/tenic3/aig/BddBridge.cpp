// The BDD bridge: referenced handles, the manager's Boolean operations on
// 0/1 ADDs, and the iterative conversions between AIGs and BDDs.
#include "tenic3/aig/BddBridge.h"

#include "libs/dd/cudd/cudd.h"
#include "tenic3/prover/Prover.h"

#include <cstdio>
#include <vector>

namespace tenic3 {

namespace {

// A leaf value: the address of its record.
CUDD_VALUE_TYPE leaf(void* record) {
  return reinterpret_cast<CUDD_VALUE_TYPE>(record);
}

void print_leaf(DdManager*, FILE*, CUDD_VALUE_TYPE, void*) {}
char* leaf_to_text(DdManager*, CUDD_VALUE_TYPE, void*) {
  return nullptr;
}
void type_error(DdManager*, FILE*, CUDD_VALUE_TYPE, void*) {
  throw Prover::error("CuDD: type_error");
}
void fatal_error(DdManager*, FILE*, const char*, void*) {
  throw Prover::error("CuDD: fatal_error");
}

} // namespace

// A result fresh from CUDD carries no reference of its own, so the handle takes one at once;
// otherwise a later operation could reclaim the node while it is still in use.
BDD::BDD(DdManager* manager, DdNode* node) : manager_(manager), node_(node) {
  if (node_) Cudd_Ref(node_);
}

BDD::BDD(const BDD& other) : manager_(other.manager_), node_(other.node_) {
  if (node_) Cudd_Ref(node_);
}

BDD& BDD::operator=(const BDD& other) {
  if (this == &other) return *this;
  if (other.node_) Cudd_Ref(other.node_);
  // The old node goes back to the manager it came from, so this must happen before manager_ is
  // overwritten.
  if (node_) Cudd_RecursiveDeref(manager_, node_);
  manager_ = other.manager_;
  node_ = other.node_;
  return *this;
}

BDD::~BDD() {
  if (node_) Cudd_RecursiveDeref(manager_, node_);
}

int BDD::index() const {
  if (!node_ || Cudd_IsConstant(node_)) return -1;
  return static_cast<int>(Cudd_NodeReadIndex(node_));
}

bool BDD::is_constant() const {
  return node_ && Cudd_IsConstant(node_);
}

// The node must be an internal one, since a constant has no children. The returned handle holds
// its own reference and so may outlive this one.
BDD BDD::then_child() const {
  return BDD(manager_, Cudd_T(node_));
}

BDD BDD::else_child() const {
  return BDD(manager_, Cudd_E(node_));
}

// A negative num_vars counts as 0. The leaf values are addresses inside this object, which stay
// put because copying is deleted, and being distinct they keep the four constants apart.
BDDManager::BDDManager(int num_vars)
    : mgr_(Cudd_Init(static_cast<unsigned>(num_vars < 0 ? 0 : num_vars), 0, 0, 0, 0,
                     leaf(&leaves_[0]), leaf(&leaves_[1]), leaf(&leaves_[2]), leaf(&leaves_[3]),
                     print_leaf, leaf_to_text, type_error, fatal_error, nullptr)) {
  if (!mgr_) throw Prover::error("CuDD: cannot create the manager (out of memory)");
}

// Handles release their nodes through this manager, so all of them, including those cached in a
// BDDAigEncoder, must be gone before it is.
BDDManager::~BDDManager() {
  Cudd_Quit(mgr_);
}

int BDDManager::num_vars() const {
  return Cudd_ReadSize(mgr_);
}

BDD BDDManager::checked(DdNode* node) {
  if (!node) throw Prover::error("CuDD: no node (out of memory)");
  return BDD(mgr_, node);
}

void BDDManager::debug_dump_dot(const char* path, const BDD& f) {
  FILE* out = stdout;
  if (path) {
    out = std::fopen(path, "w");
    if (!out) throw Prover::error(std::string("cannot open ") + path + " for writing");
  }
  DdNode* roots[1] = {f.node()};
  const int ok = Cudd_DumpDot(mgr_, 1, roots, nullptr, nullptr, out);
  // The file is closed before ok is tested, so a failed dump does not leak it; standard output is
  // only flushed because it is not ours to close.
  if (path)
    std::fclose(out);
  else
    std::fflush(out);
  if (!ok) throw Prover::error("CuDD: cannot write the DOT dump");
}

BDD BDDManager::bdd_zero() {
  return checked(Cudd_ReadFalse(mgr_));
}

BDD BDDManager::bdd_one() {
  return checked(Cudd_ReadTrue(mgr_));
}

BDD BDDManager::bdd_var(int index) {
  return checked(Cudd_addIthVar(mgr_, index));
}

BDD BDDManager::bdd_newvar() {
  // Indices start at 0, so the current size is the first free index: with variables 0 to 2
  // present, the new one gets 3.
  return checked(Cudd_addIthVar(mgr_, Cudd_ReadSize(mgr_)));
}

BDD BDDManager::bdd_ite(const BDD& f, const BDD& g, const BDD& h) {
  return checked(Cudd_addIte(mgr_, f.node(), g.node(), h.node()));
}

BDD BDDManager::bdd_not(const BDD& f) {
  return checked(Cudd_addNot(mgr_, f.node()));
}

BDD BDDManager::bdd_and(const BDD& f, const BDD& g) {
  return checked(Cudd_addAnd(mgr_, f.node(), g.node()));
}

BDD BDDManager::bdd_or(const BDD& f, const BDD& g) {
  return checked(Cudd_addOr(mgr_, f.node(), g.node()));
}

BDD BDDManager::bdd_xor(const BDD& f, const BDD& g) {
  return checked(Cudd_addXor(mgr_, f.node(), g.node()));
}

BDD BDDManager::bdd_iff(const BDD& f, const BDD& g) {
  // The named handle keeps the intermediate node referenced while bdd_not allocates.
  const BDD x = bdd_xor(f, g);
  return bdd_not(x);
}

BDDAigEncoder::BDDAigEncoder(BDDManager* bdd_mgr, AigManager* aig_mgr)
    : bdd_mgr_(bdd_mgr), aig_mgr_(aig_mgr) {
  aig2bdd_.max_load_factor(1.0f);
  bdd2aig_.max_load_factor(1.0f);
  var_map_.max_load_factor(1.0f);
}

BDD BDDAigEncoder::to_bdd(unsigned long a) {
  const unsigned long root = AigManager::aig_positive(a);
  // Seeds the constant node, which has right == 0 like a leaf and would otherwise be given a fresh
  // BDD variable below.
  aig2bdd_[AigManager::aig_positive(aig_mgr_->aig_true())] = bdd_mgr_->bdd_one();
  std::vector<unsigned long> stack{root};
  auto operand = [&](unsigned long lit) {
    const BDD& b = aig2bdd_.at(AigManager::aig_positive(lit));
    return AigManager::aig_is_negated(lit) ? bdd_mgr_->bdd_not(b) : b;
  };
  while (!stack.empty()) {
    const unsigned long n = stack.back();
    // A node shared by several parents can be on the stack more than once; later copies are
    // dropped here. Leaves bound by map_aig_var also stop here and keep their chosen variable.
    if (aig2bdd_.count(n)) {
      stack.pop_back();
      continue;
    }
    const AigManager::Aig_* node = AigManager::aig_node(n);
    if (node->right == 0) {
      stack.pop_back();
      BDD v = bdd_mgr_->bdd_newvar();
      var_map_[v.index()] = static_cast<int>(node->left);
      aig2bdd_.emplace(n, v);
      continue;
    }
    const unsigned long r = AigManager::aig_positive(node->right);
    const unsigned long l = AigManager::aig_positive(node->left);
    const bool have_r = aig2bdd_.count(r) != 0, have_l = aig2bdd_.count(l) != 0;
    // The right operand is pushed first so that the left is converted first. For x & !y with
    // nothing cached and no BDD variables yet, x gets index 0 and y index 1; the AND node stays
    // below them and is combined on its next visit.
    if (!have_r) stack.push_back(r);
    if (!have_l) stack.push_back(l);
    if (have_r && have_l) {
      stack.pop_back();
      BDD result = bdd_mgr_->bdd_and(operand(node->left), operand(node->right));
      aig2bdd_.emplace(n, result);
    }
  }
  return operand(a);
}

unsigned long BDDAigEncoder::to_aig(BDD b) {
  // Both constants are seeded so that the walk never asks a constant for its children. Keys are
  // handles, so a cached node stays referenced and its address cannot be reused for another node.
  bdd2aig_[bdd_mgr_->bdd_one()] = aig_mgr_->aig_true();
  bdd2aig_[bdd_mgr_->bdd_zero()] = aig_mgr_->aig_false();
  std::vector<BDD> stack{b};
  while (!stack.empty()) {
    // Copied rather than bound by reference, because the pushes below may reallocate the stack.
    const BDD t = stack.back();
    if (bdd2aig_.count(t)) {
      stack.pop_back();
      continue;
    }
    const BDD then_b = t.then_child(), else_b = t.else_child();
    auto then_it = bdd2aig_.find(then_b);
    auto else_it = bdd2aig_.find(else_b);
    if (else_it == bdd2aig_.end()) stack.push_back(else_b);
    if (then_it == bdd2aig_.end()) stack.push_back(then_b);
    if (then_it == bdd2aig_.end() || else_it == bdd2aig_.end()) continue;
    stack.pop_back();
    auto v = var_map_.find(t.index());
    if (v == var_map_.end()) throw Prover::error("unkown BDD var");
    const unsigned long x = aig_mgr_->aig_var(v->second);
    const unsigned long then_a = then_it->second, else_a = else_it->second;
    // Builds (x & then) | (!x & else) as !(!u & !z). For a plain variable node, then is true and
    // else is false, so u = x, z = false and the result simplifies back to x.
    const unsigned long u = aig_mgr_->aig_and(x, then_a);
    const unsigned long z = aig_mgr_->aig_and(AigManager::aig_not(x), else_a);
    bdd2aig_.emplace(
        t, AigManager::aig_not(aig_mgr_->aig_and(AigManager::aig_not(u), AigManager::aig_not(z))));
  }
  return bdd2aig_.at(b);
}

int BDDAigEncoder::to_bdd_var(int aig_index) {
  // Looking up the leaf may create it in the AIG manager, but no BDD variable is made.
  auto it = aig2bdd_.find(AigManager::aig_positive(aig_mgr_->aig_var(aig_index)));
  if (it == aig2bdd_.end() || !it->second.node()) return -1;
  return static_cast<int>(Cudd_NodeReadIndex(it->second.node()));
}

int BDDAigEncoder::to_aig_var(int bdd_index) const {
  auto it = var_map_.find(bdd_index);
  return it == var_map_.end() ? -1 : it->second;
}

// Bind a variable before converting cones that use it: results already cached are not rebuilt.
// After binding 5 to 2, to_bdd turns v5 into BDD variable 2 and to_aig reads index 2 as v5.
void BDDAigEncoder::map_aig_var(int aig_index, int bdd_index) {
  var_map_[bdd_index] = aig_index;
  aig2bdd_[AigManager::aig_positive(aig_mgr_->aig_var(aig_index))] = bdd_mgr_->bdd_var(bdd_index);
}

} // namespace tenic3
