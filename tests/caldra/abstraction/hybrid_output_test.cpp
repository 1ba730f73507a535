// The hybrid abstraction engine with partitioning and backjumping writes
// each elimination's problem (the concrete formula, every variable but the
// kept ones bound) to the numbered files of qe.output_dir: TRANS, then
// INIT; the other three variants write nothing. Each file reads back as an
// abstraction problem whose bound variables are the model's and none of the
// kept predicate variables.
#include "caldra/abstraction/abstraction_fixture.h"
#include "caldra/core/qe/hybrid/QeHybrid.h"
#include "caldra/core/qe/utils/ParserAprob.h"

#include "tessel/core/utils/OptsHandler.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

class HybridOutputTest : public AbstractionTest {};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(HybridOutputTest, PartitionedBackjumpingWritesEachProblem) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wardex_hybrid_out_" + std::to_string(getpid()));
  for (const bool partitioning : {false, true})
    for (const bool backjumping : {false, true}) {
      TearDown();
      SetUp();
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      build("MODULE main\nVAR x : integer; y : integer;\nINIT x = 0 & y = 1\n"
            "TRANS next(x) = x + y & next(y) = y\n");
      OptsHandler_ptr o = TesselEnv_options(env);
      OptsHandler_set_bool_option_value(o, OPT_QE_HYBRID_PARTITIONING, partitioning);
      OptsHandler_set_bool_option_value(o, OPT_QE_HYBRID_BACKJUMPING, backjumping);
      ASSERT_TRUE(OptsHandler_set_option_value(o, "abstraction.engine", "hybrid"));
      ASSERT_EQ(Cmd_CommandExecute(env, ("set qe.output_dir " + dir.string()).c_str()), 0);
      AbstractionMgr_add_predicate_with_name(mgr(), pred("x >= 0"), "p");
      AbstractionMgr_add_predicate_with_name(mgr(), pred("y > 0"), "q");
      ASSERT_EQ(AbstractionMgr_make(mgr(), opts()), 0) << printed();
      AbstractionMgr_unmake(mgr());
      const bool written = partitioning && backjumping;
      EXPECT_EQ(std::filesystem::exists(dir / "qe001.aprob"), written)
          << partitioning << backjumping;
      EXPECT_EQ(std::filesystem::exists(dir / "qe002.aprob"), written);
      EXPECT_FALSE(std::filesystem::exists(dir / "qe003.aprob"));
      if (!written) continue;
      // TRANS speaks of both states, INIT of the current one.
      const std::string trans = slurp(dir / "qe001.aprob"), init = slurp(dir / "qe002.aprob");
      EXPECT_NE(trans.find("next(x)"), std::string::npos) << trans;
      EXPECT_EQ(init.find("next("), std::string::npos) << init;
      for (const std::string& text : {trans, init}) {
        const size_t exists = text.find("exists");
        ASSERT_NE(exists, std::string::npos) << text;
        const std::string bound = text.substr(exists, text.find(':', exists) - exists);
        EXPECT_NE(bound.find('x'), std::string::npos) << text;
        EXPECT_EQ(bound.find('p'), std::string::npos) << text;
        EXPECT_EQ(bound.find('q'), std::string::npos) << text;
      }
      printed();
    }
  std::filesystem::remove_all(dir);
}

} // namespace
