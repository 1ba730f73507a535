// Recognises the shape a relational encoding of a transition system leaves
// in a model's circuit: latches that only store the previous step's value
// of an input (the next-state copy of a freely chosen variable), a latch
// that is false initially and true ever after (the "initialised" flag), a
// latch copying that flag, and a single property guarded by a latch whose
// next-state function is a disjunction of two conjunctions.
//
//   tenic3::PatternRel2Fn p(options, model);
//   if (p.has_init && p.valid) recode(p.valid_latch, p.l2i_pairs);
//
// Everything is found by the constructor; the finder only reads the model,
// which must outlive it. Nodes are AIG literals with the sign bit cleared.
#pragma once

#include <unordered_map>

namespace tenic3 {

class Model;
class Options;

class PatternRel2Fn {
public:
  PatternRel2Fn(const Options& options, const Model& model);

  // Latch-to-input pairs: an input's node to the node of the latch whose
  // next-state function is that input, with either sign.
  void find_l2i_pairs();
  // The first latch whose next-state function is the constant true.
  void find_init();
  // The first latch whose next-state function is the initialised flag.
  void find_del_init();
  // A latch operand of the property's AND node whose next-state function
  // has the form A | B with A and B conjunctions.
  void find_valid();

  const Options& options; // kept for the callers; not read here
  const Model& model;     // the model examined
  int prop_idx;           // the property examined: 0 for a single property, else -1
  std::unordered_map<unsigned long, unsigned long> l2i_pairs; // input node -> latch node
  bool has_init;                                              // an initialised-flag latch exists
  unsigned long init_latch;                                   // its node
  bool has_del_init;                                          // a latch copies the initialised flag
  unsigned long del_init_latch;                               // its node
  bool valid;                                                 // the guarded property was found
  unsigned long valid_latch; // the guarding latch, as it occurs in the property
};

} // namespace tenic3
