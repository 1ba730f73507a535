// Rebuilding a model into a fresh one, and its reduction to the cone of
// influence of its properties and constraint.
//
//   tenic3::Coi coi(&model);
//   tenic3::Model* small = coi.simplify({});   // cone of every property
//
//   tenic3::Model out(&opts);
//   std::unordered_map<unsigned long, unsigned long> subst{{latch, mgr.aig_false()}};
//   tenic3::rebuild_model(&model, &out, subst, nullptr, nullptr, nullptr);
//
// Rebuilt models keep the variable indices of the inputs and latches they
// share with their source, so literals travel between them by index.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tenic3/model/Model.h"

namespace tenic3 {

// Fills dst from src in dst's own manager. map takes source nodes to
// destination literals; entries given for latches on entry are
// substitutions whose values are source literals (a latch, possibly
// negated, or a constant): every use of the latch is replaced, while the
// latch itself is still listed. keep (null: everything) limits the inputs,
// latches, gates, properties and constraint rebuilt; init (null: the
// source's own) gives one source literal per source latch, in latch order;
// props (null: the source's) gives the properties to rebuild.
void rebuild_model(const Model* src, Model* dst,
                   std::unordered_map<unsigned long, unsigned long>& map,
                   const std::unordered_set<unsigned long>* keep,
                   const std::vector<unsigned long>* init, const std::vector<Property>* props);

class Coi {
public:
  explicit Coi(const Model* source);
  ~Coi() = default;
  Coi(const Coi&) = delete;
  Coi& operator=(const Coi&) = delete;

  // The source reduced to the cone of the given properties (all of them
  // when the list is empty) and of its constraint. Every source property
  // whose formula lies in that cone is kept. Replaces the previous result.
  Model* simplify(const std::vector<Property>& props);

private:
  const Model* source_;
  Model result_; // the last reduced model
};

} // namespace tenic3
