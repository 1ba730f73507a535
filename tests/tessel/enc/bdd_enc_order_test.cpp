// The variable order of the BDD encoder written as an ordering file: with
// and without bits, and read back into the same order by a new encoder.
#include "../compile/model_fixture.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"
#include "tessel/core/enc/bdd/OrdGroups.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/NodeList.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class BddEncOrderTest : public ModelTest {
protected:
  BddEncOrderTest() {
    char templ[] = "/tmp/wardex_orderXXXXXX";
    dir = mkdtemp(templ);
  }
  ~BddEncOrderTest() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // An encoder of the model layer placed by the ordering file's text.
  BddEnc_ptr encoder(BoolEnc_ptr be, const std::string& order) {
    const std::string path = dir + "/in.ord";
    std::ofstream(path) << order;
    OrdGroups_ptr groups = enc_utils_parse_ordering_file(env, path.c_str(), be);
    BddEnc_ptr enc = BddEnc_create(st, be, TesselEnv_dd_vars(env), groups);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    return enc;
  }
  std::string written(BddEnc_ptr enc, bool bits) {
    const std::string path = dir + (bits ? "/bits.ord" : "/vars.ord");
    EXPECT_EQ(BddEnc_write_var_ordering(enc, path.c_str(), bits), 0);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir;
};

TEST_F(BddEncOrderTest, TheWrittenOrderReadsBackIntoTheSameOrder) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : 0..3; y : boolean; z : {a, b, c};\n"));
  BoolEnc_ptr be = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(be), "model");
  const char* order = "y\nx.1\nz.0\nx.0\nz.1\n";
  BddEnc_ptr enc = encoder(be, order);
  EXPECT_EQ(written(enc, true), order);
  EXPECT_EQ(written(enc, false), "y\nx\nz\n");
  const std::string bits = written(enc, true);
  BddEnc_destroy(enc);

  // A new encoder placed by the written file has the same order.
  BddEnc_ptr again = encoder(be, bits);
  EXPECT_EQ(written(again, true), bits);
  BddEnc_destroy(again);
  BoolEnc_destroy(be);
}

} // namespace
