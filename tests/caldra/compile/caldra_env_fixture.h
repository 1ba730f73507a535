// The framework started as the tool starts the extended checker (its
// packages first, then the framework's commands, and the extended commands
// when asked), with output and error
// streams in a temporary file the test reads back (the BMC fixture's
// streams and quit), and helpers that read a model given as text and parse
// expressions over it.
#pragma once

#include "tessel/bmc/bmc_env_fixture.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/shell/cinit/caldraShell.h"

#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <cstdlib>
#include <string>

class CaldraEnvTest : public BmcEnvTest<> {
public:
  using BmcEnvTest<>::env;
  using BmcEnvTest<>::printed;
  // Whether the extended commands are registered too, as the tool does.
  bool extended_commands = false;

  void SetUp() override {
    TesselCore_init_data();
    TesselShell_init_data();
    env = TesselEnv_create();
    FP_V_E pairs[3][2] = {{Caldra_Init, Caldra_Quit},
                          {CInit_init_cmd, CInit_quit_cmd},
                          {Caldra_init_cmd, Caldra_quit_cmd}};
    TesselCore_init(env, pairs, extended_commands ? 3 : 2);
    out = std::tmpfile();
    restart_printed();
    StreamMgr_set_output_stream(TesselEnv_streams(env), out);
    StreamMgr_set_error_stream(TesselEnv_streams(env), out);
  }
  // Runs the commands over the model text (read_model -i FILE; then them);
  // the commands' status.
  int run(const std::string& model, const std::string& then = "flatten_hierarchy") {
    char path[] = "/tmp/wardex_caldraXXXXXX";
    const int fd = mkstemp(path);
    const bool written =
        write(fd, model.data(), model.size()) == static_cast<ssize_t>(model.size());
    close(fd);
    std::string cmd = std::string("read_model -i ") + path;
    if (!then.empty()) cmd += "; " + then;
    const int r = written ? Cmd_CommandExecute(env, cmd.c_str()) : 1;
    unlink(path);
    return r;
  }
  void load(const std::string& model) { ASSERT_EQ(run(model), 0) << printed(); }

  SymbTable_ptr st() { return TesselEnv_symb_table(env); }
  TypeChecker_ptr tc() { return SymbTable_get_type_checker(st()); }
  NodeMgr_ptr nm() { return TesselEnv_nodes(env); }

  // The parsed expression (next() and LTL allowed), not flattened; Nil
  // after a parse error.
  node_ptr parse(const std::string& text) {
    node_ptr e = Nil;
    const char* words[] = {"", text.c_str()};
    if (Parser_ReadCmdFromString(env, 2, words, "LTLWFF ", ";\n", &e) != 0) return Nil;
    if (e != Nil && node_get_type(e) == LTLWFF) e = car(e);
    if (e != Nil && node_get_type(e) == CONTEXT) e = cdr(e);
    return e;
  }
  // Parsed and flattened in the main module.
  node_ptr flat(const std::string& text) {
    node_ptr e = parse(text);
    EXPECT_NE(e, Nil) << text << "\n" << printed();
    return e == Nil ? Nil : Compile_FlattenSexp(st(), e, Nil);
  }

  // The type of the parsed, flattened expression (null when typing stopped);
  // what it reported in `report`.
  SymbType_ptr type_of(const std::string& text, std::string* report = nullptr) {
    node_ptr e = flat(text);
    SymbType_ptr t = nullptr;
    ErrorMgr_protect(TesselEnv_errors(env),
                     [&] { t = TypeChecker_get_expression_type(tc(), e, Nil); });
    const std::string r = printed();
    if (report != nullptr) *report = r;
    return t;
  }
  static bool is_error(SymbType_ptr t) { return t == nullptr || SymbType_is_error(t); }

  std::string print(MasterPrinter_ptr printer, node_ptr e) {
    char* s = sprint_node(printer, e);
    std::string r = s == nullptr ? "" : s;
    std::free(s);
    return r;
  }
  std::string wff(node_ptr e) { return print(TesselEnv_wff_printer(env), e); }
  std::string sexp(node_ptr e) { return print(TesselEnv_sexp_printer(env), e); }
};
