// The decision-diagram manager of the framework: expression leaves, the
// error handlers leaving through the error manager, the reordering switches
// (options, command back end, scope guard), package parameters and blocks.
#include "dd_fixture.h"

#include "tessel/core/wff/operators.h"

#include <csignal>
#include <functional>
#include <vector>

namespace {

// Checks the manager wrapper in an environment that the fixture builds afresh for each test. State
// is changed through options, through the command back end or by direct calls, and read back with
// on, method or the raw package manager. Bodies expected to fail run under protect, which gives 2
// for a framework error. The captured streams return what arrived since the last read, so a test
// must read or discard old text before it compares new text exactly.
class DdMgrTest : public DdEnvTest {
protected:
  // Registers the option when it is unknown and otherwise changes its value, so a test may set one
  // name repeatedly. The assertion needs a void function, and a failure returns from this helper,
  // not from the calling test.
  void set(const char* name, const char* value) {
    ASSERT_TRUE(OptsHandler_is_option_registered(opts, name)
                    ? OptsHandler_set_option_value(opts, name, value)
                    : OptsHandler_register_generic_option(opts, name, value, true))
        << name;
  }
  // Gives the method the manager remembers, which stays readable while reordering is off.
  int method() { return dd_get_ordering_method(dd); }
  // A null second argument is passed because the method is not wanted here, just the status.
  bool on() { return dd_reordering_status(dd, nullptr) != 0; }
};

TEST_F(DdMgrTest, LeavesAreTheEnvironmentsExpressions) {
  DdManager* raw = DDMgr_get_dd_manager(dd);
  // Expressions are compared by address: num finds the one shared node for a number. The truth
  // values and the numbers 1 and 0 are different leaves, so both pairs are checked.
  EXPECT_EQ(Cudd_V(Cudd_ReadTrue(raw)), T());
  EXPECT_EQ(Cudd_V(Cudd_ReadFalse(raw)), F());
  EXPECT_EQ(Cudd_V(Cudd_ReadOne(raw)), num(1));
  EXPECT_EQ(Cudd_V(Cudd_ReadZero(raw)), num(0));
  EXPECT_EQ(TesselEnv_get_value(env, ENV_DD_VARS_HANDLER) != nullptr, true);

  // The leaf printer writes expressions with the wff printer, and the leaf
  // of an if-then without else as the no-value mark.
  add_ptr x = add_new_var_with_index(dd, 0);
  add_ptr seven = add_leaf(dd, num(7));
  add_ptr f = add_if_then(dd, x, seven);
  // f has one variable and so two rows: x = 0 has no value and x = 1 gives 7.
  EXPECT_EQ(dd_printminterm(dd, f), 1);
  EXPECT_EQ(output(), "0 <no value>\n1 7\n");
  // Dumps label leaves the same way.
  const char* inames[] = {"x"};
  const char* onames[] = {"f"};
  EXPECT_EQ(dd_dump_dot(dd, 1, &f, inames, onames, StreamMgr_get_output_stream(streams())), 1);
  // This read also empties the capture, so the search after the next dump sees that dump's text
  // alone.
  std::string dot = output();
  EXPECT_EQ(dot.rfind("digraph \"DD\" {\n", 0), 0U) << dot;
  for (const char* part :
       {"\" x \" -> ", "\"  f  \"", "[label = \"7\"]", "[label = \"<no value>\"]"})
    EXPECT_NE(dot.find(part), std::string::npos) << part << " in " << dot;
  EXPECT_EQ(dd_dump_davinci(dd, 1, &f, inames, onames, StreamMgr_get_output_stream(streams())), 1);
  EXPECT_NE(output().find("a(\"OBJECT\",\"7\")"), std::string::npos);
  for (add_ptr a : {f, seven, x})
    add_free(dd, a);
}

// A type error and a fatal error of the package end the protected region
// through the error manager with their texts; the manager is usable
// afterwards and leaks no reference.
TEST_F(DdMgrTest, HandlersLeaveThroughRecoveryPointsAndTheManagerStaysUsable) {
  add_ptr x = add_new_var_with_index(dd, 0);
  add_ptr three = add_leaf(dd, num(3));
  add_ptr t = add_true(dd);
  add_ptr f = add_false(dd);
  struct Case {
    const char* what;
    std::function<void()> body;
    const char* message;
  };
  // add_and meets the wrong leaf at the root, while add_or has to go below the node of x to reach
  // the 3. Both must end with the same text.
  const Case cases[] = {
      {"type error", [&] { add_and(dd, three, t); },
       "type error: value = 3\nExpected a boolean expression\n"},
      {"type error below a node", [&] { add_or(dd, x, three); },
       "type error: value = 3\nExpected a boolean expression\n"},
      {"fatal error", [&] { add_cube_diff(dd, f, x); }, "Fatal error: "},
      {"null result", [&] { add_to_bdd(dd, three); }, "add_to_bdd: result = NULL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(protect(c.body), 2) << c.what;
    std::string text = errors_text();
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    // Still usable.
    bdd_ptr y = bdd_new_var_with_index(dd, 1);
    bdd_ptr z = bdd_and(dd, y, y);
    // Diagrams are canonical, so y and y is the node y itself. The operation still returns a
    // reference of its own, which is why both z and y are freed although they are one address.
    EXPECT_EQ(z, y) << c.what;
    bdd_free(dd, z);
    bdd_free(dd, y);
  }
  for (add_ptr a : {f, t, three, x})
    add_free(dd, a);
  // Zero here also requires that the operations ended by an error gave back the references of
  // their partial results.
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

// A long operation gives up when the user interrupts, and the running
// command ends as an interrupt, not as a failure of the operation.
TEST_F(DdMgrTest, InterruptEndsALongOperation) {
  // (x0 & y0) | ... | (x11 & y11) with every x above every y: thousands of
  // nodes, and more steps to conjoin with its mirror image.
  auto pairs = [&](int shift) {
    bdd_ptr f = bdd_false(dd);
    for (int i = 0; i < 12; ++i) {
      bdd_ptr a = bdd_new_var_with_index(dd, i);
      bdd_ptr b = bdd_new_var_with_index(dd, 12 + (i + shift) % 12);
      bdd_ptr ab = bdd_and(dd, a, b);
      // Replaces f by the disjunction and gives up the old reference, so the loop frees the
      // operands and not the former f.
      bdd_or_accumulate(dd, &f, ab);
      for (bdd_ptr t : {ab, b, a})
        bdd_free(dd, t);
    }
    return f;
  };
  bdd_ptr f = pairs(0);
  bdd_ptr g = pairs(5);
  bdd_ptr r = nullptr;
  // The handler is called directly, without a signal, so the interrupt is already pending when the
  // operation starts and the outcome does not depend on timing.
  ErrorMgr_interrupt_handler(SIGINT);
  EXPECT_EQ(protect([&] { r = bdd_xor(dd, f, g); }), 2);
  // The assignment never took place, since the body was left before bdd_xor returned.
  EXPECT_EQ(r, nullptr);
  // The interrupt is used up by ending the body; otherwise the repeated operation below would be
  // stopped as well.
  EXPECT_FALSE(ErrorMgr_interrupt_pending());
  EXPECT_EQ(errors_text().find("bdd_xor: result = NULL"), std::string::npos);
  r = bdd_xor(dd, f, g); // once more, without an interrupt
  EXPECT_NE(r, nullptr);
  for (bdd_ptr t : {r, g, f})
    bdd_free(dd, t);
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

TEST_F(DdMgrTest, ReorderingOptionsReachTheManager) {
  EXPECT_FALSE(on());
  set_reorder_method(opts, REORDER_WINDOW3);
  EXPECT_FALSE(on()) << "a method alone does not switch reordering on";
  EXPECT_EQ(method(), REORDER_WINDOW3);
  set_dynamic_reorder(opts);
  EXPECT_TRUE(on());
  EXPECT_EQ(method(), REORDER_WINDOW3);
  set_reorder_method(opts, REORDER_SIFT);
  EXPECT_TRUE(on());
  EXPECT_EQ(method(), REORDER_SIFT);
  unset_dynamic_reorder(opts);
  EXPECT_FALSE(on());
  set_dynamic_reorder(opts);
  // Resetting to the default is a separate way to change an option and has to reach the manager
  // just as unsetting does.
  OptsHandler_reset_option_value(opts, "dynamic_reorder");
  EXPECT_FALSE(on());
  // Reordering before exit wants reordering too: on while either is set.
  set_reorder(opts);
  EXPECT_TRUE(on());
  set_dynamic_reorder(opts);
  unset_dynamic_reorder(opts);
  EXPECT_TRUE(on()) << "enable_reorder still wants it";
  set_reorder_method(opts, REORDER_WINDOW4);
  EXPECT_TRUE(on());
  // dynamic_reorder is already unset, so this removes the last request and reordering stops. The
  // method chosen meanwhile stays remembered.
  unset_reorder(opts);
  EXPECT_FALSE(on());
  EXPECT_EQ(method(), REORDER_WINDOW4);

  // A reset makes a new manager that reorders as the options say.
  set_dynamic_reorder(opts);
  set_reorder_method(opts, REORDER_GROUP_SIFT);
  TesselCore_reset(env);
  // The reset replaced the manager, so the pointer must be fetched again before on and method use
  // it.
  dd = DDMgr_get_instance(env);
  EXPECT_TRUE(on());
  EXPECT_EQ(method(), REORDER_GROUP_SIFT);
}

TEST_F(DdMgrTest, DynamicVarOrderingBackEnd) {
  struct Step {
    int method;
    int action;
    const char* printed;
    bool on_after;
    int method_after;
  };
  // The steps run in order on one manager, and each starts from the state the previous one left.
  // SAME enables with the remembered WINDOW2. FORCE runs sifting once but leaves WINDOW2
  // remembered, and DISABLE ignores the method it is given, as the last row shows.
  const Step steps[] = {
      {REORDER_SIFT, DD_ACTION_DISABLE, "Dynamic variable ordering is disabled.\n", false,
       REORDER_SIFT},
      {REORDER_WINDOW2, DD_ACTION_ENABLE,
       "Dynamic variable ordering is enabled with method \"window2\".\n", true, REORDER_WINDOW2},
      {REORDER_SAME, DD_ACTION_ENABLE,
       "Dynamic variable ordering is enabled with method \"same\".\n", true, REORDER_WINDOW2},
      {REORDER_SIFT, DD_ACTION_FORCE, "Dynamic variable ordering forced with method sift....\n",
       true, REORDER_WINDOW2},
      {REORDER_SIFT, DD_ACTION_DISABLE, "Dynamic variable ordering is disabled.\n", false,
       REORDER_WINDOW2},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, s.method, s.action), 0);
    EXPECT_EQ(output(), s.printed);
    EXPECT_EQ(on(), s.on_after) << s.printed;
    EXPECT_EQ(method(), s.method_after) << s.printed;
    EXPECT_EQ(opt_dynamic_reorder(opts), s.on_after) << s.printed;
  }
  // The option keeps the method as it was given to the last enable, SAME, while the manager holds
  // the method this stood for, WINDOW2.
  EXPECT_EQ(get_reorder_method(opts), REORDER_SAME);
  EXPECT_EQ(Dd_action_str_to_enum("force_dyn_var_order"), DD_ACTION_FORCE);
  // The complete command name is required; a part of it gives -1.
  EXPECT_EQ(Dd_action_str_to_enum("force"), -1);
  EXPECT_STREQ(Dd_action_enum_to_str(DD_ACTION_DISABLE), "disable_dyn_var_order");
  EXPECT_EQ(Dd_action_enum_to_str(4), nullptr);
}

// Each way of giving a method refuses the codes that are no method (1, 20,
// out of range) and changes nothing.
TEST_F(DdMgrTest, OnlyRealMethodsAreAccepted) {
  // The accepted codes are 0, 2 to 19, and 21. Running from -1 to 23 also tries values beyond both
  // ends.
  for (int m = -1; m <= 23; ++m)
    EXPECT_EQ(Dd_is_settable_method(m), m == 0 || (m >= 2 && m <= 21 && m != 20)) << m;
  // A known method is set first, so that a refused code that got through would show in method.
  dd_autodyn_enable(dd, REORDER_LINEAR);
  for (int bad : {1, 20, 22, -4}) {
    dd_autodyn_enable(dd, bad);
    EXPECT_EQ(method(), REORDER_LINEAR) << bad;
    // The two calls refuse differently: enabling ignores a bad code without an error, whereas an
    // explicit reordering ends with one.
    EXPECT_EQ(protect([&] { dd_reorder(dd, bad, 0); }), 2) << bad;
    EXPECT_NE(errors_text().find("dd_reorder: reordering of ADD/BDD fails."), std::string::npos);
  }
  dd_autodyn_disable(dd);
}

TEST_F(DdMgrTest, PackageParameters) {
  DdManager* raw = DDMgr_get_dd_manager(dd);
  struct Case {
    const char* label;
    const char* value;
    const char* warning; // type word of the warning, null when accepted
    std::function<bool()> took;
  };
  // Accepted rows carry a function that reads the value back from the package; refused rows carry
  // the type word of the warning and no function. The numbers show what the parser takes: a sign
  // or a leading blank is fine, trailing letters are not, and -1 read as a 32-bit unsigned value
  // becomes 4294967295. The words yes and no must be in lower case.
  const Case cases[] = {
      {"Hard limit for cache size", "5000", nullptr,
       [&] { return Cudd_ReadMaxCacheHard(raw) == 5000; }},
      {"Cache hit threshold for resizing", "-1", nullptr,
       [&] { return Cudd_ReadMinHit(raw) == 4294967295U; }},
      {"Cache hit threshold for resizing", "12x", "unsigned integer", nullptr},
      {"Garbage collection enabled", "no", nullptr,
       [&] { return Cudd_GarbageCollectionEnabled(raw) == 0; }},
      {"Garbage collection enabled", "Yes", "(yes,no)", nullptr},
      {"Maximum growth while sifting a variable", " 1.5", nullptr,
       [&] { return Cudd_ReadMaxGrowth(raw) == 1.5; }},
      {"Maximum growth while sifting a variable", "big", "real", nullptr},
      {"Group checking criterion", "+3", nullptr, [&] { return Cudd_ReadGroupcheck(raw) == 3; }},
      {"Recombination threshold", "", "integer", nullptr},
      {"Default BDD reordering method", "-3", "integer", nullptr},
      {"Default BDD reordering method", "20", "integer", nullptr},
      {"Default BDD reordering method", "1", "integer", nullptr},
      {"Default ZDD reordering method", "99", "integer", nullptr},
      {"Dead nodes counted in triggering reordering", "no", nullptr,
       [&] { return Cudd_DeadAreCounted(raw) == 0; }},
  };
  for (const Case& c : cases) {
    std::string name = std::string("BDD.") + c.label;
    set(name.c_str(), c.value);
    // The result is 1 for refused values too; the warning is the sole sign of a refusal.
    EXPECT_EQ(dd_set_parameters(dd, opts, StreamMgr_get_output_stream(streams())), 1);
    std::string printed = output();
    if (c.warning == nullptr) {
      EXPECT_EQ(printed, "") << c.label;
      EXPECT_TRUE(c.took()) << c.label << " = " << c.value;
    } else {
      EXPECT_EQ(printed, std::string("Warning: In parameter \"") + c.label +
                             "\"\nIllegal type detected. " + c.warning + " expected\n")
          << c.label << " = " << c.value;
      // A refused value would stay in the option and warn again in later rows, where the printed
      // text is compared as a whole. It is therefore replaced by a valid one: yes for garbage
      // collection, 4 for the numeric parameters.
      OptsHandler_set_option_value(opts, name.c_str(), c.label[0] == 'G' ? "yes" : "4");
      dd_set_parameters(dd, opts, StreamMgr_get_output_stream(streams()));
      output();
    }
  }
}

// A refused method is not remembered: switching reordering on in the same
// call uses the method remembered before (none: the package's own).
TEST_F(DdMgrTest, RefusedMethodIsNotRemembered) {
  // Switching on and off again leaves WINDOW4 remembered while reordering is off.
  dd_autodyn_enable(dd, REORDER_WINDOW4);
  dd_autodyn_disable(dd);
  set("BDD.Default BDD reordering method", "20");
  set("BDD.Dynamic reordering of BDDs enabled", "yes");
  set("BDD.Foo", "1");
  Dd_set_bdd_parameters(env, dd, false);
  EXPECT_EQ(output(), "Warning: In parameter \"Default BDD reordering method\"\n"
                      "Illegal type detected. integer expected\n"
                      "Warning: Parameter Foo not recognized. Ignored.\n");
  EXPECT_TRUE(on());
  EXPECT_EQ(method(), REORDER_WINDOW4);

  set("BDD.Default BDD reordering method", "6");
  // Now 6 is a real method and replaces WINDOW4. The last argument asks for the parameters to be
  // printed as well, so the text is searched for pieces instead of being compared whole.
  Dd_set_bdd_parameters(env, dd, true);
  EXPECT_EQ(method(), REORDER_SYMM_SIFT);
  std::string printed = output();
  EXPECT_NE(printed.find("Default BDD reordering method: 6\n"), std::string::npos);
  EXPECT_NE(printed.find("can be found in the documentation about the CU Decision Diagram "
                         "Package.\n"),
            std::string::npos);
}

// Reordering held off for a scope comes back on however the scope is left.
TEST_F(DdMgrTest, ReorderingOffIsAScope) {
  dd_autodyn_enable(dd, REORDER_SIFT);
  EXPECT_EQ(protect([&] {
              DdReorderingOff off(dd);
              EXPECT_FALSE(on());
              ErrorMgr_rpterr(errors, "%s", "inside");
            }),
            2);
  // The error left the body from inside the guard's scope, so reordering is on again because the
  // guard's destructor ran.
  EXPECT_TRUE(on());
  EXPECT_EQ(method(), REORDER_SIFT);
  errors_text();
  dd_autodyn_disable(dd);
  { DdReorderingOff off(dd); }
  // The guard restores the state it found and does not simply switch reordering on.
  EXPECT_FALSE(on()) << "what was off stays off";
}

TEST_F(DdMgrTest, OrderAndBlocks) {
  // A block of 3 from index 2147483647 would end beyond the range of int. It is refused with null,
  // and no group tree may be created on the way.
  EXPECT_EQ(dd_new_var_block(dd, 2147483647, 3), nullptr);
  EXPECT_EQ(Cudd_ReadTree(DDMgr_get_dd_manager(dd)), nullptr);
  std::vector<bdd_ptr> vars;
  for (int i = 0; i < 4; ++i)
    vars.push_back(bdd_new_var_with_index(dd, i));
  EXPECT_EQ(dd_get_size(dd), 4);
  // Position is the level and the entry is the variable index, so variable 3 goes to the top and
  // variable 0 to level 3.
  int order[] = {3, 2, 1, 0};
  EXPECT_EQ(dd_set_order(dd, order), 1);
  EXPECT_EQ(dd_get_index_at_level(dd, 0), 3);
  EXPECT_EQ(dd_get_level_at_index(dd, 0), 3);
  EXPECT_EQ(protect([&] { dd_get_index_at_level(dd, 9); }), 2);
  EXPECT_NE(errors_text().find("dd_get_index_at_level: level 9 out of bound."), std::string::npos);

  // The block starts at variable 2, which the new order puts at level 1, and spans two levels. low
  // is therefore a level, 1, and not the variable index 2.
  MtrNode* block = dd_new_var_block(dd, 2, 2); // levels 1 and 2
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->low, 1U);
  EXPECT_EQ(dd_free_var_block(dd, block), 0);
  for (bdd_ptr v : vars)
    bdd_free(dd, v);
}

TEST_F(DdMgrTest, ListsOfDiagrams) {
  bdd_ptr x = bdd_new_var_with_index(dd, 0);
  bdd_ptr y = bdd_new_var_with_index(dd, 1);
  node_ptr list = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(x),
                               NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(y), Nil));
  // The new list keeps the order of the old one, and its elements are the references that bdd_not
  // returned. That is why both lists are walked with bdd_free below.
  node_ptr negated = map_dd(dd, bdd_not, list);
  ASSERT_NE(negated, Nil);
  EXPECT_EQ(reinterpret_cast<bdd_ptr>(car(negated)), Cudd_Not(x));
  EXPECT_EQ(reinterpret_cast<bdd_ptr>(car(cdr(negated))), Cudd_Not(y));
  walk_dd(dd, bdd_free, negated);
  walk_dd(dd, bdd_free, list);
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

} // namespace
