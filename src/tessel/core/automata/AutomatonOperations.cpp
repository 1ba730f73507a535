// The language operations of automata: union, intersection, the PSL
// conjunction, concatenation and its repetition, the Kleene plus and star,
// fusion, complement, difference, containment, equality and emptiness.
// Each builds a new automaton and leaves its operands as they were.
#include "tessel/core/automata/AutomatonOps.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/automata_label_creator.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/automata/utils/AutomataAlgoChooser.h"
#include "tessel/core/automata/utils/AutomataLocHash.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <tuple>
#include <unordered_map>
#include <vector>

// ---- helpers ------------------------------------------------------------

ErrorMgr_ptr automaton_errors(AutomataManager_ptr manager) {
  return TesselEnv_errors(EnvObject_get_environment(ENV_OBJECT(manager)));
}

// Builds a location whose only transition is a self-loop labelled true, so a run that enters it
// stays there on every letter. The location is not added to r here: a caller that keeps it must
// register it, as automaton_new_sink does.
AutomataLoc_ptr automaton_sink_candidate(AutomataManager_ptr manager, Automaton_ptr r) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(manager));
  AutomataLoc_ptr sink = r->create_loc_from_manager(manager);
  AutomataLoc_create_transition(
      sink, sink,
      automata_create_label_from_expr(r->label_type, AutomataManager_get_bdd_enc(manager),
                                      ExprMgr_true(TesselEnv_exprs(env))),
      TesselEnv_errors(env));
  return sink;
}

// Turns a candidate into r's sink. Both registrations are needed: the sink pointer lets the
// products and sequences recognise the location by comparison, and the location list is what
// whole-automaton walks such as the one in automaton_complement go through.
AutomataLoc_ptr automaton_new_sink(AutomataManager_ptr manager, Automaton_ptr r) {
  AutomataLoc_ptr sink = automaton_sink_candidate(manager, r);
  AbstractAutomaton_set_sink_location(r, sink);
  AbstractAutomaton_add_location(r, sink);
  return sink;
}

// Gives the image in r of e, a location of source. The first time e is met, its image is made and
// e is pushed on the stack; later calls only return the image, so a caller's loop handles each
// location once and cycles end.
AutomataLoc_ptr automaton_image_of_target(Automaton_ptr r, AutomataLocHash_ptr table,
                                          Automaton_ptr source, AutomataLoc_ptr e,
                                          std::vector<AutomataLoc_ptr>& stack) {
  AutomataLoc_ptr img = AutomataLocHash_find(table, e);
  if (img != nullptr) return img;
  img = automaton_get_or_copy_location(r, table, AbstractAutomaton_get_sink_location(source), e);
  AutomataLoc_set_type(img, AutomataLoc_get_type(e));
  AutomataLoc_set_is_complete(img, AutomataLoc_is_complete(e));
  // The source location is queued, not its image. The caller pops it, finds the image again
  // through the table and copies the transitions then.
  stack.push_back(e);
  return img;
}

namespace {

AutomataLoc_ptr init_of(Automaton_ptr a) {
  return Automaton_get_unique_init_loc(a);
}

// Calls f on each outgoing transition in list order. There is no early stop: a return inside the
// callback skips just that one transition. The callback must not change the list of loc itself;
// callers here add transitions to locations of the result instead.
template <typename F> void for_each_transition(AutomataLoc_ptr loc, F&& f) {
  for (Siter it = Slist_first(AutomataLoc_get_transitions(loc)); !Siter_is_end(it);
       it = Siter_next(it))
    f(static_cast<AutomataTransition_ptr>(Siter_element(it)));
}

// The type and completeness of the result of a binary operation.
void binary_heading(AutomataManager_ptr manager, Automaton_ptr r, Automaton_ptr a,
                    Automaton_ptr b) {
  // The manager's setting decides which one of the two fields is written; the other keeps the
  // value r was created with. When types are kept, one non-deterministic operand is enough to mark
  // the result non-deterministic.
  if (AutomataManager_is_keep_automaton_type(manager)) {
    const bool nondet = a->automaton_type == AUTOMATA_TYPE_NON_DETERMINISTIC ||
                        b->automaton_type == AUTOMATA_TYPE_NON_DETERMINISTIC;
    r->automaton_type = nondet ? AUTOMATA_TYPE_NON_DETERMINISTIC : AUTOMATA_TYPE_DETERMINISTIC;
  } else {
    r->is_complete = a->is_complete && b->is_complete;
  }
}

// A new label of r's kind made from a letter.
AutomataLabel_ptr letter_label(AutomataManager_ptr manager, Automaton_ptr r, node_ptr letter) {
  // Each call makes a fresh label, so every transition built from the same letter gets its own.
  return automata_create_label_from_expr(r->label_type, AutomataManager_get_bdd_enc(manager),
                                         letter);
}

// The outgoing transitions of a location that has none yet, one per target,
// so that operations that reach one target along several ways make no
// parallel transitions.
class MergedTransitions {
public:
  MergedTransitions(AutomataLoc_ptr from, ErrorMgr_ptr errors) : from_(from), errors_(errors) {}

  // Adds from -> to with the label (taken over), or widens the label of the
  // transition from -> to added before.
  void add(AutomataLoc_ptr to, AutomataLabel_ptr label) {
    // A reference into the list or map, so the assignment below records the new transition for the
    // next call with this target. It is used up before of() runs again, since growing the list
    // could move its entries.
    AutomataTransition_ptr& made = of(to);
    if (made == nullptr) {
      made = AutomataLoc_create_transition(from_, to, label, errors_);
      return;
    }
    // The old label has to be fetched before it is replaced, and destroyed only after the union
    // has been computed from it. The passed label is destroyed too, as it was handed over. Adding
    // p and then q for one target leaves a single transition labelled with p or q.
    AutomataLabel_ptr prev = AutomataTransition_get_label(made);
    AutomataTransition_set_label(made, AutomataLabel_union(prev, label));
    AutomataLabel_destroy(prev);
    AutomataLabel_destroy(label);
  }

private:
  // The transition to the target (null when none yet): a location has few
  // targets, searched in a list, past kListed in a map.
  AutomataTransition_ptr& of(AutomataLoc_ptr to) {
    // An empty map means the list is still in use. Once the map has entries, the list is no longer
    // consulted, so the two can't disagree.
    if (by_target_.empty()) {
      for (auto& [t, made] : listed_)
        if (t == to) return made;
      // The first 16 distinct targets go in the list. The 17th finds it full, the 16 entries are
      // copied to the map, and the lookup below adds the new target there.
      if (listed_.size() < kListed) return listed_.emplace_back(to, nullptr).second;
      for (const auto& [t, made] : listed_)
        by_target_.emplace(t, made);
    }
    // An existing entry is left untouched; a new one starts as null, which add() reads as no
    // transition yet.
    return by_target_.try_emplace(to, nullptr).first->second;
  }
  static constexpr std::size_t kListed = 16;
  AutomataLoc_ptr from_;
  ErrorMgr_ptr errors_;
  std::vector<std::pair<AutomataLoc_ptr, AutomataTransition_ptr>> listed_;
  std::unordered_map<AutomataLoc_ptr, AutomataTransition_ptr> by_target_; // its one transition
};

// The locations of a product by the pair of their operands' locations
// (ids from 1 to the location count of each), in one array when the pairs
// are few enough, else in a hash map.
class LocationPairs {
public:
  // The counts are held as long long, so their product is computed in 64 bits. With 1024 locations
  // on each side there are exactly 2^20 pairs and the array is used; 1024 by 1025 goes to the map.
  LocationPairs(Automaton_ptr a, Automaton_ptr b)
      : rows_(AbstractAutomaton_get_location_count(a)),
        columns_(AbstractAutomaton_get_location_count(b)) {
    if (rows_ * columns_ <= kDensePairs)
      dense_.assign(static_cast<std::size_t>(rows_ * columns_), nullptr);
  }
  // Returns null for a pair not inserted yet. It picks array or map by the same slot() test as
  // insert(), so a pair is looked for where it was stored.
  AutomataLoc_ptr find(AutomataLoc_ptr x, AutomataLoc_ptr y) const {
    const long long at = slot(x, y);
    if (at >= 0) return dense_[static_cast<std::size_t>(at)];
    const auto it = sparse_.find(key(x, y));
    return it == sparse_.end() ? nullptr : it->second;
  }
  void insert(AutomataLoc_ptr x, AutomataLoc_ptr y, AutomataLoc_ptr image) {
    const long long at = slot(x, y);
    if (at >= 0)
      dense_[static_cast<std::size_t>(at)] = image;
    else
      sparse_[key(x, y)] = image;
  }

private:
  static constexpr long long kDensePairs = 1LL << 20;
  // Packs both ids into 64 bits, the first in the upper half. Ids 2 and 3 give 2 * 2^32 + 3 =
  // 8589934595. The casts through unsigned keep a negative id from spreading its sign bits over
  // the other half.
  static unsigned long long key(AutomataLoc_ptr x, AutomataLoc_ptr y) {
    return (static_cast<unsigned long long>(static_cast<unsigned>(AutomataLoc_get_id(x))) << 32) |
           static_cast<unsigned>(AutomataLoc_get_id(y));
  }
  // The pair's place in the array, or -1 when it has none.
  long long slot(AutomataLoc_ptr x, AutomataLoc_ptr y) const {
    // An empty array means the map is in use for all pairs. An id outside the counted range also
    // gets -1, so that pair falls back to the map instead of indexing past the array.
    if (dense_.empty()) return -1;
    const long long i = AutomataLoc_get_id(x) - 1, j = AutomataLoc_get_id(y) - 1;
    if (i < 0 || j < 0 || i >= rows_ || j >= columns_) return -1;
    // Row by row: with 3 rows and 4 columns, ids 2 and 3 become i = 1 and j = 2, so the place is 1
    // * 4 + 2 = 6.
    return i * columns_ + j;
  }
  long long rows_, columns_;
  std::vector<AutomataLoc_ptr> dense_;
  std::unordered_map<unsigned long long, AutomataLoc_ptr> sparse_;
};

// Returns r after pruning its useless locations; r is destroyed.
Automaton_ptr pruned(AutomataManager_ptr manager, Automaton_ptr r) {
  // The pruning gives a separate automaton, so r can be destroyed afterwards. Callers must go on
  // with the returned pointer only.
  Automaton_ptr p = automaton_prune_non_accepting_paths(manager, r);
  Automaton_destroy(r);
  return p;
}

} // namespace

// ---- union and products -------------------------------------------------

Automaton_ptr automaton_union(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  // Joins both operands under one new initial location, which takes over the first steps of each.
  // Neither operand's initial location stands for the new one, so the empty word is handled apart:
  // the new location accepts when either initial location did.
  ErrorMgr_ptr errors = automaton_errors(manager);
  Automaton_ptr r = Automaton_create_empty(manager);
  AutomataLoc_ptr init = init_of(r);
  if (AutomataLoc_is_final(init_of(a)) || AutomataLoc_is_final(init_of(b)))
    automaton_set_location_final(r, init, true);
  binary_heading(manager, r, a, b);
  AutomataLocHash_ptr table = AutomataLocHash_create();
  automaton_copy_initial_successors(r, a, table, true, errors);
  automaton_copy_initial_successors(r, b, table, true, errors);
  AutomataLocHash_destroy(table);
  // Runs after both copies, when the initial location has its full set of outgoing transitions.
  automaton_complete_location(r, manager, init);
  return r;
}

Automaton_ptr automaton_intersection(AutomataManager_ptr manager, Automaton_ptr a,
                                     Automaton_ptr b) {
  // Builds the product on the fly from the pair of initial locations, so only pairs that can be
  // reached are made. A pair accepts when both of its members do, and a transition exists where
  // one letter satisfies both labels.
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(manager));
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  Automaton_ptr r = Automaton_create_empty(manager);
  AutomataLoc_ptr init = init_of(r);
  binary_heading(manager, r, a, b);
  if (AutomataLoc_is_final(init_of(a)) && AutomataLoc_is_final(init_of(b)))
    automaton_set_location_final(r, init, true);
  // Either may be null when an operand has no recorded sink; the comparisons in target then do not
  // match, and the pair is treated as an ordinary one.
  AutomataLoc_ptr sink_a = AbstractAutomaton_get_sink_location(a);
  AutomataLoc_ptr sink_b = AbstractAutomaton_get_sink_location(b);

  LocationPairs pairs(a, b);
  // Entered before the loop, so that a product path leading back to both initial locations reuses
  // init instead of making a second copy of it.
  pairs.insert(init_of(a), init_of(b), init);
  std::vector<std::tuple<AutomataLoc_ptr, AutomataLoc_ptr, AutomataLoc_ptr>> stack{
      {init_of(a), init_of(b), init}};
  // The location of the pair of targets, made and queued when new.
  auto target = [&](AutomataLoc_ptr ea, AutomataLoc_ptr eb) {
    // Once one side is in its sink the pair counts as dead whatever the other side does, so all
    // such pairs share the one sink of r. The first of them creates it, and only that one is
    // queued.
    const bool to_sink = ea == sink_a || eb == sink_b;
    AutomataLoc_ptr d = to_sink ? AbstractAutomaton_get_sink_location(r) : pairs.find(ea, eb);
    if (d == nullptr) {
      d = AutomataLoc_create(r->label_type, r->keep_support_set);
      AutomataLoc_set_final(d, AutomataLoc_is_final(ea) && AutomataLoc_is_final(eb));
      AbstractAutomaton_add_location(r, d);
      if (to_sink) AbstractAutomaton_set_sink_location(r, d);
      // Recorded before it is expanded, so that a loop back to the same pair finds d.
      pairs.insert(ea, eb, d);
      stack.emplace_back(ea, eb, d);
    }
    return d;
  };

  while (!stack.empty()) {
    // Plain variables, not structured bindings: the loops below capture them.
    AutomataLoc_ptr la = std::get<0>(stack.back());
    AutomataLoc_ptr lb = std::get<1>(stack.back());
    AutomataLoc_ptr rl = std::get<2>(stack.back());
    stack.pop_back();
    // If either side has no outgoing transition, the pair has no common next letter. The location
    // then gets no product transitions, but is still passed to the completion step below.
    if (AutomataLoc_get_transitions_count(la) > 0 && AutomataLoc_get_transitions_count(lb) > 0) {
      AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
      // Picks, for this pair alone, between intersecting labels directly and trying letters one by
      // one. Both ways may be used within one product.
      const int algo = AutomataAlgoChooser_choose_from_location_couple(chooser, manager, la, lb);
      if (algo == AUTOMATA_ALGORITHM_LABELS) {
        // Parallel products are merged into one transition per target.
        MergedTransitions made(rl, errors);
        for_each_transition(la, [&](AutomataTransition_ptr ta) {
          for_each_transition(lb, [&](AutomataTransition_ptr tb) {
            AutomataLabel_ptr l = AutomataLabel_intersection(AutomataTransition_get_label(ta),
                                                             AutomataTransition_get_label(tb));
            // Two labels with no letter in common, such as p and !p, give no transition. This test
            // comes before target() is called, so no location is made for a pair that can't be
            // reached this way.
            if (!AutomataLabel_is_sat(l)) {
              AutomataLabel_destroy(l);
              return;
            }
            made.add(target(AutomataTransition_get_end_location(ta),
                            AutomataTransition_get_end_location(tb)),
                     l);
          });
        });
      } else if (algo == AUTOMATA_ALGORITHM_ALPHABET) {
        // The letters come from the support the chooser worked out in the call just made, so the
        // chooser must be asked before this and destroyed after it.
        Set_t alphabet =
            AutomataManager_get_alphabet(manager, AutomataAlgoChooser_get_last_support(chooser));
        for (Set_Iterator_t it = Set_GetFirstIter(alphabet); !Set_IsEndIter(it);
             it = Set_GetNextIter(it)) {
          node_ptr letter = Set_GetMember(alphabet, it);
          for_each_transition(la, [&](AutomataTransition_ptr ta) {
            // Testing the label of la first skips the inner walk for letters that la can't take.
            if (!AutomataLabel_is_model(AutomataTransition_get_label(ta), letter)) return;
            for_each_transition(lb, [&](AutomataTransition_ptr tb) {
              if (!AutomataLabel_is_model(AutomataTransition_get_label(tb), letter)) return;
              AutomataLoc_ptr d = target(AutomataTransition_get_end_location(ta),
                                         AutomataTransition_get_end_location(tb));
              // One transition per letter and pair of matching transitions. Nothing is merged
              // here: if two letters lead to the same pair, rl gets two parallel transitions.
              AutomataLoc_create_transition(rl, d, letter_label(manager, r, letter), errors);
            });
          });
        }
        Set_ReleaseSet(alphabet);
      } else {
        automata_error_unknown_algorithm_type(errors, algo);
      }
      AutomataAlgoChooser_destroy(chooser);
    }
    automaton_complete_location(r, manager, rl);
  }
  // Many reachable pairs may lead to no accepting pair; they are dropped here.
  return pruned(manager, r);
}

Automaton_ptr automaton_and(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  // A limit of -1 turns the size checks off, so the call below does not give up and known is only
  // a placeholder.
  long long known = 0;
  return automaton_and_within(manager, a, b, -1, &known);
}

Automaton_ptr automaton_and_within(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b,
                                   long long limit, long long* known) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(manager));
  // Accepts every word, the empty one included. Appending it to an operand gives the words that
  // begin with a word of that operand.
  Automaton_ptr any = automaton_create_expr_star(manager, ExprMgr_true(TesselEnv_exprs(env)));
  Automaton_ptr x1 = automaton_concatenation(manager, a, any);
  // The words of b that have a word of a as a beginning. If a holds words of one letter and b
  // words of three, a match has three letters and comes from this half; the other half, the words
  // of a beginning with a word of b, is then empty.
  Automaton_ptr y1 = automaton_intersection(manager, x1, b);
  Automaton_destroy(x1);
  // The result holds a new initial location and the useful parts of both
  // products.
  const long long first = limit >= 0 ? 1 + automaton_useful_size(y1) : 0;
  // A null result means the limit was passed. Only then is known written; on success it keeps the
  // caller's value. All automata built so far are destroyed on this way out.
  if (limit >= 0 && first > limit) {
    Automaton_destroy(any);
    Automaton_destroy(y1);
    *known = first;
    return nullptr;
  }
  Automaton_ptr x2 = automaton_concatenation(manager, b, any);
  // Kept until now because both concatenations read it.
  Automaton_destroy(any);
  Automaton_ptr y2 = automaton_intersection(manager, a, x2);
  Automaton_destroy(x2);
  const long long both = limit >= 0 ? first + automaton_useful_size(y2) : 0;
  if (limit >= 0 && both > limit) {
    *known = both;
    Automaton_destroy(y1);
    Automaton_destroy(y2);
    return nullptr;
  }
  Automaton_ptr z = automaton_union(manager, y1, y2);
  Automaton_destroy(y1);
  Automaton_destroy(y2);
  return pruned(manager, z);
}

// ---- sequences ----------------------------------------------------------

namespace {

// The start of a concatenation or fusion of a and b: the result, whose
// initial location stands for a's, with everything reachable from the
// successors of b's initial location copied. The images of the two
// operands are kept in separate tables, since they may be one automaton.
struct Sequence {
  Sequence(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b)
      : r(Automaton_create_empty(manager)), table(AutomataLocHash_create()),
        b_table(AutomataLocHash_create()) {
    AutomataLoc_ptr init = init_of(r);
    automaton_set_location_final(r, init, AutomataLoc_is_final(init_of(a)));
    binary_heading(manager, r, a, b);
    // Lets the caller's loop find init when it pops a's initial location, and sends transitions of
    // a that return there to init.
    AutomataLocHash_insert(table, init_of(a), init);
    // Passes false where automaton_union passes true: the starting transitions of b are added
    // later by the callers, at each place where a word of a ends. Those callers look the targets
    // up in b_table, so it has to be filled before their loops run.
    automaton_copy_initial_successors(r, b, b_table, false, automaton_errors(manager));
  }
  // Frees only the tables. The automaton r outlives this object and passes to the caller.
  ~Sequence() {
    AutomataLocHash_destroy(table);
    AutomataLocHash_destroy(b_table);
  }
  // A copy would destroy the same two tables a second time.
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;

  Automaton_ptr r;
  AutomataLocHash_ptr table;
  AutomataLocHash_ptr b_table;
};

} // namespace

Automaton_ptr automaton_concatenation(AutomataManager_ptr manager, Automaton_ptr a,
                                      Automaton_ptr b) {
  // Copies a and, at each accepting location of a, adds the transitions that leave b's initial
  // location, now aimed at the copies in b_table. The copies of b's locations are shared by all
  // these places.
  ErrorMgr_ptr errors = automaton_errors(manager);
  Sequence seq(manager, a, b);
  Automaton_ptr r = seq.r;
  AutomataLocHash_ptr table = seq.table;
  AutomataLocHash_ptr b_table = seq.b_table;
  const bool b_empty_word = AutomataLoc_is_final(init_of(b));
  const bool complete = AutomataManager_is_keep_complete(manager);
  AutomataLoc_ptr sink_a = AbstractAutomaton_get_sink_location(a);

  std::vector<AutomataLoc_ptr> stack{init_of(a)};
  while (!stack.empty()) {
    AutomataLoc_ptr q = stack.back();
    stack.pop_back();
    AutomataLoc_ptr rl = AutomataLocHash_find(table, q);
    // No transitions are copied out of the result's sink, as no word can go on from it.
    if (rl == AbstractAutomaton_get_sink_location(r)) continue;
    const bool q_final = AutomataLoc_is_final(q);
    // Overrides the acceptance taken from a. For a = {p} and b = {q}, the location after p must
    // not accept, since only pq is a word of the result; if b also had the empty word, p alone
    // would count and the location stays accepting.
    automaton_set_location_final(r, rl, q_final && b_empty_word);
    for_each_transition(q, [&](AutomataTransition_ptr t) {
      AutomataLoc_ptr e = AutomataTransition_get_end_location(t);
      // Letters that lead a to its sink may still start a word of b here. The transition is left
      // out, and the completion below runs once b's starts have been added.
      if (q_final && complete && e == sink_a) return;
      AutomataLoc_ptr img = automaton_image_of_target(r, table, a, e, stack);
      AutomataLoc_create_transition(rl, img, AutomataLabel_copy(AutomataTransition_get_label(t)),
                                    errors);
    });
    if (q_final) {
      // A word of a ends here: go on as b starts.
      for_each_transition(init_of(b), [&](AutomataTransition_ptr t) {
        AutomataLoc_ptr img = AutomataLocHash_find(b_table, AutomataTransition_get_end_location(t));
        AutomataLoc_create_transition(rl, img, AutomataLabel_copy(AutomataTransition_get_label(t)),
                                      errors);
      });
      automaton_complete_location(r, manager, rl);
    }
  }
  return r;
}

Automaton_ptr automaton_concatenation_n_times(AutomataManager_ptr manager, Automaton_ptr a, int n) {
  // The result is a followed by n further copies of a, so n = 1 gives aa and n = 3 gives aaaa. For
  // n of zero or less the operand itself comes back, so the caller then holds one automaton under
  // two names.
  if (n <= 0) return a;
  Automaton_ptr x = automaton_concatenation(manager, a, a);
  for (int i = 1; i < n; ++i) {
    Automaton_ptr next = automaton_concatenation(manager, x, a);
    // Safe to drop only after next has been built from it; a itself is read in each round and
    // stays with the caller.
    Automaton_destroy(x);
    x = next;
  }
  return x;
}

Automaton_ptr automaton_kleene_plus(AutomataManager_ptr manager, Automaton_ptr a) {
  // Copies a and doubles each transition that ends a word with one back to the initial location.
  // If a accepts just p, the result has p to the accepting copy and p to init, and so accepts p,
  // pp, ppp and so on.
  ErrorMgr_ptr errors = automaton_errors(manager);
  Automaton_ptr r = Automaton_create_empty(manager);
  AutomataLoc_ptr init = init_of(r);
  automaton_set_location_final(r, init, AutomataLoc_is_final(init_of(a)));
  r->automaton_type = a->automaton_type;
  r->is_complete = a->is_complete;
  AutomataLocHash_ptr table = AutomataLocHash_create();
  AutomataLocHash_insert(table, init_of(a), init);
  std::vector<AutomataLoc_ptr> stack{init_of(a)};
  while (!stack.empty()) {
    AutomataLoc_ptr q = stack.back();
    stack.pop_back();
    AutomataLoc_ptr rl = AutomataLocHash_find(table, q);
    // Parallel transitions are merged: nested stars would otherwise multiply
    // the transitions into the initial location at each level.
    MergedTransitions out(rl, errors);
    for_each_transition(q, [&](AutomataTransition_ptr t) {
      AutomataLoc_ptr e = AutomataTransition_get_end_location(t);
      AutomataLabel_ptr label = AutomataTransition_get_label(t);
      AutomataLoc_ptr img = automaton_image_of_target(r, table, a, e, stack);
      // The label is copied for each use because add() takes over what it is given, while the
      // original still belongs to a.
      out.add(img, AutomataLabel_copy(label));
      if (AutomataLoc_is_final(e)) {
        // A word ends here: another may start.
        out.add(init, AutomataLabel_copy(label));
        // The same letter now leads both on through a and back to the start, so determinism is
        // given up for the automaton and for this location.
        r->automaton_type = AUTOMATA_TYPE_NON_DETERMINISTIC;
        AutomataLoc_set_type(rl, AUTOMATA_TYPE_NON_DETERMINISTIC);
      }
    });
  }
  AutomataLocHash_destroy(table);
  return r;
}

Automaton_ptr automaton_kleene_star(AutomataManager_ptr manager, Automaton_ptr a) {
  Automaton_ptr r = automaton_kleene_plus(manager, a);
  // Making the initial location accepting adds the empty word only while no
  // transition of a returns to its initial location; otherwise it would
  // accept the words that return there too, and the empty word is added by
  // a union instead.
  bool returns = false;
  // The test looks at a, not r: the transitions added by the plus enter init only after a complete
  // word, which does no harm. Suppose a goes from init by p to an accepting m and from m by q to
  // init. Its words are p, pqp and so on; an accepting init would also admit pq, which is no
  // repetition of them.
  for (Siter it = Slist_first(AbstractAutomaton_get_location_list(a));
       !Siter_is_end(it) && !returns; it = Siter_next(it))
    for_each_transition(static_cast<AutomataLoc_ptr>(Siter_element(it)),
                        [&](AutomataTransition_ptr t) {
                          returns = returns || AutomataTransition_get_end_location(t) == init_of(a);
                        });
  if (!returns) {
    automaton_set_location_final(r, init_of(r), true);
    return r;
  }
  // The union has its own initial location, so the one of r, which can be re-entered, keeps its
  // acceptance.
  Automaton_ptr empty_word = Automaton_create_empty_word(manager);
  Automaton_ptr star = automaton_union(manager, empty_word, r);
  Automaton_destroy(empty_word);
  Automaton_destroy(r);
  return star;
}

Automaton_ptr automaton_fusion(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  // Overlaps the operands by one letter: a word of two letters and one of three fuse into a word
  // of four. The loop copies a and, beside each transition that ends a word of a, adds transitions
  // into b's copies for the letters that also start b.
  ErrorMgr_ptr errors = automaton_errors(manager);
  Sequence seq(manager, a, b);
  Automaton_ptr r = seq.r;
  AutomataLocHash_ptr table = seq.table;
  AutomataLocHash_ptr b_table = seq.b_table;

  AutomataLoc_ptr b_init = init_of(b);
  Slist_ptr starts = AutomataLoc_get_transitions(b_init);
  AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
  // Every choice below compares a transition of a with b's starting transitions, so b's initial
  // location is set once for all of them.
  AutomataAlgoChooser_set_permanent_location(chooser, manager, b_init);

  std::vector<AutomataLoc_ptr> stack{init_of(a)};
  while (!stack.empty()) {
    AutomataLoc_ptr q = stack.back();
    stack.pop_back();
    AutomataLoc_ptr rl = AutomataLocHash_find(table, q);
    // Reaching the end of a is not enough, so the copies of a's locations don't accept. Acceptance
    // is left to the copies of b's locations, and b's empty word adds nothing because a shared
    // letter is required.
    automaton_set_location_final(r, rl, false);
    for_each_transition(q, [&](AutomataTransition_ptr t) {
      AutomataLoc_ptr e = AutomataTransition_get_end_location(t);
      AutomataLabel_ptr label = AutomataTransition_get_label(t);
      AutomataLoc_ptr img = automaton_image_of_target(r, table, a, e, stack);
      // Kept even when e accepts, since a longer word of a may pass through e.
      AutomataLoc_create_transition(rl, img, AutomataLabel_copy(label), errors);
      if (!AutomataLoc_is_final(e)) return;
      // The last letter of a word of a is also the first of a word of b.
      const int algo = AutomataAlgoChooser_choose_from_trans(chooser, manager, t);
      if (algo == AUTOMATA_ALGORITHM_LABELS) {
        for (Siter it = Slist_first(starts); !Siter_is_end(it); it = Siter_next(it)) {
          AutomataTransition_ptr u = static_cast<AutomataTransition_ptr>(Siter_element(it));
          AutomataLabel_ptr l = AutomataLabel_intersection(label, AutomataTransition_get_label(u));
          // With p ending a and q starting b, the shared letter must satisfy both, so the label is
          // p and q. Where no letter does, the label has no transition to own it and is destroyed.
          if (AutomataLabel_is_sat(l))
            AutomataLoc_create_transition(
                rl, AutomataLocHash_find(b_table, AutomataTransition_get_end_location(u)), l,
                errors);
          else
            AutomataLabel_destroy(l);
        }
      } else if (algo == AUTOMATA_ALGORITHM_ALPHABET) {
        Set_t alphabet =
            AutomataManager_get_alphabet(manager, AutomataAlgoChooser_get_last_support(chooser));
        for (Set_Iterator_t lt = Set_GetFirstIter(alphabet); !Set_IsEndIter(lt);
             lt = Set_GetNextIter(lt)) {
          node_ptr letter = Set_GetMember(alphabet, lt);
          // Letters outside the label of a's transition can't be the shared one; the rest are
          // tried against each start of b.
          if (!AutomataLabel_is_model(label, letter)) continue;
          for (Siter it = Slist_first(starts); !Siter_is_end(it); it = Siter_next(it)) {
            AutomataTransition_ptr u = static_cast<AutomataTransition_ptr>(Siter_element(it));
            if (AutomataLabel_is_model(AutomataTransition_get_label(u), letter))
              AutomataLoc_create_transition(
                  rl, AutomataLocHash_find(b_table, AutomataTransition_get_end_location(u)),
                  letter_label(manager, r, letter), errors);
          }
        }
        Set_ReleaseSet(alphabet);
      } else {
        automata_error_unknown_algorithm_type(errors, algo);
      }
    });
    automaton_complete_location(r, manager, rl);
  }
  AutomataAlgoChooser_destroy(chooser);
  // Since a's copies no longer accept, those from which no start of b can be reached lead nowhere
  // and are removed.
  return pruned(manager, r);
}

// ---- complement and comparisons -----------------------------------------

namespace {

// Whether every location's labels are pairwise disjoint and cover every
// letter. Checked on the locations: the recorded type and completeness of
// an automaton are not kept up to date by every construction (an automaton
// made empty and then given transitions, a reversal, a reduction).
bool is_deterministic_and_complete(Automaton_ptr a) {
  // Goes through each location and keeps the union of the labels seen so far. Labels p and !p
  // pass: they don't overlap and together cover all letters. Labels p and true fail on the
  // overlap, and p alone fails on the cover.
  for (Siter it = Slist_first(AbstractAutomaton_get_location_list(a)); !Siter_is_end(it);
       it = Siter_next(it)) {
    Slist_ptr ts = AutomataLoc_get_transitions(static_cast<AutomataLoc_ptr>(Siter_element(it)));
    // With no transition, no letter is covered. Leaving here also ensures that covered is set by
    // the first label before it is tested below.
    if (Slist_is_empty(ts)) return false;
    AutomataLabel_ptr covered = nullptr;
    bool ok = true;
    for (Siter t = Slist_first(ts); !Siter_is_end(t) && ok; t = Siter_next(t)) {
      AutomataLabel_ptr l =
          AutomataTransition_get_label(static_cast<AutomataTransition_ptr>(Siter_element(t)));
      if (covered == nullptr) {
        covered = AutomataLabel_copy(l);
        continue;
      }
      AutomataLabel_ptr both = AutomataLabel_intersection(covered, l);
      // An overlap with any earlier label shows up against their union, so one test per label
      // replaces comparing all pairs.
      ok = !AutomataLabel_is_sat(both);
      AutomataLabel_destroy(both);
      AutomataLabel_ptr wider = AutomataLabel_union(covered, l);
      AutomataLabel_destroy(covered);
      covered = wider;
    }
    ok = ok && AutomataLabel_is_true(covered);
    // Freed before the early return, so a failing location does not leak its label.
    AutomataLabel_destroy(covered);
    if (!ok) return false;
  }
  return true;
}

} // namespace

Automaton_ptr automaton_complement(AutomataManager_ptr manager, Automaton_ptr a) {
  Automaton_ptr r;
  // Swapping acceptance is right only when each word has exactly one run. If p could lead to both
  // an accepting and a non-accepting location, p would be accepted before and after the swap; if p
  // had no run, it would be rejected both times.
  if (!is_deterministic_and_complete(a)) {
    r = automaton_determinize(manager, a);
  } else {
    // A copy is made because the swap below changes locations in place, and a must stay as it was.
    // The initial location is entered by hand, so copying starts from its image.
    r = Automaton_create_empty(manager);
    AutomataLocHash_ptr table = AutomataLocHash_create();
    AutomataLocHash_insert(table, init_of(a), init_of(r));
    automaton_set_location_final(r, init_of(r), AutomataLoc_is_final(init_of(a)));
    automaton_copy_reachable(r, table, a, init_of(a), automaton_errors(manager));
    AutomataLocHash_destroy(table);
  }
  for (Siter it = Slist_first(AbstractAutomaton_get_location_list(r)); !Siter_is_end(it);
       it = Siter_next(it)) {
    AutomataLoc_ptr l = static_cast<AutomataLoc_ptr>(Siter_element(it));
    automaton_set_location_final(r, l, !AutomataLoc_is_final(l));
  }
  // A former rejecting sink now accepts every continuation. Left recorded as the sink, it would
  // make automaton_intersection, and so automaton_difference, treat accepted words as dead.
  AbstractAutomaton_set_sink_location(r, nullptr);
  return r;
}

Automaton_ptr automaton_difference(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  // A word is in a but not in b when a and the complement of b both accept it. The complement is
  // temporary and is destroyed here.
  Automaton_ptr c = automaton_complement(manager, b);
  Automaton_ptr r = automaton_intersection(manager, a, c);
  Automaton_destroy(c);
  return r;
}

// Tests whether a word of a is missing from b: for a = {p} and b = {p, q} the difference is empty
// and the result is true, while with the operands swapped q remains and it is false.
bool automaton_containment(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  Automaton_ptr x = automaton_difference(manager, a, b);
  const bool r = automaton_emptyness_check(manager, x);
  Automaton_destroy(x);
  return r;
}

bool automaton_equals(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  // Inclusion both ways; the second, with its own complement and product, is skipped when the
  // first fails.
  return automaton_containment(manager, a, b) && automaton_containment(manager, b, a);
}

bool automaton_emptyness_check(AutomataManager_ptr, Automaton_ptr a) {
  // Searches from the initial location for an accepting one and stops at the first found.
  // Accepting locations that can't be reached don't count, so a non-empty list of them is not an
  // answer by itself.
  AutomataLoc_ptr init = init_of(a);
  if (init == nullptr) return true;
  if (AutomataLoc_is_final(init)) return false;
  // With no accepting location at all, the search can be skipped.
  if (Slist_is_empty(a->final_locations)) return true;
  std::vector<AutomataLoc_ptr> stack{init};
  AutomataLocHash_ptr seen = AutomataLocHash_create();
  AutomataLocHash_insert(seen, init, init);
  bool empty = true;
  while (!stack.empty() && empty) {
    AutomataLoc_ptr q = stack.back();
    stack.pop_back();
    for_each_transition(q, [&](AutomataTransition_ptr t) {
      AutomataLoc_ptr e = AutomataTransition_get_end_location(t);
      // The walk over transitions can't be broken off, so once a word is found the remaining calls
      // return at once. Locations already seen are passed over, which ends the search on cycles.
      if (!empty || AutomataLocHash_has_key(seen, e)) return;
      if (AutomataLoc_is_final(e)) {
        empty = false;
        return;
      }
      // Marked when queued, not when popped, so a location reached by several transitions is
      // queued once.
      AutomataLocHash_insert(seen, e, e);
      stack.push_back(e);
    });
  }
  AutomataLocHash_destroy(seen);
  return empty;
}
