// lbt as an oracle: the generalised Büchi automaton lbt writes for an LTL
// formula in its prefix syntax (atoms p0, p1, ...), read back, with its
// guards evaluated on letters (bit i is pi) and an emptiness check.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lbt_oracle {

// A generalised Büchi automaton written by lbt: states with their initial
// flag, acceptance sets and edges (destination, guard in prefix form).
struct LbtAutomaton {
  struct State {
    bool initial = false;
    std::vector<int> sets;
    std::vector<std::pair<int, std::vector<std::string>>> edges;
  };
  int setCount = 0;
  std::vector<State> states;
};

inline bool lbtGuard(const std::vector<std::string>& g, size_t& at, int letter) {
  const std::string t = g[at++];
  if (t == "t") return true;
  if (t == "f") return false;
  if (t == "!") return !lbtGuard(g, at, letter);
  if (t == "&" || t == "|") {
    const bool l = lbtGuard(g, at, letter);
    const bool r = lbtGuard(g, at, letter);
    return t == "&" ? l && r : l || r;
  }
  return ((letter >> std::atoi(t.c_str() + 1)) & 1) != 0; // pN
}

inline bool lbtRead(const std::string& formula, LbtAutomaton& out) {
  char path[] = "/tmp/wardex_lbt_testXXXXXX";
  const int fd = mkstemp(path);
  const std::string line = formula + "\n";
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  const std::string cmd = std::string("lbt < ") + path;
  FILE* p = written ? popen(cmd.c_str(), "r") : nullptr;
  if (p == nullptr) return false;
  std::vector<std::string> words;
  char buf[256];
  while (std::fscanf(p, "%255s", buf) == 1)
    words.push_back(buf);
  pclose(p);
  unlink(path);
  size_t at = 0;
  auto next = [&]() { return at < words.size() ? words[at++] : std::string("-1"); };
  const int n = std::atoi(next().c_str());
  out.setCount = std::atoi(next().c_str());
  out.states.assign(static_cast<size_t>(n), {});
  for (int k = 0; k < n; ++k) {
    const int id = std::atoi(next().c_str());
    LbtAutomaton::State& s = out.states[static_cast<size_t>(id)];
    s.initial = next() == "1";
    for (std::string w = next(); w != "-1"; w = next())
      s.sets.push_back(std::atoi(w.c_str()));
    for (std::string w = next(); w != "-1"; w = next()) {
      // a guard is one prefix expression: read tokens until it is complete
      std::vector<std::string> g;
      int open = 1;
      while (open > 0) {
        const std::string t = next();
        g.push_back(t);
        open += (t == "&" || t == "|") ? 1 : (t == "!" ? 0 : -1);
      }
      s.edges.emplace_back(std::atoi(w.c_str()), g);
    }
  }
  return true;
}

// Whether some run from an initial state visits every acceptance set
// infinitely often, reading letters of `atoms` propositions.
inline bool lbtNonEmpty(const LbtAutomaton& a, int atoms) {
  const int n = static_cast<int>(a.states.size());
  std::vector<std::vector<int>> next(static_cast<size_t>(n));
  for (int q = 0; q < n; ++q)
    for (const auto& [d, g] : a.states[static_cast<size_t>(q)].edges)
      for (int letter = 0; letter < (1 << atoms); ++letter) {
        size_t at = 0;
        if (lbtGuard(g, at, letter)) {
          next[static_cast<size_t>(q)].push_back(d);
          break;
        }
      }
  // reach[x][y]: y reachable from x in one or more steps
  std::vector<std::vector<char>> reach(static_cast<size_t>(n),
                                       std::vector<char>(static_cast<size_t>(n), 0));
  for (int q = 0; q < n; ++q)
    for (int d : next[static_cast<size_t>(q)])
      reach[static_cast<size_t>(q)][static_cast<size_t>(d)] = 1;
  for (int k = 0; k < n; ++k)
    for (int x = 0; x < n; ++x)
      if (reach[static_cast<size_t>(x)][static_cast<size_t>(k)] != 0)
        for (int y = 0; y < n; ++y)
          if (reach[static_cast<size_t>(k)][static_cast<size_t>(y)] != 0)
            reach[static_cast<size_t>(x)][static_cast<size_t>(y)] = 1;
  for (int q0 = 0; q0 < n; ++q0) {
    if (!a.states[static_cast<size_t>(q0)].initial) continue;
    for (int x = 0; x < n; ++x) {
      if ((x != q0 && reach[static_cast<size_t>(q0)][static_cast<size_t>(x)] == 0) ||
          reach[static_cast<size_t>(x)][static_cast<size_t>(x)] == 0)
        continue;
      std::vector<char> met(static_cast<size_t>(a.setCount), 0);
      for (int y = 0; y < n; ++y)
        if ((y == x || (reach[static_cast<size_t>(x)][static_cast<size_t>(y)] != 0 &&
                        reach[static_cast<size_t>(y)][static_cast<size_t>(x)] != 0)))
          for (int s : a.states[static_cast<size_t>(y)].sets)
            met[static_cast<size_t>(s)] = 1;
      if (std::all_of(met.begin(), met.end(), [](char c) { return c != 0; })) return true;
    }
  }
  return false;
}

} // namespace lbt_oracle
