// The incremental SBMC tableau's data: per-subformula information (past
// depth, translation and auxiliary variables), state vectors, the InLoop
// chain and the simple-path constraints. The constraints over them are
// built in sbmcTableauIncLTLformula.cpp; the solver that drives both is
// sbmcBmcInc.cpp.
#include "tessel/core/bmc/sbmc/sbmcTableauInc.h"

#include "tessel/core/bmc/sbmc/sbmcTableauIncWalk.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdlib>

using namespace sbmc_inc;

namespace {

constexpr const char* kSource = "core/bmc/sbmc/sbmcTableauInc";

TesselEnv_ptr env_of(BeEnc_ptr enc) {
  return EnvObject_get_environment(ENV_OBJECT(enc));
}

[[noreturn]] void should_not_happen(TesselEnv_ptr env, int line) {
  ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Should not happen", kSource, line);
}

// Writes the expression on the error stream (the verbose dumps).
void dump_be(TesselEnv_ptr env, BeEnc_ptr enc, be_ptr e) {
  Be_DumpSexpr(BeEnc_get_be_manager(enc), e, StreamMgr_get_error_stream(TesselEnv_streams(env)));
}

sbmc_node_info* required_info(TesselEnv_ptr env, hash_ptr info, node_ptr n, int line) {
  sbmc_node_info* ni = info_of(info, n);
  if (ni == nullptr) should_not_happen(env, line);
  return ni;
}

int past_depth(hash_ptr info, node_ptr n) {
  return sbmc_node_info_get_past_depth(info_of(info, n));
}

} // namespace

hash_ptr sbmc_init_LTL_info(TesselEnv_ptr env, SymbLayer_ptr layer, node_ptr formula, lsList pd0,
                            lsList pdx, lsList aux, bool force_state_vars, bool virtual_unrolling) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  if (opt_verbose_level_ge(opts, 4))
    Logger_nlog(logger, wff,
                "Computing the past depth information and allocating variables for %N\n", formula);
  hash_ptr info = sbmc_node_info_assoc_create();
  unsigned counter = 0;
  auto make_vars = [&](node_ptr n) {
    sbmc_node_info* ni = info_of(info, n);
    if (sbmc_node_info_get_trans_vars(ni) != nullptr) return;
    sbmc_allocate_trans_vars(env, ni, layer, pd0, pdx, &counter);
    sbmc_print_varmap(env, Logger_get_stream(logger), n, ni);
  };
  auto make_aux = [&](node_ptr operand, bool future) {
    sbmc_node_info* ni = info_of(info, operand);
    if ((future ? sbmc_node_info_get_aux_F_node(ni) : sbmc_node_info_get_aux_G_node(ni)) != Nil)
      return;
    node_ptr v = sbmc_1_fresh_state_var(env, layer, &counter);
    lsNewBegin(aux, v, LS_NH);
    if (future) {
      sbmc_node_info_set_aux_F_node(ni, v);
      sbmc_print_Fvarmap(env, Logger_get_stream(logger), v, operand);
    } else {
      sbmc_node_info_set_aux_G_node(ni, v);
      sbmc_print_Gvarmap(env, Logger_get_stream(logger), v, operand);
    }
  };

  // Post-order: a node is handled once its operands have their records; of
  // two operands the right one is on top of the stack, so done first.
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    if (info_of(info, n) != nullptr) {
      stack.pop_back();
      continue;
    }
    const Shape s = shape_of(n);
    if (s == Shape::Unknown)
      ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Something not yet implemented\n",
                              kSource, __LINE__);
    node_ptr left = s == Shape::Leaf ? Nil : car(n);
    node_ptr right = s == Shape::Binary ? cdr(n) : Nil;
    const bool left_missing = left != Nil && info_of(info, left) == nullptr;
    const bool right_missing = right != Nil && info_of(info, right) == nullptr;
    if (left_missing || right_missing) {
      if (left_missing) stack.push_back(left);
      if (right_missing) stack.push_back(right);
      continue;
    }
    int pd = 0;
    bool temporal = false;
    switch (node_get_type(n)) {
    case SINCE:
    case TRIGGERED:
      pd = std::max(past_depth(info, left), past_depth(info, right)) + 1;
      temporal = true;
      break;
    case UNTIL:
    case RELEASES:
      pd = std::max(past_depth(info, left), past_depth(info, right));
      temporal = true;
      break;
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
      pd = past_depth(info, left);
      temporal = true;
      break;
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      pd = past_depth(info, left) + 1;
      temporal = true;
      break;
    case NOT:
      pd = past_depth(info, left);
      break;
    default:
      if (s == Shape::Binary) pd = std::max(past_depth(info, left), past_depth(info, right));
      break;
    }
    if (!virtual_unrolling) pd = 0;
    sbmc_node_info* ni = sbmc_alloc_node_info();
    sbmc_node_info_set_past_depth(ni, pd);
    sbmc_node_info_assoc_insert(info, n, ni);
    if (temporal || force_state_vars) make_vars(n);
    switch (node_get_type(n)) {
    case OP_NEXT:
    case OP_PREC:
    case OP_NOTPRECNOT:
      make_vars(left);
      break;
    case UNTIL:
      make_aux(right, true);
      break;
    case RELEASES:
      make_aux(right, false);
      break;
    case OP_GLOBAL:
      make_aux(left, false);
      break;
    case OP_FUTURE:
      make_aux(left, true);
      break;
    default:
      break;
    }
    stack.pop_back();
    if (opt_verbose_level_ge(opts, 6))
      Logger_nlog(logger, wff, " The past depth of %N is %u\n", n, static_cast<unsigned>(pd));
  }
  return info;
}

void sbmc_init_state_vector(BeEnc_ptr enc, node_ptr formula, hash_ptr info, int i,
                            node_ptr LastState_var, be_ptr LoopExists) {
  TesselEnv_ptr env = env_of(enc);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  const bool verbose = opt_verbose_level_ge(opts, 6);
  if (opt_verbose_level_ge(opts, 2)) {
    char* at = sbmc_real_k_string(i);
    Logger_log(logger, "Initializing state vector at time %s\n", at);
    std::free(at);
  }
  // (!LastState_i | LoopExists): an input has no value at the last state of
  // a path without a loop.
  be_ptr input_guard =
      LastState_var == Nil
          ? nullptr
          : Be_Or(be, Be_Not(be, BeEnc_name_to_timed(enc, LastState_var, i)), LoopExists);
  auto is_input = [&](node_ptr v) {
    return is_variable(v) && SymbTable_is_symbol_input_var(st, v);
  };

  post_order(
      formula,
      [&](node_ptr f) {
        sbmc_node_info* ni = info_of(info, f);
        if (ni == nullptr) should_not_happen(env, __LINE__);
        const int pd = sbmc_node_info_get_past_depth(ni);
        if (verbose) Logger_nlog(logger, TesselEnv_wff_printer(env), " %N\n", f);
        array_t* bes = sbmc_node_info_get_trans_bes(ni);
        array_t* vec = vector_at(ni, i);
        if (vec == nullptr) {
          vec = array_alloc(be_ptr, pd + 1);
          for (int d = 0; d <= pd; ++d)
            array_insert(be_ptr, vec, d, nullptr);
          array_insert(array_t*, bes, i, vec);
        }
        array_t* vars = sbmc_node_info_get_trans_vars(ni);
        for (int d = 0; d <= pd; ++d) {
          be_ptr e = nullptr;
          if (vars != nullptr) {
            e = BeEnc_name_to_timed(enc, array_fetch(node_ptr, vars, d), i);
          } else if (is_variable(f)) {
            e = BeEnc_name_to_timed(enc, f, i);
            if (input_guard != nullptr && is_input(f)) e = Be_And(be, e, input_guard);
          } else {
            switch (node_get_type(f)) {
            case FALSEEXP:
              e = Be_Falsity(be);
              break;
            case TRUEEXP:
              e = Be_Truth(be);
              break;
            case OR:
            case AND: {
              sbmc_node_info* l = required_info(env, info, car(f), __LINE__);
              sbmc_node_info* r = required_info(env, info, cdr(f), __LINE__);
              be_ptr a = array_fetch(be_ptr, vector_at(l, i),
                                     std::min(d, sbmc_node_info_get_past_depth(l)));
              be_ptr b = array_fetch(be_ptr, vector_at(r, i),
                                     std::min(d, sbmc_node_info_get_past_depth(r)));
              e = node_get_type(f) == OR ? Be_Or(be, a, b) : Be_And(be, a, b);
              break;
            }
            case NOT: {
              sbmc_node_info* o = required_info(env, info, car(f), __LINE__);
              e = Be_Not(be, array_fetch(be_ptr, vector_at(o, i),
                                         std::min(d, sbmc_node_info_get_past_depth(o))));
              if (input_guard != nullptr && is_input(car(f))) e = Be_And(be, e, input_guard);
              break;
            }
            case IMPLIES:
            case IFF:
            case XOR:
            case XNOR:
              ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Formula not in NNF\n", kSource,
                                      __LINE__);
            default:
              StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env), "%N\n", f);
              ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Something not implemented",
                                      kSource, __LINE__);
            }
          }
          array_fetch(be_ptr, vec, d) = e;
          if (verbose) {
            Logger_log(logger, "  at depth %d: ", d);
            dump_be(env, enc, e);
            Logger_log(logger, "\n");
          }
        }
      },
      [&](node_ptr f) {
        StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env), "%N\n", f);
        ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Something not implemented", kSource,
                                __LINE__);
      });
}

be_ptr sbmc_build_InLoop_i(BeEnc_ptr enc, sbmc_state_vars* vars, array_t* InLoop, int i) {
  TesselEnv_ptr env = env_of(enc);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  OptsHandler_ptr opts = TesselEnv_options(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const bool report = opt_verbose_level_ge(opts, 2);
  const bool dump = opt_verbose_level_ge(opts, 6);
  while (array_n(InLoop) <= i)
    array_insert_last(be_ptr, InLoop, nullptr);
  if (i == 0) {
    if (array_fetch(be_ptr, InLoop, 0) == nullptr) {
      array_fetch(be_ptr, InLoop, 0) = Be_Falsity(be);
      if (report) StreamMgr_print_error(streams, "Constructed InLoop_%d := FALSE\n", 0);
    }
    return nullptr;
  }
  be_ptr prev = array_fetch(be_ptr, InLoop, i - 1);
  if (prev == nullptr) should_not_happen(env, __LINE__);
  be_ptr l_i = BeEnc_name_to_timed(enc, sbmc_state_vars_get_l_var(vars), sbmc_real_k(i));
  be_ptr constraint = Be_Implies(be, prev, Be_Not(be, l_i));
  if (report) {
    StreamMgr_print_error(streams, "Created the constraint (InLoop_%d => !l_%d)", i - 1, i);
    if (dump) {
      StreamMgr_print_error(streams, ": ");
      dump_be(env, enc, constraint);
    }
    StreamMgr_print_error(streams, "\n");
  }
  if (array_fetch(be_ptr, InLoop, i) == nullptr) {
    be_ptr in_loop = Be_Or(be, prev, l_i);
    array_fetch(be_ptr, InLoop, i) = in_loop;
    if (report) {
      StreamMgr_print_error(streams, "Constructed InLoop_%d := InLoop_%d | l_%d", i, i - 1, i);
      if (dump) {
        StreamMgr_print_error(streams, ": ");
        dump_be(env, enc, in_loop);
      }
      StreamMgr_print_error(streams, "\n");
    }
  }
  return constraint;
}

lsList sbmc_SimplePaths(BeEnc_ptr enc, sbmc_state_vars* vars, array_t* InLoop, int k) {
  TesselEnv_ptr env = env_of(enc);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  OptsHandler_ptr opts = TesselEnv_options(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  lsList result = lsCreate();
  const int K = sbmc_real_k(k);
  be_ptr in_loop_k = array_fetch(be_ptr, InLoop, k);
  for (int i = 0; i < k; ++i) {
    const int I = sbmc_real_k(i);
    be_ptr in_loop_i = array_fetch(be_ptr, InLoop, i);
    auto differ = [&](lsList names) {
      return Be_Not(be, sbmc_equal_vectors_formula(enc, names, I, K));
    };
    be_ptr c = differ(sbmc_state_vars_get_simple_path_system_vars(vars));
    c = Be_Or(be, c, Be_Not(be, Be_Iff(be, in_loop_i, in_loop_k)));
    c = Be_Or(be, c, differ(sbmc_state_vars_get_translation_vars_pd0(vars)));
    be_ptr deeper = Be_Or(be, differ(sbmc_state_vars_get_translation_vars_pdx(vars)),
                          differ(sbmc_state_vars_get_translation_vars_aux(vars)));
    c = Be_Or(be, c, Be_And(be, Be_And(be, in_loop_i, in_loop_k), deeper));
    lsNewEnd(result, c, LS_NH);
    if (opt_verbose_level_ge(opts, 2)) {
      StreamMgr_print_error(streams, "Created SimplePath_{%d,%d}", i, k);
      if (opt_verbose_level_ge(opts, 6)) {
        StreamMgr_print_error(streams, ": ");
        dump_be(env, enc, c);
      }
      StreamMgr_print_error(streams, "\n");
    }
  }
  return result;
}

be_ptr sbmc_equal_vectors_formula(BeEnc_ptr enc, lsList names, int i, int j) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Truth(be);
  lsGen gen = lsStart(names);
  lsGeneric name = nullptr;
  while (lsNext(gen, &name, LS_NH) == LS_OK) {
    node_ptr v = static_cast<node_ptr>(name);
    r = Be_And(be, r, Be_Iff(be, BeEnc_name_to_timed(enc, v, i), BeEnc_name_to_timed(enc, v, j)));
  }
  lsFinish(gen);
  return r;
}
