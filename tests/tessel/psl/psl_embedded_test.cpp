// PSL properties inside model files: the model scanner hands the shared file
// to the PSL parser after "PSLSPEC" and takes it back after the property's
// ";", so the sections that follow read normally; PSL errors name the line
// of the model file.
#include "../utils/streams_fixture.h"
#include "support/temp_dir.h"

#include "tessel/core/cinit/cinit.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/UStringMgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class PslEmbeddedTest : public testing::Test {
protected:
  PslEmbeddedTest() {
    env = TesselEnv_create();
    CInit_init(env);
    streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file);
    unset_batch(OptsHandler_get_instance(env));
    nodemgr = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
  }
  ~PslEmbeddedTest() override {
    for (const std::string& p : paths)
      unlink(p.c_str());
    StreamMgr_reset_error_stream(streams);
    CInit_end(env);
    TesselEnv_destroy(env);
  }

  int read(const std::string& text) {
    // In the process's own directory, every file removed by the fixture
    // (a test may read more than one model) and the directory at exit.
    std::string name = test_support::process_temp_dir() + "psl_embedded_testXXXXXX";
    const int fd = mkstemp(name.data());
    EXPECT_GE(fd, 0) << name;
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    paths.push_back(name);
    return Parser_ReadSMVFromFile(env, name.c_str());
  }
  // Every node of the type in the tree, in a left-to-right walk.
  static void collect(node_ptr t, int type, std::vector<node_ptr>& out) {
    std::vector<node_ptr> todo{t};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil || node_get_type(n) == ATOM || node_get_type(n) == NUMBER) continue;
      if (node_get_type(n) == type) out.push_back(n);
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    }
  }
  node_ptr n(int type, node_ptr l = Nil, node_ptr r = Nil) {
    return NodeMgr_find_node(nodemgr, type, l, r);
  }
  node_ptr atom(const char* s) {
    auto* strings = static_cast<UStringMgr_ptr>(TesselEnv_get_value(env, USTRING_MGR_KEY));
    return n(ATOM, NODE_PTR(UStringMgr_find_string(strings, s)));
  }

  test_streams::Sink err;
  TesselEnv_ptr env;
  StreamMgr_ptr streams;
  NodeMgr_ptr nodemgr;
  std::vector<std::string> paths;
};

TEST_F(PslEmbeddedTest, PropertiesAndTheSectionsAfterThem) {
  ASSERT_EQ(0, read("MODULE main\n"
                    "VAR a : boolean;\n"
                    "PSLSPEC always a;\n"
                    "LTLSPEC G a\n"
                    "PSLSPEC NAME p1 := never {a;a}; INVARSPEC a\n"
                    "-- done\n"))
      << err.text;
  std::vector<node_ptr> psl;
  collect(parsed_tree, PSLSPEC, psl);
  ASSERT_EQ(psl.size(), 2u);
  // lists come out last-written first
  EXPECT_EQ(car(psl[1]), n(PSL_ALWAYS, atom("a")));
  EXPECT_EQ(car(psl[0]),
            n(PSL_NEVER, n(PSL_SERE_CONCAT, n(PSL_SERE, atom("a")), n(PSL_SERE, atom("a")))));
  EXPECT_EQ(cdr(psl[0]), atom("p1"));
  std::vector<node_ptr> ltl, invar;
  collect(parsed_tree, LTLSPEC, ltl);
  collect(parsed_tree, INVARSPEC, invar);
  EXPECT_EQ(ltl.size(), 1u);
  EXPECT_EQ(invar.size(), 1u);
}

TEST_F(PslEmbeddedTest, ErrorsNameTheLineOfTheModelFile) {
  EXPECT_EQ(1, read("MODULE main\n"
                    "VAR a : boolean;\n"
                    "\n"
                    "PSLSPEC always\n"
                    "  (a & );\n"));
  EXPECT_NE(err.text.find("PSL parse error line 5: syntax error\n"), std::string::npos) << err.text;
}

TEST_F(PslEmbeddedTest, NothingAfterThePropertyIsLost) {
  // the model scanner gets the text right after the ";"
  ASSERT_EQ(0, read("MODULE main\nVAR a : boolean;\nPSLSPEC always a;LTLSPEC G a\n")) << err.text;
  std::vector<node_ptr> ltl;
  collect(parsed_tree, LTLSPEC, ltl);
  EXPECT_EQ(ltl.size(), 1u);
}

TEST_F(PslEmbeddedTest, LinesAfterPropertiesStayRight) {
  // a model error after a property spanning two lines
  EXPECT_EQ(1, read("MODULE main\n"
                    "VAR a : boolean;\n"
                    "PSLSPEC always\n"
                    "  a;\n"
                    "INVARSPEC a a\n"));
  EXPECT_NE(err.text.find("line 5:"), std::string::npos) << err.text;
  err.text.clear();
  // a PSL error in the second property of the file
  EXPECT_EQ(1, read("MODULE main\n"
                    "VAR a : boolean;\n"
                    "PSLSPEC always\n"
                    "  a;\n"
                    "PSLSPEC always\n"
                    "\n"
                    "  a & ;\n"));
  EXPECT_NE(err.text.find("PSL parse error line 7: syntax error\n"), std::string::npos) << err.text;
}

} // namespace
