// Interpolants of lazy bit-vector conflicts. The front end: the mode of
// each option value, the split over mixed equalities and its refusals,
// the partition's refusal. Every technique on random unsatisfiable A/B
// splits at widths 4 to 16, judged by z3: A implies I, I contradicts B,
// I names shared symbols only; the bit level always answers. Through the
// environment with the lazy engine. The debug dumps, read by z3.
#include "qrx/bv/bv_random_terms.h"
#include "qrx/bv/lazy/Interpolator.h"
#include "qrx/bv/lazy/LiaInterpolator.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/env/BvLiaSolvers.h"
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"
#include "qrx/error_text.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Symbol;
using qrx::Term_;
using qrx::TermManager;
using qrx::TheoryLit;
using qrx::bv::lazy::BvProof;
using qrx::bv::lazy::Interpolator;
using TC = qrx::itp::TheoryAtomClassifier;

// The uninterpreted constants under t.
std::set<const Symbol*> symbols_of(TermManager& tm, const Term_* t) {
  // Walks the term with an explicit stack. Terms are shared nodes, so the seen set keeps a subterm
  // used many times from being expanded more than once.
  std::set<const Symbol*> out;
  std::set<const Term_*> seen;
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) continue;
    if (tm.is_constant(u->get_symbol())) out.insert(u->get_symbol());
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      todo.push_back(u->get_child(i));
  }
  return out;
}

// A conflict whose literals are registered on their side.
struct Rig {
  // Members are built in this order: the engine takes pointers to config and tm, and z3 refers to
  // tm, so both must stay declared ahead of them.
  qrx::Configuration config;
  TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier ac;
  std::unique_ptr<TC> tc;
  qrx::bv::lazy::AtomMap atoms;
  std::vector<TheoryLit> lits;
  // The same literals as lits, but as formulas with the negation applied, ready to be conjoined
  // for z3. lits keeps atom and sign apart, as BvProof takes them.
  std::vector<const Term_*> a_side, b_side;
  Z3Terms z3{tm};

  Rig() {
    ac.engine = &engine;
    tc = std::make_unique<TC>(&ac);
  }
  // A new empty conflict in the same manager.
  void clear() {
    // The old classifier goes, and with it the sides of the previous conflict's atoms. The
    // manager, engine, atom map and solvers stay, so later conflicts need variable names of their
    // own.
    tc = std::make_unique<TC>(&ac);
    lits.clear();
    a_side.clear();
    b_side.clear();
  }
  const Term_* var(const std::string& name, unsigned long w) {
    return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w)));
  }
  const Term_* num(long v, unsigned long w) { return tm.make_bv_number(qrx::QNumber(v), w); }
  void add(const Term_* atom, bool negated, bool to_b) {
    // The second argument of TheoryLit is true for a negated atom. The classifier below is given
    // the bare atom, whatever the sign.
    lits.emplace_back(atom, negated);
    (to_b ? b_side : a_side).push_back(negated ? tm.make_not(atom) : atom);
    if (to_b)
      tc->add_B_atom(atom);
    else
      tc->add_A_atom(atom);
  }
  const Term_* conj(const std::vector<const Term_*>& fs) {
    // Starting from true makes the conjunction of an empty side true.
    const Term_* r = tm.get_true_term();
    for (const Term_* f : fs)
      r = tm.make_and(r, f);
    return r;
  }
  // "" when i is an interpolant of the A and B literals.
  std::string craig(const Term_* i) {
    const Term_* a = conj(a_side);
    const Term_* b = conj(b_side);
    if (z3.check(tm.make_and(a, tm.make_not(i))) != Z3_L_FALSE) return "A does not imply I";
    if (z3.check(tm.make_and(i, b)) != Z3_L_FALSE) return "I is consistent with B";
    // The shared symbols are worked out from the literals themselves, not asked of the classifier,
    // so a wrong classification can't hide a wrong interpolant.
    const std::set<const Symbol*> in_a = symbols_of(tm, a), in_b = symbols_of(tm, b);
    for (const Symbol* s : symbols_of(tm, i))
      if (in_a.count(s) == 0 || in_b.count(s) == 0) return "I names " + s->get_name();
    return "";
  }
  // Owned here and lent as a raw pointer to the interpolators below, which are locals and so end
  // before the rig does.
  std::unique_ptr<qrx::bv::lazy::LiaSolverSource> lia_solvers = qrx::make_bv_lia_solvers();
  const Term_* interpolate(Interpolator::Mode mode) {
    // Each call has a new Interpolator, but the atom map is the rig's, so successive modes and
    // conflicts work over the same map.
    Interpolator itp(&tm, &atoms, mode, false);
    itp.set_lia_solvers(lia_solvers.get());
    BvProof proof(lits);
    return itp.get_interpolant(tc.get(), &proof);
  }
  // The LA(Z) technique alone: null or an interpolant.
  const Term_* lia_interpolant() {
    qrx::bv::lazy::LiaInterpolator lia(&tm);
    lia.set_solvers(lia_solvers.get());
    BvProof proof(lits);
    // The solvers are set before init, and init hands over the partition and the conflict that
    // get_interpolant then works on.
    lia.init(tc.get(), &proof);
    return lia.get_interpolant();
  }
};

// Pins the number of each mode. Options 0 and 3 enable the same two techniques, so only the
// comparison of the mode itself tells them apart; -1 and 5 lie outside the range and give the mode
// of option 0.
TEST(BvInterpolationFrontEnd, ModesOfTheOption) {
  struct Case {
    int option;
    Interpolator::Mode mode;
    bool lia, eq;
  };
  const Case cases[] = {
      {0, Interpolator::EQ_LIA_BIT, true, true}, {1, Interpolator::LIA_BIT, true, false},
      {2, Interpolator::BIT, false, false},      {3, Interpolator::LIA_EQ_BIT, true, true},
      {4, Interpolator::EQ_BIT, false, true},    {-1, Interpolator::EQ_LIA_BIT, true, true},
      {5, Interpolator::EQ_LIA_BIT, true, true},
  };
  TermManager tm;
  qrx::bv::lazy::AtomMap atoms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(Interpolator::mode_of_option(c.option), c.mode);
    Interpolator itp(&tm, &atoms, Interpolator::mode_of_option(c.option), false);
    EXPECT_EQ(itp.has_lia(), c.lia);
    EXPECT_EQ(itp.has_eq_subst(), c.eq);
  }
}

TEST(BvInterpolationFrontEnd, SplitOverMixedEqualities) {
  Rig r;
  const Term_ *x = r.var("x", 8), *y = r.var("y", 8), *c = r.var("c", 8), *z = r.var("z", 8);
  const Term_* xy = qrx::make_interface_equality(&r.tm, x, y);
  const Term_* xz = r.tm.make_bv_ult(x, z);
  // Registered directly on tc and not through add, since the proofs below are written by hand. x
  // and z occur only in A, y only in B, and c in both, so x = y is mixed and c can stand between
  // its sides.
  r.tc->add_A_atom(xz);
  r.tc->add_A_atom(r.tm.make_equal(x, c));
  r.tc->add_B_atom(r.tm.make_equal(y, c));
  qrx::itp::EqItpMap map(&r.tm);
  Interpolator itp(&r.tm, &r.atoms, Interpolator::BIT, false);
  {
    // Without entries the literals come back as they were.
    BvProof p({TheoryLit(xz, true)});
    qrx::proof::Proof* split = itp.split_mixed_proof(r.tc.get(), &p, map);
    auto* q = dynamic_cast<BvProof*>(split);
    ASSERT_NE(q, nullptr);
    // The caller gets one reference even when nothing was split, hence the release below.
    EXPECT_EQ(split->refcount, 1);
    EXPECT_TRUE(q->literals == p.literals);
    qrx::proof::release(split);
  }
  // The entry gives the two sides of the mixed equality and the shared term between them: x = y
  // follows from x = c and y = c.
  map.entries[xy] = {x, y, c};
  {
    BvProof p({TheoryLit(xz, true), TheoryLit(xy, false)});
    qrx::proof::Proof* split = itp.split_mixed_proof(r.tc.get(), &p, map);
    // The comparison is ordered: x < z keeps its place, and x = y gives way to its A half x = c
    // followed by its B half y = c.
    const std::vector<TheoryLit> want{TheoryLit(xz, true),
                                      TheoryLit(qrx::make_interface_equality(&r.tm, x, c), false),
                                      TheoryLit(qrx::make_interface_equality(&r.tm, y, c), false)};
    EXPECT_TRUE(dynamic_cast<BvProof*>(split)->literals == want);
    qrx::proof::release(split);
  }
  // A negated equality has no such split: x != y only yields x != c or y != c, which is a
  // disjunction, while a conflict is a conjunction of literals.
  BvProof negated({TheoryLit(xz, false), TheoryLit(xy, true)});
  EXPECT_EQ(message_of([&] { itp.split_mixed_proof(r.tc.get(), &negated, map); }),
            "can't handle negated AB-mixed equality");
  // x < w mixes the A-local x with the B-local w.
  const Term_* w = r.var("w", 8);
  // Makes w known to B alone. The literal below is no equality with an entry in the map, so there
  // is no shared term to split it over.
  r.tc->add_B_atom(r.tm.make_equal(w, y));
  BvProof mixed({TheoryLit(r.tm.make_bv_ult(x, w), false)});
  EXPECT_EQ(message_of([&] { itp.split_mixed_proof(r.tc.get(), &mixed, map); }),
            "splitting of AB-mixed terms not supported");
}

TEST(BvInterpolationFrontEnd, EveryTechniqueRefusesALiteralOfNeitherPart) {
  // The numbers are cast straight to Mode, without mode_of_option, so a mode numbered outside 0 to
  // 4 would not be covered here.
  for (int m = 0; m <= 4; ++m) {
    SCOPED_TRACE(m);
    Rig r;
    const Term_ *x = r.var("x", 4), *y = r.var("y", 4), *z = r.var("z", 4);
    r.add(r.tm.make_equal(x, y), false, false);
    // Not a literal of the conflict: it only registers z as a symbol of B and makes y shared.
    r.tc->add_B_atom(r.tm.make_equal(z, y));
    // Over an A-local and a B-local symbol, and registered on neither side.
    const Term_* mixed = r.tm.make_bv_ult(x, z);
    // Bypasses add, so the classifier never hears of this atom. The true flag is why the message
    // shows it under a not.
    r.lits.emplace_back(mixed, true);
    EXPECT_EQ(message_of([&] { r.interpolate(static_cast<Interpolator::Mode>(m)); }),
              "Bad classification for lit (not " + mixed->to_str() + "): UNKNOWN");
  }
}

// With every literal in A, B is the empty conjunction true, so the interpolant must be equivalent
// to false. With every literal in B, A is true and implies only a valid I, so it must be
// equivalent to true.
TEST(BvInterpolationBitLevel, OneSidedAndConstantConflicts) {
  struct Case {
    const char* name;
    bool a_side_only;   // every literal in A (else every literal in B)
    bool constant_atom; // a literal whose atom blasts to a constant
  };
  for (const Case& c : {Case{"all A", true, false}, Case{"all B", false, false},
                        Case{"constant A", true, true}, Case{"constant B", false, true}}) {
    SCOPED_TRACE(c.name);
    Rig r;
    const Term_ *x = r.var("x", 6), *y = r.var("y", 6);
    const bool to_b = !c.a_side_only;
    if (c.constant_atom) {
      // x < x is false for every x, so this one literal is a conflict by itself.
      r.add(r.tm.make_bv_ult(x, x), false, to_b);
    } else {
      // Unsatisfiable together: x < y rules out x = 63, so x + 1 does not wrap at 6 bits, and y <
      // x + 1 then means y <= x. With x = 5, y would have to be at least 6 and below 6.
      r.add(r.tm.make_bv_ult(x, y), false, to_b);
      r.add(r.tm.make_bv_ult(y, r.tm.make_bv_add(x, r.num(1, 6))), false, to_b);
    }
    const Term_* i = r.interpolate(Interpolator::BIT);
    // Compared up to equivalence, since the interpolant may be true or false without being written
    // as the constant: z3 must refute the negated iff.
    EXPECT_EQ(r.z3.check(r.tm.make_not(
                  r.tm.make_iff(i, c.a_side_only ? r.tm.get_false_term() : r.tm.get_true_term()))),
              Z3_L_FALSE)
        << i->to_str();
    if (c.constant_atom) {
      // For a constant atom more is asked: the answer must be the constant term itself, compared
      // by pointer.
      EXPECT_EQ(i, c.a_side_only ? r.tm.get_false_term() : r.tm.get_true_term());
    }
  }
}

// Random conflicts: A literals over shared and A-local variables, B
// literals over shared and B-local ones, all of one width from 4 to 16.
struct SplitGenerator : BvTermGenerator {
  using BvTermGenerator::BvTermGenerator;
  void literal(Rig& r, const std::vector<const Term_*>& vars, bool to_b) {
    const Term_* a = atom(r.tm, vars);
    // An atom that the manager folded to a constant is dropped, so a side can end up with fewer
    // literals than asked for, or none.
    if (a == r.tm.get_true_term() || a == r.tm.get_false_term()) return;
    r.add(a, rnd(4) == 0, to_b);
  }
  // Fills r with a split; the caller keeps the unsatisfiable ones.
  void split(Rig& r, int index) {
    // Set before any variable is made, as all of them take this width.
    w = 4 + static_cast<unsigned long>(rnd(13));
    // The manager outlives clear(), so the index keeps names such as s0_12 apart from those of
    // earlier splits, which may have had another width.
    const std::string n = std::to_string(index);
    const std::vector<const Term_*> shared{r.var("s0_" + n, w), r.var("s1_" + n, w)};
    std::vector<const Term_*> a = shared, b = shared;
    a.push_back(r.var("a0_" + n, w));
    a.push_back(r.var("a1_" + n, w));
    b.push_back(r.var("b0_" + n, w));
    b.push_back(r.var("b1_" + n, w));
    const int na = 1 + rnd(3), nb = 1 + rnd(3);
    for (int i = 0; i < na; ++i)
      literal(r, a, false);
    for (int i = 0; i < nb; ++i)
      literal(r, b, true);
  }
};

TEST(BvInterpolationCraig, EveryModeOnRandomSplitsHoldsForZ3) {
  const Interpolator::Mode modes[] = {Interpolator::EQ_LIA_BIT, Interpolator::LIA_EQ_BIT,
                                      Interpolator::EQ_BIT, Interpolator::LIA_BIT,
                                      Interpolator::BIT};
  SplitGenerator gen(7);
  int unsat = 0, tried = 0, lia_answers = 0;
  Rig r;
  // The second bound ends the loop if unsatisfiable splits are too rare; the count after the loop
  // then fails.
  for (; unsat < 1000 && tried < 20000; ++tried) {
    r.clear();
    gen.split(r, tried);
    // An empty side makes the conflict one-sided, a case with its own test above.
    if (r.a_side.empty() || r.b_side.empty()) continue;
    if (r.z3.check(r.tm.make_and(r.conj(r.a_side), r.conj(r.b_side))) != Z3_L_FALSE) continue;
    ++unsat;
    // Each distinct answer is judged once: modes often agree.
    std::set<const Term_*> judged;
    // This technique may give up, so null is no failure here. Its answer goes into judged, and a
    // mode that returns the same term is not checked again.
    if (const Term_* i = r.lia_interpolant()) {
      ++lia_answers;
      judged.insert(i);
      EXPECT_EQ(r.craig(i), "") << "LA(Z) technique, split " << tried << ": " << i->to_str();
    }
    for (Interpolator::Mode m : modes) {
      SCOPED_TRACE("split " + std::to_string(tried) + " width " + std::to_string(gen.w) + " mode " +
                   std::to_string(m));
      const Term_* i = r.interpolate(m);
      // Unlike the LA(Z) technique alone, each mode has to answer on every unsatisfiable split.
      ASSERT_NE(i, nullptr);
      if (judged.insert(i).second) {
        EXPECT_EQ(r.craig(i), "") << i->to_str();
      }
    }
  }
  EXPECT_EQ(unsat, 1000) << "after " << tried << " splits";
  // The LA(Z) technique answers a good share of them.
  EXPECT_GE(lia_answers, 200);
}

// A file that can't be opened reads as empty text.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BvInterpolationDumps, WrittenOnRequestAndReadByZ3) {
  Rig r;
  const Term_ *x = r.var("x", 8), *y = r.var("y", 8), *a = r.var("a", 8), *b = r.var("b", 8);
  // A says y = x + 3 through its local a, and B says y = x through its local b. The two clash
  // modulo 256, and only x and y are shared.
  r.add(r.tm.make_equal(a, r.tm.make_bv_add(x, r.num(3, 8))), false, false);
  r.add(r.tm.make_equal(y, a), false, false);
  r.add(r.tm.make_equal(b, x), false, true);
  r.add(r.tm.make_equal(b, y), false, true);
  const Term_* i = r.interpolate(Interpolator::BIT);
  ASSERT_EQ(r.craig(i), "") << i->to_str();
  char dir_template[] = "/tmp/bvitp_dumps_XXXXXX";
  // mkdtemp writes the unique name over the X's, so the template must be a writable array. A new
  // directory also means that no earlier run's files are in the way.
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  Interpolator itp(&r.tm, &r.atoms, Interpolator::BIT, false);
  BvProof proof(r.lits);
  const std::string query = itp.dump_interpolation_problem(r.tc.get(), &proof, dir);
  const auto [implies, with_b] = itp.dump_interpolation_check(r.tc.get(), &proof, i, dir);
  // 15 is the length of "/a_implies_itp."; the file's number follows it and is left out of the
  // comparison.
  EXPECT_EQ(implies.substr(0, dir.size() + 15), dir + "/a_implies_itp.");
  // z3_answer gives 0 for unsatisfiable and 1 for satisfiable. Both checks of a right interpolant
  // are unsatisfiable.
  EXPECT_EQ(z3_answer(file_text(implies)), 0) << file_text(implies);
  EXPECT_EQ(z3_answer(file_text(with_b)), 0) << file_text(with_b);
  // The query poses A and B in their groups; without its last request
  // (which z3 does not offer) z3 finds them unsatisfiable together.
  std::string text = file_text(query);
  EXPECT_NE(text.find(":interpolation-group .gA))\n"), std::string::npos) << text;
  EXPECT_NE(text.find(":interpolation-group .gB))\n"), std::string::npos) << text;
  const std::size_t last = text.find("(get-interpolant (gA))\n");
  ASSERT_NE(last, std::string::npos) << text;
  // The text is cut just before the request, which keeps the declarations and assertions ahead of
  // it.
  EXPECT_EQ(z3_answer(text.substr(0, last)), 0) << text;
  // A wrong interpolant fails its check.
  const auto [wrong, wrong_b] =
      itp.dump_interpolation_check(r.tc.get(), &proof, r.tm.get_true_term(), dir);
  // True is implied by any A, so the first check still passes. True together with B is just B,
  // which is satisfiable with b = x = y, so the second one answers 1.
  EXPECT_EQ(z3_answer(file_text(wrong)), 0);
  EXPECT_EQ(z3_answer(file_text(wrong_b)), 1);
  // Files are never replaced: the next number's file already exists.
  const std::string next =
      dir + "/itp_query." + std::to_string(std::stoi(query.substr(dir.size() + 11)) + 1) + ".smt";
  // "/itp_query." has 11 characters, so the digits start at dir.size() + 11 and stoi stops at the
  // next dot: after itp_query.4.smt the blocked file is itp_query.5.smt. The temporary stream is
  // closed at the end of this statement, before the dump runs.
  std::ofstream(next) << "keep\n";
  EXPECT_NE(message_of([&] {
              itp.dump_interpolation_problem(r.tc.get(), &proof, dir);
            }).find("cannot create " + next),
            std::string::npos);
  // The refused dump must also leave the existing content untouched.
  EXPECT_EQ(file_text(next), "keep\n");
  // A failed ASSERT above returns before this line, and the dumps then stay in /tmp for
  // inspection.
  std::system(("rm -rf " + dir).c_str());
}

// Changes the caller's configuration in place and returns it, so the tests can pass its address to
// the environment in one expression. The configuration must outlive that environment, which is why
// it is declared first.
qrx::Configuration& lazy_itp_config(qrx::Configuration& c, int mode) {
  c.interpolation = true;
  c.proof_generation = true;
  c.preprocessor.toplevel_propagation = false;
  c.theory.bv.eager = false;
  c.theory.bv.interpolation_mode = mode;
  return c;
}

// Asserts a in one group and b in another; when the environment finds
// them unsatisfiable, judges its interpolant by z3: "" when it is one,
// "sat" when the pair is satisfiable, else what is wrong.
std::string env_craig(qrx::Environment& env, const Term_* a, const Term_* b) {
  TermManager& tm = *env.get_term_manager();
  const int ga = env.new_interpolation_group();
  const int gb = env.new_interpolation_group();
  // Formulas go into the group set last, so each group is selected right before its assertion.
  env.set_interpolation_group(ga);
  env.assert_formula(a);
  env.set_interpolation_group(gb);
  env.assert_formula(b);
  // 0 is unsatisfiable; any other answer is reported as "sat".
  if (env.check() != 0) return "sat";
  // The list names the groups that form A; gb is left out and so plays B.
  const Term_* i = env.get_interpolant({ga});
  if (i == nullptr) return "no interpolant";
  Z3Terms z3(tm);
  if (z3.check(tm.make_and(a, tm.make_not(i))) != Z3_L_FALSE)
    return "A does not imply " + i->to_str();
  if (z3.check(tm.make_and(i, b)) != Z3_L_FALSE) return i->to_str() + " is consistent with B";
  const std::set<const Symbol*> in_a = symbols_of(tm, a), in_b = symbols_of(tm, b);
  for (const Symbol* s : symbols_of(tm, i))
    if (in_a.count(s) == 0 || in_b.count(s) == 0) return s->get_name() + " is not shared";
  return "";
}

TEST(BvInterpolationEnvironment, LazyEngineInterpolatesAnOffByOne) {
  for (int mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    qrx::Configuration config;
    qrx::Environment env(&lazy_itp_config(config, mode), false);
    TermManager& tm = *env.get_term_manager();
    const Term_* x = tm.make_constant(env.declare_function("x", tm.get_bv_type(8)));
    const Term_* y = tm.make_constant(env.declare_function("y", tm.get_bv_type(8)));
    // x = y + 1 against x = y has no solution even at the wrap, where y = 255 gives x = 0. Both
    // symbols are shared, so only the two implications can fail.
    const Term_* a = tm.make_equal(x, tm.make_bv_add(y, tm.make_bv_number(1, 8)));
    EXPECT_EQ(env_craig(env, a, tm.make_equal(x, y)), "");
  }
}

TEST(BvInterpolationEnvironment, RandomPairsHoldForZ3) {
  for (int mode = 0; mode <= 4; ++mode) {
    // The seed moves with the mode, from 31 to 35, and the generator lives across the 30 pairs, so
    // each pair continues its random sequence.
    FormulaGenerator gen(Logic::QF_BV, 31 + static_cast<std::uint64_t>(mode));
    int unsat = 0;
    for (int k = 0; k < 30; ++k) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " pair " + std::to_string(k));
      qrx::Configuration config;
      qrx::Environment env(&lazy_itp_config(config, mode), false);
      TermManager& tm = *env.get_term_manager();
      const RandomFormula fa = gen.next(tm), fb = gen.next(tm);
      // Each side gets a constant of its own.
      auto own = [&](const RandomFormula& f, std::size_t i, const std::string& name) {
        // A formula with too few constants is used unchanged, and the pair then lacks a local
        // symbol on that side.
        if (i >= f.constants.size()) return f.term;
        const Term_* from = f.constants[i];
        // The i-th constant is replaced throughout by a new one of the same type. As a_own occurs
        // only in A and b_own only in B, an interpolant that names either one fails the symbol
        // check.
        return tm.substitute(f.term, {from},
                             {tm.make_constant(tm.make_symbol(name, TermManager::type_of(from)))});
      };
      const std::string verdict = env_craig(env, own(fa, 0, "a_own"), own(fb, 1, "b_own"));
      if (verdict == "sat") continue;
      ++unsat;
      EXPECT_EQ(verdict, "");
    }
    // Satisfiable pairs are skipped above, so this keeps the test from passing with hardly any
    // interpolant judged.
    EXPECT_GE(unsat, 5) << "mode " << mode;
  }
}

} // namespace
} // namespace qrx_test
