// Builds the abstract system of a model with transcendental functions:
// init, properties, trans, predicates and bounds in their own abstraction
// passes, then pi and the shift variables of the sine applications. The
// lemmas it adds come from the builders of TranAxioms.h.
#include "qrx/ic3/linearize/NtaAbstractor.h"

#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/linearize/AbstractionSupport.h"
#include "qrx/ic3/linearize/TranAxioms.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <string>

namespace qrx::ic3 {

bool contains_constant(const TermManager* tm, const Term_* t, const Symbol* s) {
  std::vector<const Term_*> vars;
  collect_vars(*tm, {t}, vars);
  return std::any_of(vars.begin(), vars.end(),
                     [s](const Term_* v) { return v->get_symbol() == s; });
}

NtaAbstractor::NtaAbstractor(Logger* logger, OptionsManager* options, ModelManager* model)
    : logger(logger), options(options), mgr(model->get_term_manager()), model(model) {
  const Type* r = mgr->get_real_type();
  const Type* f = mgr->get_function_type({r}, r);
  fexp = mgr->make_symbol(".{fexp}", f);
  fsin = mgr->make_symbol(".{fsin}", f);
  cos = model->get_cos_symbol();
  tan = model->get_tan_symbol();
  flog = mgr->make_symbol(".{flog}", f);
  pi = mgr->make_symbol(".{pi}", r);
  pi_next = model->aux_var(".{next}", mgr->make_constant(pi))->get_symbol();
}

NtaAbstractor::~NtaAbstractor() {
  delete abs_ts;
}

char NtaAbstractor::standard_kind(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  switch (mgr->get_tag(s)) {
  case SymbolTag::SIN:
    return 's';
  case SymbolTag::EXP:
    return 'e';
  case SymbolTag::LOG:
    return 'l';
  case SymbolTag::PI:
    return 'p';
  default:
    break;
  }
  // The model manager's own names of the functions.
  if (s == model->get_sin_symbol()) return 's';
  if (s == model->get_exp_symbol()) return 'e';
  if (s == model->get_ln_symbol()) return 'l';
  if (s == model->get_pi_symbol()) return 'p';
  return 0;
}

bool NtaAbstractor::is_simple(const Term_* t) const {
  return !contains_application(*mgr, t, fsin) && !contains_constant(mgr, t, pi) &&
         !contains_application(*mgr, t, fexp);
}

bool NtaAbstractor::has_sin_or_pi(const Term_* t) const {
  return contains_application(*mgr, t, fsin) || contains_constant(mgr, t, pi);
}

const Term_* NtaAbstractor::abstract_node(const Term_* t, const std::vector<const Term_*>& args) {
  const char kind = standard_kind(t);
  if (kind == 'p') return mgr->make_constant(pi);
  if (kind != 0 && args.size() == 1) {
    const Term_* a = args[0];
    if (!is_simple(a)) {
      const Term_* v =
          mgr->make_constant(mgr->make_unique_symbol("tran_fun_arg", mgr->get_real_type()));
      fresh_vars.emplace_back(v, a);
      a = v;
    }
    const Symbol* f = kind == 's' ? fsin : kind == 'e' ? fexp : flog;
    return mgr->make_term(f, {a});
  }
  if (args.empty()) return t;
  return mgr->make_term(t->get_symbol(), args);
}

const Term_* NtaAbstractor::abstract(const Term_* t) {
  if (abs_cache.find(t) != abs_cache.end()) return abs_cache[t];
  IC3_LOG(5) << "NtaAbstractor -- Abstracting term : " << outterm(*mgr, t) << endlog;
  const Term_* r =
      cached_walk(abs_cache, t, [this](const Term_* u, const std::vector<const Term_*>& args) {
        return abstract_node(u, args);
      });
  IC3_LOG(5) << "NtaAbstractor -- Abstracted term : " << outterm(*mgr, r) << endlog;
  return r;
}

const Term_* NtaAbstractor::conc(const Term_* t) {
  return cached_walk(conc_cache, t, [this](const Term_* u, const std::vector<const Term_*>& args) {
    const Symbol* s = u->get_symbol();
    if (s == fexp) return mgr->make_exp(args[0]);
    if (s == fsin) return mgr->make_sin(args[0]);
    if (s == flog) return mgr->make_log(args[0]);
    if (s == pi) return mgr->make_pi();
    if (args.empty()) return u;
    return mgr->make_term(s, args);
  });
}

const Term_* NtaAbstractor::get_rewrite_axioms(const Term_* t) {
  const Term_* r = mgr->get_true_term();
  const Term_* p = mgr->make_constant(pi);
  const Term_* half = mgr->make_times(p, mgr->make_number(QNumber(1) / QNumber(2)));
  const Term_* zero = mgr->make_number(0);
  std::vector<bool> marks;
  TermWalk walk(marks);
  walk.run(
      t, [](const Term_*) { return true; },
      [&](const Term_* u) {
        if (u->get_arity() != 1) return;
        const Term_* x = u->get_child(0);
        const Symbol* s = u->get_symbol();
        if (s == cos) {
          r = mgr->make_and(r, mgr->make_equal(u, mgr->make_term(fsin, {mgr->make_plus(x, half)})));
        } else if (s == tan) {
          const Term_* c = mgr->make_term(fsin, {mgr->make_plus(x, half)});
          const Term_* ax =
              mgr->make_or(mgr->make_equal(c, zero),
                           mgr->make_equal(mgr->make_times(c, u), mgr->make_term(fsin, {x})));
          r = mgr->make_and(r, ax);
        } else if (standard_kind(u) == 'l') {
          r = mgr->make_and(r, mgr->make_or(mgr->make_leq(x, zero),
                                            mgr->make_equal(mgr->make_term(fexp, {u}), x)));
        }
      });
  return r;
}

std::vector<const Term_*> NtaAbstractor::get_fexps(const Term_* t) const {
  return collect_applications(*mgr, t, fexp);
}

std::vector<const Term_*> NtaAbstractor::get_fsins(const Term_* t) const {
  return collect_applications(*mgr, t, fsin);
}

bool NtaAbstractor::pi_declared() const {
  const Term_* p = mgr->make_constant(pi);
  for (const auto& sv : abs_ts->get_statevars())
    if (sv.first == p) return true;
  return false;
}

void NtaAbstractor::init(const TransitionSystem* ts, ModelManager* mm) {
  delete abs_ts;
  abs_ts = nullptr;
  fresh_vars.clear();
  shift_map.clear();
  abs_cache.clear();
  conc_cache.clear();
  conc_ts = ts;
  abs_ts = ts->clone();
  if ((mm->get_features() & FEATURE_TRAN) == 0) return;
  hsh::HashMap<const Term_*, const Term_*> next_map;
  empty_abstract_parts(ts, abs_ts, mgr, next_map);
  const Term_* init = ts->get_init();
  abs_ts->add_init(abstract(mgr->make_and(init, get_rewrite_axioms(init))));
  declare_fresh_state_vars(mgr, abs_ts, fresh_vars, next_map);
  bool needs_pi = has_sin_or_pi(abs_ts->get_init());
  for (const Property& p : ts->get_properties()) {
    fresh_vars.clear();
    const Term_* q = abstract(mgr->make_or(mgr->make_not(get_rewrite_axioms(p.term)), p.term));
    declare_fresh_state_vars(mgr, abs_ts, fresh_vars, next_map);
    abs_ts->add_property(q, p.prop_kind);
    needs_pi = needs_pi || has_sin_or_pi(q);
  }
  fresh_vars.clear();
  const Term_* trans = ts->get_trans();
  abs_ts->add_trans(abstract(mgr->make_and(get_rewrite_axioms(trans), trans)));
  for (const auto& [v, a] : fresh_vars)
    abs_ts->add_trans(mgr->make_equal(v, a));
  fresh_vars.clear();
  needs_pi = needs_pi || has_sin_or_pi(abs_ts->get_trans());
  // Arguments met first in predicates or bounds are state variables too,
  // so that every fresh variable of the system is defined.
  for (const Term_* p : ts->get_predicates()) {
    const Term_* a = abstract(p);
    abs_ts->add_predicate(a);
    needs_pi = needs_pi || has_sin_or_pi(a);
  }
  for (const auto& [i, b] : ts->get_kzeno_bounds()) {
    const Term_* a = abstract(b);
    abs_ts->add_kzeno_bound(i, a);
    needs_pi = needs_pi || has_sin_or_pi(a);
  }
  declare_fresh_state_vars(mgr, abs_ts, fresh_vars, next_map);
  if (needs_pi) add_pi();
  if (pi_declared()) {
    PiAxioms ax(logger, mgr, pi);
    const std::vector<const Term_*> bounds = ax.make_initial_axioms(mgr->make_constant(pi));
    IC3_LOG(5) << "NtaAbstractor -- Adding pi initial bounds " << outtermlist(*mgr, bounds)
               << endlog;
    for (const Term_* b : bounds)
      abs_ts->add_init(b);
  }
  add_shift_vars();
}

void NtaAbstractor::add_pi() {
  const Term_* p = mgr->make_constant(pi);
  const Term_* pn = mgr->make_constant(pi_next);
  if (!pi_declared()) abs_ts->add_state_var(p, pn);
  const Term_* eq = mgr->make_equal(p, pn);
  IC3_LOG(5) << "NtaAbstractor -- Adding constraint that pi does not "
             << "change : " << outterm(*mgr, eq) << endlog;
  abs_ts->add_trans(eq);
}

void NtaAbstractor::add_shift_vars() {
  hsh::HashMap<const Term_*, const Term_*> next_map;
  for (const auto& [v, n] : abs_ts->get_statevars())
    next_map[v] = n;
  SinAxioms ax(logger, mgr, fsin, pi);
  const Type* real = mgr->get_real_type();
  const auto shift_var = [&](const std::string& suffix) {
    return mgr->make_constant(
        mgr->make_unique_symbol(".sin_shift_v_" + std::to_string(shift_map.size()) + suffix, real));
  };
  std::vector<const Term_*> S = get_fsins(abs_ts->get_init());
  for (const Property& p : abs_ts->get_properties()) {
    const std::vector<const Term_*> ps = get_fsins(p.term);
    S.insert(S.end(), ps.begin(), ps.end());
  }
  for (const Term_* s : S) {
    if (shift_map.find(s) != shift_map.end()) continue;
    const Term_* v = shift_var("");
    const Term_* vn = shift_var(".next");
    abs_ts->add_state_var(v, vn);
    next_map[v] = vn;
    const Term_* t = mgr->make_term(fsin, {v});
    shift_map[s] = t;
    const std::vector<const Term_*> L = ax.make_shift_invariant(s, t);
    IC3_LOG(5) << "NtaAbstractor -- Adding fsin shift invariant in "
               << "init: " << outtermlist(*mgr, L) << endlog;
    for (const Term_* l : L) {
      abs_ts->add_init(l);
      abs_ts->add_trans(l);
      abs_ts->add_trans(at_next(mgr, l, next_map));
    }
  }
  const std::vector<const Term_*> T = get_fsins(abs_ts->get_trans());
  for (const Term_* s : T)
    if (shift_map.find(s) == shift_map.end()) {
      const Term_* v = shift_var("");
      shift_map[s] = mgr->make_term(fsin, {v});
    }
  for (const Term_* s : T) {
    const std::vector<const Term_*> L = ax.make_shift_invariant(s, shift_map[s]);
    IC3_LOG(5) << "NtaAbstractor -- Adding fsin shift invariant in "
               << "trans: " << outtermlist(*mgr, L) << endlog;
    for (const Term_* l : L)
      abs_ts->add_trans(l);
  }
}

} // namespace qrx::ic3
