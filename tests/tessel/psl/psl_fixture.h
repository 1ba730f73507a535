// The printers' fixture with builders of PSL nodes and a capture of the
// error stream, for the PSL node, conversion and SERE-removal tests.
#pragma once

#include "../node/printers_fixture.h"

#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"

#include <cstdio>
#include <string>

class PslTest : public PrintersTest {
protected:
  PslTest() { streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER)); }

  node_ptr T() { return n(TRUEEXP); }
  node_ptr F() { return n(FALSEEXP); }
  node_ptr And(node_ptr a, node_ptr b) { return n(AND, a, b); }
  node_ptr Or(node_ptr a, node_ptr b) { return n(OR, a, b); }
  node_ptr Not(node_ptr a) { return n(NOT, a); }
  node_ptr X(node_ptr a) { return n(OP_NEXT, a); }
  node_ptr G(node_ptr a) { return n(OP_GLOBAL, a); }
  node_ptr U(node_ptr a, node_ptr b) { return n(UNTIL, a, b); }
  node_ptr XB(node_ptr a) { return n(PSL_X_STRONG, a); } // X! before the core conversion
  // SERE builders
  node_ptr br(node_ptr a) { return n(PSL_SERE, a); }
  node_ptr cat(node_ptr a, node_ptr b) { return n(PSL_SERE_CONCAT, a, b); }
  node_ptr fus(node_ptr a, node_ptr b) { return n(PSL_SERE_FUSION, a, b); }
  node_ptr comp(node_ptr a, int op, node_ptr b) { return n(PSL_SERE_COMPOUND, n(op, a, b)); }
  node_ptr star(node_ptr a, node_ptr count = Nil) {
    return n(PSL_SERE_REPEATED, n(PSL_REPEAT_STAR, a), count);
  }
  node_ptr plus(node_ptr a) { return n(PSL_SERE_REPEATED, n(PSL_REPEAT_PLUS, a)); }
  node_ptr suffix(int op, node_ptr premise, node_ptr consequence, bool strong = true) {
    return n(op, n(COLON, premise, consequence), strong ? n(NOT) : Nil);
  }
  node_ptr range(int lo, int hi) { return n(PSL_RANGE, num(lo), num(hi)); }
  node_ptr ext_next(int op, node_ptr e, node_ptr when, node_ptr cond = Nil) {
    return n(op, e, n(COLON, when, cond));
  }
  node_ptr forall(int op, const char* id, node_ptr values, node_ptr prop, node_ptr rng = Nil) {
    return n(PSL_REPL_PROP, n(op, atom(id), n(SETIN, rng, values)), prop);
  }

  // Runs body under a recovery point with the error stream captured;
  // returns the recovery status (0 or 2) and stores the text in `err`.
  template <typename Body> int capture(Body&& body) {
    FILE* f = std::tmpfile();
    StreamMgr_set_error_stream(streams, f);
    const int status = ErrorMgr_protect(errmgr, body);
    StreamMgr_reset_error_stream(streams);
    std::fflush(f);
    std::rewind(f);
    err.clear();
    char buf[512];
    std::size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, f)) > 0)
      err.append(buf, k);
    std::fclose(f);
    return status;
  }

  StreamMgr_ptr streams;
  std::string err;
};
