// The engine's debug dumps: the trail by decision level with terms and
// reasons, and the per-variable arrays, on a stream and into a file.
#include "support/temp_dir.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using qrx::dpll::mk_lit;

TEST(DpllDump, EmptyEngine) {
  qrx::Configuration config;
  qrx::DpllSolver s(&config.dpll, nullptr);
  std::ostringstream trail, vars;
  s.dump_trail(trail, false);
  // The header of level 0 is printed even when nothing is assigned, and a blank line closes the
  // dump.
  EXPECT_EQ(trail.str(), "----- 0 -----\n\n");
  s.debug_dump(vars);
  EXPECT_EQ(vars.str(), "BEGIN DPLL DUMP\n  BEGIN VARS\n  END VARS\nEND DPLL DUMP\n");
}

TEST(DpllDump, TrailByLevelWithTermsAndReasons) {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver s(&config.dpll, &tm);
  const qrx::Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
  const qrx::Term_* atom = tm.make_leq(x, tm.make_number(3));
  const qrx::Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  int a = -1, b = -1;
  // Variables are numbered in order of creation: this one is 0, the atom 1 and p 2. The expected
  // strings below spell these numbers out, so the order of the three calls matters.
  const int plain = s.new_var(); // no term
  s.make_proxy(atom, &a);
  s.make_proxy(p, &b);
  // Not p or not atom: once the atom is true, propagation has to make p false with this clause as
  // its reason.
  std::vector<qrx::dpll::Lit> c{mk_lit(b, true), mk_lit(a, true)};
  qrx::dpll::Clause* reason = s.add_clause_inplace(c, false, false);
  ASSERT_NE(reason, nullptr);
  s.new_decision_level(); // level 1: the atom, then p implied false
  s.unchecked_enqueue(mk_lit(a, false), nullptr);
  // Propagation runs before the next level is opened, so that p is recorded at level 1 with the
  // atom.
  ASSERT_EQ(s.propagate(), nullptr);
  s.new_decision_level(); // level 2: the variable without term
  s.unchecked_enqueue(mk_lit(plain, false), nullptr);

  std::ostringstream want_reason, want_atom;
  // The clause and the atom are printed through their own printers, so the check does not depend
  // on how either one is formatted.
  want_reason << *reason;
  want_atom << qrx::outshallowterm(tm, atom);
  std::ostringstream all, terms_only;
  s.dump_trail(all, false);
  EXPECT_EQ(all.str(), "----- 0 -----\n"
                       "----- 1 -----\n"
                       " 1: " +
                           want_atom.str() +
                           "\n"
                           "~2: p <- " +
                           want_reason.str() +
                           "\n"
                           "----- 2 -----\n"
                           " 0: <NULL>\n"
                           "\n");
  // With the flag set, variables without a term are left out but their level header stays: level 2
  // is followed directly by the closing blank line.
  s.dump_trail(terms_only, true);
  EXPECT_EQ(terms_only.str().find("<NULL>"), std::string::npos);
  EXPECT_NE(terms_only.str().find("----- 2 -----\n\n"), std::string::npos);

  std::ostringstream vars;
  s.debug_dump(vars);
  // p is second on the trail after the atom, hence trail_pos 1.
  const std::string v2 =
      "  --- 2 ---\n  reason: " + std::to_string(reason->id()) +
      "\n  assigns: l_False\n  level: 1\n  term: " + std::to_string(p->get_id()) +
      "\n  activity: 0\n  trail_pos: 1\n  polarity: l_Undef\n";
  EXPECT_NE(vars.str().find(v2), std::string::npos) << vars.str();
  // Variable 0 was enqueued without a reason and has no term, and both show as 0.
  EXPECT_NE(vars.str().find("  --- 0 ---\n  reason: 0\n  assigns: l_True\n  level: 2\n  term: 0\n"),
            std::string::npos);

  // Into a file, which is truncated first; a file that cannot be opened
  // gets nothing and raises nothing.
  const std::string path = test_support::process_temp_dir() + "dpll_dump.txt";
  {
    // The inner scope closes the stream, so the old text is on disk before the dump opens the same
    // path.
    std::ofstream old(path);
    old << "old contents that are longer than nothing\n";
  }
  s.debug_dump(path.c_str());
  std::ifstream in(path);
  std::stringstream back;
  back << in.rdbuf();
  EXPECT_EQ(back.str(), vars.str());
  std::remove(path.c_str());
  EXPECT_NO_THROW(s.debug_dump("/nonexistent-dir/dump.txt"));
}

} // namespace
