// Requirements analysis against an explicit oracle on generated finite
// models: one variable s over 2..4 values, a random initial set and total
// transition relation, atoms a and b naming sets of values, 1-4 requirements
// (LTL formulas and invariants) and an LTL or invariant possibility and
// assertion. Every question is asked with the engines bdd, sat, qrx and ic3,
// on the model and with -i on the language alone. The oracle searches every
// lasso (over the model's paths, or over all words with -i) up to a length
// the bounded engines' bound covers; invariant-only questions are decided on
// the reachable (or all) values. Complete engines give the oracle's
// verdict, bounded ones find every witness and never claim a wrong one;
// each witness or counterexample replays on the model and satisfies what the
// verdict says.
#include "caldra/compile/caldra_env_fixture.h"
#include "caldra/ic3/ltl_semantics.h"

#include "tessel/core/node/symbols.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using ltltest::Atom;
using ltltest::Formula;
using ltltest::State;

// The longest lasso the oracle tries; the bounded engines run to a bound
// above it.
constexpr int kLasso = 5;
constexpr int kBound = 8;

// A generated model with its explicit semantics over the values of s.
struct Model {
  int n = 0;
  std::vector<int> init;              // initial values
  std::vector<std::vector<int>> next; // successors of each value
  std::vector<int> a, b;              // the values where a, b hold
  static std::string set_text(const std::vector<int>& v) {
    std::string t;
    for (int x : v)
      t += (t.empty() ? "" : ", ") + std::to_string(x);
    return t;
  }
  static std::string define(const std::vector<int>& v) {
    return v.empty() ? "FALSE" : "s in {" + set_text(v) + "}";
  }
  std::string text() const {
    std::string m = "MODULE main\nVAR s : 0.." + std::to_string(n - 1) + ";\nASSIGN init(s) := {" +
                    set_text(init) + "};\nnext(s) := case\n";
    for (int i = 0; i < n; ++i)
      m += "  s = " + std::to_string(i) + " : {" + set_text(next[i]) + "};\n";
    return m + "esac;\nDEFINE a := " + define(a) + ";\n  b := " + define(b) + ";\n";
  }
};

Model random_model(std::mt19937& rng) {
  Model m;
  m.n = 2 + static_cast<int>(rng() % 3);
  auto subset = [&](bool non_empty) {
    std::vector<int> v;
    for (int i = 0; i < m.n; ++i)
      if (rng() % 2 == 0) v.push_back(i);
    if (v.empty() && non_empty) v.push_back(static_cast<int>(rng() % m.n));
    return v;
  };
  m.init = subset(true);
  for (int i = 0; i < m.n; ++i)
    m.next.push_back(subset(true));
  m.a = subset(false);
  m.b = subset(false);
  return m;
}

std::vector<Atom> atoms(const Model& m) {
  auto in = [](std::vector<int> v) {
    return [v](const State& s) {
      for (int x : v)
        if (x == s[0]) return true;
      return false;
    };
  };
  return {{"a", in(m.a)}, {"b", in(m.b)}, {"s = 0", [](const State& s) { return s[0] == 0; }}};
}

// A requirement, possibility or assertion: an LTL formula, or an invariant
// (a Boolean formula over the atoms, checked as G of it in LTL questions).
struct Spec {
  bool invar;
  Formula f; // the LTL formula; G of the Boolean one for an invariant
  std::string text;
};

Spec random_spec(std::mt19937& rng, const std::vector<Atom>& as) {
  Spec s;
  s.invar = rng() % 3 == 0;
  if (!s.invar) {
    s.f = ltltest::random_formula(rng, 3, 2);
    s.text = s.f.text(as);
    return s;
  }
  // An atom, its negation, or two atoms joined by & or |.
  Formula& f = s.f;
  f.nodes.push_back({'p', -1, -1, static_cast<int>(rng() % 3)});
  switch (rng() % 4) {
  case 0:
    break;
  case 1:
    f.nodes.push_back({'!', 0});
    break;
  default:
    f.nodes.push_back({'p', -1, -1, static_cast<int>(rng() % 3)});
    f.nodes.push_back({rng() % 2 == 0 ? '&' : '|', 0, 1});
  }
  s.text = f.text(as);
  f.nodes.push_back({'G', f.root()});
  return s;
}

// The truth of the Boolean formula under G of an invariant on one state.
bool holds_now(const Spec& s, const std::vector<Atom>& as, const State& st) {
  Formula body = s.f;
  body.nodes.pop_back();
  return ltltest::holds_on_word(body, as, {st});
}

// Whether the formula holds on every infinite word that the finite word
// begins: a three-valued evaluation where, past the end, a formula is
// false for the sure value and true for the possible one.
bool holds_on_every_extension(const Formula& f, const std::vector<Atom>& as,
                              const std::vector<State>& word) {
  const std::size_t n = word.size();
  // sure[k][i], possible[k][i]: node k at position i.
  std::vector<std::vector<bool>> sure(f.nodes.size()), possible(f.nodes.size());
  for (std::size_t k = 0; k < f.nodes.size(); ++k) {
    const ltltest::Node& node = f.nodes[k];
    for (auto* v : {&sure, &possible}) {
      const bool past_end = v == &possible;
      auto& out = (*v)[k];
      out.assign(n, false);
      auto at = [&](const std::vector<bool>& w, std::size_t i) {
        return i < n ? static_cast<bool>(w[i]) : past_end;
      };
      for (std::size_t j = n; j-- > 0;) {
        switch (node.op) {
        case 'p':
          out[j] = as[node.atom].holds(word[j]);
          break;
        case '!':
          out[j] = !(v == &sure ? possible : sure)[node.a][j];
          break;
        case '&':
          out[j] = (*v)[node.a][j] && (*v)[node.b][j];
          break;
        case '|':
          out[j] = (*v)[node.a][j] || (*v)[node.b][j];
          break;
        case 'X':
          out[j] = at((*v)[node.a], j + 1);
          break;
        case 'G':
          out[j] = (*v)[node.a][j] && at(out, j + 1);
          break;
        case 'F':
          out[j] = (*v)[node.a][j] || at(out, j + 1);
          break;
        case 'U':
          out[j] = (*v)[node.b][j] || ((*v)[node.a][j] && at(out, j + 1));
          break;
        }
      }
    }
  }
  return sure[f.root()][0];
}

// The same formula negated.
Formula negation(const Formula& f) {
  Formula g = f;
  g.nodes.push_back({'!', f.root()});
  return g;
}

enum class Question { Consistency, Possibility, Assertion };
const char* const kQuestion[] = {"consistency", "possibility", "assertion"};

// What a verdict says: a witness or counterexample exists (False of the
// analysed property), none exists (True), or no answer (Unchecked).
enum class Verdict { Witness, None, Unknown };

struct Case {
  Model m;
  std::vector<Atom> as;
  std::vector<Spec> reqs;
  Spec poss, assertion;
  // The specs a witness of the question must satisfy, and the one it must
  // violate (the assertion), if any.
  std::vector<const Spec*> satisfied(Question q) const {
    std::vector<const Spec*> out;
    for (const Spec& r : reqs)
      out.push_back(&r);
    if (q == Question::Possibility) out.push_back(&poss);
    return out;
  }
  const Spec* violated(Question q) const { return q == Question::Assertion ? &assertion : nullptr; }
  // Whether the analysed property is an invariant (every spec it joins is).
  bool invariant(Question q) const {
    for (const Spec* s : satisfied(q))
      if (!s->invar) return false;
    return violated(q) == nullptr || violated(q)->invar;
  }
  bool good_state(Question q, const State& st) const {
    for (const Spec* s : satisfied(q))
      if (!holds_now(*s, as, st)) return false;
    return violated(q) == nullptr || !holds_now(*violated(q), as, st);
  }
  bool good_prefix(Question q, const std::vector<State>& word) const {
    for (const Spec* s : satisfied(q))
      if (!holds_on_every_extension(s->f, as, word)) return false;
    return violated(q) == nullptr || holds_on_every_extension(negation(violated(q)->f), as, word);
  }
  bool good_lasso(Question q, const std::vector<State>& lasso, int loop) const {
    for (const Spec* s : satisfied(q))
      if (!ltltest::holds_on_lasso(s->f, as, lasso, loop)) return false;
    return violated(q) == nullptr || !ltltest::holds_on_lasso(violated(q)->f, as, lasso, loop);
  }

  // The oracle: whether a witness exists.
  bool witness_exists(Question q, bool ignore) const {
    if (invariant(q)) {
      for (int v : reachable(ignore))
        if (good_state(q, {v})) return true;
      return false;
    }
    std::vector<State> path;
    return search(q, ignore, path);
  }
  std::set<int> reachable(bool ignore) const {
    std::set<int> seen;
    std::vector<int> work;
    for (int v = 0; v < m.n; ++v)
      if (ignore || std::find(m.init.begin(), m.init.end(), v) != m.init.end()) work.push_back(v);
    while (!work.empty()) {
      const int v = work.back();
      work.pop_back();
      if (!seen.insert(v).second) continue;
      for (int w : m.next[v])
        work.push_back(w);
    }
    return seen;
  }
  std::vector<int> successors(bool ignore, const std::vector<State>& path) const {
    std::vector<int> out;
    if (path.empty()) {
      if (!ignore) return m.init;
    } else if (!ignore) {
      return m.next[path.back()[0]];
    }
    for (int v = 0; v < m.n; ++v)
      out.push_back(v);
    return out;
  }
  bool search(Question q, bool ignore, std::vector<State>& path) const {
    if (!path.empty()) {
      const std::vector<int> back = successors(ignore, path);
      for (int loop = 0; loop < static_cast<int>(path.size()); ++loop)
        if (std::find(back.begin(), back.end(), path[loop][0]) != back.end() &&
            good_lasso(q, path, loop))
          return true;
    }
    if (static_cast<int>(path.size()) == kLasso) return false;
    for (int v : successors(ignore, path)) {
      path.push_back({v});
      const bool found = search(q, ignore, path);
      path.pop_back();
      if (found) return true;
    }
    return false;
  }
};

class DizuzDifferentialTest : public CaldraEnvTest, public testing::WithParamInterface<int> {
protected:
  void ask(const Case& c, const std::string& model, const std::vector<const char*>& engines,
           bool complete, const std::string& extra, bool ltl_only);
  void SetUp() override {
    extended_commands = true;
    CaldraEnvTest::SetUp();
  }

  std::string text(node_ptr n) {
    char* s = sprint_node(TesselEnv_wff_printer(env), n);
    std::string r = s == nullptr ? "" : s;
    std::free(s);
    return r;
  }
  // The values of s along the trace.
  std::vector<State> states(Trace_ptr t) {
    node_ptr s = NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, "s"));
    std::vector<State> out;
    for (TraceIter i = Trace_first_iter(t); !TraceIter_is_end(i); i = TraceIter_get_next(i))
      out.push_back({std::atoi(text(Trace_step_get_value(t, i, s)).c_str())});
    return out;
  }
  int loopback(Trace_ptr t) {
    int k = 0;
    for (TraceIter i = Trace_first_iter(t); !TraceIter_is_end(i); i = TraceIter_get_next(i), ++k)
      if (Trace_step_is_loopback(t, i)) return k;
    return -1;
  }
  int index(const std::string& name) {
    return PropDbAccessor_prop_parse_name(TesselEnv_prop_db(env), name.c_str());
  }

  // The verdict of the command's message, and the trace number it names.
  static Verdict verdict(const std::string& out, Question q, int* trace) {
    const char* witness[] = {"DizUz: given requisites are consistent\n",
                             "DizUz: possibility exists, and trace ",
                             "DizUz: assertion does not hold, and trace "};
    const char* none[] = {"DizUz: given requisites are NOT consistent\n",
                          "DizUz: possibility does not exist\n", "DizUz: assertion holds\n"};
    const int i = static_cast<int>(q);
    const std::size_t at = out.find(witness[i]);
    if (at != std::string::npos) {
      *trace =
          q == Question::Consistency ? -1 : std::atoi(out.c_str() + at + std::strlen(witness[i]));
      return Verdict::Witness;
    }
    return out.find(none[i]) != std::string::npos ? Verdict::None : Verdict::Unknown;
  }

  // The witness or counterexample: a path of the model (or any word with
  // ignore) that satisfies what the verdict says.
  void check_trace(const Case& c, Question q, bool ignore, int number, const std::string& what) {
    TraceMgr_ptr traces = TesselEnv_traces(env);
    if (number < 0) number = TraceMgr_get_size(traces);
    ASSERT_GE(number, 1) << what;
    Trace_ptr t = TraceMgr_get_trace_at_index(traces, number - 1);
    std::vector<State> frames = states(t);
    ASSERT_FALSE(frames.empty()) << what;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::vector<int> allowed = c.successors(
          ignore, std::vector<State>(frames.begin(), frames.begin() + static_cast<long>(i)));
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), frames[i][0]), allowed.end())
          << what << "frame " << i << " does not follow the model";
    }
    if (c.invariant(q)) {
      EXPECT_TRUE(c.good_state(q, frames.back())) << what << "the last state is no witness";
      return;
    }
    const int loop = loopback(t);
    if (loop < 0) {
      // A path without a loop: each of its extensions is a witness.
      EXPECT_TRUE(c.good_prefix(q, frames)) << what << "the path is no witness";
      return;
    }
    ASSERT_LT(loop, static_cast<int>(frames.size()) - 1) << what;
    ASSERT_EQ(frames[loop], frames.back()) << what << "the last frame is not the loop's";
    frames.pop_back();
    EXPECT_TRUE(c.good_lasso(q, frames, loop)) << what << "the lasso is no witness";
  }
};

// The generated case of a seed, and its model text with the properties
// named r0.., poss and assertion; extra goes between the model and them.
Case generate(int seed, const std::string& extra, std::string* model) {
  std::mt19937 rng(7000 + seed);
  Case c;
  c.m = random_model(rng);
  c.as = atoms(c.m);
  const int count = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < count; ++i)
    c.reqs.push_back(random_spec(rng, c.as));
  c.poss = random_spec(rng, c.as);
  c.assertion = random_spec(rng, c.as);
  *model = c.m.text() + extra;
  auto add = [&](const Spec& s, const std::string& name) {
    *model +=
        std::string(s.invar ? "INVARSPEC NAME " : "LTLSPEC NAME ") + name + " := " + s.text + ";\n";
  };
  for (int i = 0; i < count; ++i)
    add(c.reqs[i], "r" + std::to_string(i));
  add(c.poss, "poss");
  add(c.assertion, "assertion");
  return c;
}

// Asks every question of the case with each engine (and the command's
// extra options), on the model and on the language alone. A complete
// engine gives the oracle's verdict, a bounded one never a wrong witness.
void DizuzDifferentialTest::ask(const Case& c, const std::string& model,
                                const std::vector<const char*>& engines, bool complete,
                                const std::string& extra, bool ltl_only) {
  std::string reqs;
  for (std::size_t i = 0; i < c.reqs.size(); ++i)
    reqs += (i == 0 ? "" : ",") + std::to_string(index("r" + std::to_string(i)));
  const std::string poss = std::to_string(index("poss"));
  const std::string assertion = std::to_string(index("assertion"));
  bool ltl_reqs = false;
  for (const Spec& r : c.reqs)
    ltl_reqs = ltl_reqs || !r.invar;

  for (Question q : {Question::Consistency, Question::Possibility, Question::Assertion}) {
    if (ltl_only && (!ltl_reqs || c.invariant(q))) continue;
    for (bool ignore : {true, false}) {
      const bool exists = c.witness_exists(q, ignore);
      for (const char* engine : engines) {
        std::string cmd = std::string("dizuz_check_") + kQuestion[static_cast<int>(q)] + " -e " +
                          engine + extra + (ignore ? " -i" : "") + " -r " + reqs;
        if (q == Question::Possibility) cmd += " -p " + poss;
        if (q == Question::Assertion) cmd += " -p " + assertion;
        printed();
        const int r = Cmd_CommandExecute(env, cmd.c_str());
        const std::string out = printed();
        const std::string what = model + cmd + "\n" + out + "\n";
        ASSERT_EQ(r, 0) << what;
        int trace = -1;
        const Verdict v = verdict(out, q, &trace);
        const bool decides = complete && (engine[0] == 'b' || engine[0] == 'i');
        if (exists) {
          EXPECT_EQ(v, Verdict::Witness) << what << "a witness exists";
        } else if (decides) {
          EXPECT_EQ(v, Verdict::None) << what << "no witness exists";
        } else {
          EXPECT_NE(v, Verdict::Witness) << what << "no witness exists";
        }
        if (v == Verdict::Witness) check_trace(c, q, ignore, trace, what);
      }
    }
  }
}

TEST_P(DizuzDifferentialTest, EnginesAgreeWithTheLassoSearch) {
  std::string model;
  const Case c = generate(GetParam(), "", &model);
  ASSERT_EQ(run(model, "go; go_bmc; go_qrx; set bmc_length " + std::to_string(kBound)), 0)
      << model << printed();
  ask(c, model, {"bdd", "sat", "qrx", "ic3"}, true, "", false);
}

// One model in five of the same, with an integer time that each step
// keeps or advances: every lasso of s is the projection of non-Zeno runs,
// so the K-zeno engine answers the LTL questions as the oracle does.
class DizuzKzenoTest : public DizuzDifferentialTest {};

TEST_P(DizuzKzenoTest, KzenoAgreesOnTheNonZenoRuns) {
  std::string model;
  const Case c = generate(GetParam(),
                          "VAR time : integer;\n"
                          "ASSIGN init(time) := 0; next(time) := {time, time + 1};\n",
                          &model);
  ASSERT_EQ(run(model, "go_qrx"), 0) << model << printed();
  ask(c, model, {"kzeno"}, false, " -t time", true);
}

INSTANTIATE_TEST_SUITE_P(Generated, DizuzDifferentialTest, testing::Range(0, 300));
INSTANTIATE_TEST_SUITE_P(Generated, DizuzKzenoTest, testing::Range(0, 300, 5));

} // namespace
