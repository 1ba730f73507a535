// The test run against an oracle written here: on generated templates over
// ~p~ and ~q~ (mapped to propositional SEREs over a and b), the emptiness
// that automata_performs_test -e CROSS_EMPTY reports for each construction
// equals a search for a word of the SERE of length at most 8.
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

enum Kind { Pat, Cat, Fuse, And2, And1, Or, Star, Plus, TStar, TPlus };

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
  unsigned rnd(unsigned k) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % k;
  }
  std::unique_ptr<Sere> gen(int d) {
    auto s = std::make_unique<Sere>();
    const unsigned pick = d <= 0 ? rnd(2) : rnd(12);
    if (pick < 2) {
      s->kind = Pat;
      s->pattern = static_cast<int>(pick);
      return s;
    }
    static const Kind kinds[] = {Cat, Fuse, And2, And2, And1, Or, Star, Plus, TStar, TPlus};
    s->kind = kinds[pick - 2];
    if (s->kind == TStar || s->kind == TPlus) return s;
    s->l = gen(d - 1);
    if (s->kind != Star && s->kind != Plus) s->r = gen(d - 1);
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

TEST_F(SereRunOracle, CrossEmptinessEqualsAWordSearch) {
  ASSERT_EQ(run("MODULE main\nVAR a : boolean; b : boolean;\n", "go"), 0) << printed();
  char t[] = "/tmp/wardex_sererunXXXXXX";
  const std::string dir = mkdtemp(t);
  int compared = 0, empties = 0;
  for (int round = 0; round < 30; ++round) {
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
    std::ofstream(dir + "/t") << templates << "\n";
    std::ofstream(dir + "/m") << "~p~;" << kProps[p].sere << "\n~q~;" << kProps[q].sere << "\n";
    std::remove((dir + "/o").c_str());
    ASSERT_EQ(Cmd_CommandExecute(env, ("automata_performs_test -i " + dir + "/t -p " + dir +
                                       "/m -e CROSS_EMPTY -o " + dir + "/o")
                                          .c_str()),
              0)
        << templates << printed();
    std::ifstream out(dir + "/o");
    for (const auto& s : seres) {
      double t1, t2, t3, t4;
      int e1 = -1, e2 = -1, same = -1;
      out >> t1 >> t2 >> e1 >> t3 >> t4 >> e2 >> same;
      Matcher m;
      m.prop[0] = kProps[p].holds;
      m.prop[1] = kProps[q].holds;
      m.add(s.get());
      const int want = m.nonempty() ? 0 : 1;
      EXPECT_EQ(e1, want) << text(*s) << " with ~p~ " << kProps[p].sere << ", ~q~ "
                          << kProps[q].sere << " (framework)";
      EXPECT_EQ(e2, want) << text(*s) << " with ~p~ " << kProps[p].sere << ", ~q~ "
                          << kProps[q].sere << " (sugar)";
      EXPECT_EQ(same, e1 == e2 ? 1 : 0);
      ++compared;
      empties += want;
    }
  }
  std::system(("rm -rf " + dir).c_str());
  EXPECT_EQ(compared, 180);
  EXPECT_GT(empties, 10);
}

} // namespace
