// Range extraction over a machine's INIT, INVAR and TRANS. Relational
// bounds against constants give the ranges of the inputs (TRANS) and the
// invariant ranges of the state variables (INVAR); the assignments the
// predicate extractor finds give the initial ranges and, pass after pass in
// dependency order, the ranges of the successors, until nothing changes or
// the pass limit is reached (the variables still moving and every variable
// reading them are then widened to their invariant ranges). Also here: the
// counter guesses over one-variable predicate clusters and their SAT check,
// and the exact values of a set of BDD states.
#include "caldra/core/simp/range_red/simpVarRanges.h"

#include "tessel/core/bmc/bmcInvar.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/pne/PredicateExtractor.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/node/conjuncts.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// The comparison is strict: asking for level 2 answers true from verbosity 3 upwards. The
// guessed-invariant messages near the end of the code use the non-strict test instead.
bool verbose_above(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

// Accepts integer and word literals alone. A symbolic enum constant or a boolean is not a bound,
// so a relation such as x = red leaves the range of x untouched.
bool is_bound(node_ptr n) {
  const int k = node_get_type(n);
  return k == NUMBER || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD;
}

// The bounds a variable's relations give: the largest lower bound and the
// smallest upper bound seen, or a contradiction.
struct Bounds {
  // Nil in either field means that no relation has limited that side yet; from_relations then
  // fills the side with the extreme value of the variable's type.
  node_ptr lower = Nil;
  node_ptr upper = Nil;
  // The relations found, oriented as c <= x and x <= c (for the dumps).
  Set_t preds = Set_MakeEmpty();
  // Final once set: relation() ignores later relations on the variable, and from_relations gives
  // it a one-value domain instead of an interval.
  bool contradictory = false;
  bool inconsistent = false; // the bounds exclude each other (not a FALSE relation)
};

// One more than c, or Nil when c is the largest value of its kind.
node_ptr bound_step(TesselEnv_ptr env, node_ptr c, bool up) {
  // Callers read Nil as "no such value", so x > c with c at the top of its kind becomes an
  // unsatisfiable relation and not a bound that wraps around.
  if (up) return rr_interval_successor(env, c);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  WordNumberMgr_ptr words = TesselEnv_words(env);
  if (node_get_type(c) == NUMBER) {
    // The test comes before the subtraction because INT_MIN - 1 would be signed overflow, which is
    // undefined in C++.
    if (node_get_int(c) == INT_MIN) return Nil;
    return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(node_get_int(c) - 1), Nil);
  }
  WordNumber_ptr w = static_cast<WordNumber_ptr>(c->left.wntype);
  const int width = WordNumber_get_width(w);
  // The smallest value depends on signedness: for 4 bits it is -8 when signed and 0 when unsigned.
  // Unsigned x < 5 gives 4, while x < 0 meets the minimum and gives Nil.
  WordNumber_ptr min = node_get_type(c) == NUMBER_SIGNED_WORD
                           ? WordNumberMgr_min_signed_value(words, width)
                           : WordNumberMgr_integer_to_word_number(words, 0, width);
  // This compares pointers, so it relies on the word manager handing out one shared object per
  // value and width. With separate objects the minimum would go unnoticed and the subtraction
  // below would be applied to it.
  if (w == min) return Nil;
  WordNumber_ptr one = WordNumberMgr_integer_to_word_number(words, 1, width);
  return NodeMgr_find_node(nm, node_get_type(c), NODE_PTR(WordNumberMgr_minus(words, w, one)), Nil);
}

// Holds the working state of one extraction. run() fills the assignment tables and the reverse
// dependency graph as it goes, and the private helpers read them, so an object is built for one
// machine and run once.
class Extractor {
public:
  Extractor(TesselEnv_ptr env, SexpFsm_ptr fsm)
      : env_(env), st_(SexpFsm_get_symb_table(fsm)), fsm_(fsm), em_(TesselEnv_exprs(env)),
        nm_(TesselEnv_nodes(env)), streams_(TesselEnv_streams(env)),
        wff_(TesselEnv_wff_printer(env)) {}

  // Works on two maps. m is the result: input ranges first, then the state ranges, which grow from
  // the initial values. inv holds the invariant range of the state and frozen variables; it caps
  // what evaluate() may add and is what variables are widened to. The caller owns m, and inv is
  // freed here.
  hash_ptr run(int fixpoint) {
    hash_ptr m = new_assoc();
    hash_ptr inv = new_assoc();
    from_relations(SexpFsm_get_trans(fsm_), m, true);
    restrict_to_type_ranges(m, true);
    from_relations(SexpFsm_get_invar(fsm_), inv, false);
    restrict_to_type_ranges(inv, false);
    if (verbose_above(env_, 2)) {
      FILE* log = log_file();
      std::fprintf(log, "------------------------------------\nRanges of vars after INVAR:\n");
      range_print_var_ranges(env_, log, m);
      range_print_var_ranges(env_, log, inv);
      std::fprintf(log, "------------------------------------\n");
    }
    collect_assignments();

    // Initial states.
    std::vector<node_ptr> init_order = sorted_keys(init_, false);
    print_order("Vars having INIT/INVAR assignments and sorted by dependency: ", init_order);
    for (node_ptr v : state_frozen_vars()) {
      // Variables with no initial assignment take a copy of their invariant range. This must
      // precede the evaluation of init_order, since those right-hand sides may read such a
      // variable and look its range up in m.
      if (init_.find(v) != init_.end()) continue;
      Simp_range_set_var_range(m, v, copy_or_undef(inv, v));
      if (verbose_above(env_, 3)) {
        Logger_nlog(TesselEnv_logger(env_), wff_,
                    "Range set to undef (i.e. invar/type range) as no init/invar assignments "
                    "found for state var : %N\n",
                    v);
      }
    }
    // The order puts a variable after the ones its assignments read, so one sweep is enough: with
    // a := 2 and b := a + 1, a is already {2} when b is evaluated.
    for (node_ptr v : init_order)
      evaluate(v, init_[v], m, inv);
    if (verbose_above(env_, 2)) print_final("Ranges of vars after init-assignment:\n", m);

    // Successors.
    std::vector<node_ptr> next_order = sorted_keys(next_, true);
    print_order("Vars having TRANS/INVAR assignments and sorted by dependency: ", next_order);
    for (node_ptr v : state_frozen_vars()) {
      // A frozen variable keeps its initial value along a run, so having no next-state assignment
      // is no reason to widen it.
      if (SymbTable_is_symbol_frozen_var(st_, v)) continue;
      // The table is keyed by the node next(v), not by v. A state variable without an entry may
      // move to whatever its invariant allows, so its range is widened before the passes start and
      // their readers see the wide range from the first pass.
      if (next_.find(next_of(v)) != next_.end()) continue;
      union_with_invariant(m, inv, v);
      if (verbose_above(env_, 3)) {
        Logger_nlog(TesselEnv_logger(env_), wff_,
                    "Range set to undef (i.e. invar/type) range as no trans/invar assignments "
                    "found for state var : %N\n",
                    v);
      }
    }
    // The first pass has index 0 and the limit is tested after a pass, so fixpoint 20 allows 21
    // passes. With 0 the limit test never fires and the loop ends only on a pass without changes.
    // A negative value skips the loop.
    if (fixpoint >= 0) {
      std::vector<node_ptr> missed;
      for (int pass = 0;; ++pass) {
        std::vector<node_ptr> changed;
        for (node_ptr key : next_order) {
          // Keys are next(x) nodes while the ranges in m belong to x, hence car(key) in the list
          // of changed variables that widen_missed later receives.
          if (evaluate(key, next_[key], m, inv)) changed.push_back(car(key));
        }
        if (changed.empty()) {
          if (verbose_above(env_, 1))
            Logger_log(TesselEnv_logger(env_), "Range Computation Fixpoint reached!\n");
          break;
        }
        if (fixpoint > 0 && pass == fixpoint) {
          // These variables were still growing in the last allowed pass, so their ranges may not
          // yet hold every reachable value and cannot be returned as they are.
          missed = changed;
          break;
        }
      }
      widen_missed(m, inv, missed);
    }
    if (verbose_above(env_, 1)) print_final("Final Ranges of all vars:\n", m);
    // Freeing inv leaves m intact because invariant domains enter m as copies, through
    // copy_or_undef.
    Simp_RangeRed_free_var_ranges(inv);
    return m;
  }

  // Algorithm of the relational bounds (also used for the inputs).
  void from_relations(node_ptr constraint, hash_ptr ranges, bool inputs) {
    std::map<node_ptr, Bounds> bounds;
    // The map sorts its keys by pointer, which can differ between runs. This list keeps the
    // variables in the order their first relation was met, so that dumps and warnings follow the
    // constraint.
    std::vector<node_ptr> order;
    for (node_ptr r : Node_conjuncts(constraint))
      relation(r, inputs, bounds, order);
    if (verbose_above(env_, 5)) {
      FILE* log = log_file();
      std::fprintf(log, "------------------------------------\nPredicates over %s vars:\n",
                   inputs ? "input" : "output");
      for (node_ptr x : order) {
        Logger_nlog(TesselEnv_logger(env_), wff_,
                    "* Extracted predicates for %s var '%N': ", inputs ? "input" : "state", x);
        if (bounds[x].contradictory)
          std::fprintf(log, "contradiction was found");
        else
          Set_PrintSet(wff_, log, bounds[x].preds, nullptr, nullptr);
        std::fprintf(log, "\n");
      }
      std::fprintf(log, "------------------------------------\n");
    }
    for (node_ptr x : order) {
      const Bounds& b = bounds[x];
      SymbType_ptr type = SymbTable_get_var_type(st_, x);
      VarDomain_ptr d = VarDomain_create(env_);
      // With contradictory bounds no state or step satisfies the constraint, so any single value
      // covers the values taken. One is still put in, to keep the domain from being empty: 0 for
      // words, the first listed value for enums, the type's minimum otherwise.
      if (b.contradictory) {
        if (b.inconsistent) {
          StreamMgr_nprint_error(streams_, wff_,
                                 "\nWarning : relational constraints for variable \"%N\" are "
                                 "inconsistent\n",
                                 x);
        }
        node_ptr single = Nil;
        if (SymbType_is_word(type)) {
          single = NodeMgr_find_node(
              nm_, SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
              NODE_PTR(WordNumberMgr_integer_to_word_number(TesselEnv_words(env_), 0,
                                                            SymbType_get_word_width(type))),
              Nil);
        } else if (SymbType_is_enum(type)) {
          single = car(SymbType_get_enum_type_values(type));
        } else {
          single = range_get_min_value_of_type(env_, type);
        }
        VarDomain_add_interval(d, single, single);
      } else {
        // A side without a bound is taken from the type: an unsigned 8-bit x with x <= 5 as its
        // sole relation gets the interval 0 to 5.
        node_ptr lo = b.lower != Nil ? b.lower : range_get_min_value_of_type(env_, type);
        node_ptr hi = b.upper != Nil ? b.upper : range_get_max_value_of_type(env_, type);
        VarDomain_add_interval(d, lo, hi);
      }
      // The map entry is about to be overwritten, so the domain it held is destroyed here first.
      VarDomain_ptr old = Simp_RangeRed_get_var_range(ranges, x);
      if (old != nullptr) VarDomain_destroy(old);
      Simp_range_set_var_range(ranges, x, d);
    }
    for (auto& [x, b] : bounds)
      Set_ReleaseSet(b.preds);
  }

private:
  FILE* log_file() { return Logger_get_stream(TesselEnv_logger(env_)); }

  void print_final(const char* title, hash_ptr m) {
    FILE* log = log_file();
    std::fprintf(log, "------------------------------------\n%s", title);
    range_print_var_ranges(env_, log, m);
    std::fprintf(log, "------------------------------------\n");
  }

  void print_order(const char* title, const std::vector<node_ptr>& order) {
    if (!verbose_above(env_, 3)) return;
    Logger_ptr logger = TesselEnv_logger(env_);
    Logger_log(logger, "\n------------------------------------\n%s", title);
    for (node_ptr v : order)
      Logger_nlog(logger, wff_, "%N ", v);
    Logger_log(logger, "\n");
  }

  node_ptr next_of(node_ptr v) { return NodeMgr_find_node(nm_, NEXT, v, Nil); }

  bool is_var_for(node_ptr v, bool inputs) {
    if (!SymbTable_is_symbol_var(st_, v)) return false;
    return inputs ? SymbTable_is_symbol_input_var(st_, v)
                  : SymbTable_is_symbol_state_frozen_var(st_, v);
  }

  // Turns one conjunct into bounds on one variable. Conjuncts that are not a comparison of a
  // variable with a literal are skipped without a message, which is sound because skipping leaves
  // the range wider.
  void relation(node_ptr r, bool inputs, std::map<node_ptr, Bounds>& bounds,
                std::vector<node_ptr>& order) {
    const int op = node_get_type(r);
    if (op != EQUAL && op != LT && op != GT && op != LE && op != GE) return;
    node_ptr var = Nil;
    node_ptr c = Nil;
    bool var_left = true;
    if (SymbTable_is_symbol_var(st_, car(r))) {
      // The other side is simplified before it is tested, so a constant expression that reduces to
      // a literal, such as 2 + 3, counts as a bound too.
      node_ptr s = ExprMgr_simplify(em_, st_, cdr(r));
      if (is_bound(s)) {
        var = car(r);
        c = s;
      }
    }
    // Tried when the left side is not a variable or its partner is not a literal. var_left records
    // the swap so that the operator can be mirrored below.
    if (var == Nil && SymbTable_is_symbol_var(st_, cdr(r))) {
      node_ptr s = ExprMgr_simplify(em_, st_, car(r));
      if (is_bound(s)) {
        var = cdr(r);
        c = s;
        var_left = false;
      }
    }
    // Filters by kind: when TRANS is read for the inputs, relations on state variables are
    // dropped, and when INVAR is read for the states, those on inputs are.
    if (var == Nil || !is_var_for(var, inputs)) return;
    SymbType_ptr type = SymbTable_get_var_type(st_, var);
    if (!SymbType_is_word(type) && !SymbType_is_enum(type)) {
      // Bounds on types without extreme values end the command.
      range_get_min_value_of_type(env_, type);
    }
    // A strict bound is turned into an inclusive one by stepping to the neighbouring integer,
    // which makes sense for an enum only if all its values are integers.
    if ((op == LT || op == GT) && SymbType_is_enum(type) && !SymbType_is_pure_int_enum(type))
      return;
    auto found = bounds.find(var);
    if (found == bounds.end()) {
      order.push_back(var);
      found = bounds.emplace(var, Bounds{}).first;
    }
    Bounds& b = found->second;
    if (b.contradictory) return;
    // Oriented as x op c.
    int rel = op;
    // Mirrors the operator when the literal stands on the left: 5 > x becomes x < 5, whose upper
    // bound is then stepped down to 4. EQUAL needs no change.
    if (!var_left) {
      if (op == LT) rel = GT;
      if (op == GT) rel = LT;
      if (op == LE) rel = GE;
      if (op == GE) rel = LE;
    }
    node_ptr lower = Nil;
    node_ptr upper = Nil;
    bool unsat = false;
    switch (rel) {
    case EQUAL:
      lower = upper = c;
      break;
    case LE:
      upper = c;
      break;
    case GE:
      lower = c;
      break;
    case LT:
      upper = bound_step(env_, c, false);
      unsat = upper == Nil;
      break;
    default: // GT
      lower = bound_step(env_, c, true);
      unsat = lower == Nil;
      break;
    }
    // Reached for a strict relation beyond the extreme value, such as x < 0 on an unsigned word.
    // The inconsistent flag stays false because this warning already reports the relation;
    // from_relations warns on that flag alone.
    if (unsat) {
      StreamMgr_print_error(streams_, "\nWarning : unsatisfiable relation was found in INIT, "
                                      "INVAR or TRANS (i.e. the model cannot do even a single "
                                      "step) : ");
      StreamMgr_nprint_error(streams_, wff_, "%N", r);
      StreamMgr_print_error(streams_, "\n");
      b.contradictory = true;
      return;
    }
    if (lower != Nil) b.preds = Set_AddMember(b.preds, NodeMgr_find_node(nm_, LE, lower, var));
    if (upper != Nil) b.preds = Set_AddMember(b.preds, NodeMgr_find_node(nm_, LE, var, upper));
    // Keeps the tightest bound on each side: after x >= 2 and x >= 4 the lower bound is 4,
    // whichever came first.
    if (lower != Nil && (b.lower == Nil || RRInterval_compare(lower, b.lower) > 0)) b.lower = lower;
    if (upper != Nil && (b.upper == Nil || RRInterval_compare(upper, b.upper) < 0)) b.upper = upper;
    // Checked after each update, so the conflict is caught at the relation that completes it: x <=
    // 3 followed by x >= 7 leaves lower 7 above upper 3.
    if (b.lower != Nil && b.upper != Nil && RRInterval_compare(b.lower, b.upper) > 0) {
      b.contradictory = true;
      b.inconsistent = true;
    }
  }

  std::vector<node_ptr> vars_of(unsigned mask) {
    std::vector<node_ptr> out;
    SymbTableIter it;
    for (SymbTable_gen_iter(st_, &it, mask); !SymbTable_iter_is_end(st_, &it);
         SymbTable_iter_next(st_, &it)) {
      node_ptr v = SymbTable_iter_get_symbol(st_, &it);
      // Symbols that are BIT nodes are left out, so ranges are built for whole variables and not
      // for single bits.
      if (node_get_type(v) != BIT) out.push_back(v);
    }
    return out;
  }
  std::vector<node_ptr> state_frozen_vars() { return vars_of(STT_STATE_FROZEN_VAR); }

  // Gives each variable of the chosen kind an entry, including those without relations, which get
  // the full type range. It also removes values an interval covers but the type lacks: 2 to 7 over
  // the enum {1, 3, 7} leaves 3 and 7.
  void restrict_to_type_ranges(hash_ptr ranges, bool inputs) {
    for (node_ptr v : vars_of(inputs ? STT_INPUT_VAR : STT_STATE_FROZEN_VAR)) {
      VarDomain_ptr t = range_create_type_range(env_, SymbTable_get_var_type(st_, v));
      VarDomain_ptr old = Simp_RangeRed_get_var_range(ranges, v);
      if (old != nullptr) {
        VarDomain_intersection(t, old);
        VarDomain_destroy(old);
      }
      Simp_range_set_var_range(ranges, v, t);
    }
  }

  // The result is a fresh domain that the caller owns, even when the map has an entry. An
  // undefined domain stands for "no known limit", and evaluate() leaves such a domain alone.
  VarDomain_ptr copy_or_undef(hash_ptr ranges, node_ptr v) {
    VarDomain_ptr d = Simp_RangeRed_get_var_range(ranges, v);
    if (d != nullptr) return VarDomain_copy(d);
    VarDomain_ptr u = VarDomain_create(env_);
    VarDomain_set_undef(u);
    return u;
  }

  // Widens v in m to include its invariant range. The copy either becomes the map's domain or is
  // merged into the existing one and destroyed, so it has one owner on both paths.
  void union_with_invariant(hash_ptr m, hash_ptr inv, node_ptr v) {
    VarDomain_ptr d = Simp_RangeRed_get_var_range(m, v);
    VarDomain_ptr i = copy_or_undef(inv, v);
    if (d == nullptr) {
      Simp_range_set_var_range(m, v, i);
      return;
    }
    VarDomain_union(d, i);
    VarDomain_destroy(i);
  }

  // The assignment tables, from the predicates of INIT, INVAR and TRANS.
  void collect_assignments() {
    const struct {
      node_ptr section;
      int which; // 0 INIT, 1 INVAR, 2 TRANS
    } sections[] = {
        {SexpFsm_get_init(fsm_), 0}, {SexpFsm_get_invar(fsm_), 1}, {SexpFsm_get_trans(fsm_), 2}};
    for (const auto& s : sections) {
      // Each section gets its own extractor, so a predicate can be traced to INIT, INVAR or TRANS,
      // and that decides which table it enters. The set is read before the extractor that supplied
      // it is destroyed.
      MasterCompilePredicateExtractor_ptr pe = MasterCompilePredicateExtractor_create(st_, false);
      MasterCompilePredicateExtractor_compute_preds(pe, s.section);
      Set_t preds = MasterCompilePredicateExtractor_get_all_preds(pe);
      for (Set_Iterator_t it = Set_GetFirstIter(preds); !Set_IsEndIter(it);
           it = Set_GetNextIter(it)) {
        node_ptr p = Set_GetMember(preds, it);
        if (node_get_type(p) == EQDEF) assignment(p, s.which);
      }
      MasterCompilePredicateExtractor_destroy(pe);
    }
  }

  // Drops repeated assignments by comparing node pointers, so a duplicate costs no second
  // evaluation per pass. The order of arrival is kept.
  void add(std::map<node_ptr, std::vector<node_ptr>>& table, node_ptr key, node_ptr a) {
    std::vector<node_ptr>& v = table[key];
    if (std::find(v.begin(), v.end(), a) == v.end()) v.push_back(a);
  }

  // Sorts an assignment into the tables. From INIT, init(x) := e and x := e set the initial value.
  // From INVAR, x := e holds in every state, so it enters both tables. From TRANS, next(x) := e
  // enters the next table as it is.
  void assignment(node_ptr a, int which) {
    node_ptr lhs = car(a);
    node_ptr rhs = cdr(a);
    const int k = node_get_type(lhs);
    node_ptr var = k == NEXT || k == SMALLINIT ? car(lhs) : lhs;
    if (!SymbTable_is_symbol_var(st_, var)) return;
    // Without a table entry the variable counts as unassigned, so run() gives it its invariant
    // range and no pass has to enumerate growing unbounded values.
    if (SymbType_is_infinite_precision(SymbTable_get_var_type(st_, var))) return;
    if (which == 0) {
      if (k == SMALLINIT || (k != NEXT && k != SMALLINIT))
        add(init_, var, NodeMgr_find_node(nm_, EQDEF, var, rhs));
      return;
    }
    if (which == 1 && k != NEXT && k != SMALLINIT)
      add(init_, var, NodeMgr_find_node(nm_, EQDEF, var, rhs));
    if (k == NEXT && which == 2) {
      add(next_, lhs, a);
    } else if (k != NEXT && k != SMALLINIT) {
      // A current-state assignment is shifted one step to serve as a next-state one: x := y + 1
      // becomes next(x) := next(y) + 1, which also makes next(x) depend on next(y) in the
      // ordering.
      add(next_, next_of(var),
          NodeMgr_find_node(nm_, EQDEF, next_of(var), ExprMgr_next(em_, rhs, st_)));
    }
  }

  // The keys in dependency order (leaves first); with next keys the graph
  // is kept for the widening of the missed variables.
  std::vector<node_ptr> sorted_keys(std::map<node_ptr, std::vector<node_ptr>>& table,
                                    bool keep_graph) {
    std::map<node_ptr, std::set<node_ptr>> children;
    for (auto& [key, assigns] : table) {
      // The reference stays valid while children[d] below inserts new nodes, because std::map does
      // not move its elements. A container that relocates them on insertion would break this loop.
      std::set<node_ptr>& c = children[key];
      for (node_ptr a : assigns) {
        // Dependencies distinguish y from next(y). That is why next(x) := x + 1 is no loop:
        // next(x) reads the node x, which is a different node and has no assignment in the next
        // table.
        Set_t deps = Formula_GetDependenciesByType(st_, cdr(a), Nil, VFT_CNIF, true);
        for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it);
             it = Set_GetNextIter(it)) {
          node_ptr d = Set_GetMember(deps, it);
          c.insert(d);
          // Creates an empty entry for a dependency that is not a key. Without it the node would
          // never be peeled off as a leaf, and whatever reads it would be reported as part of a
          // loop.
          children[d];
        }
        Set_ReleaseSet(deps);
      }
    }
    if (keep_graph) {
      // Stores the edges reversed, from a node to the keys that read it, which is the direction
      // widen_missed follows.
      for (auto& [node, c] : children) {
        for (node_ptr d : c)
          parents_[d].insert(node);
      }
    }
    std::vector<node_ptr> order;
    std::map<node_ptr, std::set<node_ptr>> remaining = children;
    // Peels the graph layer by layer. With next(a) := a + 1 and next(b) := next(a), the rounds
    // remove a, then next(a), then next(b); a is no key, so the result is next(a), next(b). Leaves
    // are gathered before anything is erased, which keeps the iteration valid.
    while (!remaining.empty()) {
      std::vector<node_ptr> leaves;
      for (auto& [node, c] : remaining) {
        if (c.empty()) leaves.push_back(node);
      }
      if (leaves.empty()) break;
      for (node_ptr l : leaves) {
        if (table.find(l) != table.end()) order.push_back(l);
        remaining.erase(l);
      }
      for (auto& [node, c] : remaining) {
        for (node_ptr l : leaves)
          c.erase(l);
      }
    }
    // Nodes are left over when each still reads another one that is left. The printed list can
    // therefore include nodes that merely depend on a loop as well as those on it.
    if (!remaining.empty()) {
      StreamMgr_print_error(streams_, "\nThe dependency graph containing loops:\n");
      for (auto& [node, c] : remaining) {
        StreamMgr_nprint_error(streams_, wff_, "%N ->", node);
        for (node_ptr d : c)
          StreamMgr_nprint_error(streams_, wff_, " %N", d);
        StreamMgr_print_error(streams_, "\n");
      }
      ErrorMgr_internal_error(
          TesselEnv_errors(env_),
          "Range Extractor: Loop detected in the FSM (are you sure there are only ASSIGNMENTS?)");
    }
    return order;
  }

  // Evaluates the key's assignments into M; whether its range changed.
  bool evaluate(node_ptr key, const std::vector<node_ptr>& assigns, hash_ptr m, hash_ptr inv) {
    // Both x and next(x) lead to the domain of x, so successor values are added to the initial
    // ones and the range can only grow from pass to pass.
    node_ptr x = node_get_type(key) == NEXT ? car(key) : key;
    VarDomain_ptr stored = Simp_RangeRed_get_var_range(m, x);
    VarDomain_ptr d = stored != nullptr ? stored : VarDomain_create(env_);
    // An undefined domain has no limit that new values could extend, so it reports no change;
    // otherwise it could keep the passes from settling.
    if (VarDomain_is_undef(d)) return false;
    bool changed = false;
    for (node_ptr a : assigns) {
      if (VarDomain_is_undef(d)) break;
      // Reads the ranges as they stand in m now, including those updated earlier in the same pass.
      // With the dependency order, a change can thus run down a chain of next() reads within one
      // pass.
      VarDomain_ptr r = Simp_range_compute_range(env_, st_, m, cdr(a));
      if (verbose_above(env_, 6)) {
        FILE* log = log_file();
        std::fprintf(log, "Range obtained from evaluation is: ");
        VarDomain_print(r, log);
        std::fprintf(log, "\n");
      }
      VarDomain_ptr i = Simp_RangeRed_get_var_range(inv, x);
      // The cut by the invariant must come before the union, since a union cannot be undone. For
      // next(x) := x + 1 with x at 0 to 3 and the same invariant, 1 to 4 is cut to 1 to 3, nothing
      // is new, and the passes can stop.
      if (i != nullptr) VarDomain_intersection(r, i);
      // The union updates d in place and has to run for every assignment. Writing this as changed
      // || union would skip it once something had changed and lose values.
      changed |= VarDomain_union(d, r);
      VarDomain_destroy(r);
      if (VarDomain_is_empty(d) && stored == nullptr) {
        StreamMgr_nprint_error(streams_, wff_,
                               "\nWarning : contradiction was detected during assignments "
                               "evaluation for variable : %N\n",
                               key);
      }
    }
    // A new domain goes into the map, which then owns it, only after all assignments are done. A
    // stored one was changed in place and needs no second entry.
    if (stored == nullptr) Simp_range_set_var_range(m, x, d);
    if (verbose_above(env_, 3)) {
      Logger_nlog(TesselEnv_logger(env_), wff_, "Variable '%N' has %schanged domain: ", key,
                  changed ? "" : "not ");
      VarDomain_print(d, log_file());
      std::fprintf(log_file(), "\n");
    }
    return changed;
  }

  void widen_missed(hash_ptr m, hash_ptr inv, std::vector<node_ptr> missed) {
    // Remembers every variable that was ever put on the worklist, not just those waiting. A
    // variable is therefore widened at most once, and the loop ends even when variables read each
    // other.
    std::set<node_ptr> queued(missed.begin(), missed.end());
    while (!missed.empty()) {
      node_ptr y = missed.back();
      missed.pop_back();
      union_with_invariant(m, inv, y);
      if (verbose_above(env_, 3)) {
        Logger_nlog(TesselEnv_logger(env_), wff_,
                    "Var range is made to max range due to missed fixpoint : %N\n", y);
      }
      // Widening y invalidates whatever was computed from it, whether through y or through
      // next(y), and the graph keeps these as two nodes. If next(z) := y, then z is queued when y
      // is widened.
      for (node_ptr n : {y, next_of(y)}) {
        for (node_ptr p : parents_[n]) {
          node_ptr z = node_get_type(p) == NEXT ? car(p) : p;
          if (queued.count(z) != 0) continue;
          VarDomain_ptr mz = Simp_RangeRed_get_var_range(m, z);
          VarDomain_ptr iz = Simp_RangeRed_get_var_range(inv, z);
          // A range that already contains the invariant one cannot gain from widening, so it is
          // not queued. If either domain is absent the test is skipped and the variable is queued.
          if (mz != nullptr && iz != nullptr && VarDomain_contains(mz, iz)) continue;
          queued.insert(z);
          missed.push_back(z);
        }
      }
    }
  }

  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  SexpFsm_ptr fsm_;
  ExprMgr_ptr em_;
  NodeMgr_ptr nm_;
  StreamMgr_ptr streams_;
  MasterPrinter_ptr wff_;
  std::map<node_ptr, std::vector<node_ptr>> init_; // x -> its x := e
  std::map<node_ptr, std::vector<node_ptr>> next_; // next(x) -> its next(x) := e
  std::map<node_ptr, std::set<node_ptr>> parents_; // node -> next keys reading it
};

// The one-variable clusters of the hierarchy's predicates, each with its
// predicates.
std::vector<std::pair<node_ptr, std::vector<node_ptr>>>
single_variable_clusters(FlatHierarchy_ptr hierarchy) {
  std::vector<std::pair<node_ptr, std::vector<node_ptr>>> out;
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  MasterCompilePredicateExtractor_ptr pe = MasterCompilePredicateExtractor_create(st, true);
  MasterCompilePredicateExtractor_compute_preds_from_hierarchy(pe, hierarchy);
  Set_t clusters = MasterCompilePredicateExtractor_get_all_clusters(pe);
  for (Set_Iterator_t it = Set_GetFirstIter(clusters); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    // The members of this set are themselves sets of variables, stored as node pointers, hence the
    // cast.
    Set_t cluster = reinterpret_cast<Set_t>(Set_GetMember(clusters, it));
    if (Set_GiveCardinality(cluster) != 1) continue;
    // The predicates are copied into a vector because the extractor, and with it its own sets, is
    // destroyed before the result is returned.
    std::vector<node_ptr> preds;
    Set_t ps = MasterCompilePredicateExtractor_get_preds_of_a_cluster(pe, cluster);
    for (Set_Iterator_t p = Set_GetFirstIter(ps); !Set_IsEndIter(p); p = Set_GetNextIter(p))
      preds.push_back(Set_GetMember(ps, p));
    out.emplace_back(Set_GetMember(cluster, Set_GetFirstIter(cluster)), preds);
  }
  MasterCompilePredicateExtractor_destroy(pe);
  return out;
}

// The guessed bound of a counter v, or Nil.
node_ptr counter_candidate(TesselEnv_ptr env, SymbTable_ptr st, node_ptr v,
                           const std::vector<node_ptr>& preds) {
  if (!SymbTable_is_symbol_var(st, v)) return Nil;
  SymbType_ptr type = SymbTable_get_var_type(st, v);
  if (!SymbType_is_unsigned_word(type) || preds.empty()) return Nil;
  const int width = SymbType_get_word_width(type);
  WordNumberMgr_ptr words = TesselEnv_words(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // Ends up as the largest constant accepted in any of the predicates. With init(v) := 0, next(v)
  // := 0 and v < 10 it goes from 0 to 10, and the guess is v <= 10. It is a guess, not a proof.
  WordNumber_ptr m = WordNumberMgr_integer_to_word_number(words, 0, width);
  bool init = false;
  bool next = false;
  bool compared = false;
  // Besides answering whether k is a usable constant, this raises m as a side effect. A wider
  // constant is reduced to its low bits first, so 18 on 5 bits becomes 2 for a 4-bit counter; a
  // narrower one is refused.
  auto take = [&](node_ptr k) {
    if (k == Nil || node_get_type(k) != NUMBER_UNSIGNED_WORD) return false;
    WordNumber_ptr w = static_cast<WordNumber_ptr>(k->left.wntype);
    if (WordNumber_get_width(w) > width) w = WordNumberMgr_bit_select(words, w, width - 1, 0);
    if (WordNumber_get_width(w) != width) return false;
    if (WordNumber_unsigned_greater_or_equal(w, m)) m = w;
    return true;
  };
  for (node_ptr p : preds) {
    const int op = node_get_type(p);
    if (op == EQDEF) {
      const int lk = node_get_type(car(p));
      // take() stands last in the condition so that a constant assigned to some other variable
      // cannot raise m. A right-hand side that is not a literal, such as v + 1, leaves the flag
      // unset without ruling the counter out.
      if (lk == SMALLINIT && car(car(p)) == v && take(cdr(p))) init = true;
      if (lk == NEXT && car(car(p)) == v && take(cdr(p))) next = true;
      continue;
    }
    if (op != EQUAL && op != NOTEQUAL && op != LT && op != GT && op != LE && op != GE) continue;
    Set_t deps = Formula_GetDependencies(st, p, Nil);
    // The relation must read v and nothing else, and the literal is looked for on the right side
    // alone: v < 10 counts, 10 > v does not.
    const bool alone = Set_GiveCardinality(deps) == 1 && Set_IsMember(deps, v);
    Set_ReleaseSet(deps);
    if (alone && take(cdr(p))) compared = true;
  }
  // One constant of each kind is required: an initial value, a next value and a comparison.
  // Without all three the largest constant says too little about where v stops.
  if (!(init && next && compared)) return Nil;
  return NodeMgr_find_node(nm, LE, v,
                           NodeMgr_find_node(nm, NUMBER_UNSIGNED_WORD, NODE_PTR(m), Nil));
}

} // namespace

hash_ptr Simp_RangeRed_extract_var_ranges(TesselEnv_ptr env, SexpFsm_ptr fsm, int fixpoint) {
  Extractor x(env, fsm);
  return x.run(fixpoint);
}

hash_ptr Simp_RangeRed_extract_var_ranges_from_preds(TesselEnv_ptr env, SymbTable_ptr st,
                                                     Set_t invariants) {
  hash_ptr m = new_assoc();
  for (Set_Iterator_t it = Set_GetFirstIter(invariants); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr inv = Set_GetMember(invariants, it);
    // Expects the shape that counter_candidate builds, with the variable on the left and the
    // literal on the right; neither is checked here. If two invariants name one variable, the
    // later one replaces the earlier.
    node_ptr x = car(inv);
    VarDomain_ptr d = VarDomain_create(env);
    VarDomain_add_interval(d, range_get_min_value_of_type(env, SymbTable_get_var_type(st, x)),
                           cdr(inv));
    VarDomain_ptr old = Simp_RangeRed_get_var_range(m, x);
    if (old != nullptr) VarDomain_destroy(old);
    Simp_range_set_var_range(m, x, d);
  }
  return m;
}

Set_t Simp_RangeRed_detect_counter_invariants(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy) {
  Set_t result = Set_MakeEmpty();
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  for (const auto& [v, preds] : single_variable_clusters(hierarchy)) {
    node_ptr c = counter_candidate(env, st, v, preds);
    if (c != Nil) result = Set_AddMember(result, c);
  }
  return result;
}

Set_t Simp_RangeRed_detect_and_check_counter_invariants(TesselEnv_ptr env,
                                                        FlatHierarchy_ptr hierarchy,
                                                        FsmBuilder_ptr builder, BddEnc_ptr bdd_enc,
                                                        BeEnc_ptr be_enc, TraceMgr_ptr traces,
                                                        Simp_RangeRed_check_fn check) {
  // The candidate set is a working set released at the end, while the returned set is new and
  // belongs to the caller. With a null check function nothing counts as proved and the result is
  // empty.
  Set_t candidates = Simp_RangeRed_detect_counter_invariants(env, hierarchy);
  Set_t proved = Set_MakeEmpty();
  if (check != nullptr) {
    for (Set_Iterator_t it = Set_GetFirstIter(candidates); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      node_ptr c = Set_GetMember(candidates, it);
      const bool holds = check(builder, hierarchy, traces, bdd_enc, be_enc, c);
      if (opt_verbose_level_ge(TesselEnv_options(env), 2)) {
        Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                    holds ? "Guessed Invariant '%N' Holds\n"
                          : "Guessed Invariant '%N'\nHas not been proved to hold. However it "
                            "might hold.\n",
                    c);
      }
      if (holds) proved = Set_AddMember(proved, c);
    }
  }
  Set_ReleaseSet(candidates);
  return proved;
}

// The unnamed parameters are unused; they are there so that the function fits
// Simp_RangeRed_check_fn and can be passed as the check.
bool Simp_RangeRed_detect_cnt_check_invar(FsmBuilder_ptr, FlatHierarchy_ptr, TraceMgr_ptr,
                                          BddEnc_ptr bdd_enc, BeEnc_ptr, node_ptr candidate) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(bdd_enc));
  Prop_ptr p = Prop_create_partial(env, candidate, Prop_Invar);
  Bmc_GenSolveInvarDual(env, p, 3, 1);
  // An undecided property counts as not holding, so a bound that was not proved never narrows a
  // range. The status is read before the property is destroyed.
  const bool holds = Prop_get_status(p) == Prop_True;
  Prop_destroy(p);
  return holds;
}

hash_ptr Simp_RangeRed_extract_var_ranges_reachable(BddEnc_ptr enc, bdd_ptr reachable) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  hash_ptr m = new_assoc();
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it);
       SymbTable_iter_next(st, &it)) {
    node_ptr v = SymbTable_iter_get_symbol(st, &it);
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    // Skipped variables get no entry in the map, so a lookup for them has to allow for a null
    // domain.
    if (SymbType_is_array(type) || SymbType_is_wordarray(type) ||
        SymbType_is_infinite_precision(type) || BoolEnc_is_var_bit(bool_enc, v))
      continue;
    // Every value of v in some state: one value of a cube at a time, the
    // value then taken out; symbols enter in the order of their type.
    std::vector<node_ptr> found;
    bdd_ptr mask = BddEnc_expr_to_bdd(enc, BoolEnc_get_var_mask(bool_enc, v), Nil);
    // left holds the states whose value of v has not been listed yet. It is a BDD of its own, so
    // the caller's reachable set stays untouched and still belongs to the caller.
    bdd_ptr left = bdd_and(dd, reachable, mask);
    bdd_free(dd, mask);
    NodeList_ptr symbols = NodeList_create_from_element(v);
    while (bdd_isnot_false(dd, left)) {
      node_ptr eqs = BddEnc_assign_symbols(enc, left, symbols, false, nullptr);
      // A single symbol is asked for, so the answer is one equality, either bare or as the head of
      // an AND list. The value is taken out before the list is freed.
      node_ptr eq = node_get_type(eqs) == AND ? car(eqs) : eqs;
      node_ptr value = cdr(eq);
      free_list(nm, eqs);
      found.push_back(value);
      bdd_ptr is = BddEnc_expr_to_bdd(enc, NodeMgr_find_node(nm, EQUAL, v, value), Nil);
      bdd_ptr not_is = bdd_not(dd, is);
      // Removes all states that share this value, not just the one picked, so the loop runs once
      // per distinct value. If v is 2 or 5 in the reachable states, it takes two rounds however
      // many states there are.
      bdd_ptr rest = bdd_and(dd, left, not_is);
      bdd_free(dd, is);
      bdd_free(dd, not_is);
      bdd_free(dd, left);
      left = rest;
    }
    bdd_free(dd, left);
    NodeList_destroy(symbols);
    VarDomain_ptr d = VarDomain_create(env);
    VarDomain_ptr all = range_create_type_range(env, type);
    if (!VarDomain_is_undef(all)) {
      VDIter vi;
      for (VarDomain_first(all, &vi); VDIter_is_valid_interval(&vi); VDIter_next_interval(&vi)) {
        for (VDIter_restart_value(&vi); VDIter_is_valid_value(&vi); VDIter_next_value(&vi)) {
          node_ptr c = VDIter_interval_value(&vi);
          // Values are matched by node pointer, so the type's iterator and the encoder must yield
          // the same node for the same value. An empty reachable set finds nothing and leaves the
          // domain empty.
          if (std::find(found.begin(), found.end(), c) != found.end()) VarDomain_add_value(d, c);
        }
      }
    } else {
      for (node_ptr c : found)
        VarDomain_add_value(d, c);
    }
    VarDomain_destroy(all);
    Simp_range_set_var_range(m, v, d);
  }
  return m;
}
