// The observations of an SMT monitor: a text compiled in the model's symbol
// table and checked as a Boolean expression that gives no integer variable a
// fractional value and that the SMT encoder takes (a refusal worded by
// RV_refuse_observation), and the
// memo of flattened expressions through which every observation and belief
// reaches the encoders (qrx_rv_flat), so that a long run's steps find their
// expressions again.
#include "wardex/core/rvqrx/rvQrx_private.h"

using namespace rvqrx_internal;

node_ptr qrx_rv_flat(QrxRV_monitor_ptr self, node_ptr e) {
  if (e == Nil) return Nil;
  TesselEnv_ptr env = self->environment;
  // Only a shared expression is a key: an unshared one could be freed and
  // its record reused by another expression.
  const bool key = NodeMgr_is_shared(TesselEnv_nodes(env), e);
  if (key) {
    auto hit = self->flat_memo.find(e);
    if (hit != self->flat_memo.end()) return hit->second;
  }
  node_ptr flat = MasterNormalizer_normalize_node(
      TesselEnv_normalizer(env), Compile_FlattenSexpExpandDefine(self->symb_table, e, Nil));
  if (key) {
    if (self->flat_memo.size() >= QRXRV_FLAT_MEMO) self->flat_memo.clear();
    self->flat_memo.emplace(e, flat);
  }
  return flat;
}

namespace {

// Whether an integer variable is said equal to a number that is not an
// integer (v = 1.5): no state has such a value, so the observation is a
// mistake of the caller's, not an observation no run agrees with.
bool fractional_value_of_integer(SymbTable_ptr st, node_ptr e, std::string* what) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    const int type = node_get_type(n);
    if (type == EQUAL) {
      for (int side = 0; side < 2; ++side) {
        node_ptr v = side == 0 ? car(n) : cdr(n);
        node_ptr c = side == 0 ? cdr(n) : car(n);
        if (c != Nil && node_get_type(c) == UMINUS) c = car(c);
        if (v == Nil || c == Nil || !SymbTable_is_symbol_var(st, v)) continue;
        SymbType_ptr t = SymbTable_get_var_type(st, v);
        if (t == nullptr || !(SymbType_is_integer(t) || SymbType_is_pure_int_enum(t))) continue;
        if (node_get_type(c) != NUMBER_REAL) continue;
        const std::string text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(c)));
        const std::size_t dot = text.find('.');
        if (dot == std::string::npos || text.find_first_not_of('0', dot + 1) == std::string::npos)
          continue;
        *what = text;
        return true;
      }
      continue;
    }
    // Only the Boolean connectives (and the wrappers of a compiled
    // expression) are looked through.
    if (type == CONTEXT) {
      todo.push_back(cdr(n));
    } else if (type == SIMPWFF) {
      todo.push_back(car(n));
    } else if (type == AND || type == OR || type == NOT || type == IMPLIES || type == IFF ||
               type == XOR || type == XNOR) {
      todo.push_back(car(n));
      if (type != NOT) todo.push_back(cdr(n));
    }
  }
  return false;
}

} // namespace

namespace {

// Arms the node manager's deadline for one compilation (none for the
// farthest time point) and clears it after.
class CompileDeadline {
public:
  CompileDeadline(NodeMgr_ptr nodes, std::chrono::steady_clock::time_point deadline)
      : nodes_(nodes), armed_(deadline != std::chrono::steady_clock::time_point::max()),
        deadline_(deadline) {
    if (armed_) NodeMgr_set_deadline(nodes_, deadline);
  }
  ~CompileDeadline() {
    if (armed_) NodeMgr_clear_deadline(nodes_);
  }
  CompileDeadline(const CompileDeadline&) = delete;
  CompileDeadline& operator=(const CompileDeadline&) = delete;
  // Whether the deadline ended the compilation, or passed by its end.
  bool passed() const {
    return armed_ &&
           (NodeMgr_deadline_passed(nodes_) || std::chrono::steady_clock::now() >= deadline_);
  }

private:
  NodeMgr_ptr nodes_;
  bool armed_;
  std::chrono::steady_clock::time_point deadline_;
};

} // namespace

bool QrxRV_compile_observation_late(QrxRV_monitor_ptr self) {
  return self->compile_late;
}

node_ptr QrxRV_compile_observation(QrxRV_monitor_ptr self, const char* text, unsigned number,
                                   std::chrono::steady_clock::time_point deadline) {
  TesselEnv_ptr env = self->environment;
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr observation = Nil;
  node_ptr flat = Nil;
  std::string fraction;
  std::string unencodable;
  Compile_Diagnostics reasons;
  self->compile_late = false;
  bool compiled = false;
  {
    // Reading, checking and flattening make nodes all along: past the
    // deadline the next node made ends the compilation.
    const CompileDeadline limit(TesselEnv_nodes(env), deadline);
    compiled = RV_guarded(env, [&] {
      observation = RV_check_observation_text(env, st, text, &reasons);
      if (observation != Nil && !limit.passed()) flat = qrx_rv_flat(self, observation);
      if (flat != Nil && !limit.passed()) unencodable = QrxEnc_refusal_of(self->enc, flat);
    });
    self->compile_late = limit.passed();
  }
  if (self->compile_late) {
    reasons.assign(1, "not compiled within the time budget of " +
                          std::to_string(QrxRV_effective_budget(self)) + " ms");
  } else if (!compiled || observation == Nil) {
    if (reasons.empty()) reasons.push_back("the observation does not compile");
  } else if (fractional_value_of_integer(st, flat, &fraction)) {
    reasons.push_back(fraction + " is not a value of an integer variable");
  } else if (!unencodable.empty()) {
    // No step can be made of it: refused as every other observation that
    // no state can be, not answered.
    reasons.push_back(unencodable);
  } else {
    return observation;
  }
  RV_refuse_observation(env, self, number, reasons);
  return Nil;
}
