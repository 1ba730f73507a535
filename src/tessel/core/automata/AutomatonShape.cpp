// The operations that change the shape of an automaton and keep its
// language (or, for the reversal, mirror it): pruning of unreachable and of
// useless locations, reversal, the subset construction, minimisation by
// double reversal and reduction by simulation.
#include "tessel/core/automata/AutomatonOps.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/automata_label_creator.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/automata/labels/AutomataLabelCombinator.h"
#include "tessel/core/automata/utils/AutomataAlgoChooser.h"
#include "tessel/core/automata/utils/AutomataLocHash.h"
#include "tessel/core/automata/utils/AutomataLocSet.h"
#include "tessel/core/automata/utils/AutomataLocSetHash.h"
#include "tessel/core/automata/utils/AutomataSimRel.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <utility>
#include <vector>

// ---- pruning ------------------------------------------------------------

Automaton_ptr automaton_prune(AutomataManager_ptr manager, Automaton_ptr self) {
  ErrorMgr_ptr errors = automaton_errors(manager);
  Automaton_ptr r = Automaton_create_empty(manager);
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(r);
  AutomataLoc_ptr src_init = Automaton_get_unique_init_loc(self);
  // Seeding the table makes the new initial location stand for the source's, so transitions that
  // lead back to it end at init instead of at a second copy. Acceptance is set by hand on the next
  // line because this location is not made by the copy.
  AutomataLocHash_ptr table = AutomataLocHash_create();
  AutomataLocHash_insert(table, src_init, init);
  automaton_set_location_final(r, init, AutomataLoc_is_final(src_init));
  automaton_copy_reachable(r, table, self, src_init, errors);
  AutomataLocHash_destroy(table);
  return r;
}

namespace {

// The reachable locations of an automaton from which an accepting location
// can be reached, by id - 1: the reachable ones by a depth-first walk, which
// records the transitions it follows, then backwards over those from the
// reachable accepting locations (flat arrays: no allocation per location or
// transition).
std::vector<bool> useful_locations(Automaton_ptr self) {
  // Both arrays are indexed by id - 1, so the ids must run from 1 to the location count. If no
  // reachable location accepts, every entry stays false, the initial location's too.
  const int n = AbstractAutomaton_get_location_count(self);
  std::vector<bool> visited(n, false);
  std::vector<bool> useful(n, false);
  auto idx = [](AutomataLoc_ptr l) { return AutomataLoc_get_id(l) - 1; };
  std::vector<std::pair<int, int>> arcs; // (target, source) of the reachable transitions
  std::vector<int> finals;
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(self);
  std::vector<AutomataLoc_ptr> stack{init};
  visited[idx(init)] = true;
  while (!stack.empty()) {
    AutomataLoc_ptr s = stack.back();
    stack.pop_back();
    if (AutomataLoc_is_final(s)) finals.push_back(idx(s));
    for (Siter it = Slist_first(AutomataLoc_get_transitions(s)); !Siter_is_end(it);
         it = Siter_next(it)) {
      AutomataLoc_ptr e = AutomataTransition_get_end_location(
          static_cast<AutomataTransition_ptr>(Siter_element(it)));
      // The arc is recorded even when its target was already visited, because the backward walk
      // needs every way into a location. Marking at the push, not at the pop, puts a location on
      // the stack once, so its transitions are recorded once.
      arcs.emplace_back(idx(e), idx(s));
      if (!visited[idx(e)]) {
        visited[idx(e)] = true;
        stack.push_back(e);
      }
    }
  }
  // The sources of each target's transitions, target by target.
  std::vector<int> first(static_cast<std::size_t>(n) + 1, 0);
  // A counting sort of the arcs by target. With n = 3 and arcs (1,0), (2,0), (2,1) the counts give
  // first = 0 0 1 2 and the running sums 0 0 1 3, so the sources of target 2 lie at positions 1
  // and 2 and target 0 has none.
  for (const auto& [to, from] : arcs)
    ++first[static_cast<std::size_t>(to) + 1];
  for (int i = 0; i < n; ++i)
    first[static_cast<std::size_t>(i) + 1] += first[static_cast<std::size_t>(i)];
  std::vector<int> sources(arcs.size());
  // The write positions are a copy, since first must keep the bounds that the backward walk reads.
  std::vector<int> fill(first.begin(), first.end() - 1);
  for (const auto& [to, from] : arcs)
    sources[static_cast<std::size_t>(fill[static_cast<std::size_t>(to)]++)] = from;
  std::vector<int> todo;
  for (int f : finals)
    if (!useful[f]) {
      useful[f] = true;
      todo.push_back(f);
    }
  while (!todo.empty()) {
    const int l = todo.back();
    todo.pop_back();
    for (int k = first[static_cast<std::size_t>(l)]; k < first[static_cast<std::size_t>(l) + 1];
         ++k) {
      const int p = sources[static_cast<std::size_t>(k)];
      if (!useful[p]) {
        useful[p] = true;
        todo.push_back(p);
      }
    }
  }
  return useful;
}

} // namespace

// Counts without building anything. For an initial location 1 with transitions to 2 and to a dead
// end 3, where 2 accepts and loops on itself, the result is 3: location 2, and the transitions 1
// to 2 and 2 to 2. An automaton that accepts nothing gives 0.
long long automaton_useful_size(Automaton_ptr self) {
  const std::vector<bool> useful = useful_locations(self);
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(self);
  long long n = 0;
  for (Siter l = Slist_first(AbstractAutomaton_get_location_list(self)); !Siter_is_end(l);
       l = Siter_next(l)) {
    AutomataLoc_ptr s = static_cast<AutomataLoc_ptr>(Siter_element(l));
    if (!useful[AutomataLoc_get_id(s) - 1]) continue;
    // Only the location itself is left out of the count for the initial one; its transitions to
    // useful locations still count below.
    if (s != init) ++n;
    for (Siter it = Slist_first(AutomataLoc_get_transitions(s)); !Siter_is_end(it);
         it = Siter_next(it)) {
      AutomataLoc_ptr e = AutomataTransition_get_end_location(
          static_cast<AutomataTransition_ptr>(Siter_element(it)));
      if (useful[AutomataLoc_get_id(e) - 1]) ++n;
    }
  }
  return n;
}

// Copies the useful part into a new automaton and leaves self as it was. When the manager keeps
// automata complete, the letters that only led to dropped locations go to a fresh sink, which
// takes the place of the dead parts.
Automaton_ptr automaton_prune_non_accepting_paths(AutomataManager_ptr manager, Automaton_ptr self) {
  ErrorMgr_ptr errors = automaton_errors(manager);
  const std::vector<bool> useful = useful_locations(self);
  const bool complete = AutomataManager_is_keep_complete(manager);
  const int kind = self->label_type;
  BddEnc_ptr enc = AutomataManager_get_bdd_enc(manager);
  ExprMgr_ptr exprs = TesselEnv_exprs(EnvObject_get_environment(ENV_OBJECT(manager)));

  Automaton_ptr r = Automaton_create_empty(manager);
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(r);
  AutomataLoc_ptr src_init = Automaton_get_unique_init_loc(self);
  automaton_set_location_final(r, init, AutomataLoc_is_final(src_init));
  r->automaton_type = self->automaton_type;
  AutomataLoc_ptr sink = nullptr;
  if (complete) {
    r->is_complete = self->is_complete;
    // The sink must exist before the first target is copied: the image of a target looks at
    // whether r has a sink to decide where the source's sink goes.
    sink = automaton_new_sink(manager, r);
  } else {
    r->is_complete = false;
  }
  AutomataLocHash_ptr table = AutomataLocHash_create();
  AutomataLocHash_insert(table, src_init, init);
  // If the initial location is not useful then no location is, since each useful one is reachable
  // from it, and there is nothing to copy.
  if (useful[AutomataLoc_get_id(src_init) - 1]) {
    std::vector<AutomataLoc_ptr> stack{src_init};
    while (!stack.empty()) {
      AutomataLoc_ptr q = stack.back();
      stack.pop_back();
      // The image is always found: the initial pair was inserted above, and other locations get on
      // the stack only when their image is made.
      AutomataLoc_ptr img = AutomataLocHash_find(table, q);
      // The union of the labels kept for q, starting from false so that a location with no kept
      // transition leaves every letter to the sink. It is built only in complete mode and stays
      // null otherwise.
      AutomataLabel_ptr covered =
          complete ? automata_create_label_from_expr(kind, enc, ExprMgr_false(exprs)) : nullptr;
      for (Siter it = Slist_first(AutomataLoc_get_transitions(q)); !Siter_is_end(it);
           it = Siter_next(it)) {
        AutomataTransition_ptr t = static_cast<AutomataTransition_ptr>(Siter_element(it));
        AutomataLoc_ptr e = AutomataTransition_get_end_location(t);
        if (!useful[AutomataLoc_get_id(e) - 1]) continue;
        AutomataLoc_ptr target = automaton_image_of_target(r, table, self, e, stack);
        AutomataLoc_create_transition(img, target,
                                      AutomataLabel_copy(AutomataTransition_get_label(t)), errors);
        if (complete) {
          // The union is a new label, so the previous one is destroyed at each step. The labels of
          // the source are only read.
          AutomataLabel_ptr wider = AutomataLabel_union(covered, AutomataTransition_get_label(t));
          AutomataLabel_destroy(covered);
          covered = wider;
        }
      }
      if (complete) {
        // The letters no kept transition takes. If q goes to a useful location on a and to a dead
        // one on !a, covered is a and the rest !a goes to the sink. The label is handed to that
        // transition, or destroyed here when no letter satisfies it.
        AutomataLabel_ptr rest = AutomataLabel_complement(covered);
        if (AutomataLabel_is_sat(rest))
          AutomataLoc_create_transition(img, sink, rest, errors);
        else
          AutomataLabel_destroy(rest);
        AutomataLabel_destroy(covered);
      }
    }
  }
  AutomataLocHash_destroy(table);
  return r;
}

// ---- reversal -----------------------------------------------------------

Automaton_ptr automaton_reverse(AutomataManager_ptr manager, Automaton_ptr self) {
  // Turns each transition around, from the image of its end to the image of its start. As there
  // may be several accepting locations but only one initial one, init is a new location that
  // copies the reversed transitions leaving accepting ones. For 1 -a-> 2 -b-> 3 with 3 accepting,
  // init goes on b to the image of 2, and from there on a to last, so "ab" becomes "ba".
  ErrorMgr_ptr errors = automaton_errors(manager);
  Automaton_ptr r = Automaton_create_empty(manager);
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(r);
  AutomataLoc_ptr src_init = Automaton_get_unique_init_loc(self);
  AutomataLoc_ptr src_sink = AbstractAutomaton_get_sink_location(self);
  // The empty word is its own reversal, so init accepts exactly when the source's initial location
  // does.
  automaton_set_location_final(r, init, AutomataLoc_is_final(src_init));
  // The image of the source's initial location: where every reversed word
  // ends.
  AutomataLoc_ptr last = r->create_loc_from_manager(manager);
  AutomataLoc_set_final(last, true);
  AbstractAutomaton_add_location(r, last);
  AutomataLocHash_ptr table = AutomataLocHash_create();
  AutomataLocHash_insert(table, src_init, last);
  std::vector<AutomataLoc_ptr> stack{src_init};
  while (!stack.empty()) {
    AutomataLoc_ptr q = stack.back();
    stack.pop_back();
    AutomataLoc_ptr c = AutomataLocHash_find(table, q);
    for (Siter it = Slist_first(AutomataLoc_get_transitions(q)); !Siter_is_end(it);
         it = Siter_next(it)) {
      AutomataTransition_ptr t = static_cast<AutomataTransition_ptr>(Siter_element(it));
      AutomataLoc_ptr e = AutomataTransition_get_end_location(t);
      AutomataLabel_ptr label = AutomataTransition_get_label(t);
      AutomataLoc_ptr d = AutomataLocHash_find(table, e);
      if (d == nullptr) {
        d = automaton_get_or_copy_location(r, table, src_sink, e);
        stack.push_back(e);
      }
      AutomataLoc_create_transition(d, c, AutomataLabel_copy(label), errors);
      // A reversed word may start at any accepting location, so init gets the same step as d. The
      // images of accepting locations then lose their acceptance, because a reversed word ends
      // only where the source's words began; last keeps it even when the source's initial location
      // accepts.
      if (AutomataLoc_is_final(e)) {
        AutomataLoc_create_transition(init, c, AutomataLabel_copy(label), errors);
        if (d != last) automaton_set_location_final(r, d, false);
      }
    }
  }
  AutomataLocHash_destroy(table);
  // The image of an accepting location may be entered by no transition, its steps having been
  // repeated on init, as that of 3 in the example above. Pruning removes such leftovers, which the
  // determinisation in automaton_minimize would otherwise carry along.
  Automaton_ptr pruned = automaton_prune(manager, r);
  Automaton_destroy(r);
  return pruned;
}

// ---- subset construction ------------------------------------------------

namespace {

// The state of one subset construction: the result, the location of each subset met so far, and
// the subsets whose transitions are still to be made. The sets on the stack belong to the walk,
// which destroys each after expanding it.
struct Subsets {
  Automaton_ptr r;
  AutomataLocSetHash_ptr table;
  std::vector<std::pair<AutomataLocSet_ptr, AutomataLoc_ptr>> stack;
};

// The location of a subset, made (and queued) when it is new; the subset is
// taken over.
AutomataLoc_ptr subset_location(Subsets& s, AutomataLocSet_ptr y) {
  // The empty subset is recognised by the result's sink and not by the table. The first empty
  // subset makes that sink, and later ones are led to it.
  AutomataLoc_ptr sink = AbstractAutomaton_get_sink_location(s.r);
  const bool empty = AutomataLocSet_is_empty(y);
  AutomataLoc_ptr found = nullptr;
  if (empty && sink != nullptr)
    found = sink;
  else if (!empty)
    found = AutomataLocSetHash_find(s.table, y);
  if (found != nullptr) {
    // A known subset was queued when it was made, so the duplicate is destroyed here and the
    // caller must not use y again.
    AutomataLocSet_destroy(y);
    return found;
  }
  AutomataLoc_ptr z = AutomataLoc_create(s.r->label_type, s.r->keep_support_set);
  Set_t members = AutomataLocSet_get_set(y);
  // One accepting member is enough for the subset to accept: some run of the source then ends in
  // an accepting location. The empty subset has no member and does not accept.
  for (Set_Iterator_t it = Set_GetFirstIter(members); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (AutomataLoc_is_final(AutomataLocSet_get_member(y, it))) {
      AutomataLoc_set_final(z, true);
      break;
    }
  AbstractAutomaton_add_location(s.r, z);
  if (empty) AbstractAutomaton_set_sink_location(s.r, z);
  // The subset is registered before its transitions are made, so a path that leads back to it
  // finds z instead of starting the construction over.
  AutomataLocSetHash_insert(s.table, y, z);
  s.stack.emplace_back(y, z);
  return z;
}

} // namespace

// Follows all runs of self at once: a location of the result stands for the set of source
// locations that a word can reach. The algorithm is chosen anew for each subset, so one result can
// mix both ways of making transitions. The number of subsets can grow exponentially with the
// locations of self.
Automaton_ptr automaton_determinize(AutomataManager_ptr manager, Automaton_ptr self) {
  ErrorMgr_ptr errors = automaton_errors(manager);
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(manager));
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  BddEnc_ptr enc = AutomataManager_get_bdd_enc(manager);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);

  Subsets s;
  s.r = Automaton_create_empty(manager);
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(s.r);
  AutomataLoc_ptr src_init = Automaton_get_unique_init_loc(self);
  automaton_set_location_final(s.r, init, AutomataLoc_is_final(src_init));
  s.table = AutomataLocSetHash_create(AutomataManager_get_bool_enc(manager),
                                      AbstractAutomaton_get_location_count(self));
  AutomataLocSet_ptr x0 = AutomataLocSet_create(env);
  AutomataLocSet_add_element(x0, src_init);
  AutomataLocSetHash_insert(s.table, x0, init);
  s.stack.emplace_back(x0, init);
  const int kind = s.r->label_type;

  while (!s.stack.empty()) {
    auto [x, xloc] = s.stack.back();
    s.stack.pop_back();
    AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
    const int algo = AutomataAlgoChooser_choose_from_location_set(chooser, manager, x);
    Set_t members = AutomataLocSet_get_set(x);
    if (algo == AUTOMATA_ALGORITHM_LABELS) {
      // Gathers (label, end) pairs over the transitions of all members and has the combinator turn
      // them into cells, each a label with the set of locations it leads to. The pairs are nodes
      // made here and freed here; the labels and locations they point to still belong to self.
      Set_t pairs = Set_MakeEmpty();
      for (Set_Iterator_t it = Set_GetFirstIter(members); !Set_IsEndIter(it);
           it = Set_GetNextIter(it))
        for (Siter t = Slist_first(AutomataLoc_get_transitions(AutomataLocSet_get_member(x, it)));
             !Siter_is_end(t); t = Siter_next(t)) {
          AutomataTransition_ptr tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
          pairs = Set_AddMember(
              pairs, NodeMgr_new_node(nodes, CONS, NODE_PTR(AutomataTransition_get_label(tr)),
                                      NODE_PTR(AutomataTransition_get_end_location(tr))));
        }
      AutomataLabelCombinator_ptr comb = automata_create_combinator(kind, enc);
      Set_t cells = AutomataLabelCombinator_combine(comb, pairs);
      // With no cell there is nowhere to go, so every letter leads to the empty subset. When the
      // sink itself is expanded this way, the lookup returns the sink and the transition becomes
      // its self-loop on true.
      if (Set_IsEmpty(cells)) {
        AutomataLoc_ptr z = subset_location(s, AutomataLocSet_create(env));
        AutomataLoc_create_transition(
            xloc, z, automata_create_label_from_expr(kind, enc, ExprMgr_true(exprs)), errors);
      }
      for (Set_Iterator_t it = Set_GetFirstIter(cells); !Set_IsEndIter(it);
           it = Set_GetNextIter(it)) {
        node_ptr cell = Set_GetMember(cells, it);
        AutomataLabel_ptr label = reinterpret_cast<AutomataLabel_ptr>(car(cell));
        // Each part of a cell has its own end: the set is taken over by subset_location, the label
        // is copied for the transition and then destroyed, and the node is freed last, after both
        // were read from it.
        AutomataLoc_ptr z = subset_location(s, reinterpret_cast<AutomataLocSet_ptr>(cdr(cell)));
        AutomataLoc_create_transition(xloc, z, AutomataLabel_copy(label), errors);
        AutomataLabel_destroy(label);
        NodeMgr_free_node(nodes, cell);
      }
      Set_ReleaseSet(cells);
      for (Set_Iterator_t it = Set_GetFirstIter(pairs); !Set_IsEndIter(it);
           it = Set_GetNextIter(it))
        NodeMgr_free_node(nodes, Set_GetMember(pairs, it));
      Set_ReleaseSet(pairs);
      AutomataLabelCombinator_destroy(comb);
    } else if (algo == AUTOMATA_ALGORITHM_ALPHABET) {
      Set_t alphabet =
          AutomataManager_get_alphabet(manager, AutomataAlgoChooser_get_last_support(chooser));
      for (Set_Iterator_t l = Set_GetFirstIter(alphabet); !Set_IsEndIter(l);
           l = Set_GetNextIter(l)) {
        node_ptr letter = Set_GetMember(alphabet, l);
        // The ends of all members' transitions that the letter satisfies. With members 1 and 2,
        // transitions 1 -a-> 3 and 2 -true-> 2, letter a gives {2, 3} and letter !a gives {2}. A
        // letter that nothing takes gives the empty set, and so a transition to the sink.
        AutomataLocSet_ptr y = AutomataLocSet_create(env);
        for (Set_Iterator_t it = Set_GetFirstIter(members); !Set_IsEndIter(it);
             it = Set_GetNextIter(it))
          for (Siter t = Slist_first(AutomataLoc_get_transitions(AutomataLocSet_get_member(x, it)));
               !Siter_is_end(t); t = Siter_next(t)) {
            AutomataTransition_ptr tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
            if (AutomataLabel_is_model(AutomataTransition_get_label(tr), letter))
              AutomataLocSet_add_element(y, AutomataTransition_get_end_location(tr));
          }
        AutomataLoc_ptr z = subset_location(s, y);
        AutomataLoc_create_transition(xloc, z, automata_create_label_from_expr(kind, enc, letter),
                                      errors);
      }
      Set_ReleaseSet(alphabet);
      // Each letter has been given one transition and none was left out, which is what these two
      // marks say about the location.
      AutomataLoc_set_type(xloc, AUTOMATA_TYPE_DETERMINISTIC);
      AutomataLoc_set_is_complete(xloc, true);
    } else {
      automata_error_unknown_algorithm_type(errors, algo);
    }
    AutomataAlgoChooser_destroy(chooser);
    AutomataLocSet_destroy(x);
  }
  AutomataLocSetHash_destroy(s.table);
  return s.r;
}

// ---- minimisation and reduction -----------------------------------------

namespace {
Automaton_ptr reduce_by_simulation(AutomataManager_ptr manager, Automaton_ptr self);
} // namespace

// Together with this first reversal the loop makes reverse, determinize, reverse, determinize.
// Determinizing the reversal of a deterministic automaton whose locations are all reachable yields
// the minimal one (Brzozowski's construction). Every intermediate automaton is destroyed once its
// successor exists; self is only read.
Automaton_ptr automaton_minimize(AutomataManager_ptr manager, Automaton_ptr self) {
  Automaton_ptr a = automaton_reverse(manager, self);
  for (int step = 0; step < 3; ++step) {
    Automaton_ptr b =
        step % 2 == 0 ? automaton_determinize(manager, a) : automaton_reverse(manager, a);
    Automaton_destroy(a);
    a = b;
  }
  // The reversal starts from a new initial location, so the subset of that
  // location alone can duplicate the subset of its successors' sources,
  // which the last determinisation reaches as well: the two have the same
  // successors and acceptance, and one simulation pass merges them.
  Automaton_ptr minimal = reduce_by_simulation(manager, a);
  Automaton_destroy(a);
  return minimal;
}

namespace {

// The simulation relation being built: its representatives kept by the
// relation record, its membership also as rows of bits (by location id - 1),
// so that the reduction's many membership tests are word lookups.
class SimulationPairs {
public:
  // A row takes one word per 64 locations, rounded up: 70 locations need 2 words each, 140 in all.
  // The table grows with the square of n; for 2048 locations it holds 65536 words. The
  // initialisers rely on words_ being declared before bits_.
  explicit SimulationPairs(int n)
      : rel_(AutomataSimRel_create(n)), words_((static_cast<size_t>(n > 0 ? n : 0) + 63) / 64),
        bits_(static_cast<size_t>(n > 0 ? n : 0) * words_, 0),
        simulating_(static_cast<size_t>(n > 0 ? n : 0)) {}
  // The destructor frees the relation record, so a copy would free it twice.
  SimulationPairs(const SimulationPairs&) = delete;
  SimulationPairs& operator=(const SimulationPairs&) = delete;
  ~SimulationPairs() { AutomataSimRel_destroy(rel_); }
  AutomataSimRel_ptr record() const { return rel_; }
  // By location id - 1.
  bool has(size_t q, size_t r) const {
    // Row q, bit r: with 2 words a row, q = 3 and r = 70 read bit 6 of word 7. The indices are not
    // checked and must be below n.
    return ((bits_[q * words_ + r / 64] >> (r % 64)) & 1u) != 0;
  }
  // The q with (q, r) in the relation, in the order they came.
  const std::vector<size_t>& simulating(size_t r) const { return simulating_[r]; }
  // New pairs must come through here or the list version below, so that the record, the bits and
  // the simulating lists stay in step; the quotient reads the record while the tests read the
  // other two.
  void insert(AutomataLoc_ptr q, AutomataLoc_ptr r) {
    AutomataSimRel_insert(rel_, q, r);
    mark(q, r);
  }
  void insert_bisimilar_list(Slist_ptr locations, AutomataLoc_ptr representative) {
    AutomataSimRel_insert_bisimilar_list(rel_, locations, representative);
    // Bisimilar locations simulate each other in both directions, so every ordered pair is marked,
    // each location with itself included: a list of 3 gives 9 pairs.
    for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i))
      for (Siter j = Slist_first(locations); !Siter_is_end(j); j = Siter_next(j))
        mark(static_cast<AutomataLoc_ptr>(Siter_element(i)),
             static_cast<AutomataLoc_ptr>(Siter_element(j)));
  }

private:
  static size_t index(AutomataLoc_ptr l) { return static_cast<size_t>(AutomataLoc_get_id(l) - 1); }
  void mark(AutomataLoc_ptr q, AutomataLoc_ptr r) {
    const size_t i = index(q), j = index(r);
    // A repeated pair is dropped, so simulating_[j] lists a location once and its size is the true
    // number of locations that simulate j.
    if (has(i, j)) return;
    bits_[i * words_ + j / 64] |= std::uint64_t{1} << (j % 64);
    simulating_[j].push_back(i);
  }
  AutomataSimRel_ptr rel_;
  size_t words_;
  std::vector<std::uint64_t> bits_;
  std::vector<std::vector<size_t>> simulating_;
};

// The transitions of each location as arrays (by location id - 1): where
// each goes and its label, read once instead of through the lists at every
// test.
struct TransitionArrays {
  // The labels are borrowed from the automaton, which must outlive these arrays. The members are
  // initialised in the order of their declaration, and final, words and preds take their sizes
  // from out, so out has to stay first.
  explicit TransitionArrays(Slist_ptr locs, int n)
      : out(static_cast<size_t>(n > 0 ? n : 0)), final(out.size()), words((out.size() + 63) / 64),
        preds(out.size() * words, 0) {
    for (Siter it = Slist_first(locs); !Siter_is_end(it); it = Siter_next(it)) {
      AutomataLoc_ptr l = static_cast<AutomataLoc_ptr>(Siter_element(it));
      final[static_cast<size_t>(AutomataLoc_get_id(l) - 1)] = AutomataLoc_is_final(l) ? 1 : 0;
      std::vector<Step>& steps = out[static_cast<size_t>(AutomataLoc_get_id(l) - 1)];
      for (Siter t = Slist_first(AutomataLoc_get_transitions(l)); !Siter_is_end(t);
           t = Siter_next(t)) {
        AutomataTransition_ptr tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
        AutomataLabel_ptr label = AutomataTransition_get_label(tr);
        steps.push_back(
            {static_cast<size_t>(AutomataLoc_get_id(AutomataTransition_get_end_location(tr)) - 1),
             label, AutomataLabel_is_true(label)});
        const size_t from = static_cast<size_t>(AutomataLoc_get_id(l) - 1);
        preds[steps.back().end * words + from / 64] |= std::uint64_t{1} << (from % 64);
      }
    }
  }
  struct Step {
    size_t end;
    AutomataLabel_ptr label;
    bool isTrue;
  };
  std::vector<std::vector<Step>> out;
  std::vector<char> final;
  size_t words;                     // of a row of locations
  std::vector<std::uint64_t> preds; // by location: the sources of its entering transitions
};

// The locations that may simulate x by the relation so far: y simulates x
// only if every transition of x is matched by one of y to a location that
// simulates its end, so y has a transition into the locations simulating
// that end. Ends with many simulating locations, and x itself (whose
// simulating locations grow while x is tested), are not used; only a
// location outside the set is known not to simulate x.
void candidates(const SimulationPairs& rel, const TransitionArrays& steps, size_t x,
                std::vector<std::uint64_t>& out, std::vector<std::uint64_t>& into) {
  // Bounds the work per end, since the rows of all its simulating locations are joined. Skipping
  // an end only leaves more candidates for simulates to refuse.
  constexpr size_t kFewSimulating = 64;
  const size_t w = steps.words;
  // Starts with every location allowed, bits past the last location included; the caller looks
  // only at bits of real locations. If x has no transitions, nothing is ruled out.
  out.assign(w, ~std::uint64_t{0});
  size_t last = x;
  for (const TransitionArrays::Step& tx : steps.out[x]) {
    // Comparing with last skips only a run of transitions to the same end; a repeat further on
    // costs time but changes nothing, as the same row is intersected again.
    if (tx.end == x || tx.end == last || rel.simulating(tx.end).size() > kFewSimulating) continue;
    last = tx.end;
    into.assign(w, 0);
    // If the end is simulated by 2 and 5, where 2 is entered from 1 and 3, and 5 from 4, then only
    // 1, 3 and 4 remain possible for this transition.
    for (size_t z : rel.simulating(tx.end))
      for (size_t k = 0; k < w; ++k)
        into[k] |= steps.preds[z * w + k];
    for (size_t k = 0; k < w; ++k)
      out[k] &= into[k];
  }
}

// Whether y simulates x on the relation built so far (locations by id - 1).
bool simulates(const SimulationPairs& rel, const TransitionArrays& steps, size_t y, size_t x) {
  // Where x can stop and accept, y must be able to as well. The converse is not asked: an
  // accepting y may simulate an x that does not accept.
  if (steps.final[x] && !steps.final[y]) return false;
  const auto& xs = steps.out[x];
  const auto& ys = steps.out[y];
  if (xs.empty()) return true;
  if (ys.empty()) return false;
  for (const TransitionArrays::Step& tx : xs) {
    // The labels of y's matching transitions: the first one as it is, their
    // union (made) once there are two.
    AutomataLabel_ptr first = nullptr;
    AutomataLabel_ptr cover = nullptr;
    bool covered = false;
    // One transition of x may need several of y. If x goes on true to e, and y on a and on !a to
    // e, neither of y's labels covers true alone but their union does.
    for (const TransitionArrays::Step& ty : ys) {
      if (!rel.has(ty.end, tx.end)) continue;
      if (ty.isTrue) {
        covered = true;
        break;
      }
      if (first == nullptr) {
        first = ty.label;
        continue;
      }
      // first is borrowed from the automaton and never destroyed, while cover is made here and
      // owned; each wider union replaces the previous one. An early break on a true label can
      // leave a cover behind, which is destroyed after the loop.
      AutomataLabel_ptr wider = AutomataLabel_union(cover != nullptr ? cover : first, ty.label);
      if (cover != nullptr) AutomataLabel_destroy(cover);
      cover = wider;
    }
    // Without any matching transition first is still null and covered false, so y is refused.
    if (!covered && first != nullptr)
      covered = AutomataLabel_is_contained(tx.label, cover != nullptr ? cover : first);
    if (cover != nullptr) AutomataLabel_destroy(cover);
    if (!covered) return false;
  }
  return true;
}

Automaton_ptr reduce_by_simulation(AutomataManager_ptr manager, Automaton_ptr self) {
  ErrorMgr_ptr errors = automaton_errors(manager);
  const int n = AbstractAutomaton_get_location_count(self);
  SimulationPairs pairs(n);
  AutomataSimRel_ptr rel = pairs.record();
  Slist_ptr locs = AbstractAutomaton_get_location_list(self);
  const TransitionArrays steps(locs, n);

  Slist_ptr accepting_ends = Slist_create();
  Slist_ptr other_ends = Slist_create();
  for (Siter it = Slist_first(locs); !Siter_is_end(it); it = Siter_next(it)) {
    AutomataLoc_ptr l = static_cast<AutomataLoc_ptr>(Siter_element(it));
    // The relation starts with pairs that hold without a test. A location with transitions
    // simulates itself; those without any accept either just the empty word or nothing, so each of
    // these two kinds forms one bisimilar group.
    if (AutomataLoc_get_transitions_count(l) > 0)
      pairs.insert(l, l);
    else
      Slist_push(AutomataLoc_is_final(l) ? accepting_ends : other_ends, l);
  }
  for (Slist_ptr ends : {accepting_ends, other_ends}) {
    if (Slist_is_empty(ends)) continue;
    AutomataLoc_ptr rep = nullptr;
    for (Siter it = Slist_first(ends); !Siter_is_end(it); it = Siter_next(it)) {
      AutomataLoc_ptr l = static_cast<AutomataLoc_ptr>(Siter_element(it));
      // Taking the lowest id makes the choice independent of the order of the list.
      if (rep == nullptr || AutomataLoc_get_id(l) < AutomataLoc_get_id(rep)) rep = l;
    }
    pairs.insert_bisimilar_list(ends, rep);
  }
  Slist_destroy(accepting_ends);
  Slist_destroy(other_ends);

  std::vector<AutomataLoc_ptr> all;
  std::vector<size_t> at;
  for (Siter it = Slist_first(locs); !Siter_is_end(it); it = Siter_next(it)) {
    all.push_back(static_cast<AutomataLoc_ptr>(Siter_element(it)));
    at.push_back(static_cast<size_t>(AutomataLoc_get_id(all.back()) - 1));
  }
  std::vector<std::uint64_t> maySimulate, scratch;
  // One pass, in which a pair is accepted on the strength of pairs already present and never
  // withdrawn, so pairs found early help later tests. With 1 -a-> 3, 2 -a-> 3 and an accepting 3,
  // the pair (3, 3) lets 2 simulate 1 and then 1 simulate 2. A refused pair is not tried again.
  for (size_t i = 0; i < all.size(); ++i) {
    candidates(pairs, steps, at[i], maySimulate, scratch);
    for (size_t j = 0; j < all.size(); ++j)
      if (((maySimulate[at[j] / 64] >> (at[j] % 64)) & 1u) != 0 && !pairs.has(at[j], at[i]) &&
          simulates(pairs, steps, at[j], at[i]))
        pairs.insert(all[j], all[i]);
  }

  // The quotient over the representatives.
  Automaton_ptr r = Automaton_create_empty(manager);
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(r);
  AutomataLoc_ptr init_rep =
      AutomataSimRel_get_representative(rel, Automaton_get_unique_init_loc(self));
  AutomataLoc_ptr src_sink = AbstractAutomaton_get_sink_location(self);
  AutomataLocHash_ptr table = AutomataLocHash_create();
  // The representative of the initial location is mapped to r's own initial location, so the class
  // it stands for is not copied a second time.
  AutomataLocHash_insert(table, init_rep, init);
  automaton_set_location_final(r, init, AutomataLoc_is_final(init_rep));
  Set_t reps = AutomataSimRel_get_all_rep(rel);
  for (Set_Iterator_t it = Set_GetFirstIter(reps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    AutomataLoc_ptr m = reinterpret_cast<AutomataLoc_ptr>(Set_GetMember(reps, it));
    AutomataLoc_ptr loc = automaton_get_or_copy_location(r, table, src_sink, m);
    for (Siter t = Slist_first(AutomataLoc_get_transitions(m)); !Siter_is_end(t);
         t = Siter_next(t)) {
      AutomataTransition_ptr tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
      AutomataLoc_ptr c =
          AutomataSimRel_get_representative(rel, AutomataTransition_get_end_location(tr));
      // The stack is not needed here: the outer loop visits every representative anyway, and makes
      // its transitions whether its image was made here first or not.
      std::vector<AutomataLoc_ptr> ignored;
      AutomataLoc_ptr target = automaton_image_of_target(r, table, self, c, ignored);
      AutomataLoc_create_transition(loc, target,
                                    AutomataLabel_copy(AutomataTransition_get_label(tr)), errors);
    }
    // Ends that were distinct in self may now share a representative: a to 2 and b to 3 both lead
    // to one target when 2 and 3 are in one class. The duplicates can be merged only after all
    // transitions of the location are in place.
    AutomataLoc_merge_duplicates(loc);
  }
  AutomataLocHash_destroy(table);
  Set_ReleaseSet(reps);
  return r;
}

} // namespace

// Returns a new automaton and leaves self to the caller, who destroys it when it is no longer
// needed, as the SERE translation does. The manager's setting picks the method: the first goes
// through determinisation and may grow on the way, the second only merges locations.
Automaton_ptr automaton_nfa_reduction(AutomataManager_ptr manager, Automaton_ptr self) {
  const int algo = AutomataManager_get_reduction_algo_type(manager);
  if (algo == AUTOMATA_REDUCTION_REVERSE_DETERMINIZE) return automaton_minimize(manager, self);
  if (algo == AUTOMATA_REDUCTION_SIMULATION) return reduce_by_simulation(manager, self);
  automata_error_unknown_reduction_algo_type(automaton_errors(manager), algo);
}
