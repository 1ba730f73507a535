// The meaning of @F~ and @O~ through the whole property pipeline: on
// generated small finite models, check_ltlspec (whose property rewriter now
// rewrites at-time operators into monitors) agrees with an exhaustive
// lasso search that evaluates the operators directly: the value of e at the
// nearest later (earlier) state where c holds, free when there is none.
#include "timed_env_fixture.h"

#include <functional>
#include <random>
#include <vector>

namespace {

// States 0..2 of the variable s; x is s = 1, y is s = 2.
constexpr int kStates = 3;
bool x_of(int s) {
  return s == 1;
}
bool y_of(int s) {
  return s == 2;
}

// The at-time atoms: sampled and condition over a state.
struct AtAtom {
  const char* text;
  bool future; // @F~, else @O~
  std::function<bool(int)> sampled, condition;
};
const std::vector<AtAtom>& at_atoms() {
  static const std::vector<AtAtom> atoms = {
      {"(x @F~ y)", true, x_of, y_of},
      {"(y @O~ x)", false, y_of, x_of},
      {"(y @F~ !y)", true, y_of, [](int s) { return !y_of(s); }},
      {"(x @O~ (x | y))", false, x_of, [](int s) { return x_of(s) || y_of(s); }},
  };
  return atoms;
}

// A formula: op 0 atom x, 1 atom y, 2 at-time atom, 3 !, 4 &, 5 |, 6 X, 7 G, 8 F, 9 U.
struct Formula {
  int op;
  int atom = 0;
  std::vector<Formula> kids;
  std::string text() const {
    switch (op) {
    case 0:
      return "x";
    case 1:
      return "y";
    case 2:
      return at_atoms()[atom].text;
    case 3:
      return "!(" + kids[0].text() + ")";
    case 4:
      return "(" + kids[0].text() + " & " + kids[1].text() + ")";
    case 5:
      return "(" + kids[0].text() + " | " + kids[1].text() + ")";
    case 6:
      return "X (" + kids[0].text() + ")";
    case 7:
      return "G (" + kids[0].text() + ")";
    case 8:
      return "F (" + kids[0].text() + ")";
    default:
      return "(" + kids[0].text() + " U " + kids[1].text() + ")";
    }
  }
};

Formula random_formula(std::mt19937& rng, int depth) {
  if (depth == 0 || rng() % 4 == 0) {
    const unsigned r = rng() % 6;
    if (r < 2) return {static_cast<int>(r), 0, {}};
    return {2, static_cast<int>(rng() % at_atoms().size()), {}};
  }
  const int op = 3 + static_cast<int>(rng() % 7);
  Formula f{op, 0, {}};
  f.kids.push_back(random_formula(rng, depth - 1));
  if (op == 4 || op == 5 || op == 9) f.kids.push_back(random_formula(rng, depth - 1));
  return f;
}

// A lasso word: states at positions 0..n-1, position n-1 followed by loop.
struct Word {
  std::vector<int> states;
  int loop;
  int next(int p) const { return p + 1 < static_cast<int>(states.size()) ? p + 1 : loop; }
};

// The values of an at-time atom along the word; free positions get `free`.
std::vector<bool> at_values(const AtAtom& a, const Word& w, bool free) {
  const int n = static_cast<int>(w.states.size());
  std::vector<bool> v(n, free);
  for (int p = 0; p < n; ++p) {
    if (a.future) {
      int q = p;
      for (int step = 0; step <= n; ++step) {
        q = w.next(q);
        if (a.condition(w.states[q])) {
          v[p] = a.sampled(w.states[q]);
          break;
        }
      }
    } else {
      for (int q = p - 1; q >= 0; --q)
        if (a.condition(w.states[q])) {
          v[p] = a.sampled(w.states[q]);
          break;
        }
    }
  }
  return v;
}

std::vector<bool> eval(const Formula& f, const Word& w, const std::vector<std::vector<bool>>& at) {
  const int n = static_cast<int>(w.states.size());
  std::vector<bool> r(n);
  switch (f.op) {
  case 0:
  case 1:
    for (int p = 0; p < n; ++p)
      r[p] = f.op == 0 ? x_of(w.states[p]) : y_of(w.states[p]);
    return r;
  case 2:
    return at[f.atom];
  default:
    break;
  }
  const std::vector<bool> a = eval(f.kids[0], w, at);
  const std::vector<bool> b = f.kids.size() > 1 ? eval(f.kids[1], w, at) : a;
  auto until = [&](const std::vector<bool>& l, const std::vector<bool>& g) {
    std::vector<bool> u(n, false);
    for (int round = 0; round <= n; ++round)
      for (int p = n - 1; p >= 0; --p)
        u[p] = g[p] || (l[p] && u[w.next(p)]);
    return u;
  };
  std::vector<bool> all(n, true), neg(n);
  switch (f.op) {
  case 3:
    for (int p = 0; p < n; ++p)
      r[p] = !a[p];
    return r;
  case 4:
  case 5:
    for (int p = 0; p < n; ++p)
      r[p] = f.op == 4 ? a[p] && b[p] : a[p] || b[p];
    return r;
  case 6:
    for (int p = 0; p < n; ++p)
      r[p] = a[w.next(p)];
    return r;
  case 7:
    for (int p = 0; p < n; ++p)
      neg[p] = !a[p];
    r = until(all, neg);
    for (int p = 0; p < n; ++p)
      r[p] = !r[p];
    return r;
  case 8:
    return until(all, a);
  default:
    return until(a, b);
  }
}

struct Model {
  std::vector<int> init;
  std::vector<std::vector<int>> succ;
  std::string text(const std::string& property) const {
    std::string m = "MODULE main\nVAR s : 0..2;\nDEFINE x := s = 1; y := s = 2;\nINIT s in {";
    for (std::size_t i = 0; i < init.size(); ++i)
      m += (i ? ", " : "") + std::to_string(init[i]);
    m += "};\nTRANS\n";
    for (int s = 0; s < kStates; ++s) {
      m += std::string(s ? " & " : "  ") + "(s = " + std::to_string(s) + " -> next(s) in {";
      for (std::size_t i = 0; i < succ[s].size(); ++i)
        m += (i ? ", " : "") + std::to_string(succ[s][i]);
      m += "})\n";
    }
    return m + "LTLSPEC " + property + "\n";
  }
};

// Whether the formula holds at position 0 of every lasso of up to `bound`
// states from an initial state, for every choice of the free values.
bool oracle(const Model& m, const Formula& f, int bound) {
  const auto& atoms = at_atoms();
  std::vector<int> path;
  std::function<bool()> extend = [&]() -> bool {
    const int last = path.back();
    for (int loop = 0; loop < static_cast<int>(path.size()); ++loop) {
      bool closes = false;
      for (int t : m.succ[last])
        closes = closes || t == path[loop];
      if (!closes) continue;
      // The loop once more, so that every at-time value repeats with it.
      Word w{path, static_cast<int>(path.size())};
      for (int i = loop; i < static_cast<int>(path.size()); ++i)
        w.states.push_back(path[i]);
      for (unsigned frees = 0; frees < (1u << atoms.size()); ++frees) {
        std::vector<std::vector<bool>> at;
        for (std::size_t k = 0; k < atoms.size(); ++k)
          at.push_back(at_values(atoms[k], w, ((frees >> k) & 1) != 0));
        if (!eval(f, w, at)[0]) return false;
      }
    }
    if (static_cast<int>(path.size()) == bound) return true;
    for (int t : m.succ[last]) {
      path.push_back(t);
      const bool ok = extend();
      path.pop_back();
      if (!ok) return false;
    }
    return true;
  };
  for (int s : m.init) {
    path = {s};
    if (!extend()) return false;
  }
  return true;
}

TEST_F(TimedEnvTest, AtTimeOperatorsAgreeWithALassoOracle) {
  std::mt19937 rng(2026);
  int checked = 0, held = 0;
  for (int i = 0; i < 320; ++i) {
    Model m;
    for (int s = 0; s < kStates; ++s) {
      if (rng() % 2 || (s == kStates - 1 && m.init.empty())) m.init.push_back(s);
      std::vector<int> succ;
      for (int t = 0; t < kStates; ++t)
        if (rng() % 2) succ.push_back(t);
      if (succ.empty()) succ.push_back(static_cast<int>(rng() % kStates));
      m.succ.push_back(succ);
    }
    Formula f = random_formula(rng, 3);
    // Every property mentions an at-time operator.
    if (f.text().find('@') == std::string::npos)
      f = Formula{4, 0, {f, Formula{2, static_cast<int>(rng() % at_atoms().size()), {}}}};
    const std::string model = m.text(f.text());
    ASSERT_EQ(read(model, "go; check_ltlspec"), 0) << model << printed();
    const std::string out = printed();
    const bool is_true = out.find("is true") != std::string::npos;
    ASSERT_NE(is_true, out.find("is false") != std::string::npos) << model << out;
    EXPECT_EQ(is_true, oracle(m, f, 7)) << model;
    ++checked;
    held += is_true ? 1 : 0;
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0) << printed();
  }
  EXPECT_EQ(checked, 320);
  // Both verdicts occur.
  EXPECT_GT(held, 10);
  EXPECT_LT(held, 300);
}

} // namespace
