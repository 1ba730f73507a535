// Locations: their transitions, merging, determinism, completion towards a
// sink, support set, and text and dot output.
#include "tessel/core/automata/AutomataLoc.h"

#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/automata_label_creator.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <unordered_map>
#include <vector>

namespace {

// Keeps a location's outgoing edges in an owned list with a separate count, and derives facts from
// their labels. Edges enter through AutomataLoc_create_transition, which also feeds the support
// set when that is being kept. Merging rebuilds the list, while the determinism and completeness
// checks combine labels pairwise or as one disjunction and store their verdict on the location.
// Those verdicts are snapshots: adding an edge does not refresh them, so the update calls belong
// after the edges are in place.
AutomataTransition_ptr transition_at(Siter i) {
  return static_cast<AutomataTransition_ptr>(Siter_element(i));
}

} // namespace

void AutomataLoc::finalize(void*) {
  automata_loc_deinit(this);
  delete this;
}

AutomataLoc_ptr AutomataLoc_create(int label_type, bool keep_support_set) {
  AutomataLoc_ptr self = new AutomataLoc();
  automata_loc_init(self, label_type, keep_support_set);
  return self;
}

// The type starts as deterministic because a location without edges has no two labels that could
// overlap. Completeness starts false, even for a future sink, until AutomataLoc_update_is_complete
// decides it.
void automata_loc_init(AutomataLoc_ptr self, int label_type, bool keep_support_set) {
  self->id = -1;
  self->is_final = false;
  self->type = AUTOMATA_TYPE_DETERMINISTIC;
  self->label_type = label_type;
  self->is_complete = false;
  self->transitions_count = 0;
  self->transitions = Slist_create();
  self->keep_support_set = keep_support_set;
  self->support_set = Set_MakeEmpty();
}

AutomataLoc_ptr AutomataLoc_create_from_manager(AutomataManager_ptr manager) {
  return AutomataLoc_create(AutomataManager_get_label_type(manager),
                            AutomataManager_is_keep_support_set_in_location(manager));
}

void AutomataLoc_destroy(AutomataLoc_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void automata_loc_deinit(AutomataLoc_ptr self) {
  if (self->transitions != nullptr) {
    // The transitions are reachable only through the list, so they are destroyed before it. The
    // enclosing null test matters because the reset reads the list.
    AutomataLoc_reset_transitions(self);
    Slist_destroy(self->transitions);
    self->transitions = nullptr;
  }
  Set_ReleaseSet(self->support_set);
  self->support_set = nullptr;
}

int AutomataLoc_get_id(const AutomataLoc* self) {
  return self->id;
}
void AutomataLoc_set_id(AutomataLoc_ptr self, int id) {
  self->id = id;
}
bool AutomataLoc_is_final(const AutomataLoc* self) {
  return self->is_final;
}
void AutomataLoc_set_final(AutomataLoc_ptr self, bool is_final) {
  self->is_final = is_final;
}
int AutomataLoc_get_type(const AutomataLoc* self) {
  return self->type;
}
void AutomataLoc_set_type(AutomataLoc_ptr self, int type) {
  self->type = type;
}
bool AutomataLoc_is_complete(const AutomataLoc* self) {
  return self->is_complete;
}
void AutomataLoc_set_is_complete(AutomataLoc_ptr self, bool is_complete) {
  self->is_complete = is_complete;
}
int AutomataLoc_get_transitions_count(const AutomataLoc* self) {
  return self->transitions_count;
}
Slist_ptr AutomataLoc_get_transitions(const AutomataLoc* self) {
  return self->transitions;
}

AutomataTransition_ptr AutomataLoc_create_transition(AutomataLoc_ptr self, AutomataLoc_ptr target,
                                                     AutomataLabel_ptr label, ErrorMgr_ptr errors) {
  const int kind = AutomataLabel_get_label_type(label);
  if (kind != self->label_type) automata_error_wrong_label_type(errors, self->label_type, kind);
  AutomataTransition_ptr t = AutomataTransition_create_from_location_label(target, label);
  // The support is taken while the label is at hand, so AutomataLoc_get_support_set can later
  // answer without walking the edges. Set_Union's result replaces the field, and only the
  // temporary support is released here.
  if (self->keep_support_set) {
    Set_t support = AutomataLabel_get_support(label);
    self->support_set = Set_Union(self->support_set, support);
    Set_ReleaseSet(support);
  }
  Slist_push(self->transitions, t);
  ++self->transitions_count;
  return t;
}

// Only the accepting flag can come from the source. Type and completeness restart at their initial
// values, whatever had been computed for the original.
AutomataLoc_ptr AutomataLoc_copy(const AutomataLoc* self, bool copy_final, int label_type,
                                 bool keep_support_set) {
  AutomataLoc_ptr copy = AutomataLoc_create(label_type, keep_support_set);
  copy->is_final = copy_final && self->is_final;
  return copy;
}

// Empties the list but keeps it usable for new edges. An accumulated support set is left as it is.
void AutomataLoc_reset_transitions(AutomataLoc_ptr self) {
  while (!Slist_is_empty(self->transitions))
    AutomataTransition_destroy(static_cast<AutomataTransition_ptr>(Slist_pop(self->transitions)));
  // The count must follow the list: printing and the completeness check test the count, not the
  // list, to recognise a location without edges.
  self->transitions_count = 0;
}

// Pops each edge and either keeps it or folds its label into the kept edge with the same target.
// For edges a to X, b to Y, c to X, the result is Y with b, then X with the union of a and c, and
// the count is 2. Targets are compared by address, not by id.
void AutomataLoc_merge_duplicates(AutomataLoc_ptr self) {
  Slist_ptr kept = Slist_create();
  std::unordered_map<AutomataLoc_ptr, AutomataTransition_ptr> by_target;
  int count = 0;
  while (!Slist_is_empty(self->transitions)) {
    auto t = static_cast<AutomataTransition_ptr>(Slist_pop(self->transitions));
    auto [it, fresh] = by_target.emplace(t->end_location, t);
    if (fresh) {
      Slist_push(kept, t);
      ++count;
      continue;
    }
    AutomataTransition_ptr k = it->second;
    // The union is built while both labels still exist. Then the kept edge's old label is
    // destroyed and replaced, and the folded edge goes.
    AutomataLabel_ptr merged = AutomataLabel_union(k->label, t->label);
    AutomataLabel_destroy(k->label);
    k->label = merged;
    AutomataTransition_destroy(t);
  }
  Slist_destroy(self->transitions);
  self->transitions = kept;
  self->transitions_count = count;
}

// Compares each unordered pair once, since j starts after i, and stops at the first overlap. Three
// edges need at most three intersections. Targets are not looked at, so two overlapping edges to
// one target also count as non-deterministic; merging first removes that case.
int AutomataLoc_update_type(AutomataLoc_ptr self) {
  for (Siter i = Slist_first(self->transitions); !Siter_is_end(i); i = Siter_next(i)) {
    for (Siter j = Siter_next(i); !Siter_is_end(j); j = Siter_next(j)) {
      AutomataLabel_ptr both =
          AutomataLabel_intersection(transition_at(i)->label, transition_at(j)->label);
      const bool overlap = AutomataLabel_is_sat(both);
      // The intersection is a temporary label, destroyed before the branch so that the early
      // return does not leak it.
      AutomataLabel_destroy(both);
      if (overlap) {
        self->type = AUTOMATA_TYPE_NON_DETERMINISTIC;
        return self->type;
      }
    }
  }
  self->type = AUTOMATA_TYPE_DETERMINISTIC;
  return self->type;
}

bool AutomataLoc_update_is_complete(AutomataLoc_ptr self, AutomataLoc_ptr sink, BddEnc_ptr enc) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // With no edges nothing is covered, so the whole alphabet goes to the sink under the label true.
  // The sink itself is only marked complete.
  if (self->transitions_count == 0) {
    self->is_complete = true;
    if (self == sink) return false;
    AutomataLoc_create_transition(
        self, sink, automata_create_label_from_expr(self->label_type, enc, ExprMgr_true(exprs)),
        errors);
    return true;
  }
  // Nil means no label has been seen yet, so the first expression is taken as it stands. At least
  // one edge exists here, so covered is set by the time it is negated.
  node_ptr covered = Nil;
  for (Siter i = Slist_first(self->transitions); !Siter_is_end(i); i = Siter_next(i)) {
    node_ptr e = AutomataLabel_get_expr(transition_at(i)->label);
    covered = covered == Nil ? e : ExprMgr_or(exprs, covered, e);
  }
  // The remainder is the negation of all labels together. Labels p and q leave !(p | q), which is
  // satisfiable and becomes a sink edge; labels p and !p leave nothing, so no edge is added.
  AutomataLabel_ptr rest =
      automata_create_label_from_expr(self->label_type, enc, ExprMgr_not(exprs, covered));
  self->is_complete = true;
  if (!AutomataLabel_is_sat(rest)) {
    AutomataLabel_destroy(rest);
    return false;
  }
  // The new edge takes over rest, so it is destroyed only on the other path.
  AutomataLoc_create_transition(self, sink, rest, errors);
  return true;
}

// The caller must not release the result. Without the keep flag every call recomputes the set and
// releases the one stored before, so a set from an earlier call should not be held across a later
// one.
Set_t AutomataLoc_get_support_set(AutomataLoc_ptr self) {
  if (self->keep_support_set) return self->support_set;
  Set_t support = Set_MakeEmpty();
  for (Siter i = Slist_first(self->transitions); !Siter_is_end(i); i = Siter_next(i)) {
    Set_t s = AutomataLabel_get_support(transition_at(i)->label);
    support = Set_Union(support, s);
    Set_ReleaseSet(s);
  }
  Set_ReleaseSet(self->support_set);
  self->support_set = support;
  return support;
}

void AutomataLoc_print(AutomataLoc_ptr self, TesselEnv_ptr env, FILE* file) {
  std::fprintf(file, "STATE %d\n", self->id);
  if (self->is_final) std::fprintf(file, "FINAL STATE\n");
  if (self->transitions_count == 0) {
    std::fprintf(file, "NO OUT TRANS\n");
    // Returning here means a location without edges prints no END TRANS line.
    return;
  }
  std::fprintf(file, "START TRANS: \n");
  for (Siter i = Slist_first(self->transitions); !Siter_is_end(i); i = Siter_next(i)) {
    std::fprintf(file, "End location: %d - label: ", transition_at(i)->end_location->id);
    AutomataLabel_print_label(transition_at(i)->label, env, file);
    std::fprintf(file, "\n");
  }
  std::fprintf(file, "END TRANS\n");
}

void AutomataLoc_print_dot(AutomataLoc_ptr self, TesselEnv_ptr env, FILE* file) {
  std::fprintf(file, "node%d [shape = %s] [label = \"%d\"]\n", self->id,
               self->is_final ? "doublecircle" : "circle", self->id);
  AutomataLoc_print_dot_transitions(self, env, file);
}

void AutomataLoc_print_dot_transitions(AutomataLoc_ptr self, TesselEnv_ptr env, FILE* file) {
  for (Siter i = Slist_first(self->transitions); !Siter_is_end(i); i = Siter_next(i)) {
    // Quoted and bare names denote the same node in dot, so these edges attach to the node that
    // AutomataLoc_print_dot declares without quotes.
    std::fprintf(file, "\"node%d\" -> \"node%d\" [label = \"", self->id,
                 transition_at(i)->end_location->id);
    AutomataLabel_print_label(transition_at(i)->label, env, file);
    std::fprintf(file, "\"]\n");
  }
}
