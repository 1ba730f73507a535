// The LTL tableau: on random formulas with past operators its runs over
// lasso (and finite) words agree with a direct evaluation of the formula;
// the generated module has the sections each variant asks for; names grow
// with their numbers and skip declared symbols; a name too heavy to expand
// is a variable with an invariant and the runs still agree; formulas ten thousand
// operators deep translate; a tableau flattens into a layer of the model.
#include "../compile/model_fixture.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The sections of a tableau module, in module order.
struct Module {
  std::string name;
  std::vector<node_ptr> vars;                         // declared names
  std::vector<std::pair<node_ptr, node_ptr>> defines; // name, body
  // One entry per section, not per conjunct, so the sizes count sections.
  std::vector<node_ptr> inits, trans, justice, invarspec;
  std::vector<node_ptr> invars; // the invariants tying names held by variables
};

// A word over the propositions p and q: values[i] bit 0 is p, bit 1 is q.
// loop < 0: a finite word; otherwise the last position is followed by loop.
struct Word {
  std::vector<unsigned> values;
  int loop;
};

// Lasso words of 1 to 4 positions over p and q, as many as count.
std::vector<Word> random_words(std::mt19937& rng, int count) {
  std::vector<Word> words;
  for (int k = 0; k < count; ++k) {
    Word w;
    const int len = 1 + static_cast<int>(rng() % 4);
    // Each value is 0 to 3, one of the four truth assignments of p and q.
    for (int i = 0; i < len; ++i)
      w.values.push_back(rng() % 4);
    // The loop target is always a position of the word, so these words are all lassos. Tests that
    // want a finite word set loop to -1 on a copy.
    w.loop = static_cast<int>(rng() % len);
    words.push_back(w);
  }
  return words;
}

// Reads a model declaring p and q before any test body runs, so that formulas over them refer to
// symbols the table st knows. Tests then translate a formula and take the module apart with
// sections.
class LtlTableauTest : public ModelTest {
protected:
  LtlTableauTest() {
    EXPECT_TRUE(read_model("MODULE main\nVAR p : boolean; q : boolean;\n"));
    p = name("p");
    q = name("q");
  }

  static std::string text_of(node_ptr atom_node) {
    return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom_node)));
  }

  // The module node holds its header in car and the list of sections in cdr. Entries of VAR and
  // DEFINE are unpacked one by one, while the other sections contribute their whole expression.
  static Module sections(node_ptr module) {
    Module m;
    m.name = text_of(car(car(module)));
    for (node_ptr l = cdr(module); l != Nil; l = cdr(l)) {
      node_ptr s = car(l);
      switch (node_get_type(s)) {
      case VAR:
        // Each entry pairs a name with its type, and only the name is kept.
        for (node_ptr d = car(s); d != Nil; d = cdr(d))
          m.vars.push_back(car(car(d)));
        break;
      case DEFINE:
        for (node_ptr d = car(s); d != Nil; d = cdr(d)) {
          m.defines.emplace_back(car(car(d)), cdr(car(d)));
        }
        break;
      case INIT:
        m.inits.push_back(car(s));
        break;
      case TRANS:
        m.trans.push_back(car(s));
        break;
      case JUSTICE:
        m.justice.push_back(car(s));
        break;
      case INVARSPEC:
        m.invarspec.push_back(car(s));
        break;
      case INVAR:
        m.invars.push_back(car(s));
        break;
      default:
        // An unexpected kind of section fails the test, so nothing the translation emits is
        // silently ignored by the checks.
        ADD_FAILURE() << "section " << node_get_type(s);
      }
    }
    return m;
  }

  // Whether the translation ended the command; its error text in err.
  int fails(const std::function<void()>& body, std::string& err) {
    errors_text();
    const int r = protect(body);
    err = errors_text();
    return r;
  }

  node_ptr p = Nil, q = Nil;
};

// ---- The direct semantics --------------------------------------------------------

// Positions of the word as seen by the formula: a lasso is unrolled so that
// its past subformulas are periodic on the last copy of the loop.
struct Positions {
  std::vector<unsigned> values;
  std::vector<int> succ; // -1: the end of a finite word
};

// A past operator can have another value on the first pass through the loop than on later ones, so
// the loop is written out copies times and only the last copy closes on itself. With values 1 2 3,
// loop 1 and copies 3 the result is 1 2 3 2 3 2 3, and position 6 is followed by position 5.
Positions unroll(const Word& w, int copies) {
  Positions pos;
  pos.values.assign(w.values.begin(), w.values.end());
  // A finite word is not unrolled. Its last position gets -1 as successor, which the future
  // operators read as having no next step.
  if (w.loop < 0) {
    for (std::size_t i = 0; i < pos.values.size(); ++i) {
      pos.succ.push_back(i + 1 < pos.values.size() ? static_cast<int>(i) + 1 : -1);
    }
    return pos;
  }
  int start = w.loop;
  for (int c = 1; c < copies; ++c) {
    start = static_cast<int>(pos.values.size());
    for (std::size_t i = w.loop; i < w.values.size(); ++i)
      pos.values.push_back(w.values[i]);
  }
  for (std::size_t i = 0; i < pos.values.size(); ++i) {
    pos.succ.push_back(i + 1 < pos.values.size() ? static_cast<int>(i) + 1 : start);
  }
  return pos;
}

// Computes the truth of a formula at every position, bottom up and without any tableau, which
// makes it an independent reference. It keeps a reference to the positions, so they must outlive
// it.
class Direct {
public:
  Direct(const Positions& pos, node_ptr p, node_ptr q) : pos_(pos), p_(p), q_(q) {}

  std::vector<bool> eval(node_ptr f) {
    const std::size_t n = pos_.values.size();
    std::vector<bool> r(n);
    const int t = node_get_type(f);
    // Propositions are recognised by node identity and have to be handled before the operands are
    // taken, since they are nodes with children themselves. The shift binds tighter than the mask:
    // value 2 gives p false and q true.
    if (f == p_ || f == q_) {
      for (std::size_t i = 0; i < n; ++i)
        r[i] = pos_.values[i] >> (f == p_ ? 0 : 1) & 1u;
      return r;
    }
    if (t == TRUEEXP) return std::vector<bool>(n, true);
    std::vector<bool> a = eval(car(f));
    std::vector<bool> b;
    // Only these operators have a second operand; for the unary ones cdr is not evaluated.
    if (t == AND || t == OR || t == IMPLIES || t == IFF || t == UNTIL || t == SINCE) {
      b = eval(cdr(f));
    }
    switch (t) {
    case NOT:
      for (std::size_t i = 0; i < n; ++i)
        r[i] = !a[i];
      return r;
    case AND:
    case OR:
    case IMPLIES:
    case IFF:
      for (std::size_t i = 0; i < n; ++i) {
        r[i] = t == AND       ? a[i] && b[i]
               : t == OR      ? a[i] || b[i]
               : t == IMPLIES ? !a[i] || b[i]
                              : a[i] == b[i];
      }
      return r;
    case OP_NEXT:
      // Next is strong: at the end of a finite word it is false whatever its operand is.
      for (std::size_t i = 0; i < n; ++i)
        r[i] = pos_.succ[i] >= 0 && a[pos_.succ[i]];
      return r;
    case OP_FUTURE:
      return until(std::vector<bool>(n, true), a);
    // G a is computed as the negation of true U !a, so on a finite word it asks for a only up to
    // the last position.
    case OP_GLOBAL: {
      std::vector<bool> na(n);
      for (std::size_t i = 0; i < n; ++i)
        na[i] = !a[i];
      std::vector<bool> u = until(std::vector<bool>(n, true), na);
      for (std::size_t i = 0; i < n; ++i)
        r[i] = !u[i];
      return r;
    }
    case UNTIL:
      return until(a, b);
    case OP_PREC:
    case OP_NOTPRECNOT:
      // The two previous-step operators differ only at position 0, where OP_PREC is false and
      // OP_NOTPRECNOT is true.
      for (std::size_t i = 0; i < n; ++i)
        r[i] = i == 0 ? t == OP_NOTPRECNOT : a[i - 1];
      return r;
    case OP_ONCE:
    case OP_HISTORICAL:
      // Going upwards means r[i - 1] is already final when it is read. Past operators look at the
      // index before, never at the edge that closes the loop; the unrolling accounts for the
      // earlier turns.
      for (std::size_t i = 0; i < n; ++i) {
        r[i] = t == OP_ONCE ? a[i] || (i > 0 && r[i - 1]) : a[i] && (i == 0 || r[i - 1]);
      }
      return r;
    case SINCE:
      for (std::size_t i = 0; i < n; ++i)
        r[i] = b[i] || (a[i] && i > 0 && r[i - 1]);
      return r;
    default:
      ADD_FAILURE() << "operator " << t;
      return r;
    }
  }

private:
  // The least fixpoint of b or (a and next).
  std::vector<bool> until(const std::vector<bool>& a, const std::vector<bool>& b) {
    const std::size_t n = a.size();
    std::vector<bool> r(n, false);
    // Values only change from false to true, so the loop ends. Information travels against the
    // scan: on three finite positions with a everywhere and b only at the last, the passes set
    // positions 2, 1 and 0 in turn, and a fourth finds no change.
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t i = 0; i < n; ++i) {
        const bool v = b[i] || (a[i] && pos_.succ[i] >= 0 && r[pos_.succ[i]]);
        if (v && !r[i]) r[i] = changed = true;
      }
    }
    return r;
  }

  const Positions& pos_;
  node_ptr p_, q_;
};

// ---- Runs of the tableau ------------------------------------------------------------

// Evaluates the module's own expressions on a step: the propositions of a
// word position and an assignment of the tableau variables.
class TableauRuns {
public:
  TableauRuns(const Module& m, node_ptr p, node_ptr q) : m_(m), p_(p), q_(q) {
    // The position of a variable in the VAR list is also its bit in an assignment. Names are keyed
    // by their shared text pointer, the car of the atom, and the module is held by reference, so
    // it must outlive the runs.
    for (std::size_t k = 0; k < m.vars.size(); ++k)
      var_index_[car(m.vars[k])] = k;
    for (const auto& [n, body] : m.defines)
      defines_[car(n)] = body;
  }

  // Whether some run over the word satisfies INIT and TRANS, meets INVAR at
  // every step and, for a lasso, visits every JUSTICE condition infinitely
  // often; for a finite word, ends where the final condition holds.
  bool accepts(const Word& w) {
    const int n = static_cast<int>(w.values.size());
    // Every assignment of the tableau variables is enumerated, and edges are tried for all pairs
    // of them. With 7 variables that is 128 assignments and 16384 pairs per position, which is why
    // callers skip larger modules.
    const unsigned states = 1u << m_.vars.size();
    // Numbers a pair of position and assignment. With 4 assignments, position 2 and assignment 3
    // give 11; dividing 11 by 4 recovers 2 with remainder 3, as done further down.
    auto id = [&](int i, unsigned a) { return static_cast<std::size_t>(i) * states + a; };
    auto invariant = [&](const Step& now) {
      for (node_ptr e : m_.invars)
        if (!eval(e, now, nullptr)) return false;
      return true;
    };
    const std::size_t total = static_cast<std::size_t>(n) * states;
    std::vector<std::vector<std::size_t>> succ(total);
    for (int i = 0; i < n; ++i) {
      const int j = i + 1 < n ? i + 1 : w.loop;
      // The last position of a finite word has no outgoing edges.
      if (j < 0) continue;
      for (unsigned a = 0; a < states; ++a) {
        for (unsigned b = 0; b < states; ++b) {
          Step now{w.values[i], a}, next{w.values[j], b};
          // The invariant is required at both ends, so no edge enters or leaves a state that
          // breaks it.
          bool all = invariant(now) && invariant(next);
          for (node_ptr t : m_.trans)
            all = all && eval(t, now, &next);
          if (all) succ[id(i, a)].push_back(id(j, b));
        }
      }
    }
    std::vector<bool> reach(total, false);
    std::vector<std::size_t> todo;
    // Runs start at position 0 in the assignments that meet both INIT and INVAR.
    for (unsigned a = 0; a < states; ++a) {
      Step now{w.values[0], a};
      bool all = invariant(now);
      for (node_ptr e : m_.inits)
        all = all && eval(e, now, nullptr);
      if (all) {
        reach[id(0, a)] = true;
        todo.push_back(id(0, a));
      }
    }
    while (!todo.empty()) {
      const std::size_t v = todo.back();
      todo.pop_back();
      for (std::size_t u : succ[v]) {
        if (!reach[u]) {
          reach[u] = true;
          todo.push_back(u);
        }
      }
    }
    if (w.loop < 0) {
      // INVARSPEC holds the negation of the final condition, so a finite word is accepted when a
      // reachable state at the last position makes each such expression false. For a word of one
      // position these are the initial states themselves.
      for (unsigned a = 0; a < states; ++a) {
        Step last{w.values[n - 1], a};
        bool ok = reach[id(n - 1, a)];
        for (node_ptr e : m_.invarspec)
          ok = ok && !eval(e, last, nullptr);
        if (ok) return true;
      }
      return false;
    }
    // A reachable strongly connected part with a cycle that meets every
    // justice condition.
    std::vector<int> comp = components(succ);
    std::map<int, std::vector<bool>> met;
    std::map<int, bool> cyclic;
    for (std::size_t v = 0; v < total; ++v) {
      // Everything in the component of a reachable state is reachable too, so this test drops
      // whole components and never part of one.
      if (!reach[v]) continue;
      for (std::size_t u : succ[v]) {
        // An edge inside a component, a self-loop included, proves a cycle. A single state without
        // one cannot be visited infinitely often.
        if (comp[u] == comp[v]) cyclic[comp[v]] = true;
      }
      // The vector of flags is created at the first state of a component and reused for its later
      // ones, so conditions met by different states add up. That is enough because a cycle can
      // pass through all states of the component.
      auto& seen = met.try_emplace(comp[v], m_.justice.size(), false).first->second;
      Step now{w.values[v / states], static_cast<unsigned>(v % states)};
      for (std::size_t k = 0; k < m_.justice.size(); ++k) {
        if (eval(m_.justice[k], now, nullptr)) seen[k] = true;
      }
    }
    for (const auto& [c, seen] : met) {
      if (!cyclic[c]) continue;
      // Without JUSTICE sections the vector is empty and all stays true, so any reachable cycle
      // accepts the word.
      bool all = true;
      for (bool s : seen)
        all = all && s;
      if (all) return true;
    }
    return false;
  }

private:
  // One moment of a run: props has p in bit 0 and q in bit 1, and vars has one bit for each
  // tableau variable in VAR order.
  struct Step {
    unsigned props;
    unsigned vars;
  };

  // A null next means that no following step exists, so NEXT is expected only in TRANS, the one
  // section evaluated with both steps.
  bool eval(node_ptr e, const Step& now, const Step* next) {
    switch (node_get_type(e)) {
    case TRUEEXP:
      return true;
    case FALSEEXP:
      return false;
    case DOT:
      // DOT nodes are names of the model, of which only p and q may occur; the tableau's own names
      // are plain atoms.
      EXPECT_TRUE(e == p_ || e == q_);
      return now.props >> (e == p_ ? 0 : 1) & 1u;
    case ATOM: {
      auto d = defines_.find(car(e));
      // A defined name is replaced by its body, evaluated on the same steps. Any other atom must
      // be a declared variable, and at() throws if it is not.
      if (d != defines_.end()) return eval(d->second, now, next);
      return now.vars >> var_index_.at(car(e)) & 1u;
    }
    case NOT:
      return !eval(car(e), now, next);
    case AND:
      return eval(car(e), now, next) && eval(cdr(e), now, next);
    case OR:
      return eval(car(e), now, next) || eval(cdr(e), now, next);
    case IMPLIES:
      return !eval(car(e), now, next) || eval(cdr(e), now, next);
    case IFF:
    case EQUAL:
      return eval(car(e), now, next) == eval(cdr(e), now, next);
    case NEXT:
      EXPECT_NE(next, nullptr);
      // The operand is read on the following step with no step after it, so a NEXT nested in
      // another one is reported.
      return eval(car(e), *next, nullptr);
    default:
      ADD_FAILURE() << "tableau operator " << node_get_type(e);
      return false;
    }
  }

  // Tarjan's components, iteratively.
  static std::vector<int> components(const std::vector<std::vector<std::size_t>>& succ) {
    const std::size_t n = succ.size();
    std::vector<int> index(n, -1), low(n, 0), comp(n, -1);
    std::vector<bool> on(n, false);
    std::vector<std::size_t> stack;
    int counter = 0, comps = 0;
    for (std::size_t root = 0; root < n; ++root) {
      if (index[root] >= 0) continue;
      // Each entry is a vertex and the index of its next edge to follow, standing in for a
      // recursive call.
      std::vector<std::pair<std::size_t, std::size_t>> call{{root, 0}};
      index[root] = low[root] = counter++;
      stack.push_back(root);
      on[root] = true;
      while (!call.empty()) {
        // v and k refer into the top entry. Pushing a new one can move the vector's storage, so
        // the edge index is advanced beforehand and the loop restarts without touching them again.
        auto& [v, k] = call.back();
        if (k < succ[v].size()) {
          const std::size_t u = succ[v][k++];
          if (index[u] < 0) {
            index[u] = low[u] = counter++;
            stack.push_back(u);
            on[u] = true;
            call.emplace_back(u, 0);
          } else if (on[u]) {
            // Only vertices still on the stack count. An edge into a finished component must not
            // lower the value, or separate components would merge.
            low[v] = std::min(low[v], index[u]);
          }
          continue;
        }
        // v is the first visited vertex of its component, and everything above it on the stack
        // belongs to the same one.
        if (low[v] == index[v]) {
          for (;;) {
            const std::size_t u = stack.back();
            stack.pop_back();
            on[u] = false;
            comp[u] = comps;
            if (u == v) break;
          }
          ++comps;
        }
        // Copied because popping the entry ends the life of the reference v. The result then goes
        // to the caller's entry, as a return from recursion would pass it.
        const std::size_t done = v;
        call.pop_back();
        if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[done]);
      }
    }
    return comp;
  }

  const Module& m_;
  node_ptr p_, q_;
  std::map<node_ptr, std::size_t> var_index_; // by name text
  std::map<node_ptr, node_ptr> defines_;      // by name text
};

TEST_F(LtlTableauTest, TableauRunsAgreeWithTheFormulaOnWords) {
  std::mt19937 rng(1217);
  const int unary[] = {NOT,     OP_NEXT,       OP_FUTURE, OP_GLOBAL,
                       OP_PREC, OP_NOTPRECNOT, OP_ONCE,   OP_HISTORICAL};
  const int binary[] = {AND, OR, IMPLIES, IFF, UNTIL, SINCE};
  std::function<node_ptr(int)> random_formula = [&](int depth) -> node_ptr {
    if (depth == 0 || rng() % 4 == 0) return rng() % 2 ? p : q;
    if (rng() % 2) return op(unary[rng() % 8], random_formula(depth - 1));
    node_ptr a = random_formula(depth - 1);
    return op(binary[rng() % 6], a, random_formula(depth - 1));
  };
  struct Variant {
    const char* name;
    unsigned flags;
    bool finite;
  };
  // Each row is a set of translation options. They change the shape of the module but not the
  // words it accepts, so each is held to the same direct evaluation; only the finite one reads the
  // words without their loops.
  const Variant variants[] = {{"full", 4, false},
                              {"single justice", 12, false},
                              {"all untils fair", 0, false},
                              {"implications", 4 | 32, false},
                              {"memory sharing", 1 | 4, false},
                              {"finite", 100, true}};
  unsigned spec = 0;
  int checked = 0;
  for (int round = 0; round < 150; ++round) {
    node_ptr f = random_formula(3);
    const std::vector<Word> words = random_words(rng, 6);
    for (const Variant& v : variants) {
      node_ptr module = Nil;
      ASSERT_EQ(protect([&] {
                  module = ltl2smv_core_extended(st, spec++, f, nullptr, v.flags, nullptr);
                }),
                0)
          << errors_text();
      const Module m = sections(module);
      // Too many variables make the enumeration slow. Skipped modules are not counted, and the
      // total at the end makes sure enough of the 900 translations were really run.
      if (m.vars.size() > 7) continue; // keeps the explicit runs small
      ++checked;
      TableauRuns runs(m, p, q);
      // The word is copied because the finite variant clears its loop while other variants still
      // need it.
      for (Word w : words) {
        if (v.finite) w.loop = -1;
        // Eight copies give nested past operators, at most three deep in these formulas, room to
        // settle before the last copy.
        const Positions pos = unroll(w, 8);
        // A word satisfies the formula when it holds at position 0.
        const bool want = Direct(pos, p, q).eval(f)[0];
        char* shown = sprint_node(TesselEnv_wff_printer(env), f);
        EXPECT_EQ(runs.accepts(w), want)
            << v.name << ": " << shown << " on a word of " << w.values.size() << " loop " << w.loop;
        std::free(shown);
      }
    }
  }
  EXPECT_GT(checked, 600);
}

// Section counts of a module, compared as a whole. The stream operator below lets a mismatch print
// both sets of six numbers.
struct Shape {
  int vars, defines, inits, trans, justice, invarspec;
  bool operator==(const Shape&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shape& s) {
  return os << "{" << s.vars << ", " << s.defines << ", " << s.inits << ", " << s.trans << ", "
            << s.justice << ", " << s.invarspec << "}";
}

TEST_F(LtlTableauTest, EachVariantHasItsSections) {
  node_ptr T = ExprMgr_true(exprs);
  node_ptr Fp = op(OP_FUTURE, p);
  const struct {
    const char* name;
    unsigned flags;
    node_ptr formula;
    Shape shape; // VAR names, DEFINE entries, INIT, TRANS, JUSTICE, INVARSPEC sections
  } rows[] = {
      // An until under negative polarity: no fairness.
      {"G p", 4, op(OP_GLOBAL, p), {1, 1, 1, 1, 0, 0}},
      {"G p, fair", 0, op(OP_GLOBAL, p), {1, 1, 1, 1, 1, 0}},
      {"F p", 4, Fp, {1, 1, 1, 1, 1, 0}},
      // One auxiliary variable, its INIT and two TRANS, the DEFINE of the
      // merged condition and its one JUSTICE.
      {"F p, single justice", 12, Fp, {2, 2, 2, 3, 1, 0}},
      {"F p & F q, single justice", 12, op(AND, Fp, op(OP_FUTURE, q)), {4, 3, 3, 6, 1, 0}},
      {"Y p", 4, op(OP_PREC, p), {1, 0, 2, 1, 0, 0}},
      {"Y p, no past init", 4 | 16, op(OP_PREC, p), {1, 0, 1, 1, 0, 0}},
      {"p S q", 4, op(SINCE, p, q), {1, 1, 2, 1, 0, 0}},
      // A shared subformula: one variable, definition and condition.
      {"F p | G F p", 4, op(OR, Fp, op(OP_GLOBAL, Fp)), {2, 2, 1, 2, 1, 0}},
      {"F p, finite", 100, Fp, {1, 2, 1, 1, 0, 1}},
      {"X p, safety", 228, op(OP_NEXT, p), {1, 1, 1, 1, 0, 1}},
      {"TRUE", 4, T, {0, 0, 1, 0, 0, 0}},
  };
  unsigned spec = 0;
  for (const auto& r : rows) {
    node_ptr module = Nil;
    ASSERT_EQ(protect([&] {
                module = ltl2smv_core_extended(st, spec++, r.formula, nullptr, r.flags, nullptr);
              }),
              0)
        << r.name << errors_text();
    const Module m = sections(module);
    const Shape got{static_cast<int>(m.vars.size()),    static_cast<int>(m.defines.size()),
                    static_cast<int>(m.inits.size()),   static_cast<int>(m.trans.size()),
                    static_cast<int>(m.justice.size()), static_cast<int>(m.invarspec.size())};
    EXPECT_EQ(got, r.shape) << r.name;
    // spec was already advanced by the call, so the number used is one less.
    EXPECT_EQ(m.name, "ltl_spec_" + std::to_string(spec - 1)) << r.name;
  }

  // The variable lists come back when asked for with both flags.
  Ltl2smvOutput out;
  // The formula has one past operator, Y p, and one future operator, X q, so each list should hold
  // one variable. Both lists then belong to the caller, who destroys them.
  ASSERT_EQ(protect([&] {
              ltl2smv_core_extended(st, 99, op(AND, op(OP_PREC, p), op(OP_NEXT, q)), nullptr, 18,
                                    &out);
            }),
            0);
  ASSERT_NE(out.future_vars, nullptr);
  EXPECT_EQ(NodeList_get_length(out.future_vars), 1);
  EXPECT_EQ(NodeList_get_length(out.past_vars), 1);
  NodeList_destroy(out.future_vars);
  NodeList_destroy(out.past_vars);

  // Several formulas: one module each, same name, each with its own fairness.
  node_ptr list = NodeMgr_cons(nodes, Fp, NodeMgr_cons(nodes, op(OP_GLOBAL, q), Nil));
  node_ptr modules = Nil;
  ASSERT_EQ(protect([&] { modules = ltl2smv_core_multiple(st, 7, list, nullptr, 4, nullptr); }), 0);
  ASSERT_NE(modules, Nil);
  ASSERT_NE(cdr(modules), Nil);
  const Module first = sections(car(modules)), second = sections(car(cdr(modules)));
  EXPECT_EQ(first.name, "ltl_spec_7");
  EXPECT_EQ(second.name, "ltl_spec_7");
  EXPECT_EQ(first.justice.size(), 1u);
  // G q needs no fairness under these flags, like the G p row above, so the condition of F p has
  // not leaked into the second module.
  EXPECT_EQ(second.justice.size(), 0u);
  // This is one variable more than the single one of the G p row: the second module declares more
  // than its own formula needs alone.
  EXPECT_EQ(second.vars.size(), 2u);
}

TEST_F(LtlTableauTest, UnsupportedFormulasEndTheCommand) {
  const struct {
    const char* name;
    unsigned flags;
    node_ptr formula;
    const char* error;
  } rows[] = {
      {"p V q", 1 | 4, op(RELEASES, p, q), "Unexpected expression found during normalise_formula"},
      {"EX p", 4, op(EX, p), "Unexpected expression found during normalise_formula"},
      {"next(p)", 4, op(OP_FUTURE, op(NEXT, p)), "next"},
      {"next(p), sharing", 1, op(OP_FUTURE, op(NEXT, p)), "Unexpected next operator."},
      {"G p, safety", 228, op(OP_GLOBAL, p), "non-safetyLTL formula"},
  };
  for (const auto& r : rows) {
    std::string err;
    // protect reports 2 when the command was ended and 0 when the body ran through. The message is
    // matched by substring, so surrounding text may vary.
    EXPECT_EQ(
        fails([&] { ltl2smv_core_extended(st, 0, r.formula, nullptr, r.flags, nullptr); }, err), 2)
        << r.name;
    EXPECT_NE(err.find(r.error), std::string::npos) << r.name << ": " << err;
  }
}

TEST_F(LtlTableauTest, NamesGrowAndSkipDeclaredSymbols) {
  // A symbol of the model already has the first name.
  SymbLayer_ptr layer = SymbTable_create_layer(st, "taken", SYMB_LAYER_POS_DEFAULT);
  // Occupies index 0 for formula number 0, so the first row below has to start at LTL_0_SPECF_1.
  // The second and third rows use other stems and keep index 0.
  SymbLayer_declare_state_var(layer, name("LTL_0_SPECF_0"),
                              SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  const std::string long_prefix(150, 'P');
  Ltl2smvNames custom;
  // Only a pointer is stored here, so long_prefix has to stay alive and unchanged until the last
  // translation.
  custom.prefix = long_prefix.c_str();
  custom.module_prefix = "monitor_";
  const struct {
    unsigned number;
    const Ltl2smvNames* names;
    // The rows cover a taken name, the largest 32-bit unsigned number, which must print its ten
    // digits without a sign, and a prefix of 150 characters.
    std::string module, first_define;
  } rows[] = {
      {0, nullptr, "ltl_spec_0", "LTL_0_SPECF_1"},
      {4294967295u, nullptr, "ltl_spec_4294967295", "LTL_4294967295_SPECF_0"},
      {12, &custom, "monitor_12", long_prefix + "12_SPECF_0"},
  };
  for (const auto& r : rows) {
    node_ptr module = Nil;
    ASSERT_EQ(protect([&] {
                module = ltl2smv_core_extended(st, r.number, op(OP_FUTURE, p), r.names, 4, nullptr);
              }),
              0);
    const Module m = sections(module);
    EXPECT_EQ(m.name, r.module);
    ASSERT_EQ(m.defines.size(), 1u);
    EXPECT_EQ(text_of(m.defines[0].first), r.first_define);
  }
}

// A name whose body, with the definitions below it expanded, would be too
// large is a variable tied to its body by an invariant: the runs of the
// tableau still agree with the formula. The heavy operand is a disjunction
// of many next-time names (two variables), so that the tableau stays small
// enough for the explicit runs.
TEST_F(LtlTableauTest, NamesHeldByVariablesKeepTheRuns) {
  std::mt19937 rng(2027);
  node_ptr heavy = Nil;
  for (int k = 0; k < 130; ++k) {
    node_ptr x = op(OP_NEXT, k % 2 ? p : q);
    heavy = heavy == Nil ? x : op(OR, heavy, x);
  }
  const int unary[] = {NOT, OP_NEXT, OP_PREC, OP_ONCE};
  const int binary[] = {AND, OR, UNTIL, SINCE};
  std::function<node_ptr(int)> random_formula = [&](int depth) -> node_ptr {
    // A third of the leaves are the heavy operand, so it also turns up below other operators and
    // not just at the top.
    if (depth == 0 || rng() % 4 == 0) return rng() % 3 == 0 ? heavy : (rng() % 2 ? p : q);
    if (rng() % 3 == 0) return op(unary[rng() % 4], random_formula(depth - 1));
    node_ptr a = random_formula(depth - 1);
    return op(binary[rng() % 4], a, random_formula(depth - 1));
  };
  const unsigned variants[] = {4, 12, 0, 4 | 32, 1 | 4, 100};
  unsigned spec = 0;
  int held = 0, checked = 0;
  for (int round = 0; round < 60; ++round) {
    const int b = binary[rng() % 4];
    // The heavy disjunction is always one operand of the top operator, on either side, so each
    // formula contains it at least once.
    node_ptr f = rng() % 2 ? op(b, random_formula(2), heavy) : op(b, heavy, random_formula(2));
    const std::vector<Word> words = random_words(rng, 5);
    for (unsigned flags : variants) {
      node_ptr module = Nil;
      ASSERT_EQ(
          protect([&] { module = ltl2smv_core_extended(st, spec++, f, nullptr, flags, nullptr); }),
          0)
          << errors_text();
      const Module m = sections(module);
      // Translations with more than 6 variables are left out before held is counted, so both
      // totals speak only of modules whose runs were compared.
      if (m.vars.size() > 6) continue;
      if (!m.invars.empty()) ++held;
      ++checked;
      TableauRuns runs(m, p, q);
      for (Word w : words) {
        if (flags == 100) w.loop = -1;
        const Positions pos = unroll(w, 8);
        EXPECT_EQ(runs.accepts(w), Direct(pos, p, q).eval(f)[0]) << "flags " << flags;
      }
    }
  }
  EXPECT_GT(checked, 100);
  // Without this the test could pass although no name had ever been turned into a variable.
  EXPECT_GT(held, 50);
  // A tableau whose variables are handed back keeps its definitions.
  Ltl2smvOutput out;
  node_ptr module = Nil;
  // The same heavy operand is used, but with an output record to fill. No INVAR may appear then,
  // so the names remain definitions.
  ASSERT_EQ(protect([&] {
              module = ltl2smv_core_extended(st, spec++, op(UNTIL, p, heavy), nullptr,
                                             LTL2SMV_RETURN_VARS | LTL2SMV_NO_PAST_INIT, &out);
            }),
            0);
  EXPECT_TRUE(sections(module).invars.empty());
  NodeList_destroy(out.future_vars);
  NodeList_destroy(out.past_vars);
}

TEST_F(LtlTableauTest, DeepFormulasTranslate) {
  constexpr int depth = 10000;
  // Two chains of ten thousand operators, one of next and one of previous steps. A translation
  // that recursed once per operator would need a stack of that depth.
  node_ptr nexts = p, pasts = q;
  for (int i = 0; i < depth; ++i) {
    nexts = op(OP_NEXT, nexts);
    pasts = op(OP_PREC, pasts);
  }
  const struct {
    const char* name;
    unsigned flags;
    node_ptr formula;
    // Each operator of a chain costs one variable and one TRANS. The until row adds what the
    // single justice row for F p showed, 2 variables and 3 TRANS, giving 20002 and 20003.
    std::size_t vars, trans;
  } rows[] = {
      {"X ... X p", 4, nexts, depth, depth},
      {"X ... X p, sharing", 1 | 4, nexts, depth, depth},
      {"Y ... Y q, finite", 100, pasts, depth, depth},
      {"(X ... X p) U (Y ... Y q)", 12, op(UNTIL, nexts, pasts), 2 * depth + 2, 2 * depth + 3},
  };
  for (const auto& r : rows) {
    node_ptr module = Nil;
    ASSERT_EQ(protect([&] {
                // The number 0 can be reused for each row because the modules are only inspected
                // and never added to the model.
                module = ltl2smv_core_extended(st, 0, r.formula, nullptr, r.flags, nullptr);
              }),
              0)
        << r.name << errors_text();
    const Module m = sections(module);
    EXPECT_EQ(m.vars.size(), r.vars) << r.name;
    EXPECT_EQ(m.trans.size(), r.trans) << r.name;
  }
}

TEST_F(LtlTableauTest, TableauxJoinTheModelOneNumberEach) {
  ASSERT_NE(fh, nullptr);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "tableau", SYMB_LAYER_POS_DEFAULT);
  const node_ptr formulas[] = {op(OP_FUTURE, p), ExprMgr_true(exprs), op(OP_GLOBAL, q)};
  for (node_ptr f : formulas) {
    // Unlike the tests above, this puts the tableau into the model itself: its symbols go into
    // layer and its constraints into fh.
    ASSERT_EQ(protect([&] { Ltl_spec_to_hierarchy(env, f, Nil, ltl2smv, layer, fh); }), 0)
        << errors_text();
  }
  // F p is tableau 0 (define 0, variable 1); TRUE takes no number; G q is 1.
  EXPECT_TRUE(SymbTable_is_symbol_define(st, name("LTL_0_SPECF_0")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, name("LTL_0_SPECF_1")));
  // The third formula got number 1, not 2, so TRUE in between used none up; the next check
  // confirms that number 2 was never started.
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(layer, name("LTL_1_SPECF_1")));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, name("LTL_2_SPECF_0")));
  EXPECT_NE(FlatHierarchy_get_justice(fh), Nil);
  EXPECT_NE(FlatHierarchy_get_init(fh), Nil);
}

// The tableau of a formula ten thousand operators deep joins the model too.
TEST_F(LtlTableauTest, DeepTableauFlattens) {
  node_ptr nexts = p;
  for (int i = 0; i < 10000; ++i)
    nexts = op(OP_NEXT, nexts);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "tableau", SYMB_LAYER_POS_DEFAULT);
  ASSERT_EQ(protect([&] { Ltl_spec_to_hierarchy(env, nexts, Nil, ltl2smv, layer, fh); }), 0)
      << errors_text();
  // One symbol for each next operator and nothing else, so the chain adds no definitions to the
  // layer.
  EXPECT_EQ(SymbLayer_get_symbols_num(layer), 10000);
}

} // namespace
