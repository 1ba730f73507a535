// Generated constrained Horn-clause problems for the differential tests
// and the benchmark of the Horn pipeline: chains of 1 to 4 relations over
// the integers or the rationals with self loops, mutual recursion and
// non-linear rules, facts only, queries only, define-fun parameters, and
// the same variable names in every clause.
//
//   for (const ChcCase& c : chc_cases(24)) write(c.name, c.script);
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qrx_ic3_test {

struct ChcCase {
  std::string name;
  std::string script;
  // A rule with two relation applications in its body is left after the
  // rewriting passes (a recursive relation applied twice, or a chain of
  // definitions deeper than the passes eliminate): no transition-system
  // form, the engine refuses the script.
  bool nonlinear = false;
};

class ChcWriter {
public:
  ChcWriter(std::uint32_t seed, bool reals) : rng_(seed), reals_(reals) {}

  int pick(int lo, int hi) {
    return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1));
  }
  std::string num(int v) const {
    const std::string a = std::to_string(v < 0 ? -v : v) + (reals_ ? ".0" : "");
    return v < 0 ? "(- " + a + ")" : a;
  }
  const char* sort() const { return reals_ ? "Real" : "Int"; }
  // A rule over the two arguments x, y of each relation (xn, yn after it).
  std::string clause(const std::string& vars, const std::string& body) const {
    return "(assert (forall (" + vars + ") " + body + "))\n";
  }
  std::string vars(std::initializer_list<const char*> names) const {
    std::string out;
    for (const char* n : names)
      out += std::string("(") + n + " " + sort() + ")";
    return out;
  }

  // One chain problem: relations R0..R{n-1}, each with a fact or an
  // entry rule, a self loop, optionally a back edge to R0, optionally a
  // non-linear rule; one query on the last relation.
  std::string chain(int n, bool back_edge, bool nonlinear, bool params) {
    std::string s = "(set-logic HORN)\n";
    for (int i = 0; i < n; ++i)
      s += "(declare-fun R" + std::to_string(i) + " (" + sort() + " " + sort() + ") Bool)\n";
    if (params)
      s += std::string("(define-fun step ((a ") + sort() + ") (b " + sort() + ") (k " + sort() +
           ")) Bool (= b (+ a k)))\n";
    const std::string xy = vars({"x", "y"}), all = vars({"x", "y", "xn", "yn"});
    s += clause(xy, "(=> (and (= x " + num(0) + ") (= y " + num(pick(0, 3)) + ")) (R0 x y))");
    for (int i = 0; i < n; ++i) {
      const std::string r = "R" + std::to_string(i);
      const int a = pick(1, 2), b = pick(0, 2), k = pick(2, 6);
      const std::string upd = params ? "(step x xn " + num(a) + ")" : "(= xn (+ x " + num(a) + "))";
      s += clause(all, "(=> (and (" + r + " x y) (< x " + num(k) + ") " + upd + " (= yn (+ y " +
                           num(b) + "))) (" + r + " xn yn))");
      if (i + 1 < n)
        s += clause(xy, "(=> (and (" + r + " x y) (>= x " + num(pick(1, 3)) + ")) (R" +
                            std::to_string(i + 1) + " y x))");
    }
    const std::string last = "R" + std::to_string(n - 1);
    if (back_edge && n > 1)
      s += clause(all, "(=> (and (" + last + " x y) (< y " + num(pick(2, 5)) +
                           ") (= xn (+ y 1)) (= yn x)) (R0 xn yn))");
    if (nonlinear)
      s += clause(all, "(=> (and (R0 x y) (R0 xn yn) (<= x xn)) (" + last + " (+ x xn) y))");
    s += clause(xy, "(=> (and (" + last + " x y) (> (+ x y) " + num(pick(3, 14)) + ")) false)");
    return s + "(check-sat)\n";
  }

  // Facts only: every relation derivable, nothing to refute.
  std::string facts_only(int n) {
    std::string s = "(set-logic HORN)\n";
    for (int i = 0; i < n; ++i)
      s += "(declare-fun F" + std::to_string(i) + " (" + sort() + ") Bool)\n";
    for (int i = 0; i < n; ++i)
      s +=
          clause(vars({"x"}), "(=> (> x " + num(pick(-3, 3)) + ") (F" + std::to_string(i) + " x))");
    return s + "(check-sat)\n";
  }

  // Queries only: constraints without relations, satisfiable or not.
  std::string queries_only() {
    const int lo = pick(-3, 3), hi = pick(-3, 3);
    return "(set-logic HORN)\n" +
           clause(vars({"x", "y"}),
                  "(=> (and (< x " + num(lo) + ") (> x " + num(hi) + ") (= y (* 2 x))) false)") +
           "(check-sat)\n";
  }

private:
  std::mt19937 rng_;
  bool reals_;
};

// count chain problems with their parameters drawn from the seed, and a
// few facts-only and queries-only problems; names tell the shape.
inline std::vector<ChcCase> chc_cases(int count) {
  std::vector<ChcCase> out;
  for (int i = 0; i < count; ++i) {
    const bool reals = i % 3 == 2;
    ChcWriter w(1000 + static_cast<std::uint32_t>(i), reals);
    const int n = 1 + i % 4;
    const bool back = i % 5 == 1, nonlinear = i % 7 == 3, params = i % 4 == 2;
    out.push_back({"chain" + std::to_string(i) + (reals ? " lra" : " lia") +
                       " n=" + std::to_string(n) + (back ? " mutual" : "") +
                       (nonlinear ? " nonlinear" : "") + (params ? " define-fun" : ""),
                   w.chain(n, back, nonlinear, params), nonlinear});
  }
  for (int i = 0; i < 4; ++i) {
    ChcWriter w(5000 + static_cast<std::uint32_t>(i), i % 2 == 1);
    out.push_back({"facts" + std::to_string(i), w.facts_only(1 + i)});
    out.push_back({"queries" + std::to_string(i), w.queries_only()});
  }
  return out;
}

} // namespace qrx_ic3_test
