// Abstract BMC of invariants with refinement by interpolants, predicate
// reduction by unsat cores, invariant discovery and abstract k-induction.
#include "caldra/core/absbmc/absbmc.h"

#include "caldra/core/absbmc/absbmcAbstraction.h"
#include "caldra/core/absbmc/absbmcGen.h"
#include "caldra/core/absbmc/absbmcItp.h"
#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"
#include "caldra/core/quorix/enc/qrx_compat.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/plugins/TracePlugin.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// ---- enumerations and options ---------------------------------------------------------

namespace {

// Position in each table is tied to the numeric value of its enum: the letter at index i stands
// for value i + 1, so "m" at index 1 is method 2. Reordering a row changes what the option letters
// select.
const char* const REF_LETTERS[] = {"a", "m", "h"};
const char* const KIND_LETTERS[] = {"f", "b", "n"};

// Returns the 1-based position of the letter, or 0 for a null pointer and for text that matches no
// entry. The whole string is compared, so "h" gives 3 while "ha" gives 0.
int letter_to_enum(const char* text, const char* const* letters) {
  if (text == nullptr) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::strcmp(text, letters[i]) == 0) return i + 1;
  return 0;
}

} // namespace

AbsBmcRefMeth AbsBmcRefMeth_str_to_enum(const char* text) {
  return letter_to_enum(text, REF_LETTERS);
}

AbsBmcKIndMeth AbsBmcKIndMeth_str_to_enum(const char* text) {
  return letter_to_enum(text, KIND_LETTERS);
}

// Inverse of the string conversion, with bounds tested before the shift to a 0-based index: 3
// yields "h", while 0 or 4 yields nullptr.
const char* AbsBmcRefMeth_enum_to_str(AbsBmcRefMeth m) {
  return m >= 1 && m <= 3 ? REF_LETTERS[m - 1] : nullptr;
}

const char* AbsBmcKIndMeth_enum_to_str(AbsBmcKIndMeth m) {
  return m >= 1 && m <= 3 ? KIND_LETTERS[m - 1] : nullptr;
}

// Leaves the options in a state that selects no work: with a bound of -1 the search loop of
// CegarCheck::run makes no pass, and every switch is off.
void AbsBmcCheckInvarBmcCegarWaOpts_invalidate(AbsBmcCheckInvarBmcCegarWaOpts* opts) {
  opts->bound = -1;
  opts->ref_meth = ABSBMC_REF_INVALID;
  opts->kind_meth = ABSBMC_KIND_INVALID;
  opts->restart = false;
  opts->discover_invariants = false;
  opts->minimize_preds = false;
  opts->incremental_simulation = false;
}

namespace {

// The settings of the main encoding: name, value without and value with
// native word variables.
const char* const MAIN_SETTINGS[][3] = {
    {"model_generation", "true", "true"},
    {"shallow_incrementality", "false", "false"},
    {"theory.la.split_rat_eq", "true", "true"},
    {"theory.la.enabled", "true", "true"},
    {"theory.euf.enabled", "true", "true"},
    {"theory.arr.enabled", "false", "false"},
    {"unsat_core_generation", "1", "1"},
    {"interpolation", "true", "true"},
    {"theory.bv.enabled", "false", "true"},
    {"preprocessor.free_input_propagation", "false", "false"},
    {"theory.eq_propagation", "true", "false"},
    {"theory.bv.eager", "true", "false"},
    {"theory.euf.dyn_ack", "0", "0"},
    {"preprocessor.simplification", "1", "3"},
    {"theory.bv.bit_blast_mode", "0", "0"},
    {"theory.bv.interpolation_mode", "0", "0"},
};

// Flattens one value column of the table into name, value, name, value and a closing nullptr. The
// 16 rows become 33 pointers; the terminator is what marks the end, since no length is passed
// along with the array.
std::vector<const char*> main_settings(bool w) {
  std::vector<const char*> out;
  for (const auto& row : MAIN_SETTINGS) {
    out.push_back(row[0]);
    // Column 0 is the name, so the value sits in column 2 with word variables and column 1
    // without. For "theory.bv.eager" that means "false" with words and "true" without.
    out.push_back(row[w ? 2 : 1]);
  }
  out.push_back(nullptr);
  return out;
}

} // namespace

// Both arrays are built once, on the first call, and live until the program ends. The returned
// pointer can therefore be kept by an encoder, and must not be freed.
const char* const* abs_bmc_cegar_main_settings(bool w) {
  static const std::vector<const char*> without_words = main_settings(false);
  static const std::vector<const char*> with_words = main_settings(true);
  return w ? with_words.data() : without_words.data();
}

// Same null-terminated layout as the main settings. Cores and interpolants are switched off
// because the encodings made with these settings are only asked whether their assertions are
// satisfiable.
const char* const* abs_bmc_cegar_invariant_settings() {
  static const char* const settings[] = {"model_generation",
                                         "true",
                                         "shallow_incrementality",
                                         "false",
                                         "theory.la.pure_equality_filtering",
                                         "true",
                                         "theory.la.split_rat_eq",
                                         "false",
                                         "theory.la.enabled",
                                         "true",
                                         "theory.euf.enabled",
                                         "true",
                                         "theory.arr.enabled",
                                         "false",
                                         "theory.bv.enabled",
                                         "false",
                                         "unsat_core_generation",
                                         "0",
                                         "interpolation",
                                         "false",
                                         nullptr};
  return settings;
}

// ---- the solver of one check ------------------------------------------------------------

namespace {

// Flag variables that guard predicates during predicate reduction.
struct AbsBmcFlagPool {
  // Flags bound to a predicate at the moment. Together with the free ones they are all the flags
  // declared for this pool, a sum that the naming of new flags relies on.
  std::vector<node_ptr> used;
  // Declared flags with no predicate, used as a stack. They are taken before any new variable is
  // declared, which keeps repeated reductions from growing the symbol table each time.
  std::vector<node_ptr> free;
  std::unordered_map<node_ptr, node_ptr> flag_to_pred;
  std::unordered_map<node_ptr, node_ptr> pred_to_flag;
  // Layers holding the flag variables, oldest first. They must stay as long as the flags can be
  // reused, so only the release of the whole solver removes them.
  std::vector<SymbLayer_ptr> layers;
};

// An encoding with its flag pool and its main interpolation-group record.
struct AbsBmcSolver {
  QrxEnc_ptr enc = nullptr;
  AbsBmcFlagPool pool;
  // Interpolation groups of the abstract path in the order they were added: the step 0 equality,
  // then the transition and the equality of step 1, of step 2 and so on. Initial states and the
  // target are asserted in groups that are not recorded here.
  AbsBmcItp_ptr record = nullptr;
};

int verbosity_of(TesselEnv_ptr env) {
  return get_verbose_level(TesselEnv_options(env));
}

// Each push needs its own pop. The check names its levels A (initial states and target), B
// (simulation) and C (flagged predicates), with B and C each opened on top of A.
void push(QrxEnc_ptr enc) {
  if (verbosity_of(enc->environment) >= 4)
    Logger_log(TesselEnv_logger(enc->environment), "Push encoding\n");
  QrxEnc_push_backtrack_point(enc);
}

void pop(QrxEnc_ptr enc) {
  if (verbosity_of(enc->environment) >= 4)
    Logger_log(TesselEnv_logger(enc->environment), "Pop encoding\n");
  QrxEnc_pop_backtrack_point(enc);
}

// Overwrites all fields of the target without releasing them, so it must be given a solver that is
// new or has already been freed.
void abs_bmc_cegar_new_solver(TesselEnv_ptr env, bool words, AbsBmcSolver* out) {
  BddEnc_ptr bdd = TesselEnv_bdd_enc(env);
  out->enc = qrx_bmc_new_encoder_ext(bdd, true, abs_bmc_cegar_main_settings(words));
  qrx_set_tracing_filename(env, nullptr);
  out->pool = AbsBmcFlagPool{};
  out->record = AbsBmcItp_create(out->enc, false);
}

void remove_layer_where_it_occurs(BaseEnc_ptr enc, const char* name) {
  if (enc != nullptr && BaseEnc_layer_occurs(enc, name)) BaseEnc_remove_layer(enc, name);
}

// Can be called twice, since the encoding pointer is cleared at the end and tested at the start.
// The record goes first, then the flag layers, and the encoding last, because the layers still
// have to be taken out of it.
void abs_bmc_cegar_free_solver(AbsBmcSolver* s) {
  if (s->enc == nullptr) return;
  if (s->record != nullptr) AbsBmcItp_destroy(s->record);
  s->record = nullptr;
  BddEnc_ptr bdd = QrxEnc_get_bdd_enc(s->enc);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(s->enc)));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(s->enc));
  while (!s->pool.layers.empty()) {
    SymbLayer_ptr layer = s->pool.layers.back();
    s->pool.layers.pop_back();
    // The name is copied because it is used until the layer itself is removed from the symbol
    // table, by which time the layer's own string should not be needed.
    const std::string name = SymbLayer_get_name(layer);
    // A layer leaves the three encodings before it leaves the symbol table, the reverse of the way
    // it was declared and then committed.
    remove_layer_where_it_occurs(BASE_ENC(s->enc), name.c_str());
    remove_layer_where_it_occurs(BASE_ENC(bdd), name.c_str());
    remove_layer_where_it_occurs(bool_enc, name.c_str());
    if (SymbTable_has_layer(st, name.c_str())) SymbTable_remove_layer(st, layer);
  }
  QrxEnc_destroy(s->enc);
  s->enc = nullptr;
  s->pool = AbsBmcFlagPool{};
}

// Owns an encoding made for one phase of the check.
struct OwnedEnc {
  QrxEnc_ptr enc = nullptr;
  OwnedEnc() = default;
  OwnedEnc(const OwnedEnc&) = delete;
  OwnedEnc& operator=(const OwnedEnc&) = delete;
  ~OwnedEnc() {
    if (enc != nullptr) QrxEnc_destroy(enc);
  }
};

// Owns a solver made for one phase of the check.
struct OwnedSolver {
  // The destructor runs at the end of each loop pass that declares such an object, also on break
  // and continue. Copying is disabled because two owners would free the same encoding.
  AbsBmcSolver s;
  OwnedSolver() = default;
  OwnedSolver(const OwnedSolver&) = delete;
  OwnedSolver& operator=(const OwnedSolver&) = delete;
  ~OwnedSolver() { abs_bmc_cegar_free_solver(&s); }
};

// Owns a simulation record.
struct OwnedRecord {
  AbsBmcItp_ptr record = nullptr;
  OwnedRecord() = default;
  OwnedRecord(const OwnedRecord&) = delete;
  OwnedRecord& operator=(const OwnedRecord&) = delete;
  ~OwnedRecord() { reset(); }
  // Clearing the pointer makes repeated resets harmless. The holder does not free an old record
  // when a new one is assigned to the field, so reset has to come before the next assignment.
  void reset() {
    if (record != nullptr) AbsBmcItp_destroy(record);
    record = nullptr;
  }
};

// Here t is an encoding time, not a step of the path. Step i of the abstract path has two copies
// of the state, at times 2i and 2i + 1, so step 2 occupies times 4 and 5.
node_ptr at(TesselEnv_ptr env, node_ptr e, int t) {
  return QrxBmc_untimed_expr_to_time(TesselEnv_exprs(env), e, t);
}

std::vector<node_ptr> list_elements(NodeList_ptr list) {
  std::vector<node_ptr> out;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    out.push_back(NodeList_get_elem_at(list, it));
  return out;
}

// Binds one flag to each predicate, taking free flags first and declaring variables for the rest.
// The predicates must be distinct: a repeated one would take a second flag, and pred_to_flag would
// keep just the later binding.
void abs_bmc_cegar_declare_flags(QrxEnc_ptr enc, AbsBmcFlagPool* pool,
                                 const std::vector<node_ptr>& preds, int step) {
  TesselEnv_ptr env = enc->environment;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  SymbLayer_ptr layer = nullptr;
  // Starts past all flags the pool has, so that names do not repeat: with three used and two free
  // flags at step 2, the first new prefix tried is flag_2_5_.
  int counter = static_cast<int>(pool->used.size() + pool->free.size());
  for (node_ptr p : preds) {
    node_ptr flag = Nil;
    if (!pool->free.empty()) {
      flag = pool->free.back();
      pool->free.pop_back();
    } else {
      // The layer is created on the first flag that cannot be recycled. When the free stack covers
      // all predicates, no layer is made and nothing has to be committed.
      if (layer == nullptr) layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_BOTTOM);
      for (;;) {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "flag_%d_%d_", step, counter);
        flag = SymbTable_get_fresh_symbol_name(st, prefix);
        // A name the layer refuses is skipped by raising the counter and asking again, so the loop
        // ends with a name that can be declared.
        if (SymbLayer_can_declare_var(layer, flag)) break;
        ++counter;
      }
      ++counter;
      SymbLayer_declare_frozen_var(layer, flag, SymbTablePkg_boolean_type(env));
    }
    pool->used.push_back(flag);
    pool->flag_to_pred[flag] = p;
    pool->pred_to_flag[p] = flag;
  }
  if (layer != nullptr) {
    // The layer is committed once, after its last variable has been declared, first to the Boolean
    // and BDD encodings and then to the solver's own. Recycled flags need no commit, as their
    // layer went through this earlier.
    pool->layers.push_back(layer);
    const char* name = SymbLayer_get_name(layer);
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), name);
    BaseEnc_commit_layer(BASE_ENC(QrxEnc_get_bdd_enc(enc)), name);
    BaseEnc_commit_layer(BASE_ENC(enc), name);
  }
}

// Every used flag back to the free stack; both maps emptied.
void release_flags(AbsBmcFlagPool* pool) {
  // The flags stay declared and their layers stay committed. Assertions that mention them must be
  // gone, or be about to go, before the flags are bound again; otherwise an old guard would
  // constrain a new predicate.
  for (node_ptr f : pool->used)
    pool->free.push_back(f);
  pool->used.clear();
  pool->flag_to_pred.clear();
  pool->pred_to_flag.clear();
}

// Asserts, for a predicate q with flag f, that f implies q has equal values at both copies of a
// step. While f is unconstrained the solver can set it false and the guard has no effect;
// asserting f switches the predicate on. Flags must have been declared for all of preds, since the
// lookup throws otherwise.
void abs_bmc_cegar_assert_flagged_predicates(TesselEnv_ptr env, QrxEnc_ptr enc, SexpFsm_ptr fsm,
                                             AbsBmcFlagPool* pool,
                                             const std::vector<node_ptr>& preds, int step,
                                             bool incremental) {
  // The formula starts as true, so a negative step asserts nothing of substance.
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr res = ExprMgr_true(em);
  auto guarded = [&](int i) {
    for (node_ptr q : preds)
      res = ExprMgr_and(em, res,
                        ExprMgr_implies(em, at(env, pool->pred_to_flag.at(q), 0),
                                        ExprMgr_iff(em, at(env, q, 2 * i), at(env, q, 2 * i + 1))));
  };
  // With step = 2, the incremental form asserts the simulation conditions of steps 0 and 1 and
  // guards only times 4 and 5. The other form has no simulation conditions and guards the pairs
  // (0,1), (2,3) and (4,5). This mirrors which steps the failed simulation had checked.
  if (step >= 0) {
    if (incremental) {
      for (int i = 0; i < step; ++i)
        res = ExprMgr_and(em, res, Qrx_AbsBmc_Gen_SimulationCondition(enc, fsm, i));
      guarded(step);
    } else {
      for (int i = 0; i <= step; ++i)
        guarded(i);
    }
  }
  QrxEnc_assert_expr(enc, res);
}

node_ptr conjunction(TesselEnv_ptr env, const std::vector<node_ptr>& exprs) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  // An empty list yields true, the neutral element, so callers can assert the result without a
  // special case.
  node_ptr res = ExprMgr_true(em);
  for (node_ptr e : exprs)
    res = ExprMgr_and(em, res, e);
  return res;
}

void abs_bmc_cegar_assert_invariants(TesselEnv_ptr env, QrxEnc_ptr enc,
                                     const std::vector<node_ptr>& invariants, int n) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr inv = conjunction(env, invariants);
  node_ptr res = ExprMgr_true(em);
  // Covers both copies of steps 0 to n, that is, times 0 to 2n + 1. For n = 2 the invariants hold
  // at times 0 through 5.
  for (int i = 0; i <= n; ++i)
    res = ExprMgr_and(em, res, ExprMgr_and(em, at(env, inv, 2 * i), at(env, inv, 2 * i + 1)));
  QrxEnc_assert_expr(enc, res);
}

// The flags of the pool among the solver's unsat core, in core order.
std::vector<node_ptr> abs_bmc_cegar_core_flags(QrxEnc_ptr enc, const AbsBmcFlagPool& pool) {
  // Valid only right after the encoding was found unsatisfiable, and before any pop. The core can
  // hold path formulas as well as flags, so the walk below keeps just the terms known to the pool.
  TesselEnv_ptr env = enc->environment;
  qrx_env solver = QrxEnc_get_environment(enc);
  std::size_t count = 0;
  qrx_term* core = qrx_get_unsat_core(solver, &count);
  if (core == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "An error occured while computing the unsat core: %s\n",
                            qrx_last_error_message(solver));
  // The terms are copied out so that the solver's array can be freed at once, before the
  // conversions that follow.
  std::vector<qrx_term> terms(core, core + count);
  qrx_free(core);
  std::vector<node_ptr> out;
  std::vector<node_ptr> todo;
  // Terms are pushed in reverse so that the first one of the core lies on top of the stack and the
  // output keeps core order.
  for (auto it = terms.rbegin(); it != terms.rend(); ++it)
    todo.push_back(QrxEnc_term_to_timed_expr(enc, *it));
  // Anything that is not a flag of this pool is dropped here, and a flag that occurs several times
  // is kept at its first position.
  auto add = [&](node_ptr flag) {
    if (pool.flag_to_pred.count(flag) != 0 && std::find(out.begin(), out.end(), flag) == out.end())
      out.push_back(flag);
  };
  // Through the conjunctions, left first; a flag stands alone or at a time.
  for (; !todo.empty(); todo.pop_back()) {
    node_ptr n = todo.back();
    // For a conjunction of a and b the node is popped, then b, a and Nil are pushed. The loop's
    // own pop removes the Nil, leaving a on top with b under it. Without the placeholder that pop
    // would discard a.
    if (n != Nil && node_get_type(n) == AND) {
      todo.pop_back();
      todo.push_back(cdr(n));
      todo.push_back(car(n));
      todo.push_back(Nil); // popped by the loop
      continue;
    }
    // The flags are asserted at time 0, so they can come back wrapped in an ATTIME node, whose
    // first child is the plain flag used as the key in the pool.
    if (n != Nil) add(node_get_type(n) == ATTIME ? car(n) : n);
  }
  return out;
}

// Decides, together with the native word option, which value column the main settings use. Symbols
// that are not variables are passed over before their type is looked up, and the scan stops at the
// first word variable.
bool has_word_vars(SexpFsm_ptr fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (SymbTable_is_symbol_var(st, v) && SymbType_is_word(SymbTable_get_var_type(st, v)))
      return true;
  }
  return false;
}

// Extends the path by one step, for step >= 1, and has to be called with levels A and B popped.
// Its two groups are then part of the permanent prefix, shared by later bounds until a restart
// clears them.
void abs_bmc_cegar_add_step(AbsBmc_Abstraction_ptr abs, QrxEnc_ptr enc, SexpFsm_ptr fsm,
                            AbsBmcItp_ptr record, int step, node_ptr P) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  // P is required at time 2 * step - 1, the second copy of the step before. For step 2 that is
  // time 3, so once the path is extended, a violation is looked for at its end and not at a step
  // already examined.
  node_ptr trans =
      ExprMgr_and(em, Qrx_AbsBmc_Gen_TransitionConc(enc, fsm, step), at(env, P, 2 * step - 1));
  const int g_trans = AbsBmcItp_create_group_and_assert_formula(enc, trans);
  // The transition group is recorded before the equality group. In-place refinement and
  // interpolation find the groups of a step by this order.
  AbsBmcItp_add_group_and_expr_on_tail(record, g_trans, trans);
  node_ptr eq = Qrx_AbsBmc_Gen_EqAbs(abs, 2 * step, 2 * step + 1);
  const int g_eq = AbsBmcItp_create_group_and_assert_formula(enc, eq);
  AbsBmcItp_add_group_and_expr_on_tail(record, g_eq, eq);
  if (verbosity_of(env) >= 3) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(logger, "Step %d - Trans group/enc: %d/%d \n", step, g_trans, 2 * step - 1);
    Logger_log(logger, "Step %d - EqAbs group/enc: %d/%d \n", step, g_eq, 2 * step);
  }
}

// Needs the model of a satisfiable answer, so it has to run before the encoding is popped. The
// trace is only printed: it is not registered with the trace manager and is destroyed here.
void abs_bmc_cegar_print_abstract_path(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc,
                                       int bound) {
  Logger_ptr logger = TesselEnv_logger(env);
  Logger_log(logger, "Abstract path with bound %d\n", bound);
  // The length passed is the last encoding time of the path, 2 * bound + 1, because each step has
  // two state copies. For bound 3 it is 7.
  Trace_ptr trace =
      Qrx_create_trace_from_qrx_model(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_COUNTEREXAMPLE,
                                      "Abstract BMC Counterexample", 2 * bound + 1);
  // No trace could be built, so only the heading above is logged.
  if (trace == nullptr) return;
  Logger_log(logger,
             "-- a trace is available as demonstrated by the following execution sequence\n");
  TraceMgr_ptr tm = TesselEnv_traces(env);
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  TracePlugin_action(TraceMgr_get_plugin_at_index(tm, TraceMgr_get_default_plugin(tm)), trace, opt);
  TraceOpt_destroy(opt);
  Trace_destroy(trace);
}

void log_expr_list(TesselEnv_ptr env, const char* what, const std::vector<node_ptr>& exprs) {
  Logger_ptr logger = TesselEnv_logger(env);
  Logger_log(logger, "List of %s (%d elements): ", what, static_cast<int>(exprs.size()));
  for (node_ptr e : exprs)
    Logger_nlog(logger, TesselEnv_wff_printer(env), "%N ", e);
  Logger_log(logger, "\n");
}

void log_abstraction(TesselEnv_ptr env, AbsBmc_Abstraction_ptr abs) {
  AbsBmc_Abstraction_print(abs, Logger_get_stream(TesselEnv_logger(env)));
}

// ---- one check --------------------------------------------------------------------------

class CegarCheck {
public:
  CegarCheck(TesselEnv_ptr e, Prop_ptr p, const AbsBmcCheckInvarBmcCegarWaOpts& o)
      : env(e), em(TesselEnv_exprs(e)), logger(TesselEnv_logger(e)), streams(TesselEnv_streams(e)),
        printer(TesselEnv_wff_printer(e)), original(p), opts(o), v(verbosity_of(e)) {}
  CegarCheck(const CegarCheck&) = delete;
  CegarCheck& operator=(const CegarCheck&) = delete;
  // Releases everything the check owns. Only a check that reached its end
  // copies the verdict back to the property.
  ~CegarCheck() {
    // The simulation record is released while the main encoding still exists, and the rewriter,
    // which was created on that encoding, goes before it too. The verdict must be copied before
    // the rewriter is destroyed.
    sim.reset();
    inv_init.reset();
    inv_trans.reset();
    if (rw != nullptr) {
      if (finished) Prop_Rewriter_update_original_property(rw);
      QrxPropRewriter_destroy(rw);
    }
    abs_bmc_cegar_free_solver(&main);
    if (abs != nullptr) AbsBmc_Abstraction_destroy(abs);
  }

  // 1 when the language is refused, else 0 with the verdict in the property.
  int run();

private:
  // Has no destructor of its own: finish() releases it on the normal path and the destructor of
  // the check on any other, with the cleared pointer making the second call a no-op.
  struct OwnedInvEnc {
    QrxEnc_ptr enc = nullptr;
    void reset() {
      if (enc != nullptr) QrxEnc_destroy(enc);
      enc = nullptr;
    }
  };

  bool solve(QrxEnc_ptr on) { return QrxEnc_solve(on) == 1; }
  void refine(int J, bool* failed, std::vector<node_ptr>* found);
  std::vector<node_ptr> interpolation_candidates(int J, int s);
  void discover(const std::vector<node_ptr>& N, std::vector<node_ptr>* found);
  bool is_invariant(node_ptr m);
  std::vector<node_ptr> reduce(const std::vector<node_ptr>& N, int J, int R,
                               const std::vector<node_ptr>& found, bool* by_invariants);
  std::vector<node_ptr> reduce_in_place(const std::vector<node_ptr>& N, int R,
                                        const std::vector<node_ptr>& found, bool* by_invariants);
  std::vector<node_ptr> reduce_with_restart(const std::vector<node_ptr>& N, int J, int R,
                                            const std::vector<node_ptr>& found,
                                            bool* by_invariants);
  std::vector<node_ptr> preds_of_flags(const AbsBmcFlagPool& pool,
                                       const std::vector<node_ptr>& flags) const;
  void build_path(AbsBmcSolver* s, int J);
  bool induction(int J);
  void proved(const char* name, int J);
  void finish();

  TesselEnv_ptr env;
  ExprMgr_ptr em;
  Logger_ptr logger;
  StreamMgr_ptr streams;
  MasterPrinter_ptr printer;
  Prop_ptr original;
  // Held by reference, so the options must outlive the check.
  const AbsBmcCheckInvarBmcCegarWaOpts& opts;
  int v;

  bool words = false;
  AbsBmcSolver main;
  QrxPropRewriter_ptr rw = nullptr;
  Prop_ptr prop = nullptr; // the rewritten property
  // The machine of the rewritten property, not of the original one. discover() strengthens its
  // invariant in place.
  SexpFsm_ptr M = nullptr;
  // One holds the initial states and the other a single transition from time 0 to 1. Besides these
  // bases they keep, for good, the invariants already established, while the individual queries
  // are pushed and popped.
  OwnedInvEnc inv_init, inv_trans;
  AbsBmc_Abstraction_ptr abs = nullptr;
  // P has its defines expanded and supplies the predicates and the bounded search; P_stored is the
  // property's flattened form and is the target of the induction check.
  node_ptr P = Nil, P_stored = Nil, init0 = Nil;
  // Group of the initial states at the current bound. It changes on each pass of the search and is
  // handed to the interpolation step along with the recorded groups.
  int g_init = -1;
  OwnedRecord sim;
  // Invariants kept by refinements that continue without a restart. discover() does not test them
  // again, and finish() lists them.
  std::vector<node_ptr> learned;
  // Set only by finish(); it tells the destructor that there is a verdict to hand back.
  bool finished = false;
};

// For growing J, looks for an abstract path of J steps that violates P, then tests whether that
// path is also possible in the concrete machine. If there is no path, the bound grows and
// induction is tried; a concrete one is reported as a counterexample; a spurious one leads to
// refinement and the same bound again, to bound 0 on a restart, or to the next bound when
// refinement fails.
int CegarCheck::run() {
  SexpFsm_ptr ground = Prop_compute_ground_sexp_fsm(env, original);
  // A refused language leaves before any encoding or rewriter exists, with finished still false,
  // so the property is left as it was.
  if (Caldra_compile_check_theory_fsm_constraints_report(env, ground, CALDRA_THEORY_BMC) != 0)
    return 1;
  words = has_word_vars(ground) && opt_qrx_native_word_support(TesselEnv_options(env));
  // Must come before the rewriter is created, because the rewriter is given this encoding.
  abs_bmc_cegar_new_solver(env, words, &main);
  rw = QrxPropRewriter_create(env, original, 1, 0, main.enc, nullptr);
  prop = Prop_Rewriter_rewrite(rw);
  M = Prop_get_scalar_sexp_fsm(prop);
  BddEnc_ptr bdd = TesselEnv_bdd_enc(env);
  inv_init.enc = qrx_bmc_new_encoder_ext(bdd, false, abs_bmc_cegar_invariant_settings());
  inv_trans.enc = qrx_bmc_new_encoder_ext(bdd, false, abs_bmc_cegar_invariant_settings());
  QrxEnc_assert_expr(inv_init.enc, QrxBmc_Model_GetInit0(BOOL_ENC_CLIENT(inv_init.enc), M));
  QrxEnc_assert_expr(inv_trans.enc,
                     QrxBmc_Model_GetTransAtTime(BOOL_ENC_CLIENT(inv_trans.enc), M, 0));

  // With automatic refinement the abstraction starts empty and gets its first predicates from P
  // below. The other methods also take predicates from the machine at the start.
  abs = opts.ref_meth == ABSBMC_REF_AUTOMATIC
            ? AbsBmc_Abstraction_create(env)
            : AbsBmc_Abstraction_new_from_fsm_norm(env, M, main.enc, 0);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(main.enc));
  P_stored = Prop_get_flattened_expr(prop, st);
  node_ptr core = Prop_get_expr_core(prop);
  // A CONTEXT node keeps the context in its first child and the expression in its second, so the
  // expression is expanded within that context. Without such a node the flattened form is used as
  // it is.
  P = core != Nil && node_get_type(core) == CONTEXT
          ? Compile_FlattenSexpExpandDefine(st, cdr(core), car(core))
          : P_stored;
  AbsBmc_Abstraction_add_predicates_from_expr(abs, P, 0);
  if (v >= 1) {
    Logger_log(logger, "Initial abstraction\n");
    log_abstraction(env, abs);
  }
  // Built once and asserted again at each bound inside level A. It never becomes part of the
  // permanent prefix, because backward induction needs the path without the initial states.
  init0 = QrxBmc_Model_GetInit0(BOOL_ENC_CLIENT(main.enc), M);
  // The equality of step 0 is asserted outside any level, so it survives the pops and opens the
  // recorded path.
  node_ptr eq0 = Qrx_AbsBmc_Gen_EqAbs(abs, 0, 1);
  AbsBmcItp_add_group_and_expr_on_tail(
      main.record, AbsBmcItp_create_group_and_assert_formula(main.enc, eq0), eq0);
  node_ptr notP = ExprMgr_not(em, P);

  int J = 0;
  // A bound of 2 tries J = 0, 1 and 2. A negative bound makes no pass at all and leaves the
  // property unchecked. J stays the same after an in-place refinement, so the number of passes can
  // exceed the number of bounds.
  while (opts.bound >= 0 && J <= opts.bound) {
    ErrorMgr_poll(TesselEnv_errors(env));
    if (v >= 1) Logger_log(logger, "Abstract Bounded Model Checking with bound %d\n", J);
    if (v > 2) {
      Logger_log(logger, "Abstraction at step %d:\n", J);
      log_abstraction(env, abs);
    }
    // The initial states and the violated target belong to this bound only. Popping level A
    // removes both and leaves the path prefix to be extended.
    push(main.enc); // level A
    g_init = AbsBmcItp_create_group_and_assert_formula(main.enc, init0);
    AbsBmcItp_create_group_and_assert_formula(main.enc,
                                              Qrx_AbsBmc_Gen_TargetCondConc(main.enc, M, notP, J));
    // No abstract path violates P at this bound. Step J + 1 is added before induction runs, so
    // induction sees the new length: with a bound of 0, an unsatisfiable first pass still leads to
    // induction(1) before the loop ends.
    if (!solve(main.enc)) {
      Logger_log(logger, "-- no proof or counter-example found with bound %d\n", J);
      pop(main.enc);
      abs_bmc_cegar_add_step(abs, main.enc, M, main.record, J + 1, P);
      ++J;
      if (opts.kind_meth != ABSBMC_KIND_NONE && induction(J)) break;
      continue;
    }

    // The simulation groups are kept in a record of their own, apart from the permanent path,
    // since level B and its groups are dropped after this pass.
    sim.record = AbsBmcItp_create(main.enc, false);
    if (v >= 1) {
      Logger_log(logger, "Found abstract path of length %d\n", J);
      log_abstraction(env, abs);
      Logger_log(logger, "Found abstract path of length %d\nSimulates abstract path\n", J);
    }
    push(main.enc); // level B
    // Ends up as J + 1 when the path is concrete, and as J or less when it is spurious. With J =
    // 2, an incremental simulation that turns unsatisfiable at step 1 gives 1; a single query at
    // the end gives 3 or -1.
    int s = -1;
    for (int step = 0; step <= J; ++step) {
      node_ptr f = Qrx_AbsBmc_Gen_SimulationCondition(main.enc, M, step);
      const int g = AbsBmcItp_create_group_and_assert_formula(main.enc, f);
      AbsBmcItp_add_group_and_expr_on_tail(sim.record, g, f);
      if (v >= 3)
        Logger_log(logger,
                   opts.incremental_simulation ? "Step %d: concrete eq group/enc index %d/%d,%d\n"
                                               : "Step %d: concrete eq group/enc index %d/%d, %d\n",
                   step, g, 2 * step, 2 * step + 1);
      // Solving after each step finds the first one that breaks the path. The loop stops there
      // with that step's group already recorded, which refine() uses to recover the step number.
      if (opts.incremental_simulation && !solve(main.enc)) {
        s = step;
        break;
      }
    }
    if (opts.incremental_simulation) {
      if (s < 0) s = J + 1;
    } else {
      // All conditions have been asserted by now, so one query answers for the whole path and no
      // particular failing step is known.
      s = solve(main.enc) ? J + 1 : -1;
    }

    // The path passes the simulation at all its steps, so it is a real counterexample. Levels A
    // and B are left open, because the search ends here and the model is still needed for the
    // trace.
    if (s > J) {
      Trace_ptr trace =
          Qrx_AbsBmc_create_trace_from_qrx_model(main.enc, SexpFsm_get_symbols_list(M), J);
      const int index = TraceMgr_register_trace(TesselEnv_traces(env), trace);
      Prop_set_status(prop, Prop_False);
      // The trace manager counts from 0 while the property stores the number plus one, so the
      // first trace is stored as 1. The caller subtracts one to fetch it.
      Prop_set_trace(prop, index + 1);
      sim.reset();
      break;
    }

    bool failed = true;
    std::vector<node_ptr> found;
    // The manual method never refines: failed stays true and the search moves on to the next
    // bound. The other branch closes level B inside refine(), so in both cases just level A is
    // left to pop.
    if (opts.ref_meth == ABSBMC_REF_MANUAL) {
      pop(main.enc); // level B
    } else {
      refine(J, &failed, &found);
    }
    pop(main.enc); // level A

    // The spurious path could not be excluded. The bound is passed without a verdict, and the
    // property can still be decided at a later one.
    if (failed) {
      if (v >= 1) Logger_log(logger, "Refinement %d at step %d failed\n", abs->refinement_count, J);
      abs_bmc_cegar_add_step(abs, main.enc, M, main.record, J + 1, P);
      ++J;
    } else if (opts.restart) {
      // A restart drops the recorded groups and all assertions before the flags are released, so
      // no guard survives that could meet a reused flag. The path is then rebuilt from step 0 with
      // the refined abstraction.
      if (v >= 1) Logger_log(logger, "Restart the search\n");
      AbsBmcItp_clean(main.record);
      QrxEnc_reset_assertions(main.enc);
      release_flags(&main.pool);
      node_ptr eq = Qrx_AbsBmc_Gen_EqAbs(abs, 0, 1);
      AbsBmcItp_add_group_and_expr_on_tail(
          main.record, AbsBmcItp_create_group_and_assert_formula(main.enc, eq), eq);
      J = 0;
    } else {
      // In-place refinement strengthens the groups already on the path and keeps J, so the same
      // bound is solved again. The invariants go to the J transition groups: for J = 2 there are
      // two formulas, over times 0, 1 and 2, 3.
      if (!found.empty()) {
        node_ptr inv = conjunction(env, found);
        std::vector<node_ptr> on_trans;
        for (int i = 0; i < J; ++i)
          on_trans.push_back(ExprMgr_and(em, at(env, inv, 2 * i), at(env, inv, 2 * i + 1)));
        AbsBmcItp_add_new_preds_on_trans_groups(main.record, on_trans, J);
        learned.insert(learned.end(), found.begin(), found.end());
      }
      // There is one formula more than for the transitions, because step 0 has an equality too:
      // for J = 2 the pairs are (0,1), (2,3) and (4,5). Only predicates carrying the current
      // refinement count are added, as the earlier ones are already there.
      std::vector<node_ptr> on_eq;
      for (int i = 0; i <= J; ++i)
        on_eq.push_back(
            Qrx_AbsBmc_Gen_EqAbs_From_Ref_Count(abs, 2 * i, 2 * i + 1, abs->refinement_count));
      AbsBmcItp_add_new_preds_on_group(main.record, on_eq, J);
      if (v >= 1) {
        Logger_log(logger, "Refined the encoding of the abstraction.\n");
        Logger_log(logger,
                   "Number of predicates after refinement: %d\nNumber of mirrors after "
                   "refinement: %d\n",
                   abs->pred_count, AbsBmc_Abstraction_get_mirrors_count(abs));
        log_abstraction(env, abs);
      }
    }
    sim.reset();
  }
  // Reached with a proof, with a counterexample or with the bound used up; in the last case the
  // status is left unchanged.
  finish();
  return 0;
}

// Must run while level B is still open and right after the unsatisfiable answer, as the
// interpolants come from that proof. The atoms of each interpolant are merged without repeats into
// one list of candidate predicates.
std::vector<node_ptr> CegarCheck::interpolation_candidates(int J, int s) {
  NodeList_ptr candidates = NodeList_create();
  // An incremental simulation asks for one interpolant, at the failing step. Otherwise the failing
  // step is unknown and all cuts from 0 to J are used; the last argument is then 1, 4, 7 for j =
  // 0, 1, 2.
  const int cut = opts.incremental_simulation ? s : J;
  const std::vector<int> a = AbsBmcItp_itp_groups_to_part_a(main.record, sim.record, cut, g_init);
  const int first = opts.incremental_simulation ? s : 0;
  for (int j = first; j <= cut; ++j) {
    node_ptr itp = AbsBmcItp_get_interpolant(main.enc, a.data(), 3 * j + 1);
    NodeList_ptr atoms = AbsBmc_Abstraction_extract_predicates(abs, itp);
    NodeList_concat_unique(candidates, atoms);
    NodeList_destroy(atoms);
  }
  std::vector<node_ptr> out = list_elements(candidates);
  NodeList_destroy(candidates);
  return out;
}

// Turns a spurious path into new predicates and closes level B itself. In an incremental
// simulation each step records one group before it is solved, so two groups mean that step 1
// failed. On return, failed is false only if predicates were added or the learned invariants alone
// exclude the path.
void CegarCheck::refine(int J, bool* failed, std::vector<node_ptr>* found) {
  // The failing step of an incremental simulation, from the record's size.
  const int s = opts.incremental_simulation
                    ? static_cast<int>(AbsBmcItp_get_itp_groups(sim.record).size()) - 1
                    : -1;
  if (v >= 1) {
    if (opts.incremental_simulation)
      Logger_log(logger, "Simulation failed at step %d\n", s);
    else
      Logger_log(logger, "Simulation failed.\n");
    Logger_log(logger, "Computing the interpolants.\n");
  }
  const std::vector<node_ptr> candidates = interpolation_candidates(J, s);
  // Raised before filtering so that the new predicates are stored under a number of their own.
  // run() later uses that number to add just these to the path.
  AbsBmc_Abstraction_inc_refinement_count(abs);
  NodeList_ptr cand_list = NodeList_create();
  for (node_ptr c : candidates)
    NodeList_append(cand_list, c);
  NodeList_ptr fresh =
      AbsBmc_Abstraction_filter_expr_pred_list(abs, cand_list, abs->refinement_count);
  NodeList_destroy(cand_list);
  const std::vector<node_ptr> N = list_elements(fresh);
  NodeList_destroy(fresh);
  if (v >= 2) log_expr_list(env, "predicates from refinement", N);
  // The interpolants have been read, so the simulation can go. Reduction needs level A on top: the
  // abstract path with the initial states and the target, without the simulation conditions.
  pop(main.enc); // level B
  // Comes before the reduction, which tests first whether the invariants found here already
  // suffice.
  if (opts.discover_invariants) discover(N, found);
  *failed = true;
  // Without minimization all fresh predicates are kept.
  std::vector<node_ptr> K = N;
  if (opts.minimize_preds) {
    bool by_invariants = false;
    K = reduce(N, J, opts.incremental_simulation ? s : J, *found, &by_invariants);
    // The reduced list is empty in this case, yet the path is excluded, so the refinement counts
    // as successful through the invariants.
    if (by_invariants) *failed = false;
  }
  // If nothing is kept and no invariants helped, failed stays true and run() goes on to the next
  // bound.
  if (!K.empty()) {
    NodeList_ptr kept = NodeList_create();
    for (node_ptr k : K)
      NodeList_append(kept, k);
    AbsBmc_Abstraction_add_predicates_from_expr_list(abs, kept, abs->refinement_count);
    NodeList_destroy(kept);
    *failed = false;
  }
}

// Tests whether m is inductive: no initial state violates it and no transition leads from m to its
// negation. Invariants established earlier are assumed, as they are asserted in both encodings.
// False means only that this proof fails, since m may hold in all reachable states without being
// inductive.
bool CegarCheck::is_invariant(node_ptr m) {
  push(inv_init.enc);
  QrxEnc_assert_expr(inv_init.enc, at(env, ExprMgr_not(em, m), 0));
  const bool init_fails = solve(inv_init.enc);
  pop(inv_init.enc);
  // The transition query is skipped once an initial state violates m. Both queries are popped
  // before their answers are used, so the bases stay unchanged.
  if (init_fails) return false;
  push(inv_trans.enc);
  QrxEnc_assert_expr(inv_trans.enc, ExprMgr_and(em, at(env, m, 0), at(env, ExprMgr_not(em, m), 1)));
  const bool step_fails = solve(inv_trans.enc);
  pop(inv_trans.enc);
  return !step_fails;
}

void CegarCheck::discover(const std::vector<node_ptr>& N, std::vector<node_ptr>* found) {
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(M);
  for (node_ptr p : N) {
    // The negation is tried first, then the predicate itself, and the break after a success means
    // that at most one of the two is taken.
    for (node_ptr m : {ExprMgr_not(em, p), p}) {
      if (std::find(learned.begin(), learned.end(), m) != learned.end()) continue;
      if (!is_invariant(m)) continue;
      // The new invariant joins the machine and both helper encodings at once, outside any push,
      // so the next candidates are tested with it assumed. Candidates that fail alone can thus
      // succeed later in the list.
      FlatHierarchy_set_invar(fh, ExprMgr_and(em, FlatHierarchy_get_invar(fh), m));
      QrxEnc_assert_expr(inv_init.enc, at(env, m, 0));
      QrxEnc_assert_expr(inv_trans.enc, ExprMgr_and(em, at(env, m, 0), at(env, m, 1)));
      found->push_back(m);
      break;
    }
  }
  if (v >= 1) {
    Logger_log(logger, "Discovered %d invariants over %d new predicates\n",
               static_cast<int>(found->size()), static_cast<int>(N.size()));
    if (!found->empty()) {
      Logger_log(logger, "List of invariants:\n");
      for (node_ptr m : *found)
        Logger_nlog(logger, printer, "%N\n", m);
    }
  }
}

// Keeps the order of the flags. It needs the pool's map, so it has to be called before the flags
// are released.
std::vector<node_ptr> CegarCheck::preds_of_flags(const AbsBmcFlagPool& pool,
                                                 const std::vector<node_ptr>& flags) const {
  std::vector<node_ptr> out;
  for (node_ptr f : flags)
    out.push_back(pool.flag_to_pred.at(f));
  return out;
}

// R is the last step whose predicates are guarded: the failing step of an incremental simulation,
// else J. Only the restarting form needs J, as it rebuilds the path; the other works on the path
// already in the main encoding.
std::vector<node_ptr> CegarCheck::reduce(const std::vector<node_ptr>& N, int J, int R,
                                         const std::vector<node_ptr>& found, bool* by_invariants) {
  std::vector<node_ptr> K = opts.restart ? reduce_with_restart(N, J, R, found, by_invariants)
                                         : reduce_in_place(N, R, found, by_invariants);
  Logger_log(logger, "%s",
             !K.empty() ? "Reduction: cex ruled out by a susbet of the predicates\n"
                        : "Reduction: cex ruled out by learned invariants.\n");
  if (v >= 2) log_expr_list(env, "reduced predicates", K);
  if (v >= 1)
    Logger_log(logger, "Number of predicates before/after minimization: (%d/%d)\n",
               static_cast<int>(N.size()), static_cast<int>(K.size()));
  return K;
}

// Switches the predicates on one by one until the abstract path becomes impossible, then keeps
// those whose flags are in the core. With p, q and r, if p alone leaves the path possible but p
// and q do not, the result is a subset of p and q, and r is never tried.
std::vector<node_ptr> CegarCheck::reduce_in_place(const std::vector<node_ptr>& N, int R,
                                                  const std::vector<node_ptr>& found,
                                                  bool* by_invariants) {
  QrxEnc_ptr enc = main.enc;
  // Declared before level C is opened, so the variables outlive it and go back to the free stack
  // for the next reduction.
  abs_bmc_cegar_declare_flags(enc, &main.pool, N, R);
  push(enc); // level C
  qrx_set_itp_group(QrxEnc_get_environment(enc), qrx_create_itp_group(QrxEnc_get_environment(enc)));
  abs_bmc_cegar_assert_flagged_predicates(env, enc, M, &main.pool, N, R,
                                          opts.incremental_simulation);
  std::vector<node_ptr> K;
  bool skip = false;
  // No flag has been asserted yet, so the guards are idle and this query tests the invariants
  // alone. If they exclude the path, no predicate is needed.
  if (!found.empty()) {
    abs_bmc_cegar_assert_invariants(env, enc, found, R);
    if (!solve(enc)) {
      *by_invariants = true;
      skip = true;
    }
  }
  if (!skip) {
    // Counts the levels opened inside C. One is opened after each satisfiable answer: if p is
    // satisfiable and p with q is not, one level was opened and one is popped.
    int pushed = 0;
    for (node_ptr p : N) {
      QrxEnc_assert_expr(enc, at(env, main.pool.pred_to_flag.at(p), 0));
      if (solve(enc)) {
        push(enc);
        ++pushed;
        continue;
      }
      // The core has to be read here, before the pops below and before the flags lose their
      // predicates.
      K = preds_of_flags(main.pool, abs_bmc_cegar_core_flags(enc, main.pool));
      break;
    }
    for (int i = 0; i < pushed; ++i)
      pop(enc);
  }
  // The flags are released just before level C goes, and with it the formulas that mention them,
  // so they are free of constraints when next bound.
  release_flags(&main.pool);
  pop(enc); // level C
  return K;
}

// Rebuilds in another solver what the main encoding holds at bound J under level A: the step 0
// equality, the initial states, the violated target and steps 1 to J. The abstraction does not yet
// contain the predicates under test, since refine() adds them after the reduction.
void CegarCheck::build_path(AbsBmcSolver* s, int J) {
  node_ptr eq0 = Qrx_AbsBmc_Gen_EqAbs(abs, 0, 1);
  AbsBmcItp_add_group_and_expr_on_tail(s->record,
                                       AbsBmcItp_create_group_and_assert_formula(s->enc, eq0), eq0);
  AbsBmcItp_create_group_and_assert_formula(s->enc,
                                            QrxBmc_Model_GetInit0(BOOL_ENC_CLIENT(s->enc), M));
  AbsBmcItp_create_group_and_assert_formula(
      s->enc, Qrx_AbsBmc_Gen_TargetCondConc(s->enc, M, ExprMgr_not(em, P), J));
  for (int i = 1; i <= J; ++i)
    abs_bmc_cegar_add_step(abs, s->enc, M, s->record, i, P);
}

// Does the work of reduce_in_place with a new solver for each query, so nothing carries over
// between them but the list of predicates tried.
std::vector<node_ptr> CegarCheck::reduce_with_restart(const std::vector<node_ptr>& N, int J, int R,
                                                      const std::vector<node_ptr>& found,
                                                      bool* by_invariants) {
  Logger_log(logger, "Starting predicate reduction.\n");
  std::vector<node_ptr> tried, K;
  // With invariants at hand, one extra pass tests them without predicates. It does not advance c:
  // for p and q the passes are the invariants alone, then p, then p and q. Without invariants the
  // first pass starts with p.
  bool first = found.empty();
  for (std::size_t c = 0; c < N.size();) {
    Logger_log(logger, "Processing predicate %d/%d\n", static_cast<int>(c),
               static_cast<int>(N.size()));
    // Freed at the end of each pass, however the pass is left, together with its flags and their
    // layers.
    OwnedSolver fresh;
    abs_bmc_cegar_new_solver(env, words, &fresh.s);
    QrxEnc_ptr E = fresh.s.enc;
    abs_bmc_cegar_declare_flags(E, &fresh.s.pool, N, R);
    build_path(&fresh.s, J);
    if (!found.empty()) abs_bmc_cegar_assert_invariants(env, E, found, J);
    if (!first) {
      if (!solve(E)) {
        *by_invariants = true;
        break;
      }
      first = true;
      continue;
    }
    // The list grows by one predicate a pass and is asserted anew as a whole, because the solver
    // of the last pass is gone.
    tried.push_back(N[c]);
    abs_bmc_cegar_assert_flagged_predicates(env, E, M, &fresh.s.pool, tried, R,
                                            opts.incremental_simulation);
    for (node_ptr t : tried)
      QrxEnc_assert_expr(E, at(env, fresh.s.pool.pred_to_flag.at(t), 0));
    if (!solve(E)) {
      // Read before the break, which destroys the solver and the pool that the flags belong to.
      K = preds_of_flags(fresh.s.pool, abs_bmc_cegar_core_flags(E, fresh.s.pool));
      break;
    }
    ++c;
  }
  Logger_log(logger, "End of predicate reducation.\n");
  return K;
}

// Tries to prove P for all lengths from the path of J steps, right after run() has refuted bound J
// - 1 and added step J. A satisfiable answer proves nothing and leaves the encoding as it was on
// entry.
bool CegarCheck::induction(int J) {
  QrxEnc_ptr enc = main.enc;
  if (v >= 1) Logger_log(logger, "Check induction with bound %d\n", J);
  push(enc);
  // The simple path condition lies on the outer level because both the backward and the forward
  // query use it.
  AbsBmcItp_create_group_and_assert_formula(enc, Qrx_AbsBmc_Gen_SimplePathCondition(abs, J));
  // Backward case: no initial states are assumed. If no simple path with P at its earlier steps
  // can end in a violation, P holds at all greater lengths too.
  push(enc);
  AbsBmcItp_create_group_and_assert_formula(
      enc, Qrx_AbsBmc_Gen_TargetCondConc(enc, M, ExprMgr_not(em, P_stored), J));
  if (v >= 1) Logger_log(logger, "K-Induction BWD checking:\n");
  if (!solve(enc)) {
    // The open levels are left as they are, since a true result ends the search and the encoding
    // is not solved again.
    proved("K-Induction BWD", J);
    return true;
  }
  if (v >= 3) {
    Logger_log(logger, "K-Induction BWD failed at step %d\n", J);
    abs_bmc_cegar_print_abstract_path(env, M, enc, J);
  }
  // The target goes but the simple path condition stays, so the forward query asks only whether a
  // simple path of this length can start in an initial state. If not, longer ones need no search.
  pop(enc);
  if (opts.kind_meth == ABSBMC_KIND_FULL) {
    push(enc);
    AbsBmcItp_create_group_and_assert_formula(enc, init0);
    if (v >= 1) Logger_log(logger, "K-Induction FWD checking:\n");
    if (!solve(enc)) {
      proved("K-Induction FWD", J);
      return true;
    }
    if (v >= 3) {
      Logger_log(logger, "K-Induction FWD failed at step %d\n", J);
      abs_bmc_cegar_print_abstract_path(env, M, enc, J);
    }
    pop(enc);
  }
  pop(enc);
  return false;
}

// The verdict goes to the rewritten property; it reaches the original one when the check is
// destroyed.
void CegarCheck::proved(const char* name, int J) {
  StreamMgr_print_output(streams, "%s is unsat. No bugs. %d\n", name, J);
  StreamMgr_print_output(streams, "Last bound: %d\n", J);
  StreamMgr_print_output(streams, "Number of predicates final: %d\nNumber of mirrors final: %d\n",
                         abs->pred_count, AbsBmc_Abstraction_get_mirrors_count(abs));
  Prop_set_status(prop, Prop_True);
}

void CegarCheck::finish() {
  if (v >= 1) {
    Logger_log(logger, "Final abstraction\n");
    log_abstraction(env, abs);
    Logger_log(logger, "-- Discovered %d invariants\n", static_cast<int>(learned.size()));
    for (node_ptr m : learned)
      Logger_nlog(logger, printer, "INVAR %N;\n", m);
  }
  // The helper encodings serve discover() only, so they are released here instead of being held
  // until destruction.
  inv_init.reset();
  inv_trans.reset();
  finished = true;
}

} // namespace

// The third argument is ignored. The verdict is copied to prop by the destructor of the check, so
// it can be read once this call has returned, but not from within run().
int Qrx_AbsBmc_CheckInvarCegar(TesselEnv_ptr env, Prop_ptr prop, void*,
                               const AbsBmcCheckInvarBmcCegarWaOpts* opts) {
  CegarCheck check(env, prop, *opts);
  return check.run();
}

// Returns 1 for a null or empty list and for a refused language, else 0. A property found false
// still counts as a normal result.
int AbsBmc_check_invar_bmc_cegarwa(TesselEnv_ptr env, NodeList_ptr props, void*,
                                   const AbsBmcCheckInvarBmcCegarWaOpts* opts) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (props == nullptr || NodeList_get_length(props) == 0) {
    StreamMgr_print_error(streams, "No invariant properties have been specified\n");
    return 1;
  }
  OptsHandler_ptr options = TesselEnv_options(env);
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    Prop_ptr prop = reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(props, it));
    // Properties that already have a verdict are passed over without output.
    if (Prop_get_status(prop) != Prop_Unchecked) continue;
    if (get_verbose_level(options) >= 1) {
      StreamMgr_print_output(streams, "Options:\n");
      StreamMgr_print_output(streams, "IncrSim: %d\n", opts->incremental_simulation ? 1 : 0);
      StreamMgr_print_output(streams, "Refine:%s\n", AbsBmcRefMeth_enum_to_str(opts->ref_meth));
      StreamMgr_print_output(streams, "K-Ind:%s\n", AbsBmcKIndMeth_enum_to_str(opts->kind_meth));
      StreamMgr_print_output(streams, "Reduce predicates: %d\n", opts->minimize_preds ? 1 : 0);
      StreamMgr_print_output(streams, "Discover invariants: %d\n",
                             opts->discover_invariants ? 1 : 0);
    }
    const int result = Qrx_AbsBmc_CheckInvarCegar(env, prop, nullptr, opts);
    StreamMgr_print_output(streams, "-- ");
    print_invar(StreamMgr_get_output_ostream(streams), prop,
                static_cast<PropPrintMethod>(get_prop_print_method(options)));
    // A refused property also arrives here, still unchecked, and is printed as unknown before the
    // result is tested below.
    switch (Prop_get_status(prop)) {
    case Prop_Unchecked:
      StreamMgr_print_output(streams,
                             "is unknown\n--  no proof or counter-example found with bound %d\n",
                             opts->bound);
      break;
    case Prop_True:
      StreamMgr_print_output(streams, "is true\n");
      break;
    case Prop_False: {
      // The stored number is one more than the index, so a stored 1 fetches trace 0.
      Trace_ptr trace =
          TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(prop) - 1);
      StreamMgr_print_output(streams, "is false, a counter-example of size %d exists\n",
                             Trace_get_length(trace));
      break;
    }
    default:
      error_unreachable_code_at("caldra/core/absbmc/absbmc", __LINE__, __func__);
    }
    // A refusal ends the whole run: the remaining properties of the list are neither checked nor
    // printed.
    if (result != 0) return 1;
  }
  return 0;
}

// ---- package ---------------------------------------------------------------------------

void AbsBmc_init(TesselEnv_ptr env) {
  if (verbosity_of(env) > 0)
    Logger_log(TesselEnv_logger(env), "Initializing the AbsBmc package...\n");
}

void AbsBmc_quit(TesselEnv_ptr env) {
  if (verbosity_of(env) > 0) Logger_log(TesselEnv_logger(env), "Quitting the AbsBmc package...\n");
}
