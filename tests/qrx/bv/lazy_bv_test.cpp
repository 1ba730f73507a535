// The bit-vector theory solver in lazy mode: random CNFs against z3 in
// every bit-blast mode with the conflicts and their proofs checked by z3;
// the atom map; assumptions, checks and conflicts; interface equalities;
// proofs; models and statistics.
#include "qrx/bv/bv_engine_rig.h"
#include "qrx/bv/lazy/AtomMap.h"
#include "qrx/error_text.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::bv::BvLit;
using qrx_test::BvRig;
using qrx_test::Lazy;
using qrx_test::ReasonEq;

TEST(LazyBv, RandomCnfsAgreeWithZ3ConflictsAndProofsAreValid) {
  qrx_test::CnfRun run;
  qrx_test::random_cnf_differential(false, 5400, run);
  EXPECT_GT(run.conflicts, 1500);
  EXPECT_GT(run.proofs, 500);
}

} // namespace

namespace {

using qrx::bv::lazy::AtomMap;

// Atoms of a map, by name, for the cases below.
struct MapAtoms {
  qrx::TermManager tm;
  const Term_* atom(const std::string& name) {
    return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
  }
};

// The map forgets by backtrack point what was recorded above the mark,
// keeps the first literal of an atom, and ignores removals of unknown
// atoms.
TEST(LazyAtomMap, MarksFirstLiteralsAndRemovals) {
  MapAtoms t;
  const Term_* a = t.atom("a");
  const Term_* b = t.atom("b");
  const Term_* c = t.atom("c");
  const Term_* k = t.atom("k");
  AtomMap m;
  m.add_atom(a, 3 + 2);
  m.add_atom(k, 1);
  EXPECT_EQ(m.max_var, 3) << "a constant literal leaves the mark";
  EXPECT_EQ(m.var_atoms.at(-1), k);
  testing::internal::CaptureStdout();
  m.add_atom(a, 3 + 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the same literal again is silent";
  testing::internal::CaptureStdout();
  m.add_atom(a, -(3 + 2));
  EXPECT_NE(
      testing::internal::GetCapturedStdout().find(": already seen with a different clausification"),
      std::string::npos);
  EXPECT_EQ(m.atom_lits.at(a), 3 + 2) << "the first literal stays";

  m.push_backtrack_point();
  m.add_atom(b, 5 + 2);
  m.add_atom(c, -(7 + 2));
  EXPECT_EQ(m.max_var, 7);
  m.remove_atom(t.atom("unknown"));
  EXPECT_EQ(m.atom_lits.size(), 4u);
  m.pop_backtrack_point();
  EXPECT_FALSE(m.has(b));
  EXPECT_FALSE(m.has(c));
  EXPECT_TRUE(m.has(a));
  EXPECT_TRUE(m.has(k)) << "constants stay";
  EXPECT_EQ(m.max_var, 3);
  EXPECT_EQ(m.var_atoms.size(), 2u);

  // A mark of 0 keeps an atom on variable 0, not one on variable 1.
  AtomMap z;
  z.push_backtrack_point();
  z.add_atom(a, -(0 + 2));
  z.add_atom(b, 1 + 2);
  z.pop_backtrack_point();
  EXPECT_TRUE(z.has(a));
  EXPECT_FALSE(z.has(b));
  z.remove_atom(a);
  EXPECT_TRUE(z.atom_lits.empty());
  EXPECT_TRUE(z.var_atoms.empty());
}

// The conflict of a check is the set of assumed literals the inner solver
// blames, as they were assumed; an atom constantly false under its
// assumed polarity is a conflict alone, found without a search.
TEST(LazyBv, ChecksAndConflicts) {
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    BvRig rig(BvRig::Options{mode, false, false, true});
    Lazy& bv = rig.lazy();
    auto searches = [&] { return bv.inner_solver()->get_stats().checks; };
    EXPECT_TRUE(bv.check(false)) << "nothing told";
    const Term_* x = rig.var("x", 4);
    const Term_* y = rig.var("y", 4);
    const Term_* lt = rig.tm.make_bv_ult(x, y);
    const Term_* gt = rig.tm.make_bv_ult(y, x);
    const Term_* eq = rig.tm.make_equal(x, y);
    const Term_* never = rig.tm.make_bv_ult(x, x);
    for (const Term_* a : {lt, gt, eq, never})
      EXPECT_EQ(bv.tell_atom(a), std::make_pair(true, true));
    const Term_* p = rig.tm.make_constant(rig.tm.make_symbol("p", rig.tm.get_bool_type()));
    EXPECT_EQ(bv.tell_atom(p), std::make_pair(false, false)) << "not a bit-vector atom";
    EXPECT_FALSE(bv.has_lemmas());

    bv.new_decision_level();
    bv.assume(TheoryLit(lt, false));
    bv.assume(TheoryLit(eq, true));
    const auto before = searches();
    EXPECT_TRUE(bv.check(true)) << "approximate checks do not search";
    EXPECT_EQ(searches(), before);
    EXPECT_TRUE(bv.check(false));
    EXPECT_EQ(searches(), before + 1);
    bv.new_decision_level();
    bv.assume(TheoryLit(gt, false));
    EXPECT_FALSE(bv.check(false));
    std::vector<TheoryLit> out{TheoryLit(p, false)};
    bv.get_conflict(out);
    std::vector<TheoryLit> want{TheoryLit(lt, false), TheoryLit(gt, false)};
    EXPECT_EQ(qrx_test::lit_set(out), qrx_test::lit_set(want));
    EXPECT_EQ(bv.get_conflict_proof(), nullptr) << "proofs are off";

    // Back to level 1: consistent again. Then an atom that can never hold.
    bv.cancel_until(1);
    EXPECT_TRUE(bv.check(false));
    bv.assume(TheoryLit(never, false));
    const auto searched = searches();
    EXPECT_FALSE(bv.check(false));
    EXPECT_EQ(searches(), searched);
    bv.get_conflict(out);
    EXPECT_EQ(out, std::vector<TheoryLit>{TheoryLit(never, false)});
    bv.cancel_until(0);
    EXPECT_TRUE(bv.check(false));
    bv.assume(TheoryLit(never, true));
    EXPECT_TRUE(bv.check(false)) << "its negation always holds";
  }
}

// Two atoms whose circuits end in the same literal get a variable each,
// tied together; retold atoms stay until retracted as often as told.
TEST(LazyBv, SharedOutputsAndRetoldAtoms) {
  // The AIG clausifier shares structure: x <=u y is the negation of y <u x.
  BvRig rig(BvRig::Options{1, false, false, true});
  Lazy& bv = rig.lazy();
  const Term_* x = rig.var("x", 3);
  const Term_* y = rig.var("y", 3);
  const Term_* le = rig.tm.make_bv_ule(x, y);
  const Term_* gt = rig.tm.make_bv_ult(y, x);
  bv.tell_atom(gt);
  bv.tell_atom(le);
  const BvLit lg = bv.atoms().atom_lits.at(gt);
  const BvLit ll = bv.atoms().atom_lits.at(le);
  EXPECT_NE(std::abs(lg), std::abs(ll));
  EXPECT_EQ(bv.atoms().var_atoms.at(std::abs(lg) - 2), gt);
  EXPECT_EQ(bv.atoms().var_atoms.at(std::abs(ll) - 2), le);
  // Tied: both true, or both false, is a conflict of the two.
  for (bool neg : {false, true}) {
    bv.new_decision_level();
    bv.assume(TheoryLit(gt, neg));
    bv.assume(TheoryLit(le, neg));
    EXPECT_FALSE(bv.check(false));
    std::vector<TheoryLit> out;
    bv.get_conflict(out);
    EXPECT_EQ(out.size(), 2u);
    bv.cancel_until(0);
  }

  bv.tell_atom(le);
  bv.retract_atom(le);
  EXPECT_TRUE(bv.atoms().has(le)) << "told twice, retracted once";
  bv.retract_atom(le);
  EXPECT_FALSE(bv.atoms().has(le));
  EXPECT_TRUE(bv.atoms().has(gt));
}

// Equalities of other theories: ignored until a bit-vector interface term
// was notified; then assumed as interface-equality atoms of the inner
// solver, replaced in conflicts by their reasons. With delayed
// equalities, a conflict of the plain literals alone is found first.
TEST(LazyBv, InterfaceEqualitiesInConflicts) {
  for (bool delay : {true, false})
    for (bool proofs : {false, true}) {
      SCOPED_TRACE(std::string(delay ? "delayed" : "direct") + (proofs ? ", proofs" : ""));
      BvRig rig(BvRig::Options{1, false, proofs, delay});
      Lazy& bv = rig.lazy();
      const Term_* x = rig.var("x", 4);
      const Term_* y = rig.var("y", 4);
      const Term_* z = rig.var("z", 4);
      const TheoryLit why(rig.tm.make_constant(rig.tm.make_symbol("b", rig.tm.get_bool_type())),
                          false);
      const Term_* lt = rig.tm.make_bv_ult(x, y);
      const Term_* zz = rig.tm.make_bv_ult(z, rig.tm.make_bv_number(0, 4));
      bv.tell_atom(lt);
      bv.tell_atom(zz);
      ReasonEq eq(x, y, why);
      bv.new_decision_level();
      EXPECT_TRUE(bv.assume(&eq));
      EXPECT_FALSE(bv.atoms().has(qrx::make_interface_equality(&rig.tm, x, y)))
          << "no interface term yet";

      bv.notify_interface_term(x);
      bv.notify_interface_term(y);
      const Term_* ie = qrx::make_interface_equality(&rig.tm, x, y);
      EXPECT_TRUE(bv.assume(&eq));
      EXPECT_TRUE(bv.atoms().has(ie));
      EXPECT_TRUE(bv.check(false));
      bv.new_decision_level();
      bv.assume(TheoryLit(lt, false));
      EXPECT_FALSE(bv.check(false));
      std::vector<TheoryLit> out;
      bv.get_conflict(out);
      std::vector<TheoryLit> want{TheoryLit(lt, false), why};
      EXPECT_EQ(qrx_test::lit_set(out), qrx_test::lit_set(want))
          << "the equality's reason stands for it";
      qrx::proof::Proof* p = bv.get_conflict_proof();
      EXPECT_EQ(p != nullptr, proofs);
      if (p != nullptr) {
        auto* chain = dynamic_cast<qrx::proof::TheoryCombinationChain*>(p);
        ASSERT_NE(chain, nullptr);
        ASSERT_EQ(chain->theory_proof->solver, &bv);
        auto* first = dynamic_cast<qrx::bv::lazy::BvProof*>(chain->theory_proof->proof);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->literals.size(), 2u);
        EXPECT_EQ(chain->links.size(), 1u);
        qrx::proof::release(p);
      }

      // A conflict of the plain literals alone: with delayed equalities no
      // interface equality takes part.
      bv.cancel_until(1);
      bv.new_decision_level();
      bv.assume(TheoryLit(zz, false));
      EXPECT_FALSE(bv.check(false));
      bv.get_conflict(out);
      EXPECT_EQ(out, std::vector<TheoryLit>{TheoryLit(zz, false)});
      p = bv.get_conflict_proof();
      if (p != nullptr) {
        auto* alone = dynamic_cast<qrx::bv::lazy::BvProof*>(p);
        ASSERT_NE(alone, nullptr) << "no equality, no chain";
        EXPECT_EQ(alone->literals, std::vector<TheoryLit>{TheoryLit(zz, false)});
        qrx::proof::release(p);
      }

      // An equality whose sides differ in a bit for sure: a conflict of
      // its reason, at once.
      bv.cancel_until(0);
      const Term_* nx = rig.tm.make_bv_not(x);
      ReasonEq impossible(x, nx, why);
      EXPECT_FALSE(bv.assume(&impossible));
      EXPECT_FALSE(bv.check(true));
      bv.get_conflict(out);
      EXPECT_EQ(out, std::vector<TheoryLit>{why});
      qrx::proof::release(bv.get_conflict_proof());
      EXPECT_TRUE(bv.check(true));

      // The interface-equality atom assumed false by the main solver
      // against the same equality from another theory: only the positive
      // literal stands for the equality's reason.
      bv.new_decision_level();
      EXPECT_TRUE(bv.assume(&eq));
      bv.assume(TheoryLit(ie, true));
      EXPECT_FALSE(bv.check(false));
      bv.get_conflict(out);
      want = {TheoryLit(ie, true), why};
      EXPECT_EQ(qrx_test::lit_set(out), qrx_test::lit_set(want));
      qrx::proof::release(bv.get_conflict_proof());
    }
}

// An equality that can no longer explain itself cannot make a conflict:
// an empty one would refute everything. Both engines refuse.
TEST(BvEngines, ImpossibleEqualityWithoutReasonIsAnError) {
  for (bool eager : {true, false}) {
    SCOPED_TRACE(eager ? "eager" : "lazy");
    BvRig rig(BvRig::Options{1, eager, false, true});
    const Term_* x = rig.var("x", 4);
    rig.bv->notify_interface_term(x);
    qrx::TheoryEq silent(x, rig.tm.make_bv_not(x));
    EXPECT_FALSE(rig.bv->assume(&silent));
    std::vector<TheoryLit> out;
    EXPECT_NE(qrx_test::message_of([&] { rig.bv->get_conflict(out); }).find("can't explain"),
              std::string::npos);
    EXPECT_TRUE(rig.bv->check(false)) << "the pending conflict is dropped";
  }
}

} // namespace

namespace {

// Conflict proofs export as the rule "bv-conflict" over the conflict's
// literals, once per proof; a refutation of the engine shows them.
TEST(LazyBv, ConflictProofsExportAsBvConflict) {
  BvRig rig(BvRig::Options{1, false, true, true});
  const Term_* x = rig.var("x", 4);
  const Term_* y = rig.var("y", 4);
  const Term_* lt = rig.tm.make_bv_ult(x, y);
  const Term_* le = rig.tm.make_bv_ule(y, x);
  // x <u y and y <=u x cannot both hold.
  std::vector<int> both{qrx::dpll::mk_lit(rig.atom_var(lt), false)};
  rig.engine.add_clause_inplace(both, false, false);
  both = {qrx::dpll::mk_lit(rig.atom_var(le), false)};
  rig.engine.add_clause_inplace(both, false, false);
  ASSERT_FALSE(rig.engine.solve());
  // The proofs asked about directly below outlive the manager that caches
  // (and at its end releases) them.
  qrx::bv::lazy::BvProof p({TheoryLit(lt, true), TheoryLit(le, false)});
  qrx::bv::lazy::BvProof none({});
  qrx::ProofManager pm(&rig.tm, &rig.engine, &rig.manager, rig.engine.get_unsat_proof());
  std::vector<const qrx::ExternalProof*> stack{pm.get()}, found;
  while (!stack.empty()) {
    const qrx::ExternalProof* e = stack.back();
    stack.pop_back();
    if (e == nullptr || e->is_term()) continue;
    if (std::string(e->get_name()) == "bv-conflict") found.push_back(e);
    for (std::size_t i = 0; i < e->get_arity(); ++i)
      stack.push_back(e->get_child(i));
  }
  ASSERT_EQ(found.size(), 1u);
  std::vector<const Term_*> kids;
  for (std::size_t i = 0; i < found[0]->get_arity(); ++i)
    kids.push_back(found[0]->get_child(i)->get_term());
  std::sort(kids.begin(), kids.end());
  std::vector<const Term_*> want{lt, le};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(kids, want);

  // Directly: negated literals become negated atoms; asked twice, the same
  // record.
  qrx::ExternalProof* e = rig.lazy().get_external_proof(&pm, &p);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->get_name(), "bv-conflict");
  ASSERT_EQ(e->get_arity(), 2u);
  EXPECT_EQ(e->get_child(0)->get_term(), rig.tm.make_not(lt));
  EXPECT_EQ(e->get_child(1)->get_term(), le);
  EXPECT_EQ(rig.lazy().get_external_proof(&pm, &p), e);
  EXPECT_EQ(rig.lazy().get_external_proof(&pm, &none)->get_arity(), 0u);
}

// The floating-point solver's operations: atoms that hold for good,
// connectives as atoms, and the bit-sharing callbacks it may not use.
TEST(LazyBv, UnlabelledAtomsConnectivesAndRefusedSharing) {
  BvRig rig(BvRig::Options{2, false, false, true});
  Lazy& bv = rig.lazy();
  const Term_* x = rig.var("x", 4);
  const Term_* y = rig.var("y", 4);
  const Term_* lt = rig.tm.make_bv_ult(x, y);
  const Term_* conj = rig.tm.make_and(lt, rig.tm.make_bv_ult(y, x));
  EXPECT_FALSE(bv.tell_atom(conj).second);
  EXPECT_TRUE(bv.is_alien(conj));
  bv.set_handle_boolean_connectives(true);
  EXPECT_TRUE(bv.tell_atom(conj).second);
  EXPECT_FALSE(bv.is_alien(conj));

  bv.tell_unlabeled_atom(TheoryLit(lt, false));
  bv.new_decision_level();
  bv.assume(TheoryLit(conj, false));
  EXPECT_FALSE(bv.check(false)) << "y <u x against x <u y for good";
  std::vector<TheoryLit> out;
  bv.get_conflict(out);
  EXPECT_EQ(out, std::vector<TheoryLit>{TheoryLit(conj, false)});
  bv.cancel_until(0);
  EXPECT_TRUE(bv.check(false));
  // An atom that is constantly false, told for good: the empty clause.
  bv.tell_unlabeled_atom(TheoryLit(rig.tm.make_bv_ult(x, x), false));
  EXPECT_FALSE(bv.inner_solver()->solve());

  for (const auto& call : std::vector<std::function<void()>>{
           [&] { bv.fp_bv_comb_notify_tell(x); }, [&] { bv.fp_bv_comb_notify_retract(x); },
           [&] {
             std::vector<BvLit> bits;
             bv.fp_bv_comb_get_bits(x, bits);
           }})
    EXPECT_EQ(qrx_test::message_of(call), "unsupported");
}

// Model values come from the inner solver's last satisfiable solve; terms
// without bits are rebuilt from their arguments, where constants and
// term if-then-else without bits count as 0. The statistics are the six
// figures of the inner solver, in order, before any solve too.
TEST(LazyBv, ModelValuesAndStatistics) {
  BvRig rig(BvRig::Options{0, false, false, true});
  Lazy& bv = rig.lazy();
  std::vector<std::string> names;
  for (const auto& [name, value] : bv.get_stats())
    names.push_back(name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"num sat vars", "num sat clauses", "dpll restarts",
                                      "dpll decisions", "dpll propagations", "dpll conflicts"}));
  EXPECT_EQ(bv.get_stats()[2].second, "0");

  const Term_* x = rig.var("x", 4);
  const Term_* y = rig.var("y", 4);
  const Term_* five = rig.tm.make_bv_number(5, 4);
  const Term_* eq = rig.tm.make_equal(x, five);
  bv.tell_atom(eq);
  bv.new_decision_level();
  bv.assume(TheoryLit(eq, false));
  ASSERT_TRUE(bv.check(false));
  EXPECT_EQ(bv.get_model_value(x), five);
  EXPECT_EQ(bv.get_model_value(y), nullptr) << "never bit-blasted";
  EXPECT_EQ(bv.get_model_value(rig.tm.make_bv_add(x, y)), five) << "y counts as 0";
  const Term_* b = rig.tm.make_constant(rig.tm.make_symbol("b", rig.tm.get_bool_type()));
  const Term_* ite = rig.tm.make_term_ite(b, x, five);
  EXPECT_EQ(bv.get_model_value(rig.tm.make_bv_add(x, ite)), five) << "the ite counts as 0";
  EXPECT_EQ(bv.get_model_value(five), five);
  EXPECT_EQ(bv.get_model_value(b), nullptr) << "not a bit-vector";
  EXPECT_EQ(bv.equal_in_model3(x, five), 0);
  EXPECT_EQ(bv.equal_in_model3(x, rig.tm.make_bv_number(4, 4)), 1);
  EXPECT_EQ(bv.equal_in_model3(x, y), 2);
  EXPECT_NE(bv.get_stats()[0].second, "0");
  EXPECT_NE(bv.get_stats()[1].second, "0");
}

} // namespace

namespace {

// Log lines go to the engine's section and start with its prefix; the
// inner solver writes into the same section without a prefix of its own.
TEST(LazyBv, LogLinesCarryTheEnginePrefix) {
  for (const char* prefix : {"BV", "FP"}) {
    SCOPED_TRACE(prefix);
    BvRig rig(BvRig::Options{1, false, false, true});
    Lazy& bv = rig.lazy();
    qrx::Logger log;
    std::ostringstream text;
    log.out = &text;
    log.verbosity = 4;
    log.enable_section(prefix);
    if (std::string(prefix) == "BV")
      bv.set_logger(&log);
    else
      bv.set_logger(&log, prefix);
    const Term_* x = rig.var("x", 4);
    const Term_* atom = rig.tm.make_bv_ult(x, rig.tm.make_bv_number(3, 4));
    bv.tell_atom(atom);
    bv.new_decision_level();
    bv.assume(TheoryLit(atom, false));
    EXPECT_TRUE(bv.check(false));
    const std::string out = text.str();
    EXPECT_NE(out.find(std::string(prefix) + " - tell_atom: "), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(prefix) + " - Checking theory, approximation:"),
              std::string::npos)
        << out;
    const std::size_t search = out.find("searching (vars: ");
    ASSERT_NE(search, std::string::npos) << out;
    EXPECT_TRUE(search == 0 || out[search - 1] == '\n') << "no message prefix: " << out;
  }
}

} // namespace
