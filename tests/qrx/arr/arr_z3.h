// z3 in process as the judge of the array tests: qrx terms over Booleans,
// integers, bit-vectors, an uninterpreted sort and arrays become z3 terms;
// random array problems of several index and element sorts are built as
// clause lists of qrx atoms.
#pragma once

#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {

// Owns one z3 context and translates terms of a single term manager into it. A caller turns
// formulas into z3 terms with ast() and passes them to check(). Terms built directly through ctx()
// can be mixed in, since they live in the same context.
class ArrZ3 {
public:
  explicit ArrZ3(qrx::TermManager& tm) : tm_(tm) {
    // The config is needed only while the context is created, so it is deleted at once. A context
    // made with Z3_mk_context manages the lifetime of its terms and sorts itself, which is why no
    // reference counts are taken on them here.
    Z3_config cfg = Z3_mk_config();
    ctx_ = Z3_mk_context(cfg);
    Z3_del_config(cfg);
  }
  ~ArrZ3() { Z3_del_context(ctx_); }
  // The destructor deletes the context, so a copy would delete it a second time.
  ArrZ3(const ArrZ3&) = delete;
  ArrZ3& operator=(const ArrZ3&) = delete;
  Z3_context ctx() const { return ctx_; }

  // Array sorts recurse on their index and element types. A type that is none of Bool, Int,
  // bit-vector or array becomes an uninterpreted sort named after it; z3 treats two such sorts of
  // equal name as the same, so repeated calls agree.
  Z3_sort sort(const qrx::Type* ty) {
    unsigned long w = 0;
    const qrx::Type *index = nullptr, *element = nullptr;
    if (ty == tm_.get_bool_type()) return Z3_mk_bool_sort(ctx_);
    if (ty == tm_.get_int_type()) return Z3_mk_int_sort(ctx_);
    if (tm_.is_bv_type(ty, &w)) return Z3_mk_bv_sort(ctx_, static_cast<unsigned>(w));
    if (tm_.is_array_type(ty, &index, &element))
      return Z3_mk_array_sort(ctx_, sort(index), sort(element));
    return Z3_mk_uninterpreted_sort(ctx_, Z3_mk_string_symbol(ctx_, ty->get_name().c_str()));
  }

  // The terms the generator and the solvers make stay a few levels deep.
  Z3_ast ast(const qrx::Term_* t) {
    // Results are cached by term pointer, so a subterm shared by several formulas is translated
    // once. The terms must stay alive as long as this object.
    auto it = asts_.find(t);
    if (it != asts_.end()) return it->second;
    std::vector<Z3_ast> a;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      a.push_back(ast(t->get_child(i)));
    Z3_ast r = make(t, a);
    asts_.emplace(t, r);
    return r;
  }

  // Z3_L_TRUE, Z3_L_FALSE or Z3_L_UNDEF of the conjunction.
  Z3_lbool check(const std::vector<Z3_ast>& fs) {
    // Each call gets a fresh solver, so nothing asserted for one problem reaches the next. Unlike
    // terms, solvers and parameter sets are reference counted by hand even in this kind of
    // context, hence the inc_ref and dec_ref pairs.
    Z3_solver s = Z3_mk_simple_solver(ctx_);
    Z3_solver_inc_ref(ctx_, s);
    Z3_params p = Z3_mk_params(ctx_);
    Z3_params_inc_ref(ctx_, p);
    // The timeout is in milliseconds: after ten seconds z3 gives up and the result is Z3_L_UNDEF,
    // which callers have to treat as no verdict.
    Z3_params_set_uint(ctx_, p, Z3_mk_string_symbol(ctx_, "timeout"), 10000);
    Z3_solver_set_params(ctx_, s, p);
    Z3_params_dec_ref(ctx_, p);
    for (Z3_ast f : fs)
      Z3_solver_assert(ctx_, s, f);
    const Z3_lbool r = Z3_solver_check(ctx_, s);
    Z3_solver_dec_ref(ctx_, s);
    return r;
  }

private:
  // Builds the z3 node for t from its already translated children a, in child order. Constants,
  // numerals and array operations are recognised first, then the tagged operators, and what is
  // left becomes a function application.
  Z3_ast make(const qrx::Term_* t, std::vector<Z3_ast>& a) {
    using qrx::SymbolTag;
    const qrx::Symbol* s = t->get_symbol();
    const unsigned n = static_cast<unsigned>(a.size());
    qrx::QNumber q;
    if (t == tm_.get_true_term()) return Z3_mk_true(ctx_);
    if (t == tm_.get_false_term()) return Z3_mk_false(ctx_);
    // The numeral takes the sort of the term, so the same digits become an Int or a bit-vector of
    // the right width.
    if (tm_.is_number(s, &q))
      return Z3_mk_numeral(ctx_, q.to_str().c_str(), sort(qrx::TermManager::type_of(t)));
    if (tm_.is_array_read(s)) return Z3_mk_select(ctx_, a[0], a[1]);
    if (tm_.is_array_write(s)) return Z3_mk_store(ctx_, a[0], a[1], a[2]);
    if (tm_.is_array_const(s)) {
      // The child gives only the element, so the index sort has to come from the type of the
      // constant array itself.
      const qrx::Type* index = nullptr;
      tm_.is_array_type(qrx::TermManager::type_of(t), &index);
      return Z3_mk_const_array(ctx_, sort(index), a[0]);
    }
    switch (tm_.get_tag(s)) {
    case SymbolTag::AND:
      return Z3_mk_and(ctx_, n, a.data());
    case SymbolTag::OR:
      return Z3_mk_or(ctx_, n, a.data());
    case SymbolTag::NOT:
      return Z3_mk_not(ctx_, a[0]);
    case SymbolTag::IFF:
      return Z3_mk_iff(ctx_, a[0], a[1]);
    case SymbolTag::EQ:
      return Z3_mk_eq(ctx_, a[0], a[1]);
    case SymbolTag::ITE:
      return Z3_mk_ite(ctx_, a[0], a[1], a[2]);
    case SymbolTag::PLUS:
      return Z3_mk_add(ctx_, n, a.data());
    case SymbolTag::TIMES:
      return Z3_mk_mul(ctx_, n, a.data());
    case SymbolTag::LEQ:
      return Z3_mk_le(ctx_, a[0], a[1]);
    case SymbolTag::BV_ADD:
      return Z3_mk_bvadd(ctx_, a[0], a[1]);
    case SymbolTag::BV_ULE:
      return Z3_mk_bvule(ctx_, a[0], a[1]);
    case SymbolTag::BV_ULT:
      return Z3_mk_bvult(ctx_, a[0], a[1]);
    default:
      break;
    }
    // UNKNOWN is the tag that passes as an uninterpreted symbol. Any other tag that gets here has
    // no case above and fails the test, though a function application is still returned.
    if (tm_.get_tag(s) != SymbolTag::UNKNOWN) ADD_FAILURE() << "no z3 operator for " << t->to_str();
    std::vector<Z3_sort> sorts;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      sorts.push_back(sort(qrx::TermManager::type_of(t->get_child(i))));
    // With no arguments this declares a constant. z3 identifies declarations by name and
    // signature, so the same symbol met in different terms maps to one function.
    Z3_func_decl d = Z3_mk_func_decl(ctx_, Z3_mk_string_symbol(ctx_, s->get_name().c_str()), n,
                                     sorts.data(), sort(qrx::TermManager::type_of(t)));
    return Z3_mk_app(ctx_, d, n, a.data());
  }

  qrx::TermManager& tm_;
  Z3_context ctx_;
  std::map<const qrx::Term_*, Z3_ast> asts_;
};

// The index and element sorts of a family of random problems.
enum class ArrLogic { AX, ALIA, ABV, ABOOL };

inline const char* arr_logic_name(ArrLogic l) {
  switch (l) {
  case ArrLogic::AX:
    return "QF_AX";
  case ArrLogic::ALIA:
    return "QF_ALIA";
  case ArrLogic::ABV:
    return "QF_ABV";
  default:
    return "QF_AX over Bool indices";
  }
}

// A random clause list over arrays a0..a2, indices and elements. QF_AX:
// one uninterpreted sort U for both; QF_ALIA: Int with numerals, sums and
// <=; QF_ABV: 4-bit vectors with numerals, bvadd and bvule; Bool indices
// (the term manager must allow Boolean arguments): Boolean constants,
// true, false and negations over elements of U.
class ArrProblemGenerator {
public:
  using Clause = std::vector<std::pair<const qrx::Term_*, bool>>;

  // Without array_equalities no atom equates two arrays, so no problem
  // needs extensionality.
  ArrProblemGenerator(qrx::TermManager& tm, ArrLogic logic, std::uint64_t seed,
                      bool array_equalities = true)
      : tm_(tm), logic_(logic), rng_(seed), array_equalities_(array_equalities) {
    const qrx::Type* u = tm.get_simple_type("U");
    switch (logic) {
    case ArrLogic::AX:
      index_ = element_ = u;
      break;
    case ArrLogic::ALIA:
      index_ = element_ = tm.get_int_type();
      break;
    case ArrLogic::ABV:
      index_ = element_ = tm.get_bv_type(4);
      break;
    case ArrLogic::ABOOL:
      index_ = tm.get_bool_type();
      element_ = u;
      break;
    }
    array_ = tm.get_array_type(index_, element_);
    // The number of the logic goes into each name, so families sharing a term manager never use
    // one name at two sorts: a0_1 is an array over U, a1_1 an array over Int.
    const std::string tag = std::to_string(static_cast<int>(logic));
    for (int k = 0; k < 3; ++k) {
      arrays_.push_back(constant("a" + tag + "_" + std::to_string(k), array_));
      elements_.push_back(constant("e" + tag + "_" + std::to_string(k), element_));
    }
    for (int k = 0; k < 3; ++k)
      indices_.push_back(constant("i" + tag + "_" + std::to_string(k), index_));
  }

  const std::vector<const qrx::Term_*>& arrays() const { return arrays_; }
  // Every constant of index or element sort the problems use.
  std::vector<const qrx::Term_*> scalars() const {
    std::vector<const qrx::Term_*> v = indices_;
    v.insert(v.end(), elements_.begin(), elements_.end());
    return v;
  }

  std::vector<Clause> next(int clauses) {
    std::vector<Clause> out;
    for (int c = 0; c < clauses; ++c) {
      Clause cl;
      // One to three literals per clause, each positive with a chance of two in three.
      for (int n = 1 + static_cast<int>(rng_() % 3); n > 0; --n)
        cl.emplace_back(atom(), rng_() % 3 != 0);
      out.push_back(cl);
    }
    return out;
  }

  // Folds the clauses into one term. An empty clause comes out as false and an empty list as true,
  // because those are the starting values of the two folds.
  const qrx::Term_* formula(const std::vector<Clause>& cls) {
    const qrx::Term_* f = tm_.get_true_term();
    for (const Clause& c : cls) {
      const qrx::Term_* d = tm_.get_false_term();
      for (const auto& [a, positive] : c)
        d = tm_.make_or(d, positive ? a : tm_.make_not(a));
      f = tm_.make_and(f, d);
    }
    return f;
  }

private:
  const qrx::Term_* constant(const std::string& name, const qrx::Type* t) {
    return tm_.make_constant(tm_.make_symbol(name, t));
  }
  // The list must not be empty, since its size is the divisor.
  const qrx::Term_* pick(const std::vector<const qrx::Term_*>& v) { return v[rng_() % v.size()]; }
  // Meant only for the integer and bit-vector families; index() and element() rule out the others
  // before calling it.
  const qrx::Term_* number(int k) {
    if (logic_ == ArrLogic::ALIA) return tm_.make_number(k);
    return tm_.make_bv_number(k, 4);
  }
  const qrx::Term_* index() {
    // Of the six draws, 0 to 2 give a constant in every family. For integers and bit-vectors 3
    // gives a numeral from 0 to 2, and 4 and 5 give a constant plus 1 or 2, where the 4-bit sum
    // wraps (15 + 1 is 0). For Boolean indices 3 gives true or false, 4 a negated constant and 5
    // again a constant.
    const unsigned r = rng_() % 6;
    if (logic_ == ArrLogic::ABOOL && r == 3)
      return rng_() % 2 == 0 ? tm_.get_true_term() : tm_.get_false_term();
    if (logic_ == ArrLogic::ABOOL && r == 4) return tm_.make_not(pick(indices_));
    if (logic_ == ArrLogic::AX || logic_ == ArrLogic::ABOOL || r < 3) return pick(indices_);
    if (r == 3) return number(static_cast<int>(rng_() % 3));
    const qrx::Term_* i = pick(indices_);
    const qrx::Term_* k = number(1 + static_cast<int>(rng_() % 2));
    return logic_ == ArrLogic::ALIA ? tm_.make_plus(i, k) : tm_.make_bv_add(i, k);
  }
  // depth bounds the mutual recursion with array(): element(2) may read from array(1), which may
  // be a write over array(0). At depth 0 no read is made, and a draw below 2 falls through to a
  // constant.
  const qrx::Term_* element(int depth) {
    const unsigned r = rng_() % 5;
    if (depth > 0 && r < 2) return tm_.make_array_read(array(depth - 1), index());
    if (r == 2 && (logic_ == ArrLogic::ALIA || logic_ == ArrLogic::ABV))
      return number(static_cast<int>(rng_() % 3));
    return pick(elements_);
  }
  const qrx::Term_* array(int depth) {
    const unsigned r = rng_() % 8;
    // The stored value is element(0), so it never contains a read; nesting grows only through the
    // array argument. array(2) therefore has at most two writes on top of each other.
    if (depth > 0 && r < 3) return tm_.make_array_write(array(depth - 1), index(), element(0));
    if (r == 3 && rng_() % 2 == 0) return tm_.make_array_const(array_, element(0));
    return pick(arrays_);
  }
  const qrx::Term_* atom() {
    // Draws 0 to 2 equate arrays, 3 and 4 indices, 5 and 6 order two elements where the sort has
    // an order, and the rest equate elements. Without array equalities 0 to 2 become index
    // equalities, and without an order 5 and 6 become element equalities.
    const unsigned r = rng_() % 10;
    if (r < 3 && array_equalities_) return tm_.make_equal(array(2), array(2));
    if (r < 5 && logic_ == ArrLogic::ABOOL) return tm_.make_iff(index(), index());
    if (r < 5) return tm_.make_equal(index(), index());
    if (r < 7 && logic_ == ArrLogic::ALIA) return tm_.make_leq(element(2), element(2));
    if (r < 7 && logic_ == ArrLogic::ABV) return tm_.make_bv_ule(element(2), element(2));
    return tm_.make_equal(element(2), element(2));
  }

  qrx::TermManager& tm_;
  ArrLogic logic_;
  // Seeded once and advanced by every draw, so successive calls of next() give different problems.
  std::mt19937_64 rng_;
  bool array_equalities_;
  const qrx::Type* index_ = nullptr;
  const qrx::Type* element_ = nullptr;
  const qrx::Type* array_ = nullptr;
  std::vector<const qrx::Term_*> arrays_, indices_, elements_;
};

} // namespace qrx_test
