// SAT-based bounded model checking of PSL properties through their
// alternating automata: the breakpoint encoding of the (negated) property's
// automaton over L and R location variables is unrolled with the model;
// a lasso on which R empties inside the loop is a counterexample.
//
// Entry points Sugar_BmcGenSolvePsl (one problem and one solver per bound)
// and Sugar_BmcGenSolvePslSBMC (the framework's incremental SBMC of
// NOT G F Rempty on the product machine). The layer of the location
// variables lives in an owner that removes it on every way out.
#include "caldra/core/sugar/sugarTesselBmc.h"

#include "caldra/core/sugar/sugarNormalize.h"
#include "tessel/core/bmc/bmcDump.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/sat/SatSolver.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/object.h"
#include "tessel/core/set/Set.h"

#include <cstdio>
#include <ctime>
#include <memory>

// Turns a PSL property into propositional problems over the model and its automaton, and reports
// what the SAT solver finds. Both entry points first run prepare, which fills a Setup with the
// automaton's expressions and the layer that declares their variables. They then copy these into a
// run record and pass it to SugarBmc_SolveBounds or SugarBmc_SolveProduct. The Setup has to
// outlive the solving, because its end removes the variables that the expressions name. Declaring
// and purging find the layer through this one name.
const char* const SUGAR_ABW_LAYER_NAME = "ABW translation vars";

namespace {

// Processor time, not wall time: std::clock ticks divided by the one million ticks per second that
// POSIX fixes, so 2500000 ticks give 2.5.
double since(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / 1000000.0;
}

// The context of the property: the instance its CONTEXT names, or none.
node_ptr contextOf(TesselEnv_ptr env, Prop_ptr prop) {
  node_ptr e = Prop_get_expr(prop);
  // The instance name is converted from its PSL form to a core node, so that it can be the left
  // side of the DOT names declared in the layer.
  if (e != Nil && node_get_type(e) == CONTEXT) return PslNode_convert_id(env, car(e), PSL2CORE);
  return Nil;
}

// The formula checked: the property without its CONTEXT, negated when asked,
// forall replicators expanded.
node_ptr formulaOf(TesselEnv_ptr env, Prop_ptr prop, bool negate) {
  node_ptr e = Prop_get_expr(prop);
  // The instance is dropped here because it travels separately: setUp passes the result of
  // contextOf to the flattening.
  if (e != Nil && node_get_type(e) == CONTEXT) e = cdr(e);
  // NOT goes around the whole body before the replicators are expanded, so the negation covers
  // every instance of a forall and not the body of one.
  if (negate) e = psl_new_node(TesselEnv_nodes(env), NOT, e, Nil);
  return PslNode_remove_forall_replicators(env, e);
}

void banner(TesselEnv_ptr env, node_ptr formula) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  StreamMgr_print_output(sm, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
  PslNode_print(StreamMgr_get_output_stream(sm), TesselEnv_wff_printer(env), formula);
  StreamMgr_print_output(sm, "\nHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
}

// The layer of one check: declared by the constructor, removed from the
// three encoders and the symbol table by the destructor.
class AbwLayer {
public:
  AbwLayer(BddEnc_ptr bdd, Prop_ptr prop, Sugar_Automaton_SMV_ptr smv) : bdd_(bdd), prop_(prop) {
    SugarBmcDeclareABWVariables(bdd, prop, smv);
  }
  // The BE encoder is looked up again through the property, so the property and its BE machine
  // must still exist when the owner ends.
  ~AbwLayer() { SugarBmcPurgeABWVariables(bdd_, prop_); }
  // A copy would purge the layer at its own end while the first owner still needs the variables.
  AbwLayer(const AbwLayer&) = delete;
  AbwLayer& operator=(const AbwLayer&) = delete;

private:
  BddEnc_ptr bdd_;
  Prop_ptr prop_;
};

// The automaton's parts, expanded in the property's context and Boolean.
struct Parts {
  node_ptr I = Nil, rempty = Nil, TLR = Nil;
};

// Builds the automaton, its encoding and the layer; the encoding is freed
// here, the layer stays with its owner.
struct Setup {
  Parts parts;
  // Copied because setUp frees the encoding they come from. The names are bare, so a user has to
  // put DOT and the context around them.
  node_ptr smv_L = Nil, smv_R = Nil; // the location variables (copies)
  // Null until setUp has an encoding to declare, so a Setup for a property that is already decided
  // removes nothing.
  std::unique_ptr<AbwLayer> layer;
};

// Runs in a fixed order: automaton, encoding, layer, expansion. Each step reads the result of the
// one before. The property must already have its BE machine, since the encoder and through it the
// symbol table are taken from there; prepare sees to that.
void setUp(TesselEnv_ptr env, Prop_ptr prop, node_ptr formula, Setup& out) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  BeFsm_ptr fsm = Prop_get_be_fsm(prop);
  BeEnc_ptr be = BeFsm_get_be_encoding(fsm);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be));
  BddEnc_ptr bdd = TesselEnv_bdd_enc(env);
  const std::clock_t start = std::clock();
  // The automaton is freed also when its encoding stops on an error.
  std::unique_ptr<SugarAutomaton, void (*)(SugarAutomaton_ptr)> a{
      Sugar_TesselAutomatonGenerate(env, formula), Sugar_AutomatonFree};
  StreamMgr_print_output(sm, "\nDEBUG: automaton: %.4f\n", since(start));
  Sugar_AutomatonPrint(a.get(), sm, 5);
  Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMV(st, a.get(), 0);
  // From here on only the encoding is read, so the automaton is released before the layer is
  // built.
  a.reset();
  // Frees the encoding when setUp ends, whether normally or by an exception; what is needed later
  // must be copied or expanded before that.
  struct SmvOwner {
    TesselEnv_ptr env;
    Sugar_Automaton_SMV_ptr smv;
    ~SmvOwner() { Sugar_Automaton_SMVFree(env, smv); }
  } owner{env, smv};
  // Must come before the expansions below: the expressions name location variables that the symbol
  // table first learns here.
  out.layer = std::make_unique<AbwLayer>(bdd, prop, smv);
  out.smv_L = copy_list(TesselEnv_nodes(env), smv->L);
  out.smv_R = copy_list(TesselEnv_nodes(env), smv->R);
  node_ptr ctx = contextOf(env, prop);
  // Flattening resolves names in the property's context and replaces defines by their bodies; the
  // second call then reduces the result to Boolean variables, the form Bmc_Conv_Bexp2Be is given
  // later.
  auto expand = [&](node_ptr e) {
    return Compile_detexpr2bexpr(bdd, Compile_FlattenSexpExpandDefine(st, e, ctx));
  };
  out.parts.I = expand(smv->I);
  // Expands the symbol and not its body: the lookup goes through the define that the layer has
  // just declared in the same context.
  out.parts.rempty = expand(smv->Rempty_symbol);
  out.parts.TLR = expand(smv->TLR);
}

// The start of a check of an unchecked property: its machines, banner,
// automaton, encoding and layer; false for a property already decided.
bool prepare(TesselEnv_ptr env, Prop_ptr prop, bool negate, Setup& s) {
  if (Prop_get_status(prop) != Prop_Unchecked) return false;
  // Has to precede setUp, which reaches the encoder and the symbol table through this machine.
  if (Prop_get_be_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  node_ptr formula = formulaOf(env, prop, negate);
  banner(env, formula);
  setUp(env, prop, formula, s);
  return true;
}

} // namespace

void SugarBmc_DeclareLayer(BddEnc_ptr enc, BeEnc_ptr be, node_ptr ctx, Sugar_Automaton_SMV_ptr smv,
                           LayerInsertPolicy position) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be));
  // The BE encoder is a client of the Boolean encoder, which therefore has to know the layer as
  // well.
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be));
  SymbLayer_ptr layer = SymbTable_create_layer(st, SUGAR_ABW_LAYER_NAME, position);
  for (node_ptr list : {smv->L, smv->R})
    for (node_ptr l = list; l != Nil; l = cdr(l)) {
      // With context m, a location x is declared as m.x, so two instances of one module get
      // different variables.
      node_ptr name = NodeMgr_find_node(nodes, DOT, ctx, car(l));
      // Tested before declaring, so that a clash with a name of the model is reported under that
      // name.
      if (!SymbLayer_can_declare_var(layer, name)) ErrorMgr_error_redefining(errors, name);
      SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    }
  if (smv->Rempty_symbol != Nil) {
    // Named in the context, where its expansion looks it up.
    node_ptr name = NodeMgr_find_node(nodes, DOT, ctx, smv->Rempty_symbol);
    if (!SymbLayer_can_declare_define(layer, name)) ErrorMgr_error_redefining(errors, name);
    // The body is kept unexpanded together with ctx, in which its location names are to be
    // resolved.
    SymbLayer_declare_define(layer, name, ctx, smv->Rempty);
  }
  // The Boolean encoder comes first because the BE encoder builds on its bits; SugarBmc_PurgeLayer
  // goes the other way round.
  BaseEnc_commit_layer(BASE_ENC(bool_enc), SUGAR_ABW_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(be), SUGAR_ABW_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(enc), SUGAR_ABW_LAYER_NAME);
}

void SugarBmc_PurgeLayer(BddEnc_ptr enc, BeEnc_ptr be) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be));
  // Clients before the Boolean encoder they rest on. Each encoder is asked whether it holds the
  // layer, so a declaration that stopped between two commits can still be undone.
  for (BaseEnc_ptr e : {BASE_ENC(enc), BASE_ENC(be), BASE_ENC(bool_enc)})
    if (BaseEnc_layer_occurs(e, SUGAR_ABW_LAYER_NAME))
      BaseEnc_remove_layer(e, SUGAR_ABW_LAYER_NAME);
  // Comes last, when none of the three encoders refers to the layer's symbols any more.
  if (SymbLayer_ptr layer = SymbTable_get_layer(st, SUGAR_ABW_LAYER_NAME); layer != nullptr)
    SymbTable_remove_layer(st, layer);
}

void SugarBmcDeclareABWVariables(BddEnc_ptr enc, Prop_ptr prop, Sugar_Automaton_SMV_ptr smv) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  // Uses the same contextOf as setUp, so the names declared here are those its expansion looks up.
  SugarBmc_DeclareLayer(enc, BeFsm_get_be_encoding(Prop_get_be_fsm(prop)), contextOf(env, prop),
                        smv, SYMB_LAYER_POS_TOP);
}

void SugarBmcPurgeABWVariables(BddEnc_ptr enc, Prop_ptr prop) {
  SugarBmc_PurgeLayer(enc, BeFsm_get_be_encoding(Prop_get_be_fsm(prop)));
}

// Conjoins five conditions for a lasso of k steps returning to l, with 0 <= l < k. For k = 3 and l
// = 1, init holds at time 0, trans holds for the steps from times 0, 1 and 2, the state at 3
// equals the state at 1, the model's fairness holds on the loop, and acc holds at 1 or 2.
be_ptr SugarBmc_GenABWTableauSingleLoop(BeFsm_ptr fsm, be_ptr init, be_ptr trans, be_ptr acc, int k,
                                        int l) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr loop = Be_Truth(be);
  // Walks the current-state variables of the encoder. The layer has been committed to it, so the
  // locations in L and R must repeat along with the model's state; otherwise the loop would not be
  // a loop of the automaton. The index -1 ends the list.
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); i != -1;
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR))
    loop = Be_And(be, loop,
                  Be_Iff(be, BeEnc_index_to_timed(enc, i, l), BeEnc_index_to_timed(enc, i, k)));
  // Time k is left out because the loop condition makes it a repetition of time l.
  be_ptr accepted = BeEnc_untimed_to_timed_or_interval(enc, acc, l, k - 1);
  return Be_And(be, BeEnc_untimed_expr_to_timed(enc, init, 0),
                Be_And(be, BeEnc_untimed_to_timed_and_interval(enc, trans, 0, k - 1),
                       Be_And(be, loop, Be_And(be, Bmc_Model_GetFairness(fsm, k, l), accepted))));
}

// A disjunction over the loop starts l to k - 1; for k = 3 and l = 0 these are 0, 1 and 2. With l
// >= k there is no start and the result is false.
be_ptr SugarBmc_GenABWTableauAllLoops(BeFsm_ptr fsm, be_ptr init, be_ptr trans, be_ptr acc, int k,
                                      int l) {
  Be_Manager_ptr be = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  be_ptr result = Be_Falsity(be);
  for (int j = l; j < k; ++j) {
    result = Be_Or(be, SugarBmc_GenABWTableauSingleLoop(fsm, init, trans, acc, k, j), result);
    // A disjunction that is already true cannot change, so the remaining tableaux need not be
    // built.
    if (Be_IsTrue(be, result)) break;
  }
  return result;
}

be_ptr SugarBmc_GenABWTableau(BeFsm_ptr fsm, be_ptr init, be_ptr trans, be_ptr acc, int k, int l) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  // At bound 0 there is no earlier state to return to, so the tableau is false and an increasing
  // search finds nothing in that round.
  if (Bmc_Utils_IsAllLoopbacks(l))
    return k > 0 ? SugarBmc_GenABWTableauAllLoops(fsm, init, trans, acc, k, 0)
                 : Be_Falsity(BeEnc_get_be_manager(enc));
  // A path without a loop is refused, because acceptance speaks of an infinite run and this
  // tableau represents one by a lasso.
  if (Bmc_Utils_IsNoLoopback(l)) {
    TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
    StreamMgr_print_error(TesselEnv_streams(env),
                          "No loopback is no allowed while checking for language emptiness\n");
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  return SugarBmc_GenABWTableauSingleLoop(fsm, init, trans, acc, k, l);
}

// The model supplies the path and the tableau supplies the automaton's run. They are tied together
// by sharing the model's variables at each time, so a solution is a path together with a run of
// the automaton over it.
be_ptr SugarBmc_Gen_Problem(BeFsm_ptr fsm, node_ptr init, node_ptr trans, node_ptr acc, int k,
                            int l) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  return Be_And(be, Bmc_Model_GetPathWithInit(fsm, k),
                SugarBmc_GenABWTableau(fsm, Bmc_Conv_Bexp2Be(enc, init),
                                       Bmc_Conv_Bexp2Be(enc, trans), Bmc_Conv_Bexp2Be(enc, acc), k,
                                       l));
}

// Each round stands alone: it builds the problem for its bound, converts it at most once, dumps it
// if asked, and solves it if asked. Nothing learned at one bound is carried to the next. The
// return value tells only whether a solver was available; a counterexample shows in the property's
// status.
int SugarBmc_SolveBounds(TesselEnv_ptr env, const SugarBmcBounds& run) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  const auto alg = static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(opts));
  const auto method = static_cast<PropPrintMethod>(get_prop_print_method(opts));
  BeFsm_ptr fsm = run.fsm;
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  Prop_ptr prop = run.prop;
  // A dump names its property: an automaton read from a file dumps under
  // a property of its own acceptance, without an index.
  struct DumpProp {
    // Stays null when the caller gave a property, so that one is not destroyed here.
    Prop_ptr p = nullptr;
    ~DumpProp() {
      if (p != nullptr) Prop_destroy(p);
    }
  } dumpProp;
  if (prop == nullptr && run.dump_type != 0)
    dumpProp.p =
        Prop_create_partial(env, NodeMgr_find_node(nodes, CONTEXT, Nil, run.acc), Prop_Ltl);
  const int k = run.k;
  // With k = 10 an increasing run tries the eleven bounds 0 to 10, any other run just 10.
  for (int b = run.increasing != 0 ? 0 : k; b <= k; ++b) {
    ErrorMgr_poll(TesselEnv_errors(env));
    // Computed again for each bound, since a relative loopback means another state when b grows.
    const int loop = Bmc_Utils_RelLoop2AbsLoop(run.loopback, b);
    char loop_text[16];
    Bmc_Utils_ConvertLoopFromInteger(loop, loop_text, sizeof loop_text);
    if (opt_verbose_level_gt(opts, 0)) {
      if (Bmc_Utils_IsNoLoopback(loop))
        Logger_log(logger, "\nGenerating problem with bound %d, no loopback...\n", b);
      else if (Bmc_Utils_IsAllLoopbacks(loop))
        Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", b);
      else if (loop >= 0 && loop < b)
        Logger_log(logger, "\nGenerating problem with bound %d, loopback %s...\n", b, loop_text);
    }
    // A single loop must start at 0 to b - 1. With a fixed loopback of 2, an increasing run skips
    // bounds 0, 1 and 2 and first solves bound 3, which is why this continues instead of stopping.
    if (Bmc_Utils_IsSingleLoopback(loop) && (loop < 0 || loop >= b)) {
      StreamMgr_print_error(
          sm, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", b,
          loop_text);
      continue;
    }
    std::clock_t t = std::clock();
    be_ptr problem = SugarBmc_Gen_Problem(fsm, run.init, run.trans, run.acc, b, loop);
    StreamMgr_print_output(sm, "\nDEBUG:%d: problem: %.4f\n", b, since(t));
    // One per round. The solver lives in an inner block, so it is destroyed before the clauses it
    // was given.
    struct CnfOwner {
      Be_Cnf_ptr cnf = nullptr;
      ~CnfOwner() {
        if (cnf != nullptr) Be_Cnf_Delete(cnf);
      }
    } cnf;
    // Run on first need: dumping and solving share one conversion, and a run that does neither
    // makes none.
    auto makeCnf = [&] {
      t = std::clock();
      cnf.cnf = Be_ConvertToCnf(be, problem, 1, alg);
      StreamMgr_print_output(sm, "\nDEBUG:%d: cnf: %.4f\n", b, since(t));
    };
    if (run.dump_type != 0) {
      makeCnf();
      Bmc_Dump_WriteProblem(enc, cnf.cnf, prop != nullptr ? prop : dumpProp.p, b, loop,
                            static_cast<Bmc_DumpType>(run.dump_type), run.dump_file);
    }
    bool found = false;
    // Without solving, found stays false and the loop goes through all its bounds, which is how a
    // series of problems is dumped.
    if (run.solve != 0) {
      struct SolverOwner {
        SatSolver_ptr s;
        ~SolverOwner() {
          if (s != nullptr) SatSolver_destroy(s);
        }
      } solver{Sat_CreateNonIncSolver(env, get_sat_solver(opts))};
      // The early return comes after the dump of this bound; the local owners still free the
      // clauses and the dump property.
      if (solver.s == nullptr) {
        StreamMgr_print_error(sm, "Non-incremental sat solver '%s' is not available.\n",
                              get_sat_solver(opts));
        return 1;
      }
      if (cnf.cnf == nullptr) makeCnf();
      if (run.print_cnf_size) {
        StreamMgr_print_output(sm, "\nDEBUG:%d: number of cnf clauses: %d\n", b,
                               static_cast<int>(Be_Cnf_GetClausesNumber(cnf.cnf)));
        StreamMgr_print_output(sm, "\nDEBUG:%d: number of cnf variables: %d\n", b,
                               static_cast<int>(Be_Cnf_GetVarsNumber(cnf.cnf)));
      }
      // The permanent group suffices, since no clause is withdrawn from a solver that serves a
      // single bound.
      const SatSolverGroup permanent = SatSolver_get_permanent_group(solver.s);
      SatSolver_add(solver.s, cnf.cnf, permanent);
      // Adding the clauses only relates the CNF variables to each other; this call demands that
      // the formula itself be true. Without it a model need not be a solution of the problem.
      SatSolver_set_polarity(solver.s, cnf.cnf, 1, permanent);
      t = std::clock();
      const SatSolverResult r = SatSolver_solve_all_groups(solver.s);
      StreamMgr_print_output(sm, "\nDEBUG:%d: time: %.4f\n", b, since(t));
      // The trace is read from the solver's assignment, so all reporting has to happen before the
      // solver's block ends.
      if (r == SAT_RESULT_SAT) {
        OStream_ptr out = StreamMgr_get_output_ostream(sm);
        OStream_printf(out, "-- ");
        if (prop != nullptr) print_spec(out, prop, method);
        OStream_printf(out, run.witness ? "  has a witness\n" : "  is false\n");
        found = true;
        // An automaton read from a file has no model trace to show. A
        // witness shows one run satisfying the property: it decides nothing
        // of its status.
        if (prop != nullptr) {
          if (!run.witness) Prop_set_status(prop, Prop_False);
          if (opt_counter_examples(opts)) {
            BoolSexpFsm_ptr bfsm = Prop_get_bool_sexp_fsm(prop);
            // A property without a Boolean machine of its own falls back to the environment's,
            // whose symbols then select what the trace shows.
            if (bfsm == nullptr) bfsm = TesselEnv_bool_fsm(env);
            // the trace shows the model's variables only
            Trace_ptr trace = Bmc_Utils_generate_cntexample(
                enc, solver.s, problem, b, run.witness ? "BMC Witness" : "BMC Counterexample",
                SexpFsm_get_symbols_list(SEXP_FSM(bfsm)));
            if (run.witness) Trace_set_type(trace, TRACE_TYPE_EXECUTION);
            Bmc_Utils_print_cntexample(enc, TesselEnv_traces(env), trace);
            if (!run.witness) Prop_set_trace(prop, Trace_get_id(trace));
          }
        }
      } else if (r == SAT_RESULT_UNSAT) {
        // Holds the longest case: 13 characters of fixed text, at most 15 of loop_text and the
        // terminator make 29. The suffix stays empty when all loopbacks were tried.
        char suffix[30] = "";
        if (Bmc_Utils_IsNoLoopback(loop)) {
          SNPRINTF_CHECK(std::snprintf(suffix, sizeof suffix, " and no loop"), sizeof suffix);
        } else if (Bmc_Utils_IsSingleLoopback(loop)) {
          SNPRINTF_CHECK(std::snprintf(suffix, sizeof suffix, " and loop at %s", loop_text),
                         sizeof suffix);
        }
        StreamMgr_print_output(sm,
                               run.witness ? "-- no witness found with bound %d%s"
                                           : "-- no counterexample found with bound %d%s",
                               b, suffix);
        if (opt_verbose_level_gt(opts, 2)) {
          Logger_log(logger, " for ");
          if (prop != nullptr) Prop_print(prop, Logger_get_ostream(logger), method);
        }
        StreamMgr_print_output(sm, "\n");
      } else {
        Bmc_Utils_solver_failure(env, r, "Sugar_BmcGenSolvePsl: Unexpected value in sat result");
      }
    }
    // Stops at the first satisfiable bound, which in an increasing run is also the smallest one.
    if (found) break;
  }
  return 0;
}

// Builds a second BE machine over the same encoder, with the automaton conjoined to the model's
// initial condition and transitions, and gives it to the incremental search under an internal LTL
// property. Invariants and fairness are the model's own.
int SugarBmc_SolveProduct(TesselEnv_ptr env, const SugarBmcProduct& run) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  BeFsm_ptr fsm = run.fsm;
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  // Requiring rempty at the start makes the run begin with no location owing a visit.
  be_ptr init = Be_And(be, Bmc_Conv_Bexp2Be(enc, NodeMgr_find_node(nodes, AND, run.I, run.rempty)),
                       BeFsm_get_init(fsm));
  be_ptr trans = Be_And(be, Bmc_Conv_Bexp2Be(enc, run.TLR), BeFsm_get_trans(fsm));
  struct FsmOwner {
    BeFsm_ptr f;
    ~FsmOwner() { BeFsm_destroy(f); }
  } product{BeFsm_create(enc, init, BeFsm_get_invar(fsm), trans, BeFsm_get_fairness_list(fsm))};
  // This formula fails exactly on runs where rempty holds infinitely often, which are the
  // accepting ones. A counterexample to it is thus an accepting lasso of the product.
  node_ptr gf = NodeMgr_find_node(
      nodes, NOT,
      NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, OP_FUTURE, run.rempty, Nil),
                        Nil),
      Nil);
  // Declared after product and so destroyed before it; the property does not outlive the machine
  // it is given below.
  struct PropOwner {
    Prop_ptr p;
    // The context is Nil because rempty was already expanded in the property's context and its
    // names are complete.
    ~PropOwner() { Prop_destroy(p); }
  } partial{Prop_create_partial(env, NodeMgr_find_node(nodes, CONTEXT, Nil, gf), Prop_Ltl)};
  StreamMgr_print_error(sm, "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK\n");
  Prop_print(partial.p, StreamMgr_get_error_ostream(sm),
             static_cast<PropPrintMethod>(get_prop_print_method(opts)));
  StreamMgr_print_error(sm, "\nKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK\n");
  Prop_set_be_fsm(partial.p, product.f);
  // The incremental search closes its loops over the state variables of the
  // Boolean machine: the automaton's variables join them there.
  struct BfsmOwner {
    BoolSexpFsm_ptr f = nullptr;
    ~BfsmOwner() {
      if (f != nullptr) BoolSexpFsm_destroy(f);
    }
  } withAbw;
  if (run.bool_fsm != nullptr) {
    // Works on a copy, because the machine passed in belongs to the property or the environment
    // and must not keep the layer's variables after the check.
    withAbw.f = BOOL_SEXP_FSM(Object_copy(OBJECT(run.bool_fsm)));
    for (node_ptr list : {run.L, run.R})
      for (node_ptr l = list; l != Nil; l = cdr(l))
        withAbw.f->vars =
            Set_AddMember(withAbw.f->vars, NodeMgr_find_node(nodes, DOT, run.ctx, car(l)));
    Prop_set_bool_sexp_fsm(partial.p, withAbw.f);
  }
  Prop_set_bdd_fsm(partial.p, run.bdd_fsm);
  Prop_set_scalar_sexp_fsm(partial.p, run.sexp_fsm);
  const std::clock_t t = std::clock();
  const int r = Sbmc_zigzag_incr_shown(env, partial.p, run.shown, run.witness, run.k,
                                       run.virtual_unrolling != 0, run.completeness != 0);
  StreamMgr_print_output(sm, "\nDEBUG: solving: %.4f\n", since(t));
  return r;
}

int Sugar_BmcGenSolvePsl(TesselEnv_ptr env, Prop_ptr prop, int k, int loopback, int increasing,
                         int solve, int dump_type, int negate, const char* dump_file) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // Declared before the run record and kept to the end of the function, so the layer stays in
  // place during the whole solve.
  Setup s;
  if (!prepare(env, prop, negate != 0, s)) return 0;
  SugarBmcBounds run;
  run.fsm = Prop_get_be_fsm(prop);
  // The run starts at a point where R is empty, and acc below asks for such a point again inside
  // the loop.
  run.init = NodeMgr_find_node(nodes, AND, s.parts.I, s.parts.rempty);
  run.trans = s.parts.TLR;
  run.acc = s.parts.rempty;
  run.k = k;
  run.loopback = loopback;
  run.increasing = increasing;
  run.solve = solve;
  run.dump_type = dump_type;
  run.dump_file = dump_file;
  run.prop = prop;
  run.print_cnf_size = true;
  // An automaton that was not negated accepts the runs that satisfy the property, so a solution is
  // a witness and not a counterexample.
  run.witness = negate == 0;
  return SugarBmc_SolveBounds(env, run);
}

int Sugar_BmcGenSolvePslSBMC(TesselEnv_ptr env, Prop_ptr prop, int k, int virtual_unrolling,
                             int completeness, int /*unused*/, int negate) {
  Setup s;
  if (!prepare(env, prop, negate != 0, s)) return 0;
  SugarBmcProduct run;
  run.fsm = Prop_get_be_fsm(prop);
  run.I = s.parts.I;
  run.rempty = s.parts.rempty;
  run.TLR = s.parts.TLR;
  run.L = s.smv_L;
  run.R = s.smv_R;
  // Must be the context used for the declaration, as the product rebuilds the variable names from
  // it.
  run.ctx = contextOf(env, prop);
  run.bool_fsm = Prop_get_bool_sexp_fsm(prop);
  // SugarBmc_SolveProduct extends a copy of this machine, so falling back to the environment's
  // shared one does not change it.
  if (run.bool_fsm == nullptr) run.bool_fsm = TesselEnv_bool_fsm(env);
  run.bdd_fsm = Prop_get_bdd_fsm(prop);
  run.sexp_fsm = Prop_get_scalar_sexp_fsm(prop);
  run.k = k;
  run.virtual_unrolling = virtual_unrolling;
  run.completeness = completeness;
  // The search itself runs on an internal formula; this is the property that the user sees in the
  // verdict.
  run.shown = prop;
  run.witness = negate == 0;
  return SugarBmc_SolveProduct(env, run);
}
