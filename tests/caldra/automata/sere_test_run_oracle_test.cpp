// The test run against an oracle written here: on generated templates over
// ~p~ and ~q~ (mapped to propositional SEREs over a and b), negated SEREs
// among them, the emptiness that automata_performs_test -e CROSS_EMPTY
// reports for each construction equals a search for a word of the SERE of
// length at most 8, and -e CROSS_TEST finds the two constructions' languages
// equal.
#include "../compile/caldra_env_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum Kind { Pat, Cat, Fuse, And2, And1, Or, Star, Plus, TStar, TPlus, Not };

struct Sere {
  Kind kind;
  int pattern = 0; // Pat: 0 is ~p~, 1 is ~q~
  std::unique_ptr<Sere> l, r;
};

const int kMax = 8;

// The matches of a SERE on the prefixes of a word, extended one letter at a
// time: m[i][j] when the SERE matches letters i..j-1.
struct Matcher {
  struct Node {
    const Sere* s;
    int l = -1, r = -1;
    std::array<std::array<bool, kMax + 1>, kMax + 1> m{}, star{};
  };
  std::vector<Node> nodes; // children before parents
  bool (*prop[2])(unsigned);
  int add(const Sere* s) {
    Node n;
    n.s = s;
    if (s->l) n.l = add(s->l.get());
    if (s->r) n.r = add(s->r.get());
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  }
  // Fills column j of every node for the word w (letters w[0..j-1]).
  void column(const std::vector<unsigned>& w, int j) {
    for (Node& n : nodes) {
      auto L = [&](int i, int k) { return nodes[n.l].m[i][k]; };
      auto R = [&](int i, int k) { return nodes[n.r].m[i][k]; };
      for (int i = j; i >= 0; --i) {
        bool v = false;
        switch (n.s->kind) {
        case Pat:
          v = j == i + 1 && prop[n.s->pattern](w[i]);
          break;
        case Cat:
          for (int k = i; k <= j && !v; ++k)
            v = L(i, k) && R(k, j);
          break;
        case Fuse:
          for (int k = i + 1; k <= j && !v; ++k)
            v = L(i, k) && R(k - 1, j);
          break;
        case And2:
          v = L(i, j) && R(i, j);
          break;
        case And1: {
          bool lp = false, rp = false;
          for (int k = i; k <= j; ++k) {
            lp = lp || L(i, k);
            rp = rp || R(i, k);
          }
          v = (L(i, j) && rp) || (R(i, j) && lp);
          break;
        }
        case Or:
          v = L(i, j) || R(i, j);
          break;
        case Star:
        case Plus: {
          bool s = i == j;
          for (int k = i + 1; k <= j && !s; ++k)
            s = L(i, k) && n.star[k][j];
          n.star[i][j] = s;
          if (n.s->kind == Star) {
            v = s;
          } else {
            for (int k = i; k <= j && !v; ++k)
              v = L(i, k) && n.star[k][j];
          }
          break;
        }
        case TStar:
          v = true;
          break;
        case TPlus:
          v = j > i;
          break;
        case Not: // the complement over finite words
          v = !L(i, j);
          break;
        }
        n.m[i][j] = v;
      }
    }
  }
  // Whether some word of length at most kMax over four letters matches.
  bool nonempty() {
    std::vector<unsigned> w;
    column(w, 0);
    if (nodes.back().m[0][0]) return true;
    return search(w);
  }
  bool search(std::vector<unsigned>& w) {
    if (static_cast<int>(w.size()) == kMax) return false;
    for (unsigned letter = 0; letter < 4; ++letter) {
      w.push_back(letter);
      column(w, static_cast<int>(w.size()));
      const bool hit = nodes.back().m[0][w.size()] || search(w);
      w.pop_back();
      if (hit) return true;
    }
    return false;
  }
};

class SereRunOracle : public CaldraEnvTest {
public:
  SereRunOracle() { extended_commands = true; }

protected:
  unsigned seed = 20261229u;
  bool negations = false; // negated SEREs among the generated ones
  void crossRounds(int rounds);
  unsigned rnd(unsigned k) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % k;
  }
  std::unique_ptr<Sere> gen(int d) {
    auto s = std::make_unique<Sere>();
    const unsigned pick = d <= 0 ? rnd(2) : rnd(negations ? 14 : 12);
    if (pick < 2) {
      s->kind = Pat;
      s->pattern = static_cast<int>(pick);
      return s;
    }
    static const Kind kinds[] = {Cat,  Fuse, And2,  And2,  And1, Or,
                                 Star, Plus, TStar, TPlus, Not,  Not};
    s->kind = kinds[pick - 2];
    if (s->kind == TStar || s->kind == TPlus) return s;
    s->l = gen(d - 1);
    if (s->kind != Star && s->kind != Plus && s->kind != Not) s->r = gen(d - 1);
    return s;
  }
  static std::string text(const Sere& s) {
    auto b = [](const Sere& x) { return "{" + text(x) + "}"; };
    switch (s.kind) {
    case Pat:
      return s.pattern == 0 ? "~p~" : "~q~";
    case Cat:
      return b(*s.l) + " ; " + b(*s.r);
    case Fuse:
      return b(*s.l) + " : " + b(*s.r);
    case And2:
      return b(*s.l) + " && " + b(*s.r);
    case And1:
      return b(*s.l) + " & " + b(*s.r);
    case Or:
      return b(*s.l) + " | " + b(*s.r);
    case Star:
      return b(*s.l) + "[*]";
    case Plus:
      return b(*s.l) + "[+]";
    case TStar:
      return "[*]";
    case Not:
      return "!" + b(*s.l);
    default:
      return "[+]";
    }
  }
};

// Letters: bit 0 is a, bit 1 is b.
const struct {
  const char* sere;
  bool (*holds)(unsigned);
} kProps[] = {
    {"{a}", [](unsigned w) { return (w & 1) != 0; }},
    {"{b & !a}", [](unsigned w) { return w == 2; }},
    {"{a | b}", [](unsigned w) { return w != 0; }},
    {"{!b}", [](unsigned w) { return (w & 2) == 0; }},
    {"{!a}", [](unsigned w) { return (w & 1) == 0; }},
};

// One run of automata_performs_test over the templates, ~p~ and ~q~ mapped
// to the propositional SEREs: the numbers of each output line.
std::vector<std::vector<double>> performs(TesselEnv_ptr env, const std::string& dir,
                                          const std::string& templates, const char* p,
                                          const char* q, const char* test) {
  std::ofstream(dir + "/t") << templates << "\n";
  std::ofstream(dir + "/m") << "~p~;" << p << "\n~q~;" << q << "\n";
  std::remove((dir + "/o").c_str());
  std::vector<std::vector<double>> rows;
  if (Cmd_CommandExecute(env, ("automata_performs_test -i " + dir + "/t -p " + dir + "/m -e " +
                               test + " -o " + dir + "/o")
                                  .c_str()) != 0)
    return rows;
  std::ifstream out(dir + "/o");
  std::string line;
  while (std::getline(out, line)) {
    std::istringstream in(line);
    std::vector<double> row;
    for (double x; in >> x;)
      row.push_back(x);
    rows.push_back(row);
  }
  return rows;
}

// The complement of a SERE over finite words, by both constructions: the
// sugar one once determinised through the breakpoint expansion, which reads
// infinite words, and lost the prefixes of matches and the empty word.
TEST_F(SereRunOracle, NegatedSeresAgreeAcrossConstructions) {
  ASSERT_EQ(run("MODULE main\nVAR a : boolean; b : boolean;\n", "go"), 0) << printed();
  char t[] = "/tmp/wardex_sererunXXXXXX";
  const std::string dir = mkdtemp(t);
  const auto rows =
      performs(env, dir, "!{~p~},\n!{~p~ ; ~q~},\n{!{~p~}} ; {~q~}", "{a}", "{b}", "CROSS_TEST");
  ASSERT_EQ(rows.size(), 3u) << printed();
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[2], 1) << "framework minus sugar is not empty, line " << (&r - rows.data());
    EXPECT_EQ(r[5], 1) << "sugar minus framework is not empty, line " << (&r - rows.data());
  }
  // Each language against the words of length at most 8: the empty word and
  // the single letter a are words of !{a ; b}; {b} is one of {!{a}} ; {b}.
  struct Case {
    const char* sere;
    bool empty;
  };
  const Case cases[] = {
      {"{!{~p~ ; ~q~}} && {~p~}", false}, {"{{!{~p~}} ; {~q~}} && {~q~}", false},
      {"{!{~p~}} && {~p~}", true},        {"{!{~p~ ; ~q~}} && {~p~ ; ~q~}", true},
      {"{!{[*]}} && {[*]}", true},        {"{!{~p~}} && {[+]}", false},
  };
  std::string templates;
  for (const Case& c : cases)
    templates += std::string(&c == cases ? "" : ",\n") + c.sere;
  const auto empties = performs(env, dir, templates, "{a}", "{b}", "CROSS_EMPTY");
  ASSERT_EQ(empties.size(), std::size(cases)) << printed();
  for (size_t i = 0; i < empties.size(); ++i) {
    EXPECT_EQ(empties[i][2], cases[i].empty ? 1 : 0) << cases[i].sere << " (framework)";
    EXPECT_EQ(empties[i][5], cases[i].empty ? 1 : 0) << cases[i].sere << " (sugar)";
  }
  std::system(("rm -rf " + dir).c_str());
}

// Rounds of six generated templates: each construction's emptiness equals
// the word search, and the two constructions accept the same words.
void SereRunOracle::crossRounds(int rounds) {
  ASSERT_EQ(run("MODULE main\nVAR a : boolean; b : boolean;\n", "go"), 0) << printed();
  char t[] = "/tmp/wardex_sererunXXXXXX";
  const std::string dir = mkdtemp(t);
  int compared = 0, empties = 0;
  for (int round = 0; round < rounds; ++round) {
    const unsigned p = rnd(5), q = rnd(5);
    std::vector<std::unique_ptr<Sere>> seres;
    std::string templates;
    for (int k = 0; k < 6; ++k) {
      // Half of them length-matching conjunctions, where empty languages live.
      if (rnd(2) == 0) {
        auto c = std::make_unique<Sere>();
        c->kind = rnd(2) == 0 ? And2 : Fuse;
        c->l = gen(1);
        c->r = gen(1);
        seres.push_back(std::move(c));
      } else {
        seres.push_back(gen(1 + static_cast<int>(rnd(2))));
      }
      templates += (k ? ",\n" : "") + text(*seres.back());
    }
    const auto rows = performs(env, dir, templates, kProps[p].sere, kProps[q].sere, "CROSS_EMPTY");
    ASSERT_EQ(rows.size(), seres.size()) << templates << printed();
    const auto same = performs(env, dir, templates, kProps[p].sere, kProps[q].sere, "CROSS_TEST");
    ASSERT_EQ(same.size(), seres.size()) << templates << printed();
    for (size_t i = 0; i < seres.size(); ++i) {
      const Sere& s = *seres[i];
      ASSERT_EQ(rows[i].size(), 7u);
      Matcher m;
      m.prop[0] = kProps[p].holds;
      m.prop[1] = kProps[q].holds;
      m.add(&s);
      const int want = m.nonempty() ? 0 : 1;
      const std::string what = text(s) + " with ~p~ " + kProps[p].sere + ", ~q~ " + kProps[q].sere;
      EXPECT_EQ(rows[i][2], want) << what << " (framework)";
      EXPECT_EQ(rows[i][5], want) << what << " (sugar)";
      EXPECT_EQ(rows[i][6], rows[i][2] == rows[i][5] ? 1 : 0);
      EXPECT_EQ(same[i][2], 1) << what << ": framework words the sugar automaton lacks";
      EXPECT_EQ(same[i][5], 1) << what << ": sugar words the framework automaton lacks";
      ++compared;
      empties += want;
    }
  }
  std::system(("rm -rf " + dir).c_str());
  EXPECT_EQ(compared, 6 * rounds);
  EXPECT_GT(empties, 10);
}

TEST_F(SereRunOracle, CrossEmptinessEqualsAWordSearch) {
  crossRounds(30);
}

TEST_F(SereRunOracle, CrossEmptinessAndLanguagesOfNegatedSeres) {
  negations = true;
  seed = 20270101u;
  crossRounds(30);
}

} // namespace
