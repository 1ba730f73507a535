// Traces rebuilt from SAT models of unrolled problems.
#include "tessel/core/bmc/bmcTrace.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/rbc/rbc.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/Vector.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The solver's model list keeps each signed literal in the element pointer itself, so the pointer
// is converted back to a number and never dereferenced.
int literal_of(void* element) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(element));
}

BoolEnc_ptr bool_enc_of(BeEnc_ptr be_enc) {
  return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
}

// Calls visit(be_lit, untimed, time) for every literal of the model that
// names a variable of the encoding: its BE literal, the untimed index and
// the time of the variable (negative for a frozen variable).
template <typename Visit> void for_each_model_var(BeEnc_ptr be_enc, Slist_ptr model, Visit visit) {
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  const int max_index = BeEnc_get_max_var_index(be_enc);
  for (Siter i = Slist_first(model); !Siter_is_end(i); i = Siter_next(i)) {
    // A zero BE literal means the CNF variable has no BE counterpart, so it names nothing to
    // visit. Indices above the encoding's maximum are skipped too, because the untimed index and
    // time are defined only for the encoding's own variables.
    const int be_lit = Be_CnfLiteral2BeLiteral(mgr, literal_of(Siter_element(i)));
    if (be_lit == 0) continue;
    const int index = Be_BeLiteral2BeIndex(mgr, be_lit);
    if (index > max_index) continue;
    visit(be_lit, BeEnc_index_to_untimed_index(be_enc, index), BeEnc_index_to_time(be_enc, index));
  }
}

// The CNF literal of each label variable of the loop conditions 0..k-1,
// mapped to its loopback plus one; empty when the tableau left no vector
// long enough.
std::unordered_map<int, int> loop_labels(BeEnc_ptr be_enc, int k) {
  std::unordered_map<int, int> labels;
  auto* loops = static_cast<Vector_ptr>(TesselEnv_get_value(be_enc->environment, ENV_BMC_LOOPBACK));
  // The loop below reads entries 0 to k-1, so a shorter vector counts as no vector at all. Testing
  // k <= 0 first keeps a negative k out of the unsigned cast.
  if (loops == nullptr || k <= 0 || loops->count < static_cast<std::uint64_t>(k)) return labels;
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  for (int l = 0; l < k; ++l) {
    auto label = static_cast<be_ptr>(loops->data[l]);
    // Only a label that is a plain variable has a literal of its own to look up in the model.
    // Null, constant or compound conditions are left out of the map.
    if (label == nullptr || !Rbc_is_var(static_cast<Rbc_t*>(Be_Manager_Be2Spec(mgr, label))))
      continue;
    const int index = Be_Var2Index(mgr, label);
    if (index < 0) continue;
    const int cnf = Be_BeIndex2CnfLiteral(mgr, index);
    // A zero literal means the variable has no CNF counterpart. Storing l + 1 leaves 0 free to
    // mean "no loop" in the caller: label 0 is stored as 1, label 2 as 3.
    if (cnf != 0) labels[cnf] = l + 1;
  }
  return labels;
}

// The values of one fill: Boolean values put at once, bits collected per
// (scalar variable, step) and rebuilt at the end.
class StepValues {
public:
  StepValues(Trace_ptr trace, BoolEnc_ptr bool_enc, TesselEnv_ptr env)
      : trace_(trace), bool_enc_(bool_enc), exprs_(TesselEnv_exprs(env)),
        bits_(KeyLess{TesselEnv_nodes(env)}) {}
  // Frees the records of a fill that never reached flush(). After a flush the map is empty and
  // nothing is left to free.
  ~StepValues() {
    for (auto& entry : bits_)
      BitValues_destroy(entry.second.second);
  }
  // A Boolean goes straight into the trace, while a bit is only recorded, since its scalar can be
  // decoded only once the other bits are known. For a scalar of two bits at step 3, both bits
  // share the key (3, scalar) and so end up in one record.
  void put(TraceIter step, int step_no, node_ptr var, bool value) {
    if (BoolEnc_is_var_bit(bool_enc_, var)) {
      node_ptr scalar = BoolEnc_get_scalar_var_from_bit(bool_enc_, var);
      auto key = std::make_pair(step_no, scalar);
      auto it = bits_.find(key);
      // The first bit seen creates the record and remembers the trace step to write to. Bits the
      // model doesn't mention stay unassigned in it.
      if (it == bits_.end())
        it = bits_.emplace(key, std::make_pair(step, BitValues_create(bool_enc_, scalar))).first;
      BitValues_set(it->second.second, BoolEnc_get_index_from_bit(bool_enc_, var),
                    value ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
    } else {
      Trace_step_put_value(trace_, step, var, value ? ExprMgr_true(exprs_) : ExprMgr_false(exprs_));
    }
  }
  // Puts every rebuilt scalar value at its step.
  void flush() {
    for (auto& entry : bits_) {
      BitValues_ptr bv = entry.second.second;
      Trace_step_put_value(trace_, entry.second.first, BitValues_get_scalar_var(bv),
                           BoolEnc_get_value_from_var_bits(bool_enc_, bv));
      // Each record is freed as soon as its value is written. The map must then be cleared, or the
      // destructor would free the same records again.
      BitValues_destroy(bv);
    }
    bits_.clear();
  }

private:
  Trace_ptr trace_;
  BoolEnc_ptr bool_enc_;
  ExprMgr_ptr exprs_;
  // Ordered by step, then by the variable's creation serial, so that the
  // values go in the same order in every run.
  struct KeyLess {
    NodeMgr_ptr nodes;
    bool operator()(const std::pair<int, node_ptr>& a, const std::pair<int, node_ptr>& b) const {
      if (a.first != b.first) return a.first < b.first;
      return NodeMgr_node_serial(nodes, a.second) < NodeMgr_node_serial(nodes, b.second);
    }
  };
  // The key is (step number, scalar variable); the entry holds the trace step and the bit record,
  // which this object owns.
  std::map<std::pair<int, node_ptr>, std::pair<TraceIter, BitValues_ptr>, KeyLess> bits_;
};

// The default value of a variable the model leaves open; `fresh` holds an
// unassigned bit record per scalar variable.
node_ptr default_value(const SymbTable* st, BoolEnc_ptr bool_enc, ExprMgr_ptr exprs,
                       std::unordered_map<node_ptr, BitValues_ptr>& fresh, node_ptr var) {
  if (SymbTable_is_symbol_bool_var(st, var)) return ExprMgr_false(exprs);
  // The reference points into the caller's map, so a new record is kept for later steps. No bit is
  // ever set in it, which is why one record per variable serves the whole trace. The caller frees
  // the records.
  BitValues_ptr& bv = fresh[var];
  if (bv == nullptr) bv = BitValues_create(bool_enc, var);
  return BoolEnc_get_value_from_var_bits(bool_enc, bv);
}

} // namespace

Trace_ptr Bmc_create_trace_from_cnf_model(BeEnc_ptr be_enc, NodeList_ptr symbols, const char* desc,
                                          TraceType type, Slist_ptr model, int k) {
  Trace_ptr trace =
      Trace_create(BaseEnc_get_symb_table(BASE_ENC(be_enc)), desc, type, symbols, false);
  return Bmc_fill_trace_from_cnf_model(be_enc, model, k, trace);
}

Trace_ptr Bmc_fill_trace_from_cnf_model(BeEnc_ptr be_enc, Slist_ptr model, int k, Trace_ptr trace) {
  return Bmc_fill_trace_from_partial_cnf_model(be_enc, model, k, trace, true);
}

Trace_ptr Bmc_fill_trace_from_partial_cnf_model(BeEnc_ptr be_enc, Slist_ptr model, int k,
                                                Trace_ptr trace, bool complete) {
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  BoolEnc_ptr bool_enc = bool_enc_of(be_enc);
  // steps[0] is the trace's first step and steps[1] to steps[k] are appended here, so an index
  // equals a time only if the trace comes in with a single step.
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int t = 1; t <= k; ++t)
    steps.push_back(Trace_append_step(trace));

  std::unordered_map<int, int> labels;
  // The labels are looked up only for a complete fill with k > 0. Otherwise loopback stays 0 and
  // the trace gets no loop.
  const bool with_loops = complete && k > 0 && !(labels = loop_labels(be_enc, k)).empty();
  int loopback = 0;
  const int max_index = BeEnc_get_max_var_index(be_enc);
  StepValues values(trace, bool_enc, be_enc->environment);
  for (Siter i = Slist_first(model); !Siter_is_end(i); i = Siter_next(i)) {
    const int cnf = literal_of(Siter_element(i));
    const int be_lit = Be_CnfLiteral2BeLiteral(mgr, cnf);
    if (be_lit == 0) continue;
    const int index = Be_BeLiteral2BeIndex(mgr, be_lit);
    if (index > max_index) {
      // Literals beyond the encoding's variables carry no trace value, but a true one may be a
      // loop label. If several labels hold, the latest loop start wins: labels 0 and 2 give 1 and
      // 3, and 3 is kept.
      if (cnf > 0 && with_loops) {
        auto it = labels.find(cnf);
        if (it != labels.end() && it->second > loopback) loopback = it->second;
      }
      continue;
    }
    const int untimed = BeEnc_index_to_untimed_index(be_enc, index);
    const int time = BeEnc_index_to_time(be_enc, index);
    // A frozen variable has a negative time and is written once, at step 0. An input read at time
    // t belongs to the transition into t + 1 and is stored there. With k = 2, an input at time 0
    // goes to step 1, and one at time 2 would need step 3 and is dropped.
    int step = time < 0 ? 0 : time;
    if (time >= 0 && BeEnc_is_index_input_var(be_enc, untimed)) step = time + 1;
    if (step > k) continue;
    values.put(steps[step], step, BeEnc_index_to_name(be_enc, untimed), be_lit > 0);
  }
  // The scalars must be in the trace before it is completed; otherwise completion would find them
  // missing and fill in defaults.
  values.flush();
  if (complete) bmc_trace_utils_complete_trace(trace, bool_enc);
  if (loopback > 0) {
    // The freeze comes last, once values and defaults are in place. The number passed on is the
    // label's l + 1.
    Trace_freeze(trace);
    Trace_step_force_loopback(trace, Trace_ith_iter(trace, static_cast<unsigned>(loopback)));
  }
  return trace;
}

// Here time indices 2 to k + 2 stand for steps 0 to k, and indices 0 and 1 are ignored. With k =
// 3, index 2 is step 0 and index 5 is step 3. The loop start goes back through loop_start, and the
// trace itself is not given a loopback.
Trace_ptr Bmc_fill_trace_from_state_index_model(BeEnc_ptr be_enc, Slist_ptr model, int k,
                                                Trace_ptr trace, node_ptr l_var, int* loop_start) {
  BoolEnc_ptr bool_enc = bool_enc_of(be_enc);
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int t = 1; t <= k; ++t)
    steps.push_back(Trace_append_step(trace));
  *loop_start = -1;
  StepValues values(trace, bool_enc, be_enc->environment);
  for_each_model_var(be_enc, model, [&](int be_lit, int untimed, int state_index) {
    int step = 0;
    if (state_index < 0) {
      if (!BeEnc_is_index_frozen_var(be_enc, untimed)) return;
    } else {
      if (state_index < 2 || state_index > k + 2) return;
      step = state_index - 2;
    }
    node_ptr name = BeEnc_index_to_name(be_enc, untimed);
    if (state_index >= 0 && BeEnc_is_index_input_var(be_enc, untimed)) {
      // An input at the last state would lead to a step past k, so it is dropped before the shift.
      // With k = 3, index 4 moves from step 2 to step 3, while index 5 is skipped.
      if (step > k - 1) return;
      ++step;
    }
    // The variable is matched by node identity, and its value is not written to the trace.
    // loop_start stays -1 unless the model makes it true somewhere.
    if (name == l_var) {
      if (be_lit > 0) *loop_start = step;
      return;
    }
    if (step > k) return;
    values.put(steps[step], step, name, be_lit > 0);
  });
  values.flush();
  bmc_trace_utils_complete_trace(trace, bool_enc);
  return trace;
}

void bmc_trace_utils_complete_trace(Trace_ptr trace, const BoolEnc_ptr bool_enc) {
  SymbTable_ptr st = Trace_get_symb_table(trace);
  ExprMgr_ptr exprs = TesselEnv_exprs(EnvObject_get_environment(ENV_OBJECT(bool_enc)));
  std::unordered_map<node_ptr, BitValues_ptr> fresh;
  const auto vars = static_cast<TraceIteratorType>(TRACE_ITER_SF_VARS | TRACE_ITER_I_VARS);
  TraceIter first = Trace_first_iter(trace);
  TRACE_FOREACH(trace, step) {
    TraceSymbolsIter it;
    node_ptr var;
    TRACE_SYMBOLS_FOREACH(trace, vars, it, var) {
      // Values already present are kept; only gaps are filled.
      if (Trace_step_get_value(trace, step, var) != nullptr) continue;
      // No transition leads into the first step, so its inputs are left without a value.
      if (step == first && SymbTable_is_symbol_input_var(st, var)) continue;
      Trace_step_put_value(trace, step, var, default_value(st, bool_enc, exprs, fresh, var));
    }
  }
  for (auto& entry : fresh)
    BitValues_destroy(entry.second);
}

// Appends one step that combines the inputs at time 0 with the state variables at time 1 of the
// model, that is, one transition and the state it reaches. All other literals are ignored.
void bmc_trace_utils_append_input_state(Trace_ptr trace, BeEnc_ptr be_enc, Slist_ptr model) {
  BoolEnc_ptr bool_enc = bool_enc_of(be_enc);
  SymbTable_ptr st = Trace_get_symb_table(trace);
  ExprMgr_ptr exprs = TesselEnv_exprs(be_enc->environment);
  TraceIter step = Trace_append_step(trace);
  // Defaults first: false, or a scalar of unassigned bits.
  std::unordered_map<node_ptr, node_ptr> booleans;
  std::unordered_map<node_ptr, BitValues_ptr> scalars;
  // Hash maps have no stable order, so this list keeps the symbol order for writing the values.
  std::vector<node_ptr> order;
  const auto vars = static_cast<TraceIteratorType>(TRACE_ITER_S_VARS | TRACE_ITER_I_VARS);
  TraceSymbolsIter it;
  node_ptr var;
  TRACE_SYMBOLS_FOREACH(trace, vars, it, var) {
    order.push_back(var);
    if (SymbTable_is_symbol_bool_var(st, var))
      booleans[var] = ExprMgr_false(exprs);
    else
      scalars[var] = BitValues_create(bool_enc, var);
  }
  for_each_model_var(be_enc, model, [&](int be_lit, int untimed, int time) {
    const bool input = BeEnc_is_index_input_var(be_enc, untimed);
    if (!(input ? time == 0 : BeEnc_is_index_state_var(be_enc, untimed) && time == 1)) return;
    node_ptr name = BeEnc_index_to_name(be_enc, untimed);
    if (BoolEnc_is_var_bit(bool_enc, name)) {
      // Bits whose scalar is not among the trace's symbols have no record here and are skipped;
      // the Boolean branch does the same.
      auto s = scalars.find(BoolEnc_get_scalar_var_from_bit(bool_enc, name));
      if (s != scalars.end())
        BitValues_set(s->second, BoolEnc_get_index_from_bit(bool_enc, name),
                      be_lit > 0 ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
    } else if (booleans.count(name) != 0) {
      booleans[name] = be_lit > 0 ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    }
  });
  for (node_ptr v : order) {
    auto b = booleans.find(v);
    if (b != booleans.end()) {
      Trace_step_put_value(trace, step, v, b->second);
    } else {
      Trace_step_put_value(trace, step, v, BoolEnc_get_value_from_var_bits(bool_enc, scalars[v]));
      BitValues_destroy(scalars[v]);
    }
  }
}

Trace_ptr Bmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr tm,
                                                  SatSolver_ptr solver, be_ptr be_prob, int k,
                                                  const char* trace_name, NodeList_ptr symbols) {
  Trace_ptr trace = Bmc_Utils_generate_cntexample(be_enc, solver, be_prob, k, trace_name, symbols);
  Bmc_Utils_print_cntexample(be_enc, tm, trace);
  return trace;
}

void Bmc_Utils_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr tm, Trace_ptr trace) {
  StreamMgr_print_output(TesselEnv_streams(be_enc->environment),
                         "-- as demonstrated by the following execution sequence\n");
  // The plugin call below is not handed the trace, so the trace has to be registered with the
  // manager first.
  TraceMgr_register_trace(tm, trace);
  TraceMgr_execute_plugin(tm, nullptr, -1, -1);
}

// The problem argument is not read: the values come from the solver's current model alone, so the
// solver must have found the problem satisfiable before this call.
Trace_ptr Bmc_Utils_generate_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, be_ptr, int k,
                                        const char* trace_name, NodeList_ptr symbols) {
  return Bmc_create_trace_from_cnf_model(be_enc, symbols, trace_name, TRACE_TYPE_COUNTEREXAMPLE,
                                         SatSolver_get_model(solver), k);
}

Trace_ptr Bmc_Utils_fill_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, int k,
                                    Trace_ptr trace) {
  return Bmc_fill_trace_from_cnf_model(be_enc, SatSolver_get_model(solver), k, trace);
}
