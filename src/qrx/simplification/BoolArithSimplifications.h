// The functors of the standard simplifier for the Boolean connectives,
// if-then-else, arithmetic, integer congruences, powers and the conversions
// between integers and bit-vectors, and the value test that several
// simplifications share.
//
// Each answers, for its symbol and arguments, a simpler term or the plain
// term (do_make_term) with its arguments in canonical order: the two
// arguments of a commutative connective, sum or product by increasing term
// identifier, a numeral factor first. None keeps state.
#pragma once

#include "qrx/simplification/LinearForms.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include <vector>

namespace qrx::termsimpl {

using ArgList = std::vector<const Term_*>;

// True when t is a value of its sort: true or false; a numeral; a division
// of values by the numeral 0; a rounding-mode constant; a constant array of
// a value or a write of values into a value; a constant of an enumerated
// sort; with accept_marked, a constant whose name begins with '@'.
bool is_value(TermManager& mgr, const Term_* t, bool accept_marked);

// Powers with a numeral exponent of at most this magnitude are expanded into
// products; larger ones stay plain terms.
inline constexpr long kMaxPowExpansion = 64;

class AndSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class OrSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class NotSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class IffSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class TermIteSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class PlusSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class TimesSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class DivideSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class FloorSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class IntModCongrSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;

private:
  // Scratch; no term is made through the simplifier while it is in use.
  LinearForm form_;
  std::vector<const Term_*> build_;
};
class PowSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class IntToBvSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class IntFromSBvSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};
class IntFromUBvSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s, ArgList& args) override;
};

} // namespace qrx::termsimpl
