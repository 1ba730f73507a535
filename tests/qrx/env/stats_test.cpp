// The environment's statistics in text form and its configuration dump.
#include "qrx/env/Environment.h"
#include "qrx/infrastructure/ConfigurationSetter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(EnvironmentStats, NamesPrefixesAndGroups) {
  qrx::Environment::stats raw;
  raw.engine.conflicts = 7;
  // A group without a name gets the prefix theory, as the expected text at index 13 shows.
  raw.theories.push_back({"", {{"extra interface equalities", "2"}}});
  raw.theories.push_back({"empty", {}});
  raw.theories.push_back({"euf", {{"Num Merges", "5"}}});
  const auto text = qrx::Environment::get_stats(raw);
  // The group without entries adds no line, so the two theory entries take the last places, 13 and
  // 14, after thirteen others at 0 to 12. Names are put in lower case with hyphens for spaces.
  ASSERT_EQ(text.size(), 15U);
  EXPECT_EQ(text[11], std::make_pair(std::string(":sat-conflicts"), std::string("7")));
  EXPECT_EQ(text[13].first, ":theory-extra-interface-equalities");
  EXPECT_EQ(text[14], std::make_pair(std::string(":euf-num-merges"), std::string("5")));
  std::ostringstream out;
  qrx::Environment::print_stats({text[0], text[14]}, out, "; ");
  EXPECT_EQ(out.str(), "; :cnf-variables 0\n; :euf-num-merges 5\n");
}

TEST(EnvironmentStats, ConfigurationDumpReadsBack) {
  qrx::Configuration config;
  config.random_seed = 17;
  config.model_generation = true;
  qrx::Environment env(&config, false);
  std::ostringstream dump;
  env.dump_config(dump);
  EXPECT_EQ(dump.str().find('['), std::string::npos);
  qrx::ConfigurationSetter setter;
  setter.initialize_options();
  std::istringstream in(dump.str());
  setter.load(in, 2);
  // A default-constructed configuration receives the settings, so the values checked below have
  // travelled through the dumped text and were not copied from config.
  qrx::Configuration back;
  setter.update_config(&back);
  EXPECT_EQ(back.random_seed, 17);
  EXPECT_TRUE(back.model_generation);
}

} // namespace
