// The implicit predicate abstraction of formulas: one iterative walk per
// formula, memoised for the abstractor's life, that puts the abstract copy
// ".anext" of each next-state variable in its place; the concrete form
// substitutes the variables back, and the link of a predicate ties its next
// state to its abstract copy.
#include "qrx/ic3/abs/SmtAbstractor.h"

#include "qrx/terms/TermWalk.h"

namespace qrx::ic3 {

SmtAbstractor::SmtAbstractor(ModelManager* model, bool abstract_bool_vars)
    : model(model), abstract_bool_vars(abstract_bool_vars) {}

const Term_* SmtAbstractor::cached(const Term_* t) const {
  auto it = cache.find(t);
  return it == cache.end() ? nullptr : it->second;
}

const Term_* SmtAbstractor::abstract(const Term_* t) {
  if (const Term_* a = cached(t)) return a;
  ProcessCallback cb(this, abstract_bool_vars);
  TermWalk walk(model->get_term_manager()->get_visit_marks());
  walk.run(
      t, [&](const Term_* s) { return cb.visit(s, true) == 2; },
      [&](const Term_* s) { cb.visit(s, false); });
  return cached(t);
}

const Term_* SmtAbstractor::get_abstract_var(const Term_* v) {
  if (const Term_* a = cached(v)) return a;
  cache.insert({v, nullptr});
  const Term_* a = model->aux_var(".anext", model->cur(v));
  abstract_vars.insert(a);
  copied.push_back(v);
  copies.push_back(a);
  cache[v] = a;
  return a;
}

const Term_* SmtAbstractor::concrete(const Term_* t) {
  if (copies.empty()) return t;
  return model->get_term_manager()->substitute(t, copies, copied);
}

const Term_* SmtAbstractor::next_state_link(const Term_* p) {
  TermManager* tm = model->get_term_manager();
  const Term_* n = model->next(p);
  const Term_* a = abstract(n);
  return TermManager::type_of(n) == tm->get_bool_type() ? tm->make_iff(n, a) : tm->make_equal(n, a);
}

int SmtAbstractor::ProcessCallback::visit(const Term_* t, bool preorder) {
  SmtAbstractor& o = *owner_;
  if (o.cached(t) != nullptr) return 1;
  if (preorder) {
    o.cache.insert({t, nullptr});
    return 2;
  }
  TermManager* tm = o.model->get_term_manager();
  const Term_* a;
  if (tm->is_constant(t->get_symbol())) {
    const bool abstracted = o.model->is_nextstatevar(t) &&
                            (abstract_bool_vars_ || TermManager::type_of(t) != tm->get_bool_type());
    a = abstracted ? o.get_abstract_var(t) : t;
  } else {
    args_.clear();
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      args_.push_back(o.cached(t->get_child(i)));
    a = t->get_arity() == 0 ? t : tm->make_term(t->get_symbol(), args_);
  }
  o.cache[t] = a;
  return 2;
}

} // namespace qrx::ic3
