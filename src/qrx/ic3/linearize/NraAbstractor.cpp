// The multiplication abstraction: an iterative, memoised walk that puts fmul
// in place of each product of non-constant factors (a fresh state variable
// for a product of two integers) and fdiv in place of each real division,
// its concrete form back, and the abstract transition system built with the
// division axioms and the definitions of the fresh variables.
#include "qrx/ic3/linearize/NraAbstractor.h"

#include "qrx/encoders/ArithEncoders.h"
#include "qrx/ic3/linearize/AbstractionSupport.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/terms/TermWalk.h"

namespace qrx::ic3 {

namespace {

bool is_numeral(const TermManager* tm, const Term_* t) {
  return tm->is_number(t->get_symbol());
}

} // namespace

// Products of two integers get a function of their own over Int, whereas division has just the one
// real symbol, which shares its type with fmul.
NraAbstractor::NraAbstractor(Logger* logger, OptionsManager* options, ModelManager* model)
    : logger(logger), options(options), mgr(model->get_term_manager()) {
  const Type* r = mgr->get_real_type();
  const Type* f = mgr->get_function_type({r, r}, r);
  fmul = mgr->make_symbol(".{fmul_nra}", f);
  const Type* i = mgr->get_int_type();
  fmul_int = mgr->make_symbol(".{fmul_nia}", mgr->get_function_type({i, i}, i));
  fdiv = mgr->make_symbol(".{fdiv_nra}", f);
}

NraAbstractor::~NraAbstractor() {
  delete abs_ts;
}

// args holds the children already abstracted. A product is folded from the left, one pair at a
// time, so x*y*z becomes an fmul of z and the fmul of x and y. Only a literal numeral counts as
// constant: with arguments 2, x, y the first step keeps 2*x, and the second applies fmul to 2*x
// and y.
const Term_* NraAbstractor::abstract_node(const Term_* t, std::vector<const Term_*>& args) {
  const Symbol* s = t->get_symbol();
  const SymbolTag::tag tag = mgr->get_tag(s);
  if (tag == SymbolTag::TIMES && args.size() >= 2) {
    const Term_* acc = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
      const Term_* a = acc;
      const Term_* b = args[i];
      // A product with a numeral is already linear, so it keeps its TIMES symbol and needs no
      // lemma.
      if (is_numeral(mgr, a) || is_numeral(mgr, b)) {
        acc = mgr->make_term(s, {a, b});
        continue;
      }
      // Ordering the factors by identifier makes x*y and y*x the same application. The swap
      // touches the local copies a and b, never acc.
      if (b->get_id() < a->get_id()) std::swap(a, b);
      const Symbol* f = fmul_of(a, b);
      const Term_* app = mgr->make_term(f, {a, b});
      if (f == fmul_int) {
        // The variable stands in for the application from here on, so a further integer factor is
        // again multiplied with an Int term. fresh_vars queues the pair for declaration or
        // definition by init, which empties it on the way; fresh_defs keeps the pair until the
        // next init.
        const Term_* v =
            mgr->make_constant(mgr->make_unique_symbol(".{fmul_nia}_v_", mgr->get_int_type()));
        fresh_vars.emplace_back(v, app);
        fresh_defs[v] = app;
        acc = v;
      } else {
        acc = app;
      }
    }
    return acc;
  }
  if (tag == SymbolTag::DIVIDE && args.size() == 2) return mgr->make_term(fdiv, args);
  if (args.empty()) return t;
  return mgr->make_term(s, args);
}

const Term_* NraAbstractor::abstract(const Term_* t) {
  return cached_walk(abs_cache, t, [this](const Term_* u, std::vector<const Term_*>& args) {
    return abstract_node(u, args);
  });
}

// Only products are restored. A fresh integer variable has no arguments and comes back unchanged,
// and an fdiv application keeps its symbol; restore_divisions handles the latter.
const Term_* NraAbstractor::conc(const Term_* t) {
  return cached_walk(conc_cache, t, [this](const Term_* u, std::vector<const Term_*>& args) {
    if (is_fmul(u->get_symbol())) return mgr->make_times(args[0], args[1]);
    if (args.empty()) return u;
    return mgr->make_term(u->get_symbol(), args);
  });
}

const Symbol* NraAbstractor::fmul_of(const Term_* a, const Term_* b) const {
  const Type* i = mgr->get_int_type();
  return TermManager::type_of(a) == i && TermManager::type_of(b) == i ? fmul_int : fmul;
}

const Term_* NraAbstractor::restore_divisions(const Term_* t) {
  // The cache is local because conc_cache may hold a different result for the same term.
  hsh::HashMap<const Term_*, const Term_*> cache;
  return cached_walk(cache, t, [this](const Term_* u, std::vector<const Term_*>& args) {
    if (u->get_symbol() == fdiv) return mgr->make_divide(args[0], args[1]);
    if (args.empty()) return u;
    return mgr->make_term(u->get_symbol(), args);
  });
}

// The encoder is run on each binary division only for the constraints it leaves in side; the
// rewritten term in out is dropped.
const Term_* NraAbstractor::get_div_axioms(const Term_* t) {
  DivideEncoder enc(true);
  std::vector<const Term_*> side;
  ConstraintEncoder::TermSet added;
  std::vector<bool> marks;
  TermWalk walk(marks);
  walk.run(
      t, [](const Term_*) { return true; },
      [&](const Term_* u) {
        if (mgr->get_tag(u->get_symbol()) != SymbolTag::DIVIDE || u->get_arity() != 2) return;
        const Term_* out = u;
        enc(*mgr, u, out, side, added);
      });
  const Term_* r = mgr->get_true_term();
  for (const Term_* c : side)
    r = mgr->make_and(r, c);
  return r;
}

std::vector<const Term_*> NraAbstractor::get_fmuls(const Term_* t) {
  std::vector<const Term_*> r = collect_applications(*mgr, t, fmul);
  const std::vector<const Term_*> ints = collect_applications(*mgr, t, fmul_int);
  r.insert(r.end(), ints.begin(), ints.end());
  return r;
}

void NraAbstractor::init(const TransitionSystem* ts, ModelManager* mm) {
  delete abs_ts;
  abs_ts = nullptr;
  fresh_vars.clear();
  abs_cache.clear();
  conc_cache.clear();
  fresh_defs.clear();
  conc_ts = ts;
  abs_ts = ts->clone();
  // Without non-linear arithmetic the clone stands as the abstract system, and the caches stay
  // empty.
  if ((mm->get_features() & FEATURE_NA) == 0) return;
  hsh::HashMap<const Term_*, const Term_*> next_map;
  empty_abstract_parts(ts, abs_ts, mgr, next_map);
  const Term_* init = ts->get_init();
  // The axioms are joined before abstraction, so that their quotients turn into the same fdiv
  // terms as those of the formula and their products into fmul.
  abs_ts->add_init(abstract(mgr->make_and(init, get_div_axioms(init))));
  declare_fresh_state_vars(mgr, abs_ts, fresh_vars, next_map);
  for (const Property& p : ts->get_properties()) {
    fresh_vars.clear();
    // In a property the axioms are a hypothesis, not a conjunct: the system must satisfy p
    // wherever they hold, and need not prove them.
    const Term_* f = mgr->make_or(mgr->make_not(get_div_axioms(p.term)), p.term);
    abs_ts->add_property(abstract(f), p.prop_kind);
    declare_fresh_state_vars(mgr, abs_ts, fresh_vars, next_map);
  }
  // Products met first in predicates or bounds are state variables too, so
  // that every fresh variable of the system is defined.
  for (const Term_* p : ts->get_predicates())
    abs_ts->add_predicate(abstract(p));
  for (const auto& [i, b] : ts->get_kzeno_bounds())
    abs_ts->add_kzeno_bound(i, abstract(b));
  declare_fresh_state_vars(mgr, abs_ts, fresh_vars, next_map);
  const Term_* trans = ts->get_trans();
  abs_ts->add_trans(abstract(mgr->make_and(trans, get_div_axioms(trans))));
  // Integer products met first in the transition relation are not declared as state variables;
  // their defining equations join the relation itself.
  for (const auto& [v, p] : fresh_vars)
    abs_ts->add_trans(mgr->make_equal(v, p));
  fresh_vars.clear();
}

} // namespace qrx::ic3
