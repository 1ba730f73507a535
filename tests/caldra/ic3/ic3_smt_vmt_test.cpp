// VMT-LIB models in the model checker: what a read declares and converts,
// what a failed read leaves behind, and the IC3 model of a property written
// out and read back in a fresh environment, where it gets the same verdict.
#include "ic3_fixture.h"

#include "caldra/core/ic3/ic3_smt.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/utils/TesselEnv.h"

#include <z3.h>

#include <cstdio>
#include <string>

namespace {

// Each helper works on the fixture's current environment, so a test may call TearDown and SetUp
// midway and go on using them. Pointers fetched from the earlier environment must not be used
// after that.
class Ic3VmtTest : public Ic3Test {
protected:
  // Ic3_smt_read_vmt on the text; what it printed goes to `report`.
  int read_vmt(const std::string& text, std::string* report = nullptr) {
    // The reader takes an open stream, so the text goes through an anonymous temporary file. fputs
    // leaves the position at the end; without the rewind the reader would meet end of file at
    // once.
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    const int r = Ic3_smt_read_vmt(env, f, "m.vmt");
    std::fclose(f);
    // Collected even when the caller wants no report, so that output of this read does not turn up
    // in a later comparison.
    const std::string p = printed();
    if (report != nullptr) *report = p;
    return r;
  }
  // What the writer puts in a file.
  template <typename Write> std::string dumped(Write&& write) {
    std::FILE* f = std::tmpfile();
    // `write` gets the stream and returns 0 on success. EXPECT is used because an ASSERT cannot
    // return from a function with a result; after a failure the text holds whatever was written so
    // far.
    EXPECT_EQ(write(f), 0) << printed();
    std::string text;
    std::rewind(f);
    // `ch` is an int so that EOF stays distinct from every byte value.
    for (int ch; (ch = std::fgetc(f)) != EOF;)
      text += static_cast<char>(ch);
    std::fclose(f);
    return text;
  }
  FlatHierarchy_ptr hierarchy() {
    return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  }
  // A top-level variable is a DOT with Nil on its left, the form the symbol table is asked for in
  // these tests.
  node_ptr name(const char* n) { return NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, n)); }
  // "TYPE: formula" of each property of the database.
  std::string properties() {
    std::string out;
    // One line per property in database order, so a single string comparison also fixes their
    // number and order.
    for (Prop_ptr p : all_props())
      out += std::string(Prop_get_type_as_string(p)) + ": " + wff(Prop_get_expr(p)) + "\n";
    return out;
  }
};

TEST_F(Ic3VmtTest, PropertiesVariablesAndNumbers) {
  std::string report;
  // A :next annotation pairs a variable with its next-state name. Only x.n is declared separately,
  // and it is also the only next name used in a formula; u gets no pair at all.
  ASSERT_EQ(
      read_vmt(
          "(declare-fun p () Bool) (declare-fun q () Bool)"
          "(declare-fun x () Int) (declare-fun y () Int) (declare-fun u () Int)"
          "(declare-fun v () (_ BitVec 8)) (declare-fun r () Real) (declare-fun x.n () Int)"
          "(define-fun s1 () Bool (! p :next p.n)) (define-fun s2 () Int (! x :next x.n))"
          "(define-fun s3 () Int (! y :next y.n)) (define-fun s4 () (_ BitVec 8) (! v :next v.n))"
          "(define-fun s5 () Real (! r :next r.n)) (define-fun s6 () Bool (! q :next q.n))"
          "(define-fun i () Bool (! (and (= x 3000000000) (= y (- 7)) (= v (_ bv5 8))"
          "  (= r (/ 1 3))) :init))"
          "(define-fun t () Bool (! (= x.n (+ x u)) :trans))"
          "(define-fun a () Bool (! p :invar-property 0))"
          "(define-fun b () Bool (! q :live-property 1))",
          &report),
      0)
      << report;
  // The invariant comes first in the script but second here. The live property on q is read as F G
  // q, the invariant on p as p itself.
  EXPECT_EQ(properties(), "LTL:  F ( G q)\nInvar: p\n");
  for (const char* v : {"p", "q", "x", "y", "v", "r"})
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st(), name(v))) << v;
  // Without a :next pair, u cannot be a state variable and becomes an input.
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st(), name("u")));
  node_ptr init = FlatHierarchy_get_init(hierarchy());
  // 3000000000 is above 2147483647, the largest 32-bit int, and comes back as the fraction
  // f'3000000000/1, while 7 stays a plain number. The bit-vector 5 of width 8 becomes 0ud8_5.
  EXPECT_EQ(wff(init), "(((y = -7 & x = f'3000000000/1) & v = 0ud8_5) & r = f'1/3)");
  // The printed -7 would look the same for a negative constant, so the tree is checked too: it is
  // a unary minus over 7.
  EXPECT_NE(sexp(init).find("(UMINUS \n(NUMBER 7)"), std::string::npos) << sexp(init);
  // The equation x.n = x + u returns with all terms on one side. With x = 2, u = 3 and next(x) = 5
  // it reads 2 + (-5 + 3) = 0.
  EXPECT_EQ(wff(FlatHierarchy_get_trans(hierarchy())), "x + (-1 * next(x) + u) = 0");
  EXPECT_TRUE(cmp_struct_get_read_model(Compile_phases(env)));
}

TEST_F(Ic3VmtTest, FailedReadsLeaveTheEnvironmentAsItWas) {
  struct Row {
    const char* script;
    const char* report;
  };
  // The first script breaks off inside a formula. The second is complete but uses Float32, next to
  // an ordinary state variable x that must not stay behind either.
  const Row rows[] = {
      {"(declare-fun a () Bool) (assert (and a", "ERROR: "},
      {"(declare-fun z () Float32) (declare-fun f (Float32) Bool) (declare-fun x () Int)"
       "(define-fun s () Int (! x :next x.n)) (define-fun i () Bool (! (f z) :init))",
       "ERROR: "},
  };
  const char* before = SymbTable_get_default_layers_class_name(st());
  // Copied before any read, so the comparison does not depend on the pointer staying valid. A null
  // name gets a text of its own, since a string cannot be built from null.
  const std::string former = before != nullptr ? before : "<none>";
  // The rows share one environment without a reset, so the second read also starts from what the
  // first failure left.
  for (const Row& r : rows) {
    std::string report;
    EXPECT_EQ(read_vmt(r.script, &report), 1) << r.script;
    EXPECT_EQ(report.substr(0, 7), r.report) << report;
    EXPECT_EQ(SymbTable_get_layer(st(), "model"), nullptr);
    const char* now = SymbTable_get_default_layers_class_name(st());
    EXPECT_EQ(now != nullptr ? now : "<none>", former);
    EXPECT_FALSE(cmp_struct_get_read_model(Compile_phases(env)));
    EXPECT_EQ(PropDbAccessor_get_size(props()), 0);
  }
}

TEST_F(Ic3VmtTest, DumpedCounterReadsBackWithTheSameVerdict) {
  model(kCounter);
  const std::string text =
      dumped([&](std::FILE* f) { return Ic3_smt_dump_model(env, prop(1), f, nullptr, nullptr); });
  EXPECT_NE(text.find(":invar-property 0"), std::string::npos) << text;
  // Replaces the environment by hand. The dumped text is a plain string and survives; properties
  // and nodes of the old environment do not.
  TearDown();
  SetUp();
  std::string report;
  ASSERT_EQ(read_vmt(text, &report), 0) << report;
  ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx"), 0) << printed();
  // The options are set up again because they must belong to the new environment.
  Ic3_qrxic3_opts_init_invar(&opts, env);
  // Drops the output of the read and of go_qrx, since the expected text below is compared whole,
  // including the bound lines of the search. The printed() calls streamed into assertions run only
  // on failure and take nothing away here.
  printed();
  ASSERT_EQ(PropDbAccessor_get_size(props()), 1);
  // The dump was made for property 1, but only that one was written, so it is number 0 after the
  // read.
  Prop_ptr p = prop(0);
  ASSERT_EQ(Ic3_smt_check_invar_property(env, p, &opts, nullptr, nullptr), 0) << printed();
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  EXPECT_EQ(verdicts({p}), "-- no proof or counterexample found with bound 0\n"
                           "-- no proof or counterexample found with bound 1\n"
                           "-- invariant !(3 <= x)  is false\n"
                           "-- as demonstrated by the following execution sequence\n"
                           "Trace Description: IC3 smt counterexample \n"
                           "Trace Type: Counterexample \n"
                           "  -> State: 1.1 <-\n    x = 0\n"
                           "  -> State: 1.2 <-\n    x = 1\n"
                           "  -> State: 1.3 <-\n    x = 2\n"
                           "  -> State: 1.4 <-\n    x = 3\n");
}

// A written model is a VMT-LIB file other tools read (z3 parses its
// SMT-LIB 2 part as it is), and reading it back declares the model's own
// names, however often it is written and read again.
TEST_F(Ic3VmtTest, WrittenModelsKeepTheirNamesAndOtherReadersParseThem) {
  model("MODULE main\nVAR x : integer; r : real; b : boolean;\nIVAR i : integer;\n"
        "INIT x = 0 & r = 0\nTRANS next(x) = x + i & next(r) >= r & next(b) = !b\n"
        "INVARSPEC NAME p := x >= 0 | b\n");
  std::string text =
      dumped([&](std::FILE* f) { return Ic3_smt_dump_model(env, prop(0), f, nullptr, nullptr); });
  for (const char* flag : {":init true", ":trans true"})
    EXPECT_NE(text.find(flag), std::string::npos) << text;
  Z3_config cfg = Z3_mk_config();
  Z3_context z3 = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  // Without a handler a parse error is just recorded in the context, where Z3_get_error_code finds
  // it.
  Z3_set_error_handler(z3, nullptr);
  // No sorts or declarations are passed in, so the text has to declare every name it uses.
  Z3_parse_smtlib2_string(z3, text.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(Z3_get_error_code(z3), Z3_OK) << Z3_get_error_msg(z3, Z3_get_error_code(z3)) << text;
  // Deleted only after the check, because the error message belongs to the context.
  Z3_del_context(z3);
  // Round 0 reads the dump of the original model; round 1 reads a dump of a model that was itself
  // read, as `text` is replaced at the end of each round.
  for (int round = 0; round < 2; ++round) {
    TearDown();
    SetUp();
    std::string report;
    ASSERT_EQ(read_vmt(text, &report), 0) << report;
    for (const char* v : {"x", "r", "b"})
      EXPECT_TRUE(SymbTable_is_symbol_state_var(st(), name(v))) << v << " in\n" << text;
    EXPECT_TRUE(SymbTable_is_symbol_input_var(st(), name("i"))) << text;
    EXPECT_EQ(properties(), "Invar: (b | 0 <= x)\n");
    ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx"), 0) << printed();
    text =
        dumped([&](std::FILE* f) { return Ic3_smt_dump_model(env, prop(0), f, nullptr, nullptr); });
    // If a read declared a name with its time suffix, the next dump would add a second one: x__AT0
    // would become x__AT0__AT0.
    EXPECT_EQ(text.find("__AT0__AT0"), std::string::npos) << text;
  }
}

TEST_F(Ic3VmtTest, DumpsWithoutPropertyOfLtlAndInTheOlderForm) {
  model("MODULE main\nVAR x : integer;\nFROZENVAR k : integer;\n"
        "ASSIGN init(x) := 0; next(x) := x + 1;\n"
        "LTLSPEC F G x > 2;\nINVARSPEC x < k;\n");
  // With a null property the dump still succeeds and writes an invariant property.
  const std::string plain =
      dumped([&](std::FILE* f) { return Ic3_smt_dump_model(env, nullptr, f, nullptr, nullptr); });
  EXPECT_NE(plain.find(":invar-property 0"), std::string::npos) << plain;
  const std::string ltl =
      dumped([&](std::FILE* f) { return Ic3_smt_dump_model(env, prop(0), f, nullptr, nullptr); });
  EXPECT_NE(ltl.find(":live-property 0"), std::string::npos) << ltl;
  const std::string older =
      dumped([&](std::FILE* f) { return Ic3_smt_dump_model_deprecated(env, prop(1), f); });
  // The closing parenthesis makes each label match as a whole, not as the start of a longer name.
  for (const char* label : {":named init)", ":named trans)", ":named property)", ":named param1)"})
    EXPECT_NE(older.find(label), std::string::npos) << label << "\n" << older;
}

// The older form has one property formula: an LTL property is refused with
// a message instead of reaching the encoder with its temporal operators.
TEST_F(Ic3VmtTest, OlderFormRefusesAnLtlProperty) {
  model("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x + 1;\n"
        "LTLSPEC F G x > 2;\n");
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(Ic3_smt_dump_model_deprecated(env, prop(0), f), 1);
  std::fclose(f);
  EXPECT_NE(printed().find("The selected property is not an INVARSPEC!"), std::string::npos);
}

// The pre-dump callback sees the engine; a model the writer refuses (here
// an initial formula over a next-state variable) makes the dump fail.
TEST_F(Ic3VmtTest, PreDumpCallbackAndARefusedModel) {
  model(kCounter);
  struct Seen {
    // The start value -2 differs from the 0 expected later, so the check on the index also shows
    // that the callback ran.
    int index = -2;
    bool spoil = false;
  } seen;
  // The lambda captures nothing, so it converts to a function pointer; its state travels through
  // `data`.
  auto callback = [](qrx_ic3* engine, QrxEnc_ptr enc, int index, void* data) {
    auto* s = static_cast<Seen*>(data);
    s->index = index;
    if (!s->spoil) return 0;
    // The state variables are readable once the engine is initialised.
    qrx_term var = nullptr, next = nullptr;
    qrx_ic3_init(*engine, 0);
    qrx_ic3_get_state_var(*engine, 0, &var, &next);
    // Replaces the initial formula with next <= var, which mentions the next-state variable.
    qrx_ic3_set_init(*engine, qrx_make_leq(QrxEnc_get_environment(enc), next, var));
    return 0;
  };
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(Ic3_smt_dump_model(env, prop(0), f, callback, &seen), 0);
  EXPECT_EQ(seen.index, 0);
  seen.spoil = true;
  EXPECT_EQ(Ic3_smt_dump_model(env, prop(0), f, callback, &seen), 1);
  std::fclose(f);
  // An exact match: the first dump printed nothing and the second only this line.
  EXPECT_EQ(printed(), "ERROR: init formula can't contain inputs\n");
}

} // namespace
