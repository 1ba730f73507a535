// The lasso encoding of BmcProver's liveness mode: a path 0..k whose last
// state equals an earlier one (the loop start), with the property false in
// some state inside the loop. The untimed copy of each compared state
// variable is the loop state, which the loop start and state k must both
// equal. Literals of state j (fresh solver variables):
//   L_j  state j equals the loop state;
//   D_j  the loop started strictly before state j (some L_i, i < j);
//   E_j  the property is false in some state i <= j with D_{i-1};
//   J_j, K_j  (k-zeno) the k-zeno flag held, the time advanced past its
//        value S at the loop start, in some state i <= j with D_{i-1}.
// A diverging variable v may differ at the loop when its literal div_v is
// true; it must then satisfy its predicates from the loop start on.
// init_liveness asserts state 0, step_liveness extends the encoding by one
// state after each transition; the query of depth k assumes L_k and E_k
// (and J_k, K_k). Every formula is added unguarded and stays.
#include "qrx/ic3/bmc/BmcProver.h"

#include <map>

namespace qrx::ic3 {

namespace {

// Whether two model values are the same value: the same term, or two
// arrays of writes over a constant array that map every index alike
// (models give one array as writes in any order, repeated or writing the
// default).
bool same_value(const TermManager& tm, const Term_* a, const Term_* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  // The written cells and the default of an array value; false for a term
  // of another shape.
  const auto cells = [&tm](const Term_* t, std::map<std::uint64_t, const Term_*>& out,
                           const Term_*& fallback) {
    std::vector<const Term_*> writes;
    while (tm.is_array_write(t->get_symbol())) {
      writes.push_back(t);
      t = t->get_child(0);
    }
    if (!tm.is_array_const(t->get_symbol())) return false;
    fallback = t->get_child(0);
    // The outermost write of an index is the one that holds.
    for (const Term_* w : writes)
      out.emplace(w->get_child(1)->get_id(), w->get_child(2));
    std::erase_if(out, [&](const auto& cell) { return cell.second == fallback; });
    return true;
  };
  std::map<std::uint64_t, const Term_*> ca, cb;
  const Term_* da = nullptr;
  const Term_* db = nullptr;
  return cells(a, ca, da) && cells(b, cb, db) && da == db && ca == cb;
}

} // namespace

const Term_* BmcProver::lit_term(TheoryLit l) {
  return l.negated() ? model->get_term_manager()->make_not(l.atom()) : l.atom();
}

void BmcProver::add_disjunction(std::initializer_list<const Term_*> terms) {
  TermManager* tm = model->get_term_manager();
  const Term_* f = tm->get_false_term();
  for (const Term_* t : terms)
    f = tm->make_or(f, t);
  solver->add_formula(f, TheoryLit());
}

void BmcProver::add_or_and_definition(const Term_* a, const Term_* b, const Term_* c,
                                      const Term_* d) {
  TermManager* tm = model->get_term_manager();
  const Term_* na = tm->make_not(a);
  add_disjunction({na, b, c});
  add_disjunction({na, b, d});
  add_disjunction({tm->make_not(b), a});
  add_disjunction({a, tm->make_not(c), tm->make_not(d)});
}

// (not L) or (s = s[j]), or div_s when s may diverge.
void BmcProver::add_loop_equalities(TheoryLit selector, int j) {
  TermManager* tm = model->get_term_manager();
  const Term_* off = tm->make_not(selector.atom());
  for (const Term_* s : loop_vars) {
    const Term_* eq = make_equal(s, unroller->at_time(s, j));
    auto it = diverging_lits.find(s);
    if (it != diverging_lits.end())
      add_disjunction({off, eq, lit_term(it->second)});
    else
      add_disjunction({off, eq});
  }
}

void BmcProver::init_liveness() {
  TermManager* tm = model->get_term_manager();
  const Term_* time = model->get_kzeno_time_var();
  loop_vars.clear();
  excluded_vars.clear();
  if (use_kzeno()) excluded_vars.insert(loop_time_start);
  if (time != nullptr) excluded_vars.insert(time);
  for (std::size_t i = 0; i < model->properties().size(); ++i) {
    if (model->properties()[i].prop_kind != Property::LIVENESS) continue;
    const ModelManager::KLiveData d = model->get_klive_data(i);
    for (const Term_* t : {d.counter, d.time_copy, d.bound_var, d.bound})
      if (t != nullptr) excluded_vars.insert(t);
  }
  const std::vector<const Term_*>& statevars = model->statevars();
  for (std::size_t i = 0; i < num_statevars; ++i)
    if (excluded_vars.count(statevars[i]) == 0) loop_vars.push_back(statevars[i]);

  loop_selectors.clear();
  const TheoryLit l0 = solver->new_var();
  loop_selectors.push_back(l0);
  const Term_* not_l0 = tm->make_not(l0.atom());
  for (const auto& [v, preds] : model->get_diverging_var_predicates()) {
    if (v == time) {
      for (const Term_* q : preds)
        add_disjunction({not_l0, unroller->at_time(q, 0)});
      continue;
    }
    const TheoryLit div = solver->new_var();
    diverging_lits[v] = div;
    for (const Term_* q : preds)
      add_disjunction({tm->make_not(div.atom()), not_l0, unroller->at_time(q, 0)});
  }
  const TheoryLit d0 = solver->new_var();
  solver->add_formula(tm->make_not(d0.atom()), TheoryLit());
  in_loop = bad_in_loop = d0;
  if (use_kzeno()) kz_flag_in_loop = kz_time_advanced = d0;
  add_loop_equalities(l0, 0);
}

void BmcProver::step_liveness() {
  TermManager* tm = model->get_term_manager();
  const Term_* time = model->get_kzeno_time_var();
  const int a = reached_k;
  const int b = a + 1;
  const Term_* bad = tm->make_not(unroller->at_time(prop, b));
  const TheoryLit lb = solver->new_var();
  const TheoryLit db = solver->new_var();
  const TheoryLit eb = solver->new_var();
  add_loop_equalities(lb, b);

  // From the loop start on (L_b or D_b) the predicates of a diverging
  // variable hold; those of the time variable always do.
  const Term_* outside = tm->make_and(tm->make_not(lb.atom()), tm->make_not(db.atom()));
  for (const auto& [v, preds] : model->get_diverging_var_predicates()) {
    const Term_* not_div = v == time ? nullptr : tm->make_not(diverging_lits[v].atom());
    for (const Term_* q : preds) {
      if (not_div == nullptr)
        add_disjunction({outside, unroller->at_time(q, b)});
      else
        add_disjunction({not_div, outside, unroller->at_time(q, b)});
    }
  }

  const Term_* la = loop_selectors.back().atom();
  const Term_* da = in_loop.atom();
  // D_b is D_a or L_a.
  add_disjunction({tm->make_not(da), db.atom()});
  add_disjunction({tm->make_not(la), db.atom()});
  add_disjunction({tm->make_not(db.atom()), da, la});
  // E_b is E_a or (D_a and bad at b).
  add_or_and_definition(eb.atom(), bad_in_loop.atom(), da, bad);

  if (use_kzeno()) {
    const TheoryLit jb = solver->new_var();
    const TheoryLit kb = solver->new_var();
    const TheoryLit f = solver->new_var();
    const Term_* flag = klive_data.step_var != nullptr ? unroller->at_time(klive_data.step_var, b)
                                                       : tm->get_true_term();
    solver->add_formula(tm->make_iff(f.atom(), flag), TheoryLit());
    add_or_and_definition(jb.atom(), kz_flag_in_loop.atom(), da, f.atom());
    const Term_* s = loop_time_start;
    // S takes the time's value at the loop start and keeps it inside.
    add_disjunction({tm->make_not(la), unroller->at_time(tm->make_equal(time, s), a)});
    add_disjunction(
        {tm->make_not(db.atom()), unroller->at_time(tm->make_equal(model->next_var(s), s), a)});
    const Term_* diff = tm->make_plus(time, tm->make_times(tm->make_number(-1), s));
    const Term_* adv = unroller->at_time(tm->make_not(tm->make_leq(diff, tm->make_number(0))), b);
    add_or_and_definition(kb.atom(), kz_time_advanced.atom(), da, adv);
    kz_flag_in_loop = jb;
    kz_time_advanced = kb;
  }
  loop_selectors.push_back(lb);
  in_loop = db;
  bad_in_loop = eb;
}

bool BmcProver::diverges(const Term_* v) {
  auto it = diverging_lits.find(v);
  if (it == diverging_lits.end()) return false;
  TermManager* tm = model->get_term_manager();
  const Term_* value = solver->get_smt_model_value(it->second.atom());
  if (value == nullptr) return false;
  return value == (it->second.negated() ? tm->get_false_term() : tm->get_true_term());
}

bool BmcProver::lasso_closes(int loop, int k) {
  const std::vector<const Term_*>& statevars = model->statevars();
  for (std::size_t i = 0; i < num_statevars; ++i) {
    const Term_* s = statevars[i];
    if (excluded_vars.count(s) != 0 || diverges(s)) continue;
    const Term_* at_loop = unroller->at_time(s, loop);
    const Term_* at_k = unroller->at_time(s, k);
    const Term_* v1 = at_loop != nullptr ? solver->get_smt_model_value(at_loop) : nullptr;
    const Term_* v2 = at_k != nullptr ? solver->get_smt_model_value(at_k) : nullptr;
    if (!same_value(*model->get_term_manager(), v1, v2)) return false;
  }
  return true;
}

void BmcProver::get_counterexample_diverging_vars(std::vector<const Term_*>& vars) {
  if (solver == nullptr || diverging_lits.size() == 0) return;
  for (const Term_* v : model->statevars())
    if (diverges(v)) vars.push_back(v);
}

} // namespace qrx::ic3
