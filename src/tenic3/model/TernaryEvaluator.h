// Three-valued evaluation of a model's AIG: latches and inputs take false,
// true or unknown, every AND node is evaluated once in id order, and a
// state steps through the transition relation.
//
//   tenic3::TernaryEvaluator ev(&model);
//   ev.eval_default_inputs(state);        // inputs unknown
//   ev.set_inputs(step_inputs);           // ev.state is now the next state
//   tenic3::xbool::value v = ev.value_of(lit);
//
// A state has one entry per latch (Model::statevars order), an input vector
// one per input (Model::inputs order). Nodes made after construction are
// not evaluated and read false. The evaluator never changes the model.
#pragma once

#include <cstdint>
#include <vector>

namespace tenic3 {

class Model;

namespace xbool {
// 0 false, 1 true, 2 unknown.
typedef std::int32_t value;
constexpr value FALSE = 0;
constexpr value TRUE = 1;
constexpr value UNKNOWN = 2;
} // namespace xbool

class TernaryEvaluator {
public:
  explicit TernaryEvaluator(const Model* model);

  // Loads the state and the inputs and evaluates; with use_init the state
  // is then replaced by the latches' initial values (read after the
  // evaluation; the AND nodes keep the values of the given state).
  void eval(const std::vector<xbool::value>& state, const std::vector<xbool::value>& inputs,
            bool use_init);
  // eval with every input unknown and use_init false.
  void eval_default_inputs(const std::vector<xbool::value>& state);
  // One step from the current state: evaluates under these inputs (inputs
  // past the vector's end keep their values) and makes the next-state
  // values the current state.
  void set_inputs(const std::vector<xbool::value>& inputs);

  // The value of a literal at the last evaluation (negation swaps 0 and 1).
  xbool::value value_of(unsigned long lit);
  // The current state.
  const std::vector<xbool::value>& current_state() const { return state_; }

private:
  void load(unsigned long lit, xbool::value v) { entry(lit) = v; }
  xbool::value& entry(unsigned long lit);
  void propagate();

  const Model* model_;
  std::vector<xbool::value> state_;      // the current state
  std::vector<xbool::value> values_;     // value per node id
  std::vector<unsigned long> and_nodes_; // AND nodes in increasing id order
};

} // namespace tenic3
