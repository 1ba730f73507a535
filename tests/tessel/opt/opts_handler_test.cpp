// The options registry: registration, checks of each kind, the trigger
// protocol, typed reads and their stops, the `set` listing, copying and the
// generated command checks.
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/OptsHandlerIntCache.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// One trigger invocation as seen from outside the registry. The name and value are copied into
// strings, so a record stays readable after the registry changes or frees the texts it passed.
struct Call {
  std::string name;
  std::string value; // "(null)" for a null text
  Trigger_Action action;
};

// Passed as the trigger's argument, so one trigger function can serve several tests and options.
// `answer` is what the trigger returns: setting it to false makes the trigger refuse changes.
struct Recorder {
  std::vector<Call> calls;
  bool answer = true;
};

// The call is logged before the answer is given, so a refused change leaves a record as well. A
// null value is replaced because a std::string cannot be built from a null pointer.
bool record(OptsHandler_ptr, const char* name, const char* value, Trigger_Action action,
            void* arg) {
  auto* r = static_cast<Recorder*>(arg);
  r->calls.push_back({name, value ? value : "(null)", action});
  return r->answer;
}

// The same behaviour under a second function address. Triggers are removed by function alone,
// without their argument, so two triggers on one option need distinct functions to be told apart.
bool record2(OptsHandler_ptr o, const char* n, const char* v, Trigger_Action a, void* arg) {
  return record(o, n, v, a, arg);
}

// Runs a printing function against an in-memory stream and returns what it wrote. `flag` goes
// through unchanged; its meaning depends on `fn`: private options for the listing, `unset` in
// place of `set` for the generated checks.
std::string capture(void (*fn)(OptsHandler_ptr, FILE*, bool), OptsHandler_ptr o, bool flag) {
  char* buf = nullptr;
  std::size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  fn(o, f, flag);
  // The close must come before `buf` and `len` are read: open_memstream brings both up to date
  // only on a flush or close. The buffer then belongs to the caller, hence the free.
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

// Each test gets a registry of its own, so names such as "i" or "e" can be reused freely. A test
// that creates a second registry has to destroy that one itself.
class OptsHandlerTest : public ::testing::Test {
protected:
  void SetUp() override { opts = OptsHandler_create(); }
  void TearDown() override { OptsHandler_destroy(opts); }
  OptsHandler_ptr opts = nullptr;
};

// The value of "blue" is 7 and not 3, so a read that returned a position in the list instead of
// the paired value would be noticed. The length is passed separately at registration, and some
// tests pass 2 to leave "blue" out.
const Opts_EnumRec colours[] = {{"red", 1}, {"green", 2}, {"blue", 7}};

// The second registration differs in kind, default and visibility, and each is checked to be
// unchanged. The last line shows that the integer check is still in place: a generic option would
// have accepted "x".
TEST_F(OptsHandlerTest, RegisteringTwiceKeepsTheFirstRegistration) {
  EXPECT_TRUE(OptsHandler_register_int_option(opts, "n", 5, true));
  EXPECT_FALSE(OptsHandler_register_generic_option(opts, "n", "x", false));
  EXPECT_TRUE(OptsHandler_is_int_option(opts, "n"));
  EXPECT_TRUE(OptsHandler_is_option_public(opts, "n"));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "n"), 5);
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "n", "x"));
}

// Edge cases by kind: an integer may be empty or start with a blank but must be read to its end,
// enumerated names are case-sensitive, a Boolean takes "1" and "0" but not "true", and a null text
// is refused by the integer option and accepted by the generic one.
TEST_F(OptsHandlerTest, ChecksOfEachKind) {
  OptsHandler_register_int_option(opts, "i", 0, true);
  OptsHandler_register_enum_option(opts, "e", "red", colours, 3, true);
  OptsHandler_register_bool_option(opts, "b", false, true);
  OptsHandler_register_generic_option(opts, "g", nullptr, true);
  struct Case {
    const char* name;
    const char* value;
    bool accepted;
  } cases[] = {
      {"i", "42", true},       {"i", " -3", true},    {"i", "", true},     {"i", "12x", false},
      {"i", "1.5", false},     {"i", nullptr, false}, {"e", "blue", true}, {"e", "Blue", false},
      {"e", "", false},        {"b", "1", true},      {"b", "0", true},    {"b", "true", false},
      {"g", "anything", true}, {"g", nullptr, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OptsHandler_set_option_value(opts, c.name, c.value), c.accepted)
        << c.name << "=" << (c.value ? c.value : "(null)");
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "unknown", "1"));
}

// An empty text is a value in its own right: it reads as 0, not as the default 7. The default
// still reads 7 after both sets, so it is kept apart from the current value.
TEST_F(OptsHandlerTest, IntegerOptionsReadTheirTexts) {
  OptsHandler_register_int_option(opts, "i", 7, true);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "i", ""));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "i"), 0);
  ASSERT_TRUE(OptsHandler_set_int_option_value(opts, "i", -12));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "i"), -12);
  EXPECT_EQ(OptsHandler_get_int_option_default_value(opts, "i"), 7);
}

// The conversion-failure marker must never be stored: reading it back would
// stop the process on every later read.
// Every text reads as strtol reads it whole (the short decimal texts take a
// path of their own).
TEST(OptsHandlerIntText, ReadsAsStrtolReadsTheWholeText) {
  // The texts sit around the limits: 2147483647 is the largest int and 2147483648 the first one
  // refused, with the same pair on the negative side. Others vary the digit count, signs, leading
  // zeros, blanks and trailing characters.
  const char* texts[] = {"0",           "7",           "-12",         "007",        "-0",
                         "123456789",   "-123456789",  "1234567890",  "2147483647", "2147483648",
                         "-2147483648", "-2147483649", "99999999999", "",           "-",
                         " 3",          "+3",          "3 ",          "3x",         "0x10",
                         "--1",         "1e3"};
  for (const char* t : texts) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a leftover ERANGE from an earlier text
    // would make a good one look out of range.
    errno = 0;
    const long v = std::strtol(t, &end, 10);
    // For "" strtol converts nothing and leaves `end` at the terminator, so the text counts as
    // wholly read with value 0. For "-" `end` stays on the sign, and for "0x10" it stops at the x,
    // so both are refused. The int limits matter where long is wider than int.
    const bool ok = *end == '\0' && errno != ERANGE && v >= INT_MIN && v <= INT_MAX;
    std::optional<int> got = OptsHandler_int_of_text(t);
    EXPECT_EQ(got.has_value(), ok) << '"' << t << '"';
    // Both conditions are needed: a disagreement has already been reported above, and
    // dereferencing an empty optional would be undefined.
    if (ok && got) {
      EXPECT_EQ(*got, static_cast<int>(v)) << '"' << t << '"';
    }
  }
}

// Shared by the tests that install `forty_two`; each sets it to zero just before the reads it
// counts.
int converter_calls = 0;
// Converters return a `void*`, so the integer travels in the pointer itself and is never
// dereferenced. An integer read gives 42 whatever the stored text, and a Boolean read gives true
// because it is not zero.
void* forty_two(OptsHandler_ptr, const char*, void*) {
  ++converter_calls;
  return reinterpret_cast<void*>(std::intptr_t(42));
}
bool accept_any(OptsHandler_ptr, const char*, void*) {
  return true;
}

// A cached read answers as a plain read after every kind of change, runs the
// option's triggers on every read, and reads again an option whose stored
// text was handed out or whose converter is not the standard one.
TEST_F(OptsHandlerTest, CachedIntegerReadsFollowEveryChange) {
  // The same cache object is kept through all the changes to "v", so a change that failed to
  // invalidate it would show up as the previous value.
  OptsHandler_register_int_option(opts, "v", 0, true);
  OptsHandlerIntCache cache;
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "v", cache), 0);
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "v", cache), 0);
  ASSERT_TRUE(OptsHandler_set_int_option_value(opts, "v", 3));
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "v", cache), 3);
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, "v"));
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "v", cache), 0);

  Recorder r;
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "v", record, &r));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "v", cache), 0);
  EXPECT_EQ(r.calls.size(), 3u); // one ACTION_GET a read
  // The trigger goes first, so the set and the read after it run without one, and the cache must
  // follow the value again after a spell of triggered reads.
  ASSERT_TRUE(OptsHandler_remove_option_trigger(opts, "v", record));
  ASSERT_TRUE(OptsHandler_set_int_option_value(opts, "v", 5));
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "v", cache), 5);

  // The stored text written in place after the listing handed it out.
  char* name = nullptr;
  // `value` is overwritten on each step, so the pointer for "v" is saved in `text`. It points at
  // the registry's own stored text, which is what makes the writes below reach the option.
  char* value = nullptr;
  char* text = nullptr;
  Opts_Gen_init(opts);
  while (Opts_Gen_next(opts, &name, &value))
    if (std::string(name) == "v") text = value;
  Opts_Gen_deinit(opts);
  // Must be fatal: the next line writes through the pointer.
  ASSERT_NE(text, nullptr);
  // The stored text is "5", so replacing its one character changes the value without any call to
  // the registry. The second write, after a cached read has already returned 7, shows that one
  // fresh read is not enough: later ones have to look at the text again.
  text[0] = '7';
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "v", cache), 7);
  text[0] = '8';
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "v", cache), 8);

  OptsHandler_register_int_option(opts, "w", 1, true);
  OptsHandlerIntCache other;
  // This read fills the cache under the standard conversion, so an answer of 1 after the converter
  // is replaced would be a stale one.
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "w", other), 1);
  ASSERT_TRUE(OptsHandler_set_option_converters(opts, "w", accept_any, forty_two, nullptr));
  converter_calls = 0;
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "w", other), 42);
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "w", other), 42);
  // Two reads, two conversions: the result of a custom converter is not reused, since it may
  // depend on more than the stored text.
  EXPECT_EQ(converter_calls, 2);
}

// The enumerated and Boolean forms answer as the plain reads after each
// kind of change: a value set or reset, a trigger (run on every read), a new
// list of value names, other converters.
TEST_F(OptsHandlerTest, CachedEnumAndBooleanReadsFollowEveryChange) {
  // Hides the list of the same name at the top of the file; here "blue" is 3.
  const Opts_EnumRec colours[] = {{"red", 1}, {"green", 2}, {"blue", 3}};
  OptsHandler_register_enum_option(opts, "c", "red", colours, 3, true);
  OptsHandler_register_bool_option(opts, "b", false, true);
  OptsHandlerIntCache ce, cb;
  // Compares cached and plain reads of both options. It reads each option twice, so it is called
  // only while no recorder is attached, or the trigger counts would be off.
  auto agree = [&] {
    EXPECT_EQ(OptsHandler_get_enum_option_value_cached(opts, "c", ce),
              OptsHandler_get_enum_option_value(opts, "c"));
    EXPECT_EQ(OptsHandler_get_bool_option_value_cached(opts, "b", cb),
              OptsHandler_get_bool_option_value(opts, "b"));
  };
  agree();
  EXPECT_EQ(OptsHandler_get_enum_option_value_cached(opts, "c", ce), 1);
  EXPECT_FALSE(OptsHandler_get_bool_option_value_cached(opts, "b", cb));
  ASSERT_TRUE(OptsHandler_set_enum_option_value(opts, "c", "blue"));
  ASSERT_TRUE(OptsHandler_set_bool_option_value(opts, "b", true));
  EXPECT_EQ(OptsHandler_get_enum_option_value_cached(opts, "c", ce), 3);
  EXPECT_TRUE(OptsHandler_get_bool_option_value_cached(opts, "b", cb));
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, "b"));
  agree();

  Recorder r;
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "c", record, &r));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(OptsHandler_get_enum_option_value_cached(opts, "c", ce), 3);
  EXPECT_EQ(r.calls.size(), 3u);
  ASSERT_TRUE(OptsHandler_remove_option_trigger(opts, "c", record));

  const Opts_EnumRec renumbered[] = {{"red", 7}, {"blue", 9}};
  // The stored text stays "blue" while its number moves from 3 to 9. A cache that watched only the
  // text would keep answering 3.
  ASSERT_TRUE(OptsHandler_set_enum_option_values(opts, "c", renumbered, 2));
  EXPECT_EQ(OptsHandler_get_enum_option_value_cached(opts, "c", ce), 9);

  ASSERT_TRUE(OptsHandler_set_option_converters(opts, "b", accept_any, forty_two, nullptr));
  converter_calls = 0;
  // The option was reset to false, so true can only come from the converter's 42.
  EXPECT_TRUE(OptsHandler_get_bool_option_value_cached(opts, "b", cb));
  EXPECT_TRUE(OptsHandler_get_bool_option_value_cached(opts, "b", cb));
  EXPECT_EQ(converter_calls, 2);
}

// Runs in the middle of a cached read of "v" and makes a second cached read, of "w", through a
// much higher slot of the same registry. It acts on reads only and returns true, so it refuses
// nothing.
bool read_far_slot(OptsHandler_ptr o, const char*, const char*, Trigger_Action action, void*) {
  if (action == ACTION_GET)
    (void)OptsHandler_get_int_option_value_cached(o, "w", OptsHandler_int_cache(o, 1000));
  return true;
}

// The slot caches belong to their registry: one slot in two registries
// follows each one's value, and a read whose trigger fills a slot made
// after its own keeps its value.
TEST_F(OptsHandlerTest, SlotCachesBelongToTheirRegistry) {
  // The fixture knows only `opts`, so this registry is destroyed at the end of the test.
  OptsHandler_ptr second = OptsHandler_create();
  for (OptsHandler_ptr o : {opts, second}) {
    OptsHandler_register_int_option(o, "v", 0, true);
    OptsHandler_register_int_option(o, "w", 4, true);
  }
  ASSERT_TRUE(OptsHandler_set_int_option_value(second, "v", 9));
  // The first round fills slot 0 of each registry and the second reads them again filled. The
  // reads alternate, so a slot shared between registries would return 9 for `opts` or 0 for
  // `second`.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(OptsHandler_get_int_option_value_cached(opts, "v", OptsHandler_int_cache(opts, 0)),
              0);
    EXPECT_EQ(
        OptsHandler_get_int_option_value_cached(second, "v", OptsHandler_int_cache(second, 0)), 9);
  }
  ASSERT_TRUE(OptsHandler_add_option_trigger(second, "v", read_far_slot, nullptr));
  // Slot 1 is in use by this read while the trigger asks for slot 1000. If making the far slot
  // moved the existing ones, the outer read would be left with a dangling reference.
  EXPECT_EQ(OptsHandler_get_int_option_value_cached(second, "v", OptsHandler_int_cache(second, 1)),
            9);
  // 4 is the default of "w": the trigger did run and did fill the far slot.
  EXPECT_EQ(OptsHandler_int_cache(second, 1000).value, 4);
  OptsHandler_destroy(second);
}

TEST_F(OptsHandlerTest, IntegerOptionsRefuseTheInvalidMarkerAndOverflow) {
  OptsHandler_register_int_option(opts, "verbose", 0, true);
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "verbose", "-9999"));
  EXPECT_FALSE(OptsHandler_set_int_option_value(opts, "verbose", OPTS_INVALID_INT));
  // This is 2 to the power 32, which would become 0 if cut to 32 bits. As the option already holds
  // 0, the refusal itself is what tells the two apart, not the read below.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "verbose", "4294967296"));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "verbose"), 0);
  // The neighbour of the refused number is accepted, so the refusal covers one value and not a
  // range.
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "verbose", "-9998"));
}

TEST_F(OptsHandlerTest, EnumValuesAreListedInReverseRegistrationOrder) {
  OptsHandler_register_enum_option(opts, "e", "green", colours, 3, true);
  char** values = nullptr;
  int n = 0;
  // The caller owns the result: each name is freed first, then the array that holds them.
  OptsHandler_get_enum_option_values(opts, "e", &values, &n);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(values[0], "blue");
  EXPECT_STREQ(values[1], "green");
  EXPECT_STREQ(values[2], "red");
  for (int i = 0; i < n; ++i)
    std::free(values[i]);
  std::free(values);
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 2);
  ASSERT_TRUE(OptsHandler_set_enum_option_value(opts, "e", "blue"));
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 7);
}

// An option whose value names, or check and conversion, come later from the
// package it configures: until then it accepts nothing and reads as a
// failed conversion, without touching the missing list; afterwards it
// behaves as if registered with them.
TEST_F(OptsHandlerTest, ValueNamesAndConvertersGivenAfterRegistration) {
  ASSERT_TRUE(OptsHandler_register_enum_option(opts, "e", "green", nullptr, 0, true));
  // Even the option's own default is refused, since there is no list to find it in.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "e", "green"));
  EXPECT_EQ(OptsHandler_get_option_value(opts, "e"), OPTS_VALUE_ERROR);
  EXPECT_EQ(OptsHandler_get_enum_option_name(opts, "e", 2), nullptr);

  ASSERT_TRUE(OptsHandler_set_enum_option_values(opts, "e", colours, 3));
  // The default text "green" was kept from registration, so it reads as 2 as soon as the names
  // arrive, with no set in between.
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 2);
  EXPECT_STREQ(OptsHandler_get_enum_option_name(opts, "e", 7), "blue");
  // 3 is the length of the list but not one of its values, which are 1, 2 and 7, so it has no
  // name.
  EXPECT_EQ(OptsHandler_get_enum_option_name(opts, "e", 3), nullptr);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "e", "red"));
  char** values = nullptr;
  int n = 0;
  OptsHandler_get_enum_option_values(opts, "e", &values, &n);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(values[0], "blue");
  for (int i = 0; i < n; ++i)
    std::free(values[i]);
  std::free(values);
  // Given again (a package started anew), the names replace the old ones.
  ASSERT_TRUE(OptsHandler_set_enum_option_values(opts, "e", colours, 2));
  // Only the first two names were given this time, so "blue" is gone. The current value "red" is
  // in both lists and still reads as 1.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "e", "blue"));
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 1);

  OptsHandler_register_int_option(opts, "i", 1, true);
  EXPECT_FALSE(OptsHandler_set_enum_option_values(opts, "i", colours, 3));
  EXPECT_FALSE(OptsHandler_set_enum_option_values(opts, "nosuch", colours, 3));
  EXPECT_EQ(OptsHandler_get_enum_option_name(opts, "i", 1), nullptr);

  // Static, so the pointer handed out by `get` stays valid after the call, and so the lambda can
  // use it without a capture. A lambda with captures would not convert to a plain function
  // pointer.
  static const char upper[] = "SOLVER";
  OptsHandler_register_generic_option(opts, "s", "solver", true);
  auto check = [](OptsHandler_ptr, const char* v, void* arg) {
    ++*static_cast<int*>(arg);
    return v != nullptr && std::string(v) == "solver";
  };
  auto get = [](OptsHandler_ptr, const char*, void*) -> void* { return const_cast<char*>(upper); };
  int checks = 0;
  // Accepted while the option still has the plain generic behaviour. Installing the converters
  // does not check this stored text again: the count below comes to 2, one for each later set.
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "s", "other"));
  ASSERT_TRUE(OptsHandler_set_option_converters(opts, "s", check, get, &checks));
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "s", "bad"));
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "s", "solver"));
  EXPECT_EQ(checks, 2);
  // The read returns what the converter gives, not the stored "solver".
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "s"), "SOLVER");
  EXPECT_TRUE(OptsHandler_is_generic_option(opts, "s"));
  EXPECT_FALSE(OptsHandler_set_option_converters(opts, "nosuch", check, get, nullptr));
}

TEST_F(OptsHandlerTest, BoolSetSkipsTheCheckAndTellsTriggersOneOrZero) {
  Recorder r;
  OptsHandler_register_bool_option(opts, "b", true, false);
  OptsHandler_add_option_trigger(opts, "b", record, &r);
  ASSERT_TRUE(OptsHandler_set_bool_option_value(opts, "b", false));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "b"));
  EXPECT_TRUE(OptsHandler_get_bool_option_default_value(opts, "b"));
  // The read above also goes through the trigger, so there may be more than one call. The set came
  // first and is therefore entry 0.
  ASSERT_GE(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].value, "0");
  EXPECT_EQ(r.calls[0].action, ACTION_SET);
}

// The refusing trigger is added first, and the second still sees "new": a refusal does not cut the
// round short. The value is stored only if no trigger refuses, so a trigger that acts on a set may
// have done so for a change that never took effect.
TEST_F(OptsHandlerTest, EveryTriggerRunsAndOneRefusalKeepsTheOldValue) {
  Recorder yes, no;
  no.answer = false;
  OptsHandler_register_generic_option(opts, "g", "old", true);
  OptsHandler_add_option_trigger(opts, "g", record, &no);
  OptsHandler_add_option_trigger(opts, "g", record2, &yes);
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "g", "new"));
  ASSERT_EQ(no.calls.size(), 1u);
  ASSERT_EQ(yes.calls.size(), 1u);
  EXPECT_EQ(yes.calls[0].value, "new");
  OptsHandler_remove_option_trigger(opts, "g", record);
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "g"), "old");
}

// The check comes before the triggers, so they never see a text the option cannot hold.
TEST_F(OptsHandlerTest, RefusedCheckCallsNoTrigger) {
  Recorder r;
  OptsHandler_register_enum_option(opts, "e", "red", colours, 3, true);
  OptsHandler_add_option_trigger(opts, "e", record, &r);
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "e", "purple"));
  EXPECT_TRUE(r.calls.empty());
}

// On a reset the trigger is given the value being replaced, "custom", not the default about to
// return. The trigger is attached after the set, so the reset is its first call.
TEST_F(OptsHandlerTest, ResetTellsTriggersTheValueInForce) {
  Recorder r;
  OptsHandler_register_generic_option(opts, "g", "default", true);
  OptsHandler_set_option_value(opts, "g", "custom");
  OptsHandler_add_option_trigger(opts, "g", record, &r);
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, "g"));
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].value, "custom");
  EXPECT_EQ(r.calls[0].action, ACTION_RESET);
  // Cleared so that the read below is counted alone: it must give exactly one call, with the read
  // action.
  r.calls.clear();
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "g"), "default");
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].action, ACTION_GET);
}

TEST_F(OptsHandlerTest, ReadsAndTheirStops) {
  OptsHandler_register_generic_option(opts, "g", nullptr, true);
  OptsHandler_register_bool_option(opts, "b", true, true);
  // Null is a legitimate value of a generic option, so an unknown name needs a separate marker to
  // be told apart from it.
  EXPECT_EQ(OptsHandler_get_option_value(opts, "g"), nullptr);
  EXPECT_EQ(OptsHandler_get_option_value(opts, "missing"), OPTS_VALUE_ERROR);
  // The returned text is a copy the caller frees, and a null value comes back as the word "NULL",
  // not as a null pointer.
  char* s = OptsHandler_get_string_representation_option_value(opts, "g");
  EXPECT_STREQ(s, "NULL");
  std::free(s);
  s = OptsHandler_get_string_representation_option_value(opts, "b");
  EXPECT_STREQ(s, "1");
  std::free(s);
  // EXPECT_EXIT runs the statement in a child process, so the exit with code 4 does not end the
  // test run; the text is matched against what the child wrote to stderr. An unknown name and a
  // read of the wrong kind both stop this way.
  EXPECT_EXIT(OptsHandler_get_int_option_value(opts, "missing"), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(OptsHandler_get_bool_option_value(opts, "g"), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(OptsHandler_get_string_representation_option_value(opts, "missing"),
              ::testing::ExitedWithCode(4), "reached invalid code");
}

// A user option is public and takes new text freely. Unregistering reports whether there was
// something to remove, so the second call returns false.
TEST_F(OptsHandlerTest, UserOptionsAndUnregistering) {
  EXPECT_TRUE(OptsHandler_register_user_option(opts, "mine", "1"));
  EXPECT_TRUE(OptsHandler_is_user_option(opts, "mine"));
  EXPECT_TRUE(OptsHandler_is_option_public(opts, "mine"));
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "mine", "whatever"));
  EXPECT_TRUE(OptsHandler_unregister_option(opts, "mine"));
  EXPECT_FALSE(OptsHandler_unregister_option(opts, "mine"));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "mine"));
}

TEST_F(OptsHandlerTest, ListingHidesTheValuesOfSecretOptionsAndTheirCopies) {
  OptsHandler_register_generic_option(opts, "token", "", true);
  OptsHandler_set_option_secret(opts, "token");
  // An empty secret is shown as empty, which lets a reader see that it is not set; only a
  // non-empty value is replaced by "(hidden)".
  EXPECT_EQ(capture(OptsHandler_print_all_options, opts, false), "token   \"\"\n");
  OptsHandler_set_option_value(opts, "token", "s3cret");
  EXPECT_EQ(capture(OptsHandler_print_all_options, opts, false), "token   (hidden)\n");
  OptsHandler_ptr copy = OptsHandler_create();
  OptsHandler_copy(opts, copy);
  // The secret mark travels with the copy, and asking for private options as well does not reveal
  // the value.
  EXPECT_EQ(capture(OptsHandler_print_all_options, copy, true), "token   (hidden)\n");
  OptsHandler_destroy(copy);
}

// Values start three columns after the longest name: 10 + 3 = 13, so "abc" is followed by 10
// spaces and "hidden" by 7. Unregistering the long name does not shrink the column. The order
// ignores case, as "Zed" comes last though its capital would sort first by byte.
TEST_F(OptsHandlerTest, ListingAlignsValuesAfterTheLongestNameEverRegistered) {
  OptsHandler_register_generic_option(opts, "abc", "v", true);
  OptsHandler_register_generic_option(opts, "Zed", nullptr, true);
  OptsHandler_register_generic_option(opts, "hidden", "h", false);
  OptsHandler_register_generic_option(opts, "longername", "x", true); // 10 characters
  OptsHandler_unregister_option(opts, "longername");
  EXPECT_EQ(capture(OptsHandler_print_all_options, opts, false), "abc          \"v\"\n"
                                                                 "Zed          NULL\n");
  EXPECT_EQ(capture(OptsHandler_print_all_options, opts, true), "abc          \"v\"\n"
                                                                "hidden       \"h\"\n"
                                                                "Zed          NULL\n");
}

// Unlike the plain listing, the iteration includes private options, and it hands out a null
// pointer for a null value, so callers must test it before use.
TEST_F(OptsHandlerTest, IterationVisitsEveryOptionOnce) {
  OptsHandler_register_generic_option(opts, "a", "1", true);
  OptsHandler_register_generic_option(opts, "b", nullptr, false);
  Opts_Gen_init(opts);
  char* name;
  char* value;
  std::vector<std::string> seen;
  while (Opts_Gen_next(opts, &name, &value))
    seen.push_back(std::string(name) + "=" + (value ? value : "(null)"));
  Opts_Gen_deinit(opts);
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=(null)"}));
}

// Two paths: "e" is missing from the target and is registered there with its default "red" (1) and
// its current value "blue" (7); "shared" exists, so its value goes through the target's trigger,
// which refuses it and keeps "a".
TEST_F(OptsHandlerTest, CopyRegistersMissingOptionsAndSetsThroughTheTargetsTriggers) {
  OptsHandler_ptr target = OptsHandler_create();
  OptsHandler_register_enum_option(opts, "e", "red", colours, 3, true);
  OptsHandler_set_option_value(opts, "e", "blue");
  OptsHandler_register_generic_option(opts, "shared", "a", true);
  OptsHandler_set_option_value(opts, "shared", "source");
  OptsHandler_register_generic_option(target, "shared", "a", true);
  Recorder r;
  r.answer = false;
  OptsHandler_add_option_trigger(target, "shared", record, &r);

  OptsHandler_copy(opts, target);
  EXPECT_TRUE(OptsHandler_is_enum_option(target, "e"));
  EXPECT_EQ(OptsHandler_get_enum_option_value(target, "e"), 7);
  EXPECT_EQ(OptsHandler_get_enum_option_default_value(target, "e"), 1);
  // Later reads may add calls of their own, so only the first entry, the set made by the copy, is
  // examined.
  ASSERT_GE(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].value, "source");
  EXPECT_STREQ(OptsHandler_get_string_option_value(target, "shared"), "a");
  OptsHandler_destroy(target);
}

// The expected texts are compared byte for byte, including the final "|" with no newline after it.
// Options appear in registration order, enumerated names in reverse: with two names registered,
// "green" comes before "red". The private option is in neither form, and the user option only in
// the `unset` one.
TEST_F(OptsHandlerTest, GeneratedCommandChecks) {
  OptsHandler_register_bool_option(opts, "b", true, true);
  OptsHandler_register_int_option(opts, "i", 1, true);
  OptsHandler_register_enum_option(opts, "e", "red", colours, 2, true);
  OptsHandler_register_generic_option(opts, "g", nullptr, true);
  OptsHandler_register_generic_option(opts, "private", nullptr, false);
  OptsHandler_register_user_option(opts, "u", "1");
  EXPECT_EQ(capture(OptsHandler_generate_test, opts, false),
            "COMMAND set\nMODELS nomodelneeded\nOPTS {\"-h\", FAIL[usage: set]}\nOPTS "
            " {b, PASS[]}\n| {b 1, PASS[]}\n| {b 0, PASS[]}\n| {b 2, FAIL[]}\n|"
            " {i 1, PASS[]}\n| {i 2, PASS[]}\n| {i 3, PASS[]}\n| {i NaN, FAIL[]}\n|"
            " {e green, PASS[]}\n| {e red, PASS[]}\n| {e __i_am_not_valid__, FAIL[]}\n|"
            " {g , PASS[]}\n| {g custom_string, PASS[]}\n|");
  EXPECT_EQ(capture(OptsHandler_generate_test, opts, true),
            "COMMAND unset\nMODELS nomodelneeded\nOPTS {\"-h\", FAIL[usage: unset]}\nOPTS "
            " {b, PASS[]}\n| {i, PASS[]}\n| {e, PASS[]}\n| {g, PASS[]}\n| {u, PASS[]}\n|");
}

} // namespace
