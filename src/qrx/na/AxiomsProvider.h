// The base of the non-linear lemma generators, with the two outside hooks:
// a filter that may veto a lemma before it is built, and a listener told of
// every lemma handed to the search. Lemmas are built literal by literal; a
// literal that simplifies to false is left out, one that simplifies to
// true voids its clause. A clause is kept only when its tests hold in the
// current model: each test compares two terms and wants a truth value, an
// undefined comparison passing for at most one test of the clause.
//
//   qrx::na::LemmaBuilder b(tm, ev);
//   b.eq(x, zero, true);   // not (x = 0), kept only when the model has x = 0
//   b.eq(t, zero, false);  // (t = 0), kept only when the model has t /= 0
//   if (b.holds()) clauses.push_back(b.lits);
#pragma once

#include "qrx/na/ModelEvaluator.h"
#include "qrx/na/NaProof.h"

namespace qrx::na {

class AxiomsFilter {
public:
  virtual ~AxiomsFilter() = default;
  // True: no lemma about the term is built.
  virtual bool filter_term(const Term_* t) = 0;
  virtual bool filter_pair(const Term_* a, const Term_* b) = 0;
  virtual bool filter_bound(const Term_* p, const Term_* q, const Term_* r, TheoryLit lit,
                            CmpOp op) = 0;
  // A symbol to use as the sine-shift function instead of the solver's own.
  virtual const Symbol* get_shift_symbol() { return nullptr; }
};

class AxiomsListener {
public:
  virtual ~AxiomsListener() = default;
  virtual void notify_lemma(const Clause& clause) = 0;
};

class LemmaBuilder {
public:
  LemmaBuilder(TermManager* tm, ModelEvaluator* ev) : tm(tm), ev(ev) {}
  // The literal (u <= v), or its negation; with test, kept only when the
  // model makes the literal false.
  void leq(const Term_* u, const Term_* v, bool negated, bool test = true);
  void eq(const Term_* u, const Term_* v, bool negated, bool test = true);
  // Appends a literal built elsewhere.
  void lit(const Term_* atom, bool negated);
  // The clause is kept only when [u op v] is want (or undefined).
  void test(const Term_* u, const Term_* v, CmpOp op, bool want);
  // Not voided, and every test met with at most one undefined (none for a
  // clause of one tested literal, or when strict).
  bool holds() const;
  bool voided() const { return void_; }

  Clause lits;
  bool check = true; // false: the tests are not asked
  bool strict_single = true;

private:
  TermManager* tm;
  ModelEvaluator* ev;
  bool void_ = false;
  bool failed = false;
  int tests = 0;
  int undefined = 0;
};

class AxiomsProvider {
public:
  AxiomsProvider(TermManager* tm, ModelEvaluator* ev) : tm(tm), ev(ev) {}
  void set_axioms_filter(AxiomsFilter* f) { filter = f; }
  AxiomsFilter* get_axioms_filter() const { return filter; }
  // a * b without simplification.
  const Term_* make_mul(const Term_* a, const Term_* b);
  const Term_* make_neg(const Term_* t);
  LemmaBuilder builder() const { return LemmaBuilder(tm, ev); }
  // Appends the clause of b when it holds, with a record of kind R; the
  // number of clauses appended (0 or 1).
  template <class R>
  unsigned commit(const LemmaBuilder& b, ClauseVec& clauses, ProofVec* proofs,
                  std::uint64_t& counter, bool need_tests = true) {
    if (b.voided() || (need_tests && !b.holds())) return 0;
    clauses.push_back(b.lits);
    ++counter;
    if (proofs != nullptr) proofs->push_back(new R(b.lits));
    return 1;
  }

protected:
  TermManager* tm;
  ModelEvaluator* ev;
  ClauseVec* lemma_target = nullptr;
  AxiomsFilter* filter = nullptr;
};

} // namespace qrx::na
