// The E-graph and the EUF theory solver: atoms, conflicts with their
// proofs, exact backtracking, deep terms, and the internal-error aborts.
#include "qrx/euf/Egraph.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/euf/euf_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using qrx::TheoryLit;
using qrx::euf::EqCongr;
using qrx::euf::EqHyp;
using qrx::euf::EqNeq;
using qrx::euf::EqNumericNeq;
using qrx::euf::EqProof;
using qrx_test::Vocabulary;

// The initialisers of x and y call var, which needs tm. As the first member, tm is bound before
// they run, and Ints n{tm} has to supply nothing else.
struct Ints {
  qrx::TermManager& tm;
  const qrx::Term_* x = var("x");
  const qrx::Term_* y = var("y");
  const qrx::Term_* var(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_int_type()));
  }
};

TEST(EufSolver, TellAtomAndAlienAnswers) {
  qrx::TermManager tm;
  Vocabulary v(tm, 2, 0);
  Ints n{tm};
  qrx::EufSolverInterface euf(&tm, false);
  const qrx::Term_* a = v.consts[0];
  const qrx::Term_* b = v.consts[1];
  const qrx::Symbol* fi =
      tm.make_symbol("fi", tm.get_function_type({tm.get_int_type()}, tm.get_int_type()));
  const qrx::Term_* sum = tm.make_plus(n.x, n.y);
  struct Atom {
    const qrx::Term_* atom;
    // The first flag is false for an equality of two plain constants, while p(a) and an equality
    // over f(a) give true twice. x <= y gets false twice and still receives a node.
    std::pair<bool, bool> answer;
  } atoms[] = {
      {v.app(v.p, {a}), {true, true}},
      {qrx::make_interface_equality(&tm, v.app(v.f, {a}), b), {true, true}},
      {qrx::make_interface_equality(&tm, a, b), {false, true}},
      {tm.make_leq(n.x, n.y), {false, false}},
  };
  for (const Atom& c : atoms) {
    EXPECT_EQ(euf.tell_atom(c.atom), c.answer) << c.atom->to_str();
    EXPECT_TRUE(euf.egraph().has_node(c.atom)) << c.atom->to_str();
  }
  // The outermost symbol decides, looked at through an equality: fi(x + y) is not alien in spite
  // of its argument, nor is x = fi(y), but x + y = y is.
  struct Alien {
    const qrx::Term_* term;
    bool alien;
  } terms[] = {
      {sum, true},
      {tm.make_term(fi, {sum}), false},
      {a, false},
      {qrx::make_interface_equality(&tm, n.x, tm.make_term(fi, {n.y})), false},
      {qrx::make_interface_equality(&tm, sum, n.y), true},
  };
  for (const Alien& c : terms)
    EXPECT_EQ(euf.is_alien(c.term), c.alien) << c.term->to_str();
}

// a = b with f(a) != f(b): the conflict holds both literals, and its
// proof is an EqNeq over an EqCongr whose argument proof is the EqHyp of
// a = b. x = 1, y = 2, x = y clashes two numerals.
TEST(EufSolver, ConflictsAndTheirProofs) {
  qrx::TermManager tm;
  Vocabulary v(tm, 2, 0);
  Ints n{tm};
  qrx::EufSolverInterface euf(&tm, true);
  const qrx::Term_* a = v.consts[0];
  const qrx::Term_* b = v.consts[1];
  const qrx::Term_* ab = qrx::make_interface_equality(&tm, a, b);
  const qrx::Term_* ff = qrx::make_interface_equality(&tm, v.app(v.f, {a}), v.app(v.f, {b}));
  // Told before the decision level opens, so the atoms are not part of what cancel_until(0) takes
  // back.
  for (const qrx::Term_* t : {ab, ff})
    euf.tell_atom(t);
  euf.new_decision_level();
  euf.assume(TheoryLit(ab, false));
  euf.assume(TheoryLit(ff, true));
  ASSERT_FALSE(euf.check(false));
  std::vector<TheoryLit> conflict;
  euf.get_conflict(conflict);
  // The violated disequality comes first, then the hypothesis that explains f(a) = f(b). True in a
  // TheoryLit marks negation.
  EXPECT_EQ(conflict, (std::vector<TheoryLit>{TheoryLit(ff, true), TheoryLit(ab, false)}));
  // The caller has to release the returned proof. The nodes reached from it below are borrowed and
  // must not be used after release(root).
  auto* root = static_cast<qrx::euf::EqProof*>(euf.get_conflict_proof());
  auto* neq = dynamic_cast<EqNeq*>(root);
  ASSERT_NE(neq, nullptr);
  EXPECT_EQ(neq->atom(), ff);
  auto* congr = dynamic_cast<EqCongr*>(neq->proof());
  ASSERT_NE(congr, nullptr);
  ASSERT_EQ(congr->args.size(), 1u);
  auto* hyp = dynamic_cast<EqHyp*>(congr->args[0]);
  ASSERT_NE(hyp, nullptr);
  EXPECT_EQ(hyp->atom, ab);
  qrx_test::ProofChecker checker(tm, conflict);
  EXPECT_TRUE(checker.refutes(root)) << checker.why;
  qrx::proof::release(root);
  euf.cancel_until(0);
  EXPECT_TRUE(euf.check(false));

  const qrx::Term_* one = tm.make_number(1);
  const qrx::Term_* two = tm.make_number(2);
  const qrx::Term_* x1 = qrx::make_interface_equality(&tm, n.x, one);
  const qrx::Term_* y2 = qrx::make_interface_equality(&tm, n.y, two);
  const qrx::Term_* xy = qrx::make_interface_equality(&tm, n.x, n.y);
  for (const qrx::Term_* t : {x1, y2, xy}) {
    euf.tell_atom(t);
    euf.assume(TheoryLit(t, false));
  }
  // No disequality is asserted here: 1 = x = y = 2 puts two different numerals into one class,
  // which is a conflict by itself and needs all three equalities.
  ASSERT_FALSE(euf.check(true));
  euf.get_conflict(conflict);
  EXPECT_EQ(conflict.size(), 3u);
  auto* clash = dynamic_cast<EqNumericNeq*>(euf.get_conflict_proof());
  ASSERT_NE(clash, nullptr);
  EXPECT_TRUE((clash->left == one && clash->right == two) ||
              (clash->left == two && clash->right == one));
  qrx_test::ProofChecker numeric(tm, conflict);
  EXPECT_TRUE(numeric.refutes(clash)) << numeric.why;
  qrx::proof::release(clash);
}

// Backtracking one checkpoint gives back the same classes, keys,
// congruences, use lists, disequalities and signature table.
TEST(Egraph, BacktrackRestoresTheStateExactly) {
  qrx::TermManager tm;
  Vocabulary v(tm, 4, 1);
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    qrx::euf::Solver g(&tm);
    std::vector<const qrx::Term_*> atoms;
    for (int i = 0; i < 6; ++i) {
      atoms.push_back(v.atom(rng, 3));
      g.tell_atom(atoms.back());
    }
    for (int i = 0; i < 2; ++i)
      g.push_constraint(atoms[i], (rng() & 1) != 0);
    // A round with an inconsistent start is skipped. The check comes before the snapshot, so
    // whatever work it does belongs to the state to be restored.
    if (!g.check()) continue;
    const std::string before = g.debug_text();
    g.push_checkpoint();
    for (int i = 0; i < 6; ++i) {
      // New atoms add nodes above the checkpoint, and the constraints may contradict each other.
      // No check follows, so backtracking also has to restore from an inconsistent state.
      if (rng() % 3 == 0) g.tell_atom(v.atom(rng, 3));
      g.push_constraint(atoms[rng() % atoms.size()], (rng() & 1) != 0);
    }
    g.backtrack(1);
    ASSERT_EQ(g.debug_text(), before) << "round " << round;
  }
}

// f applied 10^6 times to a and to b: told, merged by congruence and
// explained without deep recursion.
TEST(Egraph, MillionFoldApplicationsMergeAndExplain) {
  qrx::TermManager tm;
  Vocabulary v(tm, 2, 0);
  const int n = 1000000;
  const qrx::Term_* fa = v.fn(n, v.consts[0]);
  const qrx::Term_* fb = v.fn(n, v.consts[1]);
  const qrx::Term_* top = qrx::make_interface_equality(&tm, fa, fb);
  const qrx::Term_* ab = qrx::make_interface_equality(&tm, v.consts[0], v.consts[1]);
  qrx::euf::Solver g(&tm);
  g.produce_proofs = true;
  // With both towers in place first, the one merge of a and b has to climb all 10^6 levels: f(a)
  // with f(b), then f(f(a)) with f(f(b)), and so on.
  g.tell_atom(top);
  g.tell_atom(ab);
  g.push_checkpoint();
  g.push_constraint(ab, true);
  // No check() is needed in between, because push_constraint carries out the congruence merges
  // itself.
  EXPECT_EQ(g.get_representative(fa), g.get_representative(fb));
  std::vector<TheoryLit> why;
  qrx::euf::EqProof* p = g.get_congruence_reason(fa, fb, why);
  // Each level rests on the same hypothesis, so the explanation lists a = b once and not a million
  // times.
  EXPECT_EQ(why, std::vector<TheoryLit>{TheoryLit(ab, false)});
  ASSERT_NE(dynamic_cast<EqCongr*>(p), nullptr);
  // The proof can nest as deeply as the terms, so freeing it must do without deep recursion too.
  qrx::proof::release(p);
  g.push_constraint(top, false);
  EXPECT_FALSE(g.check());
  g.backtrack(1);
  EXPECT_NE(g.get_representative(fa), g.get_representative(fb));
}

// With proofs, the hypothesis of an asserted edge outlives a backtrack and
// serves the next assertion of the same edge; retracting the atom drops it.
TEST(Egraph, HypothesesSurviveBacktrackingButNotRetraction) {
  qrx::TermManager tm;
  Vocabulary v(tm, 2, 0);
  const qrx::Term_* a = v.consts[0];
  const qrx::Term_* b = v.consts[1];
  const qrx::Term_* ab = qrx::make_interface_equality(&tm, a, b);
  qrx::euf::Solver g(&tm);
  g.produce_proofs = true;
  g.tell_atom(ab);
  // The hypothesis proving a = b, with one reference for the caller.
  auto hypothesis = [&]() {
    std::vector<TheoryLit> why;
    EqProof* p = g.get_congruence_reason(a, b, why);
    EXPECT_NE(dynamic_cast<EqHyp*>(p), nullptr);
    return p;
  };
  g.push_checkpoint();
  g.push_constraint(ab, true);
  // The reference held here keeps the node alive to the end of the test, so its address and count
  // can still be read after the E-graph lets go of it.
  EqProof* first = hypothesis();
  g.backtrack(1);
  g.push_checkpoint();
  g.push_constraint(ab, true);
  EqProof* again = hypothesis();
  EXPECT_EQ(again, first);
  qrx::proof::release(again);
  g.backtrack(1);
  const std::int32_t kept = first->refcount; // the caller's and the E-graph's
  g.push_constraint(ab, true);
  // Asks for the hypothesis and gives it back at once, a net change of zero, so the drop measured
  // below comes from retract_atom alone.
  qrx::proof::release(hypothesis());
  g.retract_atom(ab);
  EXPECT_EQ(first->refcount, kept - 1);
  EXPECT_FALSE(g.has_node(ab));
  qrx::proof::release(first);
}

// The dump lists the undo stack, one line per record in the order made,
// then every class with its members by ascending term id.
TEST(Egraph, DumpListsUndoStackAndClasses) {
  qrx::TermManager tm;
  Vocabulary v(tm, 3, 0);
  const qrx::Term_* a = v.consts[0];
  const qrx::Term_* b = v.consts[1];
  const qrx::Term_* c = v.consts[2];
  const qrx::Term_* ab = qrx::make_interface_equality(&tm, a, b);
  const qrx::Term_* fafc = qrx::make_interface_equality(&tm, v.fn(1, a), v.fn(1, c));
  const qrx::Term_* fafb = qrx::make_interface_equality(&tm, v.fn(1, a), v.fn(1, b));
  qrx::euf::Solver g(&tm);
  g.tell_atom(ab);
  g.tell_atom(fafc);
  g.tell_atom(fafb);
  g.push_checkpoint();
  // Merges a with b and, by congruence, f(a) with f(b). The next constraint keeps f(a) and f(c)
  // apart, so the stack holds both MERGE and NEQ records.
  g.push_constraint(ab, true);
  g.push_constraint(fafc, false);
  ASSERT_TRUE(g.check());
  testing::internal::CaptureStdout();
  g.debug_dump();
  const std::string text = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
  }
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "BEGIN EUF DUMP");
  EXPECT_EQ(lines[1], "UNDO STACK");
  EXPECT_EQ(lines.back(), "END EUF DUMP");
  // Records in order: the told atoms, the checkpoint, then the merges.
  auto line_of = [&](const std::string& prefix) {
    // Gives the index of the first line with the prefix, or lines.size() if there is none, which
    // the assertion on classes below relies on.
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
  };
  const auto id = [](const qrx::Term_* t) { return std::to_string(t->get_id()); };
  EXPECT_LT(line_of("TELL[" + id(ab) + ":"), line_of("TELL[" + id(fafc) + ":"));
  EXPECT_LT(line_of("TELL[" + id(fafc) + ":"), line_of("CHECKPOINT: --- 0 ---"));
  EXPECT_LT(line_of("CHECKPOINT: --- 0 ---"), line_of("MERGE: "));
  EXPECT_LT(line_of("CHECKPOINT: --- 0 ---"), line_of("NEQ: "));
  // Telling f(a) also registers the symbol f, so its record is older than the checkpoint.
  EXPECT_LT(line_of("SYMBOL["), line_of("CHECKPOINT: --- 0 ---"));
  EXPECT_NE(text.find("]: f\n"), std::string::npos);
  // a and b share a class and so do f(a), f(b); c and f(c) are alone.
  const std::size_t classes = line_of("CONGRUENCE CLASSES:");
  ASSERT_LT(classes, lines.size());
  EXPECT_EQ(lines[classes - 1], "");
  std::map<std::string, std::string> members; // class header -> member line
  // Each class takes three lines: header, members, rule. The bound on i + 2 ends the loop before
  // the closing END line is taken for a header.
  for (std::size_t i = classes + 1; i + 2 < lines.size(); i += 3) {
    EXPECT_EQ(lines[i + 2], "------------");
    members[lines[i]] = lines[i + 1];
  }
  const qrx::Term_* rep_a = g.get_representative(a);
  const qrx::Term_* rep_fa = g.get_representative(v.fn(1, a));
  const auto line = [&](std::vector<const qrx::Term_*> ts) {
    // Ids decide the order, however the caller lists the terms. Each id is followed by a space,
    // the last one too.
    std::sort(ts.begin(), ts.end(),
              [](const qrx::Term_* x, const qrx::Term_* y) { return x->get_id() < y->get_id(); });
    std::string l;
    for (const qrx::Term_* t : ts)
      l += id(t) + " ";
    return l;
  };
  // A header missing from the map reads as an empty string, so the comparison fails.
  EXPECT_EQ(members["--- " + id(rep_a) + " ---"], line({a, b}));
  EXPECT_EQ(members["--- " + id(rep_fa) + " ---"], line({v.fn(1, a), v.fn(1, b)}));
  EXPECT_EQ(members["--- " + id(c) + " ---"], line({c}));
  EXPECT_EQ(members["--- " + id(v.fn(1, c)) + " ---"], line({v.fn(1, c)}));
}

TEST(EgraphDeathTest, InternalErrorsAbortWithTheirText) {
  // The threadsafe style starts the test program anew for each death check instead of going on in
  // a plain fork, so the lines above the check run again in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  qrx::TermManager tm;
  Vocabulary v(tm, 2, 1);
  const qrx::Term_* b = v.bools[0];
  const qrx::Term_* ab = qrx::make_interface_equality(&tm, v.consts[0], v.consts[1]);
  // EXPECT_DEATH matches standard error, so dup2 first points descriptor 1 at descriptor 2. This
  // happens in the child and leaves the parent's output alone. ab was never told to this g, hence
  // the missing node.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        qrx::euf::Solver g(&tm);
        g.push_constraint(ab, true);
      },
      "term without a node");
  // b and a = b do not contradict each other, so there is no inconsistency to prove, and get_proof
  // aborts after naming the conflict set.
  EXPECT_DEATH(
      {
        dup2(2, 1); // the texts go to standard output
        qrx::euf::Solver g(&tm);
        g.get_proof({b, ab});
      },
      "ERROR in Solver::get_proof, unable to prove inconsistency!\nCONFLICT SET:\n");
}

} // namespace
