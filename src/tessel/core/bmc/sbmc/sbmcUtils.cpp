// State indices, the unique id, SBMC variables, the loop variable of the
// non-incremental check, and printing.
#include "tessel/core/bmc/sbmc/sbmcUtils.h"

#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Messages print this path with one of the fixed numbers below as "%s:%d", for example
// "core/bmc/sbmc/sbmcUtils:247", so their text does not change when code in this unit moves.
constexpr const char* kSource = "core/bmc/sbmc/sbmcUtils";
// The lines that the messages of this unit name.
constexpr int kUniqueStringLine = 247;
constexpr int kFreshVarLine = 443;
constexpr int kRealKStringLine = 894;

// Reads the raw counter, which is kept as an integer inside the environment's pointer slot and not
// as an address, so it must never be dereferenced or freed. A missing key is first created by a
// reset, which means that even a plain read can add an entry to the environment.
intptr_t counter_of(TesselEnv_ptr env, const char* key) {
  if (!TesselEnv_has_value(env, key)) sbmc_reset_unique_id_at(env, key);
  return reinterpret_cast<intptr_t>(TesselEnv_get_value(env, key));
}

void store_counter(TesselEnv_ptr env, const char* key, intptr_t c) {
  TesselEnv_set_or_replace_value(env, key, reinterpret_cast<void*>(c));
}

// The option test is a strict "greater than", so one is taken off the level: asking for at least 2
// tests for more than 1.
bool verbose_at_least(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level - 1);
}

} // namespace

// The raw counter runs two ahead of the id. After a reset the raw value is 1 and the id is -1; the
// first increment makes them 2 and 0, the next 3 and 1. An increment is therefore needed before
// the first id that is not negative.
int sbmc_get_unique_id_at(TesselEnv_ptr env, const char* key) {
  return static_cast<int>(counter_of(env, key) - 2);
}

void sbmc_reset_unique_id_at(TesselEnv_ptr env, const char* key) {
  store_counter(env, key, 1);
}

// A missing key gets 2 at once, the same value that a reset (1) followed by one increment would
// leave, so the first id is 0 whether or not the counter was reset beforehand.
void sbmc_increment_unique_id_at(TesselEnv_ptr env, const char* key) {
  if (!TesselEnv_has_value(env, key))
    store_counter(env, key, 2);
  else
    store_counter(env, key, counter_of(env, key) + 1);
}

int sbmc_get_unique_id(TesselEnv_ptr env) {
  return sbmc_get_unique_id_at(env, ENV_SBMC_UNIQUE_ID);
}

void sbmc_reset_unique_id(TesselEnv_ptr env) {
  sbmc_reset_unique_id_at(env, ENV_SBMC_UNIQUE_ID);
}

void sbmc_increment_unique_id(TesselEnv_ptr env) {
  sbmc_increment_unique_id_at(env, ENV_SBMC_UNIQUE_ID);
}

// Uses the current unique id without advancing it. Two calls with the same name and no increment
// between them build the same variable, and the second is then refused if the layer can no longer
// declare it.
node_ptr sbmc_add_new_state_variable(TesselEnv_ptr env, SymbLayer_ptr layer, const char* name) {
  return sbmc_add_new_state_variable_with_id(env, layer, name, sbmc_get_unique_id(env));
}

// Declares a Boolean state variable called "<id>_<name>" in the layer and returns its node; id 0
// and name "#LTL_t3" give "0_#LTL_t3". The id prefix keeps variables of separate runs apart even
// when their base names repeat.
node_ptr sbmc_add_new_state_variable_with_id(TesselEnv_ptr env, SymbLayer_ptr layer,
                                             const char* name, int id) {
  // The id and the underscore take at most 12 characters.
  std::vector<char> buf(std::strlen(name) + 13);
  // An int needs at most 11 characters ("-2147483648"), the underscore one more, and the
  // terminator makes up the 13 added to the name's length. A result as large as the buffer would
  // mean a cut name, which could clash with another variable.
  const int c = std::snprintf(buf.data(), buf.size(), "%d_%s", id, name);
  if (c < 0 || static_cast<std::size_t>(c) >= buf.size())
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Unable to create unique string", kSource,
                            kUniqueStringLine);
  // The text is interned before it goes into a node because the buffer dies with this call, and
  // because nodes are looked up by pointer: equal names must yield the same string pointer to
  // reach the same ATOM and DOT nodes.
  string_ptr interned = UStringMgr_find_string(TesselEnv_strings(env), buf.data());
  node_ptr var = NodeMgr_find_node(
      TesselEnv_nodes(env), DOT, Nil,
      NodeMgr_find_node(TesselEnv_nodes(env), ATOM, reinterpret_cast<node_ptr>(interned), Nil));
  // The test comes before the declaration, so a name already in use is reported as a redefinition
  // and does not reach the layer.
  if (!SymbLayer_can_declare_var(layer, var)) ErrorMgr_error_redefining(TesselEnv_errors(env), var);
  SymbLayer_declare_state_var(layer, var, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  return var;
}

// Names the variable after the caller's counter, then advances it, so successive calls that share
// one counter get distinct names. The counter is separate from the unique id, which only supplies
// the prefix.
node_ptr sbmc_1_fresh_state_var(TesselEnv_ptr env, SymbLayer_ptr layer, unsigned int* counter) {
  // Room for the six characters of "#LTL_t", nine digits and the terminator; the length returned
  // by snprintf is checked below before the name is used.
  char name[16];
  const int c = std::snprintf(name, sizeof name, "#LTL_t%u", *counter);
  snprintf_check_at(c, sizeof name, kSource, kFreshVarLine, "sbmc_1_fresh_state_var");
  ++*counter;
  return sbmc_add_new_state_variable(env, layer, name);
}

// The variables appear in the array in the order of their counter values. The counter ends n
// higher, and the array passes to the caller.
array_t* sbmc_n_fresh_state_vars(TesselEnv_ptr env, SymbLayer_ptr layer, int n,
                                 unsigned int* counter) {
  array_t* vars = array_alloc(node_ptr, n);
  for (int i = 0; i < n; ++i)
    array_insert(node_ptr, vars, i, sbmc_1_fresh_state_var(env, layer, counter));
  return vars;
}

// Makes one variable for each past depth from 0 to d and stores the array in the node's info. The
// variable for depth 0 goes to pd0_list and the others to pdx_list, both at the front, so later
// ones come first: with d = 2, pdx_list gains vars[2], then vars[1]. With d = 0 it is left as it
// was.
void sbmc_allocate_trans_vars(TesselEnv_ptr env, sbmc_node_info* info, SymbLayer_ptr layer,
                              lsList pd0_list, lsList pdx_list, unsigned int* counter) {
  const int d = sbmc_node_info_get_past_depth(info);
  array_t* vars = sbmc_n_fresh_state_vars(env, layer, d + 1, counter);
  sbmc_node_info_set_past_trans_vars(info, vars);
  lsNewBegin(pd0_list, array_fetch(node_ptr, vars, 0), nullptr);
  for (int i = 1; i <= d; ++i)
    lsNewBegin(pdx_list, array_fetch(node_ptr, vars, i), nullptr);
}

// Model time is shifted by two because indices 0 and 1 are taken by the L and E states: model
// state 0 sits at index 2, and state 3 at index 5.
int sbmc_real_k(int k) {
  return k + 2;
}
// Inverse of sbmc_real_k, meaningful for indices from 2 up. For the L and E indices the
// subtraction goes negative and the cast would turn it into a huge number, so callers must deal
// with those two first.
unsigned int sbmc_model_k(int k) {
  return static_cast<unsigned int>(k - 2);
}
int sbmc_L_state() {
  return 0;
}
int sbmc_E_state() {
  return 1;
}

// Gives "L" for index 0, "E" for index 1 and the model time otherwise, so index 5 gives "3". The
// string comes from malloc and the caller must release it with free.
char* sbmc_real_k_string(unsigned int k_real) {
  constexpr std::size_t size = 32;
  char* s = static_cast<char*>(std::malloc(size));
  int c = 0;
  if (k_real == static_cast<unsigned int>(sbmc_L_state()))
    c = std::snprintf(s, size, "L");
  else if (k_real == static_cast<unsigned int>(sbmc_E_state()))
    c = std::snprintf(s, size, "E");
  else
    c = std::snprintf(s, size, "%u", sbmc_model_k(static_cast<int>(k_real)));
  snprintf_check_at(c, size, kSource, kRealKStringLine, "sbmc_real_k_string");
  return s;
}

// Creates a fresh loop variable in a layer of its own and commits that layer to the three
// encodings. It can be called repeatedly: a layer left by an earlier call is removed first, since
// the layer name is fixed.
void sbmc_add_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr be_fsm) {
  TesselEnv_ptr env = bdd_enc->environment;
  if (TesselEnv_get_flag(env, ENV_SBMC_LOOP_LAYER_ADDED))
    sbmc_remove_loop_variable(bdd_enc, be_fsm);
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  SymbLayer_ptr layer = SymbTable_create_layer(st, SBMC_LOOPVAR_LAYER_NAME, SYMB_LAYER_POS_DEFAULT);
  // Advancing the id before the declaration gives the new variable a different name from the one
  // an earlier call made.
  sbmc_increment_unique_id(env);
  sbmc_loop_var_name_set(env, sbmc_add_new_state_variable(env, layer, SBMC_LOOPVAR_BASE_NAME));
  // The Boolean encoding comes first because the BE encoding is built over it. Removal goes
  // through the three encodings in the opposite order.
  BaseEnc_commit_layer(BASE_ENC(be_enc->bool_enc), SBMC_LOOPVAR_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(be_enc), SBMC_LOOPVAR_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), SBMC_LOOPVAR_LAYER_NAME);
  // Set only once the layer is committed throughout, since the next call relies on this flag to
  // decide whether there is a layer to remove.
  TesselEnv_set_flag(env, ENV_SBMC_LOOP_LAYER_ADDED, true);
}

// Requires the layer to be present; the flag is not tested here but by sbmc_add_loop_variable. The
// encodings let go of the layer before the symbol table deletes it, because they refer to its
// variables.
void sbmc_remove_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr be_fsm) {
  TesselEnv_ptr env = bdd_enc->environment;
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  BaseEnc_remove_layer(BASE_ENC(bdd_enc), SBMC_LOOPVAR_LAYER_NAME);
  BaseEnc_remove_layer(BASE_ENC(be_enc), SBMC_LOOPVAR_LAYER_NAME);
  BaseEnc_remove_layer(BASE_ENC(be_enc->bool_enc), SBMC_LOOPVAR_LAYER_NAME);
  SymbTable_remove_layer(st, SymbTable_get_layer(st, SBMC_LOOPVAR_LAYER_NAME));
  // Only the flag is cleared and the old node stays stored under its key. sbmc_loop_var_name_get
  // tests the flag first, so the stale name is not handed out.
  TesselEnv_set_flag(env, ENV_SBMC_HAS_LOOP_VAR, false);
  TesselEnv_set_flag(env, ENV_SBMC_LOOP_LAYER_ADDED, false);
}

// Nil means that no loop variable is set. The walk for all loopbacks treats that as an internal
// error, so the variable must be added before such a translation.
node_ptr sbmc_loop_var_name_get(TesselEnv_ptr env) {
  if (!TesselEnv_get_flag(env, ENV_SBMC_HAS_LOOP_VAR)) return Nil;
  return static_cast<node_ptr>(TesselEnv_get_value(env, ENV_SBMC_LOOP_VAR));
}

// Passing Nil withdraws the variable by clearing the flag; the stored value is then ignored.
void sbmc_loop_var_name_set(TesselEnv_ptr env, node_ptr name) {
  if (name == Nil) {
    TesselEnv_set_flag(env, ENV_SBMC_HAS_LOOP_VAR, false);
    return;
  }
  TesselEnv_set_flag(env, ENV_SBMC_HAS_LOOP_VAR, true);
  TesselEnv_set_or_replace_value(env, ENV_SBMC_LOOP_VAR, name);
}

void sbmc_print_node(TesselEnv_ptr env, FILE* out, const char* prefix, node_ptr node,
                     const char* suffix) {
  if (prefix != nullptr) std::fputs(prefix, out);
  print_node(TesselEnv_wff_printer(env), out, node);
  if (suffix != nullptr) std::fputs(suffix, out);
}

void sbmc_print_node_list(TesselEnv_ptr env, FILE* out, lsList list) {
  lsGen gen = lsStart(list);
  lsGeneric item = nullptr;
  bool first = true;
  while (lsNext(gen, &item, nullptr) == LS_OK) {
    if (!first) std::fputs(",", out);
    first = false;
    print_node(TesselEnv_wff_printer(env), out, static_cast<node_ptr>(item));
  }
  lsFinish(gen);
}

// Logs one line for each past depth from 0 to the node's own, so a node of depth 1 gives two
// lines, ^0 and ^1. The variables must have been allocated already, as the array is read up to
// that depth.
void sbmc_print_varmap(TesselEnv_ptr env, FILE*, node_ptr node, sbmc_node_info* info) {
  if (!verbose_at_least(env, 2)) return;
  Logger_ptr logger = TesselEnv_logger(env);
  array_t* vars = sbmc_node_info_get_trans_vars(info);
  for (int d = 0; d <= sbmc_node_info_get_past_depth(info); ++d)
    Logger_nlog(logger, TesselEnv_wff_printer(env), "[[%N]]^%u = %N;\n", node,
                static_cast<unsigned int>(d), array_fetch(node_ptr, vars, d));
}

void sbmc_print_Gvarmap(TesselEnv_ptr env, FILE*, node_ptr aux, node_ptr node) {
  if (!verbose_at_least(env, 2)) return;
  Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "<<G %N>> = %N;\n", node, aux);
}

void sbmc_print_Fvarmap(TesselEnv_ptr env, FILE*, node_ptr aux, node_ptr node) {
  if (!verbose_at_least(env, 2)) return;
  Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "<<F %N>> = %N;\n", node, aux);
}

namespace {

constexpr int kSomethingNotImplementedLine = 361;
constexpr int kCompassionLine = 537;
constexpr int kUnknownVarTypeLine = 601;

bool is_two_operand(int type) {
  switch (type) {
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case SINCE:
  case UNTIL:
  case TRIGGERED:
  case RELEASES:
    return true;
  default:
    return false;
  }
}

// The second test takes in the whole range from OP_NEXT to OP_ONCE, so it depends on how the node
// types are numbered: a type placed between the two would count as having one operand.
bool is_one_operand(int type) {
  return type == NOT || (type >= OP_NEXT && type <= OP_ONCE);
}

// Appends the node to the list unless it is there already.
void append_once(lsList list, hash_ptr seen, node_ptr node) {
  if (sbmc_set_is_in(seen, node)) return;
  sbmc_set_insert(seen, node);
  lsNewEnd(list, node, nullptr);
}

} // namespace

// Builds the formula whose models are counterexamples: the negated property, joined with G F p for
// each justice condition p. For a property h with conditions p and q this is ((!h & G F p) & G F
// q). Without a Boolean FSM on the property, no fairness is added.
node_ptr sbmc_make_boolean_formula(BddEnc_ptr bdd_enc, Prop_ptr prop) {
  TesselEnv_ptr env = bdd_enc->environment;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr f = Wff_make_not(nodes, Compile_detexpr2bexpr(bdd_enc, Prop_get_expr_core(prop)));
  BoolSexpFsm_ptr bfsm = Prop_get_bool_sexp_fsm(prop);
  if (bfsm != nullptr) {
    node_ptr justice =
        Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(SEXP_FSM(bfsm)));
    for (node_ptr it = justice; it != Nil; it = cdr(it))
      f = Wff_make_and(nodes, f, Wff_make_globally(nodes, Wff_make_eventually(nodes, car(it))));
    if (SexpFsm_get_compassion(SEXP_FSM(bfsm)) != Nil) {
      // The list is released before the error is raised, as control is not expected to come back
      // to the release below.
      free_list(nodes, justice);
      ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Compassion not handled", kSource,
                              kCompassionLine);
    }
    free_list(nodes, justice);
  }
  // Normalised last, so that the negation placed around the whole property is pushed inwards too;
  // the tableau builders work on negation normal form.
  return Wff2Nnf(env, f);
}

// Collects the symbols of a formula without repeats, walking it with an explicit stack so that
// deep formulas do not exhaust the call stack. Shared subformulas are handled once. The caller
// owns the returned list.
lsList sbmc_find_formula_vars(TesselEnv_ptr env, node_ptr wff) {
  if (verbose_at_least(env, 5))
    Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "Finding vars occurring in %N\n",
                wff);
  lsList result = lsCreate();
  hash_ptr visited = sbmc_set_create();
  std::vector<node_ptr> work{wff}; // the back is the front of the work list
  while (!work.empty()) {
    node_ptr n = work.back();
    // A shared node can be pushed by several parents before it is finished; later copies are
    // dropped here, which keeps a variable from being listed twice.
    if (sbmc_set_is_in(visited, n)) {
      work.pop_back();
      continue;
    }
    const int type = node_get_type(n);
    if (Node_is_symbol(n)) {
      // The right operand is on top of the stack and so is handled first, and adding at the front
      // turns that round: a & b gives a, b. A repeated variable keeps its last place, so a & (b &
      // a) gives b, a.
      lsNewBegin(result, n, nullptr);
    } else if (type == FALSEEXP || type == TRUEEXP) {
      // nothing to collect
    } else if (is_two_operand(type)) {
      // The node stays on the stack while an operand is still open. When it comes up again with
      // both operands visited, nothing is pushed and it falls through to be marked as done.
      const bool left = !sbmc_set_is_in(visited, car(n));
      const bool right = !sbmc_set_is_in(visited, cdr(n));
      if (left) work.push_back(car(n));
      if (right) work.push_back(cdr(n));
      if (left || right) continue;
    } else if (is_one_operand(type)) {
      if (!sbmc_set_is_in(visited, car(n))) {
        work.push_back(car(n));
        continue;
      }
    } else {
      // The offending node is printed and both containers are released before the error is raised,
      // since the function does not finish normally from here.
      StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env), "%N", n);
      sbmc_set_destroy(visited);
      lsDestroy(result, nullptr);
      ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Something not implemented", kSource,
                              kSomethingNotImplementedLine);
    }
    work.pop_back();
    sbmc_set_insert(visited, n);
  }
  sbmc_set_destroy(visited);
  return result;
}

// The list of variables made here is given away: sbmc_sort_relevant_vars destroys it.
void sbmc_find_relevant_vars(sbmc_state_vars* vars, BeFsm_ptr be_fsm, node_ptr wff) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(BeFsm_get_be_encoding(be_fsm)));
  sbmc_sort_relevant_vars(vars, st, sbmc_find_formula_vars(vars->env, wff));
}

// Splits the found variables into state and input lists, then rebuilds the list used for simple
// paths. It takes over the list found and destroys it. Frozen variables are left out, as they keep
// one value along a path and cannot tell two states apart.
void sbmc_sort_relevant_vars(sbmc_state_vars* vars, SymbTable_ptr st, lsList found) {
  TesselEnv_ptr env = vars->env;
  lsList* fields[] = {&vars->formula_state_vars, &vars->formula_input_vars,
                      &vars->simple_path_system_vars};
  // Results of an earlier call are dropped so that they do not pile up. The list trans_state_vars
  // is not among these fields: it is an input here and must be filled beforehand.
  for (lsList* field : fields) {
    if (lsLength(*field) == 0) continue;
    lsDestroy(*field, nullptr);
    *field = lsCreate();
  }
  lsGen gen = lsStart(found);
  lsGeneric item = nullptr;
  while (lsNext(gen, &item, nullptr) == LS_OK) {
    auto var = static_cast<node_ptr>(item);
    if (SymbTable_is_symbol_state_var(st, var)) {
      lsNewEnd(vars->formula_state_vars, var, nullptr);
    } else if (SymbTable_is_symbol_input_var(st, var)) {
      lsNewEnd(vars->formula_input_vars, var, nullptr);
    } else if (!SymbTable_is_symbol_frozen_var(st, var)) {
      // The generator is closed before the list it walks is destroyed, here and on the normal
      // path.
      lsFinish(gen);
      lsDestroy(found, nullptr);
      ErrorMgr_internal_error(TesselEnv_errors(env),
                              "%s:%d: Unknown variable type (nor state nor input nor frozen)",
                              kSource, kUnknownVarTypeLine);
    }
  }
  lsFinish(gen);
  lsDestroy(found, nullptr);
  // The simple path list is the union of translation variables, formula state variables and
  // formula inputs, in that order. The set drops repeats; with lists (x, y), (y, z) and (i) the
  // result is x, y, z, i.
  hash_ptr seen = sbmc_set_create();
  for (lsList from : {vars->trans_state_vars, vars->formula_state_vars, vars->formula_input_vars}) {
    lsGen g = lsStart(from);
    while (lsNext(g, &item, nullptr) == LS_OK)
      append_once(vars->simple_path_system_vars, seen, static_cast<node_ptr>(item));
    lsFinish(g);
  }
  sbmc_set_destroy(seen);
}

// Returns null, after printing a message, when the configured solver cannot be created
// incrementally, so callers must test the result.
sbmc_MS sbmc_MS_create(BeEnc_ptr be_enc) {
  TesselEnv_ptr env = be_enc->environment;
  const char* name = get_sat_solver(TesselEnv_options(env));
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, name);
  if (solver == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "Incremental sat solver '%s' is not available.\n",
                          name);
    return nullptr;
  }
  auto* ms = new sbmc_MS_struct;
  ms->be_enc = be_enc;
  ms->current = 0;
  ms->solver = solver;
  ms->groups[0] = SatSolver_get_permanent_group(SAT_SOLVER(solver));
  // Until a volatile group is created, slot 1 stands for the permanent group as well. The
  // functions that destroy the volatile group must therefore follow one that creates it, or they
  // would act on the permanent group.
  ms->groups[1] = ms->groups[0];
  return ms;
}

void sbmc_MS_destroy(sbmc_MS ms) {
  SatIncSolver_destroy(ms->solver);
  delete ms;
}

// Opens a new volatile group and directs later constraints to it. Only one such group is
// remembered, so the previous one should be destroyed before another is made. Pairs with
// sbmc_MS_goto_permanent_group, which discards the group with its constraints.
void sbmc_MS_goto_volatile_group(sbmc_MS ms) {
  ms->groups[1] = SatIncSolver_create_group(ms->solver);
  ms->current = 1;
}

void sbmc_MS_goto_permanent_group(sbmc_MS ms) {
  SatIncSolver_destroy_group(ms->solver, ms->groups[1]);
  ms->current = 0;
}

// Unlike sbmc_MS_goto_volatile_group, this leaves the current target alone: constraints keep going
// to the same slot until sbmc_MS_switch_to_volatile_group is called.
SatSolverGroup sbmc_MS_create_volatile_group(sbmc_MS ms) {
  ms->groups[1] = SatIncSolver_create_group(ms->solver);
  return ms->groups[1];
}

void sbmc_MS_destroy_volatile_group(sbmc_MS ms) {
  SatIncSolver_destroy_group(ms->solver, ms->groups[1]);
  ms->current = 0;
}

// Changes only where new constraints go; the volatile group survives and still takes part in
// solving.
void sbmc_MS_switch_to_permanent_group(sbmc_MS ms) {
  ms->current = 0;
}

void sbmc_MS_switch_to_volatile_group(sbmc_MS ms) {
  ms->current = 1;
}

// Adds the expression as a constraint to the current group. In the permanent group it lasts as
// long as the solver; in the volatile one it goes away with the group.
void sbmc_MS_force_true(sbmc_MS ms, be_ptr be, Rbc_2CnfAlgorithm cnf_alg) {
  Bmc_Utils_add_be_into_inc_solver_positively(ms->solver, ms->groups[ms->current], be, ms->be_enc,
                                              cnf_alg);
}

// The list and its expressions stay with the caller; an empty list adds nothing.
void sbmc_MS_force_constraint_list(sbmc_MS ms, lsList list, Rbc_2CnfAlgorithm cnf_alg) {
  lsGen gen = lsStart(list);
  lsGeneric item = nullptr;
  while (lsNext(gen, &item, nullptr) == LS_OK)
    sbmc_MS_force_true(ms, static_cast<be_ptr>(item), cnf_alg);
  lsFinish(gen);
}

// Solves the permanent and volatile constraints together, whichever group is current.
SatSolverResult sbmc_MS_solve(sbmc_MS ms) {
  return SatSolver_solve_all_groups(SAT_SOLVER(ms->solver));
}

// The assumptions hold for this call only and add no constraint to a group, so the next call can
// use different ones.
SatSolverResult sbmc_MS_solve_assume(sbmc_MS ms, Slist_ptr assumptions) {
  return SatSolver_solve_all_groups_assume(SAT_SOLVER(ms->solver), assumptions);
}

SatIncSolver_ptr sbmc_MS_get_solver(sbmc_MS ms) {
  return ms->solver;
}

Slist_ptr sbmc_MS_get_model(sbmc_MS ms) {
  return SatSolver_get_model(SAT_SOLVER(ms->solver));
}

Slist_ptr sbmc_MS_get_conflicts(sbmc_MS ms) {
  return SatSolver_get_conflicts(SAT_SOLVER(ms->solver));
}

// Fills the given trace from the solver's model, so the last solve must have found the problem
// satisfiable. It also reports the loop, if there is one, and returns the same trace.
Trace_ptr Sbmc_Utils_fill_cntexample(BeEnc_ptr be_enc, sbmc_MS ms, node_ptr l_var, int k,
                                     Trace_ptr trace) {
  // Stays negative unless filling the trace finds a loop, which is how the two cases are told
  // apart below.
  int loop_start = -1;
  Bmc_fill_trace_from_state_index_model(be_enc, sbmc_MS_get_model(ms), k, trace, l_var,
                                        &loop_start);
  Trace_freeze(trace);
  StreamMgr_ptr streams = TesselEnv_streams(be_enc->environment);
  if (loop_start < 0) {
    StreamMgr_print_output(streams, "   the execution has no loop\n");
  } else {
    StreamMgr_print_output(streams,
                           "   the loop starts at state %d (that is redundantly printed also as "
                           "state %d)\n",
                           loop_start, k + 1);
    // Marks the step the loop returns to, so the trace itself records the loopback besides the
    // printed message. For k = 3 that message names state 4 as the repeated one.
    Trace_step_force_loopback(trace, Trace_ith_iter(trace, static_cast<unsigned>(loop_start)));
  }
  return trace;
}

// Creates an empty counterexample trace over the given symbols and has it filled from the current
// model; the same need for a satisfiable last solve applies.
Trace_ptr Sbmc_Utils_generate_cntexample(BeEnc_ptr be_enc, sbmc_MS ms, node_ptr l_var, int k,
                                         const char* description, NodeList_ptr symbols) {
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(BASE_ENC(be_enc)), description,
                                 TRACE_TYPE_COUNTEREXAMPLE, symbols, false);
  return Sbmc_Utils_fill_cntexample(be_enc, ms, l_var, k, trace);
}

Trace_ptr Sbmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr trace_mgr,
                                                   sbmc_MS ms, node_ptr l_var, int k,
                                                   const char* description, NodeList_ptr symbols) {
  Trace_ptr trace = Sbmc_Utils_generate_cntexample(be_enc, ms, l_var, k, description, symbols);
  Bmc_Utils_print_cntexample(be_enc, trace_mgr, trace);
  return trace;
}
