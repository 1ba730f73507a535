/*
 * Stores a transition system as literals of one owned AIG manager and builds formulas from it:
 * initial and transition relations, guarded properties and monitor latches for fairness.
 * Registering a latch fills the ordered list, the definition table and both next-state maps
 * together, which the relation builders rely on when they look up each listed latch. Copying
 * rebuilds the logic in a new manager, while transferring hands the manager over, since literals
 * belong to the manager that made them.
 */
#include "tenic3/model/Model.h"

#include <algorithm>
#include <ostream>

#include "tenic3/aig/AigManager.h"
#include "tenic3/options/Options.h"

namespace tenic3 {

// ---------------------------------------------------------------- Property

Property::Property(const Property& other) : formula(other.formula), kind(other.kind) {
  // Both lists are deep-copied because each property owns its own; an absent list stays null.
  if (other.witness) witness = std::make_unique<Witness>(*other.witness);
  if (other.fairness) fairness = std::make_unique<Fairness>(*other.fairness);
}

Property& Property::operator=(const Property& other) {
  if (this == &other) return *this;
  formula = other.formula;
  kind = other.kind;
  witness = other.witness ? std::make_unique<Witness>(*other.witness) : nullptr;
  fairness = other.fairness ? std::make_unique<Fairness>(*other.fairness) : nullptr;
  return *this;
}

void Property::set_witness(const Witness& w) {
  if (witness.get() == &w) return;
  if (!witness) witness = std::make_unique<Witness>();
  *witness = w;
}

void Property::set_fairness(const Fairness& f) {
  if (fairness.get() == &f) return;
  if (!fairness) fairness = std::make_unique<Fairness>();
  *fairness = f;
}

// ------------------------------------------------------------------- Model

Model::Model(const Options* options)
    : aig_mgr(new AigManager()), next_var_index(0), options_(options), constraint_(0) {
  // True is the neutral start for the conjunctions made by add_aiger_constraint.
  constraint_ = aig_mgr->aig_true();
}

Model::~Model() {
  // The pointer is null after transfer_to, and deleting null does nothing.
  delete aig_mgr;
}

unsigned long Model::next(unsigned long latch) const {
  auto it = next_.find(latch);
  return it == next_.end() ? 0 : it->second;
}

unsigned long Model::cur(unsigned long nextvar) const {
  auto it = cur_.find(nextvar);
  return it == cur_.end() ? 0 : it->second;
}

unsigned long Model::init_value(unsigned long latch) const {
  auto it = latches_.find(latch);
  return it == latches_.end() ? 0 : it->second.init;
}

unsigned long Model::next_value(unsigned long latch) const {
  auto it = latches_.find(latch);
  return it == latches_.end() ? 0 : it->second.next;
}

unsigned long Model::aig_or(unsigned long a, unsigned long b) const {
  AigManager& m = *aig_mgr;
  // De Morgan: a or b is !(!a & !b), since the manager builds only AND nodes and negations here.
  return m.aig_not(m.aig_and(m.aig_not(a), m.aig_not(b)));
}

unsigned long Model::aig_ite(unsigned long c, unsigned long a, unsigned long b) const {
  AigManager& m = *aig_mgr;
  // With c true, t is !a and e is true, so the result is !(!a), that is a; with c false it is b in
  // the same way.
  unsigned long t = m.aig_not(m.aig_and(c, a));
  unsigned long e = m.aig_not(m.aig_and(m.aig_not(c), b));
  return m.aig_not(m.aig_and(t, e));
}

unsigned long Model::aig_iff(unsigned long a, unsigned long b) const {
  AigManager& m = *aig_mgr;
  // For a = 1, b = 0 both intermediate terms are 1 and the result is 0; for a = b = 0, neither is
  // 0 and the result is 1.
  unsigned long both = m.aig_not(m.aig_and(a, b));
  unsigned long neither = m.aig_not(m.aig_and(m.aig_not(a), m.aig_not(b)));
  return m.aig_not(m.aig_and(both, neither));
}

unsigned long Model::init_formula(unsigned long latch) {
  auto it = latches_.find(latch);
  if (it == latches_.end()) return 0;
  // A latch whose initial value is its own literal gives latch <-> latch, which leaves it
  // unconstrained.
  return aig_iff(latch, it->second.init);
}

unsigned long Model::fresh_var() {
  return aig_mgr->aig_var(next_var_index++);
}

void Model::add_aiger_latch(unsigned long v, unsigned long init, unsigned long next) {
  // Only the first call appends to statevars_ and uses up a variable index, so redefining a latch
  // keeps its position and its next-state variable.
  if (next_.find(v) == next_.end()) {
    statevars_.push_back(v);
    unsigned long n = fresh_var();
    next_[v] = n;
    cur_[n] = v;
  }
  latches_[v] = LatchDef{init, next};
}

void Model::add_aiger_input(unsigned long v) {
  inputs_.push_back(v);
  input_set_.insert(v);
}

void Model::add_aiger_property(unsigned long formula, enum Property::kind k) {
  properties_.emplace_back(formula, k);
}

unsigned long Model::add_aiger_constraint(unsigned long c) {
  constraint_ = aig_mgr->aig_and(constraint_, c);
  return constraint_;
}

unsigned long Model::init_relation() const {
  unsigned long r = constraint_;
  for (unsigned long s : statevars_)
    r = aig_mgr->aig_and(r, aig_iff(s, latches_.at(s).init));
  return r;
}

unsigned long Model::trans_relation() const {
  // The constraint is applied to the current state only; it is not restated over the next-state
  // variables.
  unsigned long r = constraint_;
  for (unsigned long s : statevars_)
    r = aig_mgr->aig_and(r, aig_iff(next_.at(s), latches_.at(s).next));
  return r;
}

unsigned long Model::prop_formula(int i) const {
  AigManager& m = *aig_mgr;
  return m.aig_not(m.aig_and(constraint_, m.aig_not(properties_[i].formula)));
}

// The result is true at steps where every condition has been seen since the last restart, so it
// recurs infinitely often only if each condition does. Mode 1 collects conditions in any order,
// mode 2 in list order, and other modes let a new input restart the collection. A single condition
// needs no monitor, and an empty F yields the true literal.
unsigned long Model::multi_fairness_degeneralisation(Property::Fairness& F, int mode) {
  AigManager& m = *aig_mgr;
  const size_t k = F.size();
  if (k == 1) {
    F[0].second = 0;
    return F[0].first;
  }
  // Every monitor needs its variable before any latch is defined, because each next-state function
  // reads the signal built from all of them.
  for (auto& p : F)
    p.second = fresh_var();
  if (mode == 1 || mode == 2) {
    unsigned long acc = m.aig_true();
    for (auto& p : F)
      acc = m.aig_and(acc, p.second);
    unsigned long prefix = m.aig_true(); // M1 /\ ... /\ M(j-1)
    for (auto& p : F) {
      unsigned long c = p.first, mj = p.second;
      // Mode 1 steps to acc ? c : (c or Mj). Mode 2 steps to false on acc, and otherwise sets Mj
      // only if all earlier monitors already hold: with M1 = 0, seeing c1 and c2 together sets M1
      // but leaves M2 at 0.
      unsigned long d = mode == 1 ? m.aig_true() : prefix;
      unsigned long e = mode == 1 ? c : m.aig_false();
      unsigned long t = aig_ite(d, aig_or(c, mj), mj);
      add_aiger_latch(mj, m.aig_false(), aig_ite(acc, e, t));
      prefix = m.aig_and(prefix, mj);
    }
    return acc;
  }
  std::vector<unsigned long> seen;
  unsigned long acc = m.aig_true();
  for (auto& p : F) {
    // Includes the condition of the current step, so acc holds at the very step the last one
    // arrives, not one step later as in modes 1 and 2.
    seen.push_back(aig_or(p.first, p.second));
    acc = m.aig_and(acc, seen.back());
  }
  unsigned long r = fresh_var();
  add_aiger_input(r);
  // All monitors clear together, either when the round is complete or when the input r asks for
  // it.
  unsigned long keep = m.aig_not(aig_or(r, acc));
  for (size_t j = 0; j < k; ++j)
    add_aiger_latch(F[j].second, m.aig_false(), m.aig_and(keep, seen[j]));
  return acc;
}

// Leaves the manager, constraint and variable counter alone; the caller must reset those itself.
void Model::clear_tables() {
  inputs_.clear();
  statevars_.clear();
  properties_.clear();
  latches_.clear();
  next_.clear();
  cur_.clear();
  input_set_.clear();
}

void Model::copy_to(Model& dst) const {
  // Deleting the destination's manager would otherwise destroy the source.
  if (&dst == this) return;
  delete dst.aig_mgr;
  dst.aig_mgr = new AigManager();
  dst.options_ = options_;
  // Set before latches are added, so their new next-state variables lie above all source indices.
  // With input 1, latch 2 and next-state variable 3, the counter is 4 and the copied latch gets
  // next-state variable 4.
  dst.next_var_index = next_var_index;
  dst.clear_tables();
  AigManager& d = *dst.aig_mgr;

  // Source node -> destination literal.
  std::unordered_map<unsigned long, unsigned long> map;
  for (unsigned long v : inputs_)
    map[v] = d.aig_var(AigManager::aig_var_index(v));
  for (unsigned long v : statevars_)
    map[v] = d.aig_var(AigManager::aig_var_index(v));
  map[aig_mgr->aig_true()] = d.aig_true();
  // Nodes in id order, so operands come first; AND nodes over anything else
  // (next-state variables, for instance) are skipped.
  for (unsigned long id = 1; id <= aig_mgr->node_count(); ++id) {
    const AigManager::Aig_* n = aig_mgr->node_at(id);
    if (n->right == 0) continue;
    auto l = map.find(AigManager::aig_positive(n->left));
    auto r = map.find(AigManager::aig_positive(n->right));
    if (l == map.end() || r == map.end()) continue;
    map[AigManager::aig_lit(n)] =
        d.aig_and(l->second ^ (n->left & 1UL), r->second ^ (n->right & 1UL));
  }
  auto image = [&map](unsigned long x) {
    if (x == 0) return 0UL;
    // Throws std::out_of_range for a literal over a node that was not mapped, such as a next-state
    // variable in the constraint.
    return map.at(x & ~1UL) ^ (x & 1UL);
  };

  for (unsigned long v : inputs_)
    dst.add_aiger_input(image(v));
  for (unsigned long v : statevars_) {
    const LatchDef& def = latches_.at(v);
    dst.add_aiger_latch(image(v), image(def.init), image(def.next));
  }
  dst.constraint_ = image(constraint_);
  for (const Property& p : properties_) {
    dst.properties_.emplace_back(image(p.formula), p.kind);
    if (p.fairness) {
      Property::Fairness f;
      for (auto& c : *p.fairness)
        f.emplace_back(image(c.first), image(c.second));
      dst.properties_.back().set_fairness(f);
    }
  }
}

void Model::transfer_to(Model& dst) {
  if (&dst == this) return;
  delete dst.aig_mgr;
  dst.aig_mgr = aig_mgr;
  // Gives up ownership so that the manager is deleted once. The swapped tables leave this model
  // holding literals of the manager just deleted.
  aig_mgr = nullptr;
  std::swap(dst.options_, options_);
  std::swap(dst.inputs_, inputs_);
  std::swap(dst.statevars_, statevars_);
  std::swap(dst.properties_, properties_);
  std::swap(dst.latches_, latches_);
  std::swap(dst.next_, next_);
  std::swap(dst.cur_, cur_);
  std::swap(dst.input_set_, input_set_);
  dst.constraint_ = constraint_;
  dst.next_var_index = next_var_index;
}

const Logger& Model::logger() const {
  return options_ ? options_->logger() : Logger::standard();
}

void Model::debug_dump(bool brief) {
  AigManager& m = *aig_mgr;
  std::ostream& out = logger().out();
  out << "BEGIN MODEL DUMP\n";
  out << "INPUTS " << inputs_.size() << "\n";
  for (unsigned long v : inputs_)
    out << m.aig2str(v) << "\n";
  out << "\nSTATEVARS " << statevars_.size() << "\n";
  for (unsigned long v : statevars_)
    out << m.aig2str(v) << "\n";
  if (!brief) {
    out << "\nLATCHES\n";
    // Latches are numbered by registration order, matching their order in the STATEVARS list.
    for (size_t i = 0; i < statevars_.size(); ++i) {
      const LatchDef& def = latches_.at(statevars_[i]);
      out << "-- " << i << " --\n";
      out << "INIT\n";
      m.aig2aiger(def.init, out, false);
      out << "NEXT\n";
      m.aig2aiger(def.next, out, false);
    }
    out << "\nCONSTRAINT\n";
    m.aig2aiger(constraint_, out, false);
    out << "\nPROPERTIES\n";
    for (size_t i = 0; i < properties_.size(); ++i) {
      out << "-- " << i << " --\n";
      m.aig2aiger(properties_[i].formula, out, false);
    }
  }
  out << "END MODEL DUMP\n";
  out.flush();
}

} // namespace tenic3
