// The abstraction rewrites and the simplified checks keep every verdict, on
// the random models of the simplifier oracle: the models written by
// _free_input_propagation and _predicate_abstraction_simp, read back
// afresh, give each property the verdict of the original (their lists come
// back unnamed and reversed, so properties are matched by kind and place);
// check_ltlspec_simplify with the steps (1, 0), (0), (1) and (0, 1, 0) gives
// each LTL property the verdict of check_ltlspec; build_simplified_property
// under invariants that hold gives properties of the same verdicts. The
// maps name only fresh variables, and the environment's table keeps its
// layers.
#include "fsm/simp_fsm_fixture.h"
#include "model_generator.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Verdicts of one kind of property, in database order.
using Verdicts = std::map<int, std::vector<std::string>>;

class AbstractionVerdictsTest : public SimpFsmTest {
public:
  AbstractionVerdictsTest() { extended_commands = true; }
  // Reads the model afresh, runs the commands (which leave the table's
  // layers as they were), then checks every property.
  Verdicts check(const std::string& model, const std::string& commands, std::string* error) {
    Cmd_CommandExecute(env, "reset");
    if (run(model, "go") != 0) {
      *error = printed();
      return {};
    }
    const auto before = layers();
    if (!commands.empty() && Cmd_CommandExecute(env, commands.c_str()) != 0) {
      *error = commands + ":\n" + printed();
      return {};
    }
    EXPECT_EQ(layers(), before) << commands;
    Cmd_CommandExecute(env, "check_ctlspec; check_ltlspec; check_invar");
    printed();
    Verdicts r;
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    for (int i = 0; i < PropDbAccessor_get_size(dba); ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
      r[Prop_get_type(p)].push_back(Prop_get_status_as_string(p));
    }
    return r;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The map entries ("-- lhs := rhs", continued on the lines that do not
  // begin with "-- ") after the header of a written model.
  static std::vector<std::string> map_lines(const std::string& text, const std::string& header) {
    std::vector<std::string> r;
    const std::size_t at = text.find(header);
    if (at == std::string::npos) return r;
    std::istringstream in(text.substr(at + header.size()));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("-- ", 0) == 0) {
        r.push_back(line.substr(3));
      } else if (!r.empty() && !line.empty()) {
        r.back() += " " + line;
      }
    }
    return r;
  }
};

TEST_F(AbstractionVerdictsTest, RewrittenAndSimplifiedModelsKeepTheVerdicts) {
  constexpr int kModels = 30;
  ModelGenerator gen(20261229);
  gen.with_free_inputs();
  char path[] = "/tmp/wardex_absXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string out = path;
  int rewritten = 0;
  int refused = 0;
  int replaced = 0;
  int abstracted = 0;
  int ltl = 0;
  int simplified = 0;
  for (int k = 0; k < kModels; ++k) {
    const std::string model = gen.model();
    std::string error;
    const Verdicts original = check(model, "", &error);
    ASSERT_TRUE(error.empty()) << model << "\n" << error;

    struct Rewrite {
      const char* command;
      const char* header;
      const char* prefix;
      int* count;
    };
    const Rewrite rewrites[] = {
        {"_free_input_propagation -m -o ", "-- Free Input Propagation rewrites map", "__UP_",
         &replaced},
        {"_predicate_abstraction_simp -m -o ", "-- Predicate abstraction rewrites map", "PA_",
         &abstracted},
    };
    for (const Rewrite& rw : rewrites) {
      Cmd_CommandExecute(env, "reset");
      ASSERT_EQ(run(model, "go"), 0) << printed();
      const auto before = layers();
      const int status = Cmd_CommandExecute(env, (rw.command + out).c_str());
      const std::string said = printed();
      EXPECT_EQ(layers(), before) << rw.command << "\n" << model;
      if (status != 0) {
        // A property whose whole body becomes free is refused.
        EXPECT_NE(said.find("Unhandled operator in free input propagation!"), std::string::npos)
            << rw.command << "\n"
            << model << said;
        ++refused;
        continue;
      }
      const std::string text = slurp(out);
      for (const std::string& line : map_lines(text, rw.header)) {
        const std::size_t eq = line.find(" := ");
        ASSERT_NE(eq, std::string::npos) << line;
        // The fresh variable is the right side of a free-input entry and
        // the left side of a predicate one.
        const std::string var =
            rw.prefix == std::string("__UP_") ? line.substr(eq + 4) : line.substr(0, eq);
        EXPECT_EQ(var.rfind(rw.prefix, 0), 0u) << line;
        ++*rw.count;
      }
      const Verdicts got = check(text, "", &error);
      ASSERT_TRUE(error.empty()) << rw.command << "\n" << model << "\n---\n" << text << error;
      for (const auto& [type, list] : original) {
        const auto hit = got.find(type);
        ASSERT_NE(hit, got.end()) << text;
        ASSERT_EQ(hit->second.size(), list.size()) << text;
        for (std::size_t i = 0; i < list.size(); ++i) {
          EXPECT_EQ(hit->second[list.size() - 1 - i], list[i])
              << rw.command << " property " << i << " of kind " << type << "\n"
              << model << "\n---\n"
              << text;
        }
      }
      ++rewritten;
    }

    // The simplified LTL check against check_ltlspec.
    for (const char* steps : {"-s -r", "-r", "-s", "-r -s -r"}) {
      const Verdicts got = check(model, std::string("check_ltlspec_simplify ") + steps, &error);
      ASSERT_TRUE(error.empty()) << error;
      EXPECT_EQ(got.at(Prop_Ltl), original.at(Prop_Ltl)) << steps << "\n" << model;
      ++ltl;
    }

    // Simplified properties under the invariants that hold.
    std::string assume;
    {
      Cmd_CommandExecute(env, "reset");
      ASSERT_EQ(run(model, "go; check_invar"), 0);
      PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
      for (int i = 0; i < PropDbAccessor_get_size(dba); ++i) {
        Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
        if (Prop_get_type(p) == Prop_Invar && Prop_get_status(p) == Prop_True)
          assume += " -e \"" + wff(Prop_get_expr_core(p)) + "\"";
      }
      printed();
    }
    const Verdicts got = check(model, "build_simplified_property -a" + assume, &error);
    ASSERT_TRUE(error.empty()) << error;
    for (const auto& [type, list] : original) {
      const std::vector<std::string>& all = got.at(type);
      ASSERT_EQ(all.size(), 2 * list.size()) << model << assume;
      for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(all[list.size() + i], list[i])
            << "simplified property " << i << " of kind " << type << assume << "\n"
            << model;
        ++simplified;
      }
    }
    if (HasFailure()) break;
  }
  std::remove(out.c_str());
  EXPECT_GT(rewritten, kModels * 3 / 2);
  EXPECT_LT(refused, kModels / 4);
  EXPECT_GT(replaced, kModels / 2);
  EXPECT_GT(abstracted, kModels / 3);
  EXPECT_EQ(ltl, kModels * 4);
  EXPECT_EQ(simplified, kModels * 7);
}

} // namespace
