// Chains of theory combination in interpolation and proof export: the
// parts of a chain join the final conflict's interpolant by "or" for an
// A-local interface equality and by "and" for one B may use; a mixed
// equality is split through a shared term first; split chains keep their
// links in order; the export is a "nelson-oppen" node. And the dumps of
// theory lemmas.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/Proof.h"
#include "qrx/error_text.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/tmanager/TheoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using qrx::Term_;
using qrx::dpll::proof::TheoryProof;
using qrx::proof::TheoryCombinationChain;

// A theory proof that names its interpolant and counts the live ones.
struct Named : qrx::proof::Proof {
  Named(const Term_* t, int* alive) : itp(t), alive(alive) { ++*alive; }
  ~Named() override { --*alive; }
  const Term_* itp;
  int* alive;
};

// Interpolates a Named by its name; splits the Named whose name is
// `split_me` into two parts, recording `info` for `eq`.
struct Splitter : qrx::TheorySolver {
  explicit Splitter(qrx::TermManager* tm) : TheorySolver(tm) {}
  const char* get_name() const override { return "split"; }
  const Term_* get_theory_interpolant(qrx::itp::TheoryAtomClassifier*,
                                      qrx::proof::Proof* p) override {
    return static_cast<Named*>(p)->itp;
  }
  std::pair<qrx::proof::Proof*, qrx::proof::Proof*>
  split_mixed_proof(qrx::itp::TheoryAtomClassifier*, qrx::proof::Proof* p,
                    qrx::itp::EqItpMap& map) override {
    auto* n = static_cast<Named*>(p);
    if (n->itp == split_me) {
      map.insert(eq, info);
      return {new Named(part1, n->alive), new Named(part2, n->alive)};
    }
    return {new Named(n->itp, n->alive), nullptr};
  }
  qrx::ExternalProof* get_external_proof(qrx::ProofManager* pm, qrx::proof::Proof* p) override {
    return pm->get_term_proof(static_cast<Named*>(p)->itp);
  }
  const Term_* split_me = nullptr;
  const Term_* eq = nullptr;
  qrx::itp::EqItpInfo info;
  const Term_ *part1 = nullptr, *part2 = nullptr;
};

// x of A, y of B, z shared: x = z is A-local, y = z B-local, x = y mixed.
struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::TheoryManager manager{&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers};
  qrx::itp::AtomClassifier c;
  Splitter* splitter;
  const Term_ *x, *y, *z;
  int alive = 0;

  Rig() {
    auto s = std::make_unique<Splitter>(&tm);
    splitter = s.get();
    manager.add_solver(std::move(s));
    c.engine = &engine;
    manager.set_classifier(&c);
    auto num = [&](const char* n) {
      return tm.make_constant(tm.make_symbol(n, tm.get_int_type()));
    };
    x = num("x");
    y = num("y");
    z = num("z");
    const Term_* zero = tm.make_number(qrx::QNumber(0));
    c.new_group_index();
    c.new_group_index();
    int v = -1;
    engine.make_proxy(tm.make_leq(tm.make_plus(x, z), zero), &v);
    c.add_atom(v, 0);
    engine.make_proxy(tm.make_leq(tm.make_plus(y, z), zero), &v);
    c.add_atom(v, 1);
    c.set_A_groups({0});
  }
  const Term_* boolc(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_bool_type()));
  }
  TheoryProof* named(const Term_* itp) { return new TheoryProof(splitter, new Named(itp, &alive)); }
  // A chain over the final conflict's interpolant and (equality, its
  // proof's interpolant) links, wrapped as the theory side of a lemma.
  TheoryProof*
  chain(const Term_* final_itp,
        std::vector<std::pair<std::pair<const Term_*, const Term_*>, const Term_*>> links) {
    auto* ch = new TheoryCombinationChain(named(final_itp));
    for (const auto& [eq, itp] : links)
      ch->add_to_chain(new qrx::TheoryEq(eq.first, eq.second), named(itp));
    return new TheoryProof(splitter, ch);
  }
};

TEST(CombinationInterpolation, PartsJoinByTheColourOfTheirEquality) {
  Rig r;
  const Term_ *f = r.boolc("f"), *t1 = r.boolc("t1"), *t2 = r.boolc("t2"), *t3 = r.boolc("t3");
  r.splitter->split_me = t3;
  r.splitter->eq = qrx::make_interface_equality(&r.tm, r.x, r.y);
  r.splitter->info = {r.x, r.y, r.z};
  r.splitter->part1 = r.boolc("a_part");
  r.splitter->part2 = r.boolc("b_part");
  struct Case {
    std::vector<std::pair<std::pair<const Term_*, const Term_*>, const Term_*>> links;
    const Term_* want;
  };
  const Case cases[] = {
      {{}, f},
      {{{{r.x, r.z}, t1}}, r.tm.make_or(f, t1)},
      {{{{r.y, r.z}, t2}}, r.tm.make_and(f, t2)},
      {{{{r.x, r.z}, t1}, {{r.y, r.z}, t2}}, r.tm.make_and(r.tm.make_or(f, t1), t2)},
      // The mixed x = y splits through z: its A part by or, its B part by and.
      {{{{r.x, r.y}, t3}}, r.tm.make_and(r.tm.make_or(f, r.splitter->part1), r.splitter->part2)},
  };
  for (const Case& c : cases) {
    qrx::itp::TheoryAtomClassifier tc(&r.c);
    TheoryProof* p = r.chain(f, c.links);
    EXPECT_EQ(r.manager.get_theory_interpolant(&tc, p), c.want) << c.want->to_str();
    qrx::proof::release(p);
    EXPECT_EQ(r.alive, 0);
  }
}

TEST(CombinationInterpolation, AMixedEqualityLeftUnsplitIsRefused) {
  Rig r;
  qrx::itp::TheoryAtomClassifier tc(&r.c);
  TheoryProof* p = r.chain(r.boolc("f"), {{{r.x, r.y}, r.boolc("t")}});
  EXPECT_EQ(qrx_test::message_of([&] { r.manager.get_theory_interpolant(&tc, p); }),
            "AB-mixed TheoryEq has not been split");
  qrx::proof::release(p);
  EXPECT_EQ(r.alive, 0);
  qrx::TheoryManager bare{&r.config.theory, &r.tm, &r.engine, qrx::TheoryManager::no_solvers};
  TheoryProof* q = r.named(r.boolc("g"));
  qrx::itp::EqItpMap map(&r.tm);
  EXPECT_EQ(qrx_test::message_of([&] { bare.get_theory_interpolant(&tc, q); }),
            "no AtomClassifier available");
  EXPECT_EQ(qrx_test::message_of([&] { bare.split_mixed_proof(&tc, q, map); }),
            "no AtomClassifier available");
  qrx::proof::release(q);
}

TEST(CombinationInterpolation, SplittingAChainSplitsItsLinksInOrder) {
  Rig r;
  const Term_ *f = r.boolc("f"), *t1 = r.boolc("t1"), *t3 = r.boolc("t3");
  r.splitter->split_me = t3;
  r.splitter->eq = qrx::make_interface_equality(&r.tm, r.x, r.y);
  r.splitter->info = {r.x, r.y, r.z};
  r.splitter->part1 = r.boolc("a_part");
  r.splitter->part2 = r.boolc("b_part");
  qrx::itp::TheoryAtomClassifier tc(&r.c);
  qrx::itp::EqItpMap map(&r.tm);
  TheoryProof* p = r.chain(f, {{{r.x, r.z}, t1}, {{r.x, r.y}, t3}});
  auto [first, second] = r.manager.split_mixed_proof(&tc, p, map);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr); // the final conflict needed no split
  auto* ch = dynamic_cast<TheoryCombinationChain*>(first->proof);
  ASSERT_NE(ch, nullptr);
  ASSERT_EQ(ch->links.size(), 3u);
  auto eq_of = [&](std::size_t i) {
    return qrx::make_interface_equality(&r.tm, ch->links[i].first->lhs, ch->links[i].first->rhs);
  };
  EXPECT_EQ(eq_of(0), qrx::make_interface_equality(&r.tm, r.x, r.z));
  EXPECT_EQ(eq_of(1), qrx::make_interface_equality(&r.tm, r.x, r.z));
  EXPECT_EQ(eq_of(2), qrx::make_interface_equality(&r.tm, r.y, r.z));
  EXPECT_EQ(static_cast<Named*>(ch->links[1].second->proof)->itp, r.splitter->part1);
  EXPECT_EQ(static_cast<Named*>(ch->links[2].second->proof)->itp, r.splitter->part2);
  // The split found inside the chain reaches the caller's map.
  EXPECT_EQ(map.entries.count(r.splitter->eq), 1u);
  qrx::proof::release(first);
  qrx::proof::release(p);
  EXPECT_EQ(r.alive, 0);
}

TEST(CombinationInterpolation, ChainsExportAsNelsonOppenNodes) {
  Rig r;
  const Term_ *f = r.boolc("f"), *t1 = r.boolc("t1");
  qrx::ProofManager pm(&r.tm, &r.engine, &r.manager, nullptr);
  TheoryProof* empty = r.chain(f, {});
  const qrx::ExternalProof* e = r.manager.get_external_proof(&pm, empty);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->get_name(), "nelson-oppen");
  ASSERT_EQ(e->get_arity(), 1u);
  EXPECT_EQ(e->get_child(0)->get_term(), f);
  TheoryProof* one = r.chain(f, {{{r.x, r.z}, t1}});
  e = r.manager.get_external_proof(&pm, one);
  ASSERT_EQ(e->get_arity(), 3u);
  EXPECT_EQ(e->get_child(1)->get_term(), qrx::make_interface_equality(&r.tm, r.x, r.z));
  EXPECT_EQ(e->get_child(2)->get_term(), t1);
  qrx::proof::release(empty);
  qrx::proof::release(one);
}

std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TheoryLemmaDumps, FormulaNumberingAndSwitch) {
  Rig r;
  qrx::TermManager& tm = r.tm;
  const Term_ *l = r.boolc("l"), *a1 = r.boolc("a1"), *a2 = r.boolc("a2");
  const qrx::TheoryLit none;
  EXPECT_EQ(r.manager.tlemma_formula(none, {}, false), tm.get_true_term());
  // not l and a1 and not a2: unsatisfiable exactly when a1, not a2 imply l.
  EXPECT_EQ(r.manager.tlemma_formula(qrx::TheoryLit(l, false),
                                     {qrx::TheoryLit(a1, false), qrx::TheoryLit(a2, true)}, false),
            tm.make_and(tm.make_and(tm.make_not(l), a1), tm.make_not(a2)));
  // A clause negated.
  EXPECT_EQ(
      r.manager.tlemma_formula(none, {qrx::TheoryLit(a1, false), qrx::TheoryLit(a2, true)}, true),
      tm.make_and(tm.make_and(tm.get_true_term(), tm.make_not(a1)), a2));

  char dir_template[] = "/tmp/tlemma_dump_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  char* old_dir = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir_template), 0);
  r.manager.dump_tlemma(none, {}, false); // dumps are off
  EXPECT_FALSE(std::ifstream("tlemma_1.smt2").good());
  r.config.dump_theory_lemmas = true;
  r.manager.dump_tlemma(none, {}, false);
  r.manager.dump_tlemma(qrx::TheoryLit(l, true), {}, false);
  const std::string first = read_file("tlemma_1.smt2");
  EXPECT_NE(first.find("(assert true)\n(check-sat)\n"), std::string::npos) << first;
  const std::string second = read_file("tlemma_2.smt2");
  EXPECT_NE(second.find("(declare-fun l () Bool)"), std::string::npos) << second;
  EXPECT_NE(second.find("(assert l)\n(check-sat)\n"), std::string::npos) << second;
  EXPECT_FALSE(std::ifstream("tlemma_3.smt2").good());
  std::remove("tlemma_1.smt2");
  std::remove("tlemma_2.smt2");
  EXPECT_EQ(chdir(old_dir), 0);
  std::free(old_dir);
  rmdir(dir_template);
}

} // namespace
