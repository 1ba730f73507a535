// Checking a model against an alternating automaton read from an ABW file:
// SAT-based BMC bound after bound (ABW_BmcGenSolvePsl), incremental SBMC of
// the product machine (ABW_BmcGenSolveSBMC), the search for an accepting
// run on the Miyano-Hayashi graph (ABW_PslExpSymb), and the printing of the
// automaton's nondeterministic or deterministic expansion (ABW_GetVISNBW).
// The checks share the bound loop and the product run of the PSL checks
// through automata (sugarTesselBmc); the automaton's location variables
// live in a layer that an owner removes on every way out.
#include "caldra/core/sugar/abw.h"

#include "caldra/core/sugar/sugarTessel.h"
#include "caldra/core/sugar/sugarTesselBmc.h"
#include "caldra/core/sugar/sugarTesselMH.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <ctime>
#include <memory>

namespace {

// Processor time in seconds, not elapsed time. POSIX fixes the clock at 1000000 ticks per second,
// so 250000 ticks give 0.25.
double since(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / 1000000.0;
}

// Code that frees the automaton early sets the pointer to null, which turns the destructor into a
// no-op.
struct AutomatonOwner {
  SugarAutomaton_ptr a;
  ~AutomatonOwner() {
    if (a != nullptr) Sugar_AutomatonFree(a);
  }
};

// Works like AutomatonOwner, but keeps the environment too because the release of an encoding
// needs it.
struct SmvOwner {
  TesselEnv_ptr env;
  Sugar_Automaton_SMV_ptr smv;
  ~SmvOwner() {
    if (smv != nullptr) Sugar_Automaton_SMVFree(env, smv);
  }
};

// Reads the automaton and prints the reading time.
SugarAutomaton_ptr readTimed(TesselEnv_ptr env, FILE* file) {
  const std::clock_t t = std::clock();
  SugarAutomaton_ptr a = ABW_ReadFromFile(env, file);
  // Printed only after a successful read, since a failed one has already ended the command.
  StreamMgr_print_output(TesselEnv_streams(env), "\nDEBUG: ABWstructure: %.4f\n", since(t));
  return a;
}

// The layer of one BMC operation: declared by the constructor, removed by
// the destructor.
class AbwLayer {
public:
  AbwLayer(TesselEnv_ptr env, Sugar_Automaton_SMV_ptr smv) : env_(env) {
    ABWBmcDeclareABWVariables(env, smv);
  }
  // The removal needs only the environment, so the layer can outlive the encoding it was declared
  // from, as it does once startBmc returns.
  ~AbwLayer() { ABWBmcPurgeABWVariables(env_); }
  // A copy would remove the same layer a second time.
  AbwLayer(const AbwLayer&) = delete;
  AbwLayer& operator=(const AbwLayer&) = delete;

private:
  TesselEnv_ptr env_;
};

// The common start of the two BMC operations: the automaton's encoding,
// its layer, and I, Rempty and T_LR flattened, expanded and Boolean.
struct BmcStart {
  // Held by pointer because the layer can be declared only after the automaton has been read and
  // encoded.
  std::unique_ptr<AbwLayer> layer;
  node_ptr I = Nil, rempty = Nil, TLR = Nil;
  // The encoding is released when startBmc returns, so its own lists cannot be kept here.
  node_ptr L = Nil, R = Nil; // copies of the location-variable lists
};

// Fills out in a fixed order: read, encode, declare the layer, flatten, then make Boolean. The
// automaton and its encoding are both gone on return; the layer stays for as long as out lives.
void startBmc(TesselEnv_ptr env, FILE* file, bool show, BmcStart& out) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  AutomatonOwner a{readTimed(env, file)};
  SmvOwner smv{env, Sugar_AutomatonGetSMV(st, a.a, 1)};
  // The encoding is all that is needed from here on, so the automaton is freed before the costlier
  // steps. The null keeps its owner from freeing it again.
  Sugar_AutomatonFree(a.a);
  a.a = nullptr;
  // Must come before the flattening, because the expressions mention location variables that the
  // symbol table has to know. As out owns the layer, an exception in a later step still removes
  // it.
  out.layer = std::make_unique<AbwLayer>(env, smv.smv);
  BeEnc_ptr be = BeFsm_get_be_encoding(TesselEnv_be_fsm(env));
  SymbTable_ptr be_st = BaseEnc_get_symb_table(BASE_ENC(be));
  BddEnc_ptr bdd = TesselEnv_bdd_enc(env);
  node_ptr I = Compile_FlattenSexpExpandDefine(be_st, smv.smv->I, Nil);
  node_ptr rempty = Compile_FlattenSexpExpandDefine(be_st, smv.smv->Rempty_symbol, Nil);
  node_ptr TLR = Compile_FlattenSexpExpandDefine(be_st, smv.smv->TLR, Nil);
  // Shown before the Boolean conversion, so the text is still in terms of the declared variables.
  if (show) {
    StreamMgr_ptr sm = TesselEnv_streams(env);
    FILE* err = StreamMgr_get_error_stream(sm);
    MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
    const std::pair<const char*, node_ptr> parts[] = {
        {"Init is : \n\n", I}, {"Rempty is : \n\n", rempty}, {"T_LR is : \n\n", TLR}};
    for (const auto& [title, e] : parts) {
      StreamMgr_print_error(sm, "%s", title);
      print_node(wff, err, e);
      StreamMgr_print_error(sm, "\n\n");
    }
  }
  out.L = copy_list(TesselEnv_nodes(env), smv.smv->L);
  out.R = copy_list(TesselEnv_nodes(env), smv.smv->R);
  out.I = Compile_detexpr2bexpr(bdd, I);
  out.rempty = Compile_detexpr2bexpr(bdd, rempty);
  out.TLR = Compile_detexpr2bexpr(bdd, TLR);
}

} // namespace

void ABWBmcDeclareABWVariables(TesselEnv_ptr env, Sugar_Automaton_SMV_ptr smv) {
  // The layer goes into both the BDD and the BE encoding of the environment.
  // ABWBmcPurgeABWVariables names the same pair, and the two must stay matched.
  SugarBmc_DeclareLayer(TesselEnv_bdd_enc(env), BeFsm_get_be_encoding(TesselEnv_be_fsm(env)), Nil,
                        smv, SYMB_LAYER_POS_TOP);
}

void ABWBmcPurgeABWVariables(TesselEnv_ptr env) {
  SugarBmc_PurgeLayer(TesselEnv_bdd_enc(env), BeFsm_get_be_encoding(TesselEnv_be_fsm(env)));
}

int ABW_BmcGenSolvePsl(TesselEnv_ptr env, FILE* file, int k, int loopback, int increasing,
                       int solve, int dump, const char* dump_file) {
  const std::clock_t start = std::clock();
  int r;
  {
    // The inner block removes the layer before the total time is taken, so the printed total
    // includes the removal.
    BmcStart s;
    startBmc(env, file, false, s);
    SugarBmcBounds run;
    run.fsm = TesselEnv_be_fsm(env);
    run.init = NodeMgr_find_node(TesselEnv_nodes(env), AND, s.I, s.rempty);
    run.trans = s.TLR;
    run.acc = s.rempty;
    run.k = k;
    run.loopback = loopback;
    run.increasing = increasing;
    run.solve = solve;
    run.dump_type = dump;
    run.dump_file = dump_file;
    r = SugarBmc_SolveBounds(env, run);
  }
  // A nonzero result is passed on at once, without the line for the total time.
  if (r != 0) return r;
  StreamMgr_print_output(TesselEnv_streams(env), "\nDEBUG: tottime: %.4f\n", since(start));
  return 0;
}

int ABW_BmcGenSolveSBMC(TesselEnv_ptr env, FILE* file, int k, int virtual_unrolling, int flag) {
  const std::clock_t start = std::clock();
  int r;
  {
    BmcStart s;
    // Unlike the bound loop, this check asks for the three expressions to be printed on the error
    // stream.
    startBmc(env, file, true, s);
    SugarBmcProduct run;
    run.fsm = TesselEnv_be_fsm(env);
    run.I = s.I;
    run.rempty = s.rempty;
    run.TLR = s.TLR;
    run.L = s.L;
    run.R = s.R;
    run.bool_fsm = TesselEnv_bool_fsm(env);
    run.bdd_fsm = TesselEnv_bdd_fsm(env);
    run.sexp_fsm = TesselEnv_sexp_fsm(env);
    run.k = k;
    run.virtual_unrolling = virtual_unrolling;
    run.completeness = flag;
    r = SugarBmc_SolveProduct(env, run);
  }
  // Printed whatever the result of the run, unlike in ABW_BmcGenSolvePsl.
  StreamMgr_print_output(TesselEnv_streams(env), "\nDEBUG: tottime: %.4f\n", since(start));
  return r;
}

void ABW_PslExpSymb(TesselEnv_ptr env, FILE* file) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  const std::clock_t start = std::clock();
  AutomatonOwner a{readTimed(env, file)};
  SmvOwner smv{env, Sugar_AutomatonGetSMVD(env, a.a)};
  Sugar_AutomatonFree(a.a);
  a.a = nullptr;
  // Shared by the two callbacks below: the first sets it as its last act and the second reads it
  // first, so the difference is the time spent between them, which is the building of the graph.
  std::clock_t t = 0;
  SugarMH_WithGraph(
      env, smv.smv, Nil, SYMB_LAYER_POS_DEFAULT, true,
      [&] {
        StreamMgr_print_error(sm, "T_L is : \n\n");
        print_node(TesselEnv_wff_printer(env), StreamMgr_get_error_stream(sm), smv.smv->TLR);
        StreamMgr_print_error(sm, "\n\n");
        StreamMgr_print_output(sm, "\n Building the graph ... \n");
        t = std::clock();
      },
      [&](MH_Graph_ptr g, bdd_ptr rempty) {
        StreamMgr_print_output(sm, "\nDEBUG: mhgraphbuild: %.4f\n", since(t));
        StreamMgr_print_output(sm, "Computing fair path....");
        // Restarted so that the next time printed covers the search for the run and not the
        // building of the graph.
        t = std::clock();
        MH_Graph_ComputeAccRun(g, env, rempty);
        StreamMgr_print_output(sm, "\nDEBUG: mhAccRunOne: %.4f\n", since(t));
        StreamMgr_print_output(sm, "done\n");
      });
  // Taken after SugarMH_WithGraph has returned, so it covers reading, encoding, graph and search
  // together.
  StreamMgr_print_output(sm, "\nDEBUG: tottime: %.4f\n", since(start));
}

// Only the value 1 asks for the deterministic automaton; with any other value the nondeterministic
// expansion is printed.
void ABW_GetVISNBW(TesselEnv_ptr env, FILE* file, int determinise) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  AutomatonOwner a{readTimed(env, file)};
  const std::clock_t t = std::clock();
  // An expansion can be refused by an exception. The owners inside the block release what was
  // built before the handler runs, while the automaton that was read stays alive until the
  // function ends.
  try {
    // The expansion is an automaton of its own beside the one read, so each has its own owner.
    AutomatonOwner nbw{Sugar_AutomatonExpand(a.a)};
    StreamMgr_print_output(sm, "\nDEBUG: getVISNBW: %.4f\n", since(t));
    if (determinise == 1) {
      // Built from the expansion, which must therefore stay alive during this call; both are freed
      // when the block ends.
      AutomatonOwner det{Sugar_AutomatonDeterministic(nbw.a)};
      Sugar_AutomatonPrint(det.a, sm, 5);
    } else {
      Sugar_AutomatonPrint(nbw.a, sm, 5);
    }
  } catch (const SugarExpansionRefused& refusal) {
    Sugar_TesselReportRefusedExpansion(env, refusal);
  }
}
