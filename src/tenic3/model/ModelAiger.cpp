// AIGER import into a Model and ASCII AIGER export of a Model.
#include <algorithm>
#include <ostream>
#include <unordered_map>
#include <unordered_set>

#include "libs/aiger/aiger.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"

namespace tenic3 {

namespace {

// Translates AIGER literals of one record into AIG literals of a manager.
// Gates are translated depth-first with an explicit stack, second input
// first, each exactly once. A literal that no input, latch or gate defines,
// a literal beyond the record's variables and a cycle through gates make
// the translation fail instead of looping or following a missing gate.
class AigerTranslation {
public:
  AigerTranslation(aiger* aig, AigManager& mgr) : aig_(aig), mgr_(mgr) {}

  void bind(unsigned lit, unsigned long value) { map_[lit] = value; }

  // Translates the cone of a gate output (or of any literal); false when it
  // cannot be defined.
  bool translate(unsigned root) {
    stack_.clear();
    expanded_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
      const unsigned x = stack_.back();
      if (x / 2 > aig_->maxvar) return false;
      if (map_.count(x)) {
        stack_.pop_back();
        continue;
      }
      const bool first_visit = expanded_.insert(x).second;
      aiger_and* g = nullptr;
      if (!(x & 1U)) {
        g = aiger_is_and(aig_, x);
        if (!g) return false; // neither input, latch nor gate
      }
      if (first_visit) {
        // Operands not translated yet go on the stack, the second on top.
        const size_t pushed = stack_.size();
        const unsigned ops[2] = {g ? g->rhs0 : x - 1, g ? g->rhs1 : x - 1};
        for (unsigned op : ops) {
          if (map_.count(op)) continue;
          if (expanded_.count(op)) return false; // op is on the path to x: a cycle
          stack_.push_back(op);
        }
        if (stack_.size() != pushed) continue;
      }
      if (g) {
        auto a = map_.find(g->rhs0), b = map_.find(g->rhs1);
        if (a == map_.end() || b == map_.end()) return false;
        const unsigned long r = mgr_.aig_and(a->second, b->second);
        map_[x] = r;
      } else {
        auto pos = map_.find(x - 1);
        if (pos == map_.end()) return false;
        const unsigned long r = AigManager::aig_not(pos->second);
        map_[x] = r;
      }
      stack_.pop_back();
    }
    return true;
  }

  // The AIG literal of an AIGER literal, translating its cone when needed;
  // 0 when it cannot be defined.
  unsigned long lit(unsigned x) {
    auto it = map_.find(x);
    if (it != map_.end()) return it->second;
    if (!translate(x)) return 0;
    return map_.at(x);
  }

private:
  aiger* aig_;
  AigManager& mgr_;
  std::unordered_map<unsigned, unsigned long> map_;
  std::vector<unsigned> stack_;
  std::unordered_set<unsigned> expanded_; // literals whose operands were pushed
};

} // namespace

bool Model::init_from_aiger(aiger* aig) {
  // Records built by hand get the reader's checks too.
  if (aiger_check(aig) != nullptr) return false;
  AigManager& m = *aig_mgr;
  next_var_index = static_cast<int32_t>(aig->maxvar) + 1;
  AigerTranslation tr(aig, m);

  for (unsigned i = 0; i < aig->num_inputs; ++i) {
    unsigned lit = aig->inputs[i].lit;
    unsigned long v = m.aig_var(static_cast<int>(lit / 2));
    add_aiger_input(v);
    tr.bind(lit, v);
  }
  for (unsigned i = 0; i < aig->num_latches; ++i) {
    unsigned lit = aig->latches[i].lit;
    tr.bind(lit, m.aig_var(static_cast<int>(lit / 2)));
  }
  tr.bind(0, m.aig_false());
  tr.bind(1, m.aig_true());

  bool ok = true;
  for (unsigned i = 0; ok && i < aig->num_ands; ++i)
    ok = tr.translate(aig->ands[i].lhs);

  for (unsigned i = 0; ok && i < aig->num_latches; ++i) {
    const aiger_symbol& l = aig->latches[i];
    unsigned long reset = tr.lit(l.reset), next = tr.lit(l.next);
    ok = reset && next;
    if (ok) add_aiger_latch(m.aig_var(static_cast<int>(l.lit / 2)), reset, next);
  }

  if (ok && aig->num_outputs == 1 && aig->num_bad == 0 && aig->num_justice == 0) {
    unsigned long out = tr.lit(aig->outputs[0].lit);
    ok = out != 0;
    if (ok) add_aiger_property(m.aig_not(out), Property::SAFETY);
  }
  for (unsigned i = 0; ok && i < aig->num_bad; ++i) {
    unsigned long bad = tr.lit(aig->bad[i].lit);
    ok = bad != 0;
    if (ok) add_aiger_property(m.aig_not(bad), Property::SAFETY);
  }
  for (unsigned i = 0; ok && i < aig->num_constraints; ++i) {
    unsigned long c = tr.lit(aig->constraints[i].lit);
    ok = c != 0;
    if (ok) add_aiger_constraint(c);
  }
  for (unsigned i = 0; ok && i < aig->num_justice; ++i) {
    Property::Fairness F;
    for (unsigned j = 0; ok && j < aig->num_fairness; ++j) {
      F.emplace_back(tr.lit(aig->fairness[j].lit), 0);
      ok = F.back().first != 0;
    }
    for (unsigned j = 0; ok && j < aig->justice[i].size; ++j) {
      F.emplace_back(tr.lit(aig->justice[i].lits[j]), 0);
      ok = F.back().first != 0;
    }
    if (!ok) break;
    int mode = options_ ? options_->live_single_fairness_encoding : 0;
    if (mode == 2) std::sort(F.begin(), F.end());
    unsigned long g = multi_fairness_degeneralisation(F, mode);
    add_aiger_property(m.aig_not(g), Property::LIVENESS);
    properties_.back().set_fairness(F);
  }

  if (!ok) {
    // A record the reader would have refused: leave the model empty.
    clear_tables();
    delete aig_mgr;
    aig_mgr = new AigManager();
    constraint_ = aig_mgr->aig_true();
    next_var_index = 0;
  }
  return ok;
}

bool Model::init_from_aiger(const std::string& filename) {
  aiger* aig = aiger_init();
  const char* err = aiger_open_and_read_from_file(aig, filename.c_str());
  bool ok = err == nullptr && init_from_aiger(aig);
  aiger_reset(aig);
  return ok;
}

void Model::to_aiger(std::ostream& out) const {
  const AigManager& m = *aig_mgr;
  std::vector<const AigManager::Aig_*> ands;
  for (unsigned long id = 1; id <= m.node_count(); ++id)
    if (m.node_at(id)->right != 0) ands.push_back(m.node_at(id));
  const unsigned long t = m.aig_true(), f = m.aig_false();
  auto w = [t, f](unsigned long x) -> unsigned long {
    if (x == t) return 1;
    if (x == f) return 0;
    return 2 * AigManager::aig_id(x) + (x & 1UL);
  };
  size_t nsafe = 0, nlive = 0;
  for (const Property& p : properties_)
    (p.kind == Property::SAFETY ? nsafe : nlive)++;
  const bool has_constraint = constraint_ != t;

  out << "aag " << m.node_count() + 1 << " " << inputs_.size() << " " << statevars_.size() << " 0 "
      << ands.size() << " " << nsafe << " " << (has_constraint ? 1 : 0) << " " << nlive << "\n";
  for (unsigned long v : inputs_)
    out << w(v) << "\n";
  for (unsigned long s : statevars_) {
    const LatchDef& def = latches_.at(s);
    out << w(s) << " " << w(def.next) << " " << w(def.init) << "\n";
  }
  for (const Property& p : properties_)
    if (p.kind == Property::SAFETY) out << w(AigManager::aig_not(p.formula)) << "\n";
  if (has_constraint) out << w(constraint_) << "\n";
  for (size_t i = 0; i < nlive; ++i)
    out << "1\n";
  for (const Property& p : properties_)
    if (p.kind == Property::LIVENESS) out << w(AigManager::aig_not(p.formula)) << "\n";
  for (const AigManager::Aig_* n : ands)
    out << 2 * n->id << " " << w(n->left) << " " << w(n->right) << "\n";
}

void Model::debug_dump_aiger() const {
  std::ostream& out = logger().out();
  to_aiger(out);
  out.flush();
}

} // namespace tenic3
