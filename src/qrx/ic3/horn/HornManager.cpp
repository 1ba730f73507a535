// Constrained Horn clauses to a transition system: the clauses are
// rewritten to one relation; its transition clause gives the state
// variables (body arguments current, head arguments next) and the
// transition formula, its initial clause the initial formula and its
// query the bad states. Free variables of the initial and bad formulas
// become extra state variables that change freely.
#include "qrx/ic3/horn/HornManager.h"

#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/ic3/horn/HornRewriter.h"
#include "qrx/ic3/horn/Smt2HornParser.h"
#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include <memory>

namespace qrx::ic3 {

namespace {

// The order is that of the argument positions, so the lists of two applications of one relation
// line up index by index and can serve as the two sides of a substitution. An application without
// arguments gives an empty list.
std::vector<const Term_*> args_of(const Term_* a) {
  std::vector<const Term_*> out;
  for (std::uint64_t i = 0; i < a->get_arity(); ++i)
    out.push_back(a->get_child(i));
  return out;
}

// The constraint of c with its local variables that also occur in taken
// renamed fresh, so that they stay apart once c's arguments are replaced.
const Term_* separate_locals(HornRewriter& rw, TermManager* tm, const HornClause& c,
                             const HornRewriter::TermSet& taken, FreshVarFactory& fresh) {
  HornRewriter::TermSet locals;
  // Example: with taken = {x}, the constraint x > y and the single application P(y), only x counts
  // as a local and is renamed, to .hl{1} if fresh is a new factory with prefix "hl". y is left
  // alone because the callers replace the arguments themselves.
  rw.collect_clause_vars(tm, c, locals, true);
  std::vector<const Term_*> from, to;
  for (const Term_* v : locals) {
    if (taken.count(v) == 0) continue;
    from.push_back(v);
    to.push_back(fresh.make_var(TermManager::type_of(v)));
  }
  return from.empty() ? c.constraint : tm->substitute(c.constraint, from, to);
}

} // namespace

void HornManager::parse(std::istream& in) {
  TermManager tm;
  StdTermSimplifier simpl(tm);
  tm.set_simplifier(&simpl);
  tm.set_simplification(true);
  tm.set_bool_args_restriction(false);
  auto parser = std::make_unique<Smt2HornParser>(&tm);
  parser->parse(in);
  // init copies the terms it keeps into the model's own manager, so the loaded system does not
  // depend on tm, which ends with this call.
  init(&tm, parser->get_clauses(), parser->get_param_map());
  parser.reset();
  // simpl is declared after tm and is therefore destroyed before it, so the manager gives up its
  // pointer here.
  tm.set_simplifier(nullptr);
}

void HornManager::init(TermManager* tm, const std::vector<HornClause>& clauses,
                       const TermMap& params) {
  QRX_LOG(*logger_, "IC3", 3) << "initializing from " << clauses.size() << " horn clauses"
                              << endlog;
  HornRewriter::Options opts;
  opts.use_binary = true;
  opts.use_collapse = true;
  opts.use_single = true;
  opts.optimization_level = options_->horn.optimization_level;
  opts.use_coi = true;
  HornRewriter rw(logger_, tm, opts, params);
  rw(clauses);
  // cs refers to rw.result and the clause pointers set below point into it, so rw must not be run
  // again while they are in use.
  const std::vector<HornClause>& cs = rw.result;

  const Symbol* rel = nullptr;
  // The first application seen fixes the relation and a later one with another symbol throws.
  // Argument lists taken from different clauses below therefore have the same length.
  const auto same_relation = [&](const Term_* a) {
    if (rel == nullptr) rel = a->get_symbol();
    if (a->get_symbol() != rel) throw Exception("multiple relations found");
  };
  const HornClause *init_c = nullptr, *trans_c = nullptr, *query_c = nullptr;
  for (const HornClause& c : cs) {
    // make_binary stops at two applications per body, so a clause that still holds two when it
    // arrives here is refused.
    if (c.body.size() > 1) throw Exception("non-unary clause found");
    if (c.body.size() == 1) same_relation(c.body[0]);
    if (c.head != nullptr) same_relation(c.head);
    // The shape picks the slot: no head means query, a head without a body means initial clause,
    // both mean transition. A slot holds one clause, and a second one of the same shape throws.
    const HornClause** slot = c.head == nullptr ? &query_c : c.body.empty() ? &init_c : &trans_c;
    if (*slot != nullptr)
      throw Exception(slot == &query_c  ? "multiple bad not collapsed"
                      : slot == &init_c ? "multiple init not collapsed"
                                        : "multiple trans not collapsed");
    *slot = &c;
  }

  TermManager* mtm = model_->get_term_manager();
  const auto copy = [&](const Term_* t) { return mtm->copy_term(tm, t); };
  // With these defaults an empty clause set yields bad = false, a property that cannot be
  // violated. The branches below overwrite only what the clauses at hand determine.
  const Term_* init = mtm->get_true_term();
  const Term_* trans = mtm->get_true_term();
  const Term_* bad = mtm->get_false_term();
  TermMap statevars;
  // Such a query needs no relation, so initial and transition clauses are ignored: init and trans
  // stay true, and the free variables of the constraint become state variables further down. A bad
  // initial state then exists exactly when the constraint is satisfiable.
  if (query_c != nullptr && query_c->body.empty()) {
    QRX_LOG(*logger_, "IC3", 3) << "combinational problem detected "
                                << "(bad state does not involve unknown relations)" << endlog;
    bad = copy(query_c->constraint);
  } else if (trans_c == nullptr) {
    if (!cs.empty()) {
      QRX_LOG(*logger_, "IC3", 3) << "transition relation not found, assuming FALSE" << endlog;
      trans = mtm->get_false_term();
    }
    // The facts are the reachable states: the initial clause's arguments
    // are the state variables, and the query is read over them.
    if (init_c != nullptr) {
      const std::vector<const Term_*> cur = args_of(init_c->head);
      HornRewriter::TermSet taken;
      rw.collect_clause_vars(tm, *init_c, taken, false);
      FreshVarFactory fresh(tm, "hl");
      init = copy(init_c->constraint);
      // Example: for the fact P(x) and the query P(y) with constraint y > x, the query's own x is
      // first renamed to .hl{1}, then y is replaced by x, giving x > .hl{1}. Without the renaming
      // the result would be x > x.
      if (query_c != nullptr)
        bad = copy(tm->substitute(separate_locals(rw, tm, *query_c, taken, fresh),
                                  args_of(query_c->body[0]), cur));
      FreshVarFactory next(mtm, "hn");
      for (const Term_* v : cur) {
        const Term_* c = copy(v);
        // A state variable is entered as a pair, so it needs a partner even here, where trans is
        // false and no step exists.
        statevars[c] = next.make_var(TermManager::type_of(c));
      }
    }
  } else {
    const std::vector<const Term_*> cur = args_of(trans_c->body[0]);
    const std::vector<const Term_*> next = args_of(trans_c->head);
    for (std::size_t i = 0; i < cur.size(); ++i)
      statevars[copy(cur[i])] = copy(next[i]);
    trans = copy(trans_c->constraint);
    // The initial and query clauses are read over the transition's current
    // arguments; their own local variables must not meet the transition's
    // variables (or each other's) on the way.
    HornRewriter::TermSet taken;
    rw.collect_clause_vars(tm, *trans_c, taken, false);
    FreshVarFactory fresh(tm, "hl");
    const Term_* query_constraint = nullptr;
    if (query_c != nullptr) {
      // The query goes first and its variables, including the fresh ones, join taken; the initial
      // clause is then kept apart from both the transition and the query. One factory serves both
      // calls, so their fresh names differ.
      query_constraint = separate_locals(rw, tm, *query_c, taken, fresh);
      for (const Term_* v : rw.collect_vars(query_constraint))
        taken.insert(v);
    }
    if (init_c != nullptr) {
      const Term_* f = separate_locals(rw, tm, *init_c, taken, fresh);
      init = copy(tm->substitute(f, args_of(init_c->head), cur));
    } else {
      QRX_LOG(*logger_, "IC3", 3) << "initial states not found, assuming FALSE" << endlog;
      // Without an initial clause no application of the relation can be derived, so no state may
      // count as initial.
      init = mtm->get_false_term();
    }
    if (query_c != nullptr)
      bad = copy(tm->substitute(query_constraint, args_of(query_c->body[0]), cur));
  }
  const std::size_t original = statevars.size();
  // Both calls extend the same map: a variable free in init and in bad is entered by the first
  // call and skipped by the second, so it keeps a single next-state partner.
  add_extra_init_vars(mtm, statevars, init, trans, bad);
  add_extra_prop_vars(mtm, statevars, init, trans, bad);
  QRX_LOG(*logger_, "IC3", 3) << "converting to model with " << statevars.size() << " state vars ("
                              << original << " original, " << statevars.size() - original
                              << " extra)" << endlog;
  TransitionSystem ts(mtm);
  for (const auto& [c, n] : statevars)
    ts.add_state_var(c, n);
  ts.set_init(init);
  ts.set_trans(trans);
  ts.add_property(mtm->make_not(bad), Property::INVAR);
  model_->init(ts);
}

void HornManager::add_extra_state_vars(TermManager* tm, TermMap& statevars, const Term_* init,
                                       const Term_*, const Term_* bad, bool init_vars) {
  HornRewriter rw(logger_, tm, {}, {});
  std::vector<const Term_*> extra;
  for (const Term_* v : rw.collect_vars(init_vars ? init : bad))
    if (statevars.count(v) == 0) extra.push_back(v);
  if (extra.empty()) return;
  // Each factory starts counting at 1, so the two prefixes are what keeps the names of the init
  // and the bad call apart. The new partner occurs in no formula, which is what lets the variable
  // change freely.
  FreshVarFactory fresh(tm, init_vars ? "xiv" : "xpv");
  for (const Term_* v : extra)
    statevars[v] = fresh.make_var(TermManager::type_of(v));
}

void HornManager::encode_constraints(TermManager* tm, const Term_*& init, const Term_*& trans,
                                     const Term_*& prop) {
  ConstraintEncoder enc(*tm, ConstraintEncoder::config(), nullptr);
  std::vector<const Term_*> side;
  // prop and init write their side constraints into one shared list, whose conjunction is then
  // added to all three formulas. If the list stays empty, the formulas are returned just as
  // encoded.
  prop = enc.encode(prop, &side);
  init = enc.encode(init, &side);
  trans = enc(trans);
  if (side.empty()) return;
  const Term_* c = tm->get_true_term();
  for (const Term_* s : side)
    c = tm->make_and(c, s);
  init = tm->make_and(init, c);
  trans = tm->make_and(trans, c);
  prop = tm->make_and(prop, c);
}

bool load_horn_script(Logger* logger, OptionsManager* options, std::istream& in,
                      ModelManager* model, std::string& error) {
  try {
    HornManager(logger, model, options).parse(in);
    return true;
  } catch (const std::exception& e) {
    // Only exceptions derived from std::exception become a message; error is left untouched on
    // success.
    error = e.what();
    return false;
  }
}

} // namespace qrx::ic3
