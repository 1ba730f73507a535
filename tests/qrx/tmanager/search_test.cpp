// The operations through which the CDCL engine drives the theory solvers:
// atoms and their owners, the order and counters of checks (with the EUF
// solver at low priority), conflicts and their log line, implied literals,
// explanations and lemma numbers. Six probe solvers named like the real
// ones record what they are asked.
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/tmanager/tmanager_rig.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace {

using qrx::TheoryLit;
using qrx::dpll::Lit;
using qrx::dpll::lit_Undef;

class Probe : public qrx::TheorySolver {
public:
  Probe(qrx::TermManager* tm, const char* name, std::string* calls)
      : TheorySolver(tm), name_(name), calls_(calls) {}
  const char* get_name() const override { return name_; }
  bool is_alien(const qrx::Term_*) override { return true; }
  std::pair<bool, bool> tell_atom(const qrx::Term_* a) override {
    return {false, accept.count(a) != 0};
  }
  void retract_atom(const qrx::Term_*) override {}
  bool assume(TheoryLit) override {
    *calls_ += std::string("assume:") + name_ + " ";
    return !fail;
  }
  bool check(bool approx) override {
    *calls_ += std::string(approx ? "" : "complete:") + name_ + " ";
    return !fail;
  }
  void get_conflict(std::vector<TheoryLit>& out) override { out = conflict; }
  TheoryLit get_next_implied() override {
    if (implied.empty()) return TheoryLit();
    TheoryLit l = implied.front();
    implied.pop_front();
    return l;
  }
  bool get_explanation(TheoryLit, bool, std::vector<TheoryLit>& out) override {
    if (!explains) return false;
    out = explanation;
    return true;
  }
  bool has_lemmas() override { return !lemma_flags.empty(); }
  qrx::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    out = lemma;
    qrx::TheoryLemmaInfo info;
    info.flags = lemma_flags.front();
    lemma_flags.pop_front();
    info.handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(++lemmas_given));
    return info;
  }
  void retract_lemma(void* handle) override {
    retracted.push_back(static_cast<int>(reinterpret_cast<std::uintptr_t>(handle)));
  }

  std::set<const qrx::Term_*> accept;
  bool fail = false;
  std::vector<TheoryLit> conflict;
  std::deque<TheoryLit> implied;
  bool explains = true;
  std::vector<TheoryLit> explanation;
  std::deque<int> lemma_flags;
  std::vector<TheoryLit> lemma;
  int lemmas_given = 0;
  std::vector<int> retracted;

private:
  const char* name_;
  std::string* calls_;
};

// An engine and a manager over six probes in the solvers' order.
struct ProbeRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  std::ostringstream log_text;
  qrx::Logger logger;
  qrx::DpllSolver engine{&config.dpll, &tm};
  std::unique_ptr<qrx::TheoryManager> manager;
  std::vector<Probe*> probes;
  std::string calls;

  explicit ProbeRig(bool low_priority = false) {
    config.theory.euf.low_priority = low_priority;
    manager = std::make_unique<qrx::TheoryManager>(&config.theory, &tm, &engine,
                                                   qrx::TheoryManager::no_solvers);
    for (const char* name : {"euf", "la", "bv", "fp", "arr", "na"}) {
      auto p = std::make_unique<Probe>(&tm, name, &calls);
      probes.push_back(p.get());
      manager->add_solver(std::move(p));
    }
    engine.set_theory_manager(manager.get());
    logger.out = &log_text;
    logger.enable_all_sections(true);
    manager->set_logger(&logger);
  }
  ~ProbeRig() { manager.reset(); }
  // A Boolean application p<i>(a), a theory atom.
  const qrx::Term_* atom(int i) {
    const qrx::Type* s = tm.get_simple_type("S");
    const qrx::Term_* a = tm.make_constant(tm.make_symbol("a", s));
    const qrx::Symbol* p =
        tm.make_symbol("p" + std::to_string(i), tm.get_function_type({s}, tm.get_bool_type()));
    return tm.make_uninterpreted_function(p, {a});
  }
  int var_of(const qrx::Term_* atom) {
    int v = -1;
    engine.make_proxy(atom, &v);
    return v;
  }
};

TEST(TheoryManagerSearch, CheckOrderAndCounters) {
  struct Case {
    bool low_priority;
    bool complete;
    int failing; // -1: none
    const char* calls;
    int conflict_solver;
  };
  const std::vector<Case> cases{
      {false, false, -1, "euf la bv fp arr na ", -1},
      {true, false, -1, "la bv fp arr na euf la bv fp arr na ", -1},
      {true, false, 3, "la bv fp ", 3},
      {true, false, 0, "la bv fp arr na euf ", 0},
      {false, true, -1,
       "complete:euf complete:la complete:bv complete:fp complete:arr complete:na ", -1},
      {true, true, 1, "complete:euf complete:la ", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.calls);
    ProbeRig rig(k.low_priority);
    if (k.failing >= 0) rig.probes[k.failing]->fail = true;
    const bool ok = k.complete ? rig.manager->check_complete() : rig.manager->check_approx();
    EXPECT_EQ(rig.calls, k.calls);
    EXPECT_EQ(ok, k.conflict_solver < 0);
    EXPECT_EQ(rig.manager->conflict(), k.conflict_solver >= 0);
    // Counters: every call counted; complete calls only by check_complete;
    // the conflict by the failing solver.
    for (std::size_t i = 0; i < 6; ++i) {
      const std::string name = rig.probes[i]->get_name();
      std::uint64_t calls = 0;
      for (std::size_t pos = rig.calls.find(name + " "); pos != std::string::npos;
           pos = rig.calls.find(name + " ", pos + 1))
        if (pos == 0 || rig.calls[pos - 1] == ' ' || rig.calls[pos - 1] == ':') ++calls;
      const auto& st = rig.manager->stats_of(i);
      EXPECT_EQ(st.total_calls, calls) << name;
      EXPECT_EQ(st.complete_calls, k.complete ? calls : 0u) << name;
      EXPECT_EQ(st.conflicts, static_cast<int>(i) == k.conflict_solver ? 1u : 0u) << name;
    }
    // Once a conflict is pending, nothing more is checked until cancel_until.
    rig.calls.clear();
    rig.manager->check_approx();
    EXPECT_EQ(rig.calls.empty(), k.conflict_solver >= 0);
    rig.manager->cancel_until(0);
    EXPECT_FALSE(rig.manager->conflict());
  }
}

TEST(TheoryManagerSearch, LowPriorityEufIsNeverAskedForImplications) {
  for (bool low : {false, true}) {
    ProbeRig rig(low);
    const qrx::Term_* a = rig.atom(0);
    const qrx::Term_* b = rig.atom(1);
    rig.var_of(a);
    rig.var_of(b);
    rig.probes[0]->implied.push_back(TheoryLit(a, false));
    rig.probes[1]->implied.push_back(TheoryLit(b, true));
    rig.manager->check_approx();
    std::vector<Lit> got;
    for (Lit l = rig.manager->get_next_implied(); l != lit_Undef;
         l = rig.manager->get_next_implied())
      got.push_back(l);
    std::vector<Lit> expected;
    if (!low) expected.push_back(qrx::dpll::mk_lit(rig.engine.term_var(a), false));
    expected.push_back(qrx::dpll::mk_lit(rig.engine.term_var(b), true));
    EXPECT_EQ(got, expected) << "low priority " << low;
    EXPECT_EQ(rig.manager->stats_of(0).implications, low ? 0u : 1u);
    EXPECT_EQ(rig.manager->stats_of(1).implications, 1u);
  }
}

TEST(TheoryManagerSearch, ConflictIsLoggedFromVerbosityOne) {
  for (int verbosity : {0, 1}) {
    ProbeRig rig;
    rig.logger.verbosity = verbosity;
    const qrx::Term_* a = rig.atom(0);
    const int v = rig.var_of(a);
    rig.probes[2]->fail = true;
    rig.probes[2]->conflict = {TheoryLit(a, true)};
    ASSERT_FALSE(rig.manager->check_approx());
    std::vector<Lit> out{42};
    rig.manager->get_conflict(out);
    EXPECT_EQ(out, std::vector<Lit>{qrx::dpll::mk_lit(v, true)});
    const bool logged = rig.log_text.str().find("TMANAGER - Conflict: ") != std::string::npos;
    EXPECT_EQ(logged, verbosity >= 1) << rig.log_text.str();
  }
}

TEST(TheoryManagerSearch, AtomsAndTheirOwners) {
  ProbeRig rig;
  qrx::TermManager& tm = rig.tm;
  const qrx::Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  const qrx::Term_* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
  const qrx::Term_* i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
  const qrx::Term_* j = tm.make_constant(tm.make_symbol("j", tm.get_int_type()));
  const qrx::Term_* eq = tm.make_equal(i, j);
  const qrx::Term_* a0 = rig.atom(0);
  rig.probes[1]->accept.insert(a0);
  rig.probes[3]->accept.insert(a0);

  // Boolean variables and connectives are no theory atoms and leave no trail.
  qrx::TheoryManager& m = *rig.manager;
  const std::size_t trail = m.interface_trail_size();
  m.tell_atom(p, 0);
  m.tell_atom(tm.make_and(p, q), 1);
  EXPECT_FALSE(m.is_theory_var(0));
  EXPECT_FALSE(m.is_theory_var(1));
  EXPECT_EQ(m.interface_trail_size(), trail);
  // An atom no solver takes is still a theory atom, with a trail marker.
  m.tell_atom(eq, 2);
  EXPECT_TRUE(m.is_theory_var(2));
  EXPECT_EQ(m.interface_trail_size(), trail + 1);
  for (std::size_t i = 0; i < m.num_solvers(); ++i)
    EXPECT_FALSE(m.owns(2, i));
  m.do_assume(qrx::dpll::mk_lit(2, false), false);
  EXPECT_EQ(rig.calls, "");
  // Only the accepting solvers get the assignments.
  m.tell_atom(a0, 3);
  m.do_assume(qrx::dpll::mk_lit(3, true), false);
  EXPECT_EQ(rig.calls, "assume:la assume:fp ");
  // A far variable grows the tables to it.
  m.tell_atom(eq, 1000);
  EXPECT_EQ(m.num_vars(), 1001u);
  // Retraction takes the newer variables off.
  m.retract_atom(eq, 1000);
  EXPECT_EQ(m.num_vars(), 1000u);
  EXPECT_FALSE(m.knows_var(1000));
}

TEST(TheoryManagerSearch, ImpliedLiteralsThatCannotReachTheEngineAreSkipped) {
  ProbeRig rig;
  const qrx::Term_* assigned = rig.atom(0);
  const qrx::Term_* without_var = rig.atom(1);
  const qrx::Term_* fresh = rig.atom(2);
  const int va = rig.var_of(assigned);
  const int vf = rig.var_of(fresh);
  std::vector<Lit> unit{qrx::dpll::mk_lit(va, false)};
  rig.engine.add_clause_inplace(unit, false, true);
  ASSERT_TRUE(rig.engine.solve());
  rig.engine.cancel_until(0);
  ASSERT_FALSE(rig.engine.is_undef(qrx::dpll::mk_lit(va, false)));
  ASSERT_TRUE(rig.engine.is_undef(qrx::dpll::mk_lit(vf, false)));

  Probe& la = *rig.probes[1];
  la.implied = {TheoryLit(without_var, false), TheoryLit(assigned, true), TheoryLit(fresh, true)};
  rig.manager->check_approx();
  EXPECT_EQ(rig.manager->get_next_implied(), qrx::dpll::mk_lit(vf, true));
  EXPECT_EQ(rig.manager->get_next_implied(), lit_Undef);
  EXPECT_EQ(rig.manager->stats_of(1).implications, 1u);

  // A refused explanation leaves the output as it was.
  la.explains = false;
  std::vector<Lit> out{7, 9};
  EXPECT_FALSE(rig.manager->get_explanation(qrx::dpll::mk_lit(vf, true), false, out));
  EXPECT_EQ(out, (std::vector<Lit>{7, 9}));
  EXPECT_EQ(rig.manager->stats_of(1).explanations, 0u);
  la.explains = true;
  la.explanation = {TheoryLit(assigned, false)};
  EXPECT_TRUE(rig.manager->get_explanation(qrx::dpll::mk_lit(vf, true), true, out));
  EXPECT_EQ(out, std::vector<Lit>{qrx::dpll::mk_lit(va, false)});
  EXPECT_EQ(rig.manager->stats_of(1).explanations, 1u);
}

TEST(TheoryManagerSearch, LemmaNumbersAreReusedNewestFreedFirst) {
  ProbeRig rig;
  Probe& bv = *rig.probes[2];
  bv.lemma = {TheoryLit(rig.atom(0), false), TheoryLit(rig.atom(1), true)};
  bv.lemma_flags = {0, 0, 0, 0, 0};
  auto take = [&] {
    EXPECT_TRUE(rig.manager->has_lemmas());
    std::vector<Lit> out;
    bool first = false, second = false;
    const unsigned n = rig.manager->get_lemma(out, &first, &second);
    EXPECT_EQ(out.size(), 2u);
    return n;
  };
  EXPECT_EQ(take(), 1u);
  EXPECT_EQ(take(), 2u);
  EXPECT_EQ(take(), 3u);
  rig.manager->retract_lemma(2);
  rig.manager->retract_lemma(3);
  EXPECT_EQ(bv.retracted, (std::vector<int>{2, 3}));
  EXPECT_EQ(take(), 3u);
  EXPECT_EQ(take(), 2u);
  EXPECT_FALSE(rig.manager->has_lemmas());
}

TEST(TheoryManagerSearch, LemmaFlagsGiveTheEngineFlags) {
  struct Case {
    int flags;
    bool first;
    bool second;
  };
  const std::vector<Case> cases{{0, false, false},  {1, true, true},  {17, true, false},
                                {16, false, false}, {11, true, true}, {3, true, true}};
  ProbeRig rig;
  Probe& la = *rig.probes[1];
  la.lemma = {TheoryLit(rig.atom(0), false)};
  for (const Case& k : cases) {
    la.lemma_flags = {k.flags};
    ASSERT_TRUE(rig.manager->has_lemmas());
    std::vector<Lit> out;
    bool first = !k.first, second = !k.second;
    rig.manager->get_lemma(out, &first, &second);
    EXPECT_EQ(first, k.first) << k.flags;
    EXPECT_EQ(second, k.second) << k.flags;
  }
}

TEST(TheoryManagerSearch, PureLiteralFilteringAboveLevelZero) {
  ProbeRig rig;
  rig.logger.verbosity = 2;
  rig.config.theory.pure_literal_filtering = true;
  qrx::PolarityChecker polarity(rig.tm);
  rig.manager->set_polarity_checker(&polarity);
  const qrx::Term_* low = rig.atom(0);
  const qrx::Term_* high = rig.atom(1);
  for (const qrx::Term_* a : {low, high}) {
    rig.probes[1]->accept.insert(a);
    polarity.add_literal(a, false); // only positive occurrences
  }
  const int vl = rig.var_of(low);
  const int vh = rig.var_of(high);
  rig.engine.unchecked_enqueue(qrx::dpll::mk_lit(vl, true), nullptr);
  rig.engine.new_decision_level();
  rig.engine.unchecked_enqueue(qrx::dpll::mk_lit(vh, true), nullptr);
  struct Case {
    Lit lit;
    bool filter;
    bool assumed;
  };
  const std::vector<Case> cases{
      {qrx::dpll::mk_lit(vh, true), true, false}, // negative above level 0: filtered
      {qrx::dpll::mk_lit(vh, true), false, true}, // not asked to filter
      {qrx::dpll::mk_lit(vh, false), true, true}, // the polarity that occurs
      {qrx::dpll::mk_lit(vl, true), true, true},  // level 0 is never filtered
  };
  for (const Case& k : cases) {
    rig.calls.clear();
    rig.log_text.str("");
    rig.manager->do_assume(k.lit, k.filter);
    EXPECT_EQ(rig.calls == "assume:la ", k.assumed) << k.lit << " " << k.filter;
    EXPECT_EQ(rig.log_text.str().find("TMANAGER - filtering out ") != std::string::npos,
              !k.assumed);
  }
}

} // namespace
