// The linear-arithmetic theory solver inside the CDCL engine against z3 in
// process: random small CNFs shaped like QF_LRA, QF_LIA and QF_UFLIA (the
// last with the EUF solver beside it, the two exchanging equalities). The
// answers must agree; every conflict, every explanation and every lemma the
// solver hands out is checked valid over its domain by z3; every model
// satisfies the input exactly, evaluated over the solver's values.
//
// The interpolants of the solver's conflicts and explanations in QF_LRA,
// on random splits of their literals, pass the Craig check in each mode.
//
// WARDEX_LA_Z3_SCALE=n runs n times as many problems (a longer manual run);
// LA_Z3_SEED=s runs only the problems of seed s in each family.
#include "qrx/la/la_support.h"
#include "qrx/la/LazProof.h"
#include "qrx/laz/la_rig.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::TheoryLit;
using qrx_test::LaRig;
using qrx_test::LaRigOptions;

enum Family { LRA, LIA, UFLIA };
const char* const kFamilyNames[] = {"QF_LRA", "QF_LIA", "QF_UFLIA"};

// What the solver handed out, each kept to be checked after the solve.
class Recorder : public qrx::LaSolverInterface {
public:
  using LaSolverInterface::LaSolverInterface;
  static constexpr std::size_t kKeep = 8; // of each kind per problem

  ~Recorder() override {
    for (auto* kept : {&conflict_proofs, &explanation_proofs, &lemma_proofs})
      for (qrx::proof::Proof* p : *kept)
        qrx::proof::release(p);
    qrx::proof::release(stashed_proof);
  }
  void get_conflict(std::vector<TheoryLit>& out) override {
    LaSolverInterface::get_conflict(out);
    if (conflicts.size() < kKeep) {
      conflicts.push_back(out);
      if (keep_proofs) conflict_proofs.push_back(get_conflict_proof());
    }
  }
  bool get_explanation(TheoryLit l, bool force, std::vector<TheoryLit>& out) override {
    const bool given = LaSolverInterface::get_explanation(l, force, out);
    if (given && explanations.size() < kKeep) {
      explanations.push_back(out);
      explanations.back().push_back(~l);
      if (keep_proofs) explanation_proofs.push_back(get_implied_proof(l));
    }
    return given;
  }
  bool assume(qrx::TheoryEq* e) override {
    ++equalities;
    return LaSolverInterface::assume(e);
  }
  qrx::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    const std::size_t before = out.size();
    const qrx::TheoryLemmaInfo info = LaSolverInterface::get_lemma(out);
    const int kind = info.flags == 11 ? 0 : info.flags == 0 ? 1 : 2;
    ++made[kind];
    if (lemmas.size() < kKeep) {
      // The negation of a valid clause is unsatisfiable.
      lemmas.emplace_back();
      for (std::size_t i = before; i < out.size(); ++i)
        lemmas.back().push_back(~out[i]);
    }
    if (keep_proofs) {
      // The lemma's proof, kept for interpolation and handed on when asked.
      qrx::proof::release(stashed_proof);
      stashed_proof = LaSolverInterface::get_lemma_proof(info.handle);
      if (stashed_proof != nullptr && lemma_proofs.size() < kKeep) {
        ++stashed_proof->refcount;
        lemma_proofs.push_back(stashed_proof);
        lemma_refuted.emplace_back();
        for (std::size_t i = before; i < out.size(); ++i)
          lemma_refuted.back().push_back(~out[i]);
      }
    }
    return info;
  }
  qrx::proof::Proof* get_lemma_proof(void* handle) override {
    if (!keep_proofs) return LaSolverInterface::get_lemma_proof(handle);
    return std::exchange(stashed_proof, nullptr);
  }

  std::vector<std::vector<TheoryLit>> conflicts, explanations, lemmas;
  // With keep_proofs, the proof of each kept conflict and explanation (one
  // reference each; null when none was given), in the same order.
  bool keep_proofs = false;
  std::vector<qrx::proof::Proof*> conflict_proofs, explanation_proofs;
  // With keep_proofs, the proofs of the first lemmas and the negations of
  // their literals.
  std::vector<qrx::proof::Proof*> lemma_proofs;
  std::vector<std::vector<TheoryLit>> lemma_refuted;
  qrx::proof::Proof* stashed_proof = nullptr;
  int made[3] = {0, 0, 0}; // branch and bound, unit, split
  int equalities = 0;      // received from the EUF solver
};

// z3 over the terms of one problem: constants of the problem's sort, f,
// Boolean constants, sums, products with numerals, <= and equalities.
class Z3 {
public:
  Z3() {
    Z3_config cfg = Z3_mk_config();
    ctx_ = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    solver_ = Z3_mk_simple_solver(ctx_);
    Z3_solver_inc_ref(ctx_, solver_);
  }
  ~Z3() {
    Z3_solver_dec_ref(ctx_, solver_);
    Z3_del_context(ctx_);
  }
  Z3(const Z3&) = delete;
  Z3& operator=(const Z3&) = delete;

  // A new problem: terms of another manager, numbers of another sort.
  void start(qrx::TermManager* tm, bool reals) {
    tm_ = tm;
    reals_ = reals;
    asts_.clear();
  }
  bool unsat(const std::vector<TheoryLit>& conj) {
    std::vector<std::vector<TheoryLit>> units;
    for (TheoryLit l : conj)
      units.push_back({l});
    return check(units) == Z3_L_FALSE;
  }
  Z3_lbool check(const std::vector<std::vector<TheoryLit>>& clauses) {
    Z3_solver_push(ctx_, solver_);
    for (const auto& c : clauses) {
      std::vector<Z3_ast> d;
      for (TheoryLit l : c) {
        Z3_ast a = ast(l.atom());
        d.push_back(l.negated() ? Z3_mk_not(ctx_, a) : a);
      }
      Z3_solver_assert(ctx_, solver_,
                       d.empty() ? Z3_mk_false(ctx_)
                                 : Z3_mk_or(ctx_, static_cast<unsigned>(d.size()), d.data()));
    }
    const Z3_lbool r = Z3_solver_check(ctx_, solver_);
    Z3_solver_pop(ctx_, solver_, 1);
    return r;
  }

private:
  Z3_sort sort_of(const Term_* t) {
    const qrx::Type* ty = qrx::TermManager::type_of(t);
    if (ty == tm_->get_bool_type()) return Z3_mk_bool_sort(ctx_);
    return reals_ ? Z3_mk_real_sort(ctx_) : Z3_mk_int_sort(ctx_);
  }
  Z3_ast ast(const Term_* t) {
    auto it = asts_.find(t);
    if (it != asts_.end()) return it->second;
    const qrx::Symbol* s = t->get_symbol();
    std::vector<Z3_ast> args;
    for (std::size_t i = 0; i < t->get_arity(); ++i)
      args.push_back(ast(t->get_child(i)));
    const auto n = static_cast<unsigned>(args.size());
    QNumber q;
    Z3_ast r;
    if (tm_->is_number(s, &q)) {
      r = Z3_mk_numeral(ctx_, q.to_str().c_str(), sort_of(t));
    } else if (tm_->is_equality(s)) {
      r = Z3_mk_eq(ctx_, args[0], args[1]);
    } else if (s == tm_->get_leq_symbol(true) || s == tm_->get_leq_symbol(false)) {
      r = Z3_mk_le(ctx_, args[0], args[1]);
    } else if (s == tm_->get_plus_symbol(true) || s == tm_->get_plus_symbol(false)) {
      r = Z3_mk_add(ctx_, n, args.data());
    } else if (s == tm_->get_times_symbol(true) || s == tm_->get_times_symbol(false)) {
      r = Z3_mk_mul(ctx_, n, args.data());
    } else if (tm_->get_tag(s) == qrx::SymbolTag::NOT) {
      r = Z3_mk_not(ctx_, args[0]);
    } else {
      std::vector<Z3_sort> sorts;
      for (std::size_t i = 0; i < t->get_arity(); ++i)
        sorts.push_back(sort_of(t->get_child(i)));
      Z3_func_decl d = Z3_mk_func_decl(ctx_, Z3_mk_string_symbol(ctx_, s->get_name().c_str()), n,
                                       sorts.data(), sort_of(t));
      r = Z3_mk_app(ctx_, d, n, args.data());
    }
    asts_.emplace(t, r);
    return r;
  }

  Z3_context ctx_;
  Z3_solver solver_;
  qrx::TermManager* tm_ = nullptr;
  bool reals_ = false;
  std::map<const Term_*, Z3_ast> asts_;
};

long pick(std::mt19937& rng, long lo, long hi) {
  return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1));
}

// One random problem over the rig's terms.
struct Problem {
  LaRig& r;
  std::mt19937& rng;
  Family family;
  std::vector<const Term_*> vars;  // constants of the problem's sort
  std::vector<const Term_*> apps;  // f(x) for some x, in QF_UFLIA
  std::vector<const Term_*> atoms; // the pool the clauses draw from
  std::vector<std::vector<TheoryLit>> clauses;
  // Each equality atom comes with the two bounds that pin its sides
  // together, now and then as unit clauses, so that its negation can meet
  // them.
  bool pin_equalities = false;

  Problem(LaRig& rig, std::mt19937& g, Family f) : r(rig), rng(g), family(f) {
    const bool ints = family != LRA;
    const int n = static_cast<int>(pick(rng, 2, family == UFLIA ? 3 : 5));
    for (int i = 0; i < n; ++i)
      vars.push_back(r.constant(("x" + std::to_string(i)).c_str(), ints));
    if (family == UFLIA) {
      const qrx::Symbol* fs =
          r.tm.make_symbol("f", r.tm.get_function_type({r.tm.get_int_type()}, r.tm.get_int_type()));
      for (const Term_* x : vars)
        if (apps.empty() || rng() % 3 != 0) apps.push_back(r.tm.make_term(fs, {x}));
    }
  }
  const Term_* operand() {
    if (!apps.empty() && rng() % 3 == 0) return apps[rng() % apps.size()];
    return vars[rng() % vars.size()];
  }
  const Term_* sum(int monos) {
    const Term_* s = nullptr;
    for (int i = 0; i < monos; ++i) {
      long c = pick(rng, -3, 3);
      if (c == 0) c = 1;
      const Term_* t = c == 1 ? operand() : r.tm.make_times(r.num(c), operand());
      s = s == nullptr ? t : r.tm.make_plus(s, t);
    }
    return s;
  }
  const Term_* atom() {
    const unsigned k = rng() % 8;
    if (k == 0) {
      const Term_* a = operand();
      const Term_* b = operand();
      if (a != b) return r.tm.make_equal(a, b);
    }
    const Term_* s = sum(static_cast<int>(pick(rng, 1, 3)));
    const Term_* c = r.num(pick(rng, -4, 4));
    if (k <= 2) return r.tm.make_equal(s, c);
    if (k == 3) return r.tm.make_leq(s, sum(1));
    return k % 2 == 0 ? r.tm.make_leq(s, c) : r.tm.make_leq(c, s);
  }
  void add(std::vector<TheoryLit> c) {
    r.add_clause(c);
    clauses.push_back(std::move(c));
  }
  void make() {
    // Integer problems are bounded, so branch and bound ends.
    if (family != LRA)
      for (const auto* group : {&vars, &apps}) {
        for (const Term_* t : *group) {
          add({TheoryLit(r.tm.make_leq(r.num(-pick(rng, 2, 6)), t), false)});
          add({TheoryLit(r.tm.make_leq(t, r.num(pick(rng, 2, 6))), false)});
        }
      }
    const int n_atoms = static_cast<int>(pick(rng, 4, 12));
    for (int i = 0; i < n_atoms; ++i) {
      atoms.push_back(atom());
      const Term_* e = atoms.back();
      if (pin_equalities && r.tm.is_equality(e->get_symbol())) {
        const Term_* below = r.tm.make_leq(e->get_child(0), e->get_child(1));
        const Term_* above = r.tm.make_leq(e->get_child(1), e->get_child(0));
        if (rng() % 3 == 0) {
          add({TheoryLit(below, false)});
          add({TheoryLit(above, false)});
        }
        atoms.push_back(below);
        atoms.push_back(above);
      }
    }
    const int n_clauses = static_cast<int>(pick(rng, 3, 16));
    for (int i = 0; i < n_clauses; ++i) {
      std::vector<TheoryLit> c;
      for (int k = static_cast<int>(pick(rng, 1, 3)); k > 0; --k)
        c.emplace_back(atoms[rng() % atoms.size()], (rng() & 1) != 0);
      add(c);
    }
    // Theory combination: the search decides the arrangement of the
    // shared terms, one equality atom per pair.
    if (family == UFLIA) {
      std::vector<const Term_*> shared = vars;
      shared.insert(shared.end(), apps.begin(), apps.end());
      for (std::size_t i = 0; i < shared.size(); ++i)
        for (std::size_t j = i + 1; j < shared.size(); ++j)
          r.atom_var(r.tm.make_equal(shared[i], shared[j]));
    }
  }

  // The value of an arithmetic term in the solver's model.
  QNumber value(const Term_* t) {
    QNumber q;
    if (r.tm.is_number(t->get_symbol(), &q)) return q;
    const qrx::Symbol* s = t->get_symbol();
    if (s == r.tm.get_plus_symbol(true) || s == r.tm.get_plus_symbol(false))
      return value(t->get_child(0)) + value(t->get_child(1));
    if (s == r.tm.get_times_symbol(true) || s == r.tm.get_times_symbol(false))
      return value(t->get_child(0)) * value(t->get_child(1));
    const Term_* v = r.la->get_model_value(t);
    if (v == nullptr || !r.tm.is_number(v->get_symbol(), &q)) {
      ADD_FAILURE() << "no model value for " << t->to_str();
      return QNumber();
    }
    if (family != LRA) {
      EXPECT_TRUE(q.is_integer()) << t->to_str() << " = " << q.to_str();
    }
    return q;
  }
  bool holds(TheoryLit l) {
    const Term_* a = l.atom();
    const QNumber x = value(a->get_child(0)), y = value(a->get_child(1));
    const bool t = r.tm.is_equality(a->get_symbol()) ? x == y : !(y < x);
    return t != l.negated();
  }
  // The model satisfies every clause, and f is a function.
  std::string model_fault() {
    for (const auto& c : clauses) {
      bool sat = false;
      for (TheoryLit l : c)
        sat = sat || holds(l);
      if (!sat) return "clause " + std::to_string(&c - clauses.data()) + " is false";
    }
    for (const Term_* a : apps)
      for (const Term_* b : apps)
        if (value(a->get_child(0)) == value(b->get_child(0)) && !(value(a) == value(b)))
          return "f differs on one argument: " + a->to_str() + ", " + b->to_str();
    return "";
  }
};

struct Tally {
  int sat = 0, unsat = 0, conflicts = 0, explanations = 0, lemmas = 0, equalities = 0;
  int made[3] = {0, 0, 0};
};

int scale() {
  const char* s = std::getenv("WARDEX_LA_Z3_SCALE");
  return s != nullptr && std::atoi(s) > 0 ? std::atoi(s) : 1;
}

// With `pinned`, each equality atom comes with its two bounds, a third of
// them as unit clauses: equalities the search meets as pairs of bounds.
Tally run_family(Family family, std::uint32_t count, bool pinned = false) {
  Tally tally;
  Z3 z3;
  const char* only = std::getenv("LA_Z3_SEED");
  for (std::uint32_t seed = 1; seed <= count * static_cast<std::uint32_t>(scale()); ++seed) {
    if (only != nullptr && seed != static_cast<std::uint32_t>(std::atol(only))) continue;
    std::mt19937 rng(seed * 2654435761u + static_cast<std::uint32_t>(family) + (pinned ? 11 : 0));
    LaRigOptions o;
    o.proofs = seed % 3 == 0;
    o.with_euf = family == UFLIA;
    if (only != nullptr && std::getenv("LA_Z3_LOG") != nullptr) o.verbosity = 4;
    Recorder* rec = nullptr;
    o.make_la = [&](const qrx::Configuration& c, qrx::TermManager* tm) {
      auto s = std::make_unique<Recorder>(&c.theory.la, tm);
      rec = s.get();
      return s;
    };
    // Some runs with the lazy explanations given at once, some with
    // rational equalities kept as disequalities, some with the integer
    // layer's own search off so that it hands out branch-and-bound lemmas,
    // some with that search also over inequalities alone;
    // in QF_UFLIA some with the equalities between alien terms delayed to
    // the complete checks, some starting in the pure equality fragment.
    o.configure = [&](qrx::Configuration& c) {
      if (seed % 5 == 1) c.theory.la.lazy_expl_threshold = 1;
      if (seed % 7 == 2) c.theory.la.split_rat_eq = false;
      if (seed % 4 == 3) {
        c.theory.la.laz_internal_branch_and_bound = false;
        c.theory.la.laz_unit_cube_test = false;
      }
      if (seed % 4 == 1) c.theory.la.laz_internal_branch_and_bound_without_equalities = true;
      if (family == UFLIA && seed % 6 == 5) c.theory.la.delay_alien = true;
      if (family == UFLIA && seed % 5 == 4) c.theory.la.detect_euf_fragment = true;
    };
    LaRig r(o);
    Problem p(r, rng, family);
    p.pin_equalities = pinned;
    p.make();
    z3.start(&r.tm, family == LRA);
    const std::string what = std::string(kFamilyNames[family]) + " seed " + std::to_string(seed);
    const Z3_lbool expect = z3.check(p.clauses);
    if (expect == Z3_L_UNDEF) continue;
    const bool got = r.engine.solve();
    EXPECT_EQ(got, expect == Z3_L_TRUE) << what;
    if (got) {
      ++tally.sat;
      EXPECT_EQ(p.model_fault(), "") << what;
    } else {
      ++tally.unsat;
    }
    for (const auto& c : rec->conflicts) {
      std::string text;
      for (TheoryLit l : c)
        text += (l.negated() ? " (not " : " ") + l.atom()->to_str() + (l.negated() ? ")" : "");
      EXPECT_TRUE(z3.unsat(c)) << what << ": a conflict z3 satisfies:" << text;
      ++tally.conflicts;
    }
    for (const auto& e : rec->explanations) {
      EXPECT_TRUE(z3.unsat(e)) << what << ": an explanation that does not imply its literal";
      ++tally.explanations;
    }
    for (const auto& l : rec->lemmas) {
      EXPECT_TRUE(z3.unsat(l)) << what << ": a lemma that is not valid";
      ++tally.lemmas;
    }
    for (int k = 0; k < 3; ++k)
      tally.made[k] += rec->made[k];
    tally.equalities += rec->equalities;
    if (::testing::Test::HasFailure()) {
      if (o.verbosity > 0) std::cerr << r.log_text.str();
      break;
    }
  }
  std::cout << kFamilyNames[family] << ": " << tally.sat << " sat, " << tally.unsat
            << " unsat; checked " << tally.conflicts << " conflicts, " << tally.explanations
            << " explanations, " << tally.lemmas << " lemmas; made " << tally.made[0]
            << " branch-and-bound, " << tally.made[1] << " unit and " << tally.made[2]
            << " split lemmas; received " << tally.equalities << " equalities\n";
  return tally;
}

// What a family's run must at least have seen, so that the checks bite.
struct Floor {
  int sat, unsat, conflicts, explanations, bb_lemmas, split_lemmas, equalities;
};

void check_family(Family family, std::uint32_t count, const Floor& f, bool pinned = false) {
  const Tally t = run_family(family, count, pinned);
  if (std::getenv("LA_Z3_SEED") != nullptr) return;
  EXPECT_GT(t.sat, f.sat);
  EXPECT_GT(t.unsat, f.unsat);
  EXPECT_GT(t.conflicts, f.conflicts);
  EXPECT_GT(t.explanations, f.explanations);
  EXPECT_GE(t.made[0], f.bb_lemmas);
  EXPECT_GT(t.made[2], f.split_lemmas);
  EXPECT_GE(t.equalities, f.equalities);
}

TEST(LaSolverDifferential, RationalCnfsAgreeWithZ3) {
  check_family(LRA, 3000, {700, 700, 1000, 2000, 0, 2000, 0});
}

TEST(LaSolverDifferential, IntegerCnfsAgreeWithZ3) {
  check_family(LIA, 3000, {600, 800, 1500, 2000, 200, 2000, 0});
}

// Pairs of bounds at one value below the first decision are equations of
// the integer layer's equality system: every conflict, explanation and
// lemma that rests on one must name both bounds.
TEST(LaSolverDifferential, IntegerCnfsWithEqualitiesAsBoundsAgreeWithZ3) {
  check_family(LIA, 2000, {400, 500, 1000, 1000, 50, 1000, 0}, true);
}

TEST(LaSolverDifferential, UninterpretedIntegerCnfsAgreeWithZ3) {
  check_family(UFLIA, 2000, {400, 500, 1500, 3000, 50, 4000, 1000});
}

// Random QF_LRA problems solved with proofs: the literals of each
// conflict and of each explanation (its reasons with the negated implied
// literal) are split at random by atom into A, B or both, and every mode's
// interpolant of its proof must pass the Craig check. The configured mode
// goes through the solver's own interpolator, the other two through
// interpolators made over the solver's mappers in the same way. Some runs
// keep rational equalities as disequalities, so that refuted
// disequalities come up; some give every explanation at once.
TEST(LaSolverDifferential, InterpolantsOfRationalConflictsPassTheCraigCheck) {
  using qrx::la::Interpolator;
  using TC = qrx::itp::TheoryAtomClassifier;
  int conflicts = 0, explanations = 0, with_neq = 0, checks = 0;
  const std::uint32_t count = 1900 * static_cast<std::uint32_t>(scale());
  for (std::uint32_t seed = 1; seed <= count; ++seed) {
    std::mt19937 rng(seed * 2654435761u + 7);
    LaRigOptions o;
    o.proofs = true;
    Recorder* rec = nullptr;
    o.make_la = [&](const qrx::Configuration& c, qrx::TermManager* tm) {
      auto s = std::make_unique<Recorder>(&c.theory.la, tm);
      s->keep_proofs = true;
      rec = s.get();
      return s;
    };
    const int configured = static_cast<int>(seed % 3);
    o.configure = [&](qrx::Configuration& c) {
      c.theory.la.interpolation_mode = configured;
      if (seed % 5 == 1) c.theory.la.lazy_expl_threshold = 1;
      if (seed % 2 == 0) c.theory.la.split_rat_eq = false;
    };
    LaRig r(o);
    Problem p(r, rng, LRA);
    p.pin_equalities = seed % 2 == 0;
    p.make();
    r.engine.solve();
    if (rec->conflicts.empty() && rec->explanations.empty()) continue;
    qrx_test::Z3Terms z3(r.tm);
    qrx::la::LaItpMapper mapper(&r.tm, &r.la->term_mapper, r.la->teq_by_constraint);
    const auto check = [&](const std::vector<TheoryLit>& refuted, qrx::proof::Proof* proof,
                           const std::string& what) {
      ASSERT_NE(proof, nullptr) << what;
      const qrx_test::CraigSplit s(refuted, rng);
      const auto interpolant = [&](TC& c, Interpolator::Mode mode) {
        if (mode == configured) return r.la->get_theory_interpolant(&c, proof);
        Interpolator itp(&r.tm, r.la->la_solver, &mapper, mode,
                         r.config.theory.la.interpolation_laz_use_floor);
        return itp.get_interpolant(&c, proof);
      };
      ASSERT_EQ(qrx_test::craig_fault_in_modes(r.tm, z3, &r.engine, s, interpolant, &checks), "")
          << what;
    };
    const std::string what = "seed " + std::to_string(seed);
    for (std::size_t k = 0; k < rec->conflicts.size(); ++k) {
      check(rec->conflicts[k], rec->conflict_proofs[k], what + " conflict " + std::to_string(k));
      with_neq += dynamic_cast<qrx::la::LaNeq*>(rec->conflict_proofs[k]) != nullptr ? 1 : 0;
      ++conflicts;
    }
    for (std::size_t k = 0; k < rec->explanations.size(); ++k) {
      check(rec->explanations[k], rec->explanation_proofs[k],
            what + " explanation " + std::to_string(k));
      ++explanations;
    }
    if (HasFatalFailure()) return;
  }
  std::cout << conflicts << " conflicts (" << with_neq << " refuted disequalities), "
            << explanations << " explanations, " << checks << " checks\n";
  EXPECT_GE(conflicts, 1000);
  EXPECT_GT(with_neq, 20);
  EXPECT_GT(explanations, 500);
  EXPECT_EQ(checks, 3 * (conflicts + explanations));
}

// The integer layer's part of a proof: whether it has a tightening, a
// branch-and-bound node or lemma, or an equality substitution, and whether
// it is a bare record without a derivation (a conflict's constraint list,
// a unit lemma), which no interpolation rule reads.
struct IntegerParts {
  bool integer = false;
  bool bare = false;
};

IntegerParts integer_parts(qrx::proof::Proof* root) {
  using namespace qrx::la;
  using namespace qrx::laz;
  IntegerParts out;
  std::vector<qrx::proof::Proof*> stack{root};
  std::set<qrx::proof::Proof*> seen;
  while (!stack.empty()) {
    qrx::proof::Proof* p = stack.back();
    stack.pop_back();
    if (p == nullptr || !seen.insert(p).second) continue;
    if (auto* c = dynamic_cast<LaComb*>(p)) {
      stack.push_back(c->p1);
      stack.push_back(c->p2);
    } else if (auto* i = dynamic_cast<LaCombImp*>(p)) {
      stack.push_back(i->proof);
    } else if (auto* n = dynamic_cast<LaNeq*>(p)) {
      stack.push_back(n->p1);
      stack.push_back(n->p2);
    } else if (auto* b = dynamic_cast<LaZInternalBBProof*>(p)) {
      out.integer = true;
      stack.push_back(b->proof1.get());
      stack.push_back(b->proof2.get());
    } else if (dynamic_cast<LaZTighteningProof*>(p) != nullptr ||
               dynamic_cast<LaZEqSubProof*>(p) != nullptr ||
               dynamic_cast<LaZBBLemma*>(p) != nullptr) {
      out.integer = true;
    } else if (dynamic_cast<LaZConflict*>(p) != nullptr ||
               dynamic_cast<LaUnitLemma*>(p) != nullptr) {
      out.bare = true;
    }
  }
  return out;
}

// Random QF_LIA problems solved with proofs: the conflicts, explanations
// and lemmas are split at random by atom (those whose proofs need the
// integer layer, cutting planes, branch and bound or equality
// substitution, six times each), and every mode's interpolant must pass
// the Craig check, with floor terms allowed and without. LA_Z3_SEED=s runs
// only problem s and prints the proof of a failing split.
TEST(LaSolverDifferential, InterpolantsOfIntegerConflictsPassTheCraigCheck) {
  using qrx::la::Interpolator;
  using TC = qrx::itp::TheoryAtomClassifier;
  int integer = 0, rational = 0, bare = 0, checks = 0, floors = 0;
  const std::uint32_t count = 2500 * static_cast<std::uint32_t>(scale());
  const char* only = std::getenv("LA_Z3_SEED");
  for (std::uint32_t seed = 1; seed <= count; ++seed) {
    if (only != nullptr && seed != static_cast<std::uint32_t>(std::atol(only))) continue;
    std::mt19937 rng(seed * 2246822519u + 3);
    LaRigOptions o;
    o.proofs = true;
    Recorder* rec = nullptr;
    o.make_la = [&](const qrx::Configuration& c, qrx::TermManager* tm) {
      auto s = std::make_unique<Recorder>(&c.theory.la, tm);
      s->keep_proofs = true;
      rec = s.get();
      return s;
    };
    const int configured = static_cast<int>(seed % 3);
    const bool use_floor = seed % 2 == 0;
    o.configure = [&](qrx::Configuration& c) {
      c.theory.la.interpolation_mode = configured;
      c.theory.la.interpolation_laz_use_floor = use_floor;
    };
    LaRig r(o);
    Problem p(r, rng, LIA);
    p.make();
    r.engine.solve();
    qrx_test::Z3Terms z3(r.tm);
    qrx::la::LaItpMapper mapper(&r.tm, &r.la->term_mapper, r.la->teq_by_constraint);
    const std::string what = "seed " + std::to_string(seed);
    const auto check = [&](const std::vector<TheoryLit>& refuted, qrx::proof::Proof* proof,
                           const std::string& which) {
      if (proof == nullptr) return;
      const IntegerParts parts = integer_parts(proof);
      if (parts.bare) {
        ++bare;
        return;
      }
      // An integer refutation is split several times.
      for (int k = parts.integer ? 6 : 1; k > 0; --k) {
        ++(parts.integer ? integer : rational);
        const qrx_test::CraigSplit s(refuted, rng);
        const auto interpolant = [&](TC& c, Interpolator::Mode mode) {
          if (mode == configured) return r.la->get_theory_interpolant(&c, proof);
          Interpolator itp(&r.tm, r.la->la_solver, &mapper, mode, use_floor);
          return itp.get_interpolant(&c, proof);
        };
        const int before = checks;
        std::string fault;
        try {
          fault = qrx_test::craig_fault_in_modes(r.tm, z3, &r.engine, s, interpolant, &checks);
        } catch (const qrx::Exception& e) {
          fault = "error: " + e.get_message();
        }
        if (!fault.empty() && only != nullptr) {
          Interpolator itp(&r.tm, r.la->la_solver, &mapper, Interpolator::Mode(0), use_floor);
          if (auto* lp = dynamic_cast<qrx::la::LaProof*>(proof)) itp.debug_dump(lp);
          for (TheoryLit l : refuted)
            std::cout << (l.negated() ? "not " : "") << l.atom()->to_str() << "\n";
        }
        ASSERT_EQ(fault, "") << what << " " << which;
        if (use_floor && parts.integer) floors += checks - before;
      }
    };
    for (std::size_t k = 0; k < rec->conflicts.size(); ++k)
      check(rec->conflicts[k], rec->conflict_proofs[k], "conflict " + std::to_string(k));
    for (std::size_t k = 0; k < rec->explanations.size(); ++k)
      check(rec->explanations[k], rec->explanation_proofs[k], "explanation " + std::to_string(k));
    for (std::size_t k = 0; k < rec->lemma_proofs.size(); ++k)
      check(rec->lemma_refuted[k], rec->lemma_proofs[k], "lemma " + std::to_string(k));
    if (HasFatalFailure()) return;
  }
  std::cout << integer << " integer and " << rational << " rational splits, " << bare
            << " bare records, " << checks << " checks (" << floors
            << " of integer splits with floor terms allowed)\n";
  EXPECT_GE(integer, 1000);
  EXPECT_GT(floors, 300);
}

} // namespace
