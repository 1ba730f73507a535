/*
 * Splits the clauses of one solver into groups and turns a resolution proof over them into an
 * interpolant. A formula passes through its group's converter into a sink, which forwards the
 * clauses to the shared solver and records their variables. Those records later decide which proof
 * leaves and pivots belong to the B side. Leaves of the AIG get one variable for all groups, and
 * leaf_of_ leads from that variable back to the formula. Groups must therefore be filled before
 * solving, and the proof read before the solver moves on.
 */
#include "tenic3/itp/ItpManager.h"

#include <algorithm>
#include <cstdlib>

#include "tenic3/cnf/CnfConv.h"
#include "tenic3/itp/ItpUnroll.h"

namespace tenic3 {

// The sink of one group: passes variables and clauses on to the shared
// solver and notes every variable of the group's clauses. It is no solver
// of its own: its queries answer nothing.
class ItpSatSolver : public SatSolver {
public:
  ItpSatSolver(SatSolver* solver, ItpManager::VarSet* vars) : solver_(solver), vars_(vars) {}

  SatLit new_var() override { return solver_->new_var(); }
  // Recording happens here and not in new_var, so a variable joins the group through its clauses;
  // clausify and set_group enter the ones that may occur in none.
  void add_clause(const std::vector<SatLit>& c) override {
    solver_->add_clause(c);
    for (SatLit l : c) {
      const SatLit v = std::abs(l);
      max_var_ = std::max(max_var_, v);
      vars_->insert(v);
    }
  }
  void set_frozen(SatLit, bool) override {}
  void set_random_seed(int) override {}
  bool solve(const std::vector<SatLit>&) override { return false; }
  SatValue solve_approx(const std::vector<SatLit>& assumptions, std::uint64_t) override {
    return static_cast<SatValue>(static_cast<int>(solve(assumptions)) + 1);
  }
  SatValue get_model_value(SatLit) override { return SAT_UNDEF; }
  void get_unsat_core(std::unordered_set<SatLit, Hasher>&) override {}
  void push() override {}
  void pop() override {}
  void set_all_frozen(bool) override {}
  void preprocess() override {}
  int default_reset_interval() override { return 0; }
  std::uint64_t num_propagations() override { return 0; }
  std::uint64_t num_conflicts() override { return 0; }
  std::uint64_t num_decisions() override { return 0; }
  void set_random_polarity(bool) override {}
  void add_preferred(SatLit, SatValue) override {}
  void clear_preferred() override {}
  void set_relevant(const std::vector<std::unordered_set<SatLit, Hasher>*>&) override {}

  SatLit max_var() const { return max_var_; }

private:
  SatSolver* solver_;
  ItpManager::VarSet* vars_;
  SatLit max_var_ = 0;
};

ItpManager::ItpManager(AigManager* manager, SatSolver* solver, bool simple)
    : manager_(manager), solver_(solver), simple_(simple), max_var_(0) {}

// Each converter points to its sink and each sink to its variable set, so they go in that order.
// Left to the member order, the sinks would be destroyed before the converters that use them.
ItpManager::~ItpManager() {
  for (std::size_t g = 0; g < convs_.size(); ++g) {
    convs_[g].reset();
    sinks_[g].reset();
    vars_[g].reset();
  }
}

int ItpManager::new_group() {
  // The four per-group vectors grow together and share one index. The sets and sinks live on the
  // heap, so the pointers handed out below stay valid when the vectors reallocate.
  vars_.push_back(std::make_unique<VarSet>());
  tops_.emplace_back();
  sinks_.push_back(std::make_unique<ItpSatSolver>(solver_, vars_.back().get()));
  convs_.push_back(std::make_unique<CnfConv>(manager_, sinks_.back().get(), simple_, false, false));
  max_var_ = std::max(max_var_, sinks_.back()->max_var());
  return static_cast<int>(convs_.size()) - 1;
}

SatLit ItpManager::lookup(unsigned long a, int g) const {
  return convs_.at(static_cast<std::size_t>(g))->lookup(a);
}

SatLit ItpManager::clausify(unsigned long a, int g) {
  const std::size_t i = static_cast<std::size_t>(g);
  if (SatLit l = convs_.at(i)->lookup(a)) return l;
  // The leaves must carry their shared variables before the conversion; otherwise the groups would
  // have no common variables for an interpolant to speak about.
  add_vars(a, g);
  const SatLit l = convs_[i]->clausify(a);
  // The literal may occur in no clause, as for a formula that is a single leaf, so its variable is
  // entered by hand.
  vars_[i]->insert(std::abs(l));
  tops_[i].insert(l);
  max_var_ = std::max({max_var_, sinks_[i]->max_var(), std::abs(l)});
  return l;
}

// Walks the cone with an explicit work list, so deep formulas do not use up the call stack. Signs
// are stripped first, so a formula and its negation bind the same leaves.
void ItpManager::add_vars(unsigned long a, int g) {
  CnfConv& conv = *convs_.at(static_cast<std::size_t>(g));
  visited_.clear();
  work_.assign(1, AigManager::aig_positive(a));
  while (!work_.empty()) {
    const unsigned long n = work_.back();
    work_.pop_back();
    if (!visited_.insert(n).second) continue;
    if (AigManager::aig_is_and(n)) {
      // A converted node's cone already has its leaves bound in this group.
      if (conv.lookup(n)) continue;
      const AigManager::Aig_* node = AigManager::aig_node(n);
      work_.push_back(AigManager::aig_positive(node->right));
      work_.push_back(AigManager::aig_positive(node->left));
      continue;
    }
    const unsigned long id = AigManager::aig_id(n);
    // Grows by half beyond the index needed, to keep resizing rare: id 10 in a shorter table gives
    // 10 + 1 + 5 = 16 entries.
    if (id >= leaf_var_.size()) leaf_var_.resize(id + 1 + id / 2, 0);
    if (leaf_var_[id] == 0) {
      leaf_var_[id] = solver_->new_var();
      leaf_of_[leaf_var_[id]] = n;
    }
    if (!conv.lookup(n)) conv.set_label(n, leaf_var_[id]);
  }
}

// Needed for variables made directly on the solver, whose clauses bypass the sinks. It also raises
// max_var_, which sets the size of the mask.
void ItpManager::set_group(SatLit var, int g) {
  vars_.at(static_cast<std::size_t>(g))->insert(std::abs(var));
  max_var_ = std::max(max_var_, std::abs(var));
}

bool ItpManager::solve(const std::vector<SatLit>& assumptions) {
  return solver_->solve(assumptions);
}

void ItpManager::gc() {
  for (auto& c : convs_)
    c->gc();
}

// Variables shared with the A side are marked too, so a mark means "occurs in B", not "occurs in B
// alone". With max_var_ 9 and a B group holding 3 and 7, the mask has 10 entries, of which 3 and 7
// are true.
void ItpManager::setup_groups_mask(const std::vector<int>& b) {
  mask_.assign(static_cast<std::size_t>(max_var_) + 1, false);
  for (int g : b)
    for (SatLit v : *vars_.at(static_cast<std::size_t>(g)))
      if (static_cast<std::size_t>(v) < mask_.size()) mask_[static_cast<std::size_t>(v)] = true;
}

bool ItpManager::in_groups(SatLit l, const std::vector<int>&) const {
  // A variable no group recorded belongs to no B group.
  const std::size_t v = static_cast<std::size_t>(std::abs(l));
  return v < mask_.size() && mask_[v];
}

bool ItpManager::is_b_clause(std::uint64_t leaf, const std::vector<int>& b) {
  const std::size_t size = solver_->proof_size(leaf);
  for (std::size_t i = 0; i < size; ++i)
    if (!in_groups(solver_->proof_leaf_literal(leaf, i), b)) return false;
  // Only unit clauses are ambiguous here. If an A group returned literal 5 for a shared leaf and
  // {5} was asserted, its variable is marked, yet the clause must count as A: its partial
  // interpolant is then the leaf itself instead of true.
  if (size != 1) return true;
  const SatLit l = solver_->proof_leaf_literal(leaf, 0);
  for (std::size_t g = 0; g < tops_.size(); ++g)
    if (tops_[g].count(l) && std::find(b.begin(), b.end(), static_cast<int>(g)) == b.end())
      return false;
  return true;
}

unsigned long ItpManager::getvar(SatLit l, ItpUnroll* unroller) const {
  auto it = leaf_of_.find(std::abs(l));
  if (it == leaf_of_.end()) return 0;
  const unsigned long leaf = unroller ? unroller->base(it->second) : it->second;
  return l < 0 ? AigManager::aig_not(leaf) : leaf;
}

// Computes a partial interpolant for each proof node, antecedents first, and answers the root's.
// Take A clauses (p) and (-p x) with p private to A, and the B clause (-x). The leaves give false,
// x and true. Resolving on p, which is unmarked, gives false or x = x; resolving on x, which is
// marked, gives x and true = x.
unsigned long ItpManager::interpolant_base(std::uint64_t root, const std::vector<int>& b,
                                           ItpUnroll* unroller) {
  AigManager* out = unroller ? unroller->model_manager() : manager_;
  auto aig_or = [out](unsigned long x, unsigned long y) {
    return AigManager::aig_not(out->aig_and(AigManager::aig_not(x), AigManager::aig_not(y)));
  };
  setup_groups_mask(b);
  std::unordered_map<std::uint64_t, unsigned long> partial;
  std::vector<std::uint64_t> stack{root};
  std::vector<std::pair<SatLit, std::uint64_t>> entries;
  while (!stack.empty()) {
    const std::uint64_t n = stack.back();
    // A node used by several others can be on the stack more than once; later visits find it done.
    if (partial.count(n)) {
      stack.pop_back();
      continue;
    }
    const std::size_t size = solver_->proof_size(n);
    if (!solver_->proof_is_resolution(n)) {
      stack.pop_back();
      if (is_b_clause(n, b)) {
        partial[n] = out->aig_true();
        continue;
      }
      // An A clause: the disjunction of its shared literals.
      unsigned long acc = out->aig_false();
      for (std::size_t i = 0; i < size; ++i) {
        const SatLit l = solver_->proof_leaf_literal(n, i);
        if (!in_groups(l, b)) continue;
        if (unsigned long leaf = getvar(l, unroller)) acc = aig_or(acc, leaf);
      }
      partial[n] = acc;
      continue;
    }
    entries.assign(size, {0, 0});
    bool ready = true;
    for (std::size_t i = 0; i < size; ++i) {
      solver_->proof_antecedent(n, i, entries[i].first, entries[i].second);
      // The node stays on the stack below its missing antecedents and is looked at again once they
      // are computed.
      if (!partial.count(entries[i].second)) {
        stack.push_back(entries[i].second);
        ready = false;
      }
    }
    if (!ready) continue;
    stack.pop_back();
    // A node is a chain: the first antecedent starts it and its pivot is not used, then each
    // further one is resolved in on its own pivot, in proof order.
    unsigned long acc = partial.at(entries[0].second);
    for (std::size_t i = 1; i < size; ++i) {
      const unsigned long itp = partial.at(entries[i].second);
      acc = in_groups(entries[i].first, b) ? out->aig_and(acc, itp) : aig_or(acc, itp);
    }
    partial[n] = acc;
  }
  return partial.at(root);
}

} // namespace tenic3
