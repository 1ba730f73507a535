// The tableau translation: names for subformulas, the definitions and
// constraints of each temporal operator, and the module built from them.
// Entry points: ltl2smv_core_extended and ltl2smv_core_multiple; the other
// entry points fix their flags. The rewriting before it is in
// ltl2smvRewrite.cpp.
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"

#include "tessel/core/compile/compileCheck.h"
#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvInt.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The counters the environment keeps from one translation to the next: the
// next unique number plus 1, and the specification number plus 2.
const char* const unique_counter_key = "l2sUPN";
const char* const spec_number_key = "l2sSN";

const char* or_default(const Ltl2smvNames* names, const char* Ltl2smvNames::*member,
                       const char* fallback) {
  if (names == nullptr || names->*member == nullptr) return fallback;
  return names->*member;
}

// The operators of a normalised formula that get names.
bool is_normal_operator(int type) {
  switch (type) {
  case OR:
  case AND:
  case NOT:
  case SINCE:
  case UNTIL:
  case OP_NEXT:
  case OP_PREC:
    return true;
  default:
    return false;
  }
}

// A list in creation order that refuses an element it already holds.
class UniqueList {
public:
  void add(node_ptr e) {
    if (seen_.insert(e).second) items_.push_back(e);
  }
  const std::vector<node_ptr>& items() const { return items_; }

private:
  std::vector<node_ptr> items_;
  std::unordered_set<node_ptr> seen_;
};

// The state of one translation.
class Tableau {
public:
  Tableau(SymbTable_ptr st, unsigned number, const Ltl2smvNames* names, unsigned flags)
      : env_(SymbTable_get_environment(st)), st_(st), nodes_(TesselEnv_nodes(env_)),
        exprs_(TesselEnv_exprs(env_)), number_(number), flags_(flags),
        prefix_(or_default(names, &Ltl2smvNames::prefix, "LTL_")),
        infix_(or_default(names, &Ltl2smvNames::infix, "_SPECF_")),
        module_prefix_(or_default(names, &Ltl2smvNames::module_prefix, "ltl_spec_")) {
    TesselEnv_set_or_replace_value(env_, unique_counter_key,
                                   reinterpret_cast<void*>(std::intptr_t{1}));
    TesselEnv_set_or_replace_value(env_, spec_number_key,
                                   reinterpret_cast<void*>(static_cast<std::intptr_t>(number) + 2));
  }

  // Transforms a normalised formula with positive polarity; the fairness
  // conditions it adds go to the given list.
  node_ptr transform(node_ptr formula, UniqueList* fairness);

  // The module of a transformed formula with the given fairness conditions.
  node_ptr build_module(node_ptr f, const UniqueList& fairness, bool single_justice, bool finite);

  void hand_back(Ltl2smvOutput* output) const {
    if (output == nullptr) return;
    if ((flags_ & LTL2SMV_RETURN_VARS) == 0 || (flags_ & LTL2SMV_NO_PAST_INIT) == 0) return;
    output->future_vars = to_node_list(future_.items());
    output->past_vars = to_node_list(past_.items());
  }

private:
  friend class TransformWalker;

  static NodeList_ptr to_node_list(const std::vector<node_ptr>& items) {
    NodeList_ptr l = NodeList_create();
    for (node_ptr e : items)
      NodeList_append(l, e);
    return l;
  }

  // Generated texts grow as needed: numbers of any size fit.
  std::string name_text(const std::string& tail) const {
    return prefix_ + std::to_string(number_) + infix_ + tail;
  }

  node_ptr shared_atom(const std::string& s) {
    return NodeMgr_find_node(
        nodes_, ATOM,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env_), s.c_str())),
        Nil);
  }

  // A fresh unshared name that no symbol of the table has yet.
  node_ptr fresh_name() {
    for (;;) {
      auto counter = reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env_, unique_counter_key));
      TesselEnv_set_or_replace_value(env_, unique_counter_key,
                                     reinterpret_cast<void*>(counter + 1));
      const std::string s = name_text(std::to_string(counter - 1));
      node_ptr shared = shared_atom(s);
      if (SymbTable_is_symbol_declared(st_, NodeMgr_find_node(nodes_, DOT, Nil, shared))) continue;
      return NodeMgr_new_node(nodes_, ATOM, car(shared), Nil);
    }
  }

  node_ptr name_of(node_ptr e, bool force) {
    auto hit = names_.find(e);
    if (hit != names_.end()) return hit->second;
    if (!force && ltl2smv_is_propositional_leaf(e)) return e;
    if (!force && !is_normal_operator(node_get_type(e))) {
      ltl2smv_unexpected(env_, "expr_to_name", e);
    }
    node_ptr n = fresh_name();
    names_.emplace(e, n);
    return n;
  }

  // cur and next(nxt): equal, or with LTL2SMV_POLARITY_IMPLIES an
  // implication from a name to what it stands for under positive polarity
  // and back under negative polarity. A future name is cur (it stands for
  // next(nxt)); a past name is nxt (next(nxt) stands for cur).
  node_ptr link(node_ptr cur, node_ptr nxt, bool positive, bool past_name) {
    node_ptr next = ExprMgr_next(exprs_, nxt, nullptr);
    if ((flags_ & LTL2SMV_POLARITY_IMPLIES) == 0) return ExprMgr_equal(exprs_, cur, next, nullptr);
    const bool from_cur = positive != past_name;
    return from_cur ? ExprMgr_implies(exprs_, cur, next) : ExprMgr_implies(exprs_, next, cur);
  }

  void define(node_ptr name, node_ptr body) {
    defines_.add(NodeMgr_find_node(nodes_, EQDEF, name, body));
  }

  // How many leaves an expression of the tableau stands for once the
  // definitions it names are expanded into their bodies (an estimate: the
  // size of the tree, capped).
  std::size_t weight(node_ptr e) const {
    auto known = weights_.find(e);
    return known == weights_.end() ? 1 : known->second;
  }
  void weigh(node_ptr e, std::size_t w) { weights_[e] = std::min(w, kHeavy); }

  // Gives a subformula's name its body. A definition is expanded into the
  // definitions its body names wherever it is encoded, so a chain of n
  // nested operators would have bodies of sizes 1 .. n (quadratic in all).
  // Past the bound the name is a variable instead, tied to its body by an
  // invariant: it has the body's value in every state, so the tableau has
  // the same paths with that variable along, and the bodies above it start
  // again from one leaf. It is declared beside `beside` (the variable the
  // same operator adds, if any), which keeps the chain's variables together
  // in the order of the decision diagrams. A tableau whose variables are
  // handed back keeps definitions: its users know only those variables.
  void bind(node_ptr name, node_ptr body, std::size_t w, node_ptr beside) {
    if (w <= kExpansionBound || (flags_ & LTL2SMV_RETURN_VARS) != 0) {
      define(name, body);
      weigh(name, w);
      return;
    }
    if (beside != Nil)
      beside_.emplace(beside, name);
    else
      held_names_.add(name);
    invars_.add(ExprMgr_iff(exprs_, name, body));
    weigh(name, 1);
  }

  void declare(node_ptr v, node_ptr& decls) {
    decls = cons(boolean_decl(v), decls);
    auto held = beside_.find(v);
    if (held != beside_.end()) decls = cons(boolean_decl(held->second), decls);
  }

  node_ptr past_false(node_ptr q) {
    return NodeMgr_find_node(nodes_, EQUAL, q, ExprMgr_false(exprs_));
  }

  node_ptr combine(node_ptr e, bool positive, node_ptr a, node_ptr b, UniqueList* fairness);

  // The past variable of a Y node, holding the value cur had one step
  // earlier (FALSE at the first step unless LTL2SMV_NO_PAST_INIT).
  node_ptr previous(node_ptr y_node, node_ptr cur, bool positive) {
    node_ptr q = name_of(y_node, false);
    past_.add(q);
    trans_.add(link(cur, q, positive, true));
    if ((flags_ & LTL2SMV_NO_PAST_INIT) == 0) inits_.add(past_false(q));
    return q;
  }

  node_ptr section(int kind, node_ptr body) { return NodeMgr_new_node(nodes_, kind, body, Nil); }
  node_ptr cons(node_ptr a, node_ptr rest) { return NodeMgr_cons(nodes_, a, rest); }
  node_ptr boolean_decl(node_ptr name) {
    return NodeMgr_new_node(nodes_, COLON, name, Node_find_boolean_type(nodes_));
  }

  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  NodeMgr_ptr nodes_;
  ExprMgr_ptr exprs_;
  unsigned number_;
  unsigned flags_;
  std::string prefix_, infix_, module_prefix_;

  std::unordered_map<node_ptr, node_ptr> names_; // subformula -> its name
  UniqueList defines_;                           // EQDEF(name, body)
  UniqueList trans_;                             // transition constraints
  UniqueList inits_;                             // initial constraints
  UniqueList future_;                            // names of X subformulas
  UniqueList past_;                              // names of Y subformulas
  UniqueList finals_;                            // final-step obligations
  // Names held by variables (see bind): those declared beside a future or
  // past variable, the others, and the invariants tying them to their bodies.
  std::unordered_map<node_ptr, node_ptr> beside_;
  UniqueList held_names_;
  UniqueList invars_;
  std::unordered_map<node_ptr, std::size_t> weights_; // expression -> weight, when above 1

  static constexpr std::size_t kExpansionBound = 128;
  static constexpr std::size_t kHeavy = std::size_t(1) << 40;
};

// The transformation as a post-order walk: the polarity is the walk's
// context (1 positive), flipped under NOT.
class TransformWalker {
public:
  TransformWalker(Tableau& t, UniqueList* fairness) : t_(t), fairness_(fairness) {}

  bool leaf(node_ptr e, int, node_ptr& out) {
    if (e == Nil || ltl2smv_is_propositional_leaf(e)) {
      out = e;
      return true;
    }
    if (!is_normal_operator(node_get_type(e))) {
      ltl2smv_unexpected(t_.env_, "transform_ltl_expression", e);
    }
    return false;
  }

  void children(node_ptr e, int ctx, node_ptr kids[2], int kctx[2]) {
    const int type = node_get_type(e);
    kids[0] = car(e);
    if (type == NOT) kctx[0] = 1 - ctx;
    if (type == OR || type == AND || type == SINCE || type == UNTIL) kids[1] = cdr(e);
  }

  node_ptr combine(node_ptr e, int ctx, node_ptr a, node_ptr b) {
    return t_.combine(e, ctx == 1, a, b, fairness_);
  }

private:
  Tableau& t_;
  UniqueList* fairness_;
};

node_ptr Tableau::transform(node_ptr formula, UniqueList* fairness) {
  TransformWalker w(*this, fairness);
  return PostOrderWalk<node_ptr, TransformWalker>(w).run(formula, 1);
}

node_ptr Tableau::combine(node_ptr e, bool positive, node_ptr a, node_ptr b, UniqueList* fairness) {
  const bool finite = (flags_ & LTL2SMV_FINITE) != 0;
  const bool safety = (flags_ & LTL2SMV_SAFETY) != 0;
  switch (node_get_type(e)) {
  case OR: {
    node_ptr r = ExprMgr_or(exprs_, a, b);
    weigh(r, weight(a) + weight(b));
    return r;
  }
  case NOT: {
    node_ptr r = ExprMgr_not(exprs_, a);
    weigh(r, weight(a));
    return r;
  }
  case AND: {
    node_ptr n = name_of(e, false);
    bind(n, ExprMgr_and(exprs_, a, b), weight(a) + weight(b), Nil);
    return n;
  }
  case SINCE: {
    node_ptr p = name_of(e, false);
    node_ptr q = previous(NodeMgr_find_node(nodes_, OP_PREC, e, Nil), p, positive);
    bind(p, ExprMgr_or(exprs_, b, ExprMgr_and(exprs_, a, q)), weight(a) + weight(b) + 1, q);
    return p;
  }
  case OP_PREC:
    return previous(e, a, positive);
  case UNTIL: {
    node_ptr r = name_of(e, false);
    node_ptr x = name_of(NodeMgr_find_node(nodes_, OP_NEXT, e, Nil), false);
    future_.add(x);
    bind(r, ExprMgr_or(exprs_, b, ExprMgr_and(exprs_, a, x)), weight(a) + weight(b) + 1, x);
    trans_.add(link(x, r, positive, false));
    if (finite) {
      if (positive) {
        finals_.add(x);
      } else if (safety) {
        ErrorMgr_internal_error(TesselEnv_errors(env_),
                                "ltl2smv: safetyLTL reduction applied to a non-safetyLTL formula "
                                "(UNTIL under positive polarity).");
      }
    } else if (positive || (flags_ & LTL2SMV_NEG_UNTIL_NO_FAIR) == 0) {
      fairness->add(ExprMgr_or(exprs_, ExprMgr_not(exprs_, r), b));
    }
    return r;
  }
  case OP_NEXT: {
    node_ptr x = name_of(e, false);
    future_.add(x);
    trans_.add(link(x, a, positive, false));
    if (finite) {
      if (positive) {
        finals_.add(x);
      } else if (safety) {
        finals_.add(ExprMgr_not(exprs_, x));
      }
    }
    return x;
  }
  default:
    ltl2smv_unexpected(env_, "transform_ltl_expression", e);
  }
}

node_ptr Tableau::build_module(node_ptr f, const UniqueList& fairness, bool single_justice,
                               bool finite) {
  std::vector<node_ptr> sections;
  // The final condition joins the definitions before they are listed.
  node_ptr final_condition = Nil;
  if (finite) {
    final_condition = shared_atom(name_text("_final_condition"));
    node_ptr body = ExprMgr_true(exprs_);
    for (node_ptr o : finals_.items())
      body = ExprMgr_and(exprs_, body, ExprMgr_not(exprs_, o));
    define(final_condition, body);
  }

  node_ptr decls = Nil;
  for (node_ptr v : past_.items())
    declare(v, decls);
  for (node_ptr v : future_.items())
    declare(v, decls);
  for (node_ptr v : held_names_.items())
    decls = cons(boolean_decl(v), decls);
  sections.push_back(section(VAR, decls));
  node_ptr defs = Nil;
  for (node_ptr d : defines_.items())
    defs = cons(d, defs);
  sections.push_back(section(DEFINE, defs));

  if (single_justice) {
    node_ptr o = shared_atom(name_text("_one_fairness"));
    std::vector<node_ptr> per_condition; // in creation order, four sections each
    node_ptr all = ExprMgr_true(exprs_);
    for (node_ptr j : fairness.items()) {
      node_ptr s = name_of(j, true);
      node_ptr next_s = ExprMgr_next(exprs_, s, nullptr);
      all = ExprMgr_and(exprs_, all, s);
      per_condition.push_back(section(VAR, cons(boolean_decl(s), Nil)));
      per_condition.push_back(section(INIT, ExprMgr_not(exprs_, s)));
      per_condition.push_back(
          section(TRANS, ExprMgr_implies(exprs_, ExprMgr_not(exprs_, o),
                                         ExprMgr_iff(exprs_, ExprMgr_or(exprs_, s, j), next_s))));
      per_condition.push_back(
          section(TRANS, ExprMgr_implies(exprs_, o, ExprMgr_iff(exprs_, j, next_s))));
    }
    sections.push_back(section(JUSTICE, o));
    sections.push_back(section(DEFINE, cons(NodeMgr_find_node(nodes_, EQDEF, o, all), Nil)));
    sections.insert(sections.end(), per_condition.rbegin(), per_condition.rend());
    sections.push_back(section(INIT, f));
  } else if (finite) {
    sections.push_back(section(INIT, f));
    sections.push_back(section(INVARSPEC, ExprMgr_not(exprs_, final_condition)));
  } else {
    sections.push_back(section(INIT, f));
    const auto& js = fairness.items();
    for (auto it = js.rbegin(); it != js.rend(); ++it)
      sections.push_back(section(JUSTICE, *it));
  }
  const auto& is = inits_.items();
  for (auto it = is.rbegin(); it != is.rend(); ++it)
    sections.push_back(section(INIT, *it));
  const auto& ts = trans_.items();
  for (auto it = ts.rbegin(); it != ts.rend(); ++it)
    sections.push_back(section(TRANS, *it));
  for (node_ptr c : invars_.items())
    sections.push_back(section(INVAR, c));

  node_ptr body = Nil;
  for (auto it = sections.rbegin(); it != sections.rend(); ++it)
    body = cons(*it, body);
  node_ptr name = shared_atom(module_prefix_ + std::to_string(number_));
  return NodeMgr_new_node(nodes_, MODULE, NodeMgr_new_node(nodes_, MODTYPE, name, Nil), body);
}

// Bounded operators removed, then either memory sharing or (next operators
// refused) predicate normalisation.
node_ptr prepare(SymbTable_ptr st, node_ptr formula, unsigned flags, bool normalise_first) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  node_ptr f = Compile_remove_ltl_bop(env, formula);
  if ((flags & LTL2SMV_MEMORY_SHARING) == 0) Compile_check_next(st, f, Nil, false);
  if (normalise_first) f = ltl2smv_normalise_formula(env, f);
  if ((flags & LTL2SMV_MEMORY_SHARING) != 0) {
    f = perform_memory_sharing(env, f, nullptr);
  } else {
    MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
    struct Release {
      MasterCompilePredicateNormaliser_ptr pn;
      ~Release() { MasterCompilePredicateNormaliser_destroy(pn); }
    } release{pn};
    f = MasterCompilePredicateNormaliser_normalise_expr(pn, f, true);
  }
  if (!normalise_first) f = ltl2smv_normalise_formula(env, f);
  return f;
}

} // namespace

node_ptr ltl2smv_core_extended(SymbTable_ptr st, unsigned int spec_number, node_ptr formula,
                               const Ltl2smvNames* names, unsigned flags, Ltl2smvOutput* output) {
  ParserLineScope line(node_get_lineno(formula));
  node_ptr f = prepare(st, formula, flags, false);
  Tableau t(st, spec_number, names, flags);
  UniqueList fairness;
  node_ptr transformed = t.transform(f, &fairness);
  node_ptr module = t.build_module(transformed, fairness, (flags & LTL2SMV_SINGLE_JUSTICE) != 0,
                                   (flags & LTL2SMV_FINITE) != 0);
  t.hand_back(output);
  return module;
}

node_ptr ltl2smv_core_multiple(SymbTable_ptr st, unsigned int spec_number, node_ptr formulas,
                               const Ltl2smvNames* names, unsigned flags, Ltl2smvOutput* output) {
  std::vector<node_ptr> prepared;
  for (node_ptr l = formulas; l != Nil; l = cdr(l)) {
    ParserLineScope line(node_get_lineno(car(l)));
    prepared.push_back(prepare(st, car(l), flags, true));
  }
  Tableau t(st, spec_number, names, flags);
  std::vector<std::pair<node_ptr, UniqueList>> transformed;
  for (node_ptr f : prepared) {
    transformed.emplace_back(Nil, UniqueList());
    transformed.back().first = t.transform(f, &transformed.back().second);
  }
  std::vector<node_ptr> modules;
  for (auto& [f, fairness] : transformed) {
    modules.push_back(t.build_module(f, fairness, (flags & LTL2SMV_SINGLE_JUSTICE) != 0, false));
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(SymbTable_get_environment(st));
  node_ptr result = Nil;
  for (auto it = modules.rbegin(); it != modules.rend(); ++it)
    result = NodeMgr_cons(nodes, *it, result);
  t.hand_back(output);
  return result;
}

node_ptr ltl2smv_core(SymbTable_ptr st, unsigned int spec_number, node_ptr formula,
                      bool single_justice, bool safety, bool finite, const Ltl2smvNames* names) {
  unsigned flags = single_justice ? LTL2SMV_SINGLE_JUSTICE : 0u;
  if (safety) {
    flags += 228;
  } else if (finite) {
    flags += 100;
  } else {
    flags += 4;
  }
  return ltl2smv_core_extended(st, spec_number, formula, names, flags, nullptr);
}

node_ptr ltl2smv(SymbTable_ptr st, unsigned int spec_number, node_ptr formula) {
  return ltl2smv_core_extended(st, spec_number, formula, nullptr, 4, nullptr);
}

node_ptr ltl2smv_single_justice(SymbTable_ptr st, unsigned int spec_number, node_ptr formula) {
  return ltl2smv_core_extended(st, spec_number, formula, nullptr, 12, nullptr);
}

node_ptr safetyltl2smv(SymbTable_ptr st, unsigned int spec_number, node_ptr formula) {
  return ltl2smv_core_extended(st, spec_number, formula, nullptr, 228, nullptr);
}

node_ptr ltlf2smv(SymbTable_ptr st, unsigned int spec_number, node_ptr formula) {
  return ltl2smv_core_extended(st, spec_number, formula, nullptr, 100, nullptr);
}
