// The search over the prime implicants of the Boolean abstraction and the
// two deciders of one formula. Entry point BaPsl_check_pslspec_ba; the
// deciders run the framework's staged BDD LTL check with a tableau module
// of the formula as its observer, or incremental SBMC with completeness
// check on the product of the model with that module, under the CPU-time
// limits of the record, which are lifted on every way out.
#include "caldra/core/bapsl/BaPslCheck.h"

#include "caldra/core/bapsl/BaPslPsl2Smv.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/array.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <climits>
#include <functional>
#include <unordered_set>
#include <vector>
#include <cstdio>
#include <cstdlib>

namespace {

// Lifts the CPU-time limit when the decision ends, whichever way.
struct TimeoutGuard {
  ~TimeoutGuard() { BaPsl_Ba_reset_timeout(); }
};

struct PropOwner {
  Prop_ptr p;
  ~PropOwner() { Prop_destroy(p); }
};

struct CheckOwner {
  Ltl_StructCheckLtlSpec_ptr c;
  ~CheckOwner() { Ltl_StructCheckLtlSpec_destroy(c); }
};

struct BddOwner {
  DDMgr_ptr dd;
  bdd_ptr b;
  BddOwner(DDMgr_ptr d, bdd_ptr x) : dd(d), b(x) {}
  ~BddOwner() {
    if (b != nullptr) bdd_free(dd, b);
  }
  BddOwner(const BddOwner&) = delete;
  BddOwner& operator=(const BddOwner&) = delete;
  void reset(bdd_ptr x) {
    if (b != nullptr) bdd_free(dd, b);
    b = x;
  }
};

void startConstruction(BaPsl_Ba_ptr ba) {
  BaPsl_Ba_reset_timer(ba);
  BaPsl_Ba_activate_construction_timeout(ba);
}

void startSearch(BaPsl_Ba_ptr ba) {
  TesselEnv_ptr env = EnvObject_get_environment(ba);
  BaPsl_Log(env, 1, "Automaton construction completed in %.2f secs.\n\n\n",
            BaPsl_Ba_get_elapsed_time(ba));
  BaPsl_Ba_reset_timer(ba);
  BaPsl_Ba_activate_search_timeout(ba);
}

void endSearch(BaPsl_Ba_ptr ba) {
  BaPsl_Log(EnvObject_get_environment(ba), 1, "Search completed in %.2f secs.\n\n\n",
            BaPsl_Ba_get_elapsed_time(ba));
}

// The encoding flags of a decision, as the translator choice reads them.
struct Encoding {
  bool tacas07 = false;
  bool not_monolithic = true;
  bool ltl2smv4psl = false;
  bool automata_library = false;
};

Encoding encodingOf(const BaPslCheckPslSpecBaOpts& opts) {
  return Encoding{opts.tacas07_encoding, !opts.monolithic, opts.ltl2smv4psl, opts.automata_library};
}

// The SAT decision's translator reads the options of its caller from the
// environment, under this key while the tableau is built: the framework's
// tableau builder takes a translator without user data.
const char* const kSatEncodingKey = "bapsl_sat_encoding";

// Offers the encoding to the translator for the life of the scope.
class SatEncodingScope {
public:
  SatEncodingScope(TesselEnv_ptr env, const Encoding& e) : env_(env), e_(e) {
    TesselEnv_set_value(env_, kSatEncodingKey, &e_);
  }
  ~SatEncodingScope() { TesselEnv_remove_value(env_, kSatEncodingKey); }
  SatEncodingScope(const SatEncodingScope&) = delete;
  SatEncodingScope& operator=(const SatEncodingScope&) = delete;

private:
  TesselEnv_ptr env_;
  Encoding e_;
};

node_ptr satTranslator(SymbTable_ptr st, unsigned number, node_ptr formula) {
  const Encoding& e = *static_cast<const Encoding*>(
      TesselEnv_get_value(SymbTable_get_environment(st), kSatEncodingKey));
  return bapsl_sugar_psl2smv(SymbTable_get_environment(st), number, formula, e.tacas07,
                             e.not_monolithic, e.ltl2smv4psl, e.automata_library);
}

// Whether the framework converts the formula to its LTL core, asked without
// the reasons it prints when it does not.
bool bapslInLtlSubset(TesselEnv_ptr env, node_ptr formula) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  static FILE* const quiet = std::fopen("/dev/null", "w"); // opened once, for every decision
  if (quiet == nullptr) return false;
  FILE* err = StreamMgr_reset_error_stream(sm);
  StreamMgr_set_error_stream(sm, quiet);
  const bool handled = PslNode_is_handled_psl(env, formula);
  StreamMgr_reset_error_stream(sm);
  StreamMgr_set_error_stream(sm, err);
  return handled;
}

const char* const kTableauLayer = "__BAPSL_BA_TABLEAU_LAYER";
const char* const kDetLayer = "__BAPSL_BA_TABLEAU_DET_LAYER";

// What a SAT decision builds, taken apart in reverse order whichever way
// the decision ends: the determinisation layer and then the tableau layer
// leave the encoders and the symbol table, the machines and properties are
// destroyed, the cone of influence undone and dynamic reordering restored.
struct SatDecision {
  TesselEnv_ptr env;
  SymbTable_ptr st;
  DDMgr_ptr dd;
  bool reordering = false;
  int method = 0;
  SymbLayer_ptr tableau = nullptr;
  SymbLayer_ptr det = nullptr;
  Prop_ptr psl = nullptr;
  bool coi = false;
  FlatHierarchy_ptr fh = nullptr;
  Set_t vars = nullptr;
  BoolSexpFsm_ptr tableau_fsm = nullptr;
  BoolSexpFsm_ptr product = nullptr;
  BeFsm_ptr be_fsm = nullptr;
  Prop_ptr ltl = nullptr;

  explicit SatDecision(TesselEnv_ptr e)
      : env(e), st(TesselEnv_symb_table(e)), dd(BddEnc_get_dd_manager(TesselEnv_bdd_enc(e))) {}

  BoolEnc_ptr boolEnc() const {
    return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(TesselEnv_bdd_enc(env)));
  }
  void removeLayer(SymbLayer_ptr& layer) {
    bapsl_remove_layer(st, boolEnc(), TesselEnv_bdd_enc(env), TesselEnv_be_enc(env), layer);
    layer = nullptr;
  }
  void commit(const char* name) {
    bapsl_commit_layer(boolEnc(), TesselEnv_bdd_enc(env), TesselEnv_be_enc(env), name);
  }

  ~SatDecision() {
    removeLayer(det);
    removeLayer(tableau);
    if (ltl != nullptr) Prop_destroy(ltl);
    if (be_fsm != nullptr) BeFsm_destroy(be_fsm);
    if (product != nullptr) BoolSexpFsm_destroy(product);
    if (tableau_fsm != nullptr) BoolSexpFsm_destroy(tableau_fsm);
    if (vars != nullptr) Set_ReleaseSet(vars);
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    if (psl != nullptr) {
      if (coi) Prop_destroy_coi_for_bmc(psl);
      Prop_destroy(psl);
    }
    if (reordering) dd_autodyn_enable(dd, method);
  }
  SatDecision(const SatDecision&) = delete;
  SatDecision& operator=(const SatDecision&) = delete;
};

// The BDD decision of the formula on the model's BDD machine (the
// session's when model is null): the product with the formula's tableau
// module, built, then (after built, when given) searched; the initial
// states of the fair paths that satisfy the formula, without the tableau's
// variables.
bdd_ptr fairStatesByBdds(TesselEnv_ptr env, node_ptr formula, const Encoding& e, BddFsm_ptr model,
                         const std::function<void()>& built) {
  PropOwner prop{Prop_create_partial(env, formula, Prop_Psl)};
  Prop_set_environment_fsms(env, prop.p);
  if (model != nullptr) Prop_set_bdd_fsm(prop.p, model);
  CheckOwner check{Ltl_StructCheckLtlSpec_create(env, prop.p)};
  const BaPslTranslators t =
      bapsl_psl2smv_translators(e.tacas07, e.not_monolithic, e.ltl2smv4psl, e.automata_library);
  Ltl_StructCheckLtlSpec_set_oreg2smv(check.c, t.observer);
  Ltl_StructCheckLtlSpec_set_ltl2smv(check.c, t.ltl);
  Ltl_StructCheckLtlSpec_set_negate_formula(check.c, false);
  // the observer prints the PSL formula itself
  Ltl_StructCheckLtlSpec_set_do_rewriting(check.c, false);
  Ltl_StructCheckLtlSpec_set_psl_observer(check.c, true);
  Ltl_StructCheckLtlSpec_build(check.c);
  if (built) built();
  Ltl_StructCheckLtlSpec_check(check.c);
  return Ltl_StructCheckLtlSpec_get_clean_s0(check.c);
}

// The completeness check of a SAT decision is exponential in the bound on
// the products of these tableaux: past this many propagations of its solves
// the BDD decision of the same product decides.
constexpr long kCompletenessPropagations = 100000;

const char* const kBddArgument = "the BDD fair states of the product";

// The fallback of a SAT decision, on the model's BDD machine (built for the
// decision when the session has none): with a printed tableau module, the
// decision's own product of the model with that module, whose LTL part the
// framework's LTL checker decides; otherwise the formula's BDD decision.
// Either gives the initial states of the fair paths that satisfy the
// formula; under assumptions only those where they hold count.
struct BddFallback {
  SatDecision* d;
  node_ptr formula;
  Encoding encoding;
  Slist_ptr assumptions; // or null

  static int decide(void* data) {
    const BddFallback& f = *static_cast<const BddFallback*>(data);
    TesselEnv_ptr env = f.d->env;
    struct ModelOwner {
      BddFsm_ptr own = nullptr;
      ~ModelOwner() {
        if (own != nullptr) BddFsm_destroy(own);
      }
    } built;
    BddFsm_ptr model = TesselEnv_bdd_fsm(env);
    if (model == nullptr) {
      if (TesselEnv_sexp_fsm(env) == nullptr) return -1;
      built.own = FsmBuilder_create_bdd_fsm(
          TesselEnv_fsm_builder(env), TesselEnv_bdd_enc(env), TesselEnv_sexp_fsm(env),
          static_cast<TransType>(get_partition_method(TesselEnv_options(env))));
      model = built.own;
    }
    DDMgr_ptr dd = f.d->dd;
    BddOwner fair{dd, f.d->fh != nullptr
                          ? f.productFairStates(model)
                          : fairStatesByBdds(env, f.formula, f.encoding, model, nullptr)};
    if (f.assumptions != nullptr) {
      BddEnc_ptr enc = TesselEnv_bdd_enc(env);
      for (Siter i = Slist_first(f.assumptions); !Siter_is_end(i); i = Siter_next(i)) {
        BddOwner lit{dd, BddEnc_expr_to_bdd(enc, static_cast<node_ptr>(Siter_element(i)), Nil)};
        fair.reset(bdd_and(dd, fair.b, lit.b));
      }
    }
    // the decision's property, the formula negated, holds when no such path exists
    return bdd_is_false(dd, fair.b) ? 1 : 0;
  }

  // The fair initial states of the decision's product (model and tableau
  // module) from which its LTL part fails, without the LTL tableau's
  // variables.
  bdd_ptr productFairStates(BddFsm_ptr model) const {
    TesselEnv_ptr env = d->env;
    struct Machines {
      SexpFsm_ptr tableau = nullptr, scalar = nullptr;
      BddFsm_ptr bdd = nullptr;
      ~Machines() {
        if (bdd != nullptr) BddFsm_destroy(bdd);
        if (scalar != nullptr) SexpFsm_destroy(scalar);
        if (tableau != nullptr) SexpFsm_destroy(tableau);
      }
    } m;
    m.tableau = SexpFsm_create(d->fh, FlatHierarchy_get_vars(d->fh));
    m.scalar = SexpFsm_copy(TesselEnv_sexp_fsm(env));
    SexpFsm_apply_synchronous_product(m.scalar, m.tableau);
    m.bdd = FsmBuilder_create_bdd_fsm(TesselEnv_fsm_builder(env), TesselEnv_bdd_enc(env), m.tableau,
                                      GenericTrans_get_type(BddFsm_get_trans(model)));
    BddFsm_apply_synchronous_product(m.bdd, model);
    // machines of its own: the cone of influence leaves them as they are
    PropOwner prop{Prop_create_partial(env, Prop_get_expr(d->ltl), Prop_Ltl)};
    Prop_set_scalar_sexp_fsm(prop.p, m.scalar);
    Prop_set_bdd_fsm(prop.p, m.bdd);
    CheckOwner check{Ltl_StructCheckLtlSpec_create(env, prop.p)};
    Ltl_StructCheckLtlSpec_build(check.c);
    Ltl_StructCheckLtlSpec_check(check.c);
    return Ltl_StructCheckLtlSpec_get_clean_s0(check.c);
  }
};

} // namespace

bdd_ptr bapsl_ba_compute_fair_states_pi_bdds(BaPsl_Ba_ptr ba, node_ptr formula, bool tacas07,
                                             bool not_monolithic, bool ltl2smv4psl,
                                             bool automata_library) {
  TesselEnv_ptr env = EnvObject_get_environment(ba);
  BaPslEntryExit trace{env, "bapsl_ba_compute_fair_states_pi_bdds"};
  TimeoutGuard guard;
  startConstruction(ba);
  bdd_ptr out = fairStatesByBdds(env, formula,
                                 Encoding{tacas07, not_monolithic, ltl2smv4psl, automata_library},
                                 nullptr, [ba] { startSearch(ba); });
  endSearch(ba);
  return out;
}

BaPslAnswer bapsl_ba_compute_fair_states_pi_sat(BaPsl_Ba_ptr ba, node_ptr formula, bdd_ptr* out,
                                                bool add_atoms, const BaPslPairs& pairs,
                                                bool feedback, bool tacas07, bool not_monolithic,
                                                bool ltl2smv4psl, bool automata_library,
                                                int bound) {
  TesselEnv_ptr env = EnvObject_get_environment(ba);
  BaPslEntryExit trace{env, "bapsl_ba_compute_fair_states_pi_sat"};
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  TimeoutGuard guard;
  SatDecision d(env);
  if (bapslInLtlSubset(env, cdr(formula))) {
    // The engine's own tableau of the LTL the formula converts to: its
    // completeness check ends where the product with a printed module's
    // free variables would run on for ever.
    startConstruction(ba);
    d.ltl = Prop_create_partial(
        env, PslNode_new_context(nodes, car(formula), psl_new_node(nodes, NOT, cdr(formula), Nil)),
        Prop_Psl);
    Prop_set_environment_fsms(env, d.ltl);
    startSearch(ba);
  } else {
    d.reordering = dd_reordering_status(d.dd, &d.method) != 0;
    if (d.reordering) dd_autodyn_disable(d.dd);
    d.tableau = SymbTable_create_layer(d.st, kTableauLayer, SYMB_LAYER_POS_DEFAULT);
    d.det = SymbTable_create_layer(d.st, kDetLayer, SYMB_LAYER_POS_DEFAULT);

    d.psl = Prop_create_partial(env, formula, Prop_Psl);
    if (opt_cone_of_influence(opts)) {
      Prop_apply_coi_for_bmc(env, d.psl);
      d.coi = true;
    }
    BoolSexpFsm_ptr model = Prop_get_bool_sexp_fsm(d.psl);
    if (model == nullptr) {
      if (TesselEnv_bool_fsm(env) == nullptr) Prop_set_environment_fsms(env, d.psl);
      model = TesselEnv_bool_fsm(env);
    }

    startConstruction(ba);
    d.fh = FlatHierarchy_create(d.st);
    {
      SatEncodingScope encoding(env,
                                Encoding{tacas07, not_monolithic, ltl2smv4psl, automata_library});
      Ltl_spec_to_hierarchy(env, cdr(formula), car(formula), satTranslator, d.tableau, d.fh);
    }
    startSearch(ba);

    node_ptr conj = Ltl_hierarchy_ltlspec_conjunction(env, d.fh);
    d.commit(kTableauLayer);

    d.vars = Set_Copy(SexpFsm_get_vars(SEXP_FSM(model)));
    if (add_atoms)
      for (const auto& p : pairs)
        d.vars = Set_AddMember(d.vars, NodeMgr_find_node(nodes, DOT, car(formula), p.first));
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(d.tableau, it, STT_VAR) {
      d.vars = Set_AddMember(d.vars, SymbLayer_iter_get_symbol(d.tableau, &it));
    }
    d.vars = Set_Freeze(d.vars);
    d.tableau_fsm = BoolSexpFsm_create(d.fh, d.vars, bdd_enc, d.det);
    d.commit(kDetLayer);
    if (d.reordering) {
      dd_autodyn_enable(d.dd, d.method);
      d.reordering = false;
    }

    d.product = BoolSexpFsm_copy(model);
    SexpFsm_apply_synchronous_product(SEXP_FSM(d.product), SEXP_FSM(d.tableau_fsm));
    d.be_fsm = BeFsm_create_from_sexp_fsm(TesselEnv_be_enc(env), d.product);
    d.ltl = Prop_create_partial(env, NodeMgr_find_node(nodes, CONTEXT, Nil, conj), Prop_Ltl);
    Prop_set_bool_sexp_fsm(d.ltl, d.product);
    Prop_set_be_fsm(d.ltl, d.be_fsm);
    Prop_set_status(d.ltl, Prop_Unchecked);
  }

  struct ListOwner {
    Slist_ptr l = nullptr;
    ~ListOwner() {
      if (l != nullptr) Slist_destroy(l);
    }
  } assumptions, used;
  if (feedback) {
    assumptions.l = Slist_create();
    for (const auto& [atom, value] : pairs) {
      node_ptr v = NodeMgr_find_node(nodes, DOT, car(formula), atom);
      Slist_push(assumptions.l, value ? v : NodeMgr_find_node(nodes, NOT, v, Nil));
    }
  }
  BddFallback bdds{&d, formula, Encoding{tacas07, not_monolithic, ltl2smv4psl, automata_library},
                   assumptions.l};
  const Sbmc_CompletenessFallback fallback{kCompletenessPropagations, BddFallback::decide, &bdds,
                                           kBddArgument};
  // Many small decisions, each read for its verdict: solves without the
  // solver's simplification are faster.
  const int r = Sbmc_zigzag_incr_fallback(env, d.ltl, bound, false, true, assumptions.l,
                                          feedback ? &used.l : nullptr, &fallback, false);
  endSearch(ba);
  if (r != 0) return BAPSL_ERROR;
  DDMgr_ptr dd = d.dd;
  if (Prop_get_status(d.ltl) == Prop_True) {
    if (feedback) {
      // The engine reports the assumptions of its completeness proof only;
      // its bounded search used all of them as constraints, so the sound
      // conflict is the whole set.
      node_ptr c = NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil);
      for (Siter i = Slist_first(assumptions.l); !Siter_is_end(i); i = Siter_next(i))
        c = NodeMgr_find_node(nodes, AND, static_cast<node_ptr>(Siter_element(i)), c);
      *out = BddEnc_expr_to_bdd(bdd_enc, NodeMgr_find_node(nodes, NOT, c, Nil), Nil);
      BaPsl_Log(env, 1, "\nThe conflict contains %d out of %d atoms.\n\n",
                Slist_get_size(assumptions.l), Slist_get_size(assumptions.l));
    } else {
      *out = bdd_false(dd);
    }
    return BAPSL_DECIDED;
  }
  if (Prop_get_status(d.ltl) == Prop_False) {
    *out = bdd_true(dd);
    return BAPSL_DECIDED;
  }
  *out = nullptr;
  return BAPSL_UNDECIDED;
}

namespace {

[[noreturn]] void invalidCode(const char* function, int line) {
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", "caldra/core/bapsl/BaPslCheck.cpp", line,
               function);
  std::exit(4);
}

const char* const kAllBeforePi =
    "The number of remaining minterms in all rounds before removing the current pi is %f.\n\n";
const char* const kCurBeforePi = "The number of remaining minterms in the current round before "
                                 "removing the current pi is %f.\n\n";
const char* const kAllAfterPi =
    "The number of remaining minterms in all rounds after removing the current pi is %f.\n\n";
const char* const kCurAfterPi = "The number of remaining minterms in the current round after "
                                "removing the current pi is %f.\n\n";

class Search {
public:
  Search(BaPsl_Ba_ptr ba, const BaPslCheckPslSpecBaOpts& opts)
      : ba_(ba), opts_(opts), env_(EnvObject_get_environment(ba)), nodes_(TesselEnv_nodes(env_)),
        enc_(TesselEnv_bdd_enc(env_)), dd_(BddEnc_get_dd_manager(enc_)) {}

  // 1 after a failure of the bounded model checker; 0 with the verdict
  // logged.
  int run() {
    BaPslEntryExit trace{env_, "BaPsl_Ba_check"};
    node_ptr abstraction = BaPsl_Ba_get_ba_formula(ba_);
    context_ = car(abstraction);
    atoms_ = static_cast<int>(BaPsl_Ba_get_ba_sat_atoms(ba_).size() +
                              BaPsl_Ba_get_ba_theory_atoms(ba_).size());
    BddOwner A{dd_, BddEnc_expr_to_bdd(enc_, cdr(abstraction), context_)};
    if (verbose(1)) {
      if (verbose(3)) {
        array_t* cover = bdd_compute_primes(dd_, A.b);
        initial_ = array_n(cover);
        for (int i = 0; i < initial_; ++i)
          bdd_free(dd_, array_fetch(bdd_ptr, cover, i));
        array_free(cover);
        BaPsl_Log(env_, 3, "The Boolean abstraction is covered by %d prime implicant(s).\n\n",
                  initial_);
      }
      total_ = minterms(A.b);
      BaPsl_Log(env_, 1, "The Boolean abstraction is covered by %f minterm(s).\n\n", total_);
    }
    remaining_ = total_;
    if (bdd_is_true(dd_, A.b)) {
      BaPsl_Log(env_, 1, "The formula is equivalent to TRUE.\n\n\n");
      return verdict(true, 0);
    }
    if (bdd_is_false(dd_, A.b)) {
      BaPsl_Log(env_, 1, "The formula is equivalent to FALSE.\n\n\n");
      return verdict(false, 0);
    }
    int looked = -1;
    node_ptr essentials = psl_new_node(nodes_, TRUEEXP, Nil, Nil);
    BddOwner E{dd_, bdd_compute_essentials(dd_, A.b)};
    if (!bdd_is_true(dd_, E.b)) {
      const BaPslPairs pairs = pairsOf(E.b);
      essentials = concrete(pairs, false);
      bool sat = false;
      if (decide(PslNode_new_context(nodes_, context_, essentials), INT_MAX, &sat, true) != 0)
        return 1;
      if (!sat) {
        BaPsl_Log(env_, 2, "The essentials are unsatisfiable.\n\n\n");
        return verdict(false, 0);
      }
      BaPsl_Log(env_, 2, "The essentials are satisfiable.\n\n\n");
      BddOwner support{dd_, bdd_support(dd_, E.b)};
      A.reset(bdd_forsome(dd_, A.b, support.b));
    }
    BddOwner all{dd_, bdd_dup(A.b)};
    long k = 5;
    int round = 0;
    bool satisfiable = false;
    while (!bdd_is_false(dd_, all.b) && !satisfiable) {
      k = k >= INT_MAX / 2 ? INT_MAX : 2 * k + 1;
      ++round;
      BaPsl_Log(env_, 2, "\n\nEntering round %d with maximum k=%d.\n\n", round,
                static_cast<int>(k));
      BddOwner cur{dd_, bdd_dup(all.b)};
      int i = 0;
      while (!bdd_is_false(dd_, cur.b)) {
        BddOwner P{dd_, bdd_compute_prime_low(dd_, A.b, cur.b)};
        const BaPslPairs pairs = pairsOf(P.b);
        node_ptr body = concrete(pairs, learning());
        body = psl_new_node(nodes_, AND, essentials, body);
        if (!opts_.use_bdd) {
          BddOwner rest{dd_, bdd_and(dd_, all.b, BddOwner(dd_, bdd_not(dd_, P.b)).b)};
          if (bdd_is_false(dd_, rest.b) && k != INT_MAX) {
            k = INT_MAX;
            BaPsl_Log(env_, 2, "\n\nOnly one prime implicant left. Setting maximum k=%d.\n\n",
                      static_cast<int>(k));
          }
        }
        ++i;
        record(pairs, body);
        node_ptr f = PslNode_new_context(nodes_, context_, body);
        BaPsl_Log(env_, 2,
                  "Computing the set of fair states for abstract prime implicant %d in round %d "
                  "with maximum k=%d:\n\n",
                  i, round, static_cast<int>(k));
        if (verbose(2)) reportPrimeImplicant(pairs, f);
        bool sat = false;
        BddOwner learned{dd_, nullptr};
        const int r = decide(f, static_cast<int>(k), &sat, false, &pairs, &learned.b);
        BddOwner notP{dd_, bdd_not(dd_, P.b)};
        if (r == 1) return 1;
        if (r == 2) {
          BaPsl_Log(env_, 2,
                    "The prime implicant %d is undecided in round %d with maximum k=%d.\n\n\n", i,
                    round, static_cast<int>(k));
          logCount("The number of remaining minterms in the current round before removing the "
                   "current pi is %f.\n\n",
                   cur.b);
          cur.reset(bdd_and(dd_, cur.b, notP.b));
          lowerRemaining("The number of remaining minterms in the current round after removing "
                         "the current pi is %f.\n\n",
                         cur.b);
          continue;
        }
        BaPsl_Log(env_, 2, "The prime implicant %d is %s in round %d with maximum k=%d.\n\n\n", i,
                  sat ? "satisfiable" : "unsatisfiable", round, static_cast<int>(k));
        if (!sat || verbose(2)) {
          logCount(kAllBeforePi, all.b);
          logCount(kCurBeforePi, cur.b);
          cur.reset(bdd_and(dd_, cur.b, notP.b));
          all.reset(bdd_and(dd_, all.b, notP.b));
          logCount(kAllAfterPi, all.b);
          lowerRemaining(kCurAfterPi, cur.b);
        }
        // the conflict rules out every cube holding its literals
        if (learned.b != nullptr && !bdd_is_false(dd_, all.b)) {
          if (verbose(3))
            BaPsl_Log(env_, 3,
                      "The number of remaining prime implicants before feedback is %d.\n\n",
                      coverSize(A.b, cur.b));
          logCount("The number of remaining minterms in all rounds before feedback is %f.\n\n",
                   all.b);
          logCount("The number of remaining minterms in the current round before feedback is "
                   "%f.\n\n",
                   cur.b);
          cur.reset(bdd_and(dd_, cur.b, learned.b));
          all.reset(bdd_and(dd_, all.b, learned.b));
          if (verbose(3))
            BaPsl_Log(env_, 3, "The number of remaining prime implicants after feedback is %d.\n\n",
                      coverSize(A.b, cur.b));
          logCount("The number of remaining minterms in all rounds after feedback is %f.\n\n",
                   all.b);
          lowerRemaining("The number of remaining minterms in the current round after feedback "
                         "is %f.\n\n",
                         cur.b);
        }
        if (sat) {
          satisfiable = true;
          break;
        }
      }
      if (looked == -1) looked = i;
      BaPsl_Log(env_, 2, "\n\nExiting round %d after looking at %d prime implicants.\n\n", round,
                i);
    }
    return verdict(satisfiable, looked == -1 ? 0 : looked);
  }

private:
  // 0 decided, 1 failure of the bounded model checker, 2 undecided. The
  // pairs are those of a prime implicant (null for the essentials); with
  // feedback an unsatisfiable decision sets *conflict to the negated
  // conflict.
  int decide(node_ptr formula, int bound, bool* sat, bool essentials,
             const BaPslPairs* pairs = nullptr, bdd_ptr* conflict = nullptr) {
    const Encoding e = encodingOf(opts_);
    if (opts_.use_bdd) {
      BddOwner out{dd_,
                   bapsl_ba_compute_fair_states_pi_bdds(ba_, formula, e.tacas07, e.not_monolithic,
                                                        e.ltl2smv4psl, e.automata_library)};
      *sat = !bdd_is_false(dd_, out.b);
      return 0;
    }
    static const BaPslPairs none;
    bdd_ptr out = nullptr;
    const bool feedback = learning() && pairs != nullptr;
    const BaPslAnswer a = bapsl_ba_compute_fair_states_pi_sat(
        ba_, formula, &out, pairs != nullptr, pairs != nullptr ? *pairs : none, feedback, e.tacas07,
        e.not_monolithic, e.ltl2smv4psl, e.automata_library, bound);
    if (a == BAPSL_ERROR) {
      StreamMgr_print_error(TesselEnv_streams(env_),
                            "check_pslspec_ba: the bounded model checker failed\n");
      return 1;
    }
    if (a == BAPSL_UNDECIDED) {
      if (essentials || bound == INT_MAX) invalidCode(__func__, __LINE__);
      return 2;
    }
    BddOwner o{dd_, out};
    *sat = bdd_is_true(dd_, out);
    if (!*sat && feedback && conflict != nullptr) *conflict = bdd_dup(out);
    return 0;
  }

  bool verbose(int level) const { return opt_verbose_level_ge(TesselEnv_options(env_), level); }

  // Minterms over the abstraction's variables.
  double minterms(bdd_ptr b) const { return bdd_count_minterm(dd_, b, atoms_); }

  // The minterm messages, at verbose 2 only.
  void logCount(const char* format, bdd_ptr b) {
    if (verbose(2)) BaPsl_Log(env_, 2, format, minterms(b));
  }
  // The same for the current round's count, which remaining is lowered to.
  void lowerRemaining(const char* format, bdd_ptr cur) {
    if (!verbose(2)) return;
    remaining_ = minterms(cur);
    BaPsl_Log(env_, 2, format, remaining_);
  }

  // The size of the prime cover of f within the care set.
  int coverSize(bdd_ptr f, bdd_ptr care) {
    if (bdd_is_false(dd_, care)) return 0;
    array_t* cover = bdd_compute_primes_low(dd_, f, care);
    const int n = array_n(cover);
    for (int i = 0; i < n; ++i)
      bdd_free(dd_, array_fetch(bdd_ptr, cover, i));
    array_free(cover);
    return n;
  }

  // The pairs of a prime implicant, its concrete formula and how many model
  // variables that formula names.
  void reportPrimeImplicant(const BaPslPairs& pairs, node_ptr f) {
    StreamMgr_ptr sm = TesselEnv_streams(env_);
    MasterPrinter_ptr wff = TesselEnv_wff_printer(env_);
    for (const auto& [atom, value] : pairs) {
      if (!value) StreamMgr_print_error(sm, "-");
      StreamMgr_nprint_error(sm, wff, "%N", atom);
      StreamMgr_print_error(sm, ", ");
    }
    BaPsl_Log(env_, 2, "\n\n");
    BaPsl_Log(env_, 2, "corresponding to concrete prime implicant:\n\n");
    Logger_nlog(TesselEnv_logger(env_), wff, "%N", f);
    BaPsl_Log(env_, 2, "\n\n");
    SymbTable_ptr st = TesselEnv_symb_table(env_);
    BaPsl_Log(env_, 2, "The number of model variables in the prime implicant is %d out of %d.\n\n",
              modelVarsOf(f), SymbTable_get_vars_num(st) - atoms_);
  }

  // The variables the identifiers of f name in the checked formula's
  // context, the abstraction's own left out.
  int modelVarsOf(node_ptr f) {
    SymbTable_ptr st = TesselEnv_symb_table(env_);
    std::unordered_set<node_ptr> vars;
    std::vector<node_ptr> stack{cdr(f)};
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == Nil || node_is_leaf(n)) continue;
      if (Node_is_symbol(n)) {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, n, context_);
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        if (name != Nil && SymbTable_is_symbol_var(st, name) &&
            SymbTable_variable_get_layer(st, name) != ba_->layer)
          vars.insert(name);
        continue;
      }
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    }
    return static_cast<int>(vars.size());
  }

  // Feedback learns from the conflicts of the SAT decisions; the BDD
  // decisions of a feedback run decide the plain formulas.
  bool learning() const { return opts_.feedback && !opts_.use_bdd; }

  // The pairs of a cube, in reverse declaration order of the atoms.
  BaPslPairs pairsOf(bdd_ptr cube) {
    BaPslPairs pairs;
    BddOwner support{dd_, bdd_support(dd_, cube)};
    for (const auto* list : {&BaPsl_Ba_get_ba_sat_atoms(ba_), &BaPsl_Ba_get_ba_theory_atoms(ba_)})
      for (node_ptr atom : *list) {
        node_ptr var = NodeMgr_find_node(nodes_, DOT, context_, atom);
        BddOwner v{dd_, BddEnc_expr_to_bdd(enc_, var, Nil)};
        BddOwner vs{dd_, bdd_support(dd_, v.b)};
        // atoms are Boolean: one bit, in the support when adding it changes nothing
        BddOwner both{dd_, bdd_and(dd_, support.b, vs.b)};
        if (both.b != support.b) continue;
        BddOwner withTrue{dd_, bdd_and(dd_, cube, v.b)};
        pairs.insert(pairs.begin(), {atom, !bdd_is_false(dd_, withTrue.b)});
      }
    return pairs;
  }

  // The conjunction of the pairs' subformulas (negated for false values).
  // With definitions each literal is a -> s or !a -> !s.
  node_ptr concrete(const BaPslPairs& pairs, bool definitions) {
    node_ptr c = Nil;
    for (const auto& [atom, value] : pairs) {
      node_ptr s = BaPsl_Ba_get_ba_map_atom_expr(ba_).at(atom);
      node_ptr l = value ? s : psl_new_node(nodes_, NOT, s, Nil);
      if (definitions)
        l = psl_new_node(nodes_, IMPLIES, value ? atom : psl_new_node(nodes_, NOT, atom, Nil), l);
      c = c == Nil ? l : psl_new_node(nodes_, AND, l, c);
    }
    return c == Nil ? psl_new_node(nodes_, TRUEEXP, Nil, Nil) : c;
  }

  void record(const BaPslPairs& pairs, node_ptr body) {
    std::vector<node_ptr> literals;
    for (const auto& p : pairs)
      literals.push_back(p.first);
    ba_->abstract_pis.push_back(literals);
    ba_->concrete_pis.push_back(body);
  }

  // The coverage of the search and the verdict.
  int verdict(bool satisfiable, int looked) {
    if (verbose(1)) {
      BaPsl_Log(env_, 1, "The search stopped with %f remaining minterm(s).\n", remaining_);
      BaPsl_Log(env_, 1, "The search covered %f minterm(s).\n", total_ - remaining_);
      // a false abstraction has no minterm to cover
      BaPsl_Log(env_, 1, "The search covered %f %% of all minterm(s).\n\n",
                total_ > 0 ? (total_ - remaining_) * 100 / total_ : 0.0);
    }
    OptsHandler_ptr opts = TesselEnv_options(env_);
    const char* s = satisfiable ? "satisfiable" : "unsatisfiable";
    if (opt_verbose_level_ge(opts, 3))
      BaPsl_Log(
          env_, 3,
          "The formula is %s after looking at %d out of originally %d prime implicants.\n\n\n", s,
          looked, initial_);
    else if (opt_verbose_level_ge(opts, 1))
      BaPsl_Log(env_, 1, "The formula is %s after looking at %d prime implicants.\n\n\n", s,
                looked);
    else
      BaPsl_Log(env_, 0, "The formula is %s.\n\n\n", s);
    StreamMgr_flush_streams(TesselEnv_streams(env_));
    return 0;
  }

  BaPsl_Ba_ptr ba_;
  const BaPslCheckPslSpecBaOpts& opts_;
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  node_ptr context_ = Nil;
  int atoms_ = 0;    // SAT and theory atoms together
  int initial_ = -1; // the first prime cover's size, at verbose 3
  double total_ = 0; // minterms of the abstraction, from verbose 1
  double remaining_ = 0;
};

// The SAT decisions run on the model's BE machine: the Boolean model and the
// BMC set-up are made when the model has none yet.
void ensureBeMachine(TesselEnv_ptr env) {
  if (TesselEnv_be_fsm(env) != nullptr) return;
  if (TesselEnv_bool_fsm(env) == nullptr) {
    if (TesselEnv_sexp_fsm(env) == nullptr) Compile_create_flat_model(env);
    Compile_create_boolean_model(env);
  }
  Bmc_Pkg_bmc_setup(env, false);
}

} // namespace

void BaPslCheckPslSpecBaOpts_init(BaPslCheckPslSpecBaOpts* opts) {
  *opts = BaPslCheckPslSpecBaOpts{0, 0, true, false, false, false, false, false, false, false};
}

int BaPsl_check_pslspec_ba(TesselEnv_ptr env, Prop_ptr prop, const BaPslCheckPslSpecBaOpts* opts) {
  BaPslEntryExit trace{env, "BaPsl_check_pslspec_ba"};
  if (!opts->use_bdd) ensureBeMachine(env);
  struct RecordOwner {
    BaPsl_Ba_ptr ba;
    ~RecordOwner() { BaPsl_Ba_destroy(ba); }
  } owner{BaPsl_Ba_create(env)};
  BaPsl_Ba_ptr ba = owner.ba;
  BaPsl_Ba_set_psl_prop(ba, prop);
  if (opts->construction_timeout != 0)
    BaPsl_Ba_set_construction_timeout(ba, static_cast<unsigned>(opts->construction_timeout));
  if (opts->search_timeout != 0)
    BaPsl_Ba_set_search_timeout(ba, static_cast<unsigned>(opts->search_timeout));
  if (!opts->universal) BaPsl_Ba_set_path_quantifier(ba, 0);
  if (opts->no_boolean_abstraction) {
    bool sat = false;
    const Encoding e = encodingOf(*opts);
    BaPslAnswer a = BAPSL_DECIDED;
    DDMgr_ptr dd = BddEnc_get_dd_manager(TesselEnv_bdd_enc(env));
    if (opts->use_bdd) {
      BddOwner out{dd, bapsl_ba_compute_fair_states_pi_bdds(ba, ba->checked_formula, e.tacas07,
                                                            e.not_monolithic, e.ltl2smv4psl,
                                                            e.automata_library)};
      sat = !bdd_is_false(dd, out.b);
    } else {
      bdd_ptr out = nullptr;
      a = bapsl_ba_compute_fair_states_pi_sat(ba, ba->checked_formula, &out, false, BaPslPairs(),
                                              false, e.tacas07, e.not_monolithic, e.ltl2smv4psl,
                                              e.automata_library, INT_MAX);
      BddOwner o{dd, out};
      sat = a == BAPSL_DECIDED && bdd_is_true(dd, out);
    }
    if (a != BAPSL_DECIDED) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "check_pslspec_ba: the bounded model checker failed\n");
      return 1;
    }
    BaPsl_Log(env, 0,
              sat ? "The formula is satisfiable.\n\n\n" : "The formula is unsatisfiable.\n\n\n");
    StreamMgr_flush_streams(TesselEnv_streams(env));
    return 0;
  }
  BaPsl_Ba_generate_ba(ba);
  return Search(ba, *opts).run();
}
