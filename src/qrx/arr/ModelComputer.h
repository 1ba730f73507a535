// What the array solver asks of the other theories when it builds its
// model: their values, the sharing of index and element terms, value hints
// and default arrays. The theory manager supplies the implementation.
#pragma once

namespace qrx {
class Term_;
class Type;

namespace arr {

class ModelComputer {
public:
  virtual ~ModelComputer() = default;
  // Builds the other theories' models when needed; true when it built them.
  virtual bool build_models() = 0;
  // Makes the next build_models build the models afresh.
  virtual void invalidate_models() {}
  // The value of t in the other theories' models, or null.
  virtual const Term_* get_value(const Term_* t) = 0;
  // Shares t with the theories that handle its type.
  virtual void share_term(const Term_* t) = 0;
  // The value hint of an array read; -1 for none.
  virtual int get_value_hint(const Term_* t) = 0;
  // A constant array of the array type, for arrays without a known base.
  virtual const Term_* default_array(const Type* array_type) = 0;
};

// The values of Boolean terms in the engine's current assignment. The
// E-graph keeps no class for the value of a Boolean constant, a connective
// or another theory's atom: where such terms are elements of arrays, the
// array solver compares their values through this.
class BoolValues {
public:
  virtual ~BoolValues() = default;
  // 1 true, 0 false, -1 when t has no value (no engine variable, or
  // unassigned).
  virtual int value(const Term_* t) const = 0;
};

} // namespace arr
} // namespace qrx
