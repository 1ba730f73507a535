// Counter acceleration: the rewritten hierarchy as the model writer shows it
// (big step width, widening, module copies, frame conditions), the list file
// and its reader, limit synthesis, and an oracle over generated timer models
// checked by the BDD checkers: the verification model's properties hold,
// a wrong limit breaks one, the accelerated model keeps every invariant's
// verdict, and the synthesised limit is the largest reachable value.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/hrc/acceleration/counter_acceleration.h"

#include "support/text_file.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

void spit(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Fixture for tests that run commands on model text. Each test gets its own temporary directory,
// where with_model() writes m.smv and the commands leave their output files. with_model() resets
// the environment before each read, so a test can go through many models one after another.
class CounterAccelerationTest : public CaldraEnvTest {
protected:
  // Set in the constructor, because CaldraEnvTest::SetUp runs only after construction and must
  // already find the flag set.
  CounterAccelerationTest() { extended_commands = true; }
  void SetUp() override {
    CaldraEnvTest::SetUp();
    // mkdtemp replaces the X characters in place and returns a pointer into this array, so the
    // template has to be writable and the name is copied into dir before the array goes out of
    // scope.
    char tmpl[] = "/tmp/wardex_countaccXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::system(("rm -rf " + dir).c_str());
    CaldraEnvTest::TearDown();
  }
  std::string file(const std::string& name) { return dir + "/" + name; }
  // Reads the model from scratch and runs the commands; their status.
  int with_model(const std::string& model, const std::string& then) {
    // -1 stands for a failed reset; in that case neither the model file is written nor are the
    // commands run.
    if (Cmd_CommandExecute(env, "reset") != 0) return -1;
    spit(file("m.smv"), model);
    return Cmd_CommandExecute(env, ("read_model -i " + file("m.smv") + "; " + then).c_str());
  }
  // The model written by write_countacc_model with the flags.
  std::string written(const std::string& model, const std::string& flags) {
    // EXPECT rather than ASSERT, since ASSERT_* can only return from a void function.
    EXPECT_EQ(with_model(model, "go; write_countacc_model " + flags + " -o " + file("out.smv")), 0)
        << printed();
    return read_text_file(file("out.smv"));
  }
  // The verdicts that check_invar and check_ctlspec printed, in order,
  // each with the property as printed.
  std::vector<std::pair<std::string, bool>> verdicts(const std::string& model,
                                                     const std::string& checks) {
    // Drains what earlier commands printed, so that last_text holds this run's output only.
    printed();
    EXPECT_EQ(with_model(model, "go; " + checks), 0) << printed();
    std::vector<std::pair<std::string, bool>> out;
    last_text = printed();
    // The added newline lets a verdict on the very first line match the "\n-- " pattern as well.
    const std::string text = "\n" + last_text;
    for (std::size_t p = 0; (p = text.find("\n-- ", p)) != std::string::npos; ++p) {
      // The lengths 14 and 18 are those of the two literals including the newline and the trailing
      // space; they have to change with the text.
      if (text.compare(p, 14, "\n-- invariant ") != 0 &&
          text.compare(p, 18, "\n-- specification ") != 0)
        continue;
      const std::size_t t = text.find(" is true\n", p), f = text.find(" is false\n", p);
      // The nearer of the two endings belongs to this property, which may itself run over several
      // lines. A missing ending is npos, the largest value, so min picks the one that was found.
      const std::size_t end = std::min(t, f);
      if (end == std::string::npos) break;
      out.emplace_back(text.substr(p + 4, end - p - 4), end == t);
      // The search goes on from just after the start of " is true\n". The newline closing this
      // verdict is still ahead, so a verdict on the directly following line is found too.
      p = end;
    }
    return out;
  }
  static long count(const std::vector<std::pair<std::string, bool>>& v, bool verdict) {
    return std::count_if(v.begin(), v.end(), [&](const auto& e) { return e.second == verdict; });
  }

  // The diameter that print_reachable_states printed last in `text`.
  static int diameter(const std::string& text) {
    // rfind takes the last report in the text. 17 is the length of "system diameter: ", and atoi
    // stops at the first character after the digits. -1 means that no diameter was printed.
    const std::size_t p = text.rfind("system diameter: ");
    return p == std::string::npos ? -1 : std::atoi(text.c_str() + p + 17);
  }

  // The pairs a test expects are built from normalized nodes, so that Set_Equals can match them
  // with the pairs the reader returns.
  node_ptr normalized(const char* text) {
    return MasterNormalizer_normalize_node(TesselEnv_normalizer(env), parse(text));
  }

  std::string dir;
  std::string last_text; // what the last verdicts() printed
};

// An 8-bit counter that is 0 after a step with go false, counts up by one while go holds, and
// stays at its limit 10.
const char* const kTimer =
    "MODULE tm(go)\nVAR counter_t : unsigned word[8];\nASSIGN init(counter_t) := 0ud8_0;\n"
    "next(counter_t) := case !go : 0ud8_0; counter_t < 0ud8_10 : counter_t + 0ud8_1;"
    " TRUE : 0ud8_10; esac;\n";

TEST_F(CounterAccelerationTest, TheBigStepCoversTheWidestCounter) {
  const std::string one =
      written(std::string(kTimer) + "MODULE main\nVAR go : boolean; m : tm(go);\n", "");
  EXPECT_TRUE(contains(one, "big_step_value : unsigned word[8];")) << one;
  EXPECT_TRUE(contains(one, "TRANS (do_big_step -> big_step_value > 0ud8_1);")) << one;
  EXPECT_TRUE(contains(one, "do_big_step : counter_t + big_step_value[7 : 0];")) << one;
  EXPECT_TRUE(contains(one, "\"enabled_m_counter_t\" := go;")) << one;
  // The instance holds only its counter: no frame condition there.
  EXPECT_FALSE(contains(one.substr(one.find("MODULE tm_")), "next(counter_t) = counter_t")) << one;
  // main does hold a variable besides the counter, and a big step must leave it as it was: time
  // may only jump over steps in which go does not change.
  EXPECT_TRUE(contains(one, "TRANS (do_big_step -> next(go) = go);")) << one;

  // Limits 5 (4 bits) and 100 (8 bits); a third counter of limit 3 is
  // wider than both and sets the width.
  const std::string model =
      "MODULE main\nVAR go : boolean; counter_a : unsigned word[4]; counter_b : unsigned "
      "word[8];\nASSIGN init(counter_a) := 0ud4_0; init(counter_b) := 0ud8_0;\n"
      "next(counter_a) := case !go : 0ud4_0; counter_a < 0ud4_5 : counter_a + 0ud4_1; TRUE : "
      "0ud4_5; esac;\n"
      "next(counter_b) := case !go : 0ud8_0; counter_b < 0ud8_100 : counter_b + 0ud8_1; TRUE : "
      "0ud8_100; esac;\n";
  const std::string two = written(model, "-V");
  EXPECT_TRUE(contains(two, "big_step_value : unsigned word[8];")) << two;
  // The distance to the limit has the counter's width and is extended to that of big_step_value: 8
  // - 4 = 4 more bits for counter_a and 8 - 8 = 0 for counter_b. In the other direction, counter_a
  // adds only the low four bits, [3 : 0].
  EXPECT_TRUE(contains(two, "big_step_value < extend(0ud4_5 - counter_a , 4)")) << two;
  EXPECT_TRUE(contains(two, "big_step_value < extend(0ud8_100 - counter_b , 0)")) << two;
  EXPECT_TRUE(contains(two, "do_big_step : counter_a + big_step_value[3 : 0];")) << two;
  EXPECT_TRUE(contains(two, "INVAR counter_a <= 0ud4_5;")) << two;
  // The property says that no step is ever longer than one; a model in which it holds gains
  // nothing from the big step.
  EXPECT_TRUE(contains(
      two, "LTLSPEC NAME \"Counter_acceleration_is_useless\" :=  G !(big_step_value > 0ud8_1)"))
      << two;
  // The 12-bit counter widens big_step_value although its limit 3 is the smallest. The 8-bit
  // counter_b now needs 12 - 8 = 4 bits of extension where it needed none before.
  const std::string three = written(
      model + "VAR counter_c : unsigned word[12];\nASSIGN init(counter_c) := 0ud12_0;\n"
              "next(counter_c) := case !go : 0ud12_0; counter_c < 0ud12_3 : counter_c + 0ud12_1; "
              "TRUE : 0ud12_3; esac;\n",
      "");
  EXPECT_TRUE(contains(three, "big_step_value : unsigned word[12];")) << three;
  EXPECT_TRUE(contains(three, "big_step_value < extend(0ud8_100 - counter_b , 4)")) << three;
}

// The copies keep the formal parameter go, while each instance passes its own actual, go or !go.
// The two added parameters carry the step chosen in main down to the counter in each copy.
TEST_F(CounterAccelerationTest, EachInstanceGetsACopyOfItsModule) {
  const std::string acc = written(
      std::string(kTimer) + "MODULE main\nVAR go : boolean; m1 : tm(go); m2 : tm(!go);\n", "");
  EXPECT_TRUE(contains(acc, "m1 : tm_m1_0(go, do_big_step, big_step_value);")) << acc;
  EXPECT_TRUE(contains(acc, "m2 : tm_m2_1(!go, do_big_step, big_step_value);")) << acc;
  EXPECT_TRUE(contains(acc, "MODULE tm_m1_0(go, do_big_step, big_step_value)")) << acc;
  EXPECT_TRUE(contains(acc, "MODULE tm_m2_1(go, do_big_step, big_step_value)")) << acc;
  // What it writes reads back.
  EXPECT_EQ(with_model(acc, "go"), 0) << printed();
}

TEST_F(CounterAccelerationTest, ThePairListReadsBackToTheSamePairs) {
  ASSERT_EQ(with_model(std::string(kTimer) + "MODULE main\nVAR go : boolean; m : tm(go);\n",
                       "flatten_hierarchy"),
            0);
  NodeMgr_ptr nodes = nm();
  Set_t pairs = nullptr;
  // Only m.counter_t exists in the loaded model. The other two names show that the list file is
  // read without looking the variables up.
  for (const char* var : {"m.counter_t", "x", "a.b.c"})
    pairs = Set_AddMember(pairs,
                          NodeMgr_find_node(nodes, CONS, normalized(var), normalized("0ud8_10")));
  // The null set is the empty list. It is written as the constant TRUE, the empty conjunction, and
  // must come back as an empty set and not as a pair.
  for (Set_t set : {pairs, static_cast<Set_t>(nullptr)}) {
    FILE* f = std::fopen(file("pairs.txt").c_str(), "w");
    Hrc_acceleration_print_pairs(env, set, f);
    std::fclose(f);
    if (set == nullptr) {
      EXPECT_EQ(read_text_file(file("pairs.txt")), "SIMPWFF TRUE\n");
    }
    Set_t back = nullptr;
    EXPECT_EQ(read_variable_list_file(env, file("pairs.txt").c_str(), &back), 0) << printed();
    EXPECT_TRUE(Set_Equals(back, set));
    EXPECT_EQ(Set_GiveCardinality(back), Set_GiveCardinality(set));
    Set_ReleaseSet(back);
  }
  Set_ReleaseSet(pairs);

  // The first text is a well-formed expression with "<" where "<=" is required; the second lacks
  // the SIMPWFF keyword; the third breaks off before the limit. The last two give no pairs at all.
  const struct {
    const char* text;
    int pairs_kept;
    const char* message;
  } bad[] = {
      {"SIMPWFF x <= 0ud8_1 & y < 0ud8_2 & z <= 0ud8_3\n", 1,
       "Error while parsing your list, please check your syntax!\n"},
      {"x <= 0ud8_1\n", 0, "Parsing error: expected a well formed expression.\n"},
      {"SIMPWFF x <=\n", 0, "Parsing error: expected a well formed expression.\n"},
  };
  for (const auto& b : bad) {
    spit(file("bad.txt"), b.text);
    printed();
    Set_t back = nullptr;
    EXPECT_EQ(read_variable_list_file(env, file("bad.txt").c_str(), &back), 1) << b.text;
    EXPECT_TRUE(contains(printed(), b.message)) << b.text;
    // A status of 1 does not mean an empty result: for the first text one pair is already in the
    // set. The caller therefore releases the set after a failure too.
    EXPECT_EQ(Set_GiveCardinality(back), b.pairs_kept) << b.text;
    Set_ReleaseSet(back);
  }
  Set_t none = nullptr;
  EXPECT_EQ(read_variable_file(env, file("missing.ord").c_str(), &none), 1);
  EXPECT_TRUE(contains(printed(), "Unable to open variable file \"" + file("missing.ord") + "\"."));
}

TEST_F(CounterAccelerationTest, LimitSynthesisFindsTheLargestReachableValue) {
  spit(file("v.ord"), "x\ny\n");
  // x rises from 0 only while it is below 5, so 5 is its largest value although four bits could
  // hold 15. y wraps from 7 to 0 and thus reaches the maximum of its three bits, 7.
  EXPECT_EQ(with_model("MODULE main\nIVAR i : boolean;\nVAR x : unsigned word[4]; y : unsigned "
                       "word[3];\nASSIGN init(x) := 0ud4_0; init(y) := 0ud3_0;\n"
                       "next(x) := case i & x < 0ud4_5 : x + 0ud4_1; TRUE : x; esac;\n"
                       "next(y) := y + 0ud3_1;\n",
                       "go; write_countacc_model -s -p -i " + file("v.ord")),
            0);
  // Without -o the list goes to the printed output. Its conjuncts stand in the reverse order of
  // the names in v.ord, and this check depends on that order.
  EXPECT_TRUE(contains(printed(), "SIMPWFF (y <= 0ud3_7 & x <= 0ud4_5)\n"));
}

// ---- The oracle over generated timer models ----------------------------------

struct TimerModel {
  std::string text;
  std::vector<std::string> counters; // flattened names
  // Parallel to counters: entry t of each vector belongs to timer t.
  std::vector<int> limits, widths;
  // False when an invariant compares a counter with something other than its limit, so that the
  // model must not be accelerated.
  bool proper = true;
};

// Timer modules with sticky expiry flags, instantiated from main with
// enables over the inputs' stuttering flags and the other timers' expiry; a
// word variable that is no counter; invariants over flags and expiry, and
// now and then one that uses a counter improperly.
TimerModel generate(unsigned seed) {
  // The seed alone decides the model. An added, removed or reordered pick() shifts the draws after
  // it and so changes the models of all seeds.
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TimerModel m;
  const int modules = pick(1, 2);
  std::vector<int> width(modules), limit(modules);
  std::ostringstream s;
  for (int k = 0; k < modules; ++k) {
    width[k] = pick(2, 4);
    // The limit fits its width, for example 2 or 3 for two bits and 2 to 15 for four. It is at
    // least 2, so that limit - 1 is still a positive wrong limit and the value 1 is never the
    // limit itself.
    limit[k] = pick(2, (1 << width[k]) - 1);
    const std::string w = std::to_string(width[k]);
    const std::string uw = "0ud" + w + "_";
    const std::string l = uw + std::to_string(limit[k]);
    s << "MODULE tmr" << k << "(en)\nVAR counter_c : unsigned word[" << w << "];\n"
      << "    done : boolean;\nASSIGN\n  init(counter_c) := " << uw << "0;\n"
      << "  next(counter_c) := case !(en) : " << uw << "0; counter_c < " << l << " : counter_c + "
      << uw << "1; TRUE : " << l << "; esac;\n"
      << "  init(done) := FALSE;\n  next(done) := case counter_c = " << l
      << " : TRUE; TRUE : done; esac;\n";
  }
  const int timers = pick(1, 3);
  const int wmax = pick(2, 6);
  s << "MODULE main\nIVAR i1 : boolean; i2 : boolean; i3 : boolean;\n"
    << "VAR a : boolean; b : boolean; w : unsigned word[3];\n";
  std::vector<int> type(timers);
  std::string invariants;
  for (int t = 0; t < timers; ++t) {
    type[t] = pick(0, modules - 1);
    const std::string prev = "t" + std::to_string(t - 1);
    std::vector<std::string> enables = {"a", "b", "!a", "a | i3"};
    if (t > 0) {
      // A timer's enable refers only to the timer just before it, which keeps the dependencies
      // free of cycles. The first timer has only the flags and an input to choose from.
      enables.push_back("b & !" + prev + ".done");
      // The literal takes width and limit from the previous timer's module: for width 3 and limit
      // 5 it is 0ud3_5. This compares the counter with its own limit and so remains a proper use.
      const std::string expiry = prev + ".counter_c = 0ud" + std::to_string(width[type[t - 1]]) +
                                 "_" + std::to_string(limit[type[t - 1]]);
      enables.push_back("a | " + expiry);
      enables.push_back(prev + ".done");
      enables.push_back("a & " + expiry);
      invariants += "INVARSPEC t" + std::to_string(t) + ".done -> " + prev + ".done;\n";
    }
    s << "    t" << t << " : tmr" << type[t] << "("
      << enables[pick(0, static_cast<int>(enables.size()) - 1)] << ");\n";
    m.counters.push_back("t" + std::to_string(t) + ".counter_c");
    m.limits.push_back(limit[type[t]]);
    m.widths.push_back(width[type[t]]);
  }
  // a and b flip only when their input is true and otherwise keep their value, which gives the
  // counters stretches of unchanged enables to jump over. w stops at wmax and never goes back to
  // 0, so it lacks the reset of a counter.
  s << "ASSIGN\n  init(a) := FALSE; next(a) := case i1 : !a; TRUE : a; esac;\n"
    << "  init(b) := FALSE; next(b) := case i2 : !b; TRUE : b; esac;\n"
    << "  init(w) := 0ud3_0; next(w) := case i3 & w < 0ud3_" << wmax
    << " : w + 0ud3_1; TRUE : w; esac;\n";
  const int last = timers - 1;
  const std::string expired = "t" + std::to_string(last) + ".counter_c = 0ud" +
                              std::to_string(m.widths[last]) + "_" + std::to_string(m.limits[last]);
  // The invariants are meant to give both verdicts. With one timer, "expired -> !t0.done" fails:
  // the counter reaches its limit, stays there while enabled, and done becomes true one step
  // later.
  s << "INVARSPEC !(t0.done & t" << last << ".done & !a & !b);\n"
    << "INVARSPEC " << expired << " -> t" << last << ".done | a | b;\n"
    << "INVARSPEC t0.done -> a | b | w = 0ud3_" << pick(0, 6) << ";\n"
    << "INVARSPEC " << expired << " -> !t0.done;\n"
    << invariants;
  // About one model in four compares the first counter with 1, which is below every limit drawn
  // above, and so spoils it for acceleration.
  if (pick(0, 3) == 0) {
    m.proper = false;
    s << "INVARSPEC t0.counter_c != 0ud" << m.widths[0] << "_1 | a;\n";
  }
  m.text = s.str();
  return m;
}

class CounterOracleTest : public CounterAccelerationTest,
                          public testing::WithParamInterface<unsigned> {};

TEST_P(CounterOracleTest, GeneratedTimersAreRecognisedVerifiedAndAccelerated) {
  constexpr unsigned kModels = 25;
  long iterations_original = 0, iterations_accelerated = 0, compared = 0, violated = 0;
  for (unsigned n = 0; n < kModels; ++n) {
    // The parameters 0 to 7 with 25 models each give the seeds 0 to 199, none of them twice.
    // Changing kModels moves the seeds to other parameters.
    const unsigned seed = GetParam() * kModels + n;
    const TimerModel m = generate(seed);
    SCOPED_TRACE(m.text);
    // One below the first limit, which is reached: a check must fail.
    spit(file("wrong.txt"), "SIMPWFF " + m.counters[0] + " <= 0ud" + std::to_string(m.widths[0]) +
                                "_" + std::to_string(m.limits[0] - 1) + "\n");
    std::string ord;
    for (const std::string& c : m.counters)
      ord += c + "\n";
    // w is listed beside the counters, so limits are also synthesised for a variable that is no
    // counter; hence the "+ 1" in the counts below.
    spit(file("v.ord"), ord + "w\n");
    // All three files come from one reading of the original: the verification model with the
    // limits found, the one with the wrong limit, and the list of synthesised limits.
    const std::string writes = "write_countacc_model -c -v -o " + file("ver.smv") +
                               "; write_countacc_model -c -v -l " + file("wrong.txt") + " -o " +
                               file("wrong.smv") + "; write_countacc_model -s -p -i " +
                               file("v.ord") + " -o " + file("pairs.txt");
    const auto original =
        verdicts(m.text, writes + "; check_invar; compute_reachable; print_reachable_states");
    // Taken at once, because the next verdicts() call overwrites last_text.
    const int original_diameter = diameter(last_text);

    // The verification model: three true properties per counter.
    const std::string ver = read_text_file(file("ver.smv"));
    const auto v = verdicts(ver, "check_invar; check_ctlspec");
    EXPECT_EQ(count(v, true), 3 * static_cast<long>(m.counters.size())) << ver;
    EXPECT_EQ(count(v, false), 0) << ver;
    // Every instance of the module of the wrong counter gets its checks.
    const std::string wrong = read_text_file(file("wrong.smv"));
    const auto wv = verdicts(wrong, "check_invar; check_ctlspec");
    EXPECT_GE(wv.size(), 3u) << wrong;
    EXPECT_GE(count(wv, false), 1) << wrong;

    // Limit synthesis against the BDD checker on the original: every
    // reachable value is at most the limit, and some is not below it.
    Set_t pairs = nullptr;
    // The loop below depends on the pairs, so a failed read ends the test here.
    ASSERT_EQ(read_variable_list_file(env, file("pairs.txt").c_str(), &pairs), 0);
    EXPECT_EQ(Set_GiveCardinality(pairs), static_cast<int>(m.counters.size()) + 1);
    std::string checks;
    for (Set_Iterator_t i = Set_GetFirstIter(pairs); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
      node_ptr p = Set_GetMember(pairs, i);
      const std::string var = wff(car(p)), lim = wff(cdr(p));
      // Two checks pin a limit down. For 5, "c <= 5" must be true, so nothing larger is reachable,
      // and "c < 5" must be false, so 5 itself is reached.
      checks += "check_invar -p \"" + var + " <= " + lim + "\"; check_invar -p \"" + var + " < " +
                lim + "\"; ";
    }
    // The checks are plain text by now, so the set can go before verdicts() resets the
    // environment.
    Set_ReleaseSet(pairs);
    const auto sv = verdicts(m.text, checks + "write_countacc_model -o " + file("acc.smv"));
    ASSERT_EQ(sv.size(), 2 * (m.counters.size() + 1)) << checks;
    // The verdicts come in the order of the commands: even entries are the "<=" checks, odd ones
    // the "<" checks.
    for (std::size_t k = 0; k < sv.size(); k += 2) {
      EXPECT_TRUE(sv[k].second) << sv[k].first;
      EXPECT_FALSE(sv[k + 1].second) << sv[k + 1].first;
    }

    // The accelerated model keeps the verdict of every invariant.
    if (!m.proper) {
      // Refusing an improperly used counter is a message and not an error, as verdicts() expects
      // status 0 here as well. Such a model takes no part in the comparison and the totals.
      EXPECT_TRUE(contains(last_text, "The model does not contain any counter that can be "
                                      "accelerated!\n"));
      continue;
    }
    const std::string acc = read_text_file(file("acc.smv"));
    const auto accelerated =
        verdicts(acc, "check_invar; compute_reachable; print_reachable_states");
    // The same invariants (the order of the database may differ).
    using Verdicts = std::map<std::string, bool>;
    // The maps are keyed by the printed property, so both models must print an invariant in the
    // same words; one that is missing or added makes them differ too.
    EXPECT_EQ(Verdicts(accelerated.begin(), accelerated.end()),
              Verdicts(original.begin(), original.end()))
        << acc;
    compared += static_cast<long>(original.size());
    violated += count(original, false);
    iterations_original += original_diameter;
    iterations_accelerated += diameter(last_text);
  }
  // The ratio is only reported, with no expectation on it; max keeps the divisor from being zero.
  std::printf("%ld invariants compared, %ld of them violated; reachability iterations, "
              "original / accelerated: %ld / %ld = %.2f\n",
              compared, violated, iterations_original, iterations_accelerated,
              static_cast<double>(iterations_original) /
                  static_cast<double>(std::max(1L, iterations_accelerated)));
}

INSTANTIATE_TEST_SUITE_P(Seeds, CounterOracleTest, testing::Range(0u, 8u));

} // namespace
