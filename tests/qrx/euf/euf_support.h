// Test-only helpers for the EUF theory: a vocabulary over one
// uninterpreted sort, random literals, a checker of E-graph proof trees,
// z3 in-process as the oracle, and the CDCL engine with the EUF solver.
#pragma once

#include "qrx/dpll/DpllSolver.h"
#include "qrx/euf/EqProof.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/proof/proof_check.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <z3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace qrx_test {

using qrx::Term_;
using qrx::TheoryLit;

// Constants c0.. of sort U, f: U -> U, g: U x U -> U, p: U -> Bool and
// Boolean constants b0...
struct Vocabulary {
  qrx::TermManager& tm;
  const qrx::Type* u;
  std::vector<const Term_*> consts, bools;
  const qrx::Symbol *f, *g, *p;

  // With no constants, as ItpQuery(0) asks for, term() and atom() must not be called, since they
  // take a remainder by consts.size(); app() and fn() still work on terms made elsewhere.
  Vocabulary(qrx::TermManager& m, int n_consts, int n_bools) : tm(m), u(m.get_simple_type("U")) {
    for (int i = 0; i < n_consts; ++i)
      consts.push_back(tm.make_constant(tm.make_symbol("c" + std::to_string(i), u)));
    for (int i = 0; i < n_bools; ++i)
      bools.push_back(
          tm.make_constant(tm.make_symbol("b" + std::to_string(i), tm.get_bool_type())));
    f = tm.make_symbol("f", tm.get_function_type({u}, u));
    g = tm.make_symbol("g", tm.get_function_type({u, u}, u));
    p = tm.make_symbol("p", tm.get_function_type({u}, tm.get_bool_type()));
  }
  const Term_* app(const qrx::Symbol* s, std::vector<const Term_*> args) {
    return tm.make_term(s, args);
  }
  // Wraps t in n applications of f: fn(2, t) is f(f(t)), and fn(0, t) is t itself.
  const Term_* fn(int n, const Term_* t) {
    for (int i = 0; i < n; ++i)
      t = app(f, {t});
    return t;
  }
  const Term_* term(std::mt19937& rng, int depth) {
    // Half of the draws stop at a constant, a quarter apply f and a quarter apply g. At depth 0 no
    // shape is drawn, so nesting never goes deeper than depth.
    const unsigned k = depth <= 0 ? 0 : rng() % 4;
    if (k <= 1) return consts[rng() % consts.size()];
    if (k == 2) return app(f, {term(rng, depth - 1)});
    // The elements of a braced list are evaluated left to right, so the two draws take their
    // numbers from rng in a fixed order.
    return app(g, {term(rng, depth - 1), term(rng, depth - 1)});
  }
  // An equality of two different terms, a p(t) atom or a Boolean constant.
  const Term_* atom(std::mt19937& rng, int depth) {
    const unsigned k = rng() % 8;
    // Without Boolean constants a draw of 0 falls through to an equality, so n_bools may be 0.
    if (k == 0 && !bools.empty()) return bools[rng() % bools.size()];
    if (k == 1) return app(p, {term(rng, depth)});
    // Draws pairs until the result really has an equality symbol. The vocabulary and depth must
    // therefore allow two different terms, or the loop may not end.
    for (;;) {
      const Term_* e = qrx::make_interface_equality(&tm, term(rng, depth), term(rng, depth));
      if (tm.is_equality(e->get_symbol())) return e;
    }
  }
};

// Checks an E-graph proof tree against the literals it may assume. An
// EqHyp of a positive literal proves its two sides (or the atom = true),
// one of a negative literal proves atom = false.
class ProofChecker {
public:
  // Literals are stored by their word, so the sign counts: assuming an atom true does not let a
  // proof use it as false. To check the proof of an implied literal l, the caller passes the
  // explanation plus ~l.
  ProofChecker(qrx::TermManager& tm, const std::vector<TheoryLit>& hyps) : tm_(tm) {
    for (TheoryLit l : hyps)
      hyps_.insert(l.word());
  }

  // The proof shows a contradiction; `why` says what is wrong otherwise.
  bool refutes(const qrx::euf::EqProof* p) {
    using namespace qrx::euf;
    // The contradiction has two halves: the atom is assumed false, and the subproof shows its
    // sides equal. With not (s = t) assumed, the chain s = a, a = t completes it.
    if (auto* n = dynamic_cast<const EqNeq*>(p)) {
      if (!has(TheoryLit(n->atom(), true))) return fail("EqNeq atom not asserted false");
      return proves(n->proof(), n->get_left(), n->get_right());
    }
    // Two different numbers proved equal clash by themselves, so no assumed literal is looked up
    // for this node.
    if (auto* n = dynamic_cast<const EqNumericNeq*>(p)) {
      qrx::QNumber a, b;
      const bool nums = tm_.is_number(n->left->get_symbol(), &a) &&
                        tm_.is_number(n->right->get_symbol(), &b) && !(a == b);
      if (!nums) return fail("EqNumericNeq over non-distinct constants");
      return proves(n->proof, n->left, n->right);
    }
    if (auto* n = dynamic_cast<const EqNumericRel*>(p)) {
      qrx::QNumber a, b;
      // The atom is assumed false while its sides equal the numbers a and b, which is a
      // contradiction only when a <= b: 2 and 3 pass, 3 and 2 are rejected.
      if (!has(TheoryLit(n->atom, true)) || !tm_.is_number(n->left->get_symbol(), &a) ||
          !tm_.is_number(n->right->get_symbol(), &b) || b < a)
        return fail("bad EqNumericRel");
      // A null side proof claims that this side of the atom already is the number. Otherwise the
      // subproof has to link the two.
      return (n->proof_left == nullptr ? n->atom->get_child(0) == n->left
                                       : proves(n->proof_left, n->atom->get_child(0), n->left)) &&
             (n->proof_right == nullptr ? n->atom->get_child(1) == n->right
                                        : proves(n->proof_right, n->atom->get_child(1), n->right));
    }
    return fail("not a contradiction node");
  }

  std::string why;

private:
  bool has(TheoryLit l) const { return hyps_.count(l.word()) != 0; }
  bool fail(const std::string& w) {
    // Keeps the first message, which comes from the deepest failing step. It is not cleared
    // between calls, so use a new checker for each proof.
    if (why.empty()) why = w;
    return false;
  }
  // Terms are compared by address, not by structure.
  bool same(const Term_* a, const Term_* b, const Term_* x, const Term_* y) const {
    return (a == x && b == y) || (a == y && b == x);
  }
  // Whether p proves x = y (either orientation).
  bool proves(const qrx::euf::EqProof* p, const Term_* x, const Term_* y) {
    using namespace qrx::euf;
    if (p == nullptr) return fail("missing proof");
    // The ends are compared before the kind of node matters, so a valid proof of some other
    // equation is never accepted here.
    if (!same(p->get_left(), p->get_right(), x, y))
      return fail("proof of " + p->get_left()->to_str() + " = " + p->get_right()->to_str() +
                  " where " + x->to_str() + " = " + y->to_str() + " is needed");
    if (auto* h = dynamic_cast<const EqHyp*>(p)) {
      const Term_* a = h->atom;
      const bool eq = tm_.is_equality(a->get_symbol());
      // One atom can justify different edges. Assumed true, a = b gives the edge a = b and also
      // the edge from the atom to true; assumed false, it gives only the edge from the atom to
      // false.
      if (has(TheoryLit(a, false)) && eq && same(x, y, a->get_child(0), a->get_child(1)))
        return true;
      if (has(TheoryLit(a, false)) && same(x, y, a, tm_.get_true_term())) return true;
      if (has(TheoryLit(a, true)) && same(x, y, a, tm_.get_false_term())) return true;
      return fail("hypothesis " + a->to_str() + " not assumed for this edge");
    }
    if (auto* t = dynamic_cast<const EqTrans*>(p)) {
      const Term_* cur = t->left;
      for (const EqProof* s : t->steps) {
        if (s == nullptr) return fail("null step");
        // Steps may be stored in either direction. From s, the steps (a, s) and (a, t) lead to a
        // and then to t. If neither end is cur, the step's left end is taken and proves() rejects
        // the mismatch.
        const Term_* next = s->get_left() == cur ? s->get_right() : s->get_left();
        if (!proves(s, cur, next)) return false;
        cur = next;
      }
      // A chain without steps passes only when both of its ends are the same term.
      return cur == t->right || fail("chain does not reach its end");
    }
    if (auto* c = dynamic_cast<const EqCongr*>(p)) {
      const Term_* l = c->left;
      const Term_* r = c->right;
      if (l->get_symbol() != r->get_symbol() || c->args.size() != l->get_arity())
        return fail("congruence of different symbols");
      for (std::size_t i = 0; i < c->args.size(); ++i) {
        // A null argument proof stands for identical arguments. For g(a, k) and g(b, k) the first
        // argument needs a proof of a = b and the second may be null.
        if (c->args[i] == nullptr) {
          if (l->get_child(i) != r->get_child(i)) return fail("null argument proof");
        } else if (!proves(c->args[i], l->get_child(i), r->get_child(i))) {
          return false;
        }
      }
      return true;
    }
    // Contradiction nodes also end up here: they are accepted only at the root, by refutes().
    return fail("unknown step");
  }

  qrx::TermManager& tm_;
  std::unordered_set<std::uintptr_t> hyps_;
};

// z3 in process: terms over U, f, g, p and Boolean constants.
class Z3Oracle {
public:
  explicit Z3Oracle(qrx::TermManager& tm) : tm_(tm) {
    Z3_config cfg = Z3_mk_config();
    // A context made this way keeps its expressions alive until it is deleted, so asts_ can hold
    // them without reference counts.
    ctx_ = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    u_ = Z3_mk_uninterpreted_sort(ctx_, Z3_mk_string_symbol(ctx_, "U"));
  }
  ~Z3Oracle() { Z3_del_context(ctx_); }
  Z3Oracle(const Z3Oracle&) = delete;
  Z3Oracle& operator=(const Z3Oracle&) = delete;

  // Whether the literals (and the negation of `negated_goal`, when given)
  // are unsatisfiable together.
  bool unsat(const std::vector<TheoryLit>& lits, TheoryLit negated_goal = TheoryLit()) {
    std::vector<Z3_ast> conj;
    for (TheoryLit l : lits)
      conj.push_back(lit(l));
    // Callers pass the goal itself, not its negation: unsat(why, l) asserts why together with ~l,
    // so a true result means that why implies l.
    if (!negated_goal.is_null()) conj.push_back(lit(~negated_goal));
    // An unknown answer from z3 is not Z3_L_FALSE, so it never counts as a confirmation. sat() is
    // equally strict and wants Z3_L_TRUE.
    return check(conj) == Z3_L_FALSE;
  }
  // Whether the formulas (Boolean terms) are unsatisfiable together.
  bool unsat_terms(const std::vector<const Term_*>& formulas) {
    std::vector<Z3_ast> conj;
    for (const Term_* f : formulas)
      conj.push_back(ast(f));
    return check(conj) == Z3_L_FALSE;
  }
  // Whether the literals make a and b equal.
  bool implies_equal(const std::vector<TheoryLit>& lits, const Term_* a, const Term_* b) {
    std::vector<Z3_ast> conj;
    for (TheoryLit l : lits)
      conj.push_back(lit(l));
    conj.push_back(Z3_mk_not(ctx_, Z3_mk_eq(ctx_, ast(a), ast(b))));
    return check(conj) == Z3_L_FALSE;
  }
  // Whether the clauses (lists of literals) are satisfiable.
  bool sat(const std::vector<std::vector<TheoryLit>>& clauses) {
    std::vector<Z3_ast> conj;
    for (const auto& c : clauses) {
      std::vector<Z3_ast> d;
      for (TheoryLit l : c)
        d.push_back(lit(l));
      // An empty clause cannot be satisfied, so it becomes false and makes the whole set
      // unsatisfiable.
      conj.push_back(d.empty() ? Z3_mk_false(ctx_)
                               : Z3_mk_or(ctx_, static_cast<unsigned>(d.size()), d.data()));
    }
    return check(conj) == Z3_L_TRUE;
  }
  Z3_ast lit(TheoryLit l) {
    Z3_ast a = ast(l.atom());
    return l.negated() ? Z3_mk_not(ctx_, a) : a;
  }

private:
  Z3_lbool check(const std::vector<Z3_ast>& conj) {
    // Each query gets its own solver, so no assertion carries over from an earlier one. Solvers
    // need the explicit reference count even in this kind of context.
    Z3_solver s = Z3_mk_simple_solver(ctx_);
    Z3_solver_inc_ref(ctx_, s);
    for (Z3_ast a : conj)
      Z3_solver_assert(ctx_, s, a);
    const Z3_lbool r = Z3_solver_check(ctx_, s);
    Z3_solver_dec_ref(ctx_, s);
    return r;
  }
  Z3_sort sort_of(const Term_* t) {
    // Every term that is not Boolean gets the sort U, so the oracle knows no arithmetic.
    return qrx::TermManager::type_of(t) == tm_.get_bool_type() ? Z3_mk_bool_sort(ctx_) : u_;
  }
  Z3_ast ast(const Term_* t) {
    // Each term is translated once and then reused, which keeps terms with many shared subterms
    // cheap.
    auto it = asts_.find(t);
    if (it != asts_.end()) return it->second;
    Z3_ast r;
    if (t == tm_.get_true_term()) {
      r = Z3_mk_true(ctx_);
    } else if (t == tm_.get_false_term()) {
      r = Z3_mk_false(ctx_);
    } else if (tm_.is_equality(t->get_symbol()) ||
               tm_.get_tag(t->get_symbol()) == qrx::SymbolTag::IFF) {
      // On Boolean arguments z3's equality is the equivalence, so IFF needs no case of its own.
      r = Z3_mk_eq(ctx_, ast(t->get_child(0)), ast(t->get_child(1)));
    } else if (tm_.get_tag(t->get_symbol()) == qrx::SymbolTag::NOT) {
      r = Z3_mk_not(ctx_, ast(t->get_child(0)));
    } else if (tm_.get_tag(t->get_symbol()) == qrx::SymbolTag::AND ||
               tm_.get_tag(t->get_symbol()) == qrx::SymbolTag::OR) {
      std::vector<Z3_ast> args;
      for (std::size_t i = 0; i < t->get_arity(); ++i)
        args.push_back(ast(t->get_child(i)));
      const auto n = static_cast<unsigned>(args.size());
      r = tm_.get_tag(t->get_symbol()) == qrx::SymbolTag::AND ? Z3_mk_and(ctx_, n, args.data())
                                                              : Z3_mk_or(ctx_, n, args.data());
    } else {
      std::vector<Z3_ast> args;
      std::vector<Z3_sort> sorts;
      for (std::size_t i = 0; i < t->get_arity(); ++i) {
        args.push_back(ast(t->get_child(i)));
        sorts.push_back(sort_of(t->get_child(i)));
      }
      // z3 returns the same declaration for the same name and sorts, which makes every use of f
      // one function. Constants are the case without arguments. A symbol not handled above is left
      // uninterpreted, so a new connective needs its own branch.
      Z3_func_decl d =
          Z3_mk_func_decl(ctx_, Z3_mk_string_symbol(ctx_, t->get_symbol()->get_name().c_str()),
                          static_cast<unsigned>(args.size()), sorts.data(), sort_of(t));
      r = Z3_mk_app(ctx_, d, static_cast<unsigned>(args.size()), args.data());
    }
    asts_.emplace(t, r);
    return r;
  }

  qrx::TermManager& tm_;
  Z3_context ctx_;
  Z3_sort u_;
  std::map<const Term_*, Z3_ast> asts_;
};

// The CDCL engine with the EUF solver as its one theory; atoms become
// engine variables with atom_var.
struct EufRig {
  qrx::Configuration config;
  // Declared before engine and manager on purpose: its initializer also stores proof_generation in
  // config, and members are initialized in declaration order, so both are built with the setting
  // in place.
  bool proofs;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::TheoryManager manager{&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers};
  qrx::EufSolverInterface* euf;

  // dyn_ack: the dynamic Ackermann setting of the EUF solver.
  explicit EufRig(bool with_proofs = false, int dyn_ack = 0)
      : proofs(config.proof_generation = with_proofs) {
    config.theory.euf.dyn_ack = dyn_ack;
    auto owned = std::make_unique<qrx::EufSolverInterface>(&tm, with_proofs, config.theory.euf);
    // The raw pointer is taken before the move; from then on the manager owns the solver.
    euf = owned.get();
    manager.add_solver(std::move(owned));
    // The manager needs the engine at construction, so the link back can only be set afterwards.
    engine.set_theory_manager(&manager);
  }
  // Also used to read a model back, where it must return the variable already given to that atom.
  int atom_var(const Term_* atom) {
    int v = -1;
    engine.make_proxy(atom, &v);
    return v;
  }
};

// An interpolation query: A and B literals over the vocabulary, their
// atoms registered with a theory atom classifier on their side.
struct ItpQuery {
  qrx::Configuration config;
  // Declared before the engine, the vocabulary and the oracle, which all refer to it and so are
  // destroyed first.
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier ac;
  std::unique_ptr<qrx::itp::TheoryAtomClassifier> tc;
  Vocabulary v;
  std::vector<TheoryLit> a_lits, b_lits;
  Z3Oracle z3{tm};

  explicit ItpQuery(int n_consts) : v(tm, n_consts, 0) {
    // The engine is set before the classifier is built on ac.
    ac.engine = &engine;
    tc = std::make_unique<qrx::itp::TheoryAtomClassifier>(&ac);
  }
  const Term_* c(const char* name) { return tm.make_constant(tm.make_symbol(name, v.u)); }
  TheoryLit eq(const Term_* x, const Term_* y, bool negated = false) {
    return TheoryLit(qrx::make_interface_equality(&tm, x, y), negated);
  }
  // The sign is kept only in the literal, while the classifier learns just the atom. An atom added
  // on both sides becomes known to both.
  void add(TheoryLit l, bool to_b) {
    (to_b ? b_lits : a_lits).push_back(l);
    if (to_b)
      tc->add_B_atom(l.atom());
    else
      tc->add_A_atom(l.atom());
  }
  const Term_* conj(const std::vector<TheoryLit>& lits) {
    // Starting from true makes an empty side the formula true.
    const Term_* r = tm.get_true_term();
    for (TheoryLit l : lits)
      r = tm.make_and(r, l.negated() ? tm.make_not(l.atom()) : l.atom());
    return r;
  }
};

// Checks the engine's refutation: "" when it is well formed and z3 finds
// every theory lemma in it valid, otherwise what is wrong.
inline std::string check_refutation(EufRig& rig, Z3Oracle& z3) {
  // Needs a rig built with proofs whose solve() returned false, and an oracle over the rig's own
  // term manager.
  ProofCheck r = check_proof(rig.engine.get_unsat_proof());
  if (!r.ok) return r.why;
  for (const qrx::dpll::Clause* c : r.lemmas) {
    std::vector<TheoryLit> negation;
    for (qrx::dpll::Lit l : clause_lits(c))
      negation.emplace_back(rig.engine.var_term(qrx::dpll::var(l)), !qrx::dpll::sign(l));
    if (!z3.unsat(negation)) return "a theory lemma that z3 does not confirm";
  }
  return "";
}

} // namespace qrx_test
