// The CEGAR loop, the abstraction of the property onto its own atoms, and
// the walkers that move between abstract and concrete expressions. Every
// walk is iterative (formulas may be deep).
#include "caldra/core/cegar/cegar.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/cegar/refqrx/refqrx.h"
#include "caldra/core/compile/CaldraTheory.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// The Boolean connectives the abstraction keeps, the temporal operators
// without a range among them (a property other than an invariant is
// abstracted onto its atoms, its operators kept); every other Boolean node
// is an atom.
bool is_connective(node_ptr n) {
  switch (node_get_type(n)) {
  case AND:
  case OR:
  case NOT:
  case IMPLIES:
  case IFF:
  case XOR:
  case XNOR:
    return true;
  case EBU:
  case ABU:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case BOUNDED_UNTIL:
  case BOUNDED_SINCE:
    return false;
  default:
    return Node_is_temporal_op(n);
  }
}

bool is_name(int type) {
  return type == ATOM || type == DOT || type == BIT || type == ARRAY;
}

// Rebuilds the connectives of e bottom up, replacing each atom with leaf(atom).
template <typename Leaf> struct AtomMapper {
  NodeMgr_ptr nm;
  Leaf& atom;
  bool leaf(node_ptr n, int, node_ptr& out) {
    if (n != Nil && is_connective(n)) return false;
    out = n == Nil ? Nil : atom(n);
    return true;
  }
  void children(node_ptr n, int, node_ptr kids[2], int[2]) {
    kids[0] = car(n);
    kids[1] = cdr(n);
  }
  node_ptr combine(node_ptr n, int, node_ptr l, node_ptr r) {
    return NodeMgr_find_node(nm, node_get_type(n), l, r);
  }
};

template <typename Leaf> node_ptr map_atoms(NodeMgr_ptr nm, node_ptr e, Leaf leaf) {
  AtomMapper<Leaf> m{nm, leaf};
  return PostOrderWalk<node_ptr, AtomMapper<Leaf>>(m).run(e, 0);
}

node_ptr predicate_normalised(MasterCompilePredicateNormaliser_ptr pn, node_ptr e) {
  return MasterCompilePredicateNormaliser_normalise_expr(pn, e, true);
}

// The abstract expression of the (flattened, normalised) property; its
// atoms become predicates and mirrors of the manager.
node_ptr abstract_property(AbstractionMgr_ptr mgr, MasterCompilePredicateNormaliser_ptr pn,
                           node_ptr e) {
  TesselEnv_ptr c = AbstractionMgr_get_concrete_environment(mgr);
  TesselEnv_ptr a = AbstractionMgr_get_abstract_environment(mgr);
  return map_atoms(TesselEnv_nodes(a), e, [&](node_ptr atom) {
    const int type = node_get_type(atom);
    if (type == TRUEEXP || type == FALSEEXP) return E2E_port_node(c, a, atom);
    if (type == FAILURE)
      ErrorMgr_rpterr(TesselEnv_errors(c), "Unexpected failure node in the invariant");
    if (is_name(type)) {
      if (!AbstractionMgr_has_mirror(mgr, atom)) AbstractionMgr_add_mirror(mgr, atom);
      return AbstractionMgr_get_abstract_variable(mgr, atom);
    }
    node_ptr p = predicate_normalised(pn, atom);
    if (!AbstractionMgr_has_predicate(mgr, p)) AbstractionMgr_add_predicate(mgr, p);
    return AbstractionMgr_get_abstract_variable(mgr, p);
  });
}

void release(AbstractionMgr_ptr mgr, Prop_ptr abstract) {
  Prop_set_scalar_sexp_fsm(abstract, nullptr);
  Prop_set_bool_sexp_fsm(abstract, nullptr);
  Prop_set_bdd_fsm(abstract, nullptr);
  Prop_set_status(abstract, Prop_Unchecked);
  AbstractionMgr_unmake(mgr);
}

// Adds the refinement's expressions; whether something was new.
bool refine(AbstractionMgr_ptr mgr, MasterCompilePredicateNormaliser_ptr pn, NodeList_ptr list) {
  TesselEnv_ptr c = AbstractionMgr_get_concrete_environment(mgr);
  SymbTable_ptr st = TesselEnv_symb_table(c);
  bool added = false;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr e = NodeList_get_elem_at(list, it);
    const int type = node_get_type(e);
    if (type == TRUEEXP || type == FALSEEXP) continue;
    if (SymbTable_is_symbol_var(st, e)) {
      if (!AbstractionMgr_has_mirror(mgr, e)) {
        AbstractionMgr_add_mirror(mgr, e);
        added = true;
      }
      continue;
    }
    node_ptr p = Compile_FlattenSexpExpandDefine(st, e, Nil);
    p = predicate_normalised(pn, MasterNormalizer_normalize_node(TesselEnv_normalizer(c), p));
    if (node_get_type(p) == TRUEEXP || node_get_type(p) == FALSEEXP) continue;
    if (!AbstractionMgr_has_predicate(mgr, p)) {
      AbstractionMgr_add_predicate(mgr, p);
      added = true;
    }
  }
  return added;
}

// A spurious lasso of the abstraction may yield no new predicate of a
// single state (one spurious only for its loop's closure never does): the
// model's Boolean state variables, and the bits of its finite scalars,
// become mirrors instead, so that a finite model's abstraction is exact in
// the end. Whether one was new.
bool mirror_finite_state(AbstractionMgr_ptr mgr) {
  TesselEnv_ptr c = AbstractionMgr_get_concrete_environment(mgr);
  SymbTable_ptr st = TesselEnv_symb_table(c);
  array_t* layers = SymbTable_get_class_layer_names(st, MODEL_LAYERS_CLASS);
  NodeList_ptr vars = SymbTable_get_layers_sf_vars(st, layers);
  bool added = false;
  auto mirror = [&](node_ptr v) {
    if (AbstractionMgr_has_mirror(mgr, v)) return;
    AbstractionMgr_add_mirror(mgr, v);
    added = true;
  };
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (SymbTable_is_symbol_bool_var(st, v)) {
      mirror(v);
    } else if (SymbTable_is_var_finite(st, v)) {
      NodeList_ptr bits = BoolEnc_get_var_bits(TesselEnv_bool_enc(c), v);
      for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
           b = ListIter_get_next(b))
        mirror(NodeList_get_elem_at(bits, b));
      NodeList_destroy(bits);
    }
  }
  NodeList_destroy(vars);
  return added;
}

} // namespace

// ---- Walkers ---------------------------------------------------------------------

void cegar_extract_predicates(SymbTable_ptr st, node_ptr expr, NodeList_ptr list) {
  // The walk visits each atom once, left to right; the map keeps it.
  map_atoms(TesselEnv_nodes(SymbTable_get_environment(st)), expr, [&](node_ptr atom) {
    const int type = node_get_type(atom);
    if (type != TRUEEXP && type != FALSEEXP && !NodeList_belongs_to(list, atom))
      NodeList_append(list, atom);
    return atom;
  });
}

node_ptr cegar_concretization(AbstractionMgr_ptr mgr, std::unordered_map<node_ptr, node_ptr>& memo,
                              node_ptr expr) {
  TesselEnv_ptr c = AbstractionMgr_get_concrete_environment(mgr);
  TesselEnv_ptr a = AbstractionMgr_get_abstract_environment(mgr);
  if (expr == Nil) return Nil;
  auto known = memo.find(expr);
  if (known != memo.end()) return known->second;
  node_ptr r = map_atoms(TesselEnv_nodes(c), expr, [&](node_ptr atom) {
    if (is_name(node_get_type(atom)) && !AbstractionMgr_has_mirror(mgr, atom)) {
      node_ptr p = AbstractionMgr_get_predicate(mgr, atom);
      if (p != Nil) return p;
    }
    return E2E_port_node(a, c, atom);
  });
  memo[expr] = r;
  return r;
}

// ---- The loop --------------------------------------------------------------------

namespace {

// Why a loop ended without a verdict.
enum class Undecided { None, Limit, NoPredicate, Memory };

void say(TesselEnv_ptr env, const char* text) {
  OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
  OStream_printf(out, "%s", text);
  OStream_flush(out);
}

// The verdict on the concrete property, in the words of the invariant
// checks; the abstract property (over predicate variables) is never named.
void print_verdict(TesselEnv_ptr env, Prop_ptr prop, Undecided why) {
  if (Prop_get_status(prop) == Prop_True || Prop_get_status(prop) == Prop_False) {
    Mc_print_invariant_result(env, prop);
    return;
  }
  if (why == Undecided::None) return;
  OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
  OStream_printf(out, "-- cannot prove the ");
  print_invar(out, prop,
              static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
  OStream_printf(out, " is true or false : %s\n",
                 why == Undecided::Limit    ? "the loop limit was reached"
                 : why == Undecided::Memory ? "the abstraction outgrew the memory of the decision "
                                              "diagrams"
                                            : "no new predicate refines the abstraction");
  OStream_flush(out);
}

} // namespace

int Cegar_loop(AbstractionMgr_ptr mgr, int prop_index, int limit, CegarOpts opts) {
  TesselEnv_ptr c = AbstractionMgr_get_concrete_environment(mgr);
  TesselEnv_ptr a = AbstractionMgr_get_abstract_environment(mgr);
  SymbTable_ptr st = TesselEnv_symb_table(c);
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  if (opts.refinement == REFQRX_ITP &&
      Caldra_compile_check_theory_fsm_constraints_report(c, TesselEnv_sexp_fsm(c), 25) != 0) {
    MasterCompilePredicateNormaliser_destroy(pn);
    return 1;
  }
  if (opts.refinement < 0 || opts.refinement > 2) error_unreachable_code();
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(c), prop_index);
  Refqrx_cfg cfg{opts.refinement};
  Refqrx_ptr ref = Refqrx_create(cfg, mgr, prop_index);
  Prop_ptr abstract = nullptr;
  Undecided why = Undecided::None;
  // An error inside (an engine's, the solver's UNKNOWN) leaves the manager
  // unmade and frees the normaliser and the refinement before it goes on.
  ErrorMgr_ptr errors = TesselEnv_errors(c);
  // Decision diagrams out of memory while an abstraction is made or checked
  // end the loop with that reason rather than with an error.
  auto memory_failures = [&] {
    unsigned n = 0;
    for (TesselEnv_ptr env : {c, a})
      if (DDMgr_ptr dd = DDMgr_get_instance(env)) n += DDMgr_memory_failures(dd);
    return n;
  };
  const unsigned memory_before = memory_failures();
  const int failed = ErrorMgr_protect(errors, [&] {
    // The loop makes its own abstractions: one made before (by
    // build_abstract_model) is taken apart first.
    if (AbstractionMgr_has_been_made(mgr)) AbstractionMgr_unmake(mgr);
    node_ptr e = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), Nil);
    e = MasterNormalizer_normalize_node(TesselEnv_normalizer(c), e);
    node_ptr abstract_expr = abstract_property(mgr, pn, e);
    PropDbAccessor_ptr adb = TesselEnv_prop_db(a);
    const int abstract_index = PropDbAccessor_prop_create_and_add(
        adb, TesselEnv_symb_table(a), abstract_expr, Prop_get_type(prop));
    abstract = PropDbAccessor_get_prop_at_index(adb, abstract_index);
    const int last = limit == 0 ? 0 : limit - 1;
    OptsHandler_ptr aopts = TesselEnv_options(a);
    for (int i = 0;;) {
      if (AbstractionMgr_make(mgr, opts.abstraction) != 0) break;
      Prop_set_scalar_sexp_fsm(abstract, TesselEnv_sexp_fsm(a));
      Prop_set_bool_sexp_fsm(abstract, TesselEnv_bool_fsm(a));
      Prop_set_bdd_fsm(abstract, TesselEnv_bdd_fsm(a));
      // The abstract check is silent: its verdict is on the predicate
      // variables, not yet one on the property.
      const bool had = opt_counter_examples(aopts);
      set_counter_examples(aopts);
      if (Prop_get_type(abstract) == Prop_Invar) {
        Mc_CheckInvar_With_Strategy(
            a, abstract, static_cast<McInvarCheckStrategy>(opt_check_invar_strategy(aopts)),
            nullptr, true);
      } else {
        // The abstract LTL check prints its own verdict and counterexample:
        // both go to a scratch stream.
        StreamMgr_ptr streams = TesselEnv_streams(a);
        FILE* scratch = std::tmpfile();
        FILE* own = nullptr;
        if (scratch != nullptr) {
          own = StreamMgr_reset_output_stream(streams);
          StreamMgr_set_output_stream(streams, scratch);
        }
        struct Restore {
          StreamMgr_ptr streams;
          FILE* scratch;
          FILE* own;
          ~Restore() {
            if (scratch == nullptr) return;
            StreamMgr_reset_output_stream(streams);
            std::fclose(scratch);
            StreamMgr_set_output_stream(streams, own);
          }
        } restore{streams, scratch, own};
        Prop_verify(abstract);
      }
      if (!had) unset_counter_examples(aopts);
      if (Prop_get_status(abstract) == Prop_True) {
        Prop_set_status(prop, Prop_True);
        release(mgr, abstract);
        break;
      }
      Refqrx_make(ref, Prop_get_trace(abstract) - 1);
      release(mgr, abstract);
      if (Refqrx_genuine(ref)) {
        Prop_set_status(prop, Prop_False);
        Refqrx_unmake(ref);
        break;
      }
      if (limit >= 0 && i == last) {
        say(c, "-- abstract counterexample found, the loop limit is reached\n");
        why = Undecided::Limit;
        Refqrx_unmake(ref);
        break;
      }
      NodeList_ptr more = Refqrx_refinement(ref);
      Refqrx_unmake(ref);
      bool added = NodeList_get_length(more) != 0 && refine(mgr, pn, more);
      NodeList_destroy(more);
      if (!added && Prop_get_type(prop) != Prop_Invar) added = mirror_finite_state(mgr);
      if (!added) {
        say(c, "-- abstract counterexample found, no new predicate refines it\n");
        why = Undecided::NoPredicate;
        break;
      }
      say(c, "-- abstract counterexample found, refining the abstraction\n");
      ++i;
    }
  });
  if (failed != 0) {
    if (AbstractionMgr_has_been_made(mgr)) {
      if (abstract != nullptr)
        release(mgr, abstract);
      else
        AbstractionMgr_unmake(mgr);
    }
    Refqrx_destroy(ref);
    MasterCompilePredicateNormaliser_destroy(pn);
    if (memory_failures() == memory_before) ErrorMgr_tessel_exit(errors, 1);
    print_verdict(c, prop, Undecided::Memory);
    return 0;
  }
  Refqrx_destroy(ref);
  // An abstraction that could not be made for want of memory.
  if (why == Undecided::None && memory_failures() != memory_before) why = Undecided::Memory;
  if (Prop_get_status(prop) == Prop_False && opt_counter_examples(TesselEnv_options(c)))
    Prop_set_trace(prop, TraceMgr_get_size(TesselEnv_traces(c)));
  MasterCompilePredicateNormaliser_destroy(pn);
  print_verdict(c, prop, why);
  return 0;
}

// ---- Options and package -----------------------------------------------------------

CegarOpts* Cegar_get_default(CegarOpts* opts, OptsHandler_ptr handler) {
  opts->abstraction = Abstraction_get_opts(handler);
  opts->abstraction.engine = ABS_ENGINE_QRX;
  opts->refinement = REFQRX_ITP;
  return opts;
}

CegarOpts* Cegar_get_opts(CegarOpts* opts, OptsHandler_ptr handler) {
  opts->abstraction = Abstraction_get_opts(handler);
  opts->refinement = OptsHandler_get_enum_option_value(handler, OPT_CEGAR_REFINEMENT);
  return opts;
}

void Cegar_init(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Initializing the Cegar package...\n");
  static const Opts_EnumRec methods[] = {{"itp", REFQRX_ITP}, {"wp", REFQRX_WP}, {"uc", REFQRX_UC}};
  OptsHandler_register_enum_option(TesselEnv_options(env), OPT_CEGAR_REFINEMENT, "itp", methods, 3,
                                   true);
}

void Cegar_quit(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Quitting the Cegar package...\n");
  OptsHandler_unregister_option(TesselEnv_options(env), OPT_CEGAR_REFINEMENT);
}
