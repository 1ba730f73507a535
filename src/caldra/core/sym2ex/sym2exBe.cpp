// The explicit machine over the Boolean-expression machine, with an
// incremental SAT solver: states and transitions are enumerated by blocking
// the ones found, and each state is read back from the solver's model.
#include "caldra/core/sym2ex/sym2ex.h"
#include "caldra/core/sym2ex/sym2exInt.h"

#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbCache.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/rbc/be.h"
#include "tessel/core/sat/SatIncSolver.h"
#include "tessel/core/sat/SatSolver.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

using namespace sym2ex_detail;

namespace {

// The solver with the encodings, and the BDDs that read states and inputs
// back from its models.
class BeSearch {
public:
  // The solver is borrowed: the caller creates it and destroys it after this object. The symbols
  // come from the environment's Boolean machine, which must have been built before.
  BeSearch(TesselEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, SatIncSolver_ptr solver)
      : env_(env), fsm_(fsm), be_enc_(BeFsm_get_be_encoding(fsm)),
        be_(BeEnc_get_be_manager(be_enc_)), bdd_enc_(bdd_enc), dd_(BddEnc_get_dd_manager(bdd_enc)),
        solver_(solver),
        alg_(static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(TesselEnv_options(env)))),
        symbols_(SexpFsm_get_symbols_list(SEXP_FSM(TesselEnv_bool_fsm(env)))) {}
  // Releases the BDDs handed out by bdd_of, so a caller may use them only while this object lives
  // and must not free them.
  ~BeSearch() {
    for (bdd_ptr b : owned_)
      bdd_free(dd_, b);
  }

  // The scalar expression is turned into bits before conversion. The result is untimed and needs
  // at() before it is added to the solver.
  be_ptr be_of(node_ptr scalar) {
    return Bmc_Conv_Bexp2Be(be_enc_, Compile_detexpr2bexpr(bdd_enc_, scalar));
  }
  be_ptr at(be_ptr e, int t) { return BeEnc_untimed_expr_to_timed(be_enc_, e, t); }
  be_ptr conj(be_ptr a, be_ptr b) { return Be_And(be_, a, b); }
  be_ptr neg(be_ptr a) { return Be_Not(be_, a); }
  BeFsm_ptr fsm() const { return fsm_; }

  void add(SatSolverGroup g, be_ptr f) {
    Bmc_Utils_add_be_into_inc_solver_positively(solver_, g, f, be_enc_, alg_);
  }
  SatSolverGroup permanent() const { return SatSolver_get_permanent_group(SAT_SOLVER(solver_)); }
  SatSolverGroup group() { return SatIncSolver_create_group(solver_); }
  void drop(SatSolverGroup g) { SatIncSolver_destroy_group(solver_, g); }
  // Any result other than satisfiable reads as false and ends the enumeration loops.
  bool solve() { return SatSolver_solve_all_groups(SAT_SOLVER(solver_)) == SAT_RESULT_SAT; }

  bdd_ptr bdd_of(node_ptr scalar) {
    bdd_ptr b = BddEnc_expr_to_bdd(bdd_enc_, scalar, Nil);
    owned_.push_back(b);
    return b;
  }

  // The index of the first candidate whose BDD meets what the model gives
  // the variables of the mask at the step (0 or 1); -1 for none.
  int read(const std::vector<bdd_ptr>& candidates, int step, TraceIteratorType mask) {
    // The trace spans one transition, so it has the two steps that read can be asked for. It is
    // rebuilt from the solver's current model on every call, so all reads of a model must precede
    // the next solve.
    Trace_ptr trace =
        Bmc_create_trace_from_cnf_model(be_enc_, symbols_, nullptr, TRACE_TYPE_UNSPECIFIED,
                                        SatSolver_get_model(SAT_SOLVER(solver_)), 1);
    TraceIter it = Trace_first_iter(trace);
    if (step == 1) it = TraceIter_get_next(it);
    bdd_ptr values = TraceUtils_fetch_as_bdd(trace, it, mask, bdd_enc_);
    int found = -1;
    for (size_t k = 0; k < candidates.size() && found < 0; ++k) {
      // Candidates from one product exclude one another, as two of them differ in the value of
      // some entry. A complete assignment therefore meets at most one, and stopping at the first
      // loses nothing.
      bdd_ptr meet = bdd_and(dd_, values, candidates[k]);
      if (!bdd_is_false(dd_, meet)) found = static_cast<int>(k);
      bdd_free(dd_, meet);
    }
    bdd_free(dd_, values);
    Trace_destroy(trace);
    return found;
  }

private:
  TesselEnv_ptr env_;
  BeFsm_ptr fsm_;
  // Members are initialised in the order of declaration, and be_ is computed from be_enc_, so this
  // field must stay ahead of it.
  BeEnc_ptr be_enc_;
  Be_Manager_ptr be_;
  BddEnc_ptr bdd_enc_;
  DDMgr_ptr dd_;
  SatIncSolver_ptr solver_;
  Rbc_2CnfAlgorithm alg_;
  NodeList_ptr symbols_;
  std::vector<bdd_ptr> owned_;
};

} // namespace

Automaton_ptr Sym2ex_Be_compute_efsm(AutomataManager_ptr manager, BeFsm_ptr fsm,
                                     Slist_ptr abstraction, BeEnc_ptr be_enc, BddEnc_ptr bdd_enc) {
  TesselEnv_ptr env = manager->environment;
  const char* name = get_sat_solver(TesselEnv_options(env));
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, name);
  if (solver == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "Incremental sat solver '%s' is not available.\n",
                          name);
    return nullptr;
  }
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  auto entries = state_entries(env, st, abstraction);
  auto inputs = entries ? model_entries(env, st, STT_INPUT_VAR,
                                        "error while computing input variable ranges.\n")
                        : std::nullopt;
  // The solver exists already at this point and has to be destroyed on each early return.
  if (!entries || !inputs) {
    SatIncSolver_destroy(solver);
    return nullptr;
  }
  ExprMgr_ptr em = TesselEnv_exprs(env);
  std::vector<State> states = cartesian_product(env, *entries);
  std::vector<node_ptr> combos;
  if (!inputs->empty())
    for (const State& c : cartesian_product(env, *inputs))
      combos.push_back(c.expr);
  Automaton_ptr a = nullptr;
  {
    // Lives in a block of its own, so that its BDDs are released before the solver is destroyed.
    BeSearch s(env, fsm, bdd_enc, solver);
    std::vector<bdd_ptr> state_bdds, combo_bdds;
    std::vector<be_ptr> state_bes, combo_bes;
    for (const State& x : states) {
      // Each state is kept in two forms under the same index as in states: the BDD recognises it
      // in a model, the Boolean expression blocks it in the solver.
      state_bdds.push_back(s.bdd_of(x.expr));
      state_bes.push_back(s.be_of(x.expr));
    }
    for (node_ptr c : combos) {
      combo_bdds.push_back(s.bdd_of(c));
      combo_bes.push_back(s.be_of(c));
    }
    AutomataLoc_ptr initial = nullptr;
    a = new_machine(manager, &initial);

    // States: first the initial ones, then the others meeting INVAR.
    s.add(s.permanent(), s.at(BeFsm_get_invar(fsm), 0));
    // Two groups are needed because their lifetimes differ: the initial condition goes after the
    // first pass, while the blocked states must remain through the second.
    const SatSolverGroup init = s.group();
    const SatSolverGroup blocked = s.group();
    s.add(init, s.at(BeFsm_get_init(fsm), 0));
    // The first pass finds the initial states. The second runs without the initial condition but
    // with those states still blocked, so what it finds is not initial.
    for (bool initial_states : {true, false}) {
      while (s.solve()) {
        const int k = s.read(state_bdds, 0, TRACE_ITER_SF_VARS);
        if (k < 0 || states[k].loc != nullptr) break; // cannot happen: every state is listed
        states[k].loc = add_state(manager, a, initial, states[k].name, initial_states);
        s.add(blocked, s.at(s.neg(state_bes[k]), 0));
      }
      if (initial_states) s.drop(init);
    }
    // Must happen before the transitions are sought: with every state blocked at time 0, no
    // transition would have a source.
    s.drop(blocked);

    // Transitions, labelled by every input assignment joining each pair.
    s.add(s.permanent(), s.conj(s.at(BeFsm_get_trans(fsm), 0), s.at(BeFsm_get_invar(fsm), 1)));
    while (s.solve()) {
      const int i = s.read(state_bdds, 0, TRACE_ITER_SF_VARS);
      const int j = s.read(state_bdds, 1, TRACE_ITER_SF_VARS);
      if (i < 0 || j < 0) break;
      be_ptr pair = s.conj(s.at(state_bes[i], 0), s.at(state_bes[j], 1));
      node_ptr label = ExprMgr_true(em);
      if (!combos.empty()) {
        label = Nil;
        // The pair and the inputs found so far hold only within this group. Once it is dropped,
        // the search for other pairs is unrestricted by them.
        const SatSolverGroup g = s.group();
        s.add(g, pair);
        std::vector<bool> taken(combos.size(), false);
        while (s.solve()) {
          // The trace keeps the inputs of a transition with the step it leads to. They are read at
          // step 1, although the solver's formula for them is at time 0, as the blocking line
          // below shows.
          const int c = s.read(combo_bdds, 1, TRACE_ITER_I_VARS);
          if (c < 0 || taken[c]) break; // cannot happen: every assignment is listed once
          taken[c] = true;
          label = label == Nil ? combos[c] : ExprMgr_or(em, label, combos[c]);
          s.add(g, s.neg(s.at(combo_bes[c], 0)));
        }
        s.drop(g);
      }
      // Blocked for good whatever the label came out as, so each round removes one pair and the
      // loop comes to an end.
      s.add(s.permanent(), s.neg(pair));
      if (label != Nil && states[i].loc != nullptr && states[j].loc != nullptr)
        add_transition(manager, a, states[i].loc, states[j].loc, label);
    }
  }
  SatIncSolver_destroy(solver);
  return a;
}
