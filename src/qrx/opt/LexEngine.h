// The lexicographic engines: the objectives come in priority order; the
// first is optimised, then the second among the optima of the first, and so
// on.
//
// IteLexEngine optimises one objective at a time with the box engine and
// then holds it at its optimum with a cut before it moves to the next one;
// in Pareto mode (check_pareto) it also goes on past an unbounded objective
// and serves the Pareto engines as their model finder. UniLexEngine runs
// plain checks: after each model it asserts one chained constraint that
// demands a lexicographically strictly better model, until none is left;
// the last model is the optimum.
//
// Over integers and reals every model is lifted before its chained
// constraint is built: within the model's truth values of the asserted
// atoms (a polytope for linear constraints) each arithmetic objective in
// turn, the earlier ones held at their lifted values, is optimised with the
// box engine. The next model must then lie outside that region, and there
// are finitely many regions, so the loop ends over the reals too (a
// strictly better value could otherwise be arbitrarily close). A strict
// optimum r - epsilon asks the next model for at least r, or for the same
// value and better on a later objective; an unbounded one asks for a
// better earlier objective and leaves the later searches untouched.
//
// Either engine runs inside one backtrack point of the environment, so its
// cuts are gone when it returns; afterwards the environment's current model
// is the engine's saved model (the optimum, or for IteLex the model of the
// last objective optimised).
#pragma once

#include "qrx/opt/Engine.h"

#include <vector>

namespace qrx::opt {

class LexEngine : public ModelSavingEngine {
public:
  explicit LexEngine(OptEnvironment* env) : ModelSavingEngine(env) {}

  using Engine::check;

protected:
  // Runs do_lex_search inside a backtrack point; on an exception pops back
  // to the entry depth and throws a copy (a termination keeps its kind and
  // first installs the saved model).
  int do_check(OptSearch* const* first, OptSearch* const* last, bool pareto);
  virtual int do_lex_search(OptSearch* const* first, OptSearch* const* last, bool pareto) = 0;
};

class IteLexEngine : public LexEngine {
public:
  explicit IteLexEngine(OptEnvironment* env) : LexEngine(env) {}

  int check(OptSearch* const* first, OptSearch* const* last) override {
    return do_check(first, last, false);
  }
  using LexEngine::check;
  int check_pareto(OptSearch* const* first, OptSearch* const* last) {
    return do_check(first, last, true);
  }
  // Keeps s at its value in the current model: not worse, and unless
  // relaxed also not better.
  const Term_* get_search_cut(OptSearch* s, bool relaxed);

protected:
  int do_lex_search(OptSearch* const* first, OptSearch* const* last, bool pareto) override;
};

class UniLexEngine : public LexEngine {
public:
  explicit UniLexEngine(OptEnvironment* env) : LexEngine(env) {}

  int check(OptSearch* const* first, OptSearch* const* last) override {
    return do_check(first, last, false);
  }
  using LexEngine::check;
  // Saves the environment's current model, completed.
  void save_model();

protected:
  int do_lex_search(OptSearch* const* first, OptSearch* const* last, bool pareto) override;

private:
  // What the next model must improve on for one objective.
  struct Key;
  // The Boolean atoms of the asserted formulas (quantified bodies left
  // out).
  std::vector<const Term_*> asserted_atoms();
  // The keys of the saved model after lifting it with the searches
  // lifters[i] (null: the objective keeps its value); the lifted model
  // becomes the saved one. An unbounded objective ends the keys. A strict
  // key of the previous model whose value the model keeps stays strict.
  std::vector<Key> lift(OptSearch* const* first, const std::vector<OptSearch*>& lifters,
                        const std::vector<const Term_*>& atoms, const std::vector<Key>& previous);
};

} // namespace qrx::opt
