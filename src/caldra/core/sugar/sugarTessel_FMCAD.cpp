// Symbolic records of the simple formulas always (p -> S) of a SONF
// property: for a suffix implication {r} |-> q a monitor that follows every
// run of r from where p holds and demands q where one ends; for a suffix
// conjunction {r} <>-> q a breakpoint construction whose Rempty must recur.
// Entry points psl_automata_list_fmcad and its automata-package variant;
// automata and records are memoised in the environment's memo tables and
// shared by every caller. Names carry the package's encoding counter, so the
// variables of two constructions never clash within a run.
#include "caldra/core/sugar/sugarTessel_FMCAD.h"

#include "caldra/core/compile/CaldraNames.h"
#include "caldra/core/sugar/sugarAutomatonInt.h"
#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/AutomatonSere.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <string>
#include <vector>

// The key strings must stay distinct: each table holds another value type, and quitOwning casts
// every entry of a table to the one type given for its key. This first table serves both whole
// formulas and premise SEREs.
const char* const SUGAR_AUTOMATA_MEMO_HASH = "sugar_automata_memoizing_hash";
const char* const SUGAR_AUTOMATA_ADDON_MEMO_HASH = "automata_addon_memoizing_hash";
const char* const SOS_AUTOMATA_MEMO_HASH = "sos_automata_memoizing_hash";

namespace {

// Frees every value of the memo table with free_value, then the table: the
// table owns what it holds (the lists handed out only lend it).
template <class T, void (*free_value)(TesselEnv_ptr, T)>
void quitOwning(TesselEnv_ptr env, const char* key) {
  // An environment where the table was never set up has nothing to free, so the sweep is skipped.
  if (TesselEnv_has_value(env, key))
    clear_assoc_and_free_entries_arg(
        static_cast<hash_ptr>(TesselEnv_get_value(env, key)),
        [](void*, void* value, void* e) -> st_retval {
          // free_value is a template argument, not a capture, so the lambda can still turn into
          // the plain function pointer the table walk wants. The environment travels through the
          // extra argument instead.
          free_value(static_cast<TesselEnv_ptr>(e), static_cast<T>(value));
          // ST_DELETE drops the entry along with its value, so the table keeps no pointer to freed
          // memory.
          return ST_DELETE;
        },
        env);
  sugar_memoize_quit(env, key);
}

// Adapter that gives the plain destructor the (environment, value) shape quitOwning needs.
void freeAutomaton(TesselEnv_ptr, SugarAutomaton_ptr a) {
  Sugar_AutomatonFree(a);
}
void freeAddonAutomaton(TesselEnv_ptr, Automaton_ptr a) {
  // Null entries can occur, because the generator's result is memoised without a check.
  if (a != nullptr) Automaton_destroy(a);
}

} // namespace

void sugar_automata_memoize_init(TesselEnv_ptr env) {
  sugar_memoize_init(env, SUGAR_AUTOMATA_MEMO_HASH);
}
void sugar_automata_memoize_quit(TesselEnv_ptr env) {
  quitOwning<SugarAutomaton_ptr, freeAutomaton>(env, SUGAR_AUTOMATA_MEMO_HASH);
}
void sugar_automata_addon_memoize_init(TesselEnv_ptr env) {
  sugar_memoize_init(env, SUGAR_AUTOMATA_ADDON_MEMO_HASH);
}
void sugar_automata_addon_memoize_quit(TesselEnv_ptr env) {
  quitOwning<Automaton_ptr, freeAddonAutomaton>(env, SUGAR_AUTOMATA_ADDON_MEMO_HASH);
}
void sos_automata_memoize_init(TesselEnv_ptr env) {
  sugar_memoize_init(env, SOS_AUTOMATA_MEMO_HASH);
}
void sos_automata_memoize_quit(TesselEnv_ptr env) {
  quitOwning<Sugar_Automaton_SMV_ptr, Sugar_Automaton_SMVFree>(env, SOS_AUTOMATA_MEMO_HASH);
}

// Generates on the first request and lends the same automaton afterwards. The table keeps
// ownership, so callers must neither free nor change the result.
SugarAutomaton_ptr Sugar_TesselAutomatonGenerateMemoizing(TesselEnv_ptr env, node_ptr formula) {
  auto a = static_cast<SugarAutomaton_ptr>(sugar_memoized(env, SUGAR_AUTOMATA_MEMO_HASH, formula));
  if (a == nullptr) {
    a = Sugar_TesselAutomatonGenerate(env, formula);
    sugar_memoize(env, SUGAR_AUTOMATA_MEMO_HASH, formula, a);
  }
  return a;
}

// The manager is used only on a miss, and the SERE alone is the key. The table owns the automaton,
// so callers only borrow it.
Automaton_ptr Sugar_TesselAutomatonAddonGenerateMemoizing(TesselEnv_ptr env,
                                                          AutomataManager_ptr manager,
                                                          node_ptr sere) {
  auto a = static_cast<Automaton_ptr>(sugar_memoized(env, SUGAR_AUTOMATA_ADDON_MEMO_HASH, sere));
  if (a == nullptr) {
    a = Automaton_create_from_sere(manager, sere);
    sugar_memoize(env, SUGAR_AUTOMATA_ADDON_MEMO_HASH, sere, a);
  }
  return a;
}

namespace {

// The finite-word automaton of a premise SERE, memoised in the sugar table.
SugarAutomaton_ptr premiseAutomaton(TesselEnv_ptr env, node_ptr sere) {
  auto a = static_cast<SugarAutomaton_ptr>(sugar_memoized(env, SUGAR_AUTOMATA_MEMO_HASH, sere));
  if (a == nullptr) {
    a = SugarTesselAutomatonSere(env, sere);
    sugar_memoize(env, SUGAR_AUTOMATA_MEMO_HASH, sere, a);
  }
  return a;
}

// One location of a premise automaton as the constructions read it.
struct Loc {
  // The automaton's own number, used in variable names; it is not the position in the location
  // vector, which is what dests and initial hold.
  int id;
  bool final_;
  struct Edge {
    node_ptr label;            // a model-language formula
    // All destinations of one edge are entered together, while the edges of a location are
    // alternatives to each other.
    std::vector<size_t> dests; // indices into the location vector
  };
  std::vector<Edge> edges;
};
// Common form of both automaton packages, so that Construction needs to know neither. A
// default-constructed one, without locations, stands for "no automaton".
struct Premise {
  std::vector<Loc> locs;
  std::vector<std::vector<size_t>> initial; // a disjunction of conjunctions
};

// Works in two passes: the nodes are collected first, so that an edge to a node further down the
// list already has an index to refer to.
Premise fromSugar(TesselEnv_ptr env, SugarAutomaton_ptr a) {
  Premise p;
  std::vector<SugarAutomatonNode_ptr> nodes;
  for (lsElem* e = a->nodes->top; e != nullptr; e = e->nextPtr)
    nodes.push_back(static_cast<SugarAutomatonNode_ptr>(e->userData));
  auto index = [&](SugarAutomatonNode_ptr n) {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i] == n) return i;
    return size_t{0};
  };
  for (SugarAutomatonNode_ptr n : nodes) {
    Loc l{n->id, SugarAutomatonLocIsAccepting(a, n) != 0, {}};
    for (lsElem* e = n->out_edges->top; e != nullptr; e = e->nextPtr) {
      auto* edge = static_cast<SugarAutomatonEdge_ptr>(e->userData);
      Loc::Edge x{get_formula_from_label(env, edge->label), {}};
      for (lsElem* d = edge->dests->top; d != nullptr; d = d->nextPtr)
        x.dests.push_back(index(static_cast<SugarAutomatonNode_ptr>(d->userData)));
      l.edges.push_back(x);
    }
    p.locs.push_back(l);
  }
  // The initial condition is an array of arrays: the outer level is the disjunction, each inner
  // array one conjunction of nodes.
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    std::vector<size_t> conj;
    for (int j = 0; j < array_n(c); ++j)
      conj.push_back(index(array_fetch(SugarAutomatonNode_ptr, c, j)));
    p.initial.push_back(conj);
  }
  return p;
}

// Transitions here have a single end location, so every edge gets exactly one destination and the
// initial condition is at most one conjunction of one location.
Premise fromAddon(Automaton_ptr a) {
  Premise p;
  std::vector<AutomataLoc_ptr> locs;
  Slist_ptr list = AbstractAutomaton_get_location_list(a);
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i))
    locs.push_back(static_cast<AutomataLoc_ptr>(Siter_element(i)));
  auto index = [&](AutomataLoc_ptr n) {
    for (size_t i = 0; i < locs.size(); ++i)
      if (locs[i] == n) return i;
    return size_t{0};
  };
  for (AutomataLoc_ptr l : locs) {
    Loc x{AutomataLoc_get_id(l), AutomataLoc_is_final(l), {}};
    Slist_ptr ts = AutomataLoc_get_transitions(l);
    for (Siter i = Slist_first(ts); !Siter_is_end(i); i = Siter_next(i)) {
      auto* t = static_cast<AutomataTransition_ptr>(Siter_element(i));
      x.edges.push_back({AutomataLabel_get_expr(AutomataTransition_get_label(t)),
                         {index(AutomataTransition_get_end_location(t))}});
    }
    p.locs.push_back(x);
  }
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(a);
  // Without a unique initial location the disjunction stays empty, which initial() renders as
  // FALSE.
  if (init != nullptr) p.initial.push_back({index(init)});
  return p;
}

// Each object draws one number from the environment's counter and puts it into every name it
// makes. Build one record per object: a second one would reuse the names of the first.
class Construction {
public:
  Construction(TesselEnv_ptr env, SymbTable_ptr st)
      : env_(env), st_(st), nodes_(TesselEnv_nodes(env)), n_(++CaldraNames_of(env).encoding) {}

  // The monitor of {r} |-> q from where p holds.
  Sugar_Automaton_SMV_ptr implication(const Premise& r, node_ptr P, node_ptr Q) {
    Sugar_Automaton_SMV_ptr out = Sugar_Automaton_SMVCreate(env_);
    std::vector<node_ptr> v;
    for (const Loc& l : r.locs)
      v.push_back(var("q_SI", l.id));
    // Nothing is demanded of the first state alone; the start condition goes into TLR instead,
    // since p may hold at any step.
    out->I = mk(TRUEEXP, Nil);
    // If no match of r can ever end, the implication holds vacuously: TLR is TRUE and no state
    // variable is listed. The empty premise that record() passes when there is no automaton ends
    // here too.
    if (!reachesFinal(r)) {
      out->TLR = mk(TRUEEXP, Nil);
      return out;
    }
    for (node_ptr x : v)
      out->LR = NodeMgr_cons(nodes_, x, out->LR);
    node_ptr constraint = Nil;
    for (size_t i = 0; i < r.locs.size(); ++i) {
      const Loc& l = r.locs[i];
      // With no edges the subset loop below would have only the empty mask and yield Nil instead
      // of a formula. A location without edges has nothing to pass on, so it gets no constraint.
      if (l.edges.empty()) continue;
      std::vector<node_ptr> items, labels;
      for (const Loc::Edge& e : l.edges) {
        node_ptr step = Nil;
        for (size_t d : e.dests) {
          node_ptr x = mk(NEXT, v[d]);
          // The letter that enters a final location is read in the current state, so q is demanded
          // now and not under NEXT. This gives the overlap of |->.
          if (r.locs[d].final_) x = mk(AND, x, Q);
          step = step == Nil ? x : mk(AND, step, x);
        }
        items.push_back(step == Nil ? e.label : mk(AND, e.label, step));
        labels.push_back(e.label);
      }
      node_ptr D = Nil;
      const size_t k = items.size();
      // Every enabled edge has to be followed, not just one. Each mask picks the edges whose
      // labels hold, with their steps, and negates the other labels. For two edges a/s and b/t the
      // four cases are !a & !b, a & s & !b, b & t & !a, and a & s & b & t, which together equal (a
      // -> s) & (b -> t). The formula has 2^k cases for k edges.
      for (size_t mask = 0; mask < (size_t{1} << k); ++mask) {
        node_ptr c = Nil;
        for (size_t j = 0; j < k; ++j)
          if ((mask >> j & 1) != 0) c = c == Nil ? items[j] : mk(AND, c, items[j]);
        for (size_t j = 0; j < k; ++j)
          if ((mask >> j & 1) == 0) {
            node_ptr nl = mk(NOT, labels[j]);
            c = c == Nil ? nl : mk(AND, c, nl);
          }
        D = D == Nil ? c : mk(OR, c, D);
      }
      constraint = accumulate(constraint, mk(IMPLIES, v[i], D));
    }
    node_ptr B = initial(r, v);
    node_ptr start = mk(IMPLIES, P, B);
    // The constraint is Nil when no location has edges; then only the start condition remains.
    out->TLR = constraint == Nil ? start : mk(AND, start, constraint);
    return out;
  }

  // The breakpoint construction of {r} <>-> q from where p holds.
  Sugar_Automaton_SMV_ptr conjunction(const Premise& r, node_ptr P, node_ptr Q) {
    Sugar_Automaton_SMV_ptr out = Sugar_Automaton_SMVCreate(env_);
    // Collects the symbols that the edge labels depend on; those of P and Q are not added here.
    Set_t symbols = Set_MakeEmpty();
    for (const Loc& l : r.locs)
      for (const Loc::Edge& e : l.edges) {
        Set_t deps = Formula_GetDependencies(st_, e.label, Nil);
        symbols = Set_Union(symbols, deps);
        Set_ReleaseSet(deps);
      }
    // The list the record was created with is released before it is replaced. The new one is a
    // copy, so it outlives the set released next.
    NodeList_destroy(out->symbols);
    out->symbols = NodeList_copy(Set_Set2List(symbols));
    Set_ReleaseSet(symbols);
    node_ptr rs = sym_intern(env_, ("__Rempty__" + std::to_string(n_)).c_str());
    std::vector<node_ptr> L, R;
    node_ptr rempty = Nil, step = Nil, inclusion = Nil;
    bool anyFinal = false;
    for (const Loc& l : r.locs) {
      // L marks the obligations that are open, R those still being waited for since the last
      // breakpoint. Rempty says that no R variable holds.
      node_ptr rl = var("q_SC_R", l.id), ll = var("q_SC_L", l.id);
      R.push_back(rl);
      L.push_back(ll);
      out->R = NodeMgr_cons(nodes_, rl, out->R);
      out->L = NodeMgr_cons(nodes_, ll, out->L);
      out->LR = NodeMgr_cons(nodes_, ll, NodeMgr_cons(nodes_, rl, out->LR));
      rempty = accumulate(rempty, mk(NOT, rl));
      // Used under the Rempty symbol: after a breakpoint every open L is loaded into R. As
      // inclusion also demands R -> L, the next R then equals the next L; with locations 1 and 2
      // open in L, both are in R.
      step = accumulate(step, mk(NEXT, mk(IMPLIES, ll, rl)));
      inclusion = accumulate(inclusion, mk(IMPLIES, rl, ll));
      anyFinal = anyFinal || l.final_;
    }
    node_ptr lc = Nil, rc = Nil;
    for (size_t i = 0; i < r.locs.size(); ++i) {
      const Loc& l = r.locs[i];
      // A location without edges can never discharge its obligation, so it must not be occupied.
      // If it is final, entering it was "next L or q", and with L ruled out only q remains.
      if (l.edges.empty()) {
        lc = accumulate(lc, mk(NOT, L[i]));
        rc = accumulate(rc, mk(NOT, R[i]));
        continue;
      }
      node_ptr ld = Nil, rd = Nil;
      for (const Loc::Edge& e : l.edges) {
        node_ptr el = Nil, er = Nil;
        for (size_t d : e.dests) {
          node_ptr xl = mk(NEXT, L[d]), xr = mk(NEXT, R[d]);
          // Entering a final location discharges the obligation if q holds at that letter;
          // otherwise the run must go on from there. So q is an alternative here, where the
          // implication has it as an extra demand.
          if (r.locs[d].final_) {
            xl = mk(OR, xl, Q);
            xr = mk(OR, xr, Q);
          }
          el = el == Nil ? xl : mk(AND, el, xl);
          er = er == Nil ? xr : mk(AND, er, xr);
        }
        el = el == Nil ? e.label : mk(AND, e.label, el);
        er = er == Nil ? e.label : mk(AND, e.label, er);
        // One edge that can be taken is enough, hence a disjunction, unlike the case split of the
        // implication.
        ld = ld == Nil ? el : mk(OR, ld, el);
        rd = rd == Nil ? er : mk(OR, rd, er);
      }
      lc = accumulate(lc, mk(IMPLIES, L[i], ld));
      rc = accumulate(rc, mk(IMPLIES, R[i], rd));
    }
    // Without a final location q appears in no constraint, so no obligation can be discharged
    // through it. The leading dashes make these lines comments of the model language, as they go
    // to the output stream. The record is built all the same.
    if (!anyFinal) {
      StreamMgr_ptr streams = TesselEnv_streams(env_);
      const char* warn = "--WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n";
      for (int i = 0; i < 4; ++i)
        StreamMgr_print_output(streams, "%s", warn);
      for (int i = 0; i < 4; ++i)
        StreamMgr_print_output(streams, "--The set of accepting states is empty!!!!!\n");
      for (int i = 0; i < 4; ++i)
        StreamMgr_print_output(streams, "%s", warn);
    }
    node_ptr T = mk(TRUEEXP, Nil);
    // The accumulated parts are Nil only when the premise has no locations at all.
    auto orTrue = [&](node_ptr x) { return x == Nil ? T : x; };
    // A new obligation is entered in L only. R picks it up at the next breakpoint, so obligations
    // that keep arriving cannot hold up the current round.
    node_ptr G = initial(r, L);
    out->TLR =
        mk(AND, mk(IMPLIES, P, G),
           mk(AND, orTrue(lc),
              mk(AND, mk(IMPLIES, rs, orTrue(step)), mk(AND, orTrue(rc), orTrue(inclusion)))));
    out->I = T;
    out->Rempty = orTrue(rempty);
    // TLR mentions the condition only through this symbol; Rempty above is the formula that it
    // names.
    out->Rempty_symbol = rs;
    return out;
  }

private:
  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  NodeMgr_ptr nodes_;
  unsigned n_; // this construction's number

  node_ptr mk(int k, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes_, k, l, r); }
  // Whether a run from the initial locations along edges that are not
  // labelled FALSE reaches a final location.
  static bool reachesFinal(const Premise& r) {
    // Destinations are followed one by one, even those an edge enters together, so a true result
    // means that some branch arrives.
    std::vector<char> seen(r.locs.size(), 0);
    std::vector<size_t> todo;
    for (const auto& conj : r.initial)
      for (size_t i : conj)
        todo.push_back(i);
    while (!todo.empty()) {
      const size_t i = todo.back();
      todo.pop_back();
      // An index may be queued several times before it is visited; this test also ends the search
      // on loops.
      if (seen[i] != 0) continue;
      seen[i] = 1;
      if (r.locs[i].final_) return true;
      for (const Loc::Edge& e : r.locs[i].edges)
        if (node_get_type(e.label) != FALSEEXP)
          for (size_t d : e.dests)
            todo.push_back(d);
    }
    return false;
  }
  // Nil stands for the conjunction that has no member yet.
  node_ptr accumulate(node_ptr a, node_ptr x) { return a == Nil ? x : mk(AND, a, x); }
  node_ptr var(const char* prefix, int id) {
    char name[1000];
    // For example, prefix q_SI, construction 3 and location 7 give q_SI_3_7.
    const int c = std::snprintf(name, sizeof(name), "%s_%u_%d", prefix, n_, id);
    SNPRINTF_CHECK(c, sizeof(name));
    return sym_intern(env_, name);
  }
  // The disjunction of the initial conjunctions' variables (FALSE for none).
  node_ptr initial(const Premise& r, const std::vector<node_ptr>& v) {
    node_ptr B = Nil;
    for (const auto& conj : r.initial) {
      node_ptr c = Nil;
      for (size_t i : conj)
        c = c == Nil ? v[i] : mk(AND, c, v[i]);
      // An empty conjunction demands nothing and is TRUE, whereas an empty disjunction becomes
      // FALSE below. P -> FALSE then forbids p altogether.
      if (c == Nil) c = mk(TRUEEXP, Nil);
      B = B == Nil ? c : mk(OR, B, c);
    }
    return B == Nil ? mk(FALSEEXP, Nil) : B;
  }
};

// always (p -> S) or G (p -> S), S a suffix implication or conjunction.
bool simpleFormula(node_ptr phi) {
  // Only the outermost operator is looked at, so a formula still wrapped in a CONTEXT node is not
  // recognised.
  if (phi == Nil || (node_get_type(phi) != PSL_ALWAYS && node_get_type(phi) != OP_GLOBAL))
    return false;
  node_ptr imp = car(phi);
  if (imp == Nil || node_get_type(imp) != IMPLIES || cdr(imp) == Nil) return false;
  const int k = node_get_type(cdr(imp));
  return k == PSL_SUFFIX_IMPL_OVERLAP || k == PSL_SUFFIX_IMPL_DIAMOND;
}

Sugar_Automaton_SMV_ptr record(BoolEnc_ptr enc, node_ptr phi, int mode, bool addon) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // The GOTO node merely pairs the formula with the mode, so that the same formula under two modes
  // gets two records.
  node_ptr key = NodeMgr_find_node(nodes, GOTO, phi,
                                   NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(mode), Nil));
  // A stored null looks like a miss, so a formula without a record is examined again at each call.
  if (void* m = sugar_memoized(env, SOS_AUTOMATA_MEMO_HASH, key); m != nullptr)
    return static_cast<Sugar_Automaton_SMV_ptr>(m);
  Sugar_Automaton_SMV_ptr out = nullptr;
  // Mode 1 sends the whole formula through the general automaton, whatever its shape and whichever
  // package was asked for; the other modes handle simple formulas only.
  if (mode == 1) {
    out = Sugar_AutomatonGetSMV(st, Sugar_TesselAutomatonGenerateMemoizing(env, phi), 1);
  } else if (simpleFormula(phi)) {
    node_ptr imp = car(phi);
    node_ptr S = cdr(imp);
    // Both sides of the suffix operator are turned into LTL, while the premise r stays a SERE
    // because the automaton builders take it in that form.
    node_ptr P = PslNode_pslltl2ltl(env, car(imp), PSL2CORE);
    node_ptr r = psl_node_suffix_expression_get_premise(S);
    node_ptr Q = PslNode_pslltl2ltl(env, psl_node_suffix_expression_get_consequence(S), PSL2CORE);
    Premise premise;
    bool have = false;
    if (addon) {
      AutomataManager_ptr manager = AutomataManager_create(env);
      Automaton_ptr a = Sugar_TesselAutomatonAddonGenerateMemoizing(env, manager, r);
      AutomataManager_destroy(manager);
      if (a != nullptr) {
        premise = fromAddon(a);
        have = true;
      }
    } else if (SugarAutomaton_ptr a = premiseAutomaton(env, r); a != nullptr) {
      premise = fromSugar(env, a);
      have = true;
    }
    const bool implication = node_get_type(S) == PSL_SUFFIX_IMPL_OVERLAP;
    // An implication without an automaton still gets a record, which is TRUE; a conjunction
    // without one gets null. The encoding counter moves only when a Construction is made, so memo
    // hits leave it alone.
    if (have || implication) {
      Construction c(env, st);
      out = implication ? c.implication(premise, P, Q) : c.conjunction(premise, P, Q);
    }
  }
  sugar_memoize(env, SOS_AUTOMATA_MEMO_HASH, key, out);
  return out;
}

// The result runs parallel to the input, with a null entry where a formula has no record. Only the
// list is new; the records still belong to the memo table.
lsList automataList(BoolEnc_ptr enc, lsList formulas, int mode, bool addon) {
  lsList out = lsCreate();
  for (lsElem* e = formulas->top; e != nullptr; e = e->nextPtr)
    lsNewEnd(out, record(enc, static_cast<node_ptr>(e->userData), mode, addon), LS_NH);
  return out;
}

} // namespace

lsList psl_automata_list_fmcad(BoolEnc_ptr enc, lsList formulas, int mode) {
  return automataList(enc, formulas, mode, false);
}
lsList psl_automata_list_fmcad_automata_addon(BoolEnc_ptr enc, lsList formulas, int mode) {
  return automataList(enc, formulas, mode, true);
}

// Merges G operators upwards through conjunctions until nothing changes. G p & (G q & G r) first
// gives G (q & r) on the right and then G (p & (q & r)). Operators other than G, AND and CONTEXT
// are not entered.
node_ptr ltl_pop_globally(NodeMgr_ptr nodes, node_ptr f) {
  auto G = [&](node_ptr x) { return NodeMgr_find_node(nodes, OP_GLOBAL, x, Nil); };
  auto And = [&](node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, AND, a, b); };
  auto isG = [](node_ptr x) { return x != Nil && node_get_type(x) == OP_GLOBAL; };
  while (true) {
    if (f == Nil) return f;
    // The result stays a CONTEXT node, so a G inside it is not merged with one outside.
    if (node_get_type(f) == CONTEXT)
      return NodeMgr_find_node(nodes, CONTEXT, car(f), ltl_pop_globally(nodes, cdr(f)));
    if (isG(f) && isG(car(f))) {
      f = car(f);
      continue;
    }
    if (isG(f) && car(f) != Nil && node_get_type(car(f)) == AND) {
      node_ptr a = ltl_pop_globally(nodes, car(car(f)));
      node_ptr b = ltl_pop_globally(nodes, cdr(car(f)));
      // A G directly below the outer one is redundant and is stripped: G (G p & q) becomes G (p &
      // q).
      node_ptr g = G(And(isG(a) ? car(a) : a, isG(b) ? car(b) : b));
      // Equal nodes are shared by the node manager, so comparing pointers tells whether the pass
      // changed anything. Without this exit the loop would rebuild the same node forever.
      if (g == f) return f;
      f = g;
      continue;
    }
    if (node_get_type(f) == AND) {
      node_ptr a = ltl_pop_globally(nodes, car(f));
      node_ptr b = ltl_pop_globally(nodes, cdr(f));
      // Both conjuncts must be G; a mixed conjunction such as G p & q keeps its form, with each
      // side already normalised.
      if (isG(a) && isG(b)) {
        f = G(And(car(a), car(b)));
        continue;
      }
      return And(a, b);
    }
    return f;
  }
}

// Gathers all top-level G formulas into a single one at the end of a new list and keeps the others
// in order: G a, b, G c becomes b, G (c & a). Positions therefore no longer match the input, which
// is left unchanged.
lsList ltl_process_properties(NodeMgr_ptr nodes, lsList formulas) {
  lsList out = lsCreate();
  node_ptr conj = Nil;
  for (lsElem* e = formulas->top; e != nullptr; e = e->nextPtr) {
    auto f = static_cast<node_ptr>(e->userData);
    if (f != Nil && node_get_type(f) == OP_GLOBAL)
      conj = conj == Nil ? car(f) : NodeMgr_find_node(nodes, AND, car(f), conj);
    else
      lsNewEnd(out, f, LS_NH);
  }
  // No G is added when the input had none, so an empty list stays empty.
  if (conj != Nil) lsNewEnd(out, NodeMgr_find_node(nodes, OP_GLOBAL, conj, Nil), LS_NH);
  return out;
}
