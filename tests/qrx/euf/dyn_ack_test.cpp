// Dynamic Ackermann expansion of the EUF solver: which congruences become
// lemmas, what the lemmas say, how the threshold, the limit and retraction
// steer them, and that the CDCL engine with the lemmas still agrees with
// z3 for every setting.
#include "qrx/euf/euf_support.h"
#include "qrx/proof/proof_check.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx_test::Vocabulary;
using qrx_test::Z3Oracle;

struct Rig {
  qrx::TermManager tm;
  Vocabulary v{tm, 3, 0};
  qrx::Configuration config;
  std::unique_ptr<qrx::EufSolverInterface> euf;
  explicit Rig(int dyn_ack, unsigned threshold = 1, unsigned limit = 1000, bool proofs = true) {
    config.theory.euf.dyn_ack = dyn_ack;
    config.theory.euf.dyn_ack_threshold = threshold;
    config.theory.euf.dyn_ack_limit = limit;
    euf = std::make_unique<qrx::EufSolverInterface>(&tm, proofs, config.theory.euf);
  }
  const Term_* eq(const Term_* a, const Term_* b) {
    return qrx::make_interface_equality(&tm, a, b);
  }
  // One round at a fresh decision level: the literals are assumed, the
  // approximate check must fail, and its conflict is explained (which
  // records the congruences the next failing check counts).
  void conflict_round(const std::vector<TheoryLit>& lits) {
    euf->new_decision_level();
    for (TheoryLit l : lits) {
      euf->tell_atom(l.atom());
      euf->assume(l);
    }
    ASSERT_FALSE(euf->check(true));
    std::vector<TheoryLit> conflict;
    euf->get_conflict(conflict);
    euf->cancel_until(0);
  }
  std::vector<TheoryLit> lemma(int* flags = nullptr, void** handle = nullptr) {
    std::vector<TheoryLit> out;
    const qrx::TheoryLemmaInfo info = euf->get_lemma(out);
    if (flags != nullptr) *flags = info.flags;
    if (handle != nullptr) *handle = info.handle;
    return out;
  }
};

TEST(EufDynAck, LemmaOfACongruenceUsedInAnExplanation) {
  // f(a) = f(b), g(a, c) = g(b, c), p(a) -> p(b): each conflict uses one
  // congruence; the second round counts the first round's explanation.
  struct Case {
    const char* name;
    int kind;
  };
  for (const Case& c : {Case{"f", 0}, Case{"g with a shared argument", 1}, Case{"p", 2}}) {
    Rig r(2);
    auto& v = r.v;
    const Term_ *a = v.consts[0], *b = v.consts[1], *k = v.consts[2];
    const Term_* ta = c.kind == 0   ? v.app(v.f, {a})
                      : c.kind == 1 ? v.app(v.g, {a, k})
                                    : v.app(v.p, {a});
    const Term_* tb = c.kind == 0   ? v.app(v.f, {b})
                      : c.kind == 1 ? v.app(v.g, {b, k})
                                    : v.app(v.p, {b});
    std::vector<TheoryLit> lits{TheoryLit(r.eq(a, b), false)};
    if (c.kind == 2) {
      lits.emplace_back(ta, false);
      lits.emplace_back(tb, true);
    } else {
      lits.emplace_back(r.eq(ta, tb), true);
    }
    r.conflict_round(lits);
    EXPECT_FALSE(r.euf->has_lemmas()) << c.name;
    r.conflict_round(lits);
    ASSERT_TRUE(r.euf->has_lemmas()) << c.name;
    int flags = 0;
    void *h1 = nullptr, *h2 = nullptr;
    const auto first = r.lemma(&flags, &h1);
    EXPECT_EQ(flags, 2) << c.name;
    const Term_* t1 = ta->get_id() < tb->get_id() ? ta : tb;
    const Term_* t2 = t1 == ta ? tb : ta;
    const TheoryLit args(r.tm.make_equal(t1->get_child(0), t2->get_child(0)), true);
    if (c.kind != 2) {
      EXPECT_EQ(first, (std::vector<TheoryLit>{args, TheoryLit(r.tm.make_equal(t1, t2), false)}))
          << c.name;
      EXPECT_FALSE(r.euf->has_lemmas()) << c.name;
    } else {
      EXPECT_EQ(first, (std::vector<TheoryLit>{args, TheoryLit(t1, true), TheoryLit(t2, false)}));
      ASSERT_TRUE(r.euf->has_lemmas());
      const auto second = r.lemma(nullptr, &h2);
      EXPECT_EQ(second, (std::vector<TheoryLit>{args, TheoryLit(t2, true), TheoryLit(t1, false)}));
      EXPECT_NE(h1, h2);
    }
    auto* proof = static_cast<qrx::euf::EqProof*>(r.euf->get_lemma_proof(h1));
    ASSERT_NE(dynamic_cast<qrx::euf::EqDynAck*>(proof), nullptr);
    EXPECT_EQ(proof->get_left(), t1);
    EXPECT_EQ(proof->get_right(), t2);
    qrx::proof::release(proof);
    // An active pair is not counted again.
    r.conflict_round(lits);
    r.conflict_round(lits);
    EXPECT_FALSE(r.euf->has_lemmas()) << c.name;
  }
}

// Rounds of the f(a) = f(b) conflict and the lemmas they give, per setting.
TEST(EufDynAck, SettingsThresholdLimitAndRetraction) {
  struct Case {
    const char* name;
    int dyn_ack;
    unsigned threshold;
    unsigned limit;
    int rounds_to_first_lemma; // 0: never within 6 rounds
  };
  const Case cases[] = {
      {"off", 0, 1, 1000, 0},         {"negative", -1, 1, 1000, 0},
      {"all", 2, 1, 1000, 2},         {"top-level", 1, 1, 1000, 2},
      {"threshold 3", 2, 3, 1000, 4}, {"threshold 0 never queues", 2, 0, 1000, 0},
  };
  for (const Case& c : cases) {
    Rig r(c.dyn_ack, c.threshold, c.limit);
    auto& v = r.v;
    const Term_ *a = v.consts[0], *b = v.consts[1];
    const std::vector<TheoryLit> lits{TheoryLit(r.eq(a, b), false),
                                      TheoryLit(r.eq(v.app(v.f, {a}), v.app(v.f, {b})), true)};
    int got = 0;
    for (int round = 1; round <= 6 && got == 0; ++round) {
      r.conflict_round(lits);
      if (r.euf->has_lemmas()) got = round;
    }
    EXPECT_EQ(got, c.rounds_to_first_lemma) << c.name;
    const auto stats = r.euf->get_stats();
    EXPECT_EQ(stats.size(), c.dyn_ack == 0 ? 7u : 9u) << c.name;
    if (got == 0) continue;
    void* h = nullptr;
    r.lemma(nullptr, &h);
    EXPECT_EQ(r.euf->get_stats()[7].second, "1") << c.name;
    // Retracted, the pair needs `threshold` new counts.
    r.euf->retract_lemma(h);
    EXPECT_EQ(r.euf->get_stats()[8].second, "1") << c.name;
    int again = 0;
    for (int round = 1; round <= 6 && again == 0; ++round) {
      r.conflict_round(lits);
      if (r.euf->has_lemmas()) again = round;
    }
    EXPECT_EQ(again, static_cast<int>(c.threshold)) << c.name;
    EXPECT_THROW(r.euf->retract_lemma(h), qrx::TheorySolver::error) << c.name;
  }
}

// At the default (dyn_ack 0) without proofs, expansion of all congruences
// switches itself on once most conflicts are explained through chains of
// three or more congruences: a = b against f^k(a) != f^k(b), round by round.
TEST(EufDynAck, DefaultSwitchesOnWhenCongruenceChainsDominate) {
  struct Case {
    const char* name;
    int depth;
    bool proofs;
    int rounds_to_first_lemma; // 0: never within 40 rounds
  };
  const Case cases[] = {
      {"chain of 3", 3, false, 33},
      {"chain of 5", 5, false, 33},
      {"single congruences", 1, false, 0},
      {"chain of 3 with proofs", 3, true, 0},
  };
  for (const Case& c : cases) {
    Rig r(0, 1, 1000, c.proofs);
    auto& v = r.v;
    const Term_ *fa = v.consts[0], *fb = v.consts[1];
    const TheoryLit ab(r.eq(fa, fb), false);
    for (int i = 0; i < c.depth; ++i) {
      fa = v.app(v.f, {fa});
      fb = v.app(v.f, {fb});
    }
    const std::vector<TheoryLit> lits{ab, TheoryLit(r.eq(fa, fb), true)};
    int got = 0;
    for (int round = 1; round <= 40 && got == 0; ++round) {
      r.conflict_round(lits);
      if (r.euf->has_lemmas()) got = round;
    }
    EXPECT_EQ(got, c.rounds_to_first_lemma) << c.name;
    EXPECT_EQ(r.euf->get_stats().size(), got == 0 ? 7u : 9u) << c.name;
  }
}

// With dyn_ack 1 only a congruence met before any hypothesis counts: the
// explanation of f(a) = f(b) from a = b meets the congruence first.
TEST(EufDynAck, TopLevelCongruenceOfAnImplication) {
  for (int dyn_ack : {0, 1, 2}) {
    Rig r(dyn_ack);
    auto& v = r.v;
    const Term_ *a = v.consts[0], *b = v.consts[1];
    const Term_* ab = r.eq(a, b);
    const Term_* fab = r.eq(v.app(v.f, {a}), v.app(v.f, {b}));
    r.euf->tell_atom(ab);
    r.euf->tell_atom(fab);
    r.euf->new_decision_level();
    r.euf->assume(TheoryLit(ab, false));
    ASSERT_TRUE(r.euf->check(true));
    // Why f(a) = f(b) holds: the congruence, then the hypothesis a = b.
    std::vector<TheoryLit> why;
    qrx::proof::release(
        r.euf->egraph().get_congruence_reason(v.app(v.f, {a}), v.app(v.f, {b}), why));
    EXPECT_EQ(why, std::vector<TheoryLit>{TheoryLit(ab, false)});
    const TheoryLit implied(fab, false);
    r.euf->assume(~implied);
    EXPECT_FALSE(r.euf->check(true));
    EXPECT_EQ(r.euf->has_lemmas(), dyn_ack != 0) << dyn_ack;
  }
}

// a = b, c = d, f(b) = g(c, c), not (f(a) = g(d, c)): the path
// f(a), f(b), g(c, c), g(d, c) holds two congruences; the one explained
// last is met after the other one's hypothesis, so only dyn_ack 2 counts.
TEST(EufDynAck, CongruenceAfterAHypothesisIsNotTopLevel) {
  for (int dyn_ack : {1, 2}) {
    Rig r(dyn_ack);
    auto& v = r.v;
    const Term_ *a = v.consts[0], *b = v.consts[1], *c = v.consts[2];
    const Term_* d = r.tm.make_constant(r.tm.make_symbol("d", v.u));
    const std::vector<TheoryLit> lits{TheoryLit(r.eq(a, b), false), TheoryLit(r.eq(c, d), false),
                                      TheoryLit(r.eq(v.app(v.f, {b}), v.app(v.g, {c, c})), false),
                                      TheoryLit(r.eq(v.app(v.f, {a}), v.app(v.g, {d, c})), true)};
    r.conflict_round(lits);
    EXPECT_EQ(r.euf->egraph().congruence_pairs.size(), 2u);
    r.conflict_round(lits);
    EXPECT_EQ(r.euf->has_lemmas(), dyn_ack == 2) << dyn_ack;
  }
}

// The limit empties the queue once reached; a retraction frees a place.
TEST(EufDynAck, LimitDropsQueuedPairs) {
  Rig r(2, 1, 1);
  auto& v = r.v;
  const Term_ *a = v.consts[0], *b = v.consts[1];
  // Two congruences in one explanation: f(a) = f(b) and f(f(a)) = f(f(b)).
  const std::vector<TheoryLit> lits{TheoryLit(r.eq(a, b), false),
                                    TheoryLit(r.eq(v.fn(2, a), v.fn(2, b)), true)};
  r.conflict_round(lits);
  r.conflict_round(lits);
  ASSERT_TRUE(r.euf->has_lemmas());
  r.lemma();
  EXPECT_FALSE(r.euf->has_lemmas());
  r.conflict_round(lits);
  r.conflict_round(lits);
  EXPECT_FALSE(r.euf->has_lemmas());
}

TEST(EufDynAck, UnadmittedInterpretedSymbolsAreNotQueued) {
  // An interpreted symbol (addition over the integers) joined by congruence.
  for (bool admitted : {false, true}) {
    Rig r(2);
    if (admitted) r.euf->add_dyn_ack_tag(qrx::SymbolTag::PLUS);
    qrx::TermManager& tm = r.tm;
    const qrx::Type* i = tm.get_int_type();
    const Term_* x = tm.make_constant(tm.make_symbol("x", i));
    const Term_* y = tm.make_constant(tm.make_symbol("y", i));
    const Term_* z = tm.make_constant(tm.make_symbol("z", i));
    const Term_* px = tm.make_plus(x, z);
    const Term_* py = tm.make_plus(y, z);
    const std::vector<TheoryLit> lits{TheoryLit(r.eq(x, y), false), TheoryLit(r.eq(px, py), true)};
    r.conflict_round(lits);
    r.conflict_round(lits);
    EXPECT_EQ(r.euf->has_lemmas(), admitted);
  }
}

// Random CNFs over deeper terms decided by the engine with the solver's
// lemmas, for each setting; z3 decides the same clauses, and every lemma in
// a refutation is valid.
TEST(EufDynAck, EngineAgreesWithZ3ForEverySetting) {
  for (int dyn_ack : {0, 1, 2}) {
    int sat = 0, unsat = 0;
    for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
      std::mt19937 rng(seed);
      const bool proofs = seed % 2 == 0;
      qrx_test::EufRig rig(proofs, dyn_ack);
      Vocabulary v(rig.tm, 3 + seed % 3, 1);
      Z3Oracle z3(rig.tm);
      std::vector<const Term_*> atoms;
      for (int i = 0; i < 6 + static_cast<int>(seed % 5); ++i)
        atoms.push_back(v.atom(rng, 3));
      std::vector<std::vector<TheoryLit>> clauses;
      const int n_clauses = 4 + static_cast<int>(rng() % 12);
      for (int c = 0; c < n_clauses; ++c) {
        std::vector<TheoryLit> clause;
        std::vector<qrx::dpll::Lit> lits;
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
          const Term_* a = atoms[rng() % atoms.size()];
          const bool neg = (rng() & 1) != 0;
          clause.emplace_back(a, neg);
          lits.push_back(qrx::dpll::mk_lit(rig.atom_var(a), neg));
        }
        clauses.push_back(clause);
        rig.engine.add_clause_inplace(lits, false, false);
      }
      const std::string what =
          "dyn_ack " + std::to_string(dyn_ack) + " seed " + std::to_string(seed);
      const bool got = rig.engine.solve();
      ASSERT_EQ(got, z3.sat(clauses)) << what;
      if (got) {
        ++sat;
        continue;
      }
      ++unsat;
      if (!proofs) continue;
      EXPECT_EQ(qrx_test::check_refutation(rig, z3), "") << what;
    }
    EXPECT_GT(sat, 200) << dyn_ack;
    EXPECT_GT(unsat, 200) << dyn_ack;
  }
}

} // namespace
