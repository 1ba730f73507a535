// The transcendental abstraction of a transition system: exp, sin and log
// become applications of the uninterpreted functions fexp (".{fexp}"),
// fsin (".{fsin}") and flog (".{flog}"), pi the constant ".{pi}", a state
// variable that never changes and lies between 333/106 and 355/113. Cosine
// and tangent are tied to fsin, log to fexp, by rewrite axioms. Every fsin
// application gets a second one on a shift variable ".sin_shift_v_<n>",
// its argument reduced into [-pi, pi), with the shift invariant.
//
//   qrx::ic3::NtaAbstractor nta(&logger, &options, &model);
//   nta.init(&ts, &model);               // nta.abs_ts: the abstract system
//   const qrx::Term_* a = nta.abstract(f); // sin(x + 1) -> fsin(x + 1)
//   const qrx::Term_* c = nta.conc(a);     // and back
//
// An argument that holds pi, fsin or fexp is named by a fresh variable
// "tran_fun_arg" with its defining equation. Each init empties the caches,
// so every fresh variable met while building a system is declared and
// defined in it.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"

#include <utility>
#include <vector>

namespace qrx::ic3 {

// Whether some variable (0-ary constant) of t has the symbol s.
bool contains_constant(const TermManager* tm, const Term_* t, const Symbol* s);

class NtaAbstractor {
public:
  // Throws "aux var clashing with model var" when the model has a variable
  // named ".{next}.{pi}".
  NtaAbstractor(Logger* logger, OptionsManager* options, ModelManager* model);
  ~NtaAbstractor();
  NtaAbstractor(const NtaAbstractor&) = delete;
  NtaAbstractor& operator=(const NtaAbstractor&) = delete;

  // Builds abs_ts from ts; a model without transcendental functions gets a
  // plain copy.
  void init(const TransitionSystem* ts, ModelManager* mm);
  const Term_* abstract(const Term_* t);
  const Term_* conc(const Term_* t);
  // The rewrite axioms of the cosine, tangent and log applications of t
  // (true without any).
  const Term_* get_rewrite_axioms(const Term_* t);
  // Declares pi an unchanging state variable (once) and adds pi = pi'.
  void add_pi();
  // Gives every fsin application of abs_ts its shift variable.
  void add_shift_vars();
  std::vector<const Term_*> get_fexps(const Term_* t) const;
  std::vector<const Term_*> get_fsins(const Term_* t) const;

  Logger* logger;
  OptionsManager* options; // no option is read
  TermManager* mgr;
  ModelManager* model;                       // the input model; not owned
  const TransitionSystem* conc_ts = nullptr; // not owned
  TransitionSystem* abs_ts = nullptr;        // owned
  const Symbol* fexp;
  const Symbol* fsin;
  const Symbol* cos; // the model's "cos"
  const Symbol* tan; // the model's "tan"
  const Symbol* flog;
  const Symbol* pi;      // ".{pi}"
  const Symbol* pi_next; // ".{next}.{pi}"
  // The argument variables made since last emptied, with what they name.
  std::vector<std::pair<const Term_*, const Term_*>> fresh_vars;
  // Each fsin application of abs_ts -> the fsin application on its shift
  // variable.
  hsh::HashMap<const Term_*, const Term_*> shift_map;
  hsh::HashMap<const Term_*, const Term_*> abs_cache;
  hsh::HashMap<const Term_*, const Term_*> conc_cache;

private:
  const Term_* abstract_node(const Term_* t, const std::vector<const Term_*>& args);
  // Neither fsin, fexp nor pi in t.
  bool is_simple(const Term_* t) const;
  bool has_sin_or_pi(const Term_* t) const;
  bool pi_declared() const;
  // Which standard function t applies: 's', 'e', 'l', 'p' (pi) or 0.
  char standard_kind(const Term_* t) const;
};

} // namespace qrx::ic3
