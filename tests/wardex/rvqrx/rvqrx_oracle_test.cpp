// Differential against an explicit oracle: generated models over two to
// four variables in 0..2 and a free Boolean input, generated LTL
// properties with future and past operators, and observation streams
// (full and partial) with hard and soft resets. About half the models
// keep integer variables in 0..2 by INVAR and step them by TRANS, the
// others declare them as ranges and step them by ASSIGN. The oracle builds
// the product of the model's states with every valuation of the
// property's temporal subformulas, keeps the nodes from which a fair lasso
// starts (every eventuality fulfilled infinitely often), and follows the
// observations through it exactly; its verdicts (unknown both sides, true
// only satisfying, false only violating, error neither) are compared with
// the SMT monitor's at depths 0, 1 and 3 and with the finite-state
// monitor's (the integer models with their variables declared as ranges).
#include "lasso_smt.h"
#include "rvqrx_fixture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using State = std::vector<int>; // the integer variables, then the input b

const char* const kNames[] = {"x", "y", "z", "w"};

// A state predicate with its model text.
struct Pred {
  std::string text;
  std::function<bool(const State&)> holds;
};

using Formula = lasso_smt::Ltl;
using FormulaPtr = lasso_smt::LtlPtr;

struct Case {
  unsigned ints = 2;
  bool ranges = false; // range variables stepped by ASSIGN, else integers by TRANS
  bool init = false;   // x starts at 0
  std::string trans;
  std::string assign; // the same steps as next assignments
  // The same steps again as set-valued assignments of integers: ranges for
  // sets of constants, every other value through a define.
  std::string set_assign, set_defines;
  std::vector<std::function<bool(const State&, const State&)>> steps; // per variable
  FormulaPtr property;
  // Observations as text and predicate; "!hard" / "!soft" resets.
  std::vector<Pred> stream;
};

Pred atom_of(Lcg& g, unsigned ints) {
  const unsigned i = g.pick(ints), j = (i + 1 + g.pick(ints - 1)) % ints;
  const int c = static_cast<int>(g.pick(3));
  const std::string v = kNames[i], u = kNames[j];
  switch (g.pick(4)) {
  case 0:
    return {v + " = " + std::to_string(c), [i, c](const State& s) { return s[i] == c; }};
  case 1:
    return {v + " = " + u, [i, j](const State& s) { return s[i] == s[j]; }};
  case 2:
    return {v + " > " + u, [i, j](const State& s) { return s[i] > s[j]; }};
  default:
    return {"b", [ints](const State& s) { return s[ints] != 0; }};
  }
}

FormulaPtr formula_of(Lcg& g, unsigned ints, int depth) {
  auto f = std::make_shared<Formula>();
  if (depth == 0 || g.pick(5) == 0) {
    const Pred p = atom_of(g, ints);
    f->model = p.text;
    f->holds = p.holds;
    return f;
  }
  static const Formula::Kind kinds[] = {
      Formula::Not,      Formula::And,          Formula::Or,       Formula::Next,
      Formula::Globally, Formula::Finally,      Formula::Until,    Formula::Yesterday,
      Formula::Once,     Formula::Historically, Formula::Globally, Formula::Finally};
  f->kind = kinds[g.pick(12)];
  f->a = formula_of(g, ints, depth - 1);
  if (f->kind == Formula::And || f->kind == Formula::Or || f->kind == Formula::Until)
    f->b = formula_of(g, ints, depth - 1);
  return f;
}

// Every variable's step keeps a successor inside 0..2 for every state.
void step_of(Lcg& g, Case& c, unsigned i) {
  const std::string v = kNames[i];
  const unsigned j = (i + 1) % c.ints, b = c.ints;
  const std::string u = kNames[j];
  std::string text, value, set_value;
  std::function<bool(const State&, const State&)> step;
  switch (g.pick(5)) {
  case 0:
    text = "next(" + v + ") = " + v;
    value = v;
    step = [i](const State& s, const State& t) { return t[i] == s[i]; };
    break;
  case 1:
    text = "(next(" + v + ") = " + v + " | next(" + v + ") = " + v + " + 1)";
    value = "case " + v + " < 2 : {" + v + ", " + v + " + 1}; TRUE : " + v + "; esac";
    step = [i](const State& s, const State& t) { return t[i] == s[i] || t[i] == s[i] + 1; };
    break;
  case 2:
    text = "next(" + v + ") = " + u;
    value = u;
    step = [i, j](const State& s, const State& t) { return t[i] == s[j]; };
    break;
  case 3:
    text = "(b -> next(" + v + ") = 0)";
    value = "case b : 0; TRUE : {0, 1, 2}; esac";
    set_value = "case b : 0; TRUE : 0..2; esac";
    step = [i, b](const State& s, const State& t) { return s[b] == 0 || t[i] == 0; };
    break;
  default:
    text = "(next(" + v + ") = 0 | next(" + v + ") = " + u + ")";
    value = "{0, " + u + "}";
    step = [i, j](const State& s, const State& t) { return t[i] == 0 || t[i] == s[j]; };
  }
  c.trans += (c.trans.empty() ? "" : " & ") + text;
  c.assign += " next(" + v + ") := " + value + ";";
  if (set_value.empty()) set_value = value;
  if (i % 2 == 1) {
    c.set_defines += " s_" + v + " := " + set_value + ";";
    set_value = "s_" + v;
  }
  // A set-valued initial assignment that the invariant's range allows.
  if (i == 1) c.set_assign += " init(" + v + ") := 0..2;";
  c.set_assign += " next(" + v + ") := " + set_value + ";";
  c.steps.push_back(step);
}

Pred observation_of(Lcg& g, unsigned ints) {
  // Full: every variable; partial: one or two of them.
  const bool full = g.pick(2) == 0;
  std::vector<std::pair<unsigned, int>> fixed;
  for (unsigned i = 0; i <= ints; ++i)
    if (full || g.pick(3) == 0) fixed.emplace_back(i, static_cast<int>(g.pick(i == ints ? 2 : 3)));
  if (fixed.empty()) fixed.emplace_back(0, static_cast<int>(g.pick(3)));
  std::string text;
  for (auto [i, v] : fixed) {
    if (!text.empty()) text += " & ";
    text += i == ints ? (v ? "b" : "!b") : std::string(kNames[i]) + " = " + std::to_string(v);
  }
  return {text, [fixed](const State& s) {
            for (auto [i, v] : fixed)
              if (s[i] != v) return false;
            return true;
          }};
}

std::vector<Case> generate(unsigned n, std::uint64_t seed = 20261229) {
  Lcg g{seed};
  std::vector<Case> cases;
  for (unsigned k = 0; k < n; ++k) {
    Case c;
    c.ints = 2 + g.pick(3);
    c.ranges = g.pick(2) == 1;
    c.init = g.pick(3) == 0;
    for (unsigned i = 0; i < c.ints; ++i)
      step_of(g, c, i);
    c.property = formula_of(g, c.ints, 3);
    const unsigned length = 3 + g.pick(4);
    for (unsigned s = 0; s < length; ++s) {
      const unsigned r = g.pick(8);
      if (s > 0 && r == 0) c.stream.push_back({"!hard", nullptr});
      if (s > 0 && r == 1) c.stream.push_back({"!soft", nullptr});
      c.stream.push_back(observation_of(g, c.ints));
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// The product of the model's states with the valuations of the temporal
// subformulas, the nodes a fair lasso starts from, and the monitor's two
// node sets followed through a stream.
class Oracle {
public:
  explicit Oracle(const Case& c) : c_(c) {
    collect(c.property);
    const unsigned ints = c.ints;
    unsigned count = 1;
    for (unsigned i = 0; i < ints; ++i)
      count *= 3;
    for (unsigned code = 0; code < count * 2; ++code) {
      State s(ints + 1);
      unsigned rest = code;
      for (unsigned i = 0; i < ints; ++i) {
        s[i] = static_cast<int>(rest % 3);
        rest /= 3;
      }
      s[ints] = static_cast<int>(rest);
      states_.push_back(s);
    }
    const unsigned vals = 1u << temporal_.size();
    nodes_ = static_cast<unsigned>(states_.size()) * vals;
    values_.resize(nodes_);
    for (unsigned n = 0; n < nodes_; ++n)
      values_[n] = evaluate(states_[n / vals], n % vals);
    succ_.resize(nodes_);
    for (unsigned s = 0; s < states_.size(); ++s)
      for (unsigned t = 0; t < states_.size(); ++t) {
        bool step = true;
        for (const auto& f : c.steps)
          step = step && f(states_[s], states_[t]);
        if (!step) continue;
        for (unsigned v = 0; v < vals; ++v)
          for (unsigned w = 0; w < vals; ++w)
            if (linked(s * vals + v, t * vals + w)) succ_[s * vals + v].push_back(t * vals + w);
      }
    fair_ = fair_nodes();
  }

  // The verdicts of the stream's observations.
  std::vector<std::string> verdicts() {
    std::vector<std::string> out;
    restart();
    for (const Pred& o : c_.stream) {
      if (o.text == "!hard") {
        restart();
        continue;
      }
      if (o.text == "!soft") {
        std::vector<char> present(nodes_, 0);
        for (unsigned n = 0; n < nodes_; ++n)
          present[n] = pos_[n] || neg_[n];
        std::vector<char> next = image(present);
        for (unsigned n = 0; n < nodes_; ++n) {
          pos_[n] = next[n] && root(n);
          neg_[n] = next[n] && !root(n);
        }
        fresh_ = true;
        continue;
      }
      for (std::vector<char>* side : {&pos_, &neg_}) {
        if (!fresh_) *side = image(*side);
        for (unsigned n = 0; n < nodes_; ++n)
          (*side)[n] = (*side)[n] && o.holds(state(n));
      }
      fresh_ = false;
      const bool p = meets_fair(pos_), q = meets_fair(neg_);
      out.push_back(p && q ? "unknown" : p ? "true" : q ? "false" : "error");
    }
    return out;
  }

private:
  // Subformulas in post-order; the temporal ones get a valuation bit.
  void collect(const FormulaPtr& f) {
    if (f->a) collect(f->a);
    if (f->b) collect(f->b);
    index_[f.get()] = static_cast<int>(subs_.size());
    if (f->kind != Formula::Atom && f->kind != Formula::Not && f->kind != Formula::And &&
        f->kind != Formula::Or)
      bit_[f.get()] = static_cast<int>(temporal_.size()), temporal_.push_back(f.get());
    subs_.push_back(f.get());
  }
  int at(const Formula* f) const { return index_.at(f); }

  std::vector<char> evaluate(const State& s, unsigned val) const {
    std::vector<char> v(subs_.size());
    for (std::size_t k = 0; k < subs_.size(); ++k) {
      const Formula* f = subs_[k];
      switch (f->kind) {
      case Formula::Atom:
        v[k] = f->holds(s);
        break;
      case Formula::Not:
        v[k] = !v[at(f->a.get())];
        break;
      case Formula::And:
        v[k] = v[at(f->a.get())] && v[at(f->b.get())];
        break;
      case Formula::Or:
        v[k] = v[at(f->a.get())] || v[at(f->b.get())];
        break;
      default:
        v[k] = (val >> bit_.at(f)) & 1u;
      }
    }
    return v;
  }

  const State& state(unsigned n) const { return states_[n >> temporal_.size()]; }
  bool value(unsigned n, const Formula* f) const { return values_[n][at(f)]; }
  bool root(unsigned n) const { return value(n, c_.property.get()); }

  // The constraints between a node and its successor.
  bool linked(unsigned n, unsigned m) const {
    for (const Formula* f : temporal_) {
      const bool now = value(n, f), then = value(m, f);
      const Formula* a = f->a.get();
      bool ok = true;
      switch (f->kind) {
      case Formula::Next:
        ok = now == value(m, a);
        break;
      case Formula::Globally:
        ok = now == (value(n, a) && then);
        break;
      case Formula::Finally:
        ok = now == (value(n, a) || then);
        break;
      case Formula::Until:
        ok = now == (value(n, f->b.get()) || (value(n, a) && then));
        break;
      case Formula::Yesterday:
        ok = then == value(n, a);
        break;
      case Formula::Once:
        ok = then == (value(m, a) || now);
        break;
      case Formula::Historically:
        ok = then == (value(m, a) && now);
        break;
      default:
        break;
      }
      if (!ok) return false;
    }
    return true;
  }

  // A node where a run may start: past operators see no earlier state.
  bool initial(unsigned n) const {
    if (c_.init && state(n)[0] != 0) return false;
    for (const Formula* f : temporal_) {
      const bool v = value(n, f);
      if (f->kind == Formula::Yesterday && v) return false;
      if ((f->kind == Formula::Once || f->kind == Formula::Historically) &&
          v != value(n, f->a.get()))
        return false;
    }
    return true;
  }

  // The eventualities each fair cycle fulfils infinitely often.
  std::vector<std::function<bool(unsigned)>> fairness() const {
    std::vector<std::function<bool(unsigned)>> out;
    for (const Formula* f : temporal_) {
      const Formula* a = f->a.get();
      if (f->kind == Formula::Finally)
        out.push_back([this, f, a](unsigned n) { return !value(n, f) || value(n, a); });
      if (f->kind == Formula::Until)
        out.push_back([this, f](unsigned n) { return !value(n, f) || value(n, f->b.get()); });
      if (f->kind == Formula::Globally)
        out.push_back([this, f, a](unsigned n) { return value(n, f) || !value(n, a); });
    }
    return out;
  }

  // Emerson-Lei: the greatest set Z whose nodes reach, for every
  // condition, a node of Z meeting it through a non-empty path within Z.
  std::vector<char> fair_nodes() const {
    const auto conditions = fairness();
    std::vector<char> z(nodes_, 1);
    for (bool changed = true; changed;) {
      changed = false;
      std::vector<char> next = z;
      for (std::size_t k = 0; k <= conditions.size(); ++k) {
        // Nodes of Z with a successor in E[Z U (Z & condition)].
        std::vector<char> target(nodes_, 0);
        for (unsigned n = 0; n < nodes_; ++n)
          target[n] = z[n] && (k == conditions.size() || conditions[k](n));
        std::vector<char> reach = target;
        for (bool grew = true; grew;) {
          grew = false;
          for (unsigned n = 0; n < nodes_; ++n) {
            if (reach[n] || !z[n]) continue;
            for (unsigned m : succ_[n])
              if (reach[m]) {
                reach[n] = 1;
                grew = true;
                break;
              }
          }
        }
        for (unsigned n = 0; n < nodes_; ++n) {
          if (!next[n]) continue;
          bool ok = false;
          for (unsigned m : succ_[n])
            ok = ok || reach[m];
          next[n] = ok;
        }
      }
      if (next != z) {
        z = next;
        changed = true;
      }
    }
    return z;
  }

  void restart() {
    pos_.assign(nodes_, 0);
    neg_.assign(nodes_, 0);
    for (unsigned n = 0; n < nodes_; ++n) {
      if (!initial(n)) continue;
      (root(n) ? pos_ : neg_)[n] = 1;
    }
    fresh_ = true;
  }

  std::vector<char> image(const std::vector<char>& from) const {
    std::vector<char> out(nodes_, 0);
    for (unsigned n = 0; n < nodes_; ++n)
      if (from[n])
        for (unsigned m : succ_[n])
          out[m] = 1;
    return out;
  }

  bool meets_fair(const std::vector<char>& set) const {
    for (unsigned n = 0; n < nodes_; ++n)
      if (set[n] && fair_[n]) return true;
    return false;
  }

  const Case& c_;
  std::vector<const Formula*> subs_, temporal_;
  std::unordered_map<const Formula*, int> index_, bit_;
  std::vector<State> states_;
  unsigned nodes_ = 0;
  std::vector<std::vector<char>> values_; // per node, per subformula
  std::vector<std::vector<unsigned>> succ_;
  std::vector<char> fair_, pos_, neg_;
  bool fresh_ = true; // the next observation constrains the sets themselves
};

class RvQrxOracleTest : public RvQrxTest {
protected:
  // The case's model; with ranges the integer models' variables are
  // declared as ranges (the range models are the same either way). With
  // sets, integer variables kept in 0..2 by INVAR are stepped by the
  // set-valued assignments.
  std::string model_text(const Case& c, bool ranges, bool sets = false) {
    if (sets) {
      std::string text = "MODULE main VAR ";
      for (unsigned i = 0; i < c.ints; ++i)
        text += std::string(kNames[i]) + " : integer; ";
      text += "b : boolean;\n";
      if (!c.set_defines.empty()) text += "DEFINE" + c.set_defines + "\n";
      text += "INVAR";
      for (unsigned i = 0; i < c.ints; ++i)
        text += std::string(i ? " &" : "") + " " + kNames[i] + " >= 0 & " + kNames[i] + " <= 2";
      text += ";\nASSIGN";
      if (c.init) text += " init(x) := 0;";
      return text + c.set_assign + "\nLTLSPEC " + c.property->text() + "\n";
    }
    ranges = ranges || c.ranges;
    std::string text = "MODULE main VAR ";
    for (unsigned i = 0; i < c.ints; ++i)
      text += std::string(kNames[i]) + (ranges ? " : 0..2; " : " : integer; ");
    text += "b : boolean;\n";
    if (!ranges) {
      text += "INVAR";
      for (unsigned i = 0; i < c.ints; ++i)
        text += std::string(i ? " &" : "") + " " + kNames[i] + " >= 0 & " + kNames[i] + " <= 2";
      text += ";\n";
    }
    if (c.ranges) {
      text += "ASSIGN";
      if (c.init) text += " init(x) := 0;";
      text += c.assign + "\n";
    } else {
      if (c.init) text += "INIT x = 0;\n";
      text += "TRANS " + c.trans + ";\n";
    }
    return text + "LTLSPEC " + c.property->text() + "\n";
  }

  static std::vector<std::string> texts(const Case& c) {
    std::vector<std::string> out;
    for (const Pred& s : c.stream)
      out.push_back(s.text);
    return out;
  }
};

constexpr unsigned kCases = 520;
constexpr unsigned kShards = 4; // run apart, each an equal slice of the cases

class RvQrxOracleShardTest : public RvQrxOracleTest,
                             public ::testing::WithParamInterface<unsigned> {};

// The SMT monitor runs each stream at depths 0, 1 and 3, the finite-state
// monitor once.
TEST_P(RvQrxOracleShardTest, MonitorsAgreeWithTheExplicitOracle) {
  const std::vector<Case> cases = generate(kCases);
  for (unsigned k = GetParam(); k < kCases; k += kShards) {
    const Case& c = cases[k];
    std::string trace = model_text(c, false) + " /";
    for (const Pred& s : c.stream)
      trace += " [" + s.text + "]";
    SCOPED_TRACE(trace);
    const std::vector<std::string> expected = Oracle(c).verdicts();
    for (unsigned depth : {0u, 1u, 3u}) {
      model(model_text(c, false));
      EXPECT_EQ(smt_verdicts(depth, texts(c)), expected) << "depth " << depth;
      fresh();
    }
    EXPECT_EQ(run(model_text(c, true), "go"), 0) << printed();
    EXPECT_EQ(finite_verdicts(texts(c)), expected) << "finite-state";
    fresh();
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RvQrxOracleShardTest, ::testing::Range(0u, kShards));

constexpr unsigned kSetCases = 200;
constexpr unsigned kSetShards = 4;

class RvQrxSetOracleShardTest : public RvQrxOracleTest,
                                public ::testing::WithParamInterface<unsigned> {};

// Integer models stepped by set-valued assignments ({a, b}, ranges, case
// branches with sets, set-valued defines): the determinisation variables
// of the sets are choices of the transition, and the SMT monitor at depths
// 0, 1 and 3 gives the explicit oracle's verdicts.
TEST_P(RvQrxSetOracleShardTest, SetValuedAssignmentsAgreeWithTheExplicitOracle) {
  const std::vector<Case> cases = generate(kSetCases, 20270113);
  for (unsigned k = GetParam(); k < kSetCases; k += kSetShards) {
    const Case& c = cases[k];
    const std::string text = model_text(c, false, true);
    std::string trace = text + " /";
    for (const Pred& s : c.stream)
      trace += " [" + s.text + "]";
    SCOPED_TRACE(trace);
    const std::vector<std::string> expected = Oracle(c).verdicts();
    for (unsigned depth : {0u, 1u, 3u}) {
      model(text);
      const std::vector<std::string> got = smt_verdicts(depth, texts(c));
      EXPECT_EQ(got, expected) << "depth " << depth;
      for (const std::string& v : got)
        EXPECT_EQ(v.find("__det_"), std::string::npos) << v;
      fresh();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SetShards, RvQrxSetOracleShardTest, ::testing::Range(0u, kSetShards));

// The generator reaches what the comparison is about.
TEST(RvQrxOracleCases, CoverResetsPastOperatorsAndBothModelForms) {
  int soft = 0, hard = 0, past = 0, ranges = 0;
  for (const Case& c : generate(kCases)) {
    for (const Pred& s : c.stream) {
      soft += s.text == "!soft";
      hard += s.text == "!hard";
    }
    const std::string p = c.property->text();
    past += p.find("(Y ") != std::string::npos || p.find("(O ") != std::string::npos ||
            p.find("(H ") != std::string::npos;
    ranges += c.ranges;
  }
  EXPECT_GT(soft, 50);
  EXPECT_GT(hard, 50);
  EXPECT_GT(past, 100);
  EXPECT_GT(ranges, 200);
  EXPECT_LT(ranges, 320);
}

// The set-valued models hold every set form: a case branch with a set, a
// plain set, a range in a case, a set-valued define and a range as an
// initial value.
TEST(RvQrxOracleCases, SetValuedModelsCoverEverySetForm) {
  int case_set = 0, plain = 0, range = 0, define = 0, init = 0;
  for (const Case& c : generate(kSetCases, 20270113)) {
    const std::string all = c.set_defines + c.set_assign;
    case_set += all.find(": {") != std::string::npos;
    plain += all.find(":= {") != std::string::npos;
    range += all.find("TRUE : 0..2") != std::string::npos;
    define += !c.set_defines.empty();
    init += all.find("init(y) := 0..2") != std::string::npos;
  }
  EXPECT_GT(case_set, 40);
  EXPECT_GT(plain, 40);
  EXPECT_GT(range, 40);
  EXPECT_GT(define, 100);
  EXPECT_EQ(init, static_cast<int>(kSetCases));
}

} // namespace
