// Uninterpreted-function arguments in canonical linear shape, and the array
// write and read functors, which shorten chains of writes and evaluate reads
// over array values before normalising their arguments the same way.
#include "qrx/simplification/ArraySimplifications.h"

#include "qrx/simplification/BoolArithSimplifications.h"

namespace qrx::termsimpl {

// The two sorts are kept to be compared by pointer, which ties the functor to this manager's
// types.
UfArgArithSimpl::UfArgArithSimpl(TermManager& mgr)
    : real_(mgr.get_real_type()), int_(mgr.get_int_type()) {}

// Replaces the arithmetic entries of args in place and then builds the application, so the
// caller's list is changed. An argument 2 + x + 1 has the linear part x and the constant 3 and
// becomes x + 3.
const Term_* UfArgArithSimpl::operator()(TermManager& mgr, const Symbol* s,
                                         std::vector<const Term_*>& args) {
  for (const Term_*& t : args) {
    const Type* sort = TermManager::type_of(t);
    if (sort != real_ && sort != int_) continue;
    form_.clear();
    linearize(mgr, t, nullptr, false, form_);
    const Term_* p = make_linear_term(mgr, form_.atoms, form_.coeffs, build_);
    // A null result means that no atoms are left, so the argument is just its constant, which may
    // be zero.
    if (p == nullptr) {
      p = mgr.make_number(form_.constant);
    } else if (!form_.constant.is_zero()) {
      build_.assign({p, mgr.make_number(form_.constant)});
      p = mgr.do_make_term(mgr.get_plus_symbol(sort == int_), build_);
    }
    t = p;
  }
  return mgr.do_make_term(s, args);
}

// Repeats as long as a step yields another write with symbol s, since the new top write may match
// a pattern again. Indexes and values are compared by pointer, so only identical terms match. A
// round that continues goes on with a shorter chain, which ends the loop.
const Term_* ArrayWriteSimpl::operator()(TermManager& mgr, const Symbol* s,
                                         std::vector<const Term_*>& args) {
  for (;;) {
    const Term_* a = args[0];
    const Term_* i = args[1];
    const Term_* v = args[2];
    const Symbol* as = a->get_symbol();
    const Term_* candidate;
    if (mgr.is_array_write(as) && a->get_child(1) == i) {
      if (a->get_child(2) == v) {
        candidate = a;
      } else {
        // The inner write at i is overwritten by the outer one, so its value is dropped and v goes
        // onto the array below it.
        args.assign({a->get_child(0), i, v});
        candidate = uf_(mgr, s, args);
      }
    } else if (mgr.is_array_const(as) && a->get_child(0) == v) {
      candidate = a;
    } else if (mgr.is_array_read(v->get_symbol()) && v->get_child(0) == a && v->get_child(1) == i) {
      // Writing back what the array already holds at i changes nothing.
      candidate = a;
    } else {
      return uf_(mgr, s, args);
    }
    if (candidate->get_symbol() != s) return candidate;
    // A shortened chain of writes: simplify its top write again.
    args.assign({candidate->get_child(0), candidate->get_child(1), candidate->get_child(2)});
  }
}

// With K a constant array, reading write(write(K, 1, u), 2, v) at 1 passes the write at 2 and
// returns u; reading it at 5 passes both and returns the element of K.
const Term_* ArrayReadSimpl::operator()(TermManager& mgr, const Symbol* s,
                                        std::vector<const Term_*>& args) {
  const Term_* a = args[0];
  const Term_* i = args[1];
  if (mgr.is_array_const(a->get_symbol())) return a->get_child(0);
  if (is_value(mgr, a, false) && is_value(mgr, i, false)) {
    for (;;) {
      if (mgr.is_array_const(a->get_symbol())) return a->get_child(0);
      // Boolean indexes are compared with iff, the others with an equality.
      const Term_* e = TermManager::type_of(i) == mgr.get_bool_type()
                           ? mgr.make_iff(a->get_child(1), i)
                           : mgr.make_equal(a->get_child(1), i);
      if (e == mgr.get_true_term()) return a->get_child(2);
      // Neither true nor false: going further down could miss the matching write, so the read
      // stays on the array reached so far.
      if (e != mgr.get_false_term()) break;
      a = a->get_child(0);
    }
    // The writes passed on the way were decided to be at other indexes, so leaving them out does
    // not change the value read.
    args.assign({a, i});
  }
  return uf_(mgr, s, args);
}

} // namespace qrx::termsimpl
