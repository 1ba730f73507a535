// Interface terms: the terms on whose values the solvers of the E-graph
// (group 0: those whose uses_egraph is true) and the other enabled solvers
// (group 1) must agree, with the argument positions and constant equalities
// that interface-equality generation reads. Every change is recorded on the
// manager's trail so that retracting the atom or popping the backtrack
// point undoes it.
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

namespace qrx {

// Walks an atom and finds the terms on which the two solver groups must agree.
// update_interface_terms sorts the enabled solvers into groups, runs visit over the subterms, lets
// update_const_eqs spread group marks through recorded equalities, and only then notifies the
// solvers. The detector's lists serve one such call, while the manager's sets and maps outlive it
// and get a trail record only for a new entry. The hash here keys argument positions: index 2 with
// symbol id 7 gives 2 * 2^40 + 7, and index -1 is sign-extended before the shift.
std::uint64_t TheoryManager::ArgPositionHash::operator()(const ArgPosition& p) const {
  const std::uint64_t index = static_cast<std::uint64_t>(static_cast<std::int64_t>(p.index));
  return (index << 40) + p.symbol->get_id();
}

// Returns true only for a term that was not yet an interface term. A repeat pushes no record, so
// the term stays tied to the atom or scope that first added it.
bool TheoryManager::add_interface_term(const Term_* t) {
  if (!interface_terms.insert(t).second) return false;
  TrailRecord r;
  r.kind = TRAIL_INTERFACE;
  r.term = t;
  interface_trail.push_back(std::move(r));
  return true;
}

// Sets bit g of the term's mask and counts it, so group_count equals the number of set bits: group
// 0 gives mask 1 and count 1, then group 1 gives mask 3 and count 2. False means the bit was set
// before and nothing was recorded.
bool TheoryManager::mark_shared(const Term_* t, unsigned g) {
  SharedConst& entry = shared_consts[t];
  const auto bit = static_cast<std::uint16_t>(1u << g);
  if ((entry.groups & bit) != 0) return false;
  entry.groups = static_cast<std::uint16_t>(entry.groups | bit);
  ++entry.group_count;
  TrailRecord r;
  r.kind = TRAIL_SHARED;
  r.shared = std::make_unique<SharedBit>(SharedBit{t, static_cast<int>(g)});
  interface_trail.push_back(std::move(r));
  return true;
}

void TheoryManager::update_interface_terms(const Term_* atom) {
  InterfaceTermDetector& d = detector;
  d.new_interface_terms.clear();
  d.new_const_eqs.clear();
  d.egraph_solvers.clear();
  d.other_solvers.clear();
  // Records from this index on belong to the present call; update_const_eqs starts its propagation
  // here.
  d.trail_mark = interface_trail.size();
  for (std::size_t i = 0; i < solvers.size(); ++i) {
    if (!enabled[i]) continue;
    (solvers[i]->uses_egraph() ? d.egraph_solvers : d.other_solvers).push_back(solvers[i]);
  }
  if (d.egraph_solvers.empty() || d.other_solvers.empty()) {
    log(3) << "theory combination not needed because some theory solvers "
           << "are not enabled, not collecting interface terms" << endlog;
    return;
  }
  // Depth first, pre-order; each distinct term once per walk.
  TermSet visited;
  std::vector<const Term_*> stack{atom};
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    if (!visited.insert(t).second) continue;
    // A result of 1 prunes the walk: the children are not pushed.
    if (d.visit(t, true) == 1) continue;
    // Pushed last to first, so that child 0 is on top of the stack and is visited next.
    for (std::uint64_t i = t->get_arity(); i-- > 0;)
      stack.push_back(t->get_child(i));
  }
  // Must follow the whole walk, since it needs all marks and equalities of the atom, and precede
  // the notifications, since it can still add interface terms.
  d.update_const_eqs();
  for (const Term_* t : d.new_interface_terms)
    for (std::size_t i = 0; i < solvers.size(); ++i)
      if (enabled[i]) solvers[i]->notify_interface_term(t);
}

void TheoryManager::InterfaceTermDetector::add(const Term_* t) {
  // A Boolean argument (an array index, where arrays over Booleans are
  // allowed) takes its value from the Boolean search: no theory proposes
  // equalities between Booleans.
  if (TermManager::type_of(t) == manager->term_manager->get_bool_type()) return;
  // Only terms new to the manager enter the list, so a term already in the interface is not
  // announced to the solvers again.
  if (manager->add_interface_term(t)) new_interface_terms.push_back(t);
}

void TheoryManager::InterfaceTermDetector::mark(const Term_* t, unsigned g) {
  manager->mark_shared(t, g);
}

// Callers first check that eq is not in const_eqs; otherwise one equality would get two trail
// records. It is indexed under both sides so that a mark on either side can find it.
void TheoryManager::InterfaceTermDetector::add_const_eq(const Term_* eq) {
  manager->const_eqs.insert(eq);
  TrailRecord r;
  r.kind = TRAIL_CONST_EQ;
  r.term = eq;
  manager->interface_trail.push_back(std::move(r));
  new_const_eqs.insert(eq);
  manager->const_eqs_by_term[eq->get_child(0)].insert(eq);
  manager->const_eqs_by_term[eq->get_child(1)].insert(eq);
}

// The first solver of the group, in the manager's order, to which t is not alien, or null when t
// is alien to the whole group.
TheorySolver* TheoryManager::InterfaceTermDetector::owner_in(unsigned g, const Term_* t) const {
  for (TheorySolver* s : g == 0 ? egraph_solvers : other_solvers)
    if (!s->is_alien(t)) return s;
  return nullptr;
}

bool TheoryManager::InterfaceTermDetector::all_alien(unsigned g, const Term_* t) const {
  return owner_in(g, t) == nullptr;
}

// An if-then-else term counts as a constant because visit stops at it: its parents see a leaf that
// can be shared and marked like a name.
bool TheoryManager::InterfaceTermDetector::is_const_like(const Term_* t) const {
  const TermManager* tm = manager->term_manager;
  return tm->is_constant(t->get_symbol()) || tm->is_term_ite(t->get_symbol());
}

bool TheoryManager::InterfaceTermDetector::is_array_read(const Term_* t) const {
  return manager->term_manager->get_tag(t->get_symbol()) == SymbolTag::ARRAY_READ;
}

// Returns 1 to keep the walk out of the children and 2 to let it go on. A term can be owned in
// both groups, and the loop below then handles its children once for each.
int TheoryManager::InterfaceTermDetector::visit(const Term_* t, bool preorder) {
  if (!preorder) return 2;
  TheoryManager& m = *manager;
  TermManager* tm = m.term_manager;
  const Symbol* sym = t->get_symbol();
  const bool is_eq = tm->is_equality(sym);
  const bool is_ite = tm->is_term_ite(sym);
  const bool model_generation = m.config->owner->model_generation;

  // Equalities between constants: recorded, not descended into.
  if (is_eq && is_const_like(t->get_child(0)) && is_const_like(t->get_child(1))) {
    if (m.const_eqs.count(t) == 0) add_const_eq(t);
    return 1;
  }

  bool owned = false;
  for (unsigned g = 0; g < 2; ++g) {
    TheorySolver* owner = owner_in(g, t);
    if (owner == nullptr) continue;
    owned = true;
    if (m.verbose(4))
      m.log(4) << t->to_shallow_str() << " is owned by: " << owner->get_name() << endlog;
    if (is_ite) continue;
    // Argument positions are kept only for E-graph applications; equalities get theirs further
    // down, with index -1.
    const bool x = g == 0 && t->get_arity() > 0 && !is_eq;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      const Term_* c = t->get_child(i);
      if (all_alien(g, c)) {
        if (m.verbose(4))
          m.log(4) << "child " << c->to_shallow_str() << " is alien, so it is "
                   << "an interface term" << endlog;
        add(c);
        // Under a solver of group 1 the alien child's own arguments become interface terms as
        // well, one level deep.
        if (g == 1)
          for (std::uint64_t k = 0; k < c->get_arity(); ++k)
            add(c->get_child(k));
      } else if (is_const_like(c)) {
        mark(c, g);
        // The second group to mark a constant makes it an interface term. If a occurs under f in
        // group 0, its count is 1; once it also occurs in a sum owned by group 1, the count is 2
        // and it is added. The count may include marks from earlier atoms.
        if (m.shared_consts[c].group_count >= 2) add(c);
      }
      if (x) {
        // These children are added even when they are not alien to the E-graph solvers.
        if (tm->is_finite_domain_type(c->get_symbol()->get_output_type()) ||
            (model_generation && is_array_read(c)))
          add(c);
        if (m.arg_positions[c].insert(ArgPosition{sym, static_cast<std::int32_t>(i)}).second) {
          TrailRecord r;
          r.kind = TRAIL_ARG_POS;
          r.arg_pos = std::make_unique<ArgPosRecord>(ArgPosRecord{c, sym, static_cast<int>(i)});
          m.interface_trail.push_back(std::move(r));
        }
      }
    }
    if (g == 0 && is_eq) {
      bool qualified = false;
      for (std::uint64_t k = 0; k < 2; ++k) {
        const Term_* side = t->get_child(k);
        const Term_* other = t->get_child(1 - k);
        if (other->get_arity() == 0 || all_alien(0, side)) continue;
        qualified = true;
        // Index -1 says that side is equated with an application of the symbol, not an argument of
        // it. For a = f(b), with a not alien, a gets (f, -1); f(b) gets nothing, because a has no
        // arguments.
        if (m.arg_positions[side].insert(ArgPosition{other->get_symbol(), -1}).second) {
          TrailRecord r;
          r.kind = TRAIL_ARG_POS;
          r.arg_pos = std::make_unique<ArgPosRecord>(ArgPosRecord{side, other->get_symbol(), -1});
          m.interface_trail.push_back(std::move(r));
        }
      }
      // The equality joins const_eqs although one side is compound, so group marks will also pass
      // between its two sides.
      if (qualified && m.const_eqs.count(t) == 0) {
        if (m.verbose(4))
          m.log(4) << "considering extra const eq " << t->to_shallow_str() << endlog;
        add_const_eq(t);
      }
    }
  }
  if (is_ite) return 1;

  // An equality no solver owns: its compound sides are interface terms.
  if (!owned && is_eq) {
    // One constant-like side is enough to clear this. If unowned, f(x) = y + 1 puts both sides in
    // the interface, while a = y + 1 adds neither here.
    bool all_compound = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      const Term_* c = t->get_child(i);
      if (is_const_like(c))
        all_compound = false;
      else if (model_generation && is_array_read(c))
        add(c);
    }
    if (all_compound) {
      if (m.verbose(4))
        m.log(4) << t->to_shallow_str() << " is a mixed equality, so both children "
                 << "are interface terms" << endlog;
      for (std::uint64_t i = 0; i < t->get_arity(); ++i)
        add(t->get_child(i));
    }
  }
  return 2;
}

// The first loop carries existing marks across the new equalities; the second follows the marks
// made during this call through old and new equalities alike. With a in group 0 and b in group 1,
// a new a = b gives a both groups at k = 0 and b both at k = 1, so both are added.
void TheoryManager::InterfaceTermDetector::update_const_eqs() {
  TheoryManager& m = *manager;
  for (const Term_* e : new_const_eqs) {
    for (std::uint64_t k = 0; k < 2; ++k) {
      const Term_* side = e->get_child(k);
      const Term_* other = e->get_child(1 - k);
      auto o = m.shared_consts.find(other);
      // The mask is copied because mark can insert into shared_consts; side is looked up only
      // after those inserts.
      const std::uint16_t other_groups = o == m.shared_consts.end() ? 0 : o->second.groups;
      for (unsigned g = 0; g < 2; ++g)
        if ((other_groups & (1u << g)) != 0) mark(side, g);
      auto s = m.shared_consts.find(side);
      if (s != m.shared_consts.end() && s->second.group_count >= 2) add(side);
    }
  }
  // Group marks flow along chains of constant equalities.
  for (std::uint64_t j = trail_mark; j < m.interface_trail.size(); ++j) {
    if (m.interface_trail[j].kind != TRAIL_SHARED || m.const_eqs_by_term.empty()) continue;
    // Term and bit are copied out, since the pushes below can reallocate the trail.
    const Term_* c = m.interface_trail[j].shared->term;
    const auto g = static_cast<unsigned>(m.interface_trail[j].shared->bit);
    auto eqs = m.const_eqs_by_term.find(c);
    if (eqs == m.const_eqs_by_term.end()) continue;
    std::vector<const Term_*> list(eqs->second.begin(), eqs->second.end());
    for (const Term_* e : list) {
      const Term_* d = e->get_child(0) == c ? e->get_child(1) : e->get_child(0);
      mark(d, g);
      if (m.shared_consts[d].group_count >= 2) add(d);
    }
  }
}

} // namespace qrx
