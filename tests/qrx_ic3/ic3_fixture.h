// Shared by the SMT IC3 tests: a term manager with named variables and a
// few shorthands for the formulas the tests write.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"

#include <functional>
#include <string>

namespace qrx_ic3_test {

using qrx::Term_;

struct Terms {
  qrx::TermManager tm;

  const Term_* var(const std::string& name, const qrx::Type* type) {
    return tm.make_constant(tm.make_symbol(name, type));
  }
  const Term_* ivar(const std::string& name) { return var(name, tm.get_int_type()); }
  const Term_* rvar(const std::string& name) { return var(name, tm.get_real_type()); }
  const Term_* bvar(const std::string& name) { return var(name, tm.get_bool_type()); }
  const Term_* num(int n) { return tm.make_number(n); }
  const Term_* eq(const Term_* a, const Term_* b) { return tm.make_equal(a, b); }
  const Term_* leq(const Term_* a, const Term_* b) { return tm.make_leq(a, b); }
  const Term_* plus(const Term_* a, const Term_* b) { return tm.make_plus(a, b); }
  const Term_* land(const Term_* a, const Term_* b) { return tm.make_and(a, b); }
  const Term_* lor(const Term_* a, const Term_* b) { return tm.make_or(a, b); }
  const Term_* lnot(const Term_* a) { return tm.make_not(a); }
  const Term_* ite(const Term_* c, const Term_* a, const Term_* b) {
    return tm.make_term_ite(c, a, b);
  }
};

// Terms that simplify as those of a solver environment do: the provers'
// solvers need a term manager with simplification on.
struct SimplifyingTerms : Terms {
  SimplifyingTerms() {
    tm.set_simplifier(&simplifier);
    tm.set_simplification(true);
  }
  qrx::StdTermSimplifier simplifier{tm};
};

// x' = x + u from x = 0, with x a state variable (and x.next its copy) and u
// an input, over the integers or the rationals; init is left to the test.
struct Counter : Terms {
  explicit Counter(bool reals = false)
      : x(var("x", type(reals))), xn(var("x.next", type(reals))), u(var("u", type(reals))) {
    ts.add_state_var(x, xn);
    ts.set_init(eq(x, num(0)));
    ts.set_trans(eq(xn, plus(x, u)));
  }
  const qrx::Type* type(bool reals) const { return reals ? tm.get_real_type() : tm.get_int_type(); }

  const Term_* x;
  const Term_* xn;
  const Term_* u;
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
};

// The message of the qrx::Exception that f throws, or "(no error)".
inline std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const qrx::Exception& e) {
    return e.get_message();
  }
  return "(no error)";
}

} // namespace qrx_ic3_test
