/*
 * Runs random sessions against the C interface and checks its decided answers with z3. A session
 * draws a logic, one or two environments and their settings, declares its constants, and then
 * takes random steps on the current environment. Formulas are built as pairs of texts, one read by
 * qrx and one for z3, and each environment's assertions are mirrored in a stack of frames from
 * which z3's scripts are written. Models, cores and interpolants are turned into such scripts too.
 * Faults go to the tally together with the log of the calls so far, so the log and the mirror must
 * follow each call.
 */
#include "qrx/api/capi_sessions.h"

#include "qrx/api/quorix.h"

#include <z3.h>

#include <algorithm>
#include <sstream>

namespace qrx_sessions {
namespace {

// The values index the table in logic_name, so both lists must keep the same order: BV is 4 and
// finds the fifth name.
enum class Logic { LIA, LRA, NIA, NRA, BV, AX, ENUM };

const char* logic_name(Logic l) {
  static const char* const names[] = {"LIA", "LRA", "NIA", "NRA", "BV", "AX", "ENUM"};
  return names[static_cast<int>(l)];
}

// A term or formula as qrx reads it and as z3 is told it: they differ only
// where a division by zero takes qrx's semantics (a function of the
// dividend, or zero), which z3 is given explicitly.
struct Text {
  std::string q, z;
  // False as soon as a rewritten division sits anywhere inside, because apply carries the two
  // texts up separately. Checks that send qrx's printed terms to z3 use this to leave such
  // formulas out.
  bool same() const { return q == z; }
};

// Joins the q texts and the z texts each on their own: "+" over x0 and 1 gives "(+ x0 1)" twice.
// The operator may itself be in parentheses, as in "((_ extract 3 0) x1)".
Text apply(const std::string& op, const std::vector<Text>& args) {
  Text t{"(" + op, "(" + op};
  for (const Text& a : args) {
    t.q += " " + a.q;
    t.z += " " + a.z;
  }
  t.q += ")";
  t.z += ")";
  return t;
}

Text plain(const std::string& s) {
  return {s, s};
}

// z3 in process, one context a session: 1 sat, 0 unsat, -1 undecided, -2
// when it refuses the script.
class Oracle {
public:
  Oracle() {
    Z3_config cfg = Z3_mk_config();
    Z3_set_param_value(cfg, "timeout", "4000");
    ctx_ = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    // Without a handler an error remains a code and a text in the context, which check can read
    // and report as -2, instead of going to z3's default handler.
    Z3_set_error_handler(ctx_, nullptr);
  }
  ~Oracle() { Z3_del_context(ctx_); }
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  int check(const std::string& script) {
    // The context's timeout does not outlive (reset): each script sets it.
    const std::string full = "(reset)\n(set-option :timeout 4000)\n" + script + "(check-sat)\n";
    const char* raw = Z3_eval_smtlib2_string(ctx_, full.c_str());
    // Copied, since z3 owns the returned string and may reuse it on the next call.
    const std::string out = raw != nullptr ? raw : "";
    // (The context's error code stays set after a failure: the text tells.)
    if (raw == nullptr || out.find("(error") != std::string::npos) {
      last_error_ = out;
      return -2;
    }
    // This test must come first: "unsat\n" also ends with "sat\n", so in the other order an unsat
    // answer would be returned as 1.
    if (out.ends_with("unsat\n")) return 0;
    if (out.ends_with("sat\n")) return 1;
    // Neither ending matched, as when z3 prints "unknown" on a timeout.
    return -1;
  }
  // Text of the last refused script. A later success does not clear it, so it is meaningful only
  // right after a -2.
  const std::string& last_error() const { return last_error_; }

private:
  Z3_context ctx_;
  std::string last_error_;
};

struct Assertion {
  Text text;
  // -1 in an environment that does not interpolate.
  int group;
  qrx_term term; // as asserted (a collection keeps it)
};

// One environment of the session with the mirror of its assertion stack.
struct Env {
  qrx_env env = nullptr;
  // Starts with one frame for the assertions outside all backtrack points, so back() is valid at
  // depth 0. Each push adds a frame and each pop removes one.
  std::vector<std::vector<Assertion>> frames{1};
  bool interpolation = false;
  int group = -1; // the interpolation group last set
  int cores = 0;  // unsat_core_generation
  std::size_t depth() const { return frames.size() - 1; }
};

// The settings of the preprocessor and the search a session draws from.
struct OptionRow {
  const char* name;
  std::vector<const char*> values;
};

// A value listed twice is drawn twice as often: shallow_incrementality is "false" in two of three
// draws. make_env compares the names of two rows to override their values, so renaming those rows
// means changing it as well.
const std::vector<OptionRow>& option_rows() {
  static const std::vector<OptionRow> rows = {
      {"preprocessor.toplevel_propagation", {"true", "false"}},
      {"preprocessor.toplevel_propagation_limit", {"0", "1", "10"}},
      {"preprocessor.simplification", {"0", "1", "2", "3", "4", "8", "16", "31", "63"}},
      {"preprocessor.free_input_propagation", {"true", "false"}},
      {"preprocessor.ite_minimization", {"true", "false"}},
      {"preprocessor.ite_minimization_call_limit", {"0", "3", "100"}},
      {"preprocessor.interpolation_ite_elimination", {"true", "false"}},
      {"preprocessor.partial_nnf_conversion", {"true", "false"}},
      {"preprocessor.full_cnf_conversion", {"true", "false"}},
      {"shallow_incrementality", {"false", "false", "true"}},
      {"unsat_core_generation", {"0", "1", "2", "3"}},
      {"dpll.preprocessor.mode", {"0", "1", "2"}},
  };
  return rows;
}

// The settings of interpolation in the logics that interpolate (LIA, LRA),
// drawn from the choices' own stream for interpolating environments only.
const std::vector<OptionRow>& interpolation_rows() {
  static const std::vector<OptionRow> rows = {
      {"dpll.interpolation_mode", {"0", "1", "2"}},
      {"dpll.proof_simplification", {"true", "false"}},
      {"theory.la.interpolation_mode", {"0", "1", "2"}},
      {"theory.la.interpolation_laz_use_floor", {"true", "false"}},
      {"theory.la.interpolation_laz_split_mixed_eq", {"true", "false"}},
  };
  return rows;
}

class Session {
public:
  Session(Choices& c, const Features& f, Tally& t) : c_(c), f_(f), t_(t) {}
  // env1 is made as a shared environment of env0 and uses its term manager, so it is destroyed
  // first. A slot stays null when its environment was not made or was refused.
  ~Session() {
    if (envs_[1].env != nullptr) qrx_destroy_env(envs_[1].env);
    if (envs_[0].env != nullptr) qrx_destroy_env(envs_[0].env);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void run() {
    if (set_up())
      for (int steps = 8 + static_cast<int>(c_.pick(25)); steps > 0 && c_.more(); --steps)
        step();
    t_.last_calls = log_;
  }

private:
  // ---- set-up ----------------------------------------------------------------

  bool set_up() {
    // A logic is drawn even when enumerations then replace it with ENUM.
    std::vector<Logic> logics = {Logic::LIA, Logic::LRA, Logic::BV, Logic::AX};
    if (f_.nonlinear) logics.insert(logics.end(), {Logic::NIA, Logic::NRA});
    logic_ = logics[c_.pick(static_cast<unsigned>(logics.size()))];
    if (f_.enumerations) logic_ = Logic::ENUM;
    const bool linear_arith = logic_ == Logic::LIA || logic_ == Logic::LRA;
    envs_[0].interpolation = f_.interpolation && linear_arith && c_.pick(3) == 0;
    simplify_terms_ = c_.pick(6) != 0;
    // Both modes are drawn once, before any environment exists, because divide and bv_divide write
    // z3's text from them and both environments must give a zero divisor that same meaning.
    na_div_mode_ = static_cast<int>(c_.pick(2));
    bv_div_mode_ = static_cast<int>(c_.pick(2));
    envs_[0].env = make_env(envs_[0].interpolation, "env0");
    // Taken over at once, since the next make_env overwrites made_cores_.
    envs_[0].cores = made_cores_;
    if (envs_[0].env == nullptr) return false;
    if (c_.pick(3) == 0) {
      // The sibling never interpolates, so groups exist in env0 only.
      envs_[1].env = make_env(false, "env1", envs_[0].env);
      envs_[1].cores = made_cores_;
      if (envs_[1].env == nullptr) return false;
      ++t_.sibling_sessions;
    }
    // Runs after the environments are made. The constants are created through env0, and their
    // handles serve env1 as well because the two share one term manager.
    declare();
    if (envs_[0].interpolation) {
      // Two or three groups. The loop also checks that they are numbered from 0 in the order of
      // creation, as asserted and check_interpolant use these numbers directly.
      groups_ = 2 + static_cast<int>(c_.pick(2));
      log_ += "groups " + std::to_string(groups_) + "\n";
      for (int g = 0; g < groups_; ++g)
        if (qrx_create_itp_group(envs_[0].env) != g) return fail("qrx_create_itp_group", 0);
    }
    return true;
  }

  // Sets each drawn option and records it in settings, which serves both the log and the look-up
  // of the core mode below. A null result means that the combination was refused; it is tallied as
  // a reason, not as a fault.
  qrx_env make_env(bool interpolation, const char* name, qrx_env sibling = nullptr) {
    qrx_config cfg = qrx_create_config();
    std::string settings;
    auto set = [&](const char* option, const char* value) {
      qrx_set_option(cfg, option, value);
      settings += std::string(" ") + option + "=" + value;
    };
    set("model_generation", "true");
    if (!simplify_terms_) set("debug.term_simplifications", "false");
    set("theory.na.div_by_zero_mode", na_div_mode_ ? "1" : "0");
    set("theory.bv.div_by_zero_mode", bv_div_mode_ ? "1" : "0");
    if (interpolation) set("interpolation", "true");
    for (const OptionRow& row : option_rows())
      if (c_.pick(2) == 0) {
        const char* value = row.values[c_.pick(static_cast<unsigned>(row.values.size()))];
        if (!f_.free_inputs && std::string(row.name) == "preprocessor.free_input_propagation")
          value = "false";
        // Interpolation's proofs exclude the engine's own preprocessing (a
        // refused configuration would end the session).
        if (interpolation && std::string(row.name) == "dpll.preprocessor.mode") value = "0";
        set(row.name, value);
      }
    if (interpolation)
      for (const OptionRow& row : interpolation_rows())
        if (c_.pick_aside(2) == 0)
          set(row.name, row.values[c_.pick_aside(static_cast<unsigned>(row.values.size()))]);
    made_cores_ = 0;
    // The option name with its "=" has 22 characters, so the digit after it is the value:
    // "unsat_core_generation=3" gives 3. This relies on values of one digit; an option that was
    // not drawn leaves 0.
    if (const std::size_t at = settings.find("unsat_core_generation="); at != std::string::npos)
      made_cores_ = settings[at + 22] - '0';
    qrx_env env = sibling != nullptr ? qrx_create_shared_env(cfg, sibling) : qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    log_ += std::string(name) + ": " + logic_name(logic_) + settings + "\n";
    // A refused combination of settings ends the session.
    if (env == nullptr)
      ++t_.undecided_reasons["configuration refused: " +
                             std::string(qrx_last_error_message(nullptr))];
    return env;
  }

  const char* num_sort() const {
    switch (logic_) {
    case Logic::LRA:
    case Logic::NRA:
      return "Real";
    case Logic::BV:
      return "(_ BitVec 8)";
    case Logic::ENUM:
      return "color";
    default:
      return "Int";
    }
  }

  // Maps the sort names of names_ to qrx's types. Any text not listed falls through to the integer
  // array, so a new sort needs its own line here.
  qrx_type type_of_sort(qrx_env env, const std::string& sort) {
    if (sort == "Bool") return qrx_get_bool_type(env);
    if (sort == "Real") return qrx_get_rational_type(env);
    if (sort == "Int") return qrx_get_integer_type(env);
    if (sort == "(_ BitVec 8)") return qrx_get_bv_type(env, 8);
    if (sort == "color") return color_type(env);
    return qrx_get_array_type(env, qrx_get_integer_type(env), qrx_get_integer_type(env));
  }

  // The enumerated sort of ENUM sessions (the same type when asked again).
  static qrx_type color_type(qrx_env env) {
    const char* values[] = {"red", "green", "blue"};
    return qrx_get_enum_type(env, "color", 3, values);
  }

  // The constants (again after a collection, which may have freed them).
  void declare() {
    // Names and z3's declarations are made on the first call only: a second declaration of a name
    // would make z3 refuse each later script. After a collection only the handles are renewed.
    if (names_.empty()) {
      if (logic_ == Logic::ENUM)
        z3_decls_ += "(declare-datatypes ((color 0)) (((red) (green) (blue))))\n"
                     "(declare-fun f (color) Int)\n";
      for (int i = 0; i < 4; ++i)
        names_.push_back({"x" + std::to_string(i), num_sort()});
      for (int i = 0; i < 3; ++i)
        names_.push_back({"b" + std::to_string(i), "Bool"});
      if (logic_ == Logic::AX)
        for (int i = 0; i < 2; ++i)
          names_.push_back({"a" + std::to_string(i), "(Array Int Int)"});
      for (const auto& [name, sort] : names_)
        z3_decls_ += "(declare-fun " + name + " () " + sort + ")\n";
      // z3's functions for division by zero, each taking the dividend. They are declared in each
      // logic, used or not, so one prefix fits all scripts.
      z3_decls_ += "(declare-fun qdiv0 (Real) Real)\n"
                   "(declare-fun udiv0 ((_ BitVec 8)) (_ BitVec 8))\n"
                   "(declare-fun urem0 ((_ BitVec 8)) (_ BitVec 8))\n";
    }
    // Rebuilt in the order of names_, since do_gc and check_model pair the two lists by index.
    constants_.clear();
    qrx_env env = envs_[0].env;
    for (const auto& [name, sort] : names_)
      constants_.push_back(
          qrx_make_constant(env, qrx_declare_function(env, name.c_str(), type_of_sort(env, sort))));
    // Declared again for the same reason as the constants: a collection may have dropped f, and
    // texts that use it must still be readable.
    if (logic_ == Logic::ENUM) {
      qrx_type color = color_type(env);
      qrx_declare_function(env, "f",
                           qrx_get_function_type(env, &color, 1, qrx_get_integer_type(env)));
    }
  }

  // ---- the random terms ------------------------------------------------------

  bool integers() const {
    return logic_ == Logic::LIA || logic_ == Logic::NIA || logic_ == Logic::AX;
  }

  Text literal() {
    if (logic_ == Logic::BV) {
      static const char* const values[] = {"#x00", "#x01", "#x02", "#x07", "#x7f", "#x80", "#xff"};
      return plain(values[c_.pick(7)]);
    }
    // From -3 to 3. A negative number is written as an application, as SMT-LIB has no negative
    // numerals: a draw of 1 gives k = -2 and "(- 2)", or "(- 2.5)" in a real logic.
    const int k = static_cast<int>(c_.pick(7)) - 3;
    std::string digits = std::to_string(k < 0 ? -k : k);
    if (!integers()) digits += c_.pick(2) == 0 ? ".0" : ".5";
    return plain(k < 0 ? "(- " + digits + ")" : digits);
  }

  // A name from 0 to count - 1. The counts passed in must match what declare() makes: four x,
  // three b and, in AX, two a.
  Text constant(const char* prefix, int count) {
    return plain(prefix + std::to_string(c_.pick(static_cast<unsigned>(count))));
  }

  Text array_term(int depth) {
    if (depth <= 0 || c_.pick(2) == 0) return constant("a", 2);
    // The braced list is evaluated from left to right, so the draws follow the text: array, index,
    // value.
    return apply("store", {array_term(depth - 1), num_term(depth - 1), num_term(depth - 1)});
  }

  // The division n / d as qrx reads it, and what z3 must be told.
  Text divide(const Text& n, const Text& d) {
    // For x0 over x1 qrx reads "(/ x0 x1)". z3 gets "(ite (= x1 0.0) (qdiv0 x0) (/ x0 x1))" in
    // mode 1, and 0.0 in place of the qdiv0 term in mode 0.
    Text t = apply("/", {n, d});
    t.z = "(ite (= " + d.z + " 0.0) " + (na_div_mode_ ? "(qdiv0 " + n.z + ")" : "0.0") + " " + t.z +
          ")";
    return t;
  }

  Text bv_divide(const char* op, const char* uf, const Text& n, const Text& d) {
    Text t = apply(op, {n, d});
    // In mode 0 both texts stay equal, so qrx is compared with z3's own SMT-LIB reading of a zero
    // divisor. In mode 1 the result is an unknown function of the dividend.
    if (bv_div_mode_) t.z = "(ite (= " + d.z + " #x00) (" + uf + " " + n.z + ") " + t.z + ")";
    return t;
  }

  Text bv_term(int depth) {
    const Text a = num_term(depth - 1);
    switch (c_.pick(12)) {
    case 0:
      return apply("bvadd", {a, num_term(depth - 1)});
    case 1:
      return apply("bvsub", {a, num_term(depth - 1)});
    case 2:
      return apply("bvmul", {a, num_term(depth - 1)});
    case 3:
      return apply("bvand", {a, num_term(depth - 1)});
    case 4:
      return apply("bvor", {a, num_term(depth - 1)});
    case 5:
      return apply("bvnot", {a});
    case 6:
      return apply("bvneg", {a});
    case 7:
      return apply("bvlshr", {a, literal()});
    case 8:
      return bv_divide("bvudiv", "udiv0", a, num_term(depth - 1));
    case 9:
      return bv_divide("bvurem", "urem0", a, num_term(depth - 1));
    case 10:
      // Swaps the two halves of the byte, so #x07 becomes #x70. The result keeps the 8 bits that
      // the other operations expect.
      return apply("concat", {apply("(_ extract 3 0)", {a}), apply("(_ extract 7 4)", {a})});
    default:
      return apply("ite", {formula(0), a, num_term(depth - 1)});
    }
  }

  // A term of the enumerated sort: a value, a constant or a case split.
  Text enum_term(int depth) {
    static const char* const values[] = {"red", "green", "blue"};
    if (depth <= 0 || c_.pick(3) != 0)
      return c_.pick(3) == 0 ? plain(values[c_.pick(3)]) : constant("x", 4);
    return apply("ite", {formula(0), enum_term(depth - 1), enum_term(depth - 1)});
  }

  // An atom of ENUM sessions: equalities and distinctness of the sort, and
  // the integer function f over it.
  Text enum_atom(int depth) {
    switch (c_.pick(5)) {
    case 0:
      return apply("distinct", {enum_term(depth), enum_term(depth), enum_term(depth)});
    case 1:
      return apply("<=", {apply("f", {enum_term(depth)}), apply("f", {enum_term(depth)})});
    case 2:
      return apply("=",
                   {apply("f", {enum_term(depth)}),
                    c_.pick(2) == 0 ? plain(std::to_string(c_.pick(3)))
                                    : apply("+", {apply("f", {enum_term(depth)}), plain("1")})});
    default:
      return apply("=", {enum_term(depth), enum_term(depth)});
    }
  }

  // Terms of the session's main sort. At depth 0, and in a third of the draws above it, the result
  // is a leaf: a literal one time in three, else one of the x constants.
  Text num_term(int depth) {
    if (logic_ == Logic::ENUM) return enum_term(depth);
    if (depth <= 0 || c_.pick(3) == 0) return c_.pick(3) == 0 ? literal() : constant("x", 4);
    if (logic_ == Logic::BV) return bv_term(depth);
    const Text a = num_term(depth - 1);
    switch (c_.pick(9)) {
    case 0:
      return apply("+", {a, num_term(depth - 1)});
    case 1:
      return apply("-", {a, num_term(depth - 1)});
    case 2:
      return apply("*", {literal(), a});
    case 3:
      return apply("ite", {formula(0), a, num_term(depth - 1)});
    case 4:
      // Products of two arbitrary terms occur only in the non-linear logics. The others add a
      // literal here, and case 2 multiplies by a literal, so their terms stay linear.
      if (logic_ == Logic::NIA || logic_ == Logic::NRA) return apply("*", {a, num_term(depth - 1)});
      return apply("+", {a, literal()});
    case 5:
      if (logic_ == Logic::NRA) return divide(a, num_term(depth - 1));
      // Outside NRA the divisors are non-zero constants, so no zero case arises and the texts for
      // qrx and z3 stay the same.
      if (!integers()) return apply("/", {a, plain(c_.pick(2) == 0 ? "2.0" : "4.0")});
      return apply(c_.pick(2) == 0 ? "div" : "mod", {a, plain(c_.pick(2) == 0 ? "2" : "3")});
    case 6:
      if (logic_ == Logic::AX) return apply("select", {array_term(depth - 1), a});
      return integers() ? apply("abs", {a}) : apply("-", {a});
    default:
      return a;
    }
  }

  Text atom(int depth) {
    if (c_.pick(5) == 0) return constant("b", 3);
    if (logic_ == Logic::ENUM) return enum_atom(depth);
    // Both terms are drawn before the operator is chosen; an equality of arrays leaves them
    // unused.
    const Text a = num_term(depth);
    const Text b = num_term(depth);
    if (logic_ == Logic::AX && c_.pick(6) == 0)
      return apply("=", {array_term(depth), array_term(depth)});
    if (logic_ == Logic::BV) {
      static const char* const ops[] = {"=", "bvult", "bvule", "bvslt", "bvsle"};
      return apply(ops[c_.pick(5)], {a, b});
    }
    // The fourth choice is equality. For the integer logics it is open only with lia_equalities;
    // without it k ends at 2, which is ">=".
    const unsigned k = c_.pick(integers() && !f_.lia_equalities ? 3 : 4);
    return apply(k == 0 ? "<=" : k == 1 ? "<" : k == 2 ? ">=" : "=", {a, b});
  }

  Text formula(int depth) {
    // Depth 0 still gives an atom over terms of depth 1, so the condition of an ite can contain
    // operations of its own.
    if (depth <= 0) return atom(1);
    switch (c_.pick(7)) {
    case 0:
      return apply("not", {formula(depth - 1)});
    case 1:
      return apply("and", {formula(depth - 1), formula(depth - 1)});
    case 2:
      return apply("or", {formula(depth - 1), formula(depth - 1)});
    case 3:
      return apply("=>", {formula(depth - 1), formula(depth - 1)});
    case 4:
      return apply("=", {formula(depth - 1), formula(depth - 1)});
    default:
      return atom(2);
    }
  }

  // An assumption: a Boolean constant, an atom, or one the makers fold to a
  // constant; maybe negated.
  Text assumption() {
    Text a;
    switch (c_.pick(6)) {
    case 0:
      a = constant("b", 3);
      break;
    case 1:
      // Constant in each logic: four terms cannot be distinct among three colors, and x0 + x0 = 1
      // has no integer solution, so both are false.
      a = plain(logic_ == Logic::ENUM ? "(distinct x0 red green blue)"
                : integers()          ? "(= (+ x0 x0) 1)"
                : c_.pick(2) == 0     ? "true"
                                      : "false");
      break;
    default:
      a = atom(1);
    }
    return c_.pick(3) == 0 ? apply("not", {a}) : a;
  }

  // ---- the oracle's scripts --------------------------------------------------

  std::string asserted(const Env& e, const std::vector<int>* groups = nullptr,
                       bool in = true) const {
    std::string s;
    for (const auto& frame : e.frames)
      for (const Assertion& a : frame) {
        // Without groups each assertion is a member. Otherwise in chooses between the listed
        // groups and the rest: with {0} and false, the assertions of the groups other than 0 are
        // written.
        const bool member = groups == nullptr || (std::find(groups->begin(), groups->end(),
                                                            a.group) != groups->end()) == in;
        if (member) s += "(assert " + a.text.z + ")\n";
      }
    return s;
  }

  int oracle(const std::string& body) {
    // The declarations go in front each time, since check resets the context. Undecided answers
    // are counted here; a refusal (-2) is left to the caller to report.
    const int r = z3_.check(z3_decls_ + body);
    if (r == -1) ++t_.oracle_undecided;
    return r;
  }

  // ---- the steps -------------------------------------------------------------

  Env& cur() { return envs_[current_]; }

  void step() {
    // Out of 18 draws, 5 assert, 2 push, 2 pop, 3 solve, 2 assume, 1 collects and 1 transforms.
    // The last 2 switch environments, or do nothing when there is no sibling.
    const unsigned k = c_.pick(18);
    if (k < 5) return do_assert();
    if (k < 7) return do_push();
    if (k < 9) return do_pop();
    if (k < 12) return do_solve();
    if (k < 14) return do_assume();
    if (k < 15) return do_gc();
    if (k < 16) return do_transform(c_.pick(3));
    if (envs_[1].env != nullptr) {
      current_ = 1 - current_;
      log_ += "switch to env" + std::to_string(current_) + "\n";
    }
  }

  qrx_term read(const Text& t) {
    qrx_term r = qrx_from_string(cur().env, t.q.c_str());
    // The fault is recorded here, so callers only have to stop on null.
    if (r == nullptr) fail("qrx_from_string refused " + t.q, 1);
    return r;
  }

  void do_assert() {
    Env& e = cur();
    if (e.interpolation && !choose_group("qrx_set_itp_group")) return;
    const Text f = formula(2);
    assert_text(f, e.group, read(f));
  }

  // The group of the next assertion: a new one set, or (once one is set)
  // sometimes the one set last, which checks and collections must keep.
  bool choose_group(const char* call) {
    Env& e = cur();
    // The draw is made only once a group has been set. Keeping the group without a new call tests
    // that the environment still remembers it.
    if (e.group >= 0 && c_.pick(3) == 0) return true;
    e.group = static_cast<int>(c_.pick(static_cast<unsigned>(groups_)));
    log_ += "group " + std::to_string(e.group) + "\n";
    return qrx_set_itp_group(e.env, e.group) == 0 || fail(call, 1);
  }

  void assert_text(const Text& f, int group, qrx_term t) {
    Env& e = cur();
    log_ += "assert" + (group >= 0 ? "[" + std::to_string(group) + "] " : std::string(" ")) + f.q +
            "\n";
    // read has already reported a null handle, so there is nothing to assert.
    if (t == nullptr) return;
    if (qrx_assert_formula(e.env, t) != 0) return void(fail("qrx_assert_formula", 1));
    // Mirrored only after qrx has accepted the formula: a refused one in the frames would make
    // each later comparison with z3 wrong.
    e.frames.back().push_back({f, group, t});
  }

  void do_push() {
    Env& e = cur();
    // At most five open points; a push beyond that is skipped and not logged.
    if (e.depth() >= 5) return;
    log_ += "push\n";
    if (qrx_push_backtrack_point(e.env) != 0) return void(fail("qrx_push_backtrack_point", 1));
    e.frames.emplace_back();
  }

  void do_pop() {
    Env& e = cur();
    if (e.depth() == 0) return;
    log_ += "pop\n";
    if (qrx_pop_backtrack_point(e.env) != 0) return void(fail("qrx_pop_backtrack_point", 1));
    // Drops the point's assertions along with its frame, and only once qrx has popped, so both
    // stacks stay level.
    e.frames.pop_back();
  }

  void count(int r) {
    ++t_.checks;
    if (r == 1) ++t_.sat;
    if (r == 0) ++t_.unsat;
    if (r < 0) {
      ++t_.undecided;
      // Reads the environment's last error, so count has to run right after the solve, before
      // another call can replace the message.
      ++t_.undecided_reasons[qrx_last_error_message(cur().env)];
    }
  }

  void do_solve() {
    Env& e = cur();
    const int r = qrx_solve(e.env);
    count(r);
    // z3 is asked only when qrx decided. The comparison then needs both answers: 1 against 0 is a
    // fault, 1 against -1 is let through.
    const int z = r < 0 ? -1 : oracle(asserted(e));
    log_ += "solve -> " + std::to_string(r) + " (z3 " + std::to_string(z) + ")" +
            (r < 0 ? std::string(" ") + qrx_last_error_message(e.env) : "") + "\n";
    if (z == -2) return void(fail("z3 refused the assertions: " + z3_.last_error(), 1));
    if (r >= 0 && z >= 0 && r != z) return void(fail("wrong answer", 2));
    // The model, the interpolant and the core belong to the solve just made, so they are fetched
    // here, before a later step changes the environment.
    if (r == 1) check_model("");
    if (r == 0 && e.interpolation) check_interpolant();
    if (r == 0 && (e.cores == 1 || e.cores == 3)) check_core();
  }

  // The assertions of z3's script of a core (which it frees): false when
  // text_of knows no text of one of its terms.
  template <class F>
  static bool core_script(qrx_term* core, size_t size, std::string& out, F text_of) {
    bool known = true;
    for (size_t i = 0; i < size; ++i)
      if (const Text* t = text_of(core[i]))
        out += "(assert " + t->z + ")\n";
      else
        known = false;
    // Freed whether or not all terms were known, which is why the loop does not stop early.
    // Callers must not touch the core after this.
    qrx_free(core);
    return known;
  }

  // The unsat core of the assertions: asserted formulas, unsatisfiable
  // together.
  void check_core() {
    Env& e = cur();
    size_t size = 0;
    qrx_term* core = qrx_get_unsat_core(e.env, &size);
    if (core == nullptr) return void(fail("qrx_get_unsat_core", 1));
    std::string core_text;
    // Finds each core term among the asserted handles, in the frames of all open points.
    const bool known = core_script(core, size, core_text, [&](qrx_term t) -> const Text* {
      for (const auto& frame : e.frames)
        for (const Assertion& a : frame)
          if (a.term == t) return &a.text;
      return nullptr;
    });
    if (!known) return void(fail("an unsat core formula that is not asserted", 2));
    ++t_.cores_checked;
    // The script holds the core alone, without the other assertions, so an empty core comes out
    // satisfiable and is reported.
    if (oracle(core_text) == 1) fail("the unsat core is satisfiable", 2);
  }

  void do_assume() {
    Env& e = cur();
    std::vector<Text> texts;
    std::vector<qrx_term> terms;
    for (unsigned n = 1 + c_.pick(3); n > 0; --n) {
      // texts and terms grow together, as the look-up in the core below goes from a handle's
      // position to the text at that position.
      texts.push_back(assumption());
      terms.push_back(read(texts.back()));
      if (terms.back() == nullptr) return;
    }
    std::string given;
    for (const Text& a : texts)
      given += "(assert " + a.z + ")\n";
    const int r = qrx_solve_with_assumptions(e.env, terms.data(), terms.size());
    count(r);
    const int z = r < 0 ? -1 : oracle(asserted(e) + given);
    log_ += "assume";
    for (const Text& a : texts)
      log_ += " " + a.q;
    log_ += " -> " + std::to_string(r) + " (z3 " + std::to_string(z) + ")" +
            (r < 0 ? std::string(" ") + qrx_last_error_message(e.env) : "") + "\n";
    if (z == -2) return void(fail("z3 refused the assumptions: " + z3_.last_error(), 1));
    if (r >= 0 && z >= 0 && r != z) return void(fail("wrong answer under assumptions", 2));
    if (r == 1) check_model(given);
    if (r != 0) return;
    size_t size = 0;
    qrx_term* core = qrx_get_unsat_assumptions(e.env, &size);
    // Null counts as a failed call, so an empty set of assumptions has to come back as a non-null
    // pointer with size 0.
    if (core == nullptr) return void(fail("qrx_get_unsat_assumptions", 1));
    std::string core_text;
    const bool known = core_script(core, size, core_text, [&](qrx_term t) -> const Text* {
      const auto at = std::find(terms.begin(), terms.end(), t);
      return at == terms.end() ? nullptr : &texts[static_cast<std::size_t>(at - terms.begin())];
    });
    if (!known) return void(fail("an unsat assumption that was not given", 2));
    ++t_.cores_checked;
    // The assertions belong in this script, unlike in check_core: when they are unsatisfiable by
    // themselves, an empty set of assumptions is a right answer.
    const int zc = oracle(asserted(e) + core_text);
    if (zc == 1) fail("the unsat assumptions are satisfiable with the assertions", 2);
  }

  void do_gc() {
    Env& e = cur();
    std::vector<qrx_term> keep;
    std::string kept;
    // About half of the constants are named as roots; the others survive only if something else
    // still reaches them.
    for (std::size_t i = 0; i < constants_.size(); ++i)
      if (c_.pick(2) == 0) {
        keep.push_back(constants_[i]);
        kept += names_[i].first + " ";
      }
    const Text kept_formula = formula(1);
    const qrx_term f = read(kept_formula);
    if (f == nullptr) return;
    keep.push_back(f);
    log_ += "gc keeping " + kept + "and " + kept_formula.q + "\n";
    ++t_.collections;
    if (qrx_gc_env(e.env, keep.data(), keep.size()) != 0) return void(fail("qrx_gc_env", 1));
    // Must come before any further use of constants_, whose handles may be stale for constants
    // that were not kept. f stays usable because it was in keep.
    declare();
    // The kept formula is asserted through its handle, in its group.
    if (e.interpolation && !choose_group("qrx_set_itp_group after gc")) return;
    if (c_.pick(2) == 0) assert_text(kept_formula, e.group, f);
  }

  // qrx_simplify (plain, or with top-level propagation) or qrx_to_nnf of a
  // random formula: equivalent to it, or implied by it and as satisfiable.
  void do_transform(unsigned kind) {
    Env& e = cur();
    const Text f = formula(2);
    const qrx_term t = read(f);
    if (t == nullptr) return;
    // Protects no constant, x0 alone, or x0 and x1.
    std::vector<qrx_term> protect(constants_.begin(),
                                  constants_.begin() + static_cast<long>(c_.pick(3)));
    const char* what = kind == 0 ? "qrx_to_nnf" : kind == 1 ? "qrx_simplify" : "qrx_simplify top";
    qrx_term s = kind == 0   ? qrx_to_nnf(e.env, t)
                 : kind == 1 ? qrx_simplify(e.env, t, nullptr, 0)
                             : qrx_simplify(e.env, t, protect.data(), protect.size());
    log_ += std::string(what) + " " + f.q + "\n";
    if (s == nullptr) return void(fail(std::string(what) + " failed", 1));
    // qrx's text of a division has z3's semantics once printed.
    if (!f.same()) return;
    char* printed = qrx_to_smtlib2_term(e.env, s);
    if (printed == nullptr) return void(fail("qrx_to_smtlib2_term", 1));
    const std::string st = printed;
    qrx_free(printed);
    // The normal form may name the solver's own functions (".uf.mod"),
    // which the oracle cannot read.
    if (st.find(".uf.") != std::string::npos) return;
    ++t_.simplifications_checked;
    if (kind != 2) {
      // Asks for a point where the two differ: unsat proves them equivalent, sat is a
      // counterexample.
      const int z = oracle("(assert (not (= " + f.z + " " + st + ")))\n");
      if (z == -2) return void(fail(std::string(what) + ": z3 refused " + st, 1));
      if (z == 1) fail(std::string(what) + " gave an inequivalent " + st, 2);
      return;
    }
    // Propagation may drop a solved constant, so equivalence is too much to ask. From x0 = 1 and
    // x0 <= x1 it may leave 1 <= x1, which the formula implies but which also allows x0 = 0.
    // Implication and equal satisfiability are checked instead.
    const int implied = oracle("(assert " + f.z + ")\n(assert (not " + st + "))\n");
    if (implied == -2) return void(fail(std::string(what) + ": z3 refused " + st, 1));
    if (implied == 1) return void(fail(std::string(what) + " gave a non-implied " + st, 2));
    const int zf = oracle("(assert " + f.z + ")\n");
    const int zs = oracle("(assert " + st + ")\n");
    if (zf >= 0 && zs >= 0 && zf != zs)
      fail(std::string(what) + " changed satisfiability: " + st, 2);
  }

  // ---- the checks of answers -------------------------------------------------

  // The model's values of the constants and of a few compound terms,
  // with the assertions and the assumptions: satisfiable for z3.
  void check_model(const std::string& assumptions) {
    Env& e = cur();
    if (logic_ == Logic::NRA && !f_.nra_models) return;
    std::string values;
    std::vector<std::pair<Text, qrx_term>> terms;
    for (std::size_t i = 0; i < names_.size(); ++i)
      terms.push_back({plain(names_[i].first), constants_[i]});
    for (int n = 0; n < 3; ++n) {
      const Text t = c_.pick(2) == 0 ? num_term(2) : formula(1);
      // A term with a rewritten division is skipped and not replaced, so fewer than three compound
      // terms may be checked.
      if (!t.same()) continue;
      const qrx_term term = read(t);
      if (term == nullptr) return;
      terms.push_back({t, term});
    }
    for (const auto& [text, term] : terms) {
      const qrx_term v = qrx_get_model_value(e.env, term);
      if (v == nullptr) return void(fail("qrx_get_model_value " + text.q, 1));
      char* printed = qrx_to_smtlib2_term(e.env, v);
      if (printed == nullptr) return void(fail("qrx_to_smtlib2_term of a model value", 1));
      // Each value becomes an equation. Compound terms also test qrx's evaluation: x0 = 1 together
      // with a value of 3 for (+ x0 1) is unsatisfiable.
      values += "(assert (= " + text.z + " " + printed + "))\n";
      qrx_free(printed);
    }
    ++t_.models_checked;
    const int z = oracle(asserted(e) + assumptions + values);
    if (z == -2) return void(fail("z3 refused the model: " + z3_.last_error() + values, 1));
    // The fault is the opposite one to that of the cores: here unsat shows that the values
    // contradict the formulas or each other.
    if (z == 0) fail("the model falsifies the assertions:\n" + values, 2);
  }

  // An interpolant of a random part of the groups against the rest.
  void check_interpolant() {
    Env& e = cur();
    // A non-empty proper part of the groups.
    std::vector<int> a;
    const unsigned parts = 1U << static_cast<unsigned>(groups_);
    // With three groups parts is 8 and chosen runs from 1 to 6, which leaves out the empty set and
    // the full one. Bit g stands for group g, so 5 selects groups 0 and 2.
    const unsigned chosen = 1 + c_.pick(parts - 2);
    for (int g = 0; g < groups_; ++g)
      if ((chosen >> static_cast<unsigned>(g) & 1U) != 0) a.push_back(g);
    const qrx_term itp = qrx_get_interpolant(e.env, a.data(), a.size());
    std::string groups;
    for (int g : a)
      groups += " " + std::to_string(g);
    if (itp == nullptr) {
      log_ += "interpolant of" + groups + ": none\n";
      // Getting no interpolant is noted as a reason and is not a fault.
      ++t_.undecided_reasons[std::string("interpolant: ") + qrx_last_error_message(e.env)];
      return;
    }
    char* printed = qrx_to_smtlib2_term(e.env, itp);
    if (printed == nullptr) return void(fail("qrx_to_smtlib2_term of an interpolant", 1));
    const std::string i = printed;
    qrx_free(printed);
    log_ += "interpolant of" + groups + ": " + i + "\n";
    ++t_.interpolants_checked;
    // A together with the negated interpolant, and B together with the interpolant, must both be
    // unsatisfiable. A side whose groups hold no assertions counts as true.
    const int za = oracle(asserted(e, &a, true) + "(assert (not " + i + "))\n");
    const int zb = oracle(asserted(e, &a, false) + "(assert " + i + ")\n");
    if (za == -2 || zb == -2) return void(fail("z3 refused the interpolant " + i, 2));
    if (za == 1) return void(fail("A does not imply the interpolant " + i, 2));
    if (zb == 1) fail("the interpolant " + i + " is consistent with B", 2);
  }

  // A fault: the text, the kind (0 set-up, 1 a call refused, 2 a wrong
  // answer) and the calls so far. Answers false.
  bool fail(const std::string& what, int kind) {
    static const char* const kinds[] = {"set-up", "call failed", "wrong"};
    // Only records the fault: set_up ends the session on the false it returns, while the steps
    // discard it and the session goes on. The log is copied as it stands, so calls must be logged
    // before a check that may fail.
    t_.faults.push_back(std::string(kinds[kind]) + ": " + what + " (" +
                        qrx_last_error_message(cur().env) + ")\n" + log_);
    return false;
  }

  // Held by reference, so the choices, the features and the tally must outlive the session, as
  // they do in run_session.
  Choices& c_;
  const Features& f_;
  Tally& t_;
  Oracle z3_;
  Logic logic_ = Logic::LIA;
  bool simplify_terms_ = true;
  int na_div_mode_ = 0, bv_div_mode_ = 0;
  int made_cores_ = 0; // the unsat_core_generation of the environment made last
  int groups_ = 0;
  Env envs_[2];
  int current_ = 0;
  std::vector<std::pair<std::string, std::string>> names_; // name, sort
  std::vector<qrx_term> constants_;                        // in the order of names_
  std::string z3_decls_;
  std::string log_;
};

} // namespace

void run_session(Choices& choices, const Features& features, Tally& tally) {
  // Counted before set-up, so a session whose configuration is refused is included.
  ++tally.sessions;
  Session session(choices, features, tally);
  session.run();
}

int z3_answer(const std::string& script) {
  // Uses a context of its own, apart from any session. The script brings its own declarations but
  // no (check-sat), which check appends; the answers are 1, 0, -1 and -2 as there.
  Oracle z3;
  return z3.check(script);
}

} // namespace qrx_sessions
