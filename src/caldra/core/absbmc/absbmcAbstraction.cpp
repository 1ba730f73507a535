// The implicit predicate abstraction: records, building from a machine,
// refinement, iteration and printing.
#include "caldra/core/absbmc/absbmcAbstraction.h"

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCheck.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

// Keeps the predicates and mirrors of an abstraction as shared nodes, the predicates in one set
// per time slot and the mirrors in a single set without times. Building from a machine checks its
// declared predicates and mirrors and files them through the same add functions that serve later
// refinement. The add functions drop an expression already known at the same or an earlier time,
// and keep the running count in step with the sets. The refinement count bounds how far an
// iterator advances through the slots, so raising it also makes sure that the slot of that number
// exists.
#define ABSBMC_ABSTRACTION_FILE "caldra/core/absbmc/absbmcAbstraction"

// The record is PRED(EQDEF(name, expr), NUMBER(time)), which the four getters below take apart by
// position. Without a name, the printed text of the expression becomes the name, so the same
// expression and time lead to the same shared node, which the lookups rely on.
node_ptr pred_create(TesselEnv_ptr env, node_ptr name, node_ptr expr, int time) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  if (name == Nil) {
    char* text = sprint_node(TesselEnv_wff_printer(env), expr);
    node_ptr atom = NodeMgr_find_node(
        nm, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), text)), Nil);
    std::free(text);
    name = NodeMgr_find_node(nm, DOT, Nil, atom);
  }
  return NodeMgr_find_node(nm, PRED, NodeMgr_find_node(nm, EQDEF, name, expr),
                           NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(time), Nil));
}

node_ptr pred_get_eqdef(node_ptr pred) {
  return car(pred);
}

node_ptr pred_get_name(node_ptr pred) {
  return car(car(pred));
}

node_ptr pred_get_expr(node_ptr pred) {
  return cdr(car(pred));
}

// The record must have its time part: a declared predicate may come with Nil there, so its reader
// tests cdr before calling this.
int pred_get_time(node_ptr pred) {
  return NODE_TO_INT(car(cdr(pred)));
}

namespace {

// The shared node of an expression, so that equal expressions are one
// pointer.
node_ptr shared(TesselEnv_ptr env, node_ptr e) {
  return MasterNormalizer_normalize_node(TesselEnv_normalizer(env), e);
}

} // namespace

// Normalizing first is what lets has_pred_expr compare expressions by pointer; a record built
// directly with pred_create does not get this step.
node_ptr AbsBmc_Abstraction_create_pred(TesselEnv_ptr env, node_ptr expr, int time) {
  return pred_create(env, Nil, shared(env, expr), time);
}

node_ptr AbsBmc_Abstraction_create_mirror(TesselEnv_ptr env, node_ptr var) {
  return NodeMgr_find_node(TesselEnv_nodes(env), MIRROR, var, Nil);
}

// ---- life cycle ------------------------------------------------------------------

AbsBmc_Abstraction::AbsBmc_Abstraction(TesselEnv_ptr env) : EnvObject(env), preds(1, nullptr) {}

AbsBmc_Abstraction::~AbsBmc_Abstraction() {
  for (Set_t s : preds)
    Set_ReleaseSet(s);
  Set_ReleaseSet(mirrors);
}

// Deletes the object itself, so an abstraction has to come from AbsBmc_Abstraction_create, which
// uses new, and end through AbsBmc_Abstraction_destroy.
void AbsBmc_Abstraction::finalize(void*) {
  delete this;
}

AbsBmc_Abstraction_ptr AbsBmc_Abstraction_create(TesselEnv_ptr env) {
  return new AbsBmc_Abstraction(env);
}

void AbsBmc_Abstraction_destroy(AbsBmc_Abstraction_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

namespace {

int verbosity(TesselEnv_ptr env) {
  return get_verbose_level(TesselEnv_options(env));
}

// Releases the partial abstraction and ends the command.
[[noreturn]] void give_up(AbsBmc_Abstraction_ptr abs) {
  // Read before the destroy call, because the environment is reached through the abstraction that
  // is about to be released.
  ErrorMgr_ptr errors = TesselEnv_errors(abs->environment);
  AbsBmc_Abstraction_destroy(abs);
  ErrorMgr_tessel_exit(errors, 1);
}

// Each declared predicate is type checked, flattened and filed under its own time, or 0 if it has
// none. With an encoder the normalized expression is split at its connectives, so a & b adds the
// two predicates a and b; without one it stays whole and adds a single predicate.
void add_declared_predicates(AbsBmc_Abstraction_ptr abs, FlatHierarchy_ptr fh, SymbTable_ptr st,
                             QrxEnc_ptr enc) {
  TesselEnv_ptr env = abs->environment;
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  for (node_ptr l = FlatHierarchy_get_preds(fh); l != Nil; l = cdr(l)) {
    node_ptr record = car(l);
    node_ptr e = pred_get_expr(record);
    const int t = cdr(record) != Nil ? pred_get_time(record) : 0;
    SymbType_ptr type = nullptr;
    // Errors raised by the two checks are caught here so that the partial abstraction can be
    // released before the command ends. The type is still null if they fail, hence the test of the
    // result before the type is used.
    const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
      Compile_check_next(st, e, Nil, false);
      type = TypeChecker_get_expression_type(tc, e, Nil);
    });
    if (failed != 0) give_up(abs);
    if (!SymbType_is_boolean(type)) {
      // An error type ends the command too, but without this message, which is meant for
      // well-typed expressions that are not boolean.
      if (!SymbType_is_error(type))
        StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                               "Error: found non boolean predicate\n%N\n", e);
      give_up(abs);
    }
    node_ptr flat = Compile_FlattenSexp(st, e, Nil);
    if (enc != nullptr)
      AbsBmc_Abstraction_add_predicates_from_expr(abs, QrxEnc_normalize_expr(enc, flat), t);
    else
      AbsBmc_Abstraction_add_predicate(abs, AbsBmc_Abstraction_create_pred(env, flat, t));
  }
}

void add_declared_mirrors(AbsBmc_Abstraction_ptr abs, FlatHierarchy_ptr fh, SymbTable_ptr st) {
  TesselEnv_ptr env = abs->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  for (node_ptr l = FlatHierarchy_get_mirrors(fh); l != Nil; l = cdr(l)) {
    // Flattened before the tests, since the symbol table is asked about the resolved variable and
    // the same node then goes into the mirror.
    node_ptr var = Compile_FlattenSexp(st, car(car(l)), Nil);
    const char* error = nullptr;
    if (!SymbTable_is_symbol_var(st, var)) {
      error = "Error: mirror %N is not a variable\n";
    } else {
      SymbType_ptr type = SymbTable_get_var_type(st, var);
      if (SymbType_is_infinite_precision(type))
        error = "Error: mirror %N has infinite precision domain, which is not supported yet\n";
      else if (SymbType_is_intarray(type))
        error = "Error: mirror %N has unbounded array , which is not supported yet\n";
    }
    if (error != nullptr) {
      StreamMgr_nprint_error(streams, printer, error, var);
      give_up(abs);
    }
    AbsBmc_Abstraction_add_mirror(abs, AbsBmc_Abstraction_create_mirror(env, var));
  }
}

} // namespace

AbsBmc_Abstraction_ptr AbsBmc_Abstraction_new_from_fsm(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                       int flag) {
  return AbsBmc_Abstraction_new_from_fsm_norm(env, fsm, nullptr, flag);
}

// A null encoder is allowed and keeps declared predicates whole. Mirrors are read for flag 0 or 1;
// any other value gives an abstraction with predicates only. A bad declaration does not return
// null: it ends the command through give_up.
AbsBmc_Abstraction_ptr AbsBmc_Abstraction_new_from_fsm_norm(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                            QrxEnc_ptr enc, int flag) {
  AbsBmc_Abstraction_ptr abs = AbsBmc_Abstraction_create(env);
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  add_declared_predicates(abs, fh, st, enc);
  if (flag == 0 || flag == 1) add_declared_mirrors(abs, fh, st);
  if (verbosity(env) >= 1) {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_output(streams, "Initial Condition\n");
    StreamMgr_print_output(streams, "Number of Predicates: %d\n", abs->pred_count);
    StreamMgr_print_output(streams, "Number of Mirrors: %d\n",
                           AbsBmc_Abstraction_get_mirrors_count(abs));
  }
  return abs;
}

// ---- predicates and mirrors ------------------------------------------------------

bool AbsBmc_Abstraction_has_pred_expr(AbsBmc_Abstraction_ptr self, node_ptr expr, int time) {
  expr = shared(self->environment, expr);
  // Times past the last slot are legal: with 2 slots and time 5, slots 0 and 1 are searched and
  // the answer is false if neither has the expression.
  const int below = std::min<int>(time, static_cast<int>(self->preds.size()));
  for (int t = 0; t < below; ++t) {
    for (Set_Iterator_t it = Set_GetFirstIter(self->preds[t]); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      if (pred_get_expr(Set_GetMember(self->preds[t], it)) == expr) return true;
    }
  }
  if (time < 0 || time >= static_cast<int>(self->preds.size())) return false;
  // Within the slot itself the test rebuilds the unnamed record and looks for that node, so a
  // record carrying an explicit name does not match here.
  return Set_IsMember(self->preds[time],
                      AbsBmc_Abstraction_create_pred(self->environment, expr, time));
}

// Returns true whether or not the predicate was new, so the result cannot be used to count
// additions. Slots are created up to the predicate's time, with null as the empty set.
bool AbsBmc_Abstraction_add_predicate(AbsBmc_Abstraction_ptr self, node_ptr pred) {
  const int t = pred_get_time(pred);
  if (t >= static_cast<int>(self->preds.size())) self->preds.resize(t + 1, nullptr);
  // The second test catches a record with an explicit name that is already in the slot, which the
  // expression lookup misses; without it pred_count would grow while the set stayed the same.
  if (AbsBmc_Abstraction_has_pred_expr(self, pred_get_expr(pred), t) ||
      Set_IsMember(self->preds[t], pred))
    return true;
  self->preds[t] = Set_AddMember(self->preds[t], pred);
  ++self->pred_count;
  return true;
}

// Walks down through the connectives and collects what lies below them, each node once and from
// left to right. For (a & !b) | a the result is a, b: the negation is stripped and the second a
// was already seen. The caller must destroy the list. With a null self the expression is not
// normalized, so only operands that are already the same node are merged.
NodeList_ptr AbsBmc_Abstraction_extract_predicates(AbsBmc_Abstraction_ptr self, node_ptr expr) {
  NodeList_ptr out = NodeList_create();
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{self != nullptr ? shared(self->environment, expr) : expr};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || !seen.insert(n).second) continue;
    if (AbsBmc_Abstraction_is_boolean_expr(n)) {
      // Right first on the stack so that the left operand is met first.
      if (node_get_type(n) != NOT) todo.push_back(cdr(n));
      todo.push_back(car(n));
    } else {
      NodeList_append(out, n);
    }
  }
  return out;
}

// Returns the number of distinct atoms in the expression, including those that the abstraction
// already had.
int AbsBmc_Abstraction_add_predicates_from_expr(AbsBmc_Abstraction_ptr self, node_ptr expr,
                                                int time) {
  NodeList_ptr atoms = AbsBmc_Abstraction_extract_predicates(self, expr);
  for (ListIter_ptr it = NodeList_get_first_iter(atoms); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    AbsBmc_Abstraction_add_predicate(
        self,
        AbsBmc_Abstraction_create_pred(self->environment, NodeList_get_elem_at(atoms, it), time));
  }
  const int n = NodeList_get_length(atoms);
  NodeList_destroy(atoms);
  return n;
}

int AbsBmc_Abstraction_add_predicates_from_list(AbsBmc_Abstraction_ptr self, NodeList_ptr preds) {
  for (ListIter_ptr it = NodeList_get_first_iter(preds); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    AbsBmc_Abstraction_add_predicate(self, NodeList_get_elem_at(preds, it));
  return NodeList_get_length(preds);
}

namespace {

// The statistics line of an added predicate: distinct top-level instances
// among its variables, its finite and infinite-precision variables, the
// instances whose next name component is "time", and the time.
void log_predicate_statistics(AbsBmc_Abstraction_ptr self, node_ptr expr, int time) {
  TesselEnv_ptr env = self->environment;
  SymbTable_ptr st = TesselEnv_symb_table(env);
  Set_t deps = Formula_GetDependencies(st, expr, Nil);
  std::set<std::string> instances, timed;
  int finite = 0, infinite = 0;
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(deps, it);
    // Dependencies that are not variables are left out of all the counts.
    if (!SymbTable_is_symbol_var(st, v)) continue;
    if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, v)))
      ++infinite;
    else
      ++finite;
    // The components of a hierarchical name, outermost first.
    std::vector<node_ptr> parts;
    // The walk starts at the last component and moves outwards through car, so a.time.x gives x,
    // time, a. The back of the vector is therefore the top instance and the entry before it the
    // next component; here a is counted both as an instance and as a timed one.
    for (node_ptr n = v; n != Nil && node_get_type(n) == DOT; n = car(n))
      parts.push_back(cdr(n));
    // A variable with a single component belongs to no instance; it has already been counted as
    // finite or infinite.
    if (parts.size() < 2) continue;
    char* top = sprint_node(TesselEnv_wff_printer(env), parts.back());
    instances.insert(top);
    char* second = sprint_node(TesselEnv_wff_printer(env), parts[parts.size() - 2]);
    if (std::string(second) == "time") timed.insert(top);
    std::free(top);
    std::free(second);
  }
  Set_ReleaseSet(deps);
  Logger_log(TesselEnv_logger(env), ";%d;%d;%d;%d;%d\n", static_cast<int>(instances.size()), finite,
             infinite, static_cast<int>(timed.size()), time);
}

} // namespace

// Unlike add_predicates_from_expr, this files each expression whole, without splitting it at
// connectives. The output at level 4 and above appears for known expressions as well, which
// filter_expr_pred_list can remove beforehand.
void AbsBmc_Abstraction_add_predicates_from_expr_list(AbsBmc_Abstraction_ptr self,
                                                      NodeList_ptr exprs, int time) {
  TesselEnv_ptr env = self->environment;
  const int v = verbosity(env);
  for (ListIter_ptr it = NodeList_get_first_iter(exprs); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr e = NodeList_get_elem_at(exprs, it);
    AbsBmc_Abstraction_add_predicate(self, AbsBmc_Abstraction_create_pred(env, e, time));
    if (v >= 4) {
      char* text = sprint_node(TesselEnv_wff_printer(env), e);
      StreamMgr_print_output(TesselEnv_streams(env), "On bound %d added predicate;%s;", time, text);
      std::free(text);
    }
    if (v > 5) log_predicate_statistics(self, e, time);
  }
}

bool AbsBmc_Abstraction_add_mirror(AbsBmc_Abstraction_ptr self, node_ptr mirror) {
  // The returned set must be stored back, since the member starts out as the null empty set.
  self->mirrors = Set_AddMember(self->mirrors, mirror);
  return true;
}

int AbsBmc_Abstraction_add_mirrors_from_list(AbsBmc_Abstraction_ptr self, NodeList_ptr mirrors) {
  for (ListIter_ptr it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    AbsBmc_Abstraction_add_mirror(self, NodeList_get_elem_at(mirrors, it));
  return NodeList_get_length(mirrors);
}

// Tests against the abstraction alone, so an expression that occurs twice in the input and is new
// stays twice in the result. Order is kept, the input is left as it is, and the caller must
// destroy the new list.
NodeList_ptr AbsBmc_Abstraction_filter_expr_pred_list(AbsBmc_Abstraction_ptr self,
                                                      NodeList_ptr exprs, int time) {
  NodeList_ptr out = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(exprs); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr e = NodeList_get_elem_at(exprs, it);
    if (!AbsBmc_Abstraction_has_pred_expr(self, e, time)) NodeList_append(out, e);
  }
  return out;
}

// Looks at the top node only. Anything but these seven connectives, a comparison for instance, is
// an atom to extract_predicates.
bool AbsBmc_Abstraction_is_boolean_expr(node_ptr node) {
  static const int connectives[] = {IMPLIES, IFF, OR, XOR, XNOR, AND, NOT};
  return std::find(std::begin(connectives), std::end(connectives), node_get_type(node)) !=
         std::end(connectives);
}

int AbsBmc_Abstraction_get_refinement_count(AbsBmc_Abstraction_ptr self) {
  return self->refinement_count;
}

unsigned AbsBmc_Abstraction_get_predicates_count(AbsBmc_Abstraction_ptr self) {
  return self->pred_count;
}

int AbsBmc_Abstraction_get_mirrors_count(AbsBmc_Abstraction_ptr self) {
  return Set_GiveCardinality(self->mirrors);
}

bool AbsBmc_Abstraction_isnot_empty(AbsBmc_Abstraction_ptr self) {
  return self->pred_count >= 1 || AbsBmc_Abstraction_get_mirrors_count(self) >= 1;
}

// Keeps the refinement count below the number of slots: going from 0 to 1 with one slot grows the
// vector to two. Slots already created by predicates with later times are left alone.
void AbsBmc_Abstraction_inc_refinement_count(AbsBmc_Abstraction_ptr self) {
  ++self->refinement_count;
  if (self->refinement_count >= static_cast<int>(self->preds.size()))
    self->preds.resize(self->refinement_count + 1, nullptr);
}

// ---- iteration ---------------------------------------------------------------------

namespace {

void start_on_mirrors(AbsBmc_Abstraction_ptr self, AbsBmcAbstractionIter* iter) {
  iter->set = self->mirrors;
  iter->pos = Set_GetFirstIter(self->mirrors);
  // Index -1 marks that the predicate slots are done. iter_next relies on it: otherwise
  // skip_exhausted would go on from -1 to slot 0 at the end of the mirrors and the iteration would
  // start over.
  iter->index = -1;
}

// From the current predicate set on, the first one not exhausted up to the
// refinement count; in mode 2 the mirrors after them.
void skip_exhausted(AbsBmc_Abstraction_ptr self, AbsBmcAbstractionIter* iter) {
  while (Set_IsEndIter(iter->pos) && iter->index < self->refinement_count &&
         iter->index + 1 < static_cast<int>(self->preds.size())) {
    ++iter->index;
    iter->set = self->preds[iter->index];
    iter->pos = Set_GetFirstIter(iter->set);
  }
  if (Set_IsEndIter(iter->pos) && iter->mode == ABSBMC_ITER_ALL) start_on_mirrors(self, iter);
}

} // namespace

// The iterator borrows the abstraction's sets and needs no release, but must not outlive them. A
// negative index skips the predicates: with ABSBMC_ITER_PREDS nothing is visited, with
// ABSBMC_ITER_ALL just the mirrors. The index has no effect in mirror mode.
void AbsBmc_Abstraction_gen_iter(AbsBmc_Abstraction_ptr self, AbsBmcAbstractionIter* iter, int mode,
                                 int index) {
  iter->mode = mode;
  if (mode == ABSBMC_ITER_MIRRORS) {
    start_on_mirrors(self, iter);
    return;
  }
  if (mode != ABSBMC_ITER_PREDS && mode != ABSBMC_ITER_ALL)
    error_unreachable_code_at(ABSBMC_ABSTRACTION_FILE, __LINE__, __func__);
  iter->index = index;
  iter->set =
      index >= 0 && index < static_cast<int>(self->preds.size()) ? self->preds[index] : nullptr;
  iter->pos = Set_GetFirstIter(iter->set);
  // The first slot may be empty, so the iterator is moved on at once; otherwise iter_is_end would
  // report the end before later slots were looked at.
  if (index >= 0)
    skip_exhausted(self, iter);
  else if (mode == ABSBMC_ITER_ALL)
    start_on_mirrors(self, iter);
}

bool AbsBmc_Abstraction_iter_is_end(AbsBmc_Abstraction_ptr, AbsBmcAbstractionIter* iter) {
  return Set_IsEndIter(iter->pos);
}

node_ptr AbsBmc_Abstraction_iter_get_element(AbsBmc_Abstraction_ptr, AbsBmcAbstractionIter* iter) {
  return Set_GetMember(iter->set, iter->pos);
}

void AbsBmc_Abstraction_iter_next(AbsBmc_Abstraction_ptr self, AbsBmcAbstractionIter* iter) {
  iter->pos = Set_GetNextIter(iter->pos);
  // On the mirrors there is no further set to move to, so reaching their end ends the iteration.
  if (iter->index == -1 || iter->mode == ABSBMC_ITER_MIRRORS) return;
  skip_exhausted(self, iter);
}

// ---- printing ------------------------------------------------------------------------

void AbsBmc_Abstraction_print(AbsBmc_Abstraction_ptr self, FILE* file) {
  OStream_ptr out = OStream_create(file);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(self->environment);
  OStream_printf(out,
                 "Abstraction details:\nNumber of predicates: %d\nNumber of mirrors: %d\n"
                 "Refinement step: %d\n",
                 self->pred_count, AbsBmc_Abstraction_get_mirrors_count(self),
                 self->refinement_count);
  AbsBmcAbstractionIter it;
  for (AbsBmc_Abstraction_gen_iter(self, &it, ABSBMC_ITER_ALL, 0);
       !AbsBmc_Abstraction_iter_is_end(self, &it); AbsBmc_Abstraction_iter_next(self, &it)) {
    node_ptr element = AbsBmc_Abstraction_iter_get_element(self, &it);
    // Predicates and mirrors come out of the same iteration, so the node type decides how each is
    // printed. The time in brackets is the slot in which the predicate was filed.
    if (node_get_type(element) == MIRROR)
      OStream_nprintf(out, printer, "MIRROR %N\n", car(element));
    else if (node_get_type(element) == PRED)
      OStream_nprintf(out, printer, "PRED [%d] %N\n", pred_get_time(element),
                      pred_get_expr(element));
    else
      error_unreachable_code_at(ABSBMC_ABSTRACTION_FILE, __LINE__, __func__);
  }
  OStream_flush(out);
  OStream_destroy_safe(out);
}
