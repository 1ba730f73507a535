// The constraints of the incremental SBMC encoding: base constraints on the
// loop states, the k-invariant future and past constraints of each step and
// the k-dependent constraints that close the path at the bound. Each
// builder walks the formula's subformulas once, operands first, and applies
// the rules of each node type to the state vectors of sbmcTableauInc.cpp.
#include "tessel/core/bmc/sbmc/sbmcTableauIncLTLformula.h"

#include "tessel/core/bmc/sbmc/sbmcTableauIncWalk.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>

using namespace sbmc_inc;

namespace {

constexpr const char* kSource = "core/bmc/sbmc/sbmcTableauIncLTLformula";
constexpr int kL = 0; // the state the loop returns to
constexpr int kE = 1; // the copy of the last state

// The working state of one builder call: the encoder, the information of
// the subformulas and the list being filled.
class Builder {
public:
  Builder(BeEnc_ptr enc, hash_ptr info, bool at_front)
      : enc_(enc), be_(BeEnc_get_be_manager(enc)), env_(EnvObject_get_environment(ENV_OBJECT(enc))),
        st_(BaseEnc_get_symb_table(BASE_ENC(enc))), info_(info), at_front_(at_front),
        list_(lsCreate()) {
    OptsHandler_ptr opts = TesselEnv_options(env_);
    verbose_ = opt_verbose_level_ge(opts, 6);
    logger_ = TesselEnv_logger(env_);
  }

  lsList take() { return list_; }
  Be_Manager_ptr be() const { return be_; }
  BeEnc_ptr enc() const { return enc_; }
  TesselEnv_ptr env() const { return env_; }
  bool verbose() const { return verbose_; }
  Logger_ptr logger() const { return logger_; }

  sbmc_node_info* info(node_ptr f) const {
    sbmc_node_info* ni = info_of(info_, f);
    if (ni == nullptr)
      ErrorMgr_internal_error(TesselEnv_errors(env_), "%s:%d: Should not happen", kSource,
                              __LINE__);
    return ni;
  }
  int pd(node_ptr f) const { return sbmc_node_info_get_past_depth(info(f)); }
  bool has_vars(node_ptr f) const { return sbmc_node_info_get_trans_vars(info(f)) != nullptr; }
  bool is_input(node_ptr v) const {
    return is_variable(v) && SymbTable_is_symbol_input_var(st_, v);
  }

  // [[f]]_s^d at state index s, the depth clamped to f's past depth.
  be_ptr tr(node_ptr f, int s, int d) const {
    sbmc_node_info* ni = info(f);
    array_t* vec = vector_at(ni, s);
    if (vec == nullptr)
      ErrorMgr_internal_error(TesselEnv_errors(env_), "%s:%d: Should not happen", kSource,
                              __LINE__);
    return array_fetch(be_ptr, vec, std::min(d, sbmc_node_info_get_past_depth(ni)));
  }
  be_ptr aux_F(node_ptr f, int s) const {
    return BeEnc_name_to_timed(enc_, sbmc_node_info_get_aux_F_node(info(f)), s);
  }
  be_ptr aux_G(node_ptr f, int s) const {
    return BeEnc_name_to_timed(enc_, sbmc_node_info_get_aux_G_node(info(f)), s);
  }
  be_ptr var(node_ptr v, int s) const { return BeEnc_name_to_timed(enc_, v, s); }

  be_ptr iff(be_ptr a, be_ptr b) const { return Be_Iff(be_, a, b); }
  be_ptr implies(be_ptr a, be_ptr b) const { return Be_Implies(be_, a, b); }
  be_ptr and_(be_ptr a, be_ptr b) const { return Be_And(be_, a, b); }
  be_ptr or_(be_ptr a, be_ptr b) const { return Be_Or(be_, a, b); }
  be_ptr not_(be_ptr a) const { return Be_Not(be_, a); }
  be_ptr ite(be_ptr c, be_ptr t, be_ptr e) const { return Be_Ite(be_, c, t, e); }

  // Adds the constraint; the rule text is logged with a dump of it at
  // verbose level 6.
  void add(be_ptr c, const char* rule) {
    if (at_front_)
      lsNewBegin(list_, c, LS_NH);
    else
      lsNewEnd(list_, c, LS_NH);
    if (verbose_) {
      Logger_log(logger_, "  %s: ", rule);
      Be_DumpSexpr(be_, c, Logger_get_stream(logger_));
      Logger_log(logger_, "\n");
    }
  }

  [[noreturn]] void not_nnf() const {
    ErrorMgr_internal_error(TesselEnv_errors(env_), "%s:%d: Formula not in NNF\n", kSource,
                            __LINE__);
  }
  // The node printed, then "Something not yet implemented" (or, from the
  // k-dependent builder, "Something not implemented").
  [[noreturn]] void unknown(node_ptr f, bool yet) const {
    StreamMgr_nprint_error(TesselEnv_streams(env_), TesselEnv_wff_printer(env_), "%N\n", f);
    if (yet)
      ErrorMgr_internal_error(TesselEnv_errors(env_), "%s:%d: Something not yet implemented\n",
                              kSource, __LINE__);
    ErrorMgr_internal_error(TesselEnv_errors(env_), "%s:%d: Something not implemented", kSource,
                            __LINE__);
  }

  // Visits every subformula once, operands first; the NNF and unknown-node
  // checks of every builder.
  template <typename Visit> void walk(node_ptr formula, Visit visit) {
    post_order(
        formula,
        [&](node_ptr f) {
          switch (node_get_type(f)) {
          case IMPLIES:
          case IFF:
          case XOR:
          case XNOR:
            not_nnf();
          default:
            break;
          }
          visit(f);
        },
        [&](node_ptr f) { unknown(f, true); });
  }

private:
  BeEnc_ptr enc_;
  Be_Manager_ptr be_;
  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  hash_ptr info_;
  bool at_front_; // new constraints go to the front of the list
  lsList list_;
  bool verbose_ = false;
  Logger_ptr logger_ = nullptr;
};

bool is_binary_bool(int t) {
  return t == OR || t == AND;
}

// Appends the items of `from` at the end of `to` and destroys `from`.
void join(lsList to, lsList from) {
  lsJoin(to, from, nullptr);
  lsDestroy(from, nullptr);
}

} // namespace

lsList sbmc_unroll_base(BeEnc_ptr enc, node_ptr formula, hash_ptr info, be_ptr LoopExists,
                        bool flag) {
  Builder b(enc, info, true);
  if (opt_verbose_level_gt(TesselEnv_options(b.env()), 1))
    Logger_log(b.logger(), "Creating the base constraints\n");
  b.walk(formula, [&](node_ptr f) {
    if (b.verbose()) Logger_nlog(b.logger(), TesselEnv_wff_printer(b.env()), " %N\n", f);
    const int t = node_get_type(f);
    const int pd = b.pd(f);
    const bool vars = b.has_vars(f);
    auto L_next = [&](int d) { return b.tr(f, kL, std::min(d + 1, pd)); };
    if (is_variable(f)) {
      if (flag && vars && !b.is_input(f)) b.add(b.iff(b.tr(f, kE, 0), b.var(f, kE)), "[[p]]_E");
    } else if (t == FALSEEXP || t == TRUEEXP) {
      if (flag && vars)
        b.add(b.iff(b.tr(f, kE, 0), t == TRUEEXP ? Be_Truth(b.be()) : Be_Falsity(b.be())),
              "[[c]]_E");
    } else if (is_binary_bool(t)) {
      if (flag && vars)
        for (int d = 0; d <= pd; ++d) {
          be_ptr l = b.tr(car(f), kE, d), r = b.tr(cdr(f), kE, d);
          b.add(b.iff(b.tr(f, kE, d), t == OR ? b.or_(l, r) : b.and_(l, r)), "[[f op g]]_E");
        }
    } else if (t == NOT) {
      if (flag && vars && !b.is_input(car(f)))
        for (int d = 0; d <= pd; ++d)
          b.add(b.iff(b.tr(f, kE, d), b.not_(b.tr(car(f), kE, d))), "[[!f]]_E");
    } else if (t == UNTIL || t == RELEASES) {
      node_ptr g = cdr(f);
      if (t == UNTIL)
        b.add(b.implies(LoopExists, b.implies(b.tr(f, kE, pd), b.aux_F(g, kE))),
              "LoopExists => ([[f U g]]_E^pd => <<F g>>_E)");
      else
        b.add(b.implies(LoopExists, b.implies(b.aux_G(g, kE), b.tr(f, kE, pd))),
              "LoopExists => (<<G g>>_E => [[f V g]]_E^pd)");
      if (flag)
        for (int d = 0; d <= pd; ++d) {
          be_ptr rhs = t == UNTIL ? b.or_(b.tr(g, kE, d), b.and_(b.tr(car(f), kE, d), L_next(d)))
                                  : b.and_(b.tr(g, kE, d), b.or_(b.tr(car(f), kE, d), L_next(d)));
          b.add(b.iff(b.tr(f, kE, d), rhs), "[[f U/V g]]_E^d");
        }
    } else if (t == OP_NEXT) {
      if (flag)
        for (int d = 0; d <= pd; ++d)
          b.add(b.iff(b.tr(f, kE, d), b.tr(car(f), kL, std::min(d + 1, pd))),
                "[[Xf]]_E^d <=> [[f]]_L^d+1");
    } else if (t == OP_GLOBAL) {
      node_ptr g = car(f);
      b.add(b.implies(LoopExists, b.implies(b.aux_G(g, kE), b.tr(f, kE, pd))),
            "LoopExists => (<<G f>>_E => [[Gf]]_E^pd)");
      if (flag) {
        for (int d = 0; d <= pd; ++d)
          b.add(b.iff(b.tr(f, kE, d), b.and_(b.tr(g, kE, d), L_next(d))),
                "[[Gf]]_E^d <=> [[f]]_E^d & [[Gf]]_L^d+1");
        for (int d = 0; d < pd; ++d)
          b.add(b.implies(b.tr(f, kE, d), b.tr(f, kE, d + 1)), "[[Gf]]_E^d => [[Gf]]_E^d+1");
        b.add(b.implies(b.tr(f, kE, pd), b.aux_G(g, kE)), "[[Gf]]_E^pd => <<G f>>_E");
      }
    } else if (t == OP_FUTURE) {
      node_ptr g = car(f);
      b.add(b.implies(LoopExists, b.implies(b.tr(f, kE, pd), b.aux_F(g, kE))),
            "LoopExists => ([[Ff]]_E^pd => <<F f>>_E)");
      if (flag) {
        for (int d = 0; d <= pd; ++d)
          b.add(b.iff(b.tr(f, kE, d), b.or_(b.tr(g, kE, d), L_next(d))),
                "[[Ff]]_E^d <=> [[f]]_E^d | [[Ff]]_L^d+1");
        for (int d = 0; d < pd; ++d)
          b.add(b.implies(b.tr(f, kE, d + 1), b.tr(f, kE, d)), "[[Ff]]_E^d+1 => [[Ff]]_E^d");
        b.add(b.implies(b.aux_F(g, kE), b.tr(f, kE, pd)), "<<F f>>_E => [[Ff]]_E^pd");
      }
    } else if (t == OP_HISTORICAL) {
      if (flag)
        for (int d = 0; d < pd; ++d)
          b.add(b.implies(b.tr(f, kE, d + 1), b.tr(f, kE, d)), "[[Hf]]_E^d+1 => [[Hf]]_E^d");
    } else if (t == OP_ONCE) {
      if (flag)
        for (int d = 0; d < pd; ++d)
          b.add(b.implies(b.tr(f, kE, d), b.tr(f, kE, d + 1)), "[[Of]]_E^d => [[Of]]_E^d+1");
    }
    // Without a loop, L carries no value.
    if (vars)
      for (int d = 0; d <= pd; ++d)
        b.add(b.implies(b.not_(LoopExists), b.not_(b.tr(f, kL, d))), "!LoopExists => ![[f]]_L^d");
  });
  return b.take();
}

lsList sbmc_unroll_invariant_f(BeEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                               be_ptr InLoop_i, be_ptr l_i, be_ptr LastState_i, be_ptr LoopExists,
                               bool flag) {
  Builder b(enc, info, true);
  if (opt_verbose_level_ge(TesselEnv_options(b.env()), 2))
    Logger_log(b.logger(), "Unrolling k-invariant future stuff at time %u\n",
               static_cast<unsigned>(i));
  const int I = sbmc_real_k(i);
  be_ptr input_guard = b.or_(b.not_(LastState_i), LoopExists);
  b.walk(formula, [&](node_ptr f) {
    if (b.verbose())
      Logger_nlog(b.logger(), TesselEnv_wff_printer(b.env()),
                  " Translating formula %N at timestep %u\n", f, static_cast<unsigned>(i));
    const int t = node_get_type(f);
    const int pd = b.pd(f);
    const bool vars = b.has_vars(f);
    if (is_variable(f)) {
      if (vars) {
        be_ptr v = b.var(f, I);
        if (b.is_input(f)) v = b.and_(v, input_guard);
        b.add(b.iff(b.tr(f, I, 0), v), "[[p]]_i^0 <=> p_i");
      }
    } else if (t == FALSEEXP || t == TRUEEXP) {
      if (vars)
        b.add(b.iff(b.tr(f, I, 0), t == TRUEEXP ? Be_Truth(b.be()) : Be_Falsity(b.be())),
              "[[c]]_i^0");
    } else if (is_binary_bool(t)) {
      if (vars)
        for (int d = 0; d <= pd; ++d) {
          be_ptr l = b.tr(car(f), I, d), r = b.tr(cdr(f), I, d);
          b.add(b.iff(b.tr(f, I, d), t == OR ? b.or_(l, r) : b.and_(l, r)), "[[f op g]]_i^d");
        }
    } else if (t == NOT) {
      if (vars)
        for (int d = 0; d <= pd; ++d) {
          be_ptr v = b.not_(b.tr(car(f), I, d));
          if (b.is_input(car(f))) v = b.and_(v, input_guard);
          b.add(b.iff(b.tr(f, I, d), v), "[[!f]]_i^d");
        }
    } else if (t == UNTIL || t == RELEASES) {
      for (int d = 0; d <= pd; ++d) {
        be_ptr g = b.tr(cdr(f), I, d), p = b.tr(car(f), I, d), nxt = b.tr(f, I + 1, d);
        b.add(
            b.iff(b.tr(f, I, d), t == UNTIL ? b.or_(g, b.and_(p, nxt)) : b.and_(g, b.or_(p, nxt))),
            "[[f U/V g]]_i^d");
      }
    } else if (t == OP_NEXT) {
      for (int d = 0; d <= pd; ++d)
        b.add(b.iff(b.tr(f, I, d), b.tr(car(f), I + 1, d)), "[[Xf]]_i^d <=> [[f]]_i+1^d");
    } else if (t == OP_GLOBAL || t == OP_FUTURE) {
      const bool g = t == OP_GLOBAL;
      node_ptr o = car(f);
      for (int d = 0; d <= pd; ++d) {
        be_ptr now = b.tr(o, I, d), nxt = b.tr(f, I + 1, d);
        b.add(b.iff(b.tr(f, I, d), g ? b.and_(now, nxt) : b.or_(now, nxt)), "[[G/F f]]_i^d");
      }
      if (flag) {
        if (g)
          b.add(b.implies(b.tr(f, I, pd), b.aux_G(o, I)), "[[Gf]]_i^pd => <<G f>>_i");
        else
          b.add(b.implies(b.aux_F(o, I), b.tr(f, I, pd)), "<<F f>>_i => [[Ff]]_i^pd");
        for (int d = 0; d < pd; ++d) {
          if (g) {
            b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d), b.tr(f, I, d + 1))),
                  "InLoop_i => ([[Gf]]_i^d => [[Gf]]_i^d+1)");
            b.add(b.implies(b.tr(f, I, d), b.tr(f, kE, d)), "[[Gf]]_i^d => [[Gf]]_E^d");
          } else {
            b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d + 1), b.tr(f, I, d))),
                  "InLoop_i => ([[Ff]]_i^d+1 => [[Ff]]_i^d)");
            b.add(b.implies(b.tr(f, kE, d), b.tr(f, I, d)), "[[Ff]]_E^d => [[Ff]]_i^d");
          }
        }
      }
    }
    // The auxiliary variables: whether f held somewhere / everywhere in the
    // loop up to i.
    if (sbmc_node_info_get_aux_F_node(b.info(f)) != Nil) {
      be_ptr rhs =
          i > 0 ? b.or_(b.aux_F(f, I - 1), b.and_(InLoop_i, b.tr(f, I, pd))) : Be_Falsity(b.be());
      b.add(b.iff(b.aux_F(f, I), rhs), "<<F f>>_i");
      if (flag) b.add(b.implies(b.aux_F(f, I), b.aux_F(f, kE)), "<<F f>>_i => <<F f>>_E");
    }
    if (sbmc_node_info_get_aux_G_node(b.info(f)) != Nil) {
      be_ptr rhs = i > 0 ? b.and_(b.aux_G(f, I - 1), b.or_(b.not_(InLoop_i), b.tr(f, I, pd)))
                         : Be_Truth(b.be());
      b.add(b.iff(b.aux_G(f, I), rhs), "<<G f>>_i");
      if (flag) b.add(b.implies(b.aux_G(f, kE), b.aux_G(f, I)), "<<G f>>_E => <<G f>>_i");
    }
    if (vars)
      for (int d = 0; d <= pd; ++d)
        b.add(b.implies(l_i, b.iff(b.tr(f, kL, d), b.tr(f, I, d))),
              "l_i => ([[f]]_L^d <=> [[f]]_i^d)");
  });
  return b.take();
}

lsList sbmc_unroll_invariant_p(BeEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                               be_ptr InLoop_i, be_ptr l_i, bool flag) {
  Builder b(enc, info, true);
  if (opt_verbose_level_gt(TesselEnv_options(b.env()), 1))
    Logger_log(b.logger(), "Unrolling k-invariant past stuff at time %u\n",
               static_cast<unsigned>(i));
  const int I = sbmc_real_k(i);
  b.walk(formula, [&](node_ptr f) {
    const int t = node_get_type(f);
    if (t != OP_PREC && t != OP_NOTPRECNOT && t != SINCE && t != TRIGGERED && t != OP_ONCE &&
        t != OP_HISTORICAL)
      return;
    if (b.verbose())
      Logger_nlog(b.logger(), TesselEnv_wff_printer(b.env()),
                  " Translating formula %N at timestep %u\n", f, static_cast<unsigned>(i));
    const int pd = b.pd(f);
    const bool yz = t == OP_PREC || t == OP_NOTPRECNOT;
    node_ptr p = car(f); // the operand of Y, Z, O, H; the left one of S, T
    // The value at time i given the value before it.
    auto body = [&](int d, be_ptr before) -> be_ptr {
      switch (t) {
      case OP_PREC:
      case OP_NOTPRECNOT:
        return before;
      case SINCE:
        return b.or_(b.tr(cdr(f), I, d), b.and_(b.tr(p, I, d), before));
      case TRIGGERED:
        return b.and_(b.tr(cdr(f), I, d), b.or_(b.tr(p, I, d), before));
      case OP_ONCE:
        return b.or_(b.tr(p, I, d), before);
      default: // OP_HISTORICAL
        return b.and_(b.tr(p, I, d), before);
      }
    };
    if (i == 0) {
      for (int d = 0; d <= pd; ++d) {
        be_ptr init = t == OP_PREC                   ? Be_Falsity(b.be())
                      : t == OP_NOTPRECNOT           ? Be_Truth(b.be())
                      : t == SINCE || t == TRIGGERED ? b.tr(cdr(f), I, 0)
                                                     : b.tr(p, I, 0);
        b.add(b.iff(b.tr(f, I, d), init), "Adding constraint at depth d (time 0)");
      }
    } else {
      for (int d = 0; d <= pd; ++d) {
        be_ptr before;
        if (yz)
          before = d == 0 ? b.tr(p, I - 1, 0) : b.ite(l_i, b.tr(p, kE, d - 1), b.tr(p, I - 1, d));
        else
          before = d == 0 ? b.tr(f, I - 1, 0) : b.ite(l_i, b.tr(f, kE, d - 1), b.tr(f, I - 1, d));
        b.add(b.iff(b.tr(f, I, d), body(d, before)), "Adding constraint at depth d");
      }
      // The top depth closed over the E copy of the same depth.
      be_ptr top = yz ? b.ite(l_i, b.tr(p, kE, pd), b.tr(p, I - 1, pd))
                      : b.ite(l_i, b.tr(f, kE, pd), b.tr(f, I - 1, pd));
      b.add(b.iff(b.tr(f, I, pd), body(pd, top)), "Adding constraint at depth pd");
    }
    if (flag && (t == OP_HISTORICAL || t == OP_ONCE))
      for (int d = 0; d < pd; ++d) {
        if (t == OP_HISTORICAL) {
          b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d + 1), b.tr(f, I, d))),
                "InLoop_i => ([[Hf]]_i^d+1 => [[Hf]]_i^d)");
          b.add(b.implies(InLoop_i, b.implies(b.tr(f, kE, d), b.tr(f, I, d))),
                "InLoop_i => ([[Hf]]_E^d => [[Hf]]_i^d)");
        } else {
          b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d), b.tr(f, I, d + 1))),
                "InLoop_i => ([[Of]]_i^d => [[Of]]_i^d+1)");
          b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d), b.tr(f, kE, d))),
                "InLoop_i => ([[Of]]_i^d => [[Of]]_E^d)");
        }
      }
  });
  return b.take();
}

lsList sbmc_unroll_invariant(BeEnc_ptr enc, node_ptr formula, int previous_k, int new_k,
                             sbmc_state_vars* vars, array_t* InLoop, hash_ptr info,
                             be_ptr LoopExists, bool flag) {
  lsList result = lsCreate();
  for (int i = std::max(previous_k, -1) + 1; i <= new_k; ++i) {
    be_ptr in_loop = array_fetch(be_ptr, InLoop, i);
    be_ptr l_i = BeEnc_name_to_timed(enc, sbmc_state_vars_get_l_var(vars), sbmc_real_k(i));
    be_ptr last = BeEnc_name_to_timed(enc, sbmc_state_vars_get_LastState_var(vars), sbmc_real_k(i));
    join(result,
         sbmc_unroll_invariant_f(enc, formula, i, info, in_loop, l_i, last, LoopExists, flag));
    join(result, sbmc_unroll_invariant_p(enc, formula, i, info, in_loop, l_i, flag));
  }
  return result;
}

lsList sbmc_dependent(BeEnc_ptr enc, node_ptr formula, int k, sbmc_state_vars* vars,
                      array_t* InLoop, be_ptr LoopExists, hash_ptr info) {
  Builder b(enc, info, false);
  TesselEnv_ptr env = b.env();
  OptsHandler_ptr opts = TesselEnv_options(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  auto report = [&](be_ptr c, const char* fmt, int n) {
    b.add(c, "k-dependent");
    if (!opt_verbose_level_gt(opts, 1)) return;
    StreamMgr_print_error(streams, fmt, n);
    if (opt_verbose_level_ge(opts, 6)) {
      StreamMgr_print_error(streams, ": ");
      Be_DumpSexpr(b.be(), c, StreamMgr_get_error_stream(streams));
    }
    StreamMgr_print_error(streams, "\n");
  };
  be_ptr l_next = b.var(sbmc_state_vars_get_l_var(vars), sbmc_real_k(k + 1));
  report(b.iff(l_next, Be_Falsity(b.be())), "Forced (l_%d <=> FALSE)", k + 1);
  report(sbmc_equal_vectors_formula(enc, sbmc_state_vars_get_simple_path_system_vars(vars), kE,
                                    sbmc_real_k(k)),
         "Forced (s_E = s_%d)", k);
  report(b.iff(LoopExists, array_fetch(be_ptr, InLoop, k)), "Forced (LoopExists <=> InLoop_%d)", k);
  lsList result = b.take();
  join(result, sbmc_formula_dependent(enc, formula, k, info));
  return result;
}

lsList sbmc_formula_dependent(BeEnc_ptr enc, node_ptr formula, int k, hash_ptr info) {
  Builder b(enc, info, true);
  if (opt_verbose_level_gt(TesselEnv_options(b.env()), 1))
    Logger_log(b.logger(), "Creating the formula specific k-dependent constraints for k=%d\n", k);
  const int K = sbmc_real_k(k);
  post_order(
      formula,
      [&](node_ptr f) {
        if (b.verbose()) Logger_nlog(b.logger(), TesselEnv_wff_printer(b.env()), " f: %N\n", f);
        const int pd = b.pd(f);
        if (b.has_vars(f)) {
          for (int d = 0; d <= pd; ++d)
            b.add(b.iff(b.tr(f, kE, d), b.tr(f, K, d)), "[[f]]_E^d <=> [[f]]_k^d");
          for (int d = 0; d <= pd; ++d)
            b.add(b.iff(b.tr(f, K + 1, d), b.tr(f, kL, std::min(d + 1, pd))),
                  "[[f]]_k+1^d <=> [[f]]_L^d+1");
        }
        if (sbmc_node_info_get_aux_F_node(b.info(f)) != Nil)
          b.add(b.iff(b.aux_F(f, kE), b.aux_F(f, K)), "<<F f>>_E <=> <<F f>>_k");
        if (sbmc_node_info_get_aux_G_node(b.info(f)) != Nil)
          b.add(b.iff(b.aux_G(f, kE), b.aux_G(f, K)), "<<G f>>_E <=> <<G f>>_k");
      },
      [&](node_ptr f) { b.unknown(f, false); });
  return b.take();
}
