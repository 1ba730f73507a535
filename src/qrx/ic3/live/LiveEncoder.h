// Liveness to safety: a property p that must eventually hold forever is
// turned into an invariant over fresh state variables of the model. The
// encoding guesses, in frozen copies of a set of atoms, the abstract state
// at which a lasso closes; it records that the path has been there
// (".{l2s.seen}"), that a state with p false (a fairness state) followed
// (".{l2s.triggered}"), and that the path came back (".{l2s.bad}"). With
// ranking, a state saved at the loop start (".l2s{hat}." copies) must be
// left by a decrease of some ranking relation, or within the k-liveness
// count (".klive.counter"), at every later fairness state.
//
//   qrx::ic3::LiveEncoder enc(&logger, &model, &opts, p, false);
//   enc.encode(atoms, rankrels);   // assert init_formula and trans_formula,
//                                  // check invar_prop
//   enc.encode(more_atoms, more_rankrels); // again: only the new constraints
//   int loop = enc.get_loop_index(trace, atoms);
//
// Each encode returns only the constraints it made; the caller keeps those
// of earlier calls asserted. The encoder borrows the logger, the model and
// the options; it belongs to one liveness handler.
#pragma once

#include "qrx/ic3/live/RankRel.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TheoryLit.h"

#include <cstddef>
#include <vector>

namespace qrx::ic3 {

class LiveEncoder {
public:
  using TermSet = hsh::HashSet<const Term_*>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;

  // Computes delta from p, init and trans; when that fails, ranking is
  // disabled (logged at level 2) and the encoder works without it.
  LiveEncoder(Logger* logger, ModelManager* model, OptionsManager* options, const Term_* live_prop,
              bool abstract_bool_vars);
  LiveEncoder(const LiveEncoder&) = delete;
  LiveEncoder& operator=(const LiveEncoder&) = delete;

  // Sets init_formula, trans_formula, invar_prop and preds for the atoms
  // and the ranking relations.
  void encode(const TermSet& atoms, const std::vector<RankRel>& rankrels);
  // The abstract liveness-to-safety part of encode: l2s_init, l2s_trans and
  // fresh seen, triggered and bad.
  void encode_l2s(const TermSet& atoms);
  // The fairness counter and its constraints; returns its transition part.
  const Term_* encode_kliveness();
  // The k-liveness bound of later encodings: the numeral k.
  const Term_* set_klive_counter(std::size_t k);
  // The step at which a lasso of the encoding loops back: the latest step
  // before the last whose tracked atoms have the values the lasso closes
  // with (the last step's, and the guessed copies') and from which a
  // fairness state is met before the last step; -2 when there is none.
  int get_loop_index(const std::vector<std::vector<TheoryLit>>& trace, const TermSet& atoms);

  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  const Term_* fairness = nullptr;
  const Term_* live_prop;
  bool abstract_bool_vars;
  std::vector<const Term_*> statevars; // the model's at construction
  bool first_encode = true;
  bool use_ranking;
  bool use_klive;
  TermMap initial_copy; // v to ".l2s{0}.v"
  TermMap saved_copy;   // v to ".l2s{hat}.v"
  TermMap pred_copy;    // atom to its ".{l2s.pred}"
  const Term_* ranked = nullptr;
  const Term_* saved = nullptr;
  const Term_* delta = nullptr; // null while ranking is disabled
  const Term_* l2s_init = nullptr;
  const Term_* l2s_trans = nullptr;
  const Term_* bad = nullptr;
  const Term_* triggered = nullptr;
  const Term_* seen = nullptr;
  const Term_* klive_counter = nullptr;
  const Term_* klive_bound = nullptr;
  const Term_* klive_init = nullptr;
  const Term_* klive_trans = nullptr;
  const Term_* init_formula = nullptr;
  const Term_* trans_formula = nullptr;
  const Term_* invar_prop = nullptr;
  // The conjunctions of the init_formula and trans_formula of every encode
  // so far: the product the last invar_prop is a question of.
  const Term_* product_init = nullptr;
  const Term_* product_trans = nullptr;
  std::vector<const Term_*> preds;
  std::vector<const Term_*> atoms;
  TermSet pred_set;

private:
  // a <-> b for Booleans, a = b otherwise.
  const Term_* equiv(const Term_* a, const Term_* b);
  // The atoms of the set, with the Boolean state variables when they are
  // not abstracted.
  std::vector<const Term_*> tracked(const TermSet& given) const;
};

} // namespace qrx::ic3
