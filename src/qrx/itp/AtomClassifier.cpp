// Interpolation groups: atoms, clauses and symbol counts per group, the A/B
// split with its symbol sets and atom flags kept up to date by recorded
// changes, and the undo log of backtrack points.
#include "qrx/itp/AtomClassifier.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>
#include <iostream>

namespace qrx::itp {

namespace {
// Marks an undo entry that names no atom or clause. Atoms are logged widened from 32 bits, so none
// of them, not even -1, equals it.
constexpr std::uint64_t NO_ITEM = ~std::uint64_t(0);

void release_clause(const dpll::Clause* c) {
  if (c != nullptr) dpll::Clause::release(const_cast<dpll::Clause*>(c));
}
} // namespace

AtomClassifier::~AtomClassifier() {
  for (Group& g : groups_)
    for (const dpll::Clause* c : g.clauses)
      release_clause(c);
}

int AtomClassifier::new_group_index() {
  // The new group takes the next index. Popping the backtrack point empties the group but keeps
  // its slot, so an index is not handed out twice.
  const int g = static_cast<int>(groups_.size());
  grow_groups(groups_.size() + 1);
  log_entry(NO_ITEM, TAG_ATOM | static_cast<std::uint32_t>(g));
  return g;
}

void AtomClassifier::reset_group(int g) {
  Group& grp = groups_[static_cast<std::size_t>(g)];
  for (const dpll::Clause* c : grp.clauses)
    release_clause(c);
  // The removals must be recorded while the group still has its lists, and once per distinct
  // symbol or atom, since that is how count_group counted them. A group without a side was not
  // counted.
  if (side_[static_cast<std::size_t>(g)] != SIDE_NONE) {
    for (const auto& e : grp.symbols)
      note_change(static_cast<std::size_t>(g), e.first, -1, -1);
    for (int atom : grp.atoms)
      note_change(static_cast<std::size_t>(g), nullptr, atom, -1);
  }
  for (int atom : grp.atoms)
    unlink_atom(atom, g);
  grp = Group();
  ++clause_changes_;
  current_symbols_ = false;
}

// Writes nothing while no backtrack point is open, so a non-empty log starts with a point. Tag and
// item are read together: TAG_ATOM with an atom is an atom added to the group in the tag's other
// bits, TAG_ATOM with NO_ITEM a new group, a bare group index a clause, TAG_MARK with an atom a
// btpoint atom, and TAG_MARK with NO_ITEM the point itself.
void AtomClassifier::log_entry(std::uint64_t item, std::uint32_t tag) {
  if (!undo_.empty()) undo_.push_back({item, static_cast<std::int32_t>(tag)});
}

const Term_* AtomClassifier::atom_term(int atom) const {
  return atom < 0 ? nullptr : engine->var_term(atom);
}

int AtomClassifier::term_atom(const Term_* t) const {
  return engine->term_var(t);
}

int AtomClassifier::resolve_group(int g, const char* what, int atom, const dpll::Clause* c) {
  // A negative g means current_group, and if that is negative too the call throws. An index past
  // the end creates the groups up to it: with 2 groups, g = 5 makes 6. That growth is not logged,
  // so a pop leaves it in place.
  if (g < 0) g = current_group;
  if (g < 0) {
    error e(what);
    if (c != nullptr)
      e << *c;
    else
      e << atom;
    throw Exception(e.get_message());
  }
  if (static_cast<std::size_t>(g) >= groups_.size()) grow_groups(static_cast<std::size_t>(g) + 1);
  return g;
}

void AtomClassifier::grow_groups(std::size_t n) {
  // groups_, side_ and a_flag_ share one index and must keep equal lengths. New groups have no
  // side until the next build_symbols_sets, which finds them in unplaced_. n must not be below the
  // present size, or groups would be cut off.
  for (std::size_t g = groups_.size(); g < n; ++g)
    unplaced_.push_back(static_cast<int>(g));
  groups_.resize(n);
  side_.resize(n, SIDE_NONE);
  a_flag_.resize(n, 0);
}

void AtomClassifier::note_change(std::size_t g, const Symbol* s, int atom, int delta) {
  // A group without a side is counted whole when it gets one, and a recount counts everything, so
  // logging here as well would count the change twice.
  if (recount_ || side_[g] == SIDE_NONE) return;
  pending_.push_back({s, atom, static_cast<std::int32_t>(g), static_cast<std::int32_t>(delta)});
  // Past this many changes without a rebuild, counting every group again
  // costs less than the log.
  if (pending_.size() > MAX_PENDING) {
    recount_ = true;
    std::vector<Change>().swap(pending_);
  }
}

void AtomClassifier::do_add_atom(int atom, int g, bool log) {
  g = resolve_group(g, "No interpolation group for atom: ", atom, nullptr);
  // The group's set and the lists in atom_groups_ mirror each other, so link_atom runs just for a
  // new entry. The symbol counts below go up even for a repeated atom.
  if (groups_[static_cast<std::size_t>(g)].atoms.insert(atom).second) {
    note_change(static_cast<std::size_t>(g), nullptr, atom, 1);
    link_atom(atom, g);
  }
  update_symbols(static_cast<std::size_t>(g), atom, true);
  current_symbols_ = false;
  if (log) log_entry(static_cast<std::uint32_t>(atom), TAG_ATOM | static_cast<std::uint32_t>(g));
}

void AtomClassifier::add_atom(int atom, int g) {
  do_add_atom(atom, g, true);
}

// Leaves no undo entry, so a later pop finds nothing to take back for this call.
void AtomClassifier::pre_add_atom(int atom, int g) {
  do_add_atom(atom, g, false);
}

void AtomClassifier::link_atom(int atom, int g) {
  const auto i = static_cast<std::size_t>(atom);
  if (i >= atom_groups_.size()) atom_groups_.resize(std::max(2 * atom_groups_.size(), i + 1));
  atom_groups_[i].push_back(g);
}

void AtomClassifier::unlink_atom(int atom, int g) {
  std::vector<std::int32_t>& in = atom_groups_[static_cast<std::size_t>(atom)];
  // g must be in the list, as erasing the end iterator is undefined. The callers keep to this by
  // unlinking atoms found in the group's own set.
  in.erase(std::find(in.begin(), in.end(), g));
}

const std::vector<std::int32_t>& AtomClassifier::groups_of(int atom) const {
  static const std::vector<std::int32_t> none;
  const auto i = static_cast<std::size_t>(atom);
  return atom < 0 || i >= atom_groups_.size() ? none : atom_groups_[i];
}

void AtomClassifier::add_atom_to_same_groups(int atom, int other) {
  // In the order of the groups.
  std::vector<std::int32_t> in = groups_of(other);
  // in is a copy because add_atom may resize atom_groups_ and so invalidate the list that
  // groups_of refers to.
  std::sort(in.begin(), in.end());
  for (int g : in)
    add_atom(atom, g);
  current_symbols_ = false;
}

void AtomClassifier::add_clause(const dpll::Clause* c, int g) {
  g = resolve_group(g, "No interpolation group for clause: ", -1, c);
  // The group stores a raw pointer, so a reference must be held to keep the clause alive.
  const_cast<dpll::Clause*>(c)->add_ref();
  groups_[static_cast<std::size_t>(g)].clauses.insert(c);
  ++clause_changes_;
  current_symbols_ = false;
  log_entry(reinterpret_cast<std::uintptr_t>(c), static_cast<std::uint32_t>(g));
}

void AtomClassifier::add_btpoint_atom(int atom) {
  btpoint_atoms_.insert(atom);
  ++btpoint_changes_;
  log_entry(static_cast<std::uint32_t>(atom), TAG_MARK);
}

void AtomClassifier::clear_temporary_atoms() {
  tmp_a_.clear();
  tmp_b_.clear();
}

void AtomClassifier::clear_A_groups() {
  for (int g : a_groups_)
    a_flag_[static_cast<std::size_t>(g)] = 0;
  a_groups_.clear();
}

void AtomClassifier::add_A_group(int g) {
  char& in = a_flag_[static_cast<std::size_t>(g)];
  if (in != 0) return;
  in = 1;
  a_groups_.push_back(g);
}

void AtomClassifier::set_A_groups(const std::vector<int>& groups) {
  // The A groups that begin the new list as they began the last one stay
  // (the cuts of a sequence grow A one group at a time).
  std::size_t same = 0;
  while (same < a_groups_.size() && same < groups.size() && a_groups_[same] == groups[same])
    ++same;
  // Going from [0, 1] to [0, 1, 2] gives same = 2, so no flag is cleared and just group 2 is
  // added.
  for (std::size_t i = same; i < a_groups_.size(); ++i)
    a_flag_[static_cast<std::size_t>(a_groups_[i])] = 0;
  a_groups_.resize(same);
  for (std::size_t i = same; i < groups.size(); ++i) {
    const int g = groups[i];
    if (g >= 0 && static_cast<std::size_t>(g) < groups_.size()) add_A_group(g);
  }
  build_symbols_sets();
}

void AtomClassifier::set_frontier(int k) {
  // A becomes groups 0 to k. A negative k gives an empty A, which puts the existing groups on the
  // B side.
  if (k >= 0 && groups_.size() < static_cast<std::size_t>(k) + 1)
    grow_groups(static_cast<std::size_t>(k) + 1);
  clear_A_groups();
  for (int g = 0; g <= k; ++g)
    add_A_group(g);
  build_symbols_sets();
}

void AtomClassifier::build_symbols_sets() {
  // A recount starts from nothing. Taking the side away from every group makes the placing steps
  // below count it afresh, and an empty counted_a_ keeps a group from being taken as already
  // placed.
  if (recount_) {
    recount_ = false;
    symbol_sides_.clear();
    atom_sides_.clear();
    counted_a_.clear();
    unplaced_.clear();
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      side_[g] = SIDE_NONE;
      unplaced_.push_back(static_cast<int>(g));
    }
  }
  // The changes were recorded under the sides the groups had, which only
  // a rebuild changes; after them every placed group is counted as it is.
  for (const Change& c : pending_) {
    // This must come before groups move. If group 2 on side B gained atom 7 and now goes to A, the
    // log first adds 1 to B; place_group then takes 1 from B and adds 1 to A. Without the first
    // step B would end at -1.
    const std::uint8_t side = side_[static_cast<std::size_t>(c.group)];
    if (c.symbol != nullptr)
      count_symbol(c.symbol, side, c.delta);
    else
      count_atom(c.atom, side, c.delta);
  }
  pending_.clear();
  // Only the A groups of the last rebuild, those of this one and the new
  // groups can change side; the A groups both lists begin with stay A.
  std::size_t stay = 0;
  while (stay < counted_a_.size() && stay < a_groups_.size() && counted_a_[stay] == a_groups_[stay])
    ++stay;
  for (std::size_t i = stay; i < counted_a_.size(); ++i) {
    // A group of the old list may be in the new one at another position, so in_A decides.
    const int g = counted_a_[i];
    place_group(static_cast<std::size_t>(g), in_A(g) ? SIDE_A : SIDE_B);
  }
  for (std::size_t i = stay; i < a_groups_.size(); ++i)
    place_group(static_cast<std::size_t>(a_groups_[i]), SIDE_A);
  for (int g : unplaced_)
    place_group(static_cast<std::size_t>(g), in_A(g) ? SIDE_A : SIDE_B);
  unplaced_.clear();
  counted_a_.resize(stay);
  counted_a_.insert(counted_a_.end(), a_groups_.begin() + static_cast<std::ptrdiff_t>(stay),
                    a_groups_.end());
  // Until the next rebuild, atom_test does not answer from the counts for atoms from this variable
  // on.
  flag_limit_ = static_cast<std::size_t>(engine->next_var());
  sets_dropped_ = false;
  clear_temporary_atoms();
  current_symbols_ = true;
}

void AtomClassifier::count_symbol(const Symbol* s, std::uint8_t side, int delta) {
  // The counts say how many groups of a side hold the symbol, not how often it occurs. An entry at
  // zero on both sides is erased, and c must not be used after that.
  SideCounts& c = symbol_sides_[s];
  (side == SIDE_A ? c.a : c.b) += delta;
  if (c.a == 0 && c.b == 0) symbol_sides_.erase(s);
}

void AtomClassifier::count_atom(int atom, std::uint8_t side, int delta) {
  if (atom < 0) return;
  const auto i = static_cast<std::size_t>(atom);
  if (i >= atom_sides_.size()) atom_sides_.resize(std::max(2 * atom_sides_.size(), i + 1));
  (side == SIDE_A ? atom_sides_[i].a : atom_sides_[i].b) += delta;
}

void AtomClassifier::count_group(std::size_t g, std::uint8_t side, int delta) {
  for (const auto& e : groups_[g].symbols)
    count_symbol(e.first, side, delta);
  for (int atom : groups_[g].atoms)
    count_atom(atom, side, delta);
}

void AtomClassifier::place_group(std::size_t g, std::uint8_t side) {
  if (side_[g] == side) return;
  if (side_[g] != SIDE_NONE) count_group(g, side_[g], -1);
  count_group(g, side, 1);
  side_[g] = side;
}

bool AtomClassifier::side_has(const Symbol* s, std::uint8_t side) const {
  // After gc the symbol sets count as empty until build_symbols_sets runs again.
  if (sets_dropped_) return false;
  const auto it = symbol_sides_.find(s);
  return it != symbol_sides_.end() && (side == SIDE_A ? it->second.a : it->second.b) > 0;
}

void AtomClassifier::update_symbols(std::size_t g, int atom, bool add) {
  const Term_* t = atom_term(atom);
  if (t == nullptr) return;
  TermManager* tm = engine->term_manager();
  if (t->get_symbol()->get_output_type() != tm->get_bool_type() ||
      tm->is_bool_connective(t->get_symbol()))
    return;
  auto& counts = groups_[g].symbols;
  for (const Symbol* s : *get_term_symbols(t)) {
    if (add) {
      // The group counts the additions of atoms that hold s, and just the steps from 0 to 1 and
      // from 1 to 0 change its symbol set. If two atoms hold s, removing one leaves the count at 1
      // and reports nothing.
      if (++counts[s] == 1) note_change(g, s, -1, 1);
    } else {
      auto it = counts.find(s);
      if (it != counts.end() && --it->second == 0) {
        counts.erase(s);
        note_change(g, s, -1, -1);
      }
    }
  }
}

const hsh::HashSet<const Symbol*>* AtomClassifier::get_term_symbols(const Term_* t) {
  // Depth-first walk with an explicit stack, so deep terms do not exhaust the call stack. In a
  // mark, bit 2 means entered and bit 1 finished. The result is a member that the next call
  // overwrites.
  collected_.clear();
  std::vector<const Term_*> visited;
  auto mark = [&](const Term_* x) -> std::uint8_t& {
    const std::size_t i = x->get_id();
    if (i >= marks_.size()) marks_.resize(std::max(2 * marks_.size(), i + 2), 0);
    return marks_[i];
  };
  walk_.clear();
  walk_.push_back(t);
  while (!walk_.empty()) {
    const Term_* x = walk_.back();
    std::uint8_t& m = mark(x);
    // A shared subterm can be on the stack twice: for f(a, g(a)), a is pushed by f and again by g,
    // and the older entry is later found finished.
    if (m & 1) {
      walk_.pop_back();
      continue;
    }
    if (!(m & 2)) {
      m |= 2;
      visited.push_back(x);
      collected_.insert(x->get_symbol());
    }
    bool done = true;
    for (std::uint64_t i = 0; i < x->get_arity(); ++i)
      if (!(mark(x->get_child(i)) & 1)) {
        // A child in progress would be a cycle; terms are acyclic.
        if (!(mark(x->get_child(i)) & 2)) {
          walk_.push_back(x->get_child(i));
          done = false;
        }
      }
    if (done) {
      // Looked up again because mark may have resized marks_ in the loop, which would leave m
      // dangling.
      mark(x) |= 1;
      walk_.pop_back();
    }
  }
  // marks_ must be all zero between calls; resetting just the visited entries costs no more than
  // the walk did.
  for (const Term_* x : visited)
    marks_[x->get_id()] = 0;
  return &collected_;
}

bool AtomClassifier::clause_on_side(const dpll::Clause* c, bool a_side) const {
  if (indexed_changes_ != clause_changes_) {
    clause_group_.clear();
    for (std::size_t g = 0; g < groups_.size(); ++g)
      for (const dpll::Clause* k : groups_[g].clauses) {
        auto [it, fresh] = clause_group_.insert({k, static_cast<std::int32_t>(g)});
        // -1 stands for a clause held by several groups, which the scan at the end resolves. Such
        // a clause can be of A and of B at once, while an unknown clause is of neither.
        if (!fresh && it->second != static_cast<std::int32_t>(g)) it->second = -1;
      }
    indexed_changes_ = clause_changes_;
  }
  auto it = clause_group_.find(c);
  if (it == clause_group_.end()) return false;
  if (it->second >= 0) return in_A(it->second) == a_side;
  for (std::size_t g = 0; g < groups_.size(); ++g)
    if (in_A(static_cast<int>(g)) == a_side && groups_[g].clauses.count(c) != 0) return true;
  return false;
}

bool AtomClassifier::is_of_A(const dpll::Clause* c) const {
  return clause_on_side(c, true);
}

bool AtomClassifier::is_of_B(const dpll::Clause* c) const {
  return clause_on_side(c, false);
}

bool AtomClassifier::atom_test(int atom, bool a_side) const {
  const hsh::HashSet<int>& tmp = a_side ? tmp_a_ : tmp_b_;
  if (current_symbols_) {
    const auto i = static_cast<std::size_t>(atom);
    if (atom >= 0 && i < flag_limit_ && i < atom_sides_.size() &&
        (a_side ? atom_sides_[i].a : atom_sides_[i].b) > 0)
      return true;
    return tmp.count(atom) != 0;
  }
  if (tmp.count(atom) != 0) return true;
  const std::vector<std::int32_t>& in = groups_of(atom);
  return std::any_of(in.begin(), in.end(), [&](int g) { return in_A(g) == a_side; });
}

bool AtomClassifier::has_atom(int atom) const {
  return !groups_of(atom).empty();
}

bool AtomClassifier::has_atom(int atom, int g) const {
  if (atom == -1 || g < 0 || static_cast<std::size_t>(g) >= groups_.size()) return false;
  return groups_[static_cast<std::size_t>(g)].atoms.count(atom) != 0;
}

bool AtomClassifier::has_atom(const Term_* t) const {
  const int v = term_atom(t);
  return v != -1 && has_atom(v);
}

bool AtomClassifier::covered(const Term_* t, std::uint8_t side,
                             const hsh::HashMap<const Symbol*, std::int32_t>* counts, bool strict) {
  TermManager* tm = engine->term_manager();
  // counts is read just when side is SIDE_NONE and must not be null then. walk_ is shared with
  // get_term_symbols, so neither walk may run inside the other. No marks are kept, so a shared
  // subterm is checked once per occurrence.
  walk_.clear();
  walk_.push_back(t);
  while (!walk_.empty()) {
    const Term_* x = walk_.back();
    walk_.pop_back();
    const Symbol* s = x->get_symbol();
    if (strict || !tm->is_interpreted(s)) {
      const bool has = side != SIDE_NONE ? side_has(s, side) : counts->count(s) != 0;
      if (!has) {
        walk_.clear();
        return false;
      }
    }
    for (std::uint64_t i = 0; i < x->get_arity(); ++i)
      walk_.push_back(x->get_child(i));
  }
  return true;
}

int AtomClassifier::get_term_status(const Term_* t) {
  // A term that passes both tests is reported as 1.
  if (term_is_B_pure(t)) return 1;
  if (term_is_A_pure(t)) return 0;
  return 2;
}

bool AtomClassifier::symbol_is_common(const Symbol* s, bool strict) const {
  if (!strict && engine->term_manager()->is_interpreted(s)) return true;
  return side_has(s, SIDE_A) && side_has(s, SIDE_B);
}

// A term whose symbols one group holds is on one side of every cut; with
// two groups or more, a term no group covers may mix the sides of some cut.
bool AtomClassifier::term_is_mixed(const Term_* t) {
  if (groups_.size() < 2 || has_atom(t)) return false;
  for (const Group& g : groups_)
    if (covered(t, SIDE_NONE, &g.symbols, false)) return false;
  return true;
}

std::vector<int> AtomClassifier::get_compatible_groups(const Term_* t, bool strict) {
  std::vector<int> out;
  for (std::size_t g = 0; g < groups_.size(); ++g)
    if (covered(t, SIDE_NONE, &groups_[g].symbols, strict)) out.push_back(static_cast<int>(g));
  return out;
}

bool AtomClassifier::are_compatible(const Term_* t1, const Term_* t2, bool strict) {
  for (const Group& g : groups_)
    if (covered(t1, SIDE_NONE, &g.symbols, strict))
      return covered(t2, SIDE_NONE, &g.symbols, strict);
  return false;
}

void AtomClassifier::push_backtrack_point() {
  // Pushed directly, since log_entry would drop the first point of an empty log.
  undo_.push_back({NO_ITEM, static_cast<std::int32_t>(TAG_MARK)});
}

void AtomClassifier::pop_backtrack_point() {
  current_symbols_ = false;
  if (undo_.empty()) return;
  auto decode = [](const UndoEntry& e) { return static_cast<std::uint32_t>(e.tag); };
  std::size_t mark = undo_.size();
  while (mark-- > 0)
    if (decode(undo_[mark]) == TAG_MARK && undo_[mark].item == NO_ITEM) break;
  hsh::HashSet<int> created;
  for (std::size_t i = mark + 1; i < undo_.size(); ++i) {
    const std::uint32_t tag = decode(undo_[i]);
    if ((tag & TAG_MARK) == TAG_ATOM && undo_[i].item == NO_ITEM)
      created.insert(static_cast<int>(tag & ~TAG_MARK));
  }
  // Groups created since the point are emptied as a whole first. Their own entries are skipped
  // below, as nothing is left in them to undo.
  for (int g : created)
    reset_group(g);
  while (undo_.size() > mark) {
    const UndoEntry e = undo_.back();
    undo_.pop_back();
    const std::uint32_t tag = decode(e);
    const int g = static_cast<int>(tag & ~TAG_MARK);
    // TAG_MARK includes the bit of TAG_ATOM, so it has to be tested first.
    if ((tag & TAG_MARK) == TAG_MARK) {
      if (e.item != NO_ITEM) {
        btpoint_atoms_.erase(static_cast<int>(e.item));
        ++btpoint_changes_;
      }
    } else if ((tag & TAG_ATOM) != 0) {
      if (e.item == NO_ITEM || created.count(g) != 0) continue;
      const int atom = static_cast<int>(e.item);
      if (groups_[static_cast<std::size_t>(g)].atoms.erase(atom) != 0) {
        note_change(static_cast<std::size_t>(g), nullptr, atom, -1);
        unlink_atom(atom, g);
      }
      // Runs once per logged addition, because do_add_atom raises the symbol counts even for a
      // repeated atom.
      update_symbols(static_cast<std::size_t>(g), atom, false);
    } else {
      if (created.count(g) != 0) continue;
      auto* c = reinterpret_cast<const dpll::Clause*>(e.item);
      if (groups_[static_cast<std::size_t>(g)].clauses.erase(c) != 0) release_clause(c);
      ++clause_changes_;
    }
  }
  current_symbols_ = false;
}

void AtomClassifier::gc(bool drop_unreferenced_clauses) {
  // Open undo entries name clauses by raw address, which could dangle once a clause is released
  // here.
  if (!undo_.empty())
    throw error("the atom classifier cannot collect garbage while backtrack points are open");
  current_symbols_ = false;
  sets_dropped_ = true;
  if (!drop_unreferenced_clauses) return;
  for (Group& g : groups_) {
    std::vector<const dpll::Clause*> drop;
    // One reference left means this group is the last holder. The clauses are collected first
    // because erasing during the iteration could invalidate it.
    for (const dpll::Clause* c : g.clauses)
      if (c->ref_count() == 1) drop.push_back(c);
    for (const dpll::Clause* c : drop) {
      g.clauses.erase(c);
      release_clause(c);
    }
    clause_changes_ += drop.size();
  }
}

void AtomClassifier::debug_dump() {
  std::ostream& os = std::cout;
  os << "BEGIN CLASSIFIER DUMP\n"
     << "A INDICES: ";
  for (int g : a_groups_)
    os << g << " ";
  os << "\nGROUPS:\n";
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    // Sorted so that the dump does not depend on hash order.
    std::vector<int> atoms(groups_[g].atoms.begin(), groups_[g].atoms.end());
    std::sort(atoms.begin(), atoms.end());
    os << "#" << g << ": ";
    for (int a : atoms)
      os << a << " ";
    os << "\n";
  }
  os << "END CLASSIFIER DUMP" << std::endl;
}

} // namespace qrx::itp
