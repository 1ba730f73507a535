// The automaton: creation, the accepting list, transitions by id, the
// construction steps shared by the language operations, predecessor lists,
// and text and dot output. The language operations' slots are implemented
// in their own files.
#include "tessel/core/automata/Automaton.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/AutomatonOps.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/automata_label_creator.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/automata/utils/AutomataLocHash.h"
#include "tessel/core/automata/utils/AutomataPredecessorsList.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/compile/ExprMgr.h"

#include <vector>

namespace {

// Builds explicit automata as lists of locations with labelled transitions, and writes them as
// text or dot graphs. Locations enter through add_loc, which also keeps the accepting list in step
// with their final flags, while the single initial location sits in a one-element set. The basic
// constructors start from a one-location automaton and extend it. The language operations only
// forward to virtual methods of the first operand, and the construction steps at the end copy
// parts of a source automaton through a table from source locations to their images.
AutomataLoc_ptr loc_at(Siter i) {
  return static_cast<AutomataLoc_ptr>(Siter_element(i));
}

AutomataTransition_ptr transition_at(Siter i) {
  return static_cast<AutomataTransition_ptr>(Siter_element(i));
}

// The label kind is a parameter because some callers build the label before an automaton exists
// and take the kind from the manager, while others use the automaton's own.
AutomataLabel_ptr label_of(AutomataManager_ptr manager, int label_type, node_ptr expr) {
  return automata_create_label_from_expr(label_type, AutomataManager_get_bdd_enc(manager), expr);
}

node_ptr true_expr(AutomataManager_ptr manager) {
  return ExprMgr_true(TesselEnv_exprs(EnvObject_get_environment(ENV_OBJECT(manager))));
}

// Linear scan of the location list, giving null when no location has the id. Adding a transition
// by ids scans twice, so bulk construction is cheaper with location pointers.
AutomataLoc_ptr find_by_id(Automaton_ptr self, int id) {
  for (Siter i = Slist_first(self->locations); !Siter_is_end(i); i = Siter_next(i))
    if (AutomataLoc_get_id(loc_at(i)) == id) return loc_at(i);
  return nullptr;
}

} // namespace

void Automaton::finalize(void*) {
  automaton_deinit(this);
  delete this;
}

// The final flag is read once, here. A location flagged before it is added gets listed; one whose
// flag changes later must go through automaton_set_location_final, or the flag and the list
// disagree.
void Automaton::add_loc(AutomataLoc_ptr loc) {
  AbstractAutomaton::add_loc(loc);
  if (AutomataLoc_is_final(loc)) Slist_push(final_locations, loc);
}

Set_t Automaton::get_initial_locations() {
  return initial_locations;
}

// An automaton has one initial location: a new one replaces the old.
void Automaton::add_initial_location(AutomataLoc_ptr loc) {
  Set_ReleaseSet(initial_locations);
  // The set holds node pointers, so the location is stored under a cast that
  // Automaton_get_unique_init_loc reverses. The location must also be passed to add_loc, since
  // this does not put it in the location list.
  initial_locations = Set_MakeSingleton(reinterpret_cast<node_ptr>(loc));
}

AutomataTransition_ptr Automaton::new_transition(AutomataManager_ptr manager, int from_id,
                                                 int to_id, node_ptr expr) {
  AutomataLoc_ptr from = find_by_id(this, from_id);
  AutomataLoc_ptr to = find_by_id(this, to_id);
  return AutomataLoc_create_transition(from, to, label_of(manager, label_type, expr),
                                       automaton_errors(manager));
}

void Automaton::print(TesselEnv_ptr env, FILE* file) {
  std::fprintf(file, "Print of automaton:\n");
  std::fprintf(file, "Type of automaton = %d\n", automaton_type);
  std::fprintf(file, "Is complete = %d\n", is_complete ? 1 : 0);
  std::fprintf(file, "Type of labels = %d\n", label_type);
  std::fprintf(file, "Number of locations %d\n", location_count);
  // With no locations the output stops after the counts, and no initial location line appears.
  if (Slist_is_empty(locations)) return;
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(this);
  // -1 is printed when locations exist but none has been made initial.
  std::fprintf(file, "Initial location: %d\n", init != nullptr ? AutomataLoc_get_id(init) : -1);
  if (sink_location != nullptr)
    std::fprintf(file, "Sink location: %d\n", AutomataLoc_get_id(sink_location));
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i))
    AutomataLoc_print(loc_at(i), env, file);
}

void Automaton::print_dot(TesselEnv_ptr env, FILE* file) {
  // The graph frame is shared and only the writing of a location is passed in. Capturing by
  // reference is fine because the callback runs only during this call.
  automaton_print_dot_graph(this, env, file,
                            [&](AutomataLoc_ptr loc) { AutomataLoc_print_dot(loc, env, file); });
}

void automaton_print_dot_graph(Automaton_ptr self, TesselEnv_ptr env, FILE* file,
                               const std::function<void(AutomataLoc_ptr)>& print_location) {
  // Tested before the first write, so the error is raised with no output started.
  if (file == nullptr) automata_error_null_output_file(TesselEnv_errors(env));
  std::fprintf(file, "digraph {\n");
  std::fprintf(file, "  center = true;\n");
  std::fprintf(file, "  edge [fontname=\"Courier\", fontsize=10];\n");
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(self);
  // The arrow starts at an extra node called init and is left out when there is no initial
  // location. Its target is named from the id, so id 1 gives "node1"; print_location must use the
  // same naming for the arrow to land on the right node.
  if (init != nullptr) {
    std::fprintf(file, "init [shape=plaintext,label=\"\"]\n");
    std::fprintf(file, "init -> \"node%d\"\n", AutomataLoc_get_id(init));
  }
  for (Siter i = Slist_first(self->locations); !Siter_is_end(i); i = Siter_next(i))
    print_location(loc_at(i));
  std::fprintf(file, "}\n");
}

Automaton_ptr Automaton_create() {
  Automaton_ptr self = new Automaton();
  automaton_init(self);
  return self;
}

void automaton_init(Automaton_ptr self) {
  abstract_automaton_init(self);
  self->final_locations = Slist_create();
  self->is_complete = false;
  self->keep_support_set = false;
}

// Frees the accepting list but not the locations in it, which belong to the base part released
// afterwards. Clearing the pointer lets the null test skip a list already freed.
void automaton_deinit(Automaton_ptr self) {
  if (self->final_locations != nullptr) Slist_destroy(self->final_locations);
  self->final_locations = nullptr;
  abstract_automaton_deinit(self);
}

void Automaton_destroy(Automaton_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// Deterministic is the starting value when types are kept, and automaton_complete_location may
// later lower it to non-deterministic. When types are not kept the value is unknown from the
// start.
void automaton_init_type_complete(Automaton_ptr self, AutomataManager_ptr manager) {
  self->automaton_type = AutomataManager_is_keep_automaton_type(manager)
                             ? AUTOMATA_TYPE_DETERMINISTIC
                             : AUTOMATA_TYPE_UNKNOWN;
  self->is_complete = AutomataManager_is_keep_complete(manager);
}

// Other constructors here build on this one and rely on the initial location already being in the
// list. That location is not accepting, so the accepting list stays empty and no word is accepted.
Automaton_ptr Automaton_create_empty(AutomataManager_ptr manager) {
  Automaton_ptr self = Automaton_create();
  self->label_type = AutomataManager_get_label_type(manager);
  self->keep_support_set = AutomataManager_is_keep_support_set_in_location(manager);
  AutomataLoc_ptr init = self->create_loc_from_manager(manager);
  self->add_loc(init);
  self->add_initial_location(init);
  automaton_init_type_complete(self, manager);
  return self;
}

Automaton_ptr Automaton_create_empty_word(AutomataManager_ptr manager) {
  Automaton_ptr self = Automaton_create_empty(manager);
  // The initial location has already been added, so setting its flag alone would not reach the
  // accepting list.
  automaton_set_location_final(self, Automaton_get_unique_init_loc(self), true);
  return self;
}

// The label is made before the automaton: an expression the encoder cannot
// read unwinds from there, and nothing is left to free.
Automaton_ptr automaton_create_expr_star(AutomataManager_ptr manager, node_ptr expr) {
  AutomataLabel_ptr label = label_of(manager, AutomataManager_get_label_type(manager), expr);
  Automaton_ptr self = Automaton_create_empty(manager);
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(self);
  // A satisfiable label becomes a loop on the initial location, so a word of any length whose
  // letters all satisfy it ends there. With an unsatisfiable one no loop is made, only the empty
  // word remains, and the label is destroyed here because no transition took it over.
  if (AutomataLabel_is_sat(label)) {
    AutomataLoc_create_transition(init, init, label, automaton_errors(manager));
  } else {
    AutomataLabel_destroy(label);
  }
  automaton_set_location_final(self, init, true);
  return self;
}

// Goes from the initial location to an accepting one over a single transition, so exactly one
// letter is read. As in automaton_create_expr_star, the label comes first so that a failing
// expression leaves no half-built automaton.
Automaton_ptr Automaton_create_from_expr(AutomataManager_ptr manager, node_ptr expr) {
  AutomataLabel_ptr label = label_of(manager, AutomataManager_get_label_type(manager), expr);
  Automaton_ptr self = Automaton_create_empty(manager);
  ErrorMgr_ptr errors = automaton_errors(manager);
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(self);
  // No letter can satisfy the expression, so the empty automaton is already the answer and the
  // unused label is released.
  if (!AutomataLabel_is_sat(label)) {
    AutomataLabel_destroy(label);
    return self;
  }
  AutomataLoc_ptr final = self->create_loc_from_manager(manager);
  // Flagged before add_loc, which then lists it as accepting without a separate step.
  AutomataLoc_set_final(final, true);
  self->add_loc(final);
  AutomataLoc_create_transition(init, final, label, errors);
  // Completion gives every letter somewhere to go. For an expression p, the initial location moves
  // to the accepting one on p and to the sink on not p, and the accepting one moves to the sink on
  // true, so words of two or more letters are rejected.
  if (AutomataManager_is_keep_complete(manager)) {
    AutomataLoc_ptr sink = automaton_new_sink(manager, self);
    AutomataLabel_ptr rest = AutomataLabel_complement(label);
    // For an expression that is true the complement is unsatisfiable; no transition to the sink is
    // needed from the initial location, and the label is destroyed instead of being handed over.
    if (AutomataLabel_is_sat(rest)) {
      AutomataLoc_create_transition(init, sink, rest, errors);
    } else {
      AutomataLabel_destroy(rest);
    }
    AutomataLoc_create_transition(final, sink,
                                  label_of(manager, self->label_type, true_expr(manager)), errors);
    for (AutomataLoc_ptr l : {init, sink, final}) {
      AutomataLoc_set_is_complete(l, true);
      AutomataLoc_set_type(l, AUTOMATA_TYPE_DETERMINISTIC);
    }
    self->is_complete = true;
  }
  // Set whether or not the manager keeps types. The construction is deterministic by itself: the
  // labels leaving the initial location are p and its complement, which never hold together.
  self->automaton_type = AUTOMATA_TYPE_DETERMINISTIC;
  return self;
}

// Asks through the virtual getter, so a subclass that stores its initial locations differently is
// respected; only the first member is looked at.
AutomataLoc_ptr Automaton_get_unique_init_loc(Automaton_ptr self) {
  Set_t init = self->get_initial_locations();
  if (Set_IsEmpty(init)) return nullptr;
  return reinterpret_cast<AutomataLoc_ptr>(Set_GetMember(init, Set_GetFirstIter(init)));
}

AutomataTransition_ptr Automaton_new_transition(AutomataManager_ptr manager, Automaton_ptr self,
                                                int from_id, int to_id, node_ptr expr) {
  return self->new_transition(manager, from_id, to_id, expr);
}

AutomataPredecessorsList_ptr Automaton_build_predecessors_list(Automaton_ptr self) {
  // Sized from the current location count, so the result describes the automaton as it is now and
  // does not follow locations or transitions added later.
  AutomataPredecessorsList_ptr preds = AutomataPredecessorsList_create(self->location_count);
  for (Siter i = Slist_first(self->locations); !Siter_is_end(i); i = Siter_next(i)) {
    Slist_ptr ts = AutomataLoc_get_transitions(loc_at(i));
    for (Siter j = Slist_first(ts); !Siter_is_end(j); j = Siter_next(j))
      AutomataPredecessorsList_insert(preds, transition_at(j)->end_location, loc_at(i));
  }
  return preds;
}

// A transition records only its target, so this table is the way back to its source. Keys are the
// transition pointers themselves, and an entry is meaningful only while its transition is alive.
void Automaton_compute_all_trans_source_location(Automaton_ptr self, hash_ptr table) {
  for (Siter i = Slist_first(self->locations); !Siter_is_end(i); i = Siter_next(i)) {
    Slist_ptr ts = AutomataLoc_get_transitions(loc_at(i));
    for (Siter j = Slist_first(ts); !Siter_is_end(j); j = Siter_next(j))
      insert_assoc(table, reinterpret_cast<node_ptr>(transition_at(j)),
                   reinterpret_cast<node_ptr>(loc_at(i)));
  }
}

// ---- Language operations: dispatch through the first automaton ----------

Automaton_ptr Automaton_union(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  // The slot's name ends in an underscore because union is a C++ keyword; the same goes for and_,
  // as and is an operator spelling.
  return a->union_(manager, b);
}
Automaton_ptr Automaton_intersection(AutomataManager_ptr manager, Automaton_ptr a,
                                     Automaton_ptr b) {
  return a->intersection(manager, b);
}
Automaton_ptr Automaton_and(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  return a->and_(manager, b);
}
Automaton_ptr Automaton_concatenation(AutomataManager_ptr manager, Automaton_ptr a,
                                      Automaton_ptr b) {
  return a->concatenation(manager, b);
}
Automaton_ptr Automaton_concatenation_n_times(AutomataManager_ptr manager, Automaton_ptr a,
                                              int count) {
  // The count is handed on as given, so its range, including zero, is the slot's concern.
  return a->concatenation_n_times(manager, count);
}
Automaton_ptr Automaton_kleene_star(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->kleene_star(manager);
}
Automaton_ptr Automaton_kleene_plus(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->kleene_plus(manager);
}
Automaton_ptr Automaton_fusion(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  return a->fusion(manager, b);
}
Automaton_ptr Automaton_reverse(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->reverse(manager);
}
Automaton_ptr Automaton_complement(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->complement(manager);
}
Automaton_ptr Automaton_difference(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  return a->difference(manager, b);
}
bool Automaton_containment(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  return a->containment(manager, b);
}
Automaton_ptr Automaton_determinize(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->determinize(manager);
}
Automaton_ptr Automaton_minimize(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->minimize(manager);
}
Automaton_ptr Automaton_nfa_reduction(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->nfa_reduction(manager);
}
bool Automaton_equals(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  return a->equals(manager, b);
}
bool Automaton_emptyness_check(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->emptyness_check(manager);
}
Automaton_ptr Automaton_prune(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->prune(manager);
}
Automaton_ptr Automaton_prune_non_accepting_paths(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->prune_non_accepting_paths(manager);
}
node_ptr Automaton_automa2sere(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->automa2sere(manager);
}
node_ptr Automaton_automaton2smv(AutomataManager_ptr manager, Automaton_ptr a) {
  return a->automaton2smv(manager);
}

// ---- Construction steps ------------------------------------------------

void automaton_set_location_final(Automaton_ptr self, AutomataLoc_ptr loc, bool is_final) {
  AutomataLoc_set_final(loc, is_final);
  if (is_final) {
    Slist_push(self->final_locations, loc);
  } else {
    Slist_remove(self->final_locations, loc);
  }
}

AutomataLoc_ptr automaton_get_or_copy_location(Automaton_ptr self, AutomataLocHash_ptr table,
                                               AutomataLoc_ptr source_sink, AutomataLoc_ptr loc) {
  AutomataLoc_ptr sink = self->get_sink_location();
  // The sink case is tested before the table so that R keeps a single sink. When a second source
  // is copied into R, its sink maps to the one R already has instead of becoming another dead end.
  if (loc == source_sink && sink != nullptr) {
    // The mapping is still recorded, because automaton_copy_reachable looks up the image of each
    // location it expands in the table.
    if (!AutomataLocHash_has_key(table, loc)) AutomataLocHash_insert(table, loc, sink);
    return sink;
  }
  AutomataLoc_ptr image = AutomataLocHash_find(table, loc);
  if (image != nullptr) return image;
  image = AutomataLoc_copy(loc, true, self->label_type, self->keep_support_set);
  self->add_loc(image);
  // R had no sink when this point is reached with the source's sink, so the copy takes that role
  // and later sources will share it.
  if (loc == source_sink) self->set_sink_location(image);
  AutomataLocHash_insert(table, loc, image);
  return image;
}

// Walks the source depth first with an explicit stack, so long chains of locations do not deepen
// the call stack. Each location taken off the stack has its outgoing transitions copied, so
// starting again from one already expanded would duplicate them; callers check the table first.
void automaton_copy_reachable(Automaton_ptr self, AutomataLocHash_ptr table, Automaton_ptr source,
                              AutomataLoc_ptr loc, ErrorMgr_ptr errors) {
  // Enters the start location in the table before the loop, which expects an image for whatever it
  // pops.
  automaton_get_or_copy_location(self, table, source->get_sink_location(), loc);
  std::vector<AutomataLoc_ptr> stack{loc};
  while (!stack.empty()) {
    AutomataLoc_ptr q = stack.back();
    stack.pop_back();
    AutomataLoc_ptr r = AutomataLocHash_find(table, q);
    Slist_ptr ts = AutomataLoc_get_transitions(q);
    for (Siter i = Slist_first(ts); !Siter_is_end(i); i = Siter_next(i)) {
      AutomataTransition_ptr t = transition_at(i);
      // The stack is passed along so that a target met for the first time can be queued for
      // expansion; nothing else in this loop adds to it, and without that the walk would end after
      // the start location.
      AutomataLoc_ptr image =
          automaton_image_of_target(self, table, source, t->end_location, stack);
      // A transition destroys its label, so sharing one between source and copy would free it
      // twice.
      AutomataLoc_create_transition(r, image, AutomataLabel_copy(t->label), errors);
    }
  }
}

// The source's initial location gets an image only if some transition leads back to it; otherwise
// R's own initial location stands in for it. A source without an initial location contributes
// nothing.
void automaton_copy_initial_successors(Automaton_ptr self, Automaton_ptr source,
                                       AutomataLocHash_ptr table, bool with_transitions,
                                       ErrorMgr_ptr errors) {
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(source);
  if (init == nullptr) return;
  AutomataLoc_ptr own_init = Automaton_get_unique_init_loc(self);
  AutomataLoc_ptr source_sink = source->get_sink_location();
  Slist_ptr ts = AutomataLoc_get_transitions(init);
  for (Siter i = Slist_first(ts); !Siter_is_end(i); i = Siter_next(i)) {
    AutomataTransition_ptr t = transition_at(i);
    AutomataLoc_ptr e = t->end_location;
    // Must be read before the next call, which enters the target in the table. Read afterwards it
    // would always be true, and nothing beyond the direct successors would be copied.
    const bool known = AutomataLocHash_has_key(table, e);
    AutomataLoc_ptr image = automaton_get_or_copy_location(self, table, source_sink, e);
    // Done for each transition, even when the target is known. Two transitions from the initial
    // location to the same target give two transitions in R but only one expansion of that target.
    if (with_transitions)
      AutomataLoc_create_transition(own_init, image, AutomataLabel_copy(t->label), errors);
    if (!known) automaton_copy_reachable(self, table, source, e, errors);
  }
}

// Call this once the location has its outgoing transitions, since both its type and what is
// missing for completeness depend on them.
void automaton_complete_location(Automaton_ptr self, AutomataManager_ptr manager,
                                 AutomataLoc_ptr loc) {
  if (AutomataManager_is_keep_automaton_type(manager)) {
    const int type = AutomataLoc_update_type(loc);
    // The automaton's type only moves from deterministic to non-deterministic here. One
    // non-deterministic location is enough, and later deterministic ones do not restore it.
    if (self->automaton_type == AUTOMATA_TYPE_DETERMINISTIC &&
        type == AUTOMATA_TYPE_NON_DETERMINISTIC)
      self->automaton_type = AUTOMATA_TYPE_NON_DETERMINISTIC;
  } else {
    self->automaton_type = AUTOMATA_TYPE_UNKNOWN;
    AutomataLoc_set_type(loc, AUTOMATA_TYPE_UNKNOWN);
  }
  // One location left uncompleted makes the whole automaton count as not complete, and returning
  // here avoids making a sink.
  if (!AutomataManager_is_keep_complete(manager)) {
    AutomataLoc_set_is_complete(loc, false);
    self->is_complete = false;
    return;
  }
  BddEnc_ptr enc = AutomataManager_get_bdd_enc(manager);
  AutomataLoc_ptr sink = self->get_sink_location();
  if (sink != nullptr) {
    AutomataLoc_update_is_complete(loc, sink, enc);
    return;
  }
  // R has no sink yet, so one is prepared outside the automaton and tried. A true result means it
  // is adopted as R's sink and added to the locations; otherwise it is destroyed, so a location
  // that needs no completion leaves no unreachable sink in R.
  AutomataLoc_ptr candidate = automaton_sink_candidate(manager, self);
  if (AutomataLoc_update_is_complete(loc, candidate, enc)) {
    self->set_sink_location(candidate);
    self->add_loc(candidate);
  } else {
    AutomataLoc_destroy(candidate);
  }
}
