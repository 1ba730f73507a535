// The rules of the incremental SBMC tableau, written once over a term
// algebra so that the SAT encoding (circuits of the BE manager) and the SMT
// encoding (expressions with explicit times) build the same constraints:
// the subformula records, the state vectors, InLoop, the simple-path
// constraints, the base, k-invariant and k-dependent constraints.
//
// A term algebra `A` gives:
//   using Term = ...;                          // a pointer type
//   TesselEnv_ptr env() const;
//   const char* source() const;                // named by internal errors
//   bool is_atom(node_ptr n) const;            // a leaf other than TRUE / FALSE
//   bool is_input(node_ptr atom) const;        // an input variable
//   Term var(node_ptr name, int state) const;  // a variable at a state index
//   Term atom(node_ptr atom, int state) const; // an atom at a state index
//   Term equal(node_ptr name, int a, int b) const;  // name_a = name_b
//   Term truth(), falsity(); and_, or_, not_, iff, implies, ite;
//   void dump(Term t, FILE* out) const;        // the verbose dumps
//   void check_base_node(node_ptr n) const;    // refuses nodes the base cannot take
//   node_ptr fresh(SymbLayer_ptr layer, unsigned* counter) const;  // "#LTL_t<n>"
// State indices: L is 0, E is 1, model time t is t + 2 (sbmcUtils.h).
#pragma once

#include "tessel/core/bmc/sbmc/sbmcTableauIncWalk.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace sbmc_inc {

// Builds the constraints that check an LTL formula on paths which may end in a loop, generic in
// the type that makes the terms. init_LTL_info first gives each subformula a record with its past
// depth and any variables, and init_state_vector then adds one term per depth for a given state.
// build_InLoop_i extends the shared InLoop array step by step, and simple_paths and the invariant
// builders read it. The constraint builders work through a Builder, which looks up terms and
// collects constraints in a list the caller takes over. A missing record or vector is an internal
// error.
template <class A> [[noreturn]] void should_not_happen(const A& a, int line) {
  ErrorMgr_internal_error(TesselEnv_errors(a.env()), "%s:%d: Should not happen", a.source(), line);
}

template <class A> [[noreturn]] void not_nnf(const A& a, int line) {
  ErrorMgr_internal_error(TesselEnv_errors(a.env()), "%s:%d: Formula not in NNF\n", a.source(),
                          line);
}

// The node printed on the error stream, then "Something not yet
// implemented" (or, without `yet`, "Something not implemented").
template <class A> [[noreturn]] void unknown_node(const A& a, node_ptr f, bool yet, int line) {
  TesselEnv_ptr env = a.env();
  StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env), "%N\n", f);
  // ErrorMgr_internal_error does not return, so the second message is reached only when yet is
  // false.
  if (yet)
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Something not yet implemented\n",
                            a.source(), line);
  ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Something not implemented", a.source(),
                          line);
}

template <class A> bool verbose_ge(const A& a, int level) {
  return opt_verbose_level_ge(TesselEnv_options(a.env()), level);
}

// ---- subformula records ------------------------------------------------------

template <class A>
hash_ptr init_LTL_info(const A& a, SymbLayer_ptr layer, node_ptr formula, lsList pd0, lsList pdx,
                       lsList aux, bool force_state_vars, bool virtual_unrolling) {
  TesselEnv_ptr env = a.env();
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  if (verbose_ge(a, 4))
    Logger_nlog(logger, wff,
                "Computing the past depth information and allocating variables for %N\n", formula);
  // The record table doubles as the visited set of the walk below: a subformula shared by several
  // parents gets one record and one set of variables. The counter goes to every fresh call, so
  // state and auxiliary variables draw on one numbering.
  hash_ptr info = sbmc_node_info_assoc_create();
  unsigned counter = 0;
  auto is_atom = [&](node_ptr n) { return a.is_atom(n); };
  // Gives n one variable per depth from 0 to its past depth, for example three for a past depth of
  // 2. The early return matters because a node can be asked for twice, when its own record is made
  // and again for a parent that reads it at another state; a second set would leave the first
  // stranded in pd0 and pdx. Depth 0 is kept apart from the rest because simple_paths compares the
  // deeper variables under a stricter condition.
  auto make_vars = [&](node_ptr n) {
    sbmc_node_info* ni = info_of(info, n);
    if (sbmc_node_info_get_trans_vars(ni) != nullptr) return;
    const int d = sbmc_node_info_get_past_depth(ni);
    array_t* vars = array_alloc(node_ptr, d + 1);
    for (int i = 0; i <= d; ++i)
      array_insert(node_ptr, vars, i, a.fresh(layer, &counter));
    sbmc_node_info_set_past_trans_vars(ni, vars);
    lsNewBegin(pd0, array_fetch(node_ptr, vars, 0), nullptr);
    for (int i = 1; i <= d; ++i)
      lsNewBegin(pdx, array_fetch(node_ptr, vars, i), nullptr);
    sbmc_print_varmap(env, Logger_get_stream(logger), n, ni);
  };
  // The auxiliary variable belongs to the operand and not to the temporal node, so F g and f U g
  // share the one that tells whether g held in the loop. The constraint builders find it through
  // the operand's record.
  auto make_aux = [&](node_ptr operand, bool future) {
    sbmc_node_info* ni = info_of(info, operand);
    if ((future ? sbmc_node_info_get_aux_F_node(ni) : sbmc_node_info_get_aux_G_node(ni)) != Nil)
      return;
    node_ptr v = a.fresh(layer, &counter);
    lsNewBegin(aux, v, LS_NH);
    if (future) {
      sbmc_node_info_set_aux_F_node(ni, v);
      sbmc_print_Fvarmap(env, Logger_get_stream(logger), v, operand);
    } else {
      sbmc_node_info_set_aux_G_node(ni, v);
      sbmc_print_Gvarmap(env, Logger_get_stream(logger), v, operand);
    }
  };
  auto past_depth = [&](node_ptr n) { return sbmc_node_info_get_past_depth(info_of(info, n)); };

  // Post-order: a node is handled once its operands have their records; of
  // two operands the right one is on top of the stack, so done first.
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    // A shared operand can be on the stack twice, pushed again before its first copy was handled,
    // as both sides of p & p are. The later copy is dropped here.
    if (info_of(info, n) != nullptr) {
      stack.pop_back();
      continue;
    }
    const Shape s = shape_of(n, is_atom);
    if (s == Shape::Unknown)
      ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Something not yet implemented\n",
                              a.source(), __LINE__);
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
    switch (s == Shape::Leaf ? 0 : node_get_type(n)) {
    case SINCE:
    case TRIGGERED:
      // A past operator adds one level, since its value can differ between the first trips round
      // the loop; future operators and connectives take the maximum of their operands. With atoms
      // p, q and r, q S r has depth 1, p S (q S r) has depth 2 and G (q S r) stays at 1.
      pd = std::max(past_depth(left), past_depth(right)) + 1;
      temporal = true;
      break;
    case UNTIL:
    case RELEASES:
      pd = std::max(past_depth(left), past_depth(right));
      temporal = true;
      break;
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
      pd = past_depth(left);
      temporal = true;
      break;
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      pd = past_depth(left) + 1;
      temporal = true;
      break;
    case NOT:
      pd = past_depth(left);
      break;
    default:
      if (s == Shape::Binary) pd = std::max(past_depth(left), past_depth(right));
      break;
    }
    // Without virtual unrolling each node has depth 0 alone, so the loops over depths in the
    // builders run once and the step from E to L stays at depth 0.
    if (!virtual_unrolling) pd = 0;
    sbmc_node_info* ni = sbmc_alloc_node_info();
    sbmc_node_info_set_past_depth(ni, pd);
    // The record must be in the table before make_vars and make_aux run, as they look it up there.
    sbmc_node_info_assoc_insert(info, n, ni);
    // A temporal node cannot do without variables: init_state_vector builds circuits for atoms,
    // constants, AND, OR and NOT, and refuses other nodes that have none.
    if (temporal || force_state_vars) make_vars(n);
    switch (s == Shape::Leaf ? 0 : node_get_type(n)) {
    case OP_NEXT:
    case OP_PREC:
    case OP_NOTPRECNOT:
      // These operators read their operand at a neighbouring state or at E. With variables of its
      // own the operand gets the rows that bind it to L at the loop start, and those of
      // formula_dependent that fix it at E and at k + 1.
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
    if (verbose_ge(a, 6))
      Logger_nlog(logger, wff, " The past depth of %N is %u\n", n, static_cast<unsigned>(pd));
  }
  return info;
}

// ---- state vectors, InLoop, simple paths ---------------------------------------

template <class A>
void init_state_vector(const A& a, node_ptr formula, hash_ptr info, int i, node_ptr LastState_var,
                       typename A::Term LoopExists) {
  using Term = typename A::Term;
  TesselEnv_ptr env = a.env();
  Logger_ptr logger = TesselEnv_logger(env);
  const bool verbose = verbose_ge(a, 6);
  if (verbose_ge(a, 2)) {
    char* at = sbmc_real_k_string(i);
    Logger_log(logger, "Initializing state vector at time %s\n", at);
    std::free(at);
  }
  // (!LastState_i | LoopExists): an input has no value at the last state of
  // a path without a loop.
  Term input_guard =
      LastState_var == Nil ? nullptr : a.or_(a.not_(a.var(LastState_var, i)), LoopExists);
  // The guard becomes a factor of both p and !p for an input p. With LastState_i true and
  // LoopExists false, p & guard and !p & guard are both FALSE, whatever p is. Other terms pass
  // unchanged, and so do inputs when LastState_var is Nil.
  auto guarded = [&](node_ptr atom, Term e) {
    return input_guard != nullptr && a.is_atom(atom) && a.is_input(atom) ? a.and_(e, input_guard)
                                                                         : e;
  };
  auto required = [&](node_ptr n, int line) {
    sbmc_node_info* ni = info_of(info, n);
    if (ni == nullptr) should_not_happen(a, line);
    return ni;
  };
  // The operand's vector at i is already filled, because operands are visited first. The depth is
  // clamped: an AND of past depth 2 over an atom of depth 0 reads the atom's entry 0 for d = 0, 1
  // and 2.
  auto operand = [&](node_ptr n, int d, int line) {
    sbmc_node_info* ni = required(n, line);
    return array_fetch(Term, vector_at(ni, i), std::min(d, sbmc_node_info_get_past_depth(ni)));
  };

  post_order(
      formula,
      [&](node_ptr f) {
        sbmc_node_info* ni = required(f, __LINE__);
        const int pd = sbmc_node_info_get_past_depth(ni);
        if (verbose) Logger_nlog(logger, TesselEnv_wff_printer(env), " %N\n", f);
        array_t* bes = sbmc_node_info_get_trans_bes(ni);
        array_t* vec = vector_at(ni, i);
        // A second call for the same state reuses the array and overwrites its entries.
        if (vec == nullptr) {
          vec = array_alloc(Term, pd + 1);
          for (int d = 0; d <= pd; ++d)
            array_insert(Term, vec, d, nullptr);
          array_insert(array_t*, bes, i, vec);
        }
        array_t* vars = sbmc_node_info_get_trans_vars(ni);
        for (int d = 0; d <= pd; ++d) {
          Term e = nullptr;
          // A node with variables is represented by the bare variable, and the constraints of the
          // builders below tie it to the node's meaning. Without variables the term is built here
          // from the operands' terms and needs no defining constraint.
          if (vars != nullptr) {
            e = a.var(array_fetch(node_ptr, vars, d), i);
          } else if (a.is_atom(f)) {
            e = guarded(f, a.atom(f, i));
          } else {
            switch (node_get_type(f)) {
            case FALSEEXP:
              e = a.falsity();
              break;
            case TRUEEXP:
              e = a.truth();
              break;
            case OR:
            case AND: {
              Term l = operand(car(f), d, __LINE__), r = operand(cdr(f), d, __LINE__);
              e = node_get_type(f) == OR ? a.or_(l, r) : a.and_(l, r);
              break;
            }
            case NOT:
              // The operand's term may already carry the guard g, and its negation alone would be
              // TRUE where g is FALSE. Applying the guard once more after the negation turns !(p &
              // g) & g into !p & g.
              e = guarded(car(f), a.not_(operand(car(f), d, __LINE__)));
              break;
            case IMPLIES:
            case IFF:
            case XOR:
            case XNOR:
              not_nnf(a, __LINE__);
            default:
              unknown_node(a, f, false, __LINE__);
            }
          }
          array_fetch(Term, vec, d) = e;
          if (verbose) {
            Logger_log(logger, "  at depth %d: ", d);
            a.dump(e, Logger_get_stream(logger));
            Logger_log(logger, "\n");
          }
        }
      },
      [&](node_ptr f) { unknown_node(a, f, false, __LINE__); }, is_atom_of(a));
}

// The verbose report of a constraint on the error stream: the text, at
// level 6 a dump of the constraint, a newline.
template <class A> void report_made(const A& a, typename A::Term c, const char* text) {
  if (!verbose_ge(a, 2)) return;
  StreamMgr_ptr streams = TesselEnv_streams(a.env());
  StreamMgr_print_error(streams, "%s", text);
  if (verbose_ge(a, 6)) {
    StreamMgr_print_error(streams, ": ");
    a.dump(c, StreamMgr_get_error_stream(streams));
  }
  StreamMgr_print_error(streams, "\n");
}

// Makes InLoop_i, true once the loop has started at time i or before, and returns the constraint
// that no further loop start follows. Calls must go up from i = 0, since InLoop_(i-1) has to be
// there. With l_2 the chosen start, InLoop_1 is FALSE, InLoop_2 and InLoop_3 are TRUE, and l_3 is
// forced to FALSE. For i = 0 there is nothing to constrain and the result is null, which the
// caller must not add to a solver.
template <class A>
typename A::Term build_InLoop_i(const A& a, sbmc_state_vars* vars, array_t* InLoop, int i) {
  using Term = typename A::Term;
  while (array_n(InLoop) <= i)
    array_insert_last(Term, InLoop, nullptr);
  char text[96];
  if (i == 0) {
    // InLoop_0 is FALSE whatever l_0 is, so a loop counts as started from time 1 on.
    if (array_fetch(Term, InLoop, 0) == nullptr) {
      array_fetch(Term, InLoop, 0) = a.falsity();
      report_made(a, a.falsity(), "Constructed InLoop_0 := FALSE");
    }
    return nullptr;
  }
  Term prev = array_fetch(Term, InLoop, i - 1);
  if (prev == nullptr) should_not_happen(a, __LINE__);
  Term l_i = a.var(sbmc_state_vars_get_l_var(vars), sbmc_real_k(i));
  Term constraint = a.implies(prev, a.not_(l_i));
  std::snprintf(text, sizeof text, "Created the constraint (InLoop_%d => !l_%d)", i - 1, i);
  report_made(a, constraint, text);
  // An InLoop_i made earlier is kept, so terms already built on it stay in step with the array.
  // The constraint, in contrast, is made anew on each call.
  if (array_fetch(Term, InLoop, i) == nullptr) {
    Term in_loop = a.or_(prev, l_i);
    array_fetch(Term, InLoop, i) = in_loop;
    std::snprintf(text, sizeof text, "Constructed InLoop_%d := InLoop_%d | l_%d", i, i - 1, i);
    report_made(a, in_loop, text);
  }
  return constraint;
}

// Conjoins name_i = name_j over the names. An empty list gives TRUE, so its negation in
// simple_paths is FALSE and adds nothing to the disjunction there.
template <class A> typename A::Term equal_vectors(const A& a, lsList names, int i, int j) {
  typename A::Term r = a.truth();
  lsGen gen = lsStart(names);
  lsGeneric name = nullptr;
  while (lsNext(gen, &name, LS_NH) == LS_OK)
    r = a.and_(r, a.equal(static_cast<node_ptr>(name), i, j));
  lsFinish(gen);
  return r;
}

// A list being filled, freed unless taken (as when a builder's refusal
// unwinds the loop that fills it).
class OwnedList {
public:
  OwnedList() : list_(lsCreate()) {}
  ~OwnedList() {
    if (list_ != nullptr) lsDestroy(list_, nullptr);
  }
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  lsList get() const { return list_; }
  lsList take() { return std::exchange(list_, nullptr); }

private:
  lsList list_;
};

// Makes one constraint for each earlier time i < k, saying that states i and k differ. With k = 3
// these are the pairs {0,3}, {1,3} and {2,3}; k = 0 gives an empty list. Pairs that end before k
// are left to the calls for smaller bounds. InLoop must already be filled up to k.
template <class A> lsList simple_paths(const A& a, sbmc_state_vars* vars, array_t* InLoop, int k) {
  using Term = typename A::Term;
  OwnedList owned;
  lsList result = owned.get();
  const int K = sbmc_real_k(k);
  Term in_loop_k = array_fetch(Term, InLoop, k);
  char text[64];
  for (int i = 0; i < k; ++i) {
    const int I = sbmc_real_k(i);
    Term in_loop_i = array_fetch(Term, InLoop, i);
    auto differ = [&](lsList names) { return a.not_(equal_vectors(a, names, I, K)); };
    Term c = differ(sbmc_state_vars_get_simple_path_system_vars(vars));
    // A state before the loop and one inside it count as different even when their variables
    // agree.
    c = a.or_(c, a.not_(a.iff(in_loop_i, in_loop_k)));
    c = a.or_(c, differ(sbmc_state_vars_get_translation_vars_pd0(vars)));
    Term deeper = a.or_(differ(sbmc_state_vars_get_translation_vars_pdx(vars)),
                        differ(sbmc_state_vars_get_translation_vars_aux(vars)));
    // A difference in the deeper copies or in the auxiliary variables counts just when both states
    // lie in the loop. Elsewhere two states that agree on the system and depth 0 variables are
    // taken as equal.
    c = a.or_(c, a.and_(a.and_(in_loop_i, in_loop_k), deeper));
    lsNewEnd(result, c, LS_NH);
    std::snprintf(text, sizeof text, "Created SimplePath_{%d,%d}", i, k);
    report_made(a, c, text);
  }
  return owned.take();
}

// ---- constraints -----------------------------------------------------------------

constexpr int kL = 0; // the state the loop returns to
// E carries the values of the last state under a fixed index, so the base and invariant
// constraints can speak of the end of the path before the bound is known.
constexpr int kE = 1; // the copy of the last state

// The working state of one builder call: the algebra, the records of the
// subformulas and the list being filled.
template <class A> class Builder {
public:
  using Term = typename A::Term;
  // The algebra is held by reference and has to outlive the builder. With at_front the list comes
  // out in reverse order of creation; dependent passes false to keep its constraints in the order
  // they are made.
  Builder(const A& a, hash_ptr info, bool at_front)
      : a_(a), info_(info), at_front_(at_front), list_(lsCreate()), verbose_(verbose_ge(a, 6)),
        logger_(TesselEnv_logger(a.env())) {}
  // The list is freed here unless taken, as when a refusal unwinds a build.
  ~Builder() {
    if (list_ != nullptr) lsDestroy(list_, nullptr);
  }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  lsList take() { return std::exchange(list_, nullptr); }
  const A& a() const { return a_; }
  TesselEnv_ptr env() const { return a_.env(); }
  bool verbose() const { return verbose_; }
  Logger_ptr logger() const { return logger_; }

  sbmc_node_info* info(node_ptr f) const {
    sbmc_node_info* ni = info_of(info_, f);
    if (ni == nullptr) should_not_happen(a_, __LINE__);
    return ni;
  }
  int pd(node_ptr f) const { return sbmc_node_info_get_past_depth(info(f)); }
  bool has_vars(node_ptr f) const { return sbmc_node_info_get_trans_vars(info(f)) != nullptr; }
  bool is_input(node_ptr v) const { return a_.is_atom(v) && a_.is_input(v); }

  // [[f]]_s^d at state index s, the depth clamped to f's past depth.
  Term tr(node_ptr f, int s, int d) const {
    sbmc_node_info* ni = info(f);
    array_t* vec = vector_at(ni, s);
    // A missing vector means init_state_vector has not run for state s. Note that the future rows
    // of step i read state I + 1 as well as I.
    if (vec == nullptr) should_not_happen(a_, __LINE__);
    return array_fetch(Term, vec, std::min(d, sbmc_node_info_get_past_depth(ni)));
  }
  // Needs an f for which init_LTL_info made the variable, that is the operand of OP_FUTURE or the
  // right operand of UNTIL. Code that starts from an arbitrary subformula tests the name for Nil
  // first. The same goes for aux_G with OP_GLOBAL and RELEASES.
  Term aux_F(node_ptr f, int s) const { return a_.var(sbmc_node_info_get_aux_F_node(info(f)), s); }
  Term aux_G(node_ptr f, int s) const { return a_.var(sbmc_node_info_get_aux_G_node(info(f)), s); }

  Term iff(Term x, Term y) const { return a_.iff(x, y); }
  Term implies(Term x, Term y) const { return a_.implies(x, y); }
  Term and_(Term x, Term y) const { return a_.and_(x, y); }
  Term or_(Term x, Term y) const { return a_.or_(x, y); }
  Term not_(Term x) const { return a_.not_(x); }
  Term ite(Term c, Term t, Term e) const { return a_.ite(c, t, e); }
  Term constant(int type) const { return type == TRUEEXP ? a_.truth() : a_.falsity(); }

  // Adds the constraint; the rule text is logged with a dump of it at
  // verbose level 6.
  void add(Term c, const char* rule) {
    if (at_front_)
      lsNewBegin(list_, c, LS_NH);
    else
      lsNewEnd(list_, c, LS_NH);
    if (verbose_) {
      Logger_log(logger_, "  %s: ", rule);
      a_.dump(c, Logger_get_stream(logger_));
      Logger_log(logger_, "\n");
    }
  }

  // Visits every subformula once, operands first; the NNF and unknown-node
  // checks of every builder.
  template <typename Visit> void walk(node_ptr formula, Visit visit, bool yet = true) {
    post_order(
        formula,
        [&](node_ptr f) {
          if (!a_.is_atom(f)) {
            // These connectives have no rows in the builders, so a formula has to be rewritten
            // without them before it gets here.
            switch (node_get_type(f)) {
            case IMPLIES:
            case IFF:
            case XOR:
            case XNOR:
              not_nnf(a_, __LINE__);
            default:
              break;
            }
          }
          visit(f);
        },
        [&](node_ptr f) { unknown_node(a_, f, yet, __LINE__); }, is_atom_of(a_));
  }

private:
  const A& a_;
  hash_ptr info_;
  bool at_front_; // new constraints go to the front of the list
  lsList list_;
  bool verbose_ = false;
  Logger_ptr logger_ = nullptr;
};

inline bool is_binary_bool(int t) {
  return t == OR || t == AND;
}

// Appends the items of `from` at the end of `to` and destroys `from`.
inline void join(lsList to, lsList from) {
  lsJoin(to, from, nullptr);
  lsDestroy(from, nullptr);
}

// Constrains the loop states L and E alone and so mentions no bound. The rows under flag define
// the value at E from E itself and from L, the state that follows it. The rows outside flag make
// U, V, G and F come true or fail as the loop demands, and clear L when there is no loop.
template <class A>
lsList unroll_base(const A& a, node_ptr formula, hash_ptr info, typename A::Term LoopExists,
                   bool flag) {
  using Term = typename A::Term;
  Builder<A> b(a, info, true);
  if (opt_verbose_level_gt(TesselEnv_options(b.env()), 1))
    Logger_log(b.logger(), "Creating the base constraints\n");
  b.walk(formula, [&](node_ptr f) {
    a.check_base_node(f);
    if (b.verbose()) Logger_nlog(b.logger(), TesselEnv_wff_printer(b.env()), " %N\n", f);
    const bool atom = a.is_atom(f);
    const int t = atom ? 0 : node_get_type(f);
    const int pd = b.pd(f);
    const bool vars = b.has_vars(f);
    // The successor of E is L one depth higher, held at pd once that is reached: with pd = 2,
    // depth 0 goes to 1, 1 to 2 and 2 to itself. That last step is what closes the unrolled loop.
    auto L_next = [&](int d) { return b.tr(f, kL, std::min(d + 1, pd)); };
    if (atom) {
      // An input is left out because its translated value carries the last-state guard and may be
      // FALSE while p_E is TRUE.
      if (flag && vars && !b.is_input(f)) b.add(b.iff(b.tr(f, kE, 0), a.atom(f, kE)), "[[p]]_E");
    } else if (t == FALSEEXP || t == TRUEEXP) {
      if (flag && vars) b.add(b.iff(b.tr(f, kE, 0), b.constant(t)), "[[c]]_E");
    } else if (is_binary_bool(t)) {
      if (flag && vars)
        for (int d = 0; d <= pd; ++d) {
          Term l = b.tr(car(f), kE, d), r = b.tr(cdr(f), kE, d);
          b.add(b.iff(b.tr(f, kE, d), t == OR ? b.or_(l, r) : b.and_(l, r)), "[[f op g]]_E");
        }
    } else if (t == NOT) {
      // The negation of an input is left out too. At a last state without a loop both [[p]] and
      // [[!p]] are FALSE, formula_dependent copies such values to E, and an equivalence between
      // one and the negation of the other would contradict them.
      if (flag && vars && !b.is_input(car(f)))
        for (int d = 0; d <= pd; ++d)
          b.add(b.iff(b.tr(f, kE, d), b.not_(b.tr(car(f), kE, d))), "[[!f]]_E");
    } else if (t == UNTIL || t == RELEASES) {
      // The recurrence alone would let f U g support itself round the loop, each state relying on
      // the next, with g false throughout. So if it holds at E at depth pd, g must have been true
      // somewhere in the loop. RELEASES is the dual: if g is true all through the loop, f V g must
      // hold, though the recurrence alone would also accept FALSE.
      node_ptr g = cdr(f);
      if (t == UNTIL)
        b.add(b.implies(LoopExists, b.implies(b.tr(f, kE, pd), b.aux_F(g, kE))),
              "LoopExists => ([[f U g]]_E^pd => <<F g>>_E)");
      else
        b.add(b.implies(LoopExists, b.implies(b.aux_G(g, kE), b.tr(f, kE, pd))),
              "LoopExists => (<<G g>>_E => [[f V g]]_E^pd)");
      if (flag)
        for (int d = 0; d <= pd; ++d) {
          Term rhs = t == UNTIL ? b.or_(b.tr(g, kE, d), b.and_(b.tr(car(f), kE, d), L_next(d)))
                                : b.and_(b.tr(g, kE, d), b.or_(b.tr(car(f), kE, d), L_next(d)));
          b.add(b.iff(b.tr(f, kE, d), rhs), "[[f U/V g]]_E^d");
        }
    } else if (t == OP_NEXT) {
      // The operand is what gets read at L here, so L_next, which reads f itself, does not fit.
      if (flag)
        for (int d = 0; d <= pd; ++d)
          b.add(b.iff(b.tr(f, kE, d), b.tr(car(f), kL, std::min(d + 1, pd))),
                "[[Xf]]_E^d <=> [[f]]_L^d+1");
    } else if (t == OP_GLOBAL) {
      node_ptr g = car(f);
      b.add(b.implies(LoopExists, b.implies(b.aux_G(g, kE), b.tr(f, kE, pd))),
            "LoopExists => (<<G f>>_E => [[Gf]]_E^pd)");
      if (flag) {
        for (int d = 0; d <= pd; ++d)
          b.add(b.iff(b.tr(f, kE, d), b.and_(b.tr(g, kE, d), L_next(d))),
                "[[Gf]]_E^d <=> [[f]]_E^d & [[Gf]]_L^d+1");
        // A deeper copy stands for a later trip round the loop, so G f carries over from d to d +
        // 1, and F f below goes the other way, from d + 1 to d. With pd = 0 these loops are empty.
        for (int d = 0; d < pd; ++d)
          b.add(b.implies(b.tr(f, kE, d), b.tr(f, kE, d + 1)), "[[Gf]]_E^d => [[Gf]]_E^d+1");
        // Together with the LoopExists row above, this makes [[Gf]]_E^pd and <<G f>>_E equal
        // whenever there is a loop.
        b.add(b.implies(b.tr(f, kE, pd), b.aux_G(g, kE)), "[[Gf]]_E^pd => <<G f>>_E");
      }
    } else if (t == OP_FUTURE) {
      node_ptr g = car(f);
      b.add(b.implies(LoopExists, b.implies(b.tr(f, kE, pd), b.aux_F(g, kE))),
            "LoopExists => ([[Ff]]_E^pd => <<F f>>_E)");
      if (flag) {
        for (int d = 0; d <= pd; ++d)
          b.add(b.iff(b.tr(f, kE, d), b.or_(b.tr(g, kE, d), L_next(d))),
                "[[Ff]]_E^d <=> [[f]]_E^d | [[Ff]]_L^d+1");
        for (int d = 0; d < pd; ++d)
          b.add(b.implies(b.tr(f, kE, d + 1), b.tr(f, kE, d)), "[[Ff]]_E^d+1 => [[Ff]]_E^d");
        b.add(b.implies(b.aux_F(g, kE), b.tr(f, kE, pd)), "<<F f>>_E => [[Ff]]_E^pd");
      }
    } else if (t == OP_HISTORICAL) {
      // Past operators turn the order round. A deeper copy looks back over a longer past, so H f
      // true there is true at the shallower depth, while O f once true stays true at greater
      // depth.
      if (flag)
        for (int d = 0; d < pd; ++d)
          b.add(b.implies(b.tr(f, kE, d + 1), b.tr(f, kE, d)), "[[Hf]]_E^d+1 => [[Hf]]_E^d");
    } else if (t == OP_ONCE) {
      if (flag)
        for (int d = 0; d < pd; ++d)
          b.add(b.implies(b.tr(f, kE, d), b.tr(f, kE, d + 1)), "[[Of]]_E^d => [[Of]]_E^d+1");
    }
    // Without a loop, L carries no value.
    if (vars)
      for (int d = 0; d <= pd; ++d)
        b.add(b.implies(b.not_(LoopExists), b.not_(b.tr(f, kL, d))), "!LoopExists => ![[f]]_L^d");
  });
  return b.take();
}

// The future invariant of bound i; with propositional, only its
// propositional subset: the rows of constants, atoms, AND, OR and NOT
// without the input-variable factor, then the auxiliary recurrences and the
// binding to L (temporal nodes add no row; LastState_i and LoopExists are
// not read).
template <class A>
lsList unroll_invariant_future(const A& a, node_ptr formula, int i, hash_ptr info,
                               typename A::Term InLoop_i, typename A::Term l_i,
                               typename A::Term LastState_i, typename A::Term LoopExists, bool flag,
                               bool propositional) {
  using Term = typename A::Term;
  Builder<A> b(a, info, true);
  if (!propositional && verbose_ge(a, 2))
    Logger_log(b.logger(), "Unrolling k-invariant future stuff at time %u\n",
               static_cast<unsigned>(i));
  const int I = sbmc_real_k(i);
  // Repeats the input guard of init_state_vector for nodes with variables, since their vector
  // holds the bare variable and not the guarded term.
  auto guarded = [&](Term v, node_ptr operand) {
    return !propositional && b.is_input(operand) ? b.and_(v, b.or_(b.not_(LastState_i), LoopExists))
                                                 : v;
  };
  b.walk(formula, [&](node_ptr f) {
    if (b.verbose())
      Logger_nlog(b.logger(), TesselEnv_wff_printer(b.env()),
                  " Translating formula %N at timestep %u\n", f, static_cast<unsigned>(i));
    const bool atom = a.is_atom(f);
    const int t = atom ? 0 : node_get_type(f);
    const int pd = b.pd(f);
    const bool vars = b.has_vars(f);
    if (atom) {
      if (vars) {
        b.add(b.iff(b.tr(f, I, 0), guarded(a.atom(f, I), f)), "[[p]]_i^0 <=> p_i");
      }
    } else if (t == FALSEEXP || t == TRUEEXP) {
      if (vars) b.add(b.iff(b.tr(f, I, 0), b.constant(t)), "[[c]]_i^0");
    } else if (is_binary_bool(t)) {
      if (vars)
        for (int d = 0; d <= pd; ++d) {
          Term l = b.tr(car(f), I, d), r = b.tr(cdr(f), I, d);
          b.add(b.iff(b.tr(f, I, d), t == OR ? b.or_(l, r) : b.and_(l, r)), "[[f op g]]_i^d");
        }
    } else if (t == NOT) {
      if (vars)
        for (int d = 0; d <= pd; ++d) {
          b.add(b.iff(b.tr(f, I, d), guarded(b.not_(b.tr(car(f), I, d)), car(f))), "[[!f]]_i^d");
        }
    } else if (propositional) {
      // Temporal nodes have no propositional row.
    } else if (t == UNTIL || t == RELEASES) {
      // A step forward in time stays at depth d; the depth goes up at the jump from the end of the
      // path back to L, which formula_dependent adds for time k + 1. Until then the value at the
      // last step hangs on a next state that is still open.
      for (int d = 0; d <= pd; ++d) {
        Term g = b.tr(cdr(f), I, d), p = b.tr(car(f), I, d), nxt = b.tr(f, I + 1, d);
        b.add(
            b.iff(b.tr(f, I, d), t == UNTIL ? b.or_(g, b.and_(p, nxt)) : b.and_(g, b.or_(p, nxt))),
            "[[f U/V g]]_i^d");
      }
    } else if (t == OP_NEXT) {
      for (int d = 0; d <= pd; ++d)
        b.add(b.iff(b.tr(f, I, d), b.tr(car(f), I + 1, d)), "[[Xf]]_i^d <=> [[f]]_i+1^d");
    } else if (t == OP_GLOBAL || t == OP_FUTURE) {
      const bool g = t == OP_GLOBAL;
      node_ptr o = car(f);
      for (int d = 0; d <= pd; ++d) {
        Term now = b.tr(o, I, d), nxt = b.tr(f, I + 1, d);
        b.add(b.iff(b.tr(f, I, d), g ? b.and_(now, nxt) : b.or_(now, nxt)), "[[G/F f]]_i^d");
      }
      if (flag) {
        if (g)
          b.add(b.implies(b.tr(f, I, pd), b.aux_G(o, I)), "[[Gf]]_i^pd => <<G f>>_i");
        else
          b.add(b.implies(b.aux_F(o, I), b.tr(f, I, pd)), "<<F f>>_i => [[Ff]]_i^pd");
        // Inside the loop a deeper copy is a later visit to the same place, which orders the
        // depths; before the loop this need not hold, hence the InLoop_i premise. The rows towards
        // E need no premise, because E lies at or after i on the path at the same depth.
        for (int d = 0; d < pd; ++d) {
          if (g) {
            b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d), b.tr(f, I, d + 1))),
                  "InLoop_i => ([[Gf]]_i^d => [[Gf]]_i^d+1)");
            b.add(b.implies(b.tr(f, I, d), b.tr(f, kE, d)), "[[Gf]]_i^d => [[Gf]]_E^d");
          } else {
            b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d + 1), b.tr(f, I, d))),
                  "InLoop_i => ([[Ff]]_i^d+1 => [[Ff]]_i^d)");
            b.add(b.implies(b.tr(f, kE, d), b.tr(f, I, d)), "[[Ff]]_E^d => [[Ff]]_i^d");
          }
        }
      }
    }
    // The auxiliary variables: whether f held somewhere / everywhere in the
    // loop up to i.
    if (sbmc_node_info_get_aux_F_node(b.info(f)) != Nil) {
      // Gathers whether f held in the loop so far, read at its top depth. The value is FALSE at
      // time 0, turns TRUE at the first loop state where f holds and then stays TRUE. With the
      // loop starting at 2 and f true at times 1 and 3 alone, times 0 to 3 give FALSE, FALSE,
      // FALSE, TRUE: time 1 does not count.
      Term rhs = i > 0 ? b.or_(b.aux_F(f, I - 1), b.and_(InLoop_i, b.tr(f, I, pd))) : a.falsity();
      b.add(b.iff(b.aux_F(f, I), rhs), "<<F f>>_i");
      if (flag) b.add(b.implies(b.aux_F(f, I), b.aux_F(f, kE)), "<<F f>>_i => <<F f>>_E");
    }
    if (sbmc_node_info_get_aux_G_node(b.info(f)) != Nil) {
      // The dual starts at TRUE and drops to FALSE for good at the first loop state where f fails.
      // Without a loop it stays TRUE, which is why unroll_base draws [[Gf]]_E from it under
      // LoopExists.
      Term rhs =
          i > 0 ? b.and_(b.aux_G(f, I - 1), b.or_(b.not_(InLoop_i), b.tr(f, I, pd))) : a.truth();
      b.add(b.iff(b.aux_G(f, I), rhs), "<<G f>>_i");
      if (flag) b.add(b.implies(b.aux_G(f, kE), b.aux_G(f, I)), "<<G f>>_E => <<G f>>_i");
    }
    if (vars)
      for (int d = 0; d <= pd; ++d)
        b.add(b.implies(l_i, b.iff(b.tr(f, kL, d), b.tr(f, I, d))),
              "l_i => ([[f]]_L^d <=> [[f]]_i^d)");
  });
  return b.take();
}

template <class A>
lsList unroll_invariant_f(const A& a, node_ptr formula, int i, hash_ptr info,
                          typename A::Term InLoop_i, typename A::Term l_i,
                          typename A::Term LastState_i, typename A::Term LoopExists, bool flag) {
  return unroll_invariant_future(a, formula, i, info, InLoop_i, l_i, LastState_i, LoopExists, flag,
                                 false);
}

template <class A>
lsList unroll_invariant_propositional(const A& a, node_ptr formula, int i, hash_ptr info,
                                      typename A::Term InLoop_i, typename A::Term l_i, bool flag) {
  return unroll_invariant_future(a, formula, i, info, InLoop_i, l_i, l_i, l_i, flag, true);
}

// Defines the past operators at time i from the state before it. That is time i - 1, or also E
// when i is the loop start, because on later trips the loop start follows the end of the loop.
// Other nodes are passed over here and get their rows from unroll_invariant_f.
template <class A>
lsList unroll_invariant_p(const A& a, node_ptr formula, int i, hash_ptr info,
                          typename A::Term InLoop_i, typename A::Term l_i, bool flag) {
  using Term = typename A::Term;
  Builder<A> b(a, info, true);
  if (opt_verbose_level_gt(TesselEnv_options(b.env()), 1))
    Logger_log(b.logger(), "Unrolling k-invariant past stuff at time %u\n",
               static_cast<unsigned>(i));
  const int I = sbmc_real_k(i);
  b.walk(formula, [&](node_ptr f) {
    if (a.is_atom(f)) return;
    const int t = node_get_type(f);
    if (t != OP_PREC && t != OP_NOTPRECNOT && t != SINCE && t != TRIGGERED && t != OP_ONCE &&
        t != OP_HISTORICAL)
      return;
    if (b.verbose())
      Logger_nlog(b.logger(), TesselEnv_wff_printer(b.env()),
                  " Translating formula %N at timestep %u\n", f, static_cast<unsigned>(i));
    const int pd = b.pd(f);
    // Y and Z look at their operand one step back. The other four look at their own value one step
    // back, and body then combines it with the operands at time i.
    const bool yz = t == OP_PREC || t == OP_NOTPRECNOT;
    node_ptr p = car(f); // the operand of Y, Z, O, H; the left one of S, T
    // The value at time i given the value before it.
    auto body = [&](int d, Term before) -> Term {
      switch (t) {
      case OP_PREC:
      case OP_NOTPRECNOT:
        return before;
      case SINCE:
        return b.or_(b.tr(cdr(f), I, d), b.and_(b.tr(p, I, d), before));
      case TRIGGERED:
        return b.and_(b.tr(cdr(f), I, d), b.or_(b.tr(p, I, d), before));
      case OP_ONCE:
        return b.or_(b.tr(p, I, d), before);
      default: // OP_HISTORICAL
        return b.and_(b.tr(p, I, d), before);
      }
    };
    // Time 0 has no predecessor, and index I - 1 would be 1, which is E. So the values are set
    // outright: FALSE for OP_PREC, TRUE for OP_NOTPRECNOT, the right operand for S and T, and the
    // operand for O and H. The operand is read at depth 0 for each d, so the copies of f agree at
    // time 0.
    if (i == 0) {
      for (int d = 0; d <= pd; ++d) {
        Term init = t == OP_PREC                   ? a.falsity()
                    : t == OP_NOTPRECNOT           ? a.truth()
                    : t == SINCE || t == TRIGGERED ? b.tr(cdr(f), I, 0)
                                                   : b.tr(p, I, 0);
        b.add(b.iff(b.tr(f, I, d), init), "Adding constraint at depth d (time 0)");
      }
    } else {
      for (int d = 0; d <= pd; ++d) {
        Term before;
        // Depth 0 is the first pass and ignores the loop. From depth 1 on, the loop start reads E
        // one depth lower, the end of the trip before, and other times read i - 1 at the same
        // depth. With pd = 1 and the loop starting at 4, depth 0 at time 4 reads time 3, and depth
        // 1 reads E at depth 0.
        if (yz)
          before = d == 0 ? b.tr(p, I - 1, 0) : b.ite(l_i, b.tr(p, kE, d - 1), b.tr(p, I - 1, d));
        else
          before = d == 0 ? b.tr(f, I - 1, 0) : b.ite(l_i, b.tr(f, kE, d - 1), b.tr(f, I - 1, d));
        b.add(b.iff(b.tr(f, I, d), body(d, before)), "Adding constraint at depth d");
      }
      // The top depth closed over the E copy of the same depth.
      Term top = yz ? b.ite(l_i, b.tr(p, kE, pd), b.tr(p, I - 1, pd))
                    : b.ite(l_i, b.tr(f, kE, pd), b.tr(f, I - 1, pd));
      // This is a second equation for the same [[f]]_i^pd, and both must hold. At the loop start
      // it makes the results from E at pd - 1 and from E at pd agree, so one more trip changes
      // nothing. With pd = 0 the first equation reads time i - 1 and this one reads E, so the two
      // ways into the loop must give the same value.
      b.add(b.iff(b.tr(f, I, pd), body(pd, top)), "Adding constraint at depth pd");
    }
    if (flag && (t == OP_HISTORICAL || t == OP_ONCE))
      for (int d = 0; d < pd; ++d) {
        if (t == OP_HISTORICAL) {
          b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d + 1), b.tr(f, I, d))),
                "InLoop_i => ([[Hf]]_i^d+1 => [[Hf]]_i^d)");
          // In the loop, E is at or after i on the same trip, so H f at E covers time i, and O f
          // true at i is still true at E.
          b.add(b.implies(InLoop_i, b.implies(b.tr(f, kE, d), b.tr(f, I, d))),
                "InLoop_i => ([[Hf]]_E^d => [[Hf]]_i^d)");
        } else {
          b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d), b.tr(f, I, d + 1))),
                "InLoop_i => ([[Of]]_i^d => [[Of]]_i^d+1)");
          b.add(b.implies(InLoop_i, b.implies(b.tr(f, I, d), b.tr(f, kE, d))),
                "InLoop_i => ([[Of]]_i^d => [[Of]]_E^d)");
        }
      }
  });
  return b.take();
}

template <class A>
lsList unroll_invariant(const A& a, node_ptr formula, int previous_k, int new_k,
                        sbmc_state_vars* vars, array_t* InLoop, hash_ptr info,
                        typename A::Term LoopExists, bool flag) {
  using Term = typename A::Term;
  OwnedList owned;
  lsList result = owned.get();
  // A previous_k below 0 starts at time 0; previous_k = 2 with new_k = 4 makes steps 3 and 4.
  // InLoop must be filled up to new_k before the call.
  for (int i = std::max(previous_k, -1) + 1; i <= new_k; ++i) {
    Term in_loop = array_fetch(Term, InLoop, i);
    Term l_i = a.var(sbmc_state_vars_get_l_var(vars), sbmc_real_k(i));
    Term last = a.var(sbmc_state_vars_get_LastState_var(vars), sbmc_real_k(i));
    join(result, unroll_invariant_f(a, formula, i, info, in_loop, l_i, last, LoopExists, flag));
    join(result, unroll_invariant_p(a, formula, i, info, in_loop, l_i, flag));
  }
  return owned.take();
}

// Ties E and time k + 1 to the bound for the formula's own variables. The rows fit one k: at a
// larger bound E copies another state, so keeping the old rows would force the two last states to
// agree.
template <class A> lsList formula_dependent(const A& a, node_ptr formula, int k, hash_ptr info) {
  Builder<A> b(a, info, true);
  if (opt_verbose_level_gt(TesselEnv_options(b.env()), 1))
    Logger_log(b.logger(), "Creating the formula specific k-dependent constraints for k=%d\n", k);
  const int K = sbmc_real_k(k);
  post_order(
      formula,
      [&](node_ptr f) {
        if (b.verbose()) Logger_nlog(b.logger(), TesselEnv_wff_printer(b.env()), " f: %N\n", f);
        const int pd = b.pd(f);
        // A node without variables is an atom, or a term over its operands, and gets no row here.
        if (b.has_vars(f)) {
          for (int d = 0; d <= pd; ++d)
            b.add(b.iff(b.tr(f, kE, d), b.tr(f, K, d)), "[[f]]_E^d <=> [[f]]_k^d");
          // Time k + 1 lies past the end of the path and takes over the values of L one depth
          // higher, so the recurrences of step k run on round the loop. With pd = 2, depths 0, 1
          // and 2 take L's depths 1, 2 and 2. Without a loop unroll_base holds L at FALSE, so X p
          // and X !p are both FALSE at k.
          for (int d = 0; d <= pd; ++d)
            b.add(b.iff(b.tr(f, K + 1, d), b.tr(f, kL, std::min(d + 1, pd))),
                  "[[f]]_k+1^d <=> [[f]]_L^d+1");
        }
        // By time k the running value has taken in the whole loop, so this copy hands the final
        // result to the rows of unroll_base, which read it at E.
        if (sbmc_node_info_get_aux_F_node(b.info(f)) != Nil)
          b.add(b.iff(b.aux_F(f, kE), b.aux_F(f, K)), "<<F f>>_E <=> <<F f>>_k");
        if (sbmc_node_info_get_aux_G_node(b.info(f)) != Nil)
          b.add(b.iff(b.aux_G(f, kE), b.aux_G(f, K)), "<<G f>>_E <=> <<G f>>_k");
      },
      [&](node_ptr f) { unknown_node(a, f, false, __LINE__); }, is_atom_of(a));
  return b.take();
}

// Closes the path at bound k: three constraints on the loop and the last state, in order, followed
// by those of formula_dependent. InLoop must be filled up to k.
template <class A>
lsList dependent(const A& a, node_ptr formula, int k, sbmc_state_vars* vars, array_t* InLoop,
                 typename A::Term LoopExists, hash_ptr info) {
  using Term = typename A::Term;
  Builder<A> b(a, info, false);
  char text[64];
  auto report = [&](Term c, const char* fmt, int n) {
    b.add(c, "k-dependent");
    std::snprintf(text, sizeof text, fmt, n);
    report_made(a, c, text);
  };
  // The loop start lies at k or before, so the next l is held at FALSE for this bound. Once these
  // constraints are dropped for a larger k, the same variable is free to mark a start.
  Term l_next = a.var(sbmc_state_vars_get_l_var(vars), sbmc_real_k(k + 1));
  report(b.iff(l_next, a.falsity()), "Forced (l_%d <=> FALSE)", k + 1);
  report(equal_vectors(a, sbmc_state_vars_get_simple_path_system_vars(vars), kE, sbmc_real_k(k)),
         "Forced (s_E = s_%d)", k);
  // InLoop_k is the disjunction of l_1 to l_k, so LoopExists is TRUE exactly when one of them is.
  // The base and invariant rows use LoopExists without knowing k; here it gets its value.
  report(b.iff(LoopExists, array_fetch(Term, InLoop, k)), "Forced (LoopExists <=> InLoop_%d)", k);
  // The builder still owns its list while this call runs, so a refusal in it frees the three
  // constraints' list as well.
  lsList rest = formula_dependent(a, formula, k, info);
  lsList result = b.take();
  join(result, rest);
  return result;
}

} // namespace sbmc_inc
