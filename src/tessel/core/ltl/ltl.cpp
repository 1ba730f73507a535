// The LTL checker: tableau of the negated property in a fresh layer of
// the symbol table, product with the property's BDD machine, fair initial
// states of the product by the backward (EG TRUE under justice), forward
// (reverse fair states) or compassion (feasible states) algorithm, and the
// counterexample as a fair lasso of the product with the tableau's
// variables removed.
#include "tessel/core/ltl/ltl.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/mc/mcEval.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/bdd/mcTrace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"

#include <string>

namespace {

OptsHandler_ptr options(Ltl_StructCheckLtlSpec_ptr self) {
  return OptsHandler_get_instance(self->environment);
}

// The test is strict: with level 0 it holds from verbosity 1 up, with level 2 from 3 up.
bool verbose_above(Ltl_StructCheckLtlSpec_ptr self, int level) {
  return opt_verbose_level_gt(options(self), level);
}

PropPrintMethod print_method(TesselEnv_ptr env) {
  return static_cast<PropPrintMethod>(get_prop_print_method(OptsHandler_get_instance(env)));
}

// Reads the compassion of a built machine. Ltl_CheckLtlSpec has to decide before the product
// exists and therefore looks at the flat hierarchy instead.
bool has_compassion(BddFsm_ptr fsm) {
  return !FairnessList_is_empty(BddFsm_get_compassion(fsm));
}

// Undoes what Ltl_StructCheckLtlSpec_create and build_tableau_product did with the layer. Both
// fail and the destroy function call it, so layer_removed makes a second call do nothing.
void remove_tableau_layer(Ltl_StructCheckLtlSpec_ptr self) {
  if (self->layer_removed) return;
  const std::string name = SymbLayer_get_name(self->tableau_layer);
  BaseEnc_ptr bdd_enc = BASE_ENC(self->bdd_enc);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc)));
  // The layer leaves the BDD encoding before the Boolean one, the reverse of the order in which it
  // was committed, and the symbol table comes last. The occurrence tests are needed because an
  // error can strike before either commit, when the layer exists only in the table.
  if (BaseEnc_layer_occurs(bdd_enc, name.c_str())) BaseEnc_remove_layer(bdd_enc, name.c_str());
  if (BaseEnc_layer_occurs(bool_enc, name.c_str())) BaseEnc_remove_layer(bool_enc, name.c_str());
  if (SymbTable_layer_class_exists(self->symb_table, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(self->symb_table, name.c_str(), ARTIFACTS_LAYERS_CLASS);
  SymbTable_remove_layer(self->symb_table, self->tableau_layer);
  self->layer_removed = true;
}

// Removes the tableau layer, prints the message and ends the command.
[[noreturn]] void fail(Ltl_StructCheckLtlSpec_ptr self, const char* message) {
  // The record itself stays alive here. Its owner still destroys it, and the flag set by this call
  // keeps the layer from being removed again.
  remove_tableau_layer(self);
  StreamMgr_print_error(TesselEnv_streams(self->environment), "%s", message);
  ErrorMgr_tessel_exit(TesselEnv_errors(self->environment), 1);
}

// Unless ltl_tableau_forward_search asks for the reachable states of the
// tableau too, the fixpoints of the product run inside the model's
// reachable states, the tableau's variables left free: a set that holds
// every reachable state of the product and is closed under its steps, so
// every fixpoint gives the same answer on the reachable states, while a
// forward search over the product would take as many image steps as the
// tableau is deep (one per nested X). The forward Emerson-Lei algorithm
// needs the exact set and keeps its own search.
void bound_product_by_model_reachable_states(Ltl_StructCheckLtlSpec_ptr self, BddFsm_ptr model) {
  OptsHandler_ptr opts = options(self);
  if (!opt_use_reachable_states(opts) || opt_ltl_tableau_forward_search(opts)) return;
  // With compassion the check runs feasible whatever algorithm the option names, so the forward
  // setting rules the bound out only for a product without compassion.
  if (!has_compassion(self->fsm) && get_oreg_justice_emptiness_bdd_algorithm(opts) ==
                                        BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD)
    return;
  BddHeld reachable(self->dd, BddFsm_get_reachable_states(model));
  BddFsm_set_reachable_states(self->fsm, reachable);
}

// The tableau's flat hierarchy filled, its machine built and multiplied
// with the property's BDD machine. False when the tableau could not be
// built.
bool build_tableau_product(Ltl_StructCheckLtlSpec_ptr self) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  FlatHierarchy_ptr fh = FlatHierarchy_create(Prop_get_symb_table(self->prop));
  // Ties the hierarchy to this call, so that an error raised in a translator releases it just as a
  // normal return does.
  struct HierarchyHolder {
    FlatHierarchy_ptr fh;
    ~HierarchyHolder() { FlatHierarchy_destroy(fh); }
  } holder{fh};

  node_ptr spec = Nil;
  // The PSL case is tested first and so wins over do_rewriting when both are set. Of the three
  // forms, only the rewriting one has its definitions expanded.
  if (self->psl_observer) {
    spec = Prop_get_expr(self->prop);
  } else if (self->do_rewriting) {
    spec = Compile_FlattenSexpExpandDefine(self->symb_table, Prop_get_expr_core(self->prop), Nil);
  } else {
    spec = Prop_get_expr_core(self->prop);
  }
  node_ptr context = Nil;
  // A CONTEXT node carries the context on the left and the formula on the right. It is taken apart
  // before the negation so that NOT lands on the formula itself: CONTEXT(m, G p) becomes context m
  // and formula !(G p), not a negated CONTEXT node.
  if (spec != Nil && node_get_type(spec) == CONTEXT) {
    context = car(spec);
    spec = cdr(spec);
  }
  if (self->negate_formula) spec = ExprMgr_not(exprs, spec);

  // Fills fh with the tableau's variables and constraints. A translator set by the caller may also
  // leave an LTL specification there, which the next step translates in turn.
  Ltl_spec_to_hierarchy(env, spec, context, self->oreg2smv, self->tableau_layer, fh);

  if (FlatHierarchy_get_ltlspec(fh) != Nil) {
    // The field ltl2smv is null by default, so a caller whose first translator leaves a
    // specification behind must set the second one before building.
    if (self->ltl2smv == nullptr) {
      ErrorMgr_internal_error(TesselEnv_errors(env),
                              "LTL specification left in the tableau without a translator");
    }
    // What is left is itself a property to be met, so it is negated whatever negate_formula says,
    // and the product then holds the runs that break it. The hierarchy's entry is emptied first,
    // so the old specification does not stay beside its own translation.
    node_ptr residual = Ltl_hierarchy_ltlspec_conjunction(env, fh);
    FlatHierarchy_set_ltlspec(fh, Nil);
    Ltl_spec_to_hierarchy(env, ExprMgr_not(exprs, residual), Nil, self->ltl2smv,
                          self->tableau_layer, fh);
  }
  if (FlatHierarchy_get_spec(fh) != Nil) {
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "Error: CTL specification in tableau construction (check version of "
                            "ltl2smv)\n");
  }

  Logger_ptr logger = TesselEnv_logger(env);
  if (verbose_above(self, 0)) {
    Logger_log(logger, ".... done\n");
    Logger_log(logger, "Creating LTL tableau variables...\n");
  }

  BddFsm_ptr prop_fsm = Prop_compute_ground_bdd_fsm(env, self->prop);
  // Errors raised from here on are turned into a false result, while those raised earlier in this
  // function reach the protection in Ltl_StructCheckLtlSpec_build. The two ways end in different
  // messages.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    const char* layer = SymbLayer_get_name(self->tableau_layer);
    // The BDD encoding is a client of the Boolean encoding, so the layer has to be known there
    // before the BDD encoding can take it.
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc))),
                         layer);
    BaseEnc_commit_layer(BASE_ENC(self->bdd_enc), layer);

    // A property without a scalar machine of its own falls back on the environment's.
    SexpFsm_ptr model = Prop_get_scalar_sexp_fsm(self->prop);
    if (model == nullptr) model = TesselEnv_sexp_fsm(env);
    // The formula speaks about the model's variables, so they join the tableau's own in the
    // hierarchy before its machine is created over them.
    Set_t model_vars = SexpFsm_get_vars(model);
    for (Set_Iterator_t it = Set_GetFirstIter(model_vars); !Set_IsEndIter(it);
         it = Set_GetNextIter(it))
      FlatHierarchy_add_var(fh, Set_GetMember(model_vars, it));

    SexpFsm_ptr tableau = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
    struct SexpHolder {
      SexpFsm_ptr fsm;
      ~SexpHolder() { SexpFsm_destroy(fsm); }
    } tableau_holder{tableau};
    // The tableau's transition relation is built with the same method as the property's machine,
    // with which it is about to be multiplied.
    const TransType method = GenericTrans_get_type(BddFsm_get_trans(prop_fsm));
    self->fsm =
        FsmBuilder_create_bdd_fsm(TesselEnv_fsm_builder(env), self->bdd_enc, tableau, method);
    // The product is made in place: self->fsm starts as the tableau's machine alone and is the
    // product from here on. The bound on the next line reads the product's compassion, so it has
    // to come after.
    BddFsm_apply_synchronous_product(self->fsm, prop_fsm);
    bound_product_by_model_reachable_states(self, prop_fsm);
    self->sexp_fsm =
        BoolSexpFsm_create(fh, FlatHierarchy_get_vars(fh), self->bdd_enc, self->tableau_layer);
  });
  // On failure the fields may be partly filled. They stay in the record, and the destroy function
  // releases those that are not null.
  return status == 0;
}

// Evaluates !EG TRUE on the product, where EG ranges over fair paths, and complements the result
// to get the states from which a fair path starts. Cut down to the initial states, an empty set
// means that no run violates the property.
void el_bwd(Ltl_StructCheckLtlSpec_ptr self) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // Kept in the record because the counterexample hands the same formula to explain.
  self->outspec = ExprMgr_not(exprs, NodeMgr_find_node(nodes, EG, ExprMgr_true(exprs), Nil));
  if (verbose_above(self, 2)) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(logger, "Checking CTL ");
    // This property exists only to print the formula and is destroyed right after.
    Prop_ptr ctl = Prop_create_partial(env, self->outspec, Prop_Ctl);
    print_spec(Logger_get_ostream(logger), ctl, print_method(env));
    Prop_destroy(ctl);
    Logger_log(logger, " generated from the tableau.\n");
  }
  DDMgr_ptr dd = self->dd;
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    self->s0 = eval_ctl_spec(self->fsm, self->bdd_enc, self->outspec, Nil);
  });
  if (status != 0) fail(self, "ltl_checkltlspec_el_bwd: Problems in Tableau verification.\n");
  // If !EG TRUE holds in {c} out of {a, b, c}, the complement is {a, b}; with initial states {b,
  // c} the result is {b}, and the property is false.
  bdd_ptr fair_initial = bdd_not(dd, self->s0);
  bdd_free(dd, self->s0);
  self->s0 = fair_initial;
  // The complement ranges over all assignments of the BDD variables, including those that break
  // the state constraints, so the initial states alone are not the whole cut. Each getter hands
  // over a reference, released once it has been conjoined.
  for (bdd_ptr part : {BddFsm_get_init(self->fsm), BddFsm_get_state_constraints(self->fsm),
                       BddFsm_get_fair_states(self->fsm)}) {
    bdd_and_accumulate(dd, &self->s0, part);
    bdd_free(dd, part);
  }
}

// Takes the reverse fair states as the result. Unlike in el_bwd, no cut with the initial states
// follows; the verdict rests only on whether the set is empty.
void el_fwd(Ltl_StructCheckLtlSpec_ptr self) {
  TesselEnv_ptr env = self->environment;
  // The options are checked before any fixpoint starts. Ltl_CheckLtlSpec adjusts them beforehand,
  // but a caller driving the staged record must have them right itself.
  Bdd_elfwd_check_options(env,
                          BDD_ELFWD_OPT_FORWARD_SEARCH | BDD_ELFWD_OPT_LTL_TABLEAU_FORWARD_SEARCH |
                              BDD_ELFWD_OPT_USE_REACHABLE_STATES,
                          false);
  const int status = ErrorMgr_protect(TesselEnv_errors(env),
                                      [&] { self->s0 = BddFsm_get_revfair_states(self->fsm); });
  if (status != 0) fail(self, "ltl_checkltlspec_el_fwd: Problems in Tableau verification.\n");
}

void check_prop_checker(TesselEnv_ptr env, Prop_ptr prop) {
  Ltl_CheckLtlSpec(env, prop);
}

} // namespace

// ---- The complete check ------------------------------------------------------

void Ltl_CheckLtlSpec(TesselEnv_ptr env, Prop_ptr prop) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  FlatHierarchy_ptr model = FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // Decided from the model's hierarchy, since the product whose compassion
  // Ltl_StructCheckLtlSpec_check tests is not built yet.
  const bool forward = FlatHierarchy_get_compassion(model) == Nil &&
                       get_oreg_justice_emptiness_bdd_algorithm(opts) ==
                           BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD;
  // The options change before the record is created, because both creation and building read them
  // to decide on reachable states.
  BddELFwdSavedOptions* saved =
      forward ? Bdd_elfwd_check_set_and_save_options(env, BDD_ELFWD_OPT_ALL) : nullptr;
  // Declared before the guard of the check, so it is destroyed after it: the user's options come
  // back only once the record is gone, on errors too.
  struct Restore {
    TesselEnv_ptr env;
    BddELFwdSavedOptions* saved;
    ~Restore() {
      if (saved != nullptr) Bdd_elfwd_restore_options(env, BDD_ELFWD_OPT_ALL, saved);
    }
  } restore{env, saved};

  Ltl_StructCheckLtlSpec_ptr check = Ltl_StructCheckLtlSpec_create(env, prop);
  // The check is let go of on every way out. On the way out of a failed
  // check a failure of the clean-up itself (memory running out while the
  // tableau's layer is removed) cannot be reported and is dropped; after a
  // check that ended, the clean-up runs below, where such a failure ends
  // the command with its message instead of the process.
  struct Destroy {
    Ltl_StructCheckLtlSpec_ptr check;
    ~Destroy() {
      if (check == nullptr) return;
      try {
        Ltl_StructCheckLtlSpec_destroy(check);
      } catch (...) {
      }
    }
  } destroy{check};
  Ltl_StructCheckLtlSpec_build(check);
  Ltl_StructCheckLtlSpec_check(check);
  Ltl_StructCheckLtlSpec_print_result(check);

  // A non-empty s0 means that a violating run exists. The trace must be built while the record
  // lives, as it needs the product and the tableau layer.
  if (bdd_isnot_false(check->dd, check->s0) && opt_counter_examples(opts)) {
    // The trace is shown over the symbols of the model's machine, so the tableau's variables are
    // not among those asked for.
    SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(prop);
    if (scalar == nullptr) scalar = TesselEnv_sexp_fsm(env);
    StreamMgr_print_output(TesselEnv_streams(env),
                           "-- as demonstrated by the following execution sequence\n");
    const int id = Ltl_StructCheckLtlSpec_explain(check, SexpFsm_get_symbols_list(scalar));
    Prop_set_trace(prop, id);
  }
  // Disarms the guard first, so that an error thrown by the call below does not lead to a second
  // destruction of the same record.
  destroy.check = nullptr;
  Ltl_StructCheckLtlSpec_destroy(check);
}

void Ltl_init(TesselEnv_ptr env) {
  Prop_register_checker(env, PROP_CHECKER_LTL, check_prop_checker);
}

void Ltl_quit(TesselEnv_ptr env) {
  Prop_register_checker(env, PROP_CHECKER_LTL, nullptr);
}

// ---- The staged record -------------------------------------------------------

Ltl_StructCheckLtlSpec_ptr Ltl_StructCheckLtlSpec_create(TesselEnv_ptr env, Prop_ptr prop) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  auto* self = new Ltl_StructCheckLtlSpec(env);
  // Both fields start out equal. Building may replace prop by the rewritten property, and original
  // is what the check puts back.
  self->prop = prop;
  self->original = prop;
  self->oreg2smv = opt_ltl2smv_single_justice(opts) ? ltl2smv_single_justice : ltl2smv;

  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  // Only the plain delete is possible here: the destroy function would ask a layer that does not
  // exist yet for its name.
  if (fsm == nullptr) {
    delete self;
    StreamMgr_print_error(TesselEnv_streams(env),
                          "A model must be built before. Use the \"build_model\" command.\n");
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  self->bdd_enc = BddFsm_get_bdd_encoding(fsm);
  self->dd = BddEnc_get_dd_manager(self->bdd_enc);
  self->symb_table = BaseEnc_get_symb_table(BASE_ENC(self->bdd_enc));

  // No name is given, so the table picks one, and the rest of the code asks the layer for it.
  self->tableau_layer = SymbTable_create_layer(self->symb_table, nullptr, SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(self->symb_table, SymbLayer_get_name(self->tableau_layer),
                               ARTIFACTS_LAYERS_CLASS);

  // The result is released at once; the call is made so that the reachable states are computed
  // now, before the tableau's variables enter the encoding. They are asked for again when the
  // product is bounded.
  if (!opt_cone_of_influence(opts) && opt_use_reachable_states(opts) &&
      !opt_ltl_tableau_forward_search(opts)) {
    bdd_free(self->dd, BddFsm_get_reachable_states(fsm));
  }
  // Created even if the caller later turns rewriting off, since the setters run after creation.
  // The destroy function therefore has to cope with a rewriter that was never used.
  self->rewriter =
      Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT,
                           FSM_TYPE_BDD, self->bdd_enc);
  return self;
}

void Ltl_StructCheckLtlSpec_build(Ltl_StructCheckLtlSpec_ptr self) {
  TesselEnv_ptr env = self->environment;
  if (verbose_above(self, 0)) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(logger, "evaluating ");
    print_ltlspec(Logger_get_ostream(logger), self->prop, print_method(env));
    Logger_log(logger, "\n");
  }
  // From here until the end of Ltl_StructCheckLtlSpec_check, prop is the rewritten property, and
  // the tableau and the ground machine are derived from it.
  if (self->do_rewriting) self->prop = Prop_Rewriter_rewrite(self->rewriter);
  bool built = false;
  // Two kinds of failure are told apart: a nonzero status means that an error escaped the
  // construction, while a false built means that it was caught inside, while committing the layer
  // or making the product.
  const int status =
      ErrorMgr_protect(TesselEnv_errors(env), [&] { built = build_tableau_product(self); });
  if (status != 0) fail(self, "An error occured during tableau construction.\n");
  if (!built) fail(self, "Ltl_CheckLtlSpec: Problems in Tableau generation.\n");
}

void Ltl_StructCheckLtlSpec_check(Ltl_StructCheckLtlSpec_ptr self) {
  // The algorithms chosen by the option deal with justice only. One compassion constraint in the
  // product is enough to send the check to feasible, and the option is then ignored.
  if (!has_compassion(self->fsm)) {
    if (verbose_above(self, 0)) {
      // The fair states are computed here just for the warning. An empty set makes the property
      // true for want of any fair run, which the verdict alone would not show.
      BddHeld fair(self->dd, BddFsm_get_fair_states(self->fsm));
      if (bdd_is_false(self->dd, fair))
        ErrorMgr_warning_fsm_fairness_empty(TesselEnv_errors(self->environment));
    }
    switch (get_oreg_justice_emptiness_bdd_algorithm(options(self))) {
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD:
      el_bwd(self);
      break;
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD:
      el_fwd(self);
      break;
    default:
      error_unreachable_code();
    }
  } else {
    self->s0 = feasible(self->fsm, self->bdd_enc);
  }
  // The status is set before the hand-back below, because under rewriting prop is still the
  // rewritten property and its verdict has to be carried over to the original.
  Prop_set_status(self->prop, bdd_is_false(self->dd, self->s0) ? Prop_True : Prop_False);
  if (self->do_rewriting) {
    Prop_Rewriter_update_original_property(self->rewriter);
    self->prop = self->original;
  }
}

// Reads the verdict from the property, not from s0, so it has to follow the check, which also
// restores the original property. The formula printed is thus the user's, not the rewritten one.
void Ltl_StructCheckLtlSpec_print_result(Ltl_StructCheckLtlSpec_ptr self) {
  StreamMgr_ptr streams = TesselEnv_streams(self->environment);
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "-- ");
  print_spec(out, self->prop, print_method(self->environment));
  OStream_printf(out, Prop_get_status(self->prop) == Prop_True ? "is true\n" : "is false\n");
  OStream_flush(out);
  OStream_flush(StreamMgr_get_error_ostream(streams));
}

Trace_ptr Ltl_StructCheckLtlSpec_build_counter_example(Ltl_StructCheckLtlSpec_ptr self,
                                                       NodeList_ptr symbols) {
  DDMgr_ptr dd = self->dd;
  BddEnc_ptr enc = self->bdd_enc;
  // The whole set moves into fair, which releases it on return, and s0 becomes one state picked
  // from it. After this call Ltl_StructCheckLtlSpec_get_s0 gives that single state, so a caller
  // who needs the full set must take it earlier. The set must not be empty.
  BddHeld fair(dd, self->s0);
  self->s0 = BddEnc_pick_one_state(enc, fair);

  std::vector<bdd_ptr> path;
  if (!has_compassion(self->fsm)) {
    NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
    // The list gets a reference of its own, so that s0 can still be released separately.
    node_ptr start = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(self->s0)), Nil);
    node_ptr explained = explain(self->fsm, enc, start, self->outspec, Nil);
    // When there is nothing to explain, the start list is still ours and is released here; the
    // path then stays empty.
    if (explained == Nil) {
      bdd_free(dd, reinterpret_cast<bdd_ptr>(car(start)));
      free_list(nodes, start);
    }
    // The explanation comes newest first, while the path runs oldest first. Only the list cells
    // are freed below, as the BDDs now belong to path.
    explained = reverse(explained);
    for (node_ptr l = explained; l != Nil; l = cdr(l))
      path.push_back(reinterpret_cast<bdd_ptr>(car(l)));
    free_list(nodes, explained);
  } else {
    BddHeld init(dd, BddFsm_get_init(self->fsm));
    // The picked state serves as the seed for the loop search, not as the start of the lasso,
    // which begins in some initial state.
    path = witness(self->fsm, enc, fair, init, self->s0);
  }
  // A trace needs at least one state, so the picked one stands in for a missing explanation.
  if (path.empty()) path.push_back(bdd_dup(self->s0));

  // The steps (from 1) whose state is the last one are loop starts.
  std::vector<unsigned> loopbacks;
  // States sit at even positions with inputs between them, and the bound leaves out the last state
  // itself. For the path A, i, B, j, C, k, B (size 7) the loop visits 0, 2 and 4; position 2
  // equals the last state, so step 2 / 2 + 1 = 2 starts the loop. Equal BDDs share one pointer, so
  // comparing pointers is enough. This must run before the tableau's variables are removed, since
  // states that differ only in those would then look like a loop.
  for (std::size_t k = 0; k + 2 < path.size(); k += 2) {
    if (path[k] == path.back()) loopbacks.push_back(static_cast<unsigned>(k / 2 + 1));
  }

  BddHeld tableau_vars(dd, BddEnc_get_layer_vars_cube(enc, self->tableau_layer,
                                                      BDD_ENC_CURRENT | BDD_ENC_NEXT |
                                                          BDD_ENC_INPUT | BDD_ENC_FROZEN));
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  node_ptr list = Nil;
  // Walking backwards while consing at the front leaves the list oldest first. Each original BDD
  // is released as soon as its cleaned copy exists, so path must not be read after this loop.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    bdd_ptr clean = bdd_forsome(dd, *it, tableau_vars);
    bdd_free(dd, *it);
    list = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(clean), list);
  }

  const std::string desc = std::string(Prop_get_type_as_string(self->prop)) + " Counterexample";
  Trace_ptr trace = Mc_create_trace_from_bdd_state_input_list(enc, symbols, desc.c_str(),
                                                              TRACE_TYPE_COUNTEREXAMPLE, list);
  Trace_freeze(trace);
  // The loop is forced because it was found on product states; the trace no longer has the
  // tableau's variables and cannot tell a true repetition from a seeming one.
  for (unsigned step : loopbacks)
    Trace_step_force_loopback(trace, Trace_ith_iter(trace, step));

  // The cleaned BDDs are still owned here after the trace is made, so each is released before the
  // cells that hold them.
  for (node_ptr l = list; l != Nil; l = cdr(l))
    bdd_free(dd, reinterpret_cast<bdd_ptr>(car(l)));
  free_list(nodes, list);
  return trace;
}

int Ltl_StructCheckLtlSpec_explain(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols) {
  Trace_ptr trace = Ltl_StructCheckLtlSpec_build_counter_example(self, symbols);
  TraceMgr_ptr traces = TesselEnv_traces(self->environment);
  TraceMgr_register_trace(traces, trace);
  TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  return Trace_get_id(trace);
}

void Ltl_StructCheckLtlSpec_destroy(Ltl_StructCheckLtlSpec_ptr self) {
  // The layer goes first, while the encodings are still reached through the record. The null tests
  // that follow allow for a check that stopped at any stage.
  remove_tableau_layer(self);
  if (self->fsm != nullptr) BddFsm_destroy(self->fsm);
  if (self->sexp_fsm != nullptr) BoolSexpFsm_destroy(self->sexp_fsm);
  if (self->s0 != nullptr) bdd_free(self->dd, self->s0);
  if (self->rewriter != nullptr) {
    // A check that stopped early has nothing to hand back but must still
    // let the rewriter go; a check without rewriting never used it.
    if (self->rewriter->rewritten == nullptr)
      self->rewriter->updated = true;
    else if (!self->rewriter->updated)
      Prop_Rewriter_update_original_property(self->rewriter);
    // By now the rewriter is marked as updated in every case: not used, handed back by the check,
    // or handed back just above after a failure between rewriting and verdict.
    Prop_Rewriter_destroy(self->rewriter);
  }
  delete self;
}

void Ltl_StructCheckLtlSpec_set_oreg2smv(Ltl_StructCheckLtlSpec_ptr self,
                                         Ltl2smvTranslator translator) {
  self->oreg2smv = translator;
}
void Ltl_StructCheckLtlSpec_set_ltl2smv(Ltl_StructCheckLtlSpec_ptr self,
                                        Ltl2smvTranslator translator) {
  self->ltl2smv = translator;
}
// With false, the product holds the runs that satisfy the formula. The status is still Prop_True
// when s0 is empty, so for F p it then means that no fair run reaches p.
void Ltl_StructCheckLtlSpec_set_negate_formula(Ltl_StructCheckLtlSpec_ptr self, bool negate) {
  self->negate_formula = negate;
}
void Ltl_StructCheckLtlSpec_set_do_rewriting(Ltl_StructCheckLtlSpec_ptr self, bool rewrite) {
  self->do_rewriting = rewrite;
}
// This changes only which formula the tableau reads. Building still runs the rewriter unless
// rewriting is turned off as well.
void Ltl_StructCheckLtlSpec_set_psl_observer(Ltl_StructCheckLtlSpec_ptr self, bool psl) {
  self->psl_observer = psl;
}

bdd_ptr Ltl_StructCheckLtlSpec_get_s0(Ltl_StructCheckLtlSpec_ptr self) {
  return self->s0;
}
// Filled by the backward algorithm only, and null otherwise.
node_ptr Ltl_StructCheckLtlSpec_get_outspec(Ltl_StructCheckLtlSpec_ptr self) {
  return self->outspec;
}
SymbTable_ptr Ltl_StructCheckLtlSpec_get_symb_table(Ltl_StructCheckLtlSpec_ptr self) {
  return self->symb_table;
}
BddFsm_ptr Ltl_StructCheckLtlSpec_get_fsm(Ltl_StructCheckLtlSpec_ptr self) {
  return self->fsm;
}
BddEnc_ptr Ltl_StructCheckLtlSpec_get_bdd_enc(Ltl_StructCheckLtlSpec_ptr self) {
  return self->bdd_enc;
}
BoolSexpFsm_ptr Ltl_StructCheckLtlSpec_get_sexp_fsm(Ltl_StructCheckLtlSpec_ptr self) {
  return self->sexp_fsm;
}

bdd_ptr Ltl_StructCheckLtlSpec_get_clean_s0(Ltl_StructCheckLtlSpec_ptr self) {
  // The cube is taken from the tableau layer, so this has to be called after the check and before
  // the record is destroyed. The record keeps s0 unchanged, and the caller releases the result.
  BddHeld cube(self->dd, BddEnc_get_layer_vars_cube(self->bdd_enc, self->tableau_layer,
                                                    BDD_ENC_CURRENT | BDD_ENC_NEXT | BDD_ENC_INPUT |
                                                        BDD_ENC_FROZEN));
  return bdd_forsome(self->dd, self->s0, cube);
}

void print_ltlspec(OStream_ptr out, Prop_ptr prop, PropPrintMethod method) {
  OStream_printf(out, "LTL specification ");
  Prop_print(prop, out, method);
}
