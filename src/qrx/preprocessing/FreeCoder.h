// Free-input propagation: a term built by an operator from operands that
// occur nowhere else, and that can take every value of its type by a choice
// of those operands, is replaced by a fresh constant of its type, its proxy.
// Freeness climbs upward: a replaced term used once is a free operand of the
// term above it. The model store later gives the free operands values that
// make each replaced term equal to its proxy.
//
//   qrx::FreeCoder coder(tm, &stack, model_generation);
//   coder.open_session();
//   coder.note_occurrence(f);           // f as asserted, before top-level propagation
//   const qrx::Term_* g = coder(propagated);
//   const qrx::Term_* restored = nullptr;
//   coder.close_session(restored);      // definitions to put back: assert g and restored
//
// Each assertion is one session. Inputs of closed sessions are never free;
// when one that freed a term reappears, the definitions of the proxies that
// depended on it are handed back by close_session. A constant reappears also
// where top-level propagation took it out of the formula into a definition
// (the model evaluates a definition before the older proxies): the caller
// notes those occurrences. The coder follows the solver's backtrack points
// through its trail. One thread at a time.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class FreeCoder {
public:
  using TermSet = hsh::HashSet<const Term_*>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;

  // The per-theory test of whether an operator over qualifying operands can
  // take every value: in declaring mode an operand qualifies when it is free
  // in the session, in restoring mode when it still frees the term.
  class test_fun {
  public:
    virtual ~test_fun() = default;
    virtual bool operator()(const Term_* t, bool declaring) = 0;
  };

  // The model store's replay step of one proxy: the proxy's value flows
  // back into the operands of the term it stands for.
  class FreeCodeRewriteStep : public RewriteStep {
  public:
    FreeCodeRewriteStep(const FreeCoder* coder, const Term_* proxy)
        : coder_(coder), proxy_(proxy) {}
    void retract() override {}
    const Term_* get_term() const override { return proxy_; }
    const Term_* get_definition() const override { return coder_->get_definition(proxy_); }
    RewriteStep* clone() const override { return new FreeCodeRewriteStep(*this); }
    bool is_free_input() const override { return true; }
    // Inactive once the proxy's definition is back in the formula.
    bool is_active() const override { return !coder_->has_its_unconstraint_part_restored(proxy_); }

  private:
    const FreeCoder* coder_;
    const Term_* proxy_;
  };

  // With model_generation, array reads and writes are never replaced: the
  // model store cannot compute their operands from a proxy's value.
  FreeCoder(TermManager& mgr, RewriteStack* stack, bool model_generation = false);
  virtual ~FreeCoder();
  FreeCoder(const FreeCoder&) = delete;
  FreeCoder& operator=(const FreeCoder&) = delete;

  void set_logger(Logger* logger);
  void open_session();
  // The constants of t occur in the session as those of the formula
  // operator() is given do (constants of closed sessions among them get the
  // proxies they freed restored), though t is not given: the formula as
  // asserted and the definitions top-level propagation took out of it.
  // Called, any number of times, before the session's first operator().
  void note_occurrence(const Term_* t);
  // The formula with its replaceable terms replaced by proxies.
  const Term_* operator()(const Term_* formula);
  // Gives the definitions restored in this session (the true term when none).
  void close_session(const Term_*& out);
  void push_backtrack_point();
  void pop_backtrack_point();
  // For t, an assumption the engine now knows outside every session: its
  // constants are never free from now on (also after pops), and the
  // definitions of the proxies that depend on them are handed back (the
  // true term when none), to be asserted at the current level.
  const Term_* restore_for(const Term_* t);

  // Whether t is a proxy, or a free input standing for itself.
  virtual bool is_proxy_for_unconstrained_term(const Term_* t) const;
  // What a proxy stands for (null when unknown).
  const Term_* get_definition(const Term_* proxy) const;
  bool has_its_unconstraint_part_restored(const Term_* t) const { return restored_.count(t) != 0; }
  bool model_generation() const { return model_generation_; }

  // Services of the tests.
  bool is_free_in_this_session(const Term_* t);
  bool child_still_frees_parent_in_current_session(const Term_* child, const Term_* t) const;
  // Whether operand c of t qualifies: free in the session when declaring,
  // a constant that still frees t when restoring.
  bool operand_qualifies(const Term_* c, const Term_* t, bool declaring);
  TermManager& get_manager() { return mgr_; }

  // The proxy of t: the constant ".free_<id of t>_" of t's type.
  const Term_* return_proxy_for_unconstrained_term(const Term_* t);

  // The state that survives sessions, as text (sets in term order, the
  // trail in order). Equal dumps mean equal states.
  std::string dump() const;

private:
  using ParentFlags = hsh::HashMap<const Term_*, bool>;

  Logger& log(int level);
  // True when a message of the level would be printed.
  bool logs(int level) const;
  bool is_replaceable(const Term_* t) const;
  bool can_be_declared_replaceable(const Term_* t);
  void declare_replaceable(const Term_* t);
  // True when t has at most one parent still counting; parent is that one
  // (null when none, or when there are more and the answer is false).
  bool has_lt_two_parents_in_this_session(const Term_* t, const Term_** parent) const;
  void enqueue(const Term_* t);
  const Term_* dequeue();
  bool is_in_queue(const Term_* t) const { return in_queue_.count(t) != 0; }
  const Term_* replace_replaceable_terms(const Term_* root);
  const Term_* evaluate_according_to_replacabe_terms(const Term_* root);
  const Term_* calculate_constraints_that_must_be_restored();
  void restore_unconstraint_formula_for_proxy(const Term_* x, const Term_*& formula);
  // Drops t as a parent of each child not skipped that still counts it
  // (enqueueing the child when enqueue_child says so), entering absent pairs
  // as dropped.
  template <class Skip, class EnqueueChild>
  void drop_as_parent(const Term_* t, Skip skip, EnqueueChild enqueue_child);

  TermManager& mgr_;
  bool owns_logger_ = true;
  Logger* logger_;
  RewriteStack* stack_;
  bool model_generation_;
  std::vector<std::unique_ptr<test_fun>> tests_;
  std::deque<std::pair<int, const Term_*>> trail_;      // undo records, newest last
  TermSet previously_appeared_;                         // constants of closed sessions
  TermSet restored_;                                    // constants whose definitions are back
  TermSet replaceable_terms_;                           // compound terms declared replaceable
  TermMap declared_;                                    // proxy -> the term declared replaceable
  TermMap freed_parent_;                                // free child -> proxy of the term it freed
  TermMap proxies_;                                     // proxy -> its term; a free input -> itself
  TermSet session_constants_;                           // constants first met in this session
  TermSet noted_constants_;                             // of the occurrences noted
  const Term_* restore_formula_ = nullptr;              // what close_session gives
  std::deque<const Term_*> queue_;                      // terms still to examine
  TermSet in_queue_;                                    // the terms queue_ holds
  hsh::HashMap<const Term_*, ParentFlags> parent_list_; // child -> parent -> still a parent
  hsh::HashMap<const Term_*, std::vector<const Term_*>> responsible_children_;
  std::vector<const Term_*> new_proxies_; // proxies of this call, in order
  std::uint64_t calls_in_session_ = 0;
  std::uint64_t declared_in_call_ = 0;
  std::vector<bool> marks_; // visit marks of the walks
};

// The tests of the three theories, asked in this order.
class BVFreeCoderTest : public FreeCoder::test_fun {
public:
  BVFreeCoderTest(TermManager& mgr, FreeCoder& coder) : mgr_(mgr), coder_(coder) {}
  bool operator()(const Term_* t, bool declaring) override;

private:
  bool check_multiplication(const Term_* t, bool declaring);
  bool check_bv_lt_operands(const Term_* t, bool declaring);
  TermManager& mgr_;
  FreeCoder& coder_;
};

class BoolFreeCoderTest : public FreeCoder::test_fun {
public:
  BoolFreeCoderTest(TermManager& mgr, FreeCoder& coder) : mgr_(mgr), coder_(coder) {}
  bool operator()(const Term_* t, bool declaring) override;

private:
  TermManager& mgr_;
  FreeCoder& coder_;
};

class ArrayFreeCoderTest : public FreeCoder::test_fun {
public:
  ArrayFreeCoderTest(TermManager& mgr, FreeCoder& coder) : mgr_(mgr), coder_(coder) {}
  bool operator()(const Term_* t, bool declaring) override;

private:
  TermManager& mgr_;
  FreeCoder& coder_;
};

} // namespace qrx
