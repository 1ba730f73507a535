// Linear ranking functions of lassos: the stem and the loop read into rows
// of inequalities, Farkas' conditions for a supporting invariant and a
// decreasing bounded rank solved for their coefficients, and the rank read
// back from an interpolant of the loop against the rank below 0.
#include "qrx/ic3/live/LassoRankFinder.h"
#include "qrx/ic3/prover/Prover.h"

#include "qrx/infrastructure/Configuration.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/terms/TermWalk.h"

#include <ostream>

namespace qrx::ic3 {

#define RANKFIND_LOG(fn) QRX_LOG(*logger, "IC3", 5) << "[" << fn << ":" << __LINE__ << "] "

namespace {

// Looks at the top symbol only, so a term that was simplified to something other than <= is not
// recognised. The search relies on this below to give up on such results.
bool is_leq(const TermManager& tm, const Term_* t) {
  return tm.get_tag(t->get_symbol()) == SymbolTag::LEQ;
}

bool is_not(const TermManager& tm, const Term_* t) {
  return tm.get_tag(t->get_symbol()) == SymbolTag::NOT;
}

} // namespace

// The order of vars fixes all the indexing: s_coeffs[i] and r_coeffs[i] belong to vars[i], and the
// vectors handed to get_ineq follow the same order. State variables of other types, such as
// Booleans, get no coefficient. The unknowns are real even for integer variables, so the
// coefficients found may be fractions.
LassoRankFinder::LassoRankFinder(Logger* logger, ModelManager* model, OptionsManager* options)
    : logger(logger), model(model), options(options) {
  TermManager* tm = model->get_term_manager();
  const Type* rat = tm->get_real_type();
  for (const Term_* v : model->statevars()) {
    const Type* t = TermManager::type_of(v);
    if (t == rat || t == tm->get_int_type()) vars.push_back(v);
  }
  for (std::size_t i = 0; i < vars.size(); ++i) {
    s_coeffs.push_back(fresh_var("rankfind.s", rat));
    r_coeffs.push_back(fresh_var("rankfind.r", rat));
  }
  s0 = fresh_var("rankfind.s0", rat);
  r0 = fresh_var("rankfind.r0", rat);
  delta_var = fresh_var("rankfind.delta", rat);
  lbl_r0 = fresh_var("rankfind.lbl_r0", tm->get_bool_type());
  lbl_s0 = fresh_var("rankfind.lbl_s0", tm->get_bool_type());
}

// One counter serves all names, so no two constants of a finder share a suffix. With two numeric
// variables the constructor uses up 1 to 9, from ".rankfind.s.1" to ".rankfind.lbl_s0.9", and the
// first multiplier becomes ".lambda.10".
const Term_* LassoRankFinder::fresh_var(const std::string& name, const Type* type) {
  TermManager* tm = model->get_term_manager();
  const std::string full = "." + name + "." + std::to_string(fresh_count);
  ++fresh_count;
  return tm->make_constant(tm->make_symbol(full, type));
}

// The id keeps the Farkas conditions apart: three of them use the rows of the same loop, but each
// needs its own multipliers. Reuse between calls is harmless because each call asserts into a new
// environment.
const Term_* LassoRankFinder::get_lambda(int row, int id) {
  const auto key = std::make_pair(row, id);
  const auto it = lambdas.find(key);
  if (it != lambdas.end()) return it->second;
  const Term_* l = fresh_var("lambda", model->get_term_manager()->get_real_type());
  lambdas[key] = l;
  return l;
}

// Moves everything to the left with a worklist of (term, factor) pairs, gathers the numerals in
// the constant and changes its sign at the end. Over the integers, not(x <= 3) starts as 3 - x <
// 0, becomes -x < -3 and ends as -x <= -4.
LassoRankFinder::Leq LassoRankFinder::mk_leq(TermManager* tm, const Term_* atom) {
  Leq res;
  const bool negated = is_not(*tm, atom);
  const Term_* leq = negated ? atom->get_child(0) : atom;
  const Term_* a = leq->get_child(0);
  const Term_* b = leq->get_child(1);
  const Term_* one = tm->make_number(1);
  const Term_* minus_one = tm->make_number(-1);
  std::vector<std::pair<const Term_*, const Term_*>> work;
  if (negated) {
    // not(a <= b) is b < a, so the sides swap their signs and the row becomes strict.
    work = {{b, one}, {a, minus_one}};
    res.strict = true;
  } else {
    work = {{a, one}, {b, minus_one}};
  }
  res.constant = tm->make_number(0);
  while (!work.empty()) {
    const auto [t, c] = work.back();
    work.pop_back();
    const SymbolTag::tag tag = tm->get_tag(t->get_symbol());
    if (tag == SymbolTag::PLUS) {
      work.emplace_back(t->get_child(0), c);
      work.emplace_back(t->get_child(1), c);
    } else if (tag == SymbolTag::TIMES) {
      // The first factor is taken as the coefficient and only the second is taken apart, so
      // products must carry their numeral first.
      work.emplace_back(t->get_child(1), tm->make_times(c, t->get_child(0)));
    } else if (tm->is_number(t->get_symbol())) {
      res.constant = tm->make_plus(res.constant, tm->make_times(c, t));
    } else {
      const auto it = res.coeffs.find(t);
      // A term met more than once, as in x + 2 x, has its factors added up; overwriting would lose
      // a part of the row.
      res.coeffs[t] = it != res.coeffs.end() ? tm->make_plus(it->second, c) : c;
    }
  }
  res.constant = tm->make_times(minus_one, res.constant);
  const Type* ints = tm->get_int_type();
  // Between integers, < 0 means <= -1. Both sides must be integers, since a real difference can
  // lie between -1 and 0.
  if (res.strict && TermManager::type_of(a) == ints && TermManager::type_of(b) == ints) {
    res.strict = false;
    res.constant = tm->make_plus(res.constant, minus_one);
  }
  return res;
}

int LassoRankFinder::LeqVisitor::visit(const Term_* t, bool preorder) {
  if (!preorder) return 2;
  TermManager* tm = owner->model->get_term_manager();
  // The negation has to be caught here, above its atom. If the walk went on below it, the atom
  // would be recorded with the opposite meaning.
  if (is_leq(*tm, t) || (is_not(*tm, t) && is_leq(*tm, t->get_child(0)))) {
    out.push_back(mk_leq(tm, t));
    return 1;
  }
  return 2;
}

// The connectives above an atom are not looked at: an atom inside a disjunction would become a row
// as if it held by itself. This is why f must be a conjunction.
void LassoRankFinder::get_matrix(const Term_* f, std::vector<Leq>& out) {
  LeqVisitor v{this, out};
  TermWalk walk(model->get_term_manager()->get_visit_marks());
  walk.run(
      f, [&](const Term_* t) { return v.visit(t, true) == 2; }, [](const Term_*) {});
}

// A null vector leaves its variables out of the row altogether, which assert_farkas reads as
// coefficient 0.
LassoRankFinder::Leq LassoRankFinder::get_ineq(const std::vector<const Term_*>* cur,
                                               const std::vector<const Term_*>* next,
                                               const Term_* constant) {
  Leq res;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    if (cur != nullptr) res.coeffs[vars[i]] = (*cur)[i];
    if (next != nullptr) res.coeffs[model->next(vars[i])] = (*next)[i];
  }
  res.constant = constant;
  return res;
}

// Asks for multipliers whose weighted sum of rows has exactly the target's left side and a right
// side no larger than the target's. From the row -x <= -1 and the target -s x <= s0 come lambda =
// s and -lambda <= s0, solved for example by s = 1, s0 = -1, the invariant x - 1 >= 0. The strict
// flag of a row is not used, which only weakens the premises. Row coefficients must be numerals,
// or the products with the multipliers would not be linear.
void LassoRankFinder::assert_farkas(Environment& env, const std::vector<Leq>& rows,
                                    const Leq& target, int id) {
  TermManager* tm = model->get_term_manager();
  const bool log = logger->enabled(5, "IC3");
  if (log) {
    RANKFIND_LOG("assert_farkas") << "farkas constraint " << id << "\nmatrix:" << endlog;
    for (const Leq& r : rows)
      QRX_LOG(*logger, "IC3", 5) << outleq(*tm, &r) << endlog;
    QRX_LOG(*logger, "IC3", 5) << "ineq: " << outleq(*tm, &target) << endlog;
  }
  const Term_* zero = tm->make_number(0);
  std::vector<const Term_*> lambda;
  for (std::size_t m = 0; m < rows.size(); ++m) {
    lambda.push_back(get_lambda(int(m), id));
    const Term_* a = tm->make_leq(zero, lambda.back());
    env.assert_formula(a);
    if (log) QRX_LOG(*logger, "IC3", 5) << "leq: " << outterm(*tm, a) << endlog;
  }
  hsh::HashSet<const Term_*> terms;
  // Terms from both sides are needed: one that occurs only in rows must cancel to 0, and one that
  // occurs only in the target must have coefficient 0 there.
  for (const auto& e : target.coeffs)
    terms.insert(e.first);
  for (const Leq& r : rows)
    for (const auto& e : r.coeffs)
      terms.insert(e.first);
  for (const Term_* t : terms) {
    const Term_* sum = zero;
    for (std::size_t m = 0; m < rows.size(); ++m) {
      const auto it = rows[m].coeffs.find(t);
      if (it != rows[m].coeffs.end())
        sum = tm->make_plus(sum, tm->make_times(it->second, lambda[m]));
    }
    const auto it = target.coeffs.find(t);
    const Term_* eq = tm->make_equal(sum, it != target.coeffs.end() ? it->second : zero);
    env.assert_formula(eq);
    if (log) QRX_LOG(*logger, "IC3", 5) << "eq: " << outterm(*tm, eq) << endlog;
  }
  const Term_* sum = zero;
  for (std::size_t m = 0; m < rows.size(); ++m)
    sum = tm->make_plus(sum, tm->make_times(rows[m].constant, lambda[m]));
  const Term_* b = tm->make_leq(sum, target.constant);
  env.assert_formula(b);
  if (log) QRX_LOG(*logger, "IC3", 5) << "leq: " << outterm(*tm, b) << endlog;
}

// Works in two stages: a satisfiable Farkas query gives numbers for the invariant and the rank,
// then an unsatisfiable query over the loop gives the interpolant from which the returned rank is
// read. A failure at either stage returns the empty relation, which means that no rank was found
// this way, not that the lasso runs forever.
RankRel LassoRankFinder::operator()(const Term_* stem, const Term_* loop) {
  TermManager* tm = model->get_term_manager();
  const Term_* zero = tm->make_number(0);
  const Term_* minus_one = tm->make_number(-1);
  Configuration config;
  options->quorixopts(OptionsManager::SOLVER)->config.copy_to(&config);
  // The coefficients are read from the model, so models are switched on, in the local copy of the
  // settings only.
  config.model_generation = true;
  const Term_* inv = nullptr;
  const Term_* g = nullptr;
  {
    Environment env(&config, tm, false);
    options->watch(&env);
    std::vector<Leq> a, b;
    get_matrix(stem, a);
    get_matrix(loop, b);
    std::vector<const Term_*> neg_s, s_minus_r, neg_r;
    for (std::size_t i = 0; i < vars.size(); ++i) {
      neg_s.push_back(tm->make_times(minus_one, s_coeffs[i]));
      s_minus_r.push_back(tm->make_plus(s_coeffs[i], tm->make_times(minus_one, r_coeffs[i])));
      neg_r.push_back(tm->make_times(minus_one, r_coeffs[i]));
    }
    // The stem ends in the next-state copies, so this says s.x' + s0 >= 0 after the stem.
    assert_farkas(env, a, get_ineq(nullptr, &neg_s, s0), 1);
    // s.x - s.x' <= 0: the loop never lowers s.x, so an invariant that holds on entry is kept.
    assert_farkas(env, b, get_ineq(&s_coeffs, &neg_s, zero), 2);
    // Rearranged, this is r.x - r.x' >= delta + (s.x + s0). The supporting invariant makes the
    // bracket non-negative, so the rank falls by at least delta.
    assert_farkas(
        env, b,
        get_ineq(&s_minus_r, &r_coeffs, tm->make_times(minus_one, tm->make_plus(delta_var, s0))),
        3);
    env.assert_formula(tm->make_not(tm->make_leq(delta_var, zero)));
    assert_farkas(env, b, get_ineq(nullptr, &neg_r, r0), 4);
    // The labels let the solver try zero constants first, which favours simpler results. They are
    // a preference, not a constraint: nonzero constants remain possible.
    env.assert_formula(tm->make_iff(lbl_r0, tm->make_equal(r0, zero)));
    env.assert_formula(tm->make_iff(lbl_s0, tm->make_equal(s0, zero)));
    env.add_preferred_for_branching(lbl_r0, l_True);
    env.add_preferred_for_branching(lbl_s0, l_True);
    if (!decided_sat(env.check(), "the ranking function query of the liveness refinement"))
      return {};
    const auto value = [&](const Term_* c) {
      const Term_* v = env.get_model_value(c);
      // A coefficient without a model value counts as 0.
      return v != nullptr ? v : zero;
    };
    const Term_* si = value(s0);
    const Term_* f = value(r0);
    for (std::size_t i = 0; i < vars.size(); ++i) {
      si = tm->make_plus(si, tm->make_times(value(s_coeffs[i]), vars[i]));
      f = tm->make_plus(f, tm->make_times(value(r_coeffs[i]), vars[i]));
    }
    inv = tm->make_leq(zero, si);
    const Term_* bounded = tm->make_leq(zero, f);
    // If the comparison has collapsed to something else, for instance because all rank
    // coefficients are 0, there is no linear rank to go on with.
    if (!is_leq(*tm, bounded)) return {};
    const Leq l = mk_leq(tm, bounded);
    // Turns the row back into a term that is >= 0. For f = 2 x + 3 the row is -2 x <= 3, and g
    // becomes 3 + 2 x.
    g = l.constant;
    for (const auto& e : l.coeffs)
      g = tm->make_plus(g, tm->make_times(tm->make_times(minus_one, e.second), e.first));
  }
  std::vector<const Term_*> next_vars;
  for (const Term_* v : vars)
    next_vars.push_back(model->next(v));
  Configuration itp_config;
  options->quorixopts(OptionsManager::ITP)->config.copy_to(&itp_config);
  Environment env(&itp_config, tm, false);
  options->watch(&env);
  // The loop must sit alone in its group, since the interpolant is taken for that group: it
  // follows from the loop and contradicts the second group. That group speaks of next-state
  // variables only, so the interpolant does too, and can be renamed to the current state below.
  const int group = env.new_interpolation_group();
  env.set_interpolation_group(group);
  env.assert_formula(loop);
  env.set_interpolation_group(env.new_interpolation_group());
  env.assert_formula(
      tm->substitute(tm->make_and(inv, tm->make_not(tm->make_leq(zero, g))), vars, next_vars));
  // An interpolant exists only when the loop refutes the rank below 0.
  if (decided_sat(env.check(), "the bound query of the liveness ranking function")) return {};
  const Term_* j = tm->substitute(env.get_interpolant({group}), next_vars, vars);
  // Only a single <= atom can be read as a rank. From a <= b the rank is b - a with bound 0, so 3
  // <= x gives x - 3.
  if (!is_leq(*tm, j)) return {};
  return {tm->make_plus(j->get_child(1), tm->make_times(minus_one, j->get_child(0))), zero};
}

std::ostream& operator<<(std::ostream& out, const LassoRankFinder::outleq& o) {
  out << "(" << (o.leq->strict ? "<" : "<=") << " (+";
  // The order of the summands follows the hash map and carries no meaning.
  for (const auto& e : o.leq->coeffs)
    out << " (* " << outterm(o.tm, e.second) << " " << outterm(o.tm, e.first) << ")";
  return out << ") " << outterm(o.tm, o.leq->constant) << ")";
}

} // namespace qrx::ic3
