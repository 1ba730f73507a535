// Traces from the IC3 engines' counterexample witnesses. SMT witnesses: the symbols the
// witness names, the values of each step (equalities with constants,
// Boolean atoms, bits of bit-blasted scalar variables), inputs placed in
// the step they lead to, the values of uninterpreted functions read from a
// model of the step's literals, and the loop-back mark of a lasso. AIG
// witnesses: AIGER literals read back through the converter's maps, its
// initialisation step left out, a lasso closed on a copy of its first state.
#include "caldra/core/ic3/ic3_trace.h"

#include "caldra/core/aig/Smv2Aig.h"

#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// The values recorded for one witness step, in order of first record.
class StepValues {
public:
  explicit StepValues(BoolEnc_ptr bool_enc) : bool_enc_(bool_enc) {}
  StepValues(const StepValues&) = delete;
  StepValues& operator=(const StepValues&) = delete;
  ~StepValues() { clear(); }

  void put(node_ptr var, node_ptr value) { entry(var).value = value; }
  void put_bit(node_ptr bit, bool value) {
    node_ptr scalar = BoolEnc_get_scalar_var_from_bit(bool_enc_, bit);
    Entry& e = entry(scalar);
    if (e.bits == nullptr) e.bits = BitValues_create(bool_enc_, scalar);
    BitValues_set(e.bits, BoolEnc_get_index_from_bit(bool_enc_, bit),
                  value ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
  }
  // Each variable with its value, the bit records assembled.
  template <typename Visit> void each(Visit&& visit) const {
    for (const Entry& e : entries_)
      visit(e.var,
            e.bits != nullptr ? BoolEnc_get_value_from_var_bits(bool_enc_, e.bits) : e.value);
  }
  void clear() {
    for (Entry& e : entries_)
      if (e.bits != nullptr) BitValues_destroy(e.bits);
    entries_.clear();
  }

private:
  struct Entry {
    node_ptr var;
    node_ptr value;
    BitValues_ptr bits; // owned, or null for a direct value
  };
  Entry& entry(node_ptr var) {
    for (Entry& e : entries_)
      if (e.var == var) return e;
    entries_.push_back({var, Nil, nullptr});
    return entries_.back();
  }

  BoolEnc_ptr bool_enc_;
  std::vector<Entry> entries_;
};

struct ConfigRelease {
  void operator()(qrx_config c) const { qrx_destroy_config(c); }
};
struct EnvRelease {
  void operator()(qrx_env e) const { qrx_destroy_env(e); }
};
struct IterRelease {
  void operator()(qrx_model_iterator i) const { qrx_destroy_model_iterator(i); }
};

class WitnessReader {
public:
  WitnessReader(QrxEnc_ptr enc, ExprMgr_ptr em)
      : enc_(enc), em_(em), qenv_(QrxEnc_get_environment(enc)),
        st_(BaseEnc_get_symb_table(BASE_ENC(enc))),
        bool_enc_(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))) {}

  bool is_uf(qrx_term t) const { return qrx_term_is_uf(qenv_, t) == 1; }
  bool is_equality(qrx_term t) const { return qrx_term_is_equal(qenv_, t) == 1; }
  bool is_not(qrx_term t) const { return qrx_term_is_not(qenv_, t) == 1; }

  // The model variable of a solver variable of the encoding, or null.
  node_ptr var_of(qrx_term t) {
    node_ptr var = Nil;
    int time = -1;
    QrxEnc_timed_var_from_term(enc_, t, &var, &time);
    return var;
  }
  bool is_model_var(node_ptr v) const { return v != Nil && SymbTable_is_symbol_var(st_, v); }

  // The variable a literal names for the trace's language, or null.
  node_ptr symbol_of(qrx_term lit) {
    if (is_equality(lit)) {
      qrx_term a = qrx_term_get_arg(lit, 0), b = qrx_term_get_arg(lit, 1);
      if (is_uf(a) || is_uf(b)) return Nil;
      node_ptr v = var_of(a);
      return is_model_var(v) ? v : var_of(b);
    }
    qrx_term atom = is_not(lit) ? qrx_term_get_arg(lit, 0) : lit;
    if (is_uf(atom)) return Nil;
    node_ptr v = var_of(atom);
    if (v != Nil && BoolEnc_is_var_bit(bool_enc_, v))
      v = BoolEnc_get_scalar_var_from_bit(bool_enc_, v);
    return v;
  }

  // Records what the literal says; true when it speaks of a function.
  bool record(qrx_term lit, StepValues& values) {
    if (is_equality(lit)) {
      qrx_term a = qrx_term_get_arg(lit, 0), b = qrx_term_get_arg(lit, 1);
      if (is_uf(a) || is_uf(b)) return true;
      node_ptr v = var_of(a);
      if (is_model_var(v)) {
        values.put(v, qrx_model_extract_var_assign(enc_, v, b));
      } else if (node_ptr w = var_of(b); w != Nil) {
        values.put(w, qrx_model_extract_var_assign(enc_, w, a));
      }
      return false;
    }
    const bool negated = is_not(lit);
    qrx_term atom = negated ? qrx_term_get_arg(lit, 0) : lit;
    if (is_uf(atom)) return true;
    node_ptr v = QrxEnc_term_to_untimed_expr(enc_, atom);
    if (BoolEnc_is_var_bit(bool_enc_, v)) {
      values.put_bit(v, !negated);
    } else {
      values.put(v, negated ? ExprMgr_false(em_) : ExprMgr_true(em_));
    }
    return false;
  }

  // The values of the functions in a model of the step's literals, as
  // rigid functions of the trace.
  void read_functions(qrx_term* step, Trace_ptr trace) {
    std::unique_ptr<qrx_config_record, ConfigRelease> cfg(qrx_create_config());
    qrx_set_option(cfg.get(), "model_generation", "true");
    std::unique_ptr<qrx_env_record, EnvRelease> env(qrx_create_shared_env(cfg.get(), qenv_));
    for (qrx_term* l = step; *l != nullptr; ++l)
      qrx_assert_formula(env.get(), *l);
    if (qrx_solve(env.get()) == -1) {
      ErrorMgr_internal_error(TesselEnv_errors(enc_->environment),
                              "%s:%d:%s: Solver replied UNKNOWN\nwith the message %s\n", __FILE__,
                              __LINE__, __func__, qrx_last_error_message(env.get()));
    }
    std::unique_ptr<qrx_model_iterator_record, IterRelease> it(
        qrx_create_model_iterator(env.get()));
    if (it == nullptr) return;
    qrx_term t = nullptr, v = nullptr;
    while (qrx_model_iterator_has_next(it.get()) == 1 &&
           qrx_model_iterator_next(it.get(), &t, &v) == 0) {
      if (is_uf(t))
        Trace_rigidfunctions_put_value(trace, QrxEnc_term_to_untimed_expr(enc_, t),
                                       QrxEnc_term_to_untimed_expr(enc_, v));
    }
  }

  SymbTable_ptr st() const { return st_; }
  BoolEnc_ptr bool_enc() const { return bool_enc_; }

private:
  QrxEnc_ptr enc_;
  ExprMgr_ptr em_;
  qrx_env qenv_;
  SymbTable_ptr st_;
  BoolEnc_ptr bool_enc_;
};

// The variables the witness names, in order of first appearance, then
// every DEFINE.
NodeList_ptr trace_symbols(WitnessReader& reader, qrx_term* witness) {
  NodeList_ptr symbols = NodeList_create();
  for (qrx_term* step = witness; *step != nullptr;) {
    qrx_term* l = step;
    for (; *l != nullptr; ++l) {
      node_ptr v = reader.symbol_of(*l);
      if (v != Nil && !NodeList_belongs_to(symbols, v)) NodeList_append(symbols, v);
    }
    step = l + 1;
  }
  SymbTable_ptr st = reader.st();
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_DEFINE) {
    NodeList_append(symbols, SymbTable_iter_get_symbol(st, &iter));
  }
  return symbols;
}

} // namespace

Trace_ptr ic3_smt_create_trace(qrx_term* witness, QrxEnc_ptr enc, int loopback, ExprMgr_ptr em) {
  WitnessReader reader(enc, em);
  SymbTable_ptr st = reader.st();
  NodeList_ptr symbols = trace_symbols(reader, witness);
  Trace_ptr trace =
      Trace_create(st, "IC3 smt counterexample", TRACE_TYPE_COUNTEREXAMPLE, symbols, false);
  NodeList_destroy(symbols);
  if (loopback >= 0) Trace_freeze(trace);
  TraceIter current = Trace_first_iter(trace);
  StepValues values(reader.bool_enc());
  for (qrx_term* step = witness; *step != nullptr;) {
    bool functions = false;
    qrx_term* end = step;
    for (; *end != nullptr; ++end)
      functions = reader.record(*end, values) || functions;
    if (functions) reader.read_functions(step, trace);
    if (loopback >= 0 && loopback == Trace_get_length(trace))
      Trace_step_force_loopback(trace, current);
    TraceIter inputs = nullptr;
    values.each([&](node_ptr var, node_ptr value) {
      if (SymbTable_is_symbol_input_var(st, var)) {
        if (inputs == nullptr) inputs = Trace_append_step(trace);
        Trace_step_put_value(trace, inputs, var, value);
      } else {
        Trace_step_put_value(trace, current, var, value);
      }
    });
    values.clear();
    step = end + 1;
    if (*step == nullptr) break;
    current = inputs != nullptr ? inputs : Trace_append_step(trace);
  }
  return trace;
}

// ---- AIG witnesses --------------------------------------------------------------

namespace {

// The steps of an AIG witness (the loop index, when there is one, left
// out): runs of literals, each ended by 0, a further 0 after the last.
std::vector<std::vector<int>> aiger_rows(const int* witness, bool ltl) {
  std::vector<std::vector<int>> rows;
  const int* p = ltl ? witness + 1 : witness;
  while (*p != 0) {
    rows.emplace_back();
    for (; *p != 0; ++p)
      rows.back().push_back(*p);
    ++p;
  }
  return rows;
}

// The model variable of a literal, bits kept; null for the constant, a
// converter's own variable or anything not a variable of the table.
node_ptr aiger_var(Smv2Aig_ptr conv, SymbTable_ptr st, int lit, bool reencoded) {
  if (lit < 2) return Nil;
  node_ptr v = Smv2Aig_lit_to_var(conv, static_cast<unsigned>(lit), reencoded);
  if (v == Nil || !SymbTable_is_symbol_var(st, v) || Smv2Aig_is_variable_aux(conv, v)) return Nil;
  return v;
}

} // namespace

Trace_ptr ic3_aiger_create_trace(TesselEnv_ptr, const int* witness, const Ic3Tenic3Opts* opts,
                                 bool reencoded, BoolEnc_ptr bool_enc, Smv2Aig_ptr conv, BeFsm_ptr,
                                 ExprMgr_ptr em, TraceMgr_ptr) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  const std::vector<std::vector<int>> rows = aiger_rows(witness, opts->ltl);
  NodeList_ptr symbols = NodeList_create();
  for (const std::vector<int>& row : rows)
    for (int lit : row) {
      node_ptr v = aiger_var(conv, st, lit, reencoded);
      if (v == Nil) continue;
      if (BoolEnc_is_var_bit(bool_enc, v)) v = BoolEnc_get_scalar_var_from_bit(bool_enc, v);
      if (SymbTable_is_symbol_var(st, v) && !NodeList_belongs_to(symbols, v))
        NodeList_append(symbols, v);
    }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_DEFINE) {
    NodeList_append(symbols, SymbTable_iter_get_symbol(st, &iter));
  }
  Trace_ptr trace =
      Trace_create(st, "IC3 counterexample", TRACE_TYPE_COUNTEREXAMPLE, symbols, false);
  NodeList_destroy(symbols);

  // A model of the model language has the converter's initialisation step
  // first, which is no state of the model.
  const bool from_aiger = Smv2Aig_is_from_aiger(conv);
  TraceIter current = Trace_first_iter(trace);
  TraceIter last_inputs = nullptr;
  StepValues values(bool_enc);
  for (std::size_t j = from_aiger ? 0 : 1; j < rows.size(); ++j) {
    const bool last = j + 1 == rows.size();
    for (int lit : rows[j]) {
      node_ptr v = aiger_var(conv, st, lit, reencoded);
      if (v == Nil) continue;
      const bool positive = (lit & 1) == 0;
      if (BoolEnc_is_var_bit(bool_enc, v)) {
        values.put_bit(v, positive);
      } else {
        values.put(v, positive ? ExprMgr_true(em) : ExprMgr_false(em));
      }
    }
    TraceIter inputs = nullptr;
    values.each([&](node_ptr var, node_ptr value) {
      if (SymbTable_is_symbol_input_var(st, var)) {
        if (last && !opts->ltl) return;
        if (inputs == nullptr) inputs = Trace_append_step(trace);
        Trace_step_put_value(trace, inputs, var, value);
      } else {
        Trace_step_put_value(trace, current, var, value);
      }
    });
    values.clear();
    if (last) {
      last_inputs = inputs;
      break;
    }
    current = inputs != nullptr ? inputs : Trace_append_step(trace);
  }

  if (opts->ltl) {
    // The loop closes on a copy of the loop's first state.
    const int loop = witness[0] + (from_aiger ? 1 : 0); // 1-based trace step
    TraceIter start = Trace_first_iter(trace);
    for (int i = 1; i < loop && !TraceIter_is_end(TraceIter_get_next(start)); ++i)
      start = TraceIter_get_next(start);
    TraceIter end = last_inputs != nullptr ? last_inputs : Trace_append_step(trace);
    TraceStepIter it;
    node_ptr var = Nil, value = Nil;
    TRACE_STEP_FOREACH(trace, start, TRACE_ITER_SF_VARS, it, var, value) {
      Trace_step_put_value(trace, end, var, value);
    }
    Trace_freeze(trace);
    Trace_step_force_loopback(trace, start);
  }
  return trace;
}
