// The SBMC translation. Each goal is a subformula at a time and a copy of
// the loop, valued either by f (the bounded semantics) or by g (the value
// inside the loop in the last copy, without wrapping around). A rule is
// written once and run twice: first to list the goals it reads, then to
// combine their values, in the same order.
#include "tessel/core/bmc/sbmc/sbmcTableau.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcTableau.h"
#include "tessel/core/bmc/bmcTableauWalk.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/bmc/sbmc/sbmcStructs.h"
#include "tessel/core/bmc/sbmc/sbmcUtils.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kPath = "core/bmc/sbmc/sbmcTableauLTLformula";

bool is_leaf(int type) {
  return type == TRUEEXP || type == FALSEEXP || type == DOT || type == BIT || type == ARRAY ||
         type == NOT;
}
bool is_past_unary(int type) {
  return type == OP_PREC || type == OP_NOTPRECNOT || type == OP_HISTORICAL || type == OP_ONCE;
}
bool is_binary(int type) {
  return type == AND || type == OR || type == IFF || type == UNTIL || type == RELEASES ||
         type == SINCE || type == TRIGGERED;
}
bool is_future_unary(int type) {
  return type == OP_NEXT || type == OP_GLOBAL || type == OP_FUTURE;
}

// The past depth of every node walked; with known, the depths found in
// earlier walks are read from it and the new ones added.
struct PastDepth {
  std::unordered_map<node_ptr, int>* known = nullptr;
  bool leaf(node_ptr e, int, unsigned int& out) {
    if (known != nullptr && e != Nil) {
      auto hit = known->find(e);
      if (hit != known->end()) {
        out = static_cast<unsigned int>(hit->second);
        return true;
      }
    }
    const int type = e == Nil ? -1 : node_get_type(e);
    if (e == Nil || is_leaf(type)) { // Nil: the missing operand of a unary operator
      out = 0;
      return true;
    }
    if (!is_binary(type) && !is_past_unary(type) && !is_future_unary(type))
      error_unreachable_code_at(kPath, __LINE__, "bmc_past_depth");
    return false;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    if (is_binary(node_get_type(e))) kids[1] = cdr(e);
  }
  unsigned int combine(node_ptr e, int, unsigned int left, unsigned int right) {
    const int type = node_get_type(e);
    const unsigned int d = is_binary(type) ? std::max(left, right) : left;
    const unsigned int r = d + (is_past_unary(type) || type == SINCE || type == TRIGGERED ? 1 : 0);
    if (known != nullptr) known->emplace(e, static_cast<int>(r));
    return r;
  }
};

struct SbmcGoal {
  node_ptr wff;
  int time;
  int copy;
  bool g; // valued by g rather than f
  bool operator==(const SbmcGoal& o) const {
    return wff == o.wff && time == o.time && copy == o.copy && g == o.g;
  }
};

struct SbmcGoalHash {
  std::size_t operator()(const SbmcGoal& x) const {
    std::size_t h = std::hash<const void*>()(x.wff);
    h = h * 31 + static_cast<std::size_t>(x.time);
    h = h * 31 + static_cast<std::size_t>(x.copy);
    return h * 2 + (x.g ? 1 : 0);
  }
};

class SbmcWalk : public GoalWalk<SbmcGoal> {
public:
  SbmcWalk(BeEnc_ptr enc, node_ptr wff, int k, int l)
      : enc_(enc), be_(BeEnc_get_be_manager(enc)), env_(enc->environment),
        errors_(TesselEnv_errors(env_)), k_(k), l_(l), all_(Bmc_Utils_IsAllLoopbacks(l)),
        single_(Bmc_Utils_IsSingleLoopback(l)),
        gf_fg_(opt_bmc_sbmc_gf_fg_opt(TesselEnv_options(env_))),
        il_(opt_bmc_sbmc_il_opt(TesselEnv_options(env_))), loop_var_(sbmc_loop_var_name_get(env_)) {
    check_negated_operands(wff);
    if (all_ && loop_var_ == Nil)
      ErrorMgr_internal_error(errors_, "The SBMC loop variable is missing.\n");
  }

  // C1 and C2 of the all-loopbacks encoding: a true loop variable at j
  // makes states j and k equal, and at most one is true.
  be_ptr loop_constraints() {
    be_ptr c1 = Be_Truth(be_);
    for (int j = k_ - 1; j >= 0; --j)
      c1 = Be_And(be_, c1, Be_Implies(be_, lv(j), Bmc_SBMCTableau_GetLoopCondition(enc_, k_, j)));
    be_ptr prev = Be_Falsity(be_);
    be_ptr c2 = Be_Truth(be_);
    for (int i = 1; i < k_; ++i) {
      prev = Be_Or(be_, prev, lv(i - 1));
      c2 = Be_And(be_, Be_Implies(be_, prev, Be_Not(be_, lv(i))), c2);
    }
    return Be_And(be_, c1, c2);
  }

protected:
  bool direct(const SbmcGoal& goal, be_ptr& value) override {
    if (Bmc_Tableau_leaf_at_time(
            enc_, goal.wff, goal.time, [this](node_ptr v, int t) { return variable(v, t); },
            &value))
      return true;
    auto hit = memo_.find(goal);
    if (hit == memo_.end()) return false;
    value = hit->second;
    return true;
  }

  void operands(const SbmcGoal& goal, std::vector<SbmcGoal>& deps) override {
    Pass p{&deps, nullptr};
    rule(goal, p);
  }

  be_ptr combine(const SbmcGoal& goal, const std::vector<be_ptr>& vals) override {
    Pass p{nullptr, &vals};
    be_ptr r = rule(goal, p);
    memo_.emplace(goal, r);
    return r;
  }

private:
  // While listing, reads record the goal and the connectives do nothing;
  // while combining, reads hand out the values in the listed order.
  struct Pass {
    std::vector<SbmcGoal>* deps;
    const std::vector<be_ptr>* vals;
    std::size_t next = 0;
    bool combining() const { return vals != nullptr; }
    be_ptr read(const SbmcGoal& goal) {
      if (!combining()) {
        deps->push_back(goal);
        return nullptr;
      }
      return (*vals)[next++];
    }
  };

  be_ptr And(const Pass& p, be_ptr a, be_ptr b) const {
    return p.combining() ? Be_And(be_, a, b) : nullptr;
  }
  be_ptr Or(const Pass& p, be_ptr a, be_ptr b) const {
    return p.combining() ? Be_Or(be_, a, b) : nullptr;
  }
  be_ptr Iff(const Pass& p, be_ptr a, be_ptr b) const {
    return p.combining() ? Be_Iff(be_, a, b) : nullptr;
  }
  be_ptr Not(const Pass& p, be_ptr a) const { return p.combining() ? Be_Not(be_, a) : nullptr; }
  be_ptr Ite(const Pass& p, be_ptr c, be_ptr a, be_ptr b) const {
    return p.combining() ? Be_Ite(be_, c, a, b) : nullptr;
  }
  be_ptr True() const { return Be_Truth(be_); }
  be_ptr False() const { return Be_Falsity(be_); }
  be_ptr Lv(const Pass& p, int j) { return p.combining() ? lv(j) : nullptr; }
  be_ptr InLoop(const Pass& p, int i) { return p.combining() ? in_loop(i) : nullptr; }

  be_ptr F(Pass& p, node_ptr f, int t, int d) { return p.read(SbmcGoal{f, t, d, false}); }
  be_ptr G(Pass& p, node_ptr f, int t, int d) { return p.read(SbmcGoal{f, t, d, true}); }

  be_ptr lv(int j) { return BeEnc_name_to_timed(enc_, loop_var_, j); }

  // InLoop(i): position i lies in the loop (the loop starts at or before it).
  be_ptr in_loop(int i) {
    while (static_cast<int>(in_loop_.size()) < i) {
      const int n = static_cast<int>(in_loop_.size()) + 1;
      in_loop_.push_back(n == 1 ? lv(0) : Be_Or(be_, in_loop_.back(), lv(n - 1)));
    }
    return in_loop_[static_cast<std::size_t>(i - 1)];
  }

  // The past depth of f; the walk keeps those of f's parts too, so asking
  // it of every part of a formula costs the formula's size once.
  int depth(node_ptr f) {
    auto hit = depths_.find(f);
    if (hit != depths_.end()) return hit->second;
    PastDepth walker{&depths_};
    return static_cast<int>(PostOrderWalk<unsigned int, PastDepth>(walker).run(f, 0));
  }

  // The value of f after the bound, in copy d: the first position of the
  // loop. The loop that closes at j (state j equal to state k) goes on at
  // j + 1.
  be_ptr loop(Pass& p, node_ptr f, int d, bool use_g) {
    if (single_) return use_g ? G(p, f, l_ + 1, d) : F(p, f, l_ + 1, d);
    if (!all_) return False();
    be_ptr acc = False();
    for (int j = k_; j >= 1; --j) {
      be_ptr v = use_g ? G(p, f, j, d) : F(p, f, j, d);
      acc = Or(p, acc, And(p, v, Lv(p, j - 1)));
    }
    return acc;
  }

  // The value at the position before (t, d).
  be_ptr prev(Pass& p, node_ptr f, int t, int d) {
    if (d == 0) return F(p, f, t - 1, 0);
    if (single_) return t == l_ + 1 ? F(p, f, k_, d - 1) : F(p, f, t - 1, d);
    if (t == 1) return F(p, f, k_, d - 1);
    be_ptr back = F(p, f, k_, d - 1);
    be_ptr before = F(p, f, t - 1, d);
    return Ite(p, Lv(p, t - 1), back, before);
  }

  // G or F on the loop in the last copy e.
  be_ptr last(Pass& p, node_ptr psi, int e) {
    const bool is_g = node_get_type(psi) == OP_GLOBAL;
    node_ptr body = car(psi);
    bool conjunctive = is_g;
    if (gf_fg_ && node_get_type(body) == (is_g ? OP_FUTURE : OP_GLOBAL)) {
      conjunctive = !is_g;
      body = car(body);
    }
    if (k_ == 0 || !il_) return loop(p, psi, e, true);
    if (single_) {
      be_ptr acc = conjunctive ? True() : False();
      for (int i = l_ + 1; i <= k_; ++i) {
        be_ptr v = F(p, body, i, e);
        acc = conjunctive ? And(p, acc, v) : Or(p, acc, v);
      }
      return acc;
    }
    if (!all_) return False();
    be_ptr acc = conjunctive ? True() : False();
    for (int i = 1; i <= k_; ++i) {
      be_ptr v = F(p, body, i, e);
      acc = conjunctive ? And(p, Or(p, Not(p, InLoop(p, i)), v), acc)
                        : Or(p, And(p, InLoop(p, i), v), acc);
    }
    return conjunctive ? And(p, acc, InLoop(p, k_)) : acc;
  }

  be_ptr rule(const SbmcGoal& goal, Pass& p) { return goal.g ? g_rule(goal, p) : f_rule(goal, p); }

  be_ptr f_rule(const SbmcGoal& goal, Pass& p) {
    node_ptr f = goal.wff;
    node_ptr a = car(f);
    node_ptr b = cdr(f);
    const int t = goal.time;
    const int d = goal.copy;
    const int type = node_get_type(f);
    switch (type) {
    case AND:
    case OR:
    case IFF: {
      be_ptr x = F(p, a, t, d);
      be_ptr y = F(p, b, t, d);
      return type == AND ? And(p, x, y) : type == OR ? Or(p, x, y) : Iff(p, x, y);
    }
    case OP_NEXT: {
      if (t < k_) return F(p, a, t + 1, d);
      const int e = depth(f);
      return loop(p, a, d < e ? d + 1 : e, false);
    }
    case OP_PREC:
    case OP_NOTPRECNOT:
      if (t == 0 && d == 0) return type == OP_PREC ? False() : True();
      return prev(p, a, t, d);
    case OP_GLOBAL:
    case OP_FUTURE: {
      const bool is_g = type == OP_GLOBAL;
      const int e = depth(f);
      if (gf_fg_ && node_get_type(a) == (is_g ? OP_FUTURE : OP_GLOBAL))
        return t < k_ ? F(p, f, k_, d) : last(p, f, e);
      be_ptr now = F(p, a, t, d);
      be_ptr rest = nullptr;
      if (t < k_)
        rest = F(p, f, t + 1, d);
      else
        rest = d < e ? loop(p, f, d + 1, false) : last(p, f, e);
      return is_g ? And(p, now, rest) : Or(p, now, rest);
    }
    case UNTIL:
    case RELEASES: {
      const bool until = type == UNTIL;
      const int e = depth(f);
      const int c = t >= k_ && d >= e ? e : d;
      be_ptr q = F(p, b, t, c);
      be_ptr pp = F(p, a, t, c);
      be_ptr rest = nullptr;
      if (t < k_)
        rest = F(p, f, t + 1, d);
      else if (d < e)
        rest = loop(p, f, d + 1, false);
      else
        rest = loop(p, f, e, true);
      return until ? Or(p, q, And(p, pp, rest)) : And(p, q, Or(p, pp, rest));
    }
    case SINCE:
    case TRIGGERED: {
      if (t == 0 && d == 0) return F(p, b, 0, 0);
      be_ptr q = F(p, b, t, d);
      be_ptr pp = F(p, a, t, d);
      be_ptr before = prev(p, f, t, d);
      return type == SINCE ? Or(p, q, And(p, pp, before)) : And(p, q, Or(p, pp, before));
    }
    case OP_ONCE:
    case OP_HISTORICAL: {
      if (t == 0 && d == 0) return F(p, a, 0, 0);
      be_ptr now = F(p, a, t, d);
      be_ptr before = prev(p, f, t, d);
      return type == OP_ONCE ? Or(p, now, before) : And(p, now, before);
    }
    default:
      error_unreachable_code_at(kPath, __LINE__, "get_f_at_time");
    }
  }

  be_ptr g_rule(const SbmcGoal& goal, Pass& p) {
    node_ptr f = goal.wff;
    const int t = goal.time;
    const int e = depth(f);
    const int type = node_get_type(f);
    switch (type) {
    case UNTIL:
    case RELEASES: {
      be_ptr q = F(p, cdr(f), t, e);
      if (t >= k_) return q;
      be_ptr pp = F(p, car(f), t, e);
      be_ptr rest = G(p, f, t + 1, e);
      return type == UNTIL ? Or(p, q, And(p, pp, rest)) : And(p, q, Or(p, pp, rest));
    }
    case OP_GLOBAL:
    case OP_FUTURE: {
      be_ptr now = F(p, car(f), t, e);
      if (t >= k_) return now;
      be_ptr rest = G(p, f, t + 1, e);
      return type == OP_GLOBAL ? And(p, now, rest) : Or(p, now, rest);
    }
    default:
      error_unreachable_code_at(kPath, __LINE__, "get_g_at_time");
    }
  }

  // v(t), or false for an input variable at the bound (it has no value
  // there).
  be_ptr variable(node_ptr v, int t) const {
    if (t == k_ && SymbTable_is_symbol_input_var(enc_->symb_table, v)) return Be_Falsity(be_);
    return BeEnc_name_to_timed(enc_, v, t);
  }

  // The numbering walk of the subformulas refuses operators outside the
  // accepted set below a negation (elsewhere the past depth refuses them).
  void check_negated_operands(node_ptr wff) {
    std::vector<node_ptr> todo{wff};
    std::unordered_map<node_ptr, bool> seen;
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil || !seen.emplace(n, true).second) continue;
      const int type = node_get_type(n);
      if (type == NOT) {
        const int inner = car(n) == Nil ? -1 : node_get_type(car(n));
        if (!is_leaf(inner) && !is_binary(inner) && !is_past_unary(inner) &&
            !is_future_unary(inner))
          error_unreachable_code_at(kPath, __LINE__, "formulaMap");
        continue;
      }
      if (is_leaf(type)) continue;
      todo.push_back(car(n));
      if (is_binary(type)) todo.push_back(cdr(n));
    }
  }

  BeEnc_ptr enc_;
  Be_Manager_ptr be_;
  TesselEnv_ptr env_;
  ErrorMgr_ptr errors_;
  int k_, l_;
  bool all_, single_;
  bool gf_fg_, il_;
  node_ptr loop_var_;
  std::unordered_map<SbmcGoal, be_ptr, SbmcGoalHash> memo_;
  std::unordered_map<node_ptr, int> depths_;
  std::vector<be_ptr> in_loop_;
};

BeEnc_ptr encoder(const BeFsm* fsm) {
  return BeFsm_get_be_encoding(fsm);
}

} // namespace

unsigned int bmc_past_depth(node_ptr wff) {
  PastDepth walker;
  return PostOrderWalk<unsigned int, PastDepth>(walker).run(wff, 0);
}

be_ptr BmcInt_SBMCTableau_GetAtTime(BeEnc_ptr be_enc, node_ptr wff, int, int k, int l) {
  bmc_past_depth(wff); // refuses what cannot be translated
  SbmcWalk walk(be_enc, wff, k, l);
  be_ptr r = walk.run(SbmcGoal{wff, 0, 0, false});
  if (!Bmc_Utils_IsAllLoopbacks(l)) return r;
  return Be_And(BeEnc_get_be_manager(be_enc), r, walk.loop_constraints());
}

be_ptr Bmc_SBMCTableau_GetNoLoop(const BeFsm* be_fsm, node_ptr wff, int k) {
  return BmcInt_SBMCTableau_GetAtTime(encoder(be_fsm), wff, 0, k, Bmc_Utils_GetNoLoopback());
}

be_ptr Bmc_SBMCTableau_GetSingleLoop(const BeFsm* be_fsm, node_ptr wff, int k, int l) {
  BeEnc_ptr enc = encoder(be_fsm);
  return Be_And(BeEnc_get_be_manager(enc), Bmc_SBMCTableau_GetLoopCondition(enc, k, l),
                BmcInt_SBMCTableau_GetAtTime(enc, wff, 0, k, l));
}

be_ptr Bmc_SBMCTableau_GetAllLoops(const BeFsm* be_fsm, node_ptr wff, int k, int l) {
  return BmcInt_SBMCTableau_GetAtTime(encoder(be_fsm), wff, 0, k, l);
}

be_ptr Bmc_SBMCTableau_GetLoopCondition(BeEnc_ptr be_enc, int k, int l) {
  return Bmc_Tableau_GetLoopCondition(be_enc, k, l);
}
