// The explicit machines of every method against an explicit enumeration of
// generated models written here: states named by their value lines, the
// initial states, and the transitions with the input assignments enabling
// them; the methods' cross-check; and the refusals of the state lists.
#include "../quorix/qrx_bmc_fixture.h"

#include "caldra/core/sym2ex/sym2ex.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataNamedLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/fsm/bdd/BddFsm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// A variable of a generated model: its values are 0 .. size-1.
struct Var {
  std::string name;
  enum Kind { Bool, Enum, Word } kind;
  // Only 4 and 8 are used for words, since value_text and make derive the width of two or three
  // bits from it.
  int size;
  bool input = false;
  bool frozen = false;
  // Gives the constant as the model language writes it, so that formulas and state names share one
  // spelling: value 1 of an Enum is "b", value 3 of a Word of size 4 is "0ud2_3".
  std::string value_text(int v) const {
    if (kind == Bool) return v ? "TRUE" : "FALSE";
    if (kind == Enum) return std::string(1, static_cast<char>('a' + v));
    return "0ud" + std::to_string(size == 4 ? 2 : 3) + "_" + std::to_string(v);
  }
};

using Assignment = std::vector<int>; // one value per variable, in model order

// An expression with its text and its value under a current assignment, an
// optional next one.
struct Expr {
  std::string text;
  // Arguments are the current and the next assignment. The result is 0 or 1 for a Boolean
  // expression, otherwise a value index. The lambdas capture by value, so an Expr stays usable
  // after the expressions it was built from are gone.
  std::function<int(const Assignment&, const Assignment&)> eval;
};

// Builds the model text and its evaluation functions from the same random choices, so that the
// text given to the checker and the enumeration in expected() describe one model. The random state
// runs on from call to call: the n-th model depends on the seed and on every make() before it.
class ModelGen {
public:
  explicit ModelGen(unsigned seed) : rng_(seed) {}

  std::vector<Var> vars;
  std::string text;
  Expr init, invar, trans;

  // Replaces the previous model. The position of a variable in vars is its index in every
  // Assignment, so the order of the pushes is also the order of the lines in state names.
  void make() {
    vars.clear();
    // State bits used so far, which bound the enumeration. The largest case is one boolean, the
    // enum, a word of size 4 and f: 2 * 3 * 4 * 2 = 48 states, hence 2304 pairs to check under at
    // most 4 input assignments.
    int bits = 0;
    const int booleans = pick(1, 2);
    for (int k = 0; k < booleans; ++k)
      vars.push_back({"b" + std::to_string(k), Var::Bool, 2});
    bits += booleans;
    if (chance(40)) {
      vars.push_back({"e", Var::Enum, 3});
      // Three values need two bits.
      bits += 2;
    }
    if (chance(40) && bits <= 3) {
      // Eight values only next to a single boolean and no enum.
      const bool wide = bits <= 1 && chance(50);
      vars.push_back({"w", Var::Word, wide ? 8 : 4});
      bits += wide ? 3 : 2;
    }
    if (chance(20) && bits < 6) vars.push_back({"f", Var::Bool, 2, false, true});
    if (chance(60)) vars.push_back({"i", Var::Bool, 2, true});
    if (chance(30)) vars.push_back({"j", Var::Enum, 2, true});

    // No inputs here or in the invariant: expected() evaluates both on states alone, with the
    // input positions at 0.
    init = boolean(2, false);
    // The text "TRUE" doubles as a marker for no constraint: conj drops it on its left side and
    // the INVAR line is left out.
    invar = chance(40) ? boolean(1, false) : Expr{"TRUE", [](auto&, auto&) { return 1; }};
    std::vector<Expr> parts;
    for (size_t k = 0; k < vars.size(); ++k) {
      const Var& v = vars[k];
      // A skipped state variable may take any next value, which gives states several successors
      // under one input. Frozen variables get no next() part; expected() keeps them equal itself.
      if (v.input || v.frozen || chance(20)) continue;
      Expr f = next_function(k);
      parts.push_back({"next(" + v.name + ") = (" + f.text + ")",
                       [k, f](const Assignment& s, const Assignment& t) {
                         return static_cast<int>(t[k] == f.eval(s, t));
                       }});
    }
    // This may contradict the equation for next(b0). With next(b0) = (b1) and the condition b0, a
    // state with b0 true and b1 false has no successor, so models with dead ends occur too.
    if (chance(30)) {
      Expr c = boolean(1, true);
      const size_t k = 0; // b0 always exists
      parts.push_back({"(" + c.text + ") -> next(b0)", [c, k](auto& s, auto& t) {
                         return static_cast<int>(!c.eval(s, t) || t[k]);
                       }});
    }
    trans = Expr{"TRUE", [](auto&, auto&) { return 1; }};
    for (const Expr& p : parts)
      trans = conj(trans, p);

    text = "MODULE main\n";
    for (const Var& v : vars) {
      text += v.input ? "IVAR " : v.frozen ? "FROZENVAR " : "VAR ";
      text += v.name + " : ";
      if (v.kind == Var::Bool) text += "boolean";
      if (v.kind == Var::Enum) text += v.size == 3 ? "{a, b, c}" : "{a, b}";
      if (v.kind == Var::Word) text += v.size == 4 ? "unsigned word[2]" : "unsigned word[3]";
      text += ";\n";
    }
    text += "INIT " + init.text + ";\n";
    if (invar.text != "TRUE") text += "INVAR " + invar.text + ";\n";
    // Without parts every pair of states that agrees on the frozen variable is a transition, and
    // trans still evaluates to 1.
    if (!parts.empty()) text += "TRANS " + trans.text + ";\n";
  }

private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  static Expr conj(const Expr& a, const Expr& b) {
    if (a.text == "TRUE") return b;
    return {"(" + a.text + ") & (" + b.text + ")",
            [a, b](auto& s, auto& t) { return static_cast<int>(a.eval(s, t) && b.eval(s, t)); }};
  }

  // With inputs set, input variables are candidates besides the state variables, not instead of
  // them. SIZE_MAX means that the model has no variable of this kind.
  size_t any_var(bool inputs, Var::Kind kind) {
    std::vector<size_t> c;
    for (size_t k = 0; k < vars.size(); ++k)
      if (vars[k].kind == kind && (inputs || !vars[k].input)) c.push_back(k);
    return c.empty() ? SIZE_MAX : c[pick(0, static_cast<int>(c.size()) - 1)];
  }

  // Choices 0 and 3 take a Boolean variable, and so do 1 and 2 when the model has no suitable enum
  // or word. That last step can't fail, because b0 exists and isn't an input.
  Expr atom(bool inputs) {
    const int choice = pick(0, 3);
    if (choice == 1) {
      const size_t k = any_var(inputs, Var::Enum);
      if (k != SIZE_MAX) {
        const int v = pick(0, vars[k].size - 1);
        return {vars[k].name + " = " + vars[k].value_text(v),
                [k, v](auto& s, auto&) { return static_cast<int>(s[k] == v); }};
      }
    }
    if (choice == 2) {
      const size_t k = any_var(inputs, Var::Word);
      if (k != SIZE_MAX) {
        const int v = pick(0, vars[k].size - 1);
        const bool less = chance(50);
        return {
            vars[k].name + (less ? " < " : " = ") + vars[k].value_text(v),
            [k, v, less](auto& s, auto&) { return static_cast<int>(less ? s[k] < v : s[k] == v); }};
      }
    }
    const size_t k = any_var(inputs, Var::Bool);
    return {vars[k].name, [k](auto& s, auto&) { return s[k]; }};
  }

  // The depth falls by one with each operator, so the recursion ends at atoms. Depth 2 gives at
  // most four of them.
  Expr boolean(int depth, bool inputs) {
    if (depth == 0 || chance(30)) return atom(inputs);
    const int op = pick(0, 2);
    if (op == 0) {
      Expr a = boolean(depth - 1, inputs);
      return {"!(" + a.text + ")", [a](auto& s, auto& t) { return 1 - a.eval(s, t); }};
    }
    // Two declarations in sequence fix the order of the random draws. As arguments of one call
    // their order would be unspecified, and a seed could give different models on different
    // compilers.
    Expr a = boolean(depth - 1, inputs), b = boolean(depth - 1, inputs);
    if (op == 1) return conj(a, b);
    return {"(" + a.text + ") | (" + b.text + ")",
            [a, b](auto& s, auto& t) { return static_cast<int>(a.eval(s, t) || b.eval(s, t)); }};
  }

  // Gives one value for each current state and input, so a variable with such an equation is
  // deterministic. The condition may read inputs, which is how transitions come to have labels
  // other than TRUE.
  Expr next_function(size_t k) {
    const Var& v = vars[k];
    if (v.kind == Var::Bool) return boolean(2, true);
    Expr c = boolean(1, true);
    const int x = pick(0, v.size - 1), y = pick(0, v.size - 1);
    if (v.kind == Var::Word && chance(50)) {
      const int m = v.size;
      // Word addition wraps at the width, hence the modulo: for size 4, the value 3 is followed by
      // 0.
      return {"(" + c.text + ") ? " + v.name + " + " + v.value_text(1) + " : " + v.value_text(y),
              [c, k, m, y](auto& s, auto& t) { return c.eval(s, t) ? (s[k] + 1) % m : y; }};
    }
    return {"(" + c.text + ") ? " + v.value_text(x) + " : " + v.value_text(y),
            [c, x, y](auto& s, auto& t) { return c.eval(s, t) ? x : y; }};
  }

  std::mt19937 rng_;
};

// Every assignment of the variables selected by `keep`, others at 0.
std::vector<Assignment> assignments(const std::vector<Var>& vars,
                                    const std::function<bool(const Var&)>& keep) {
  // Starts from one all-zero assignment and multiplies it by the values of each selected variable.
  // With none selected that one assignment is the result, so a model without inputs still gets one
  // pass through the input loop of expected().
  std::vector<Assignment> out{Assignment(vars.size(), 0)};
  for (size_t k = 0; k < vars.size(); ++k) {
    if (!keep(vars[k])) continue;
    std::vector<Assignment> next;
    for (const Assignment& a : out)
      for (int v = 0; v < vars[k].size; ++v) {
        Assignment b = a;
        b[k] = v;
        next.push_back(b);
      }
    out = next;
  }
  return out;
}

// A machine as sets of names, the expected one with its input assignments.
struct Machine {
  std::set<std::string> states, initial;
  // Keyed by the source and target names, so a pair of states has at most one label.
  std::map<std::pair<std::string, std::string>, std::string> labels; // label text
};

// The tests call TearDown and SetUp themselves to get a fresh environment for each generated
// model, so both must work repeatedly within one test.
class Sym2exTest : public QrxBmcTest {
public:
  void SetUp() override {
    QrxBmcTest::SetUp();
    Sym2ex_init_opt(env);
  }
  void TearDown() override {
    // The manager was created from the environment and goes before the base class tears that down.
    // The reset to null keeps a later TearDown from destroying it twice when a build failed in
    // between.
    if (mgr != nullptr) AutomataManager_destroy(mgr);
    mgr = nullptr;
    QrxBmcTest::TearDown();
    encoders.clear(); // destroyed: a test may set the environment up again
  }
  // Builds the model and its BE machine; the automata manager takes the
  // model's BDD encoder.
  void build(const std::string& text) {
    model(text, true);
    // A failed assertion leaves only this function, with mgr still null. Callers that build in a
    // loop check HasFatalFailure() before they go on to compute.
    ASSERT_EQ(Cmd_CommandExecute(env, "build_boolean_model; bmc_setup"), 0) << printed();
    mgr = AutomataManager_create(env);
  }

  enum Method { Bdd, Be, Sexp, AllSat };
  static constexpr Method kMethods[] = {Bdd, Be, Sexp, AllSat};
  static const char* method_name(Method m) {
    return m == Bdd ? "bdd" : m == Be ? "be" : m == Sexp ? "sexp" : "sexp_allsat";
  }

  // The result owns the machine; null means that the method refused. The tests hold it in the
  // scope of one pass, so it is gone before the next TearDown destroys the manager.
  std::unique_ptr<Automaton, void (*)(Automaton_ptr)> compute(Method m, Slist_ptr list = nullptr) {
    Automaton_ptr a = nullptr;
    if (m == Bdd)
      a = Sym2ex_Bdd_compute_efsm(mgr, TesselEnv_bdd_fsm(env), list);
    else if (m == Be)
      a = Sym2ex_Be_compute_efsm(mgr, TesselEnv_be_fsm(env), list, TesselEnv_be_enc(env), bdd());
    else if (m == Sexp)
      a = Sym2ex_Sexp_compute_efsm(mgr, fsm(), list, bmc_enc(), bdd());
    else
      a = Sym2ex_SexpAllSat_compute_efsm(mgr, fsm(), list, bmc_enc(), bdd());
    return {a, [](Automaton_ptr p) {
              if (p != nullptr) Automaton_destroy(p);
            }};
  }

  // The machine's names, and each label as the set of input assignments
  // (the printed BDD of the label, compared by BDD identity below).
  Machine read(Automaton_ptr a, std::map<std::pair<std::string, std::string>, bdd_ptr>* bdds) {
    Machine m;
    Slist_ptr locs = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
    for (Siter i = Slist_first(locs); !Siter_is_end(i); i = Siter_next(i)) {
      auto loc = static_cast<AutomataLoc_ptr>(Siter_element(i));
      const std::string from = AutomataNamedLoc_get_name(AUTOMATA_NAMED_LOC(loc));
      // "Initial" is no state of the model: its transitions point to the initial states and carry
      // the label TRUE.
      if (from != "Initial") m.states.insert(from);
      Slist_ptr ts = AutomataLoc_get_transitions(loc);
      for (Siter t = Slist_first(ts); !Siter_is_end(t); t = Siter_next(t)) {
        auto tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
        const std::string to =
            AutomataNamedLoc_get_name(AUTOMATA_NAMED_LOC(AutomataTransition_get_end_location(tr)));
        node_ptr label = AutomataLabel_get_expr(AutomataTransition_get_label(tr));
        if (from == "Initial") {
          m.initial.insert(to);
          EXPECT_EQ(node_get_type(label), TRUEEXP);
          continue;
        }
        // A second transition for the same pair would overwrite the first label in the map, so it
        // is reported here before it is lost.
        EXPECT_EQ(m.labels.count({from, to}), 0u) << "two transitions " << from << " -> " << to;
        m.labels[{from, to}] = print(label);
        (*bdds)[{from, to}] = BddEnc_expr_to_bdd(bdd(), label, Nil);
      }
    }
    return m;
  }

  // Must match the library's location names character by character, since machines are compared by
  // name. With b0 = 1 and e = 1 the name is "b0 = TRUE", a newline, "e = b", with no newline at
  // the end.
  std::string state_name(const std::vector<Var>& vars, const Assignment& s) {
    std::string name;
    for (size_t k = 0; k < vars.size(); ++k) {
      if (vars[k].input) continue;
      if (!name.empty()) name += '\n';
      name += vars[k].name + " = " + vars[k].value_text(s[k]);
    }
    return name;
  }

  // The explicit enumeration of the generated model; labels as expressions
  // over the inputs (TRUE without inputs).
  Machine expected(const ModelGen& g,
                   std::map<std::pair<std::string, std::string>, bdd_ptr>* bdds) {
    Machine m;
    const auto& vars = g.vars;
    auto states = assignments(vars, [](const Var& v) { return !v.input; });
    auto inputs = assignments(vars, [](const Var& v) { return v.input; });
    const bool has_inputs =
        std::any_of(vars.begin(), vars.end(), [](const Var& v) { return v.input; });
    const Assignment none(vars.size(), 0);
    std::vector<Assignment> kept;
    for (const Assignment& s : states) {
      if (!g.invar.eval(s, none)) continue;
      // Only states that satisfy the invariant are kept, and both ends of a transition come from
      // this list, so the invariant holds for the next state too.
      kept.push_back(s);
      m.states.insert(state_name(vars, s));
      if (g.init.eval(s, none)) m.initial.insert(state_name(vars, s));
    }
    for (const Assignment& s : kept)
      for (const Assignment& t : kept) {
        bool frozen_kept = true;
        for (size_t k = 0; k < vars.size(); ++k)
          if (vars[k].frozen && s[k] != t[k]) frozen_kept = false;
        if (!frozen_kept) continue;
        std::string label;
        for (const Assignment& in : inputs) {
          // The inputs are read in the current step only. Those in t stay 0, which is harmless
          // because the generated constraints read only state variables from t.
          Assignment cur = s;
          for (size_t k = 0; k < vars.size(); ++k)
            if (vars[k].input) cur[k] = in[k];
          if (!g.trans.eval(cur, t)) continue;
          std::string cube;
          for (size_t k = 0; k < vars.size(); ++k)
            if (vars[k].input)
              cube +=
                  (cube.empty() ? "" : " & ") + vars[k].name + " = " + vars[k].value_text(in[k]);
          // The label is a disjunction with one cube per enabling input assignment, such as "(i =
          // FALSE & j = a) | (i = TRUE & j = b)".
          label += (label.empty() ? "(" : " | (") + (cube.empty() ? "TRUE" : cube) + ")";
        }
        // No input enables this pair, so the machine has no transition for it.
        if (label.empty()) continue;
        const auto key = std::make_pair(state_name(vars, s), state_name(vars, t));
        m.labels[key] = has_inputs ? label : "TRUE";
        (*bdds)[key] = BddEnc_expr_to_bdd(bdd(), expr(has_inputs ? label : "TRUE"), Nil);
      }
    return m;
  }

  // Releases the references that read() and expected() collected. It needs the encoder's manager
  // and so must run before TearDown.
  void free_bdds(std::map<std::pair<std::string, std::string>, bdd_ptr>& bdds) {
    for (auto& [k, b] : bdds)
      bdd_free(BddEnc_get_dd_manager(bdd()), b);
    bdds.clear();
  }

  AutomataManager_ptr mgr = nullptr;
};

} // namespace

TEST_F(Sym2exTest, EveryMethodEqualsTheExplicitEnumerationOfGeneratedModels) {
  ModelGen gen(20261228);
  for (int n = 0; n < 200; ++n) {
    gen.make();
    SCOPED_TRACE("model " + std::to_string(n) + ":\n" + gen.text);
    TearDown();
    SetUp();
    build(gen.text);
    if (HasFatalFailure()) break;
    std::map<std::pair<std::string, std::string>, bdd_ptr> want_bdds;
    // After build(), because the labels become BDDs in the encoder of the model just built.
    const Machine want = expected(gen, &want_bdds);
    for (Method m : kMethods) {
      SCOPED_TRACE(method_name(m));
      auto a = compute(m);
      ASSERT_NE(a, nullptr) << printed();
      std::map<std::pair<std::string, std::string>, bdd_ptr> got_bdds;
      const Machine got = read(a.get(), &got_bdds);
      EXPECT_EQ(got.states, want.states);
      EXPECT_EQ(got.initial, want.initial);
      std::set<std::pair<std::string, std::string>> got_pairs, want_pairs;
      for (auto& [k, l] : got.labels)
        got_pairs.insert(k);
      for (auto& [k, l] : want.labels)
        want_pairs.insert(k);
      EXPECT_EQ(got_pairs, want_pairs);
      for (auto& [k, b] : want_bdds) {
        // A missing pair was already reported by the comparison of the pairs; operator[] below
        // would add a null entry for it.
        if (got_bdds.count(k) == 0) continue;
        // Both BDDs come from one manager, where equal functions share one node. Comparing
        // pointers therefore tests equivalence, however differently the two labels are written.
        EXPECT_EQ(got_bdds[k], b) << k.first << " -> " << k.second << ": " << got.labels.at(k)
                                  << " vs " << want.labels.at(k);
      }
      free_bdds(got_bdds);
    }
    free_bdds(want_bdds);
    if (HasFailure()) break;
  }
}

TEST_F(Sym2exTest, CrossCheckPassesOnGeneratedModels) {
  // mkdtemp writes the final name into this array, so it can't be a pointer to a literal.
  char dir[] = "/tmp/wardex_sym2exXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char* cwd = getcwd(nullptr, 0);
  // The printouts go to a file with a relative name, so the test moves to a directory of its own
  // and back at the end.
  ASSERT_EQ(chdir(dir), 0);
  ModelGen gen(7);
  for (int n = 0; n < 40 && !HasFailure(); ++n) {
    gen.make();
    SCOPED_TRACE(gen.text);
    TearDown();
    SetUp();
    build(gen.text);
    if (HasFatalFailure()) break;
    // The flag alternates, so 20 models are checked with each value.
    EXPECT_EQ(Sym2ex_Test_crosscheck(env, n % 2 == 1, nullptr), 0);
    // The fixture's stream offset holds only until the environment is set up again.
    if (n == 0) {
      EXPECT_NE(printed().find("Sym2ex cross check passed\n"), std::string::npos);
    }
  }
  // Every check appended its printouts, none truncated the file.
  FILE* f = std::fopen("automata_print_tmp.txt", "r");
  ASSERT_NE(f, nullptr);
  int sexp_ends = 0;
  for (char line[4096]; std::fgets(line, sizeof line, f);)
    sexp_ends += std::strcmp(line, "END OF SEXP\n") == 0;
  std::fclose(f);
  // One end line per model. A file reopened for writing instead of appending would hold fewer.
  EXPECT_EQ(sexp_ends, 40);
  // rmdir below removes only an empty directory.
  std::remove("automata_print_tmp.txt");
  EXPECT_EQ(chdir(cwd), 0);
  std::free(cwd);
  rmdir(dir);
}

TEST_F(Sym2exTest, ToggleMachineByEveryMethod) {
  build("MODULE main\nVAR x : boolean;\nINIT !x\nTRANS next(x) = !x\n");
  for (Method m : kMethods) {
    SCOPED_TRACE(method_name(m));
    auto a = compute(m);
    ASSERT_NE(a, nullptr) << printed();
    std::map<std::pair<std::string, std::string>, bdd_ptr> bdds;
    const Machine got = read(a.get(), &bdds);
    EXPECT_EQ(got.states, (std::set<std::string>{"x = FALSE", "x = TRUE"}));
    EXPECT_EQ(got.initial, (std::set<std::string>{"x = FALSE"}));
    using Labels = std::map<std::pair<std::string, std::string>, std::string>;
    // The printed texts can be compared directly here: without inputs each label is plain TRUE.
    EXPECT_EQ(got.labels,
              (Labels{{{"x = FALSE", "x = TRUE"}, "TRUE"}, {{"x = TRUE", "x = FALSE"}, "TRUE"}}));
    free_bdds(bdds);
  }
}

// Refused state lists: the message and no machine, by every method; an
// abstraction by a Boolean expression names its two states by it.
TEST_F(Sym2exTest, StateListsAndTheirRefusals) {
  // The word of width 7 is one above the limit of 6, so taking all variables is refused, and so is
  // naming w. The list "x & y" is accepted although w is still in the model.
  const std::string model = "MODULE main\nVAR x : boolean; y : boolean; w : unsigned word[7];\n"
                            "IVAR i : boolean;\nINIT !x & !y\n"
                            "TRANS next(x) = (i ? !x : x) & next(y) = x & next(w) = w\n";
  struct Case {
    std::vector<const char*> list; // null entry: no list
    const char* message;           // null: a machine is expected
  };
  const Case cases[] = {
      {{},
       "Error: the model contains a word of width 7, that is greater than the value\nthe "
       "environmental variable write_xmi_max_word_width, that is 6.\n"},
      {{"i"}, "error: input variables cannot be specified in explist.\n"},
      {{"x & i"}, "error: input variables and next expressions cannot be specified in explist.\n"},
      {{"w"}, "Error: the model contains a word of width 7"},
      {{"w + 0ud7_1"}, "error: argument expression type must be boolean.\n"},
      {{"x = "}, "Parsing error: expected an expression.\n"},
      {{"x & y"}, nullptr},
  };
  build(model);
  for (const Case& c : cases) {
    for (Method m : kMethods) {
      SCOPED_TRACE(std::string(method_name(m)) + " " + (c.list.empty() ? "-" : c.list[0]));
      Slist_ptr list = nullptr;
      if (!c.list.empty()) {
        // No list at all is passed as null, not as an empty list. The entries are string literals,
        // so they must be neither written to nor freed.
        list = Slist_create();
        for (const char* s : c.list)
          Slist_push(list, const_cast<char*>(s));
      }
      // Discards what was printed before, so that the next call gives the output of this
      // computation.
      printed();
      auto a = compute(m, list);
      const std::string out = printed();
      if (c.message != nullptr) {
        EXPECT_EQ(a, nullptr);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
      } else {
        ASSERT_NE(a, nullptr) << out;
        std::map<std::pair<std::string, std::string>, bdd_ptr> bdds;
        const Machine got = read(a.get(), &bdds);
        EXPECT_EQ(got.states, (std::set<std::string>{"(x & y) = FALSE", "(x & y) = TRUE"}));
        EXPECT_EQ(got.initial, (std::set<std::string>{"(x & y) = FALSE"}));
        // With (x, y) and input i: (0, 0) stays false with i = 0, (1, 0) goes to (1, 1) with i =
        // 0, (1, 1) stays there with i = 0 and goes to (0, 1) with i = 1.
        EXPECT_EQ(got.labels.size(), 4u); // every pair of the two states
        free_bdds(bdds);
      }
      if (list != nullptr) Slist_destroy(list);
    }
  }
}
