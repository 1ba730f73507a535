// What the SMT LTL checks' tests share: generated models over two Booleans
// and a small range, generated LTL formulas (with past operators on
// request), the lines of a report that hold a text, and a fixture with the
// finite model built for the framework's SAT BMC too, the value of an
// expression at a trace's state and a lasso evaluator of future formulas.
#pragma once

#include "../qrx_bmc_fixture.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// ---- generated models and formulas ---------------------------------------------

inline std::string random_model(std::mt19937& rng, const std::string& specs, bool justice = false) {
  auto pick = [&](std::initializer_list<const char*> xs) {
    return std::string(*(xs.begin() + rng() % xs.size()));
  };
  std::string m = "MODULE main\nVAR a : boolean; b : boolean; x : 0..2;\nASSIGN\n";
  // One nondeterministic Boolean choice at most: the SMT encoding gives
  // equal choices one determinisation variable per time.
  m += "  init(a) := " + pick({"FALSE", "TRUE", "b"}) + ";\n";
  m += "  init(x) := " + pick({"0", "{0, 1}"}) + ";\n";
  m += "  next(a) := " + pick({"!a", "b", "{TRUE, FALSE}", "a xor b", "x = 1"}) + ";\n";
  m += "  next(b) := " + pick({"a", "!b", "x = 2 | b", "x = 0 & !a"}) + ";\n";
  m += "  next(x) := " +
       pick({"(x + 1) mod 3", "case a : x; TRUE : (x + 1) mod 3; esac", "{0, x}",
             "case b & x < 2 : x + 1; TRUE : 0; esac"}) +
       ";\n";
  if (justice)
    m += "JUSTICE " + pick({"a", "x = 2", "a & b"}) + "\nJUSTICE " + pick({"b", "!a"}) + "\n";
  return m + specs;
}

// A random formula; with past, past operators too.
inline std::string random_ltl(std::mt19937& rng, int depth, bool past) {
  static const char* const atoms[] = {"a",     "b",         "x = 1",
                                      "x = 0", "(a xor b)", "(case x = 2 : a; TRUE : b; esac)"};
  if (depth == 0 || rng() % 4 == 0) return atoms[rng() % 6];
  const std::string l = random_ltl(rng, depth - 1, past);
  const int ops = past ? 14 : 8;
  switch (rng() % ops) {
  case 0:
    return "X " + l;
  case 1:
    return "G " + l;
  case 2:
    return "F " + l;
  case 3:
    return "!(" + l + ")";
  case 4:
    return "(" + l + " U " + random_ltl(rng, depth - 1, past) + ")";
  case 5:
    return "(" + l + " V " + random_ltl(rng, depth - 1, past) + ")";
  case 6:
    return "(" + l + " & " + random_ltl(rng, depth - 1, past) + ")";
  case 7:
    return "(" + l + " | " + random_ltl(rng, depth - 1, past) + ")";
  case 8:
    return "Y " + l;
  case 9:
    return "Z " + l;
  case 10:
    return "H " + l;
  case 11:
    return "O " + l;
  case 12:
    return "(" + l + " S " + random_ltl(rng, depth - 1, past) + ")";
  default:
    return "(" + l + " T " + random_ltl(rng, depth - 1, past) + ")";
  }
}

inline std::vector<std::string> lines_with(const std::string& text, const std::string& key) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(key) != std::string::npos) out.push_back(line);
  return out;
}

class QrxBmcLtlTest : public QrxBmcTest {
public:
  void finite_model(const std::string& text) {
    model(text, true);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_boolean_model; bmc_setup"), 0) << printed();
  }
  Prop_ptr prop(int i) { return PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), i); }
  Trace_ptr trace_of(Prop_ptr p) {
    return TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(p) - 1);
  }

  // The variables a trace's states are read at.
  std::vector<std::string> trace_vars{"a", "b", "x"};

  // The value of a Boolean expression over the state at position t of the
  // trace's steps (0-based).
  bool holds(Trace_ptr trace, node_ptr e, int t) {
    auto key = std::make_pair(e, t);
    if (auto it = atoms_.find(key); it != atoms_.end()) return it->second;
    QrxEnc_ptr enc = make();
    QrxEnc_push_backtrack_point(enc);
    TraceIter it = Trace_ith_iter(trace, static_cast<unsigned>(t + 1));
    for (const std::string& v : trace_vars) {
      node_ptr value = Trace_step_get_value(trace, it, var(v.c_str()));
      if (value != Nil) QrxEnc_assert_expr(enc, ExprMgr_equal(em(), var(v.c_str()), value, st()));
    }
    QrxEnc_assert_expr(enc, e);
    const bool sat = QrxEnc_solve(enc) == 1;
    QrxEnc_pop_backtrack_point(enc);
    return atoms_[key] = sat;
  }

  // The formula f (negation normal form, past operators allowed) on the
  // trace: on its lasso when `loop` >= 0 (states 0 .. n - 1, the successor
  // of n - 1 being loop), else on the finite path 0 .. n - 1 under the
  // bounded semantics (no position after the last; G never holds). The loop
  // is unrolled `periods` times, enough for past operators nested
  // periods - 1 deep to become periodic.
  bool lasso_holds(Trace_ptr trace, node_ptr f, int n, int loop, int periods = 1) {
    atoms_.clear();
    const int period = loop >= 0 ? n - loop : 0;
    const int len = loop >= 0 ? n + period * (periods - 1) : n;
    auto state = [&](int p) { return p < n ? p : loop + (p - loop) % period; };
    std::map<std::pair<node_ptr, int>, bool> memo;
    auto succ = [&](int t) { return t + 1 < len ? t + 1 : (loop >= 0 ? len - period : -1); };
    // The positions from t on, in path order, each once.
    auto path = [&](int t) {
      std::vector<int> ps;
      for (int p = t; p >= 0 && std::find(ps.begin(), ps.end(), p) == ps.end(); p = succ(p))
        ps.push_back(p);
      return ps;
    };
    std::function<bool(node_ptr, int)> ev = [&](node_ptr g, int t) -> bool {
      auto key = std::make_pair(g, t);
      if (auto it = memo.find(key); it != memo.end()) return it->second;
      bool r = false;
      switch (node_get_type(g)) {
      case AND:
        r = ev(car(g), t) && ev(cdr(g), t);
        break;
      case OR:
        r = ev(car(g), t) || ev(cdr(g), t);
        break;
      case OP_NEXT:
        r = succ(t) >= 0 && ev(car(g), succ(t));
        break;
      case OP_GLOBAL:
        r = loop >= 0;
        for (int p : path(t))
          r = r && ev(car(g), p);
        break;
      case OP_FUTURE:
        for (int p : path(t))
          r = r || ev(car(g), p);
        break;
      case UNTIL:
        for (int p : path(t)) {
          if (ev(cdr(g), p)) {
            r = true;
            break;
          }
          if (!ev(car(g), p)) break;
        }
        break;
      case RELEASES:
        r = loop >= 0;
        for (int p : path(t)) {
          if (!ev(cdr(g), p)) {
            r = false;
            break;
          }
          if (ev(car(g), p)) {
            r = true;
            break;
          }
        }
        break;
      case OP_PREC:
        r = t > 0 && ev(car(g), t - 1);
        break;
      case OP_NOTPRECNOT:
        r = t == 0 || ev(car(g), t - 1);
        break;
      case OP_HISTORICAL:
        r = ev(car(g), t) && (t == 0 || ev(g, t - 1));
        break;
      case OP_ONCE:
        r = ev(car(g), t) || (t > 0 && ev(g, t - 1));
        break;
      case SINCE:
        r = ev(cdr(g), t) || (ev(car(g), t) && t > 0 && ev(g, t - 1));
        break;
      case TRIGGERED:
        r = ev(cdr(g), t) && (ev(car(g), t) || t == 0 || ev(g, t - 1));
        break;
      default:
        r = holds(trace, g, state(t));
      }
      return memo[key] = r;
    };
    return ev(f, 0);
  }

private:
  std::map<std::pair<node_ptr, int>, bool> atoms_; // (atom, state) -> value
};
