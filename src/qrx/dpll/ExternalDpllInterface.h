// The interface of an outside SAT engine that takes the place of the
// built-in search, and the events through which it reports its progress
// back to the engine's hook (qrx::ExternalDpllEngineHook).
//
// Literals and variables are exchanged in the outside encoding: the
// positive literal of variable v is v + 1, the negative one -(v + 1);
// lists are int vectors ending in 0.
#pragma once

#include <vector>

namespace qrx {

class ExternalDpllEngineHook;

namespace dpll {

class DpllCallbackEvents;

class ExternalDpllInterface {
public:
  virtual ~ExternalDpllInterface() = default;
  // A clause; the flag says whether it is told to a ghost filter (true
  // for theory lemmas), in_callback whether an event handler is running.
  virtual bool add_clause(const std::vector<int>& clause, bool tell_ghost, bool in_callback) = 0;
  // true satisfiable; the out list is for the engine's own use.
  virtual bool solve(const std::vector<int>& assumptions, std::vector<int>& out) = 0;
  virtual int reserved_query() = 0;
  // 1 true, -1 false, 0 unassigned.
  virtual int model_value(int var) = 0;
  virtual void set_decision_var(int var, bool on) = 0;
  virtual void set_frozen(int var, bool on) = 0;
  virtual void new_var(bool decision, bool frozen) = 0;
  virtual void enqueue_assignment(int lit) = 0;
  virtual void remove_clauses_containing(int var) = 0;
  virtual void reset() = 0;
  // Asks the engine to backjump before it goes on (a clause added during a
  // callback may be conflicting or unit at a lower level).
  virtual void request_backtrack() = 0;
  virtual void set_callback(DpllCallbackEvents* events) = 0;
};

// What the outside engine calls while it searches.
class DpllCallbackEvents {
public:
  explicit DpllCallbackEvents(ExternalDpllEngineHook* hook) : hook(hook) {}

  // After propagation without conflict: 0 a theory conflict (its clause
  // in out), 1 propagate again (lemmas, implications or a backjump were
  // made), 2 nothing to do.
  int no_conflict_ater_bcp(std::vector<int>& out);
  // On a complete assignment: 0 a theory conflict (in out), 1 go on
  // searching, 2 the model stands.
  int model_found(std::vector<int>& out);
  void inform_hook_of_assignment(int lit);
  void inform_hook_of_new_level();
  void inform_hook_of_backtrack(int level);
  // Appends the reason of a theory-implied literal and a 0 to out.
  bool ask_hook_for_theory_reason(int lit, std::vector<int>& out);

  ExternalDpllEngineHook* hook;
};

// Engine literal to outside literal and back.
inline int to_external(int lit) {
  return (lit & 1) != 0 ? -((lit >> 1) + 1) : (lit >> 1) + 1;
}
inline int from_external(int a) {
  return 2 * ((a < 0 ? -a : a) - 1) + (a < 0 ? 1 : 0);
}

} // namespace dpll
} // namespace qrx
