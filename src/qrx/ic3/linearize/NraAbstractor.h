// The multiplication abstraction of a transition system: every product of
// two non-constant factors becomes an application of the uninterpreted
// function fmul (".{fmul_nra}", factors by ascending term identifier) and
// every real division one of fdiv (".{fdiv_nra}"), tied to fmul by the
// division axioms. A product of two integer terms is an application of the
// integer function fmul_int (".{fmul_nia}", Int x Int -> Int), named by a
// fresh Int variable ".{fmul_nia}_v_" with its defining equation
// v = fmul_int(a, b): integer and real products never meet in one term.
//
//   qrx::ic3::NraAbstractor nra(&logger, &options, &model);
//   nra.init(&ts, &model);                 // nra.abs_ts: the abstract system
//   const qrx::Term_* a = nra.abstract(f); // x*y -> fmul(x, y)
//   const qrx::Term_* c = nra.conc(a);     // fmul(x, y) -> x*y
//
// Each init empties the caches, so every fresh variable met while building
// a system is declared and defined in it.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"

#include <utility>
#include <vector>

namespace qrx::ic3 {

class NraAbstractor {
public:
  NraAbstractor(Logger* logger, OptionsManager* options, ModelManager* model);
  ~NraAbstractor();
  NraAbstractor(const NraAbstractor&) = delete;
  NraAbstractor& operator=(const NraAbstractor&) = delete;

  // Builds abs_ts from ts; a model without non-linear arithmetic gets a
  // plain copy.
  void init(const TransitionSystem* ts, ModelManager* mm);
  const Term_* abstract(const Term_* t);
  const Term_* conc(const Term_* t);
  // t with every fdiv application as the division it stands for.
  const Term_* restore_divisions(const Term_* t);
  // (b = 0) | (b * (a/b) = a) and !(b = 0) | (a/b = u(a)) for every a/b of
  // t, as one conjunction (true without division).
  const Term_* get_div_axioms(const Term_* t);
  // The applications of fmul and fmul_int in t.
  std::vector<const Term_*> get_fmuls(const Term_* t);
  bool is_fmul(const Symbol* s) const { return s == fmul || s == fmul_int; }
  // The product function of two factors of these types.
  const Symbol* fmul_of(const Term_* a, const Term_* b) const;

  Logger* logger;
  OptionsManager* options;
  TermManager* mgr;
  const TransitionSystem* conc_ts = nullptr; // not owned
  TransitionSystem* abs_ts = nullptr;        // owned
  const Symbol* fmul;
  const Symbol* fmul_int;
  const Symbol* fdiv;
  std::vector<std::pair<const Term_*, const Term_*>> fresh_vars;
  hsh::HashMap<const Term_*, const Term_*> abs_cache;
  hsh::HashMap<const Term_*, const Term_*> conc_cache;
  // Each fresh variable of the last init with the application it names.
  hsh::HashMap<const Term_*, const Term_*> fresh_defs;

private:
  const Term_* abstract_node(const Term_* t, std::vector<const Term_*>& args);
};

} // namespace qrx::ic3
