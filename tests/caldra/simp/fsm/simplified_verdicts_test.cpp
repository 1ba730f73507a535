// Simplified models keep every verdict: random models with Boolean,
// enumeration and word variables, inputs, frozen variables, INVAR and TRANS
// equalities and assignments (some nondeterministic) are simplified by both
// simplifiers, the combinations of their switches rotating over the models;
// each written model is read afresh and its CTL, LTL and invariant
// properties, matched by name, get the verdicts of the original. The machine
// the expression-based simplifier builds gives them the same verdicts through
// the BDD checkers, on encoders of its own. The invariants it learns hold on
// the original.
#include "simp_fsm_fixture.h"

#include "caldra/core/simp/fsm/simpFsmNodes.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A generated model: variables of a few types, their assignments and
// constraints, and named properties.
class ModelGenerator {
public:
  explicit ModelGenerator(unsigned seed) : rng_(seed) {}

  std::string model() {
    vars_.clear();
    const int width = pick(2, 3);
    word_ = "unsigned word[" + std::to_string(width) + "]";
    wmax_ = (1 << width) - 1;
    add("b0", kBool, kState);
    add("b1", kBool, kState);
    add("e0", kEnum, kState);
    add("n0", kRange, kState);
    add("w0", kWord, kState);
    add("w1", kWord, kState);
    add("f0", pick(0, 1) ? kRange : kBool, kFrozen);
    add("i0", kBool, kInput);
    add("j0", kWord, kInput);

    std::ostringstream m;
    m << "MODULE main\n";
    for (const Var& v : vars_) {
      m << (v.kind == kState    ? "VAR "
            : v.kind == kFrozen ? "FROZENVAR "
                                : "IVAR ")
        << v.name << " : " << type_text(v.type) << ";\n";
    }
    // Each state variable: a plain assignment over earlier ones, init and
    // next assignments, an INVAR or TRANS equality, or nothing.
    std::ostringstream assigns;
    std::ostringstream constraints;
    std::vector<const Var*> earlier;
    for (const Var& v : vars_) {
      if (v.kind == kInput) {
        if (pick(0, 3) == 0)
          constraints << "TRANS " << v.name << " = " << expr(v.type, false, false) << "\n";
        continue;
      }
      if (v.kind == kFrozen) {
        const int r = pick(0, 2);
        if (r == 0) constraints << "INIT " << v.name << " = " << constant(v.type) << "\n";
        if (r == 1) assigns << "init(" << v.name << ") := " << constant(v.type) << ";\n";
        continue;
      }
      switch (pick(0, 6)) {
      case 0:
        if (!earlier.empty()) {
          const Var* y =
              earlier[static_cast<std::size_t>(pick(0, static_cast<int>(earlier.size()) - 1))];
          const std::string rhs =
              y->type == v.type && pick(0, 1) ? y->name : expr_over(v.type, earlier);
          assigns << v.name << " := " << rhs << ";\n";
        }
        break;
      case 1:
      case 2:
        assigns << "init(" << v.name << ") := " << (pick(0, 2) ? constant(v.type) : choice(v.type))
                << ";\n";
        if (pick(0, 3)) {
          assigns << "next(" << v.name
                  << ") := " << (pick(0, 4) ? expr(v.type, true, false) : choice(v.type)) << ";\n";
        }
        break;
      case 3:
        constraints << "INVAR " << v.name << " = " << expr_over(v.type, earlier) << "\n";
        break;
      case 4:
        // Over current values and inputs: every state keeps a successor.
        constraints << "TRANS next(" << v.name << ") = " << expr(v.type, true, false) << "\n";
        constraints << "INIT " << v.name << " = " << constant(v.type) << "\n";
        break;
      case 5:
        constraints << "INIT " << v.name << " = " << constant(v.type) << "\n";
        break;
      default:
        break;
      }
      earlier.push_back(&v);
    }
    const std::string a = assigns.str();
    if (!a.empty()) m << "ASSIGN\n" << a;
    m << constraints.str();
    m << "CTLSPEC NAME c0 := " << ctl() << "\n";
    m << "LTLSPEC NAME l0 := " << ltl() << "\n";
    for (int k = 0; k < 2; ++k) {
      m << "INVARSPEC NAME s" << k << " := " << (k == 1 ? "i0 -> " : "") << atom(false) << "\n";
    }
    return m.str();
  }

private:
  enum Type { kBool, kEnum, kRange, kWord };
  enum Kind { kState, kFrozen, kInput };
  struct Var {
    std::string name;
    Type type;
    Kind kind;
  };

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  void add(const char* name, Type t, Kind k) { vars_.push_back({name, t, k}); }
  std::string type_text(Type t) const {
    switch (t) {
    case kBool:
      return "boolean";
    case kEnum:
      return "{red, green, blue}";
    case kRange:
      return "0..3";
    default:
      return word_;
    }
  }
  std::string word_const(int v) const {
    return "0ud" + word_.substr(word_.find('[') + 1, word_.find(']') - word_.find('[') - 1) + "_" +
           std::to_string(v);
  }
  std::string constant(Type t) {
    switch (t) {
    case kBool:
      return pick(0, 1) ? "TRUE" : "FALSE";
    case kEnum: {
      const char* c[] = {"red", "green", "blue"};
      return c[pick(0, 2)];
    }
    case kRange:
      return std::to_string(pick(0, 3));
    default:
      return word_const(pick(0, wmax_));
    }
  }
  // A set or a range of values.
  std::string choice(Type t) {
    switch (t) {
    case kBool:
      return "{TRUE, FALSE}";
    case kEnum:
      return "{red, blue}";
    case kRange:
      return pick(0, 1) ? "0..2" : "{1, 3}";
    default: // words have no sets
      return constant(t);
    }
  }
  std::vector<const Var*> of_type(Type t, bool inputs) const {
    std::vector<const Var*> r;
    for (const Var& v : vars_) {
      if (v.type == t && (inputs || v.kind != kInput)) r.push_back(&v);
    }
    return r;
  }
  std::string var_of(Type t, bool inputs, bool nexts) {
    std::vector<const Var*> c = of_type(t, inputs);
    if (c.empty()) return constant(t);
    const Var* v = c[static_cast<std::size_t>(pick(0, static_cast<int>(c.size()) - 1))];
    if (nexts && v->kind != kInput && pick(0, 3) == 0) return "next(" + v->name + ")";
    return v->name;
  }
  // An expression of the type that stays within its range.
  std::string expr(Type t, bool inputs, bool nexts) {
    const std::string a = var_of(t, inputs, nexts);
    switch (pick(0, 3)) {
    case 0:
      return a;
    case 1:
      return constant(t);
    case 2:
      return "case " + atom(inputs) + " : " + a + "; TRUE : " + constant(t) + "; esac";
    default:
      switch (t) {
      case kBool:
        return "!" + a;
      case kEnum:
        return "case " + a + " = red : green; TRUE : red; esac";
      case kRange:
        return "(" + a + " + 1) mod 4";
      default:
        return a + " + " + var_of(t, inputs, false);
      }
    }
  }
  // An expression over the given variables only (no cycles of definitions).
  std::string expr_over(Type t, const std::vector<const Var*>& vars) {
    std::vector<const Var*> same;
    for (const Var* v : vars) {
      if (v->type == t) same.push_back(v);
    }
    if (same.empty()) return constant(t);
    const std::string a =
        same[static_cast<std::size_t>(pick(0, static_cast<int>(same.size()) - 1))]->name;
    switch (t) {
    case kBool:
      return pick(0, 1) ? "!" + a : a;
    case kRange:
      // a + 1 may leave 0..3: the equality then bounds a too.
      switch (pick(0, 2)) {
      case 0:
        return "(" + a + " + 1) mod 4";
      case 1:
        return a + " + 1";
      default:
        return a;
      }
    case kWord:
      return pick(0, 1) ? a + " + " + word_const(1) : a;
    default:
      return a;
    }
  }
  std::string atom(bool inputs) {
    switch (pick(0, 4)) {
    case 0:
      return var_of(kBool, inputs, false);
    case 1:
      return var_of(kEnum, inputs, false) + " = " + constant(kEnum);
    case 2:
      return var_of(kRange, inputs, false) + " < " + std::to_string(pick(1, 3));
    case 3:
      return var_of(kWord, inputs, false) + " != " + constant(kWord);
    default:
      return "(" + var_of(kBool, inputs, false) + " | " + var_of(kRange, inputs, false) + " = " +
             constant(kRange) + ")";
    }
  }
  std::string ctl() {
    switch (pick(0, 3)) {
    case 0:
      return "AG " + atom(false);
    case 1:
      return "EF " + atom(false);
    case 2:
      return "AG (" + atom(false) + " -> AX " + atom(false) + ")";
    default:
      return "EG " + atom(false);
    }
  }
  std::string ltl() {
    switch (pick(0, 3)) {
    case 0:
      return "G " + atom(false);
    case 1:
      return "F " + atom(false);
    case 2:
      return "G (" + atom(false) + " -> X " + atom(false) + ")";
    default:
      return "G F " + atom(false);
    }
  }

  std::mt19937 rng_;
  std::vector<Var> vars_;
  std::string word_;
  int wmax_ = 0;
};

class SimplifiedVerdictsTest : public SimpFsmTest {
public:
  // Reads the model afresh and checks its properties; name -> verdict.
  std::map<std::string, std::string> verdicts(const std::string& model, std::string* error) {
    Cmd_CommandExecute(env, "reset");
    if (run(model, "go") != 0) {
      *error = printed();
      return {};
    }
    Cmd_CommandExecute(env, "check_ctlspec; check_ltlspec; check_invar");
    printed();
    std::map<std::string, std::string> r;
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    for (int i = 0; i < PropDbAccessor_get_size(dba); ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
      if (Prop_get_name(p) == Nil) continue;
      r[wff(Prop_get_name(p))] = Prop_get_status_as_string(p);
    }
    return r;
  }
  // The verdicts of the properties of the database, by name, on the machine
  // of ModelSimplifierExpr_SimplifyModel: a Boolean and a BDD encoder over
  // its symbol table with "model" committed, the BDD machine built by the
  // machine builder, and each property added afresh over that table with the
  // two machines set before its checker runs.
  std::map<std::string, std::string> machine_verdicts() {
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    std::vector<Prop_ptr> props;
    for (int i = 0; i < PropDbAccessor_get_size(dba); ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
      if (Prop_get_name(p) != Nil) props.push_back(p);
    }
    SexpFsm_ptr simple = ModelSimplifierExpr_SimplifyModel(fsm());
    SymbTable_ptr nst = SexpFsm_get_symb_table(simple);
    BoolEnc_ptr benc = BoolEnc_create(nst);
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    BddEnc_ptr enc = BddEnc_create(nst, benc, TesselEnv_dd_vars(env), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    const auto method = static_cast<TransType>(get_partition_method(OptsHandler_get_instance(env)));
    BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(TesselEnv_fsm_builder(env), enc, simple, method);
    std::map<std::string, std::string> r;
    for (Prop_ptr p : props) {
      const int index =
          PropDbAccessor_prop_create_and_add(dba, nst, Prop_get_expr_core(p), Prop_get_type(p));
      if (index < 0) {
        r[wff(Prop_get_name(p))] = "not added";
        continue;
      }
      Prop_ptr q = PropDbAccessor_get_prop_at_index(dba, index);
      Prop_set_scalar_sexp_fsm(q, simple);
      Prop_set_bdd_fsm(q, bdd);
      switch (Prop_get_type(q)) {
      case Prop_Ctl:
        Mc_CheckCTLSpec(env, q);
        break;
      case Prop_Ltl:
        Ltl_CheckLtlSpec(env, q);
        break;
      default:
        Mc_CheckInvar(env, q);
      }
      r[wff(Prop_get_name(p))] = Prop_get_status_as_string(q);
      Prop_set_scalar_sexp_fsm(q, nullptr);
      Prop_set_bdd_fsm(q, nullptr);
    }
    printed();
    BddFsm_destroy(bdd);
    BaseEnc_remove_layer(BASE_ENC(enc), "model");
    BaseEnc_remove_layer(BASE_ENC(benc), "model");
    BddEnc_destroy(enc);
    BoolEnc_destroy(benc);
    SexpFsm_destroy(simple);
    SymbTable_destroy(nst);
    return r;
  }
  // The written text without its first line (it names a temporary file).
  static std::string body(const std::string& text) {
    const std::size_t nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
  }
};

// Whether next() occurs in the expression.
bool has_next(node_ptr e) {
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    if (node_get_type(n) == NEXT) return true;
    if (node_get_type(n) == ATOM || simp_is_constant_leaf(node_get_type(n))) continue;
    stack.push_back(car(n));
    stack.push_back(cdr(n));
  }
  return false;
}

TEST_F(SimplifiedVerdictsTest, EverySimplifiedModelKeepsTheVerdicts) {
  ModelGenerator gen(20261228);
  int models = 0;
  int checked = 0;
  int learned = 0;
  int machined = 0;
  for (int k = 0; k < 300; ++k) {
    const std::string model = gen.model();
    std::string error;
    const auto original = verdicts(model, &error);
    ASSERT_TRUE(error.empty()) << model << "\n" << error;
    ASSERT_EQ(original.size(), 4u) << model;
    ++models;

    // Each learned invariant holds on the original (those over next states
    // are facts of transitions, not of states).
    ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(fsm());
    ModelSimplifierExpr_prepare(ms);
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    st_generator* g = nullptr;
    void* key = nullptr;
    void* value = nullptr;
    std::vector<node_ptr> formulas;
    st_foreach_item(ModelSimplifierExpr_get_invariants(ms), g, &key, &value) {
      formulas.push_back(static_cast<node_ptr>(value));
    }
    ModelSimplifierExpr_destroy(ms);
    for (node_ptr f : formulas) {
      if (has_next(f)) continue;
      node_ptr fact =
          node_get_type(f) == EQDEF ? NodeMgr_find_node(nm(), EQUAL, car(f), cdr(f)) : f;
      const int index = PropDbAccessor_prop_create_and_add(dba, st(), fact, Prop_Invar);
      ASSERT_GE(index, 0) << wff(fact) << "\n" << model << printed();
      PropDbAccessor_verify_prop_at_index(dba, index);
      EXPECT_EQ(Prop_get_status(PropDbAccessor_get_prop_at_index(dba, index)), Prop_True)
          << wff(fact) << "\n"
          << model;
      ++learned;
    }

    for (const auto& [name, verdict] : machine_verdicts()) {
      EXPECT_EQ(verdict, original.at(name)) << name << " on the simplified machine\n" << model;
      ++machined;
    }

    // One switch combination of each simplifier per model, rotating so that
    // every combination meets dozens of models; each distinct text once.
    std::set<std::string> texts;
    const int e = k % 8;
    const int a = (k / 8) % 4;
    texts.insert(body(simplify_expr({(e & 1) != 0, (e & 2) != 0, (e & 4) != 0})));
    texts.insert(body(simplify_assign((a & 1) != 0, (a & 2) != 0)));
    printed();
    for (const std::string& text : texts) {
      const auto got = verdicts(text, &error);
      ASSERT_TRUE(error.empty()) << model << "\n--- simplified:\n" << text << "\n" << error;
      for (const auto& [name, verdict] : original) {
        auto hit = got.find(name);
        ASSERT_NE(hit, got.end()) << name << "\n" << model << "\n--- simplified:\n" << text;
        EXPECT_EQ(hit->second, verdict) << name << "\n" << model << "\n--- simplified:\n" << text;
        ++checked;
      }
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(models, 300);
  EXPECT_GT(checked, 300 * 4);
  EXPECT_GT(learned, 100);
  EXPECT_EQ(machined, 300 * 4);
}

} // namespace
