// The encodings of an environment: the three encoders created under their
// keys and destroyed by the package, the BDD order read from an ordering
// file (the argument winning over the option), and the static order built
// from the predicate clusters of the flat model.
#include "../compile/model_fixture.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"
#include "tessel/core/enc/bdd/OrdGroups.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class EncPkgTest : public ModelTest {
protected:
  // The Boolean encoding of the model, as the variables are encoded.
  void bool_encoding() {
    Enc_init_bool_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(env)), "model");
  }
  // An order type and the names of the groups its static order makes.
  struct OrderGroups {
    int order;
    const char* groups;
  };
  // The static order's groups of each order type, built `runs` times.
  void expect_static_groups(std::initializer_list<OrderGroups> cases, int runs) {
    for (const OrderGroups& c : cases) {
      SCOPED_TRACE(Enc_vars_ord_to_string(c.order));
      set_vars_order_type(opts, c.order);
      for (int run = 0; run < runs; ++run) {
        bool_encoding();
        Enc_init_bdd_encoding(env, nullptr);
        EXPECT_EQ(groups_text(), c.groups);
        Enc_quit_encodings(env);
      }
    }
  }
  // The names of the BDD encoder's ordering groups, one line each.
  std::string groups_text() {
    OrdGroups_ptr g = BddEnc_get_ord_groups(TesselEnv_bdd_enc(env));
    std::string r;
    for (int k = 0; k < OrdGroups_get_size(g); ++k) {
      const char* gap = "";
      for (node_ptr name : OrdGroups_get_vars_in_group(g, k)) {
        r += gap + print(name);
        gap = " ";
      }
      r += "\n";
    }
    return r;
  }
  std::string bits_order() {
    NodeList_ptr names = BddEnc_get_var_ordering(TesselEnv_bdd_enc(env), true);
    std::string r = print_lines(names);
    NodeList_destroy(names);
    return r;
  }
  std::string temp_file(const std::string& text) {
    char path[] = "/tmp/wardex_encXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    files.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& f : files)
      unlink(f.c_str());
  }

  std::vector<std::string> files;
};

TEST_F(EncPkgTest, TheEncodersLiveUnderTheirKeysUntilTheyAreQuit) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : 0..3; y : boolean;\n"));
  bool_encoding();
  BoolEnc_ptr first = TesselEnv_bool_enc(env);
  Enc_init_bool_encoding(env);
  EXPECT_EQ(TesselEnv_bool_enc(env), first);
  EXPECT_EQ(output(), "Warning: Boolean encoding already initialized for this environment\n");

  // Only the Boolean encoder: quitting destroys just that one.
  Enc_quit_encodings(env);
  EXPECT_FALSE(TesselEnv_has_value(env, ENV_BOOL_ENCODER));

  bool_encoding();
  Enc_init_bdd_encoding(env, nullptr);
  Enc_init_be_encoding(env);
  ASSERT_NE(TesselEnv_bdd_enc(env), nullptr);
  ASSERT_NE(TesselEnv_be_enc(env), nullptr);
  EXPECT_EQ(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(TesselEnv_bdd_enc(env))),
            TesselEnv_bool_enc(env));
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_be_enc(env)), "model");
  EXPECT_EQ(BeEnc_get_state_vars_num(TesselEnv_be_enc(env)), 3);
  Enc_quit_encodings(env);
  for (const char* key : {ENV_BOOL_ENCODER, ENV_BDD_ENCODER, ENV_BE_ENCODER})
    EXPECT_FALSE(TesselEnv_has_value(env, key)) << key;
}

TEST_F(EncPkgTest, TheOrderingFileGivenWinsAndBecomesTheOption) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : 0..3; y : boolean; z : {a, b, c};\n"));
  bool_encoding();
  const std::string wanted = "z.0\ny\nx.0\nz.1\nx.1\n";
  const std::string file = temp_file(wanted);
  set_input_order_file(opts, temp_file("x.1\nx.0\ny\nz.1\nz.0\n").c_str());
  Enc_init_bdd_encoding(env, file.c_str());
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(env)), "model");
  EXPECT_EQ(bits_order(), wanted);
  EXPECT_EQ(std::string(get_input_order_file(opts)), file);

  // Without an argument the option's file is read.
  Enc_quit_encodings(env);
  bool_encoding();
  Enc_init_bdd_encoding(env, "");
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(env)), "model");
  EXPECT_EQ(bits_order(), wanted);
}

TEST_F(EncPkgTest, TheStaticOrderGathersClustersBitsByKind) {
  // s and i share a predicate (though apart in the list when inputs come
  // last), as do d and n; n has no finite domain, t no predicate at all.
  ASSERT_TRUE(read_model("MODULE main\n"
                         "VAR s : 0..3; d : 0..3; t : boolean; n : integer; c : {p, q, r};\n"
                         "    b : boolean;\n"
                         "IVAR i : 0..3;\n"
                         "INVAR d < n & (c = p -> b)\n"
                         "TRANS next(s) = (s + i) mod 4\n"));
  expect_static_groups(
      {
          // Clusters are gathered at their first variable; every bit a group.
          {VARS_ORD_INPUTS_BEFORE, "i.1\ni.0\ns.1\ns.0\nd.1\nd.0\nt\nc.1\nc.0\nb\n"},
          {VARS_ORD_INPUTS_AFTER, "s.1\ns.0\ni.1\ni.0\nd.1\nd.0\nt\nc.1\nc.0\nb\n"},
          // Interleaved: bits of equal index of a cluster together, in the order
          // the variables were taken.
          {VARS_ORD_INPUTS_BEFORE_BI, "i.1\ns.1\ni.0\ns.0\nd.1\nd.0\nt\nc.1\nc.0\nb\n"},
          {VARS_ORD_INPUTS_AFTER_BI, "s.1\ni.1\ns.0\ni.0\nd.1\nd.0\nt\nc.1\nc.0\nb\n"},
      },
      2);
}

TEST_F(EncPkgTest, InterleavedClustersAreEachGatheredWhole) {
  // Two clusters whose variables alternate, a Boolean variable between.
  ASSERT_TRUE(read_model("MODULE main\n"
                         "VAR a : 0..3; b : 0..3; t : boolean; c : 0..3; e : 0..3;\n"
                         "INVAR a < c & b < e\n"));
  expect_static_groups(
      {
          {VARS_ORD_INPUTS_BEFORE, "a.1\na.0\nc.1\nc.0\nb.1\nb.0\ne.1\ne.0\nt\n"},
          {VARS_ORD_INPUTS_BEFORE_BI, "a.1\nc.1\na.0\nc.0\nb.1\ne.1\nb.0\ne.0\nt\n"},
      },
      1);
}

TEST_F(EncPkgTest, NoHeuristicsOrNoFlatModelGiveNoGroups) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : 0..3; y : boolean;\nINVAR x = 1 -> y\n"));
  set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
  bool_encoding();
  Enc_init_bdd_encoding(env, nullptr);
  EXPECT_EQ(groups_text(), "");
  Enc_quit_encodings(env);

  set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_BASIC);
  void* fh_kept = TesselEnv_remove_value(env, ENV_FLAT_HIERARCHY);
  bool_encoding();
  Enc_init_bdd_encoding(env, nullptr);
  TesselEnv_set_value(env, ENV_FLAT_HIERARCHY, fh_kept);
  EXPECT_EQ(groups_text(), "");
  EXPECT_EQ(errors_text(), "Warning for addons writers: static BDD variables order heuristics is \n"
                           "   set up but flatten hierarchy has not been constructed. Switch off\n"
                           "   static order heuristics or provide the flatten hierarchy.\n"
                           "   See docs on bdd_static_order_heuristics variable.\n");
}

} // namespace
