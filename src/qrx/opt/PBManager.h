// The soft formulas of the optimising environment: one pseudo-Boolean sum
// per identifier, and before every check the definition of every
// identifier constant.
//
//   env.assert_soft_formula(f, w, "cost");   // through the manager
//   const qrx::Term_* cost = ...;            // the constant of "cost" (Real)
//   env.assert_optsearch(env.make_minimize(cost, "", false));
//   env.check();                             // cost: the least violated weight
//
// At the start of a check (push) the manager opens a backtrack point of its
// own on the environment and asserts the definitions there; the next user
// assertion, soft formula or objective backtrack point closes it (pop), so
// the definitions are built afresh for the next check. Its own pushes and
// assertions are made with the environment's notifications muted. The sums
// follow the objective backtrack points: a pop that leaves a sum empty
// deletes it and withdraws the identifier symbol the manager declared.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/opt/Engine.h"
#include "qrx/opt/PBSum.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qrx::opt {

class PBManager : public OptNotify {
public:
  explicit PBManager(OptEnvironment* env);
  ~PBManager() override;
  PBManager(const PBManager&) = delete;
  PBManager& operator=(const PBManager&) = delete;

  void notify_assert_formula(const Term_*) override { pop(); }
  void notify_assert_soft_formula(const Term_*, const Term_*, const std::string&) override {
    pop();
  }
  void notify_push_backtrack_point() override;
  void notify_pop_backtrack_point() override;
  // Deletes every sum and withdraws the identifier symbols it declared.
  void reset() override;

  // Opens the manager's backtrack point and asserts the pending
  // definitions; nothing while it is open.
  virtual void push();
  // Records f (Boolean) with weight w (an Int or Real numeral; null stands
  // for 1) under the identifier, declaring it as a Real constant when no
  // symbol has that name. Errors as PBSum::assert_soft_formula.
  virtual void assert_soft_formula(const Term_* f, const Term_* w, const std::string& id);
  // Closes the manager's backtrack point.
  virtual void pop();
  // The definition of a throw-away sum of the configured kind over the
  // pairs (formulas[i], weights[i]); "there must be the same number of
  // clauses and weights" for lists of different lengths.
  virtual const Term_* make_circuit(const std::vector<const Term_*>& formulas,
                                    const std::vector<const Term_*>& weights, const Term_* id);
  // Whether t is the constant of an identifier with a sum.
  virtual bool is_tracked_pseudo_boolean(const Term_* t) const;
  // The recorded (literal, weight) pairs of an identifier, in assertion
  // order; "argument is not a tracked pseudo boolean" for any other term.
  virtual PBSum::const_iterator softclauses_begin(const Term_* id) const;
  virtual PBSum::const_iterator softclauses_end(const Term_* id) const;
  virtual PBSum::const_reverse_iterator softclauses_rbegin(const Term_* id) const;
  virtual PBSum::const_reverse_iterator softclauses_rend(const Term_* id) const;

  // The sum of an identifier constant, or null.
  PBSum* get_sum(const Term_* id) const;
  bool pb_point_open() const { return open_; }

private:
  struct Entry {
    PBSum* sum;
    bool declared_here; // the manager declared the identifier's symbol
  };
  PBSum* make_sum(const Term_* id) const;
  const PBSum& tracked(const Term_* id) const;
  void drop(const Term_* id, const Entry& e);

  OptEnvironment* env_;
  TermManager* tm_;
  hsh::HashMap<const Term_*, Entry> sums_; // identifier constant to its sum
  bool open_ = false;                      // the manager's backtrack point is open
  std::size_t entry_depth_ = 0;            // backtrack points before it was opened
};

} // namespace qrx::opt
