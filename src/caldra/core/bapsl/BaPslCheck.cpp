// The search over the prime implicants of the Boolean abstraction and the
// two deciders of one formula. Entry point BaPsl_check_pslspec_ba; the
// deciders (bapsl_ba_decide) run the framework's staged BDD LTL check or
// its incremental SBMC with completeness check on a property made for one
// decision, under the CPU-time limits of the record, which are lifted on
// every way out.
#include "caldra/core/bapsl/BaPslCheck.h"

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
#include "tessel/core/utils/TesselEnvServices.h"

#include <climits>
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

bool decideBdd(BaPsl_Ba_ptr ba, node_ptr formula) {
  TesselEnv_ptr env = EnvObject_get_environment(ba);
  TimeoutGuard guard;
  startConstruction(ba);
  PropOwner prop{Prop_create_partial(env, formula, Prop_Psl)};
  Prop_set_environment_fsms(env, prop.p);
  struct CheckOwner {
    Ltl_StructCheckLtlSpec_ptr c;
    ~CheckOwner() { Ltl_StructCheckLtlSpec_destroy(c); }
  } check{Ltl_StructCheckLtlSpec_create(env, prop.p)};
  Ltl_StructCheckLtlSpec_set_negate_formula(check.c, false);
  Ltl_StructCheckLtlSpec_build(check.c);
  startSearch(ba);
  Ltl_StructCheckLtlSpec_check(check.c);
  BddOwner out{BddEnc_get_dd_manager(TesselEnv_bdd_enc(env)),
               Ltl_StructCheckLtlSpec_get_clean_s0(check.c)};
  endSearch(ba);
  return !bdd_is_false(out.dd, out.b);
}

// With assumptions (the pairs' atom literals) the SAT decision answers an
// unsatisfiable formula with the negation of its conflict, a subset of them.
BaPslAnswer decideSat(BaPsl_Ba_ptr ba, node_ptr formula, int bound, bool* satisfiable,
                      const BaPslPairs* assume = nullptr, bdd_ptr* conflict = nullptr) {
  TesselEnv_ptr env = EnvObject_get_environment(ba);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  TimeoutGuard guard;
  startConstruction(ba);
  // A path satisfying the formula is a counterexample of its negation.
  node_ptr negated =
      PslNode_new_context(nodes, car(formula), psl_new_node(nodes, NOT, cdr(formula), Nil));
  PropOwner prop{Prop_create_partial(env, negated, Prop_Psl)};
  Prop_set_environment_fsms(env, prop.p);
  startSearch(ba);
  struct ListOwner {
    Slist_ptr l = nullptr;
    ~ListOwner() {
      if (l != nullptr) Slist_destroy(l);
    }
  } assumptions, used;
  int r;
  if (assume != nullptr) {
    assumptions.l = Slist_create();
    for (const auto& [atom, value] : *assume) {
      node_ptr v = NodeMgr_find_node(nodes, DOT, car(formula), atom);
      Slist_push(assumptions.l, value ? v : NodeMgr_find_node(nodes, NOT, v, Nil));
    }
    r = Sbmc_zigzag_incr_assume(env, prop.p, bound, false, true, assumptions.l, &used.l);
  } else {
    r = Sbmc_zigzag_incr(env, prop.p, bound, false, true);
  }
  endSearch(ba);
  if (r != 0) return BAPSL_ERROR;
  if (Prop_get_status(prop.p) == Prop_True) {
    *satisfiable = false;
    if (conflict != nullptr && assumptions.l != nullptr) {
      // The engine reports the assumptions of its completeness proof only;
      // its bounded search used all of them as constraints, so the sound
      // conflict is the whole set.
      node_ptr c = NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil);
      for (Siter i = Slist_first(assumptions.l); !Siter_is_end(i); i = Siter_next(i))
        c = NodeMgr_find_node(nodes, AND, static_cast<node_ptr>(Siter_element(i)), c);
      *conflict =
          BddEnc_expr_to_bdd(TesselEnv_bdd_enc(env), NodeMgr_find_node(nodes, NOT, c, Nil), Nil);
      BaPsl_Log(env, 1, "\nThe conflict contains %d out of %d atoms.\n\n",
                Slist_get_size(assumptions.l), Slist_get_size(assumptions.l));
    }
    return BAPSL_DECIDED;
  }
  if (Prop_get_status(prop.p) == Prop_False) {
    *satisfiable = true;
    return BAPSL_DECIDED;
  }
  return BAPSL_UNDECIDED;
}

[[noreturn]] void invalidCode(const char* function, int line) {
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", "caldra/core/bapsl/BaPslCheck.cpp", line,
               function);
  std::exit(4);
}

class Search {
public:
  Search(BaPsl_Ba_ptr ba, const BaPslCheckPslSpecBaOpts& opts)
      : ba_(ba), opts_(opts), env_(EnvObject_get_environment(ba)), nodes_(TesselEnv_nodes(env_)),
        enc_(TesselEnv_bdd_enc(env_)), dd_(BddEnc_get_dd_manager(enc_)) {}

  // 1 after a failure of the bounded model checker; 0 with the verdict
  // logged.
  int run() {
    node_ptr abstraction = BaPsl_Ba_get_ba_formula(ba_);
    context_ = car(abstraction);
    BddOwner A{dd_, BddEnc_expr_to_bdd(enc_, cdr(abstraction), context_)};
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
        BaPsl_Log(env_, 2,
                  "Computing the set of fair states for abstract prime implicant %d in round %d "
                  "with maximum k=%d:\n\n",
                  i, round, static_cast<int>(k));
        bool sat = false;
        BddOwner learned{dd_, nullptr};
        const int r = decide(PslNode_new_context(nodes_, context_, body), static_cast<int>(k), &sat,
                             false, learning() ? &pairs : nullptr, &learned.b);
        BddOwner notP{dd_, bdd_not(dd_, P.b)};
        if (r == 1) return 1;
        if (r == 2) {
          BaPsl_Log(env_, 2,
                    "The prime implicant %d is undecided in round %d with maximum k=%d.\n\n\n", i,
                    round, static_cast<int>(k));
          cur.reset(bdd_and(dd_, cur.b, notP.b));
          continue;
        }
        if (sat) {
          BaPsl_Log(env_, 2,
                    "The prime implicant %d is satisfiable in round %d with maximum k=%d.\n\n\n", i,
                    round, static_cast<int>(k));
          satisfiable = true;
          break;
        }
        BaPsl_Log(env_, 2,
                  "The prime implicant %d is unsatisfiable in round %d with maximum k=%d.\n\n\n", i,
                  round, static_cast<int>(k));
        cur.reset(bdd_and(dd_, cur.b, notP.b));
        all.reset(bdd_and(dd_, all.b, notP.b));
        // the conflict rules out every cube holding its literals
        if (learned.b != nullptr && !bdd_is_false(dd_, all.b)) {
          cur.reset(bdd_and(dd_, cur.b, learned.b));
          all.reset(bdd_and(dd_, all.b, learned.b));
        }
      }
      if (looked == -1) looked = i;
      BaPsl_Log(env_, 2, "\n\nExiting round %d after looking at %d prime implicants.\n\n", round,
                i);
    }
    return verdict(satisfiable, looked == -1 ? 0 : looked);
  }

private:
  // 0 decided, 1 failure of the bounded model checker, 2 undecided.
  int decide(node_ptr formula, int bound, bool* sat, bool essentials,
             const BaPslPairs* assume = nullptr, bdd_ptr* conflict = nullptr) {
    if (opts_.use_bdd) {
      *sat = decideBdd(ba_, formula);
      return 0;
    }
    const BaPslAnswer a = decideSat(ba_, formula, bound, sat, assume, conflict);
    if (a == BAPSL_ERROR) {
      StreamMgr_print_error(TesselEnv_streams(env_),
                            "check_pslspec_ba: the bounded model checker failed\n");
      return 1;
    }
    if (a == BAPSL_UNDECIDED) {
      if (essentials || bound == INT_MAX) invalidCode(__func__, __LINE__);
      return 2;
    }
    return 0;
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

  int verdict(bool satisfiable, int looked) {
    OptsHandler_ptr opts = TesselEnv_options(env_);
    const char* s = satisfiable ? "satisfiable" : "unsatisfiable";
    if (opt_verbose_level_ge(opts, 1))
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

BaPslAnswer bapsl_ba_decide(BaPsl_Ba_ptr ba, node_ptr formula, bool use_bdd, int bound,
                            bool* satisfiable) {
  if (use_bdd) {
    *satisfiable = decideBdd(ba, formula);
    return BAPSL_DECIDED;
  }
  return decideSat(ba, formula, bound, satisfiable);
}

int BaPsl_check_pslspec_ba(TesselEnv_ptr env, Prop_ptr prop, const BaPslCheckPslSpecBaOpts* opts) {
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
    const BaPslAnswer a = bapsl_ba_decide(ba, ba->checked_formula, opts->use_bdd, INT_MAX, &sat);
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
