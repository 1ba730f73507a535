// A flattened model with a symbol of every trace section (frozen, state and
// input variables, defines over state, input, both and next values), an
// array and a word, and helpers that build traces over its language.
#pragma once

#include "../compile/model_fixture.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/trace/Trace.h"

#include <initializer_list>
#include <string>

inline const char* const kTraceModel = "MODULE main\n"
                                       "VAR x : boolean; y : 0..3; a : array 0..1 of boolean;\n"
                                       "    w : unsigned word[3];\n"
                                       "FROZENVAR f : boolean;\n"
                                       "IVAR i : boolean;\n"
                                       "DEFINE d := y = 1; di := !i; dsi := x & i; dn := next(x);\n"
                                       "ASSIGN init(y) := 0; next(y) := (y + 1) mod 4;\n";

class TraceModelTest : public ModelTest {
protected:
  void SetUp() override { ASSERT_TRUE(read_model(kTraceModel)); }

  // The names given, in order.
  NodeList_ptr names(std::initializer_list<const char*> ids) {
    NodeList_ptr l = NodeList_create();
    for (const char* id : ids)
      NodeList_append(l, name(id));
    return l;
  }
  // The model's language in declaration order, the array itself included.
  NodeList_ptr language() {
    NodeList_ptr l = names({"f", "x", "y", "a", "w", "i", "d", "di", "dsi", "dn"});
    NodeList_append(l, elem("a", 0));
    NodeList_append(l, elem("a", 1));
    return l;
  }
  node_ptr elem(const char* id, int k) { return op(ARRAY, name(id), num(k)); }
  // A trace of the model whose steps give the states (x, y) in order.
  Trace_ptr trace_of(std::initializer_list<std::pair<bool, int>> states,
                     TraceType type = TRACE_TYPE_COUNTEREXAMPLE) {
    NodeList_ptr l = language();
    Trace_ptr t = Trace_create(st, nullptr, type, l, false);
    NodeList_destroy(l);
    TraceIter s = Trace_first_iter(t);
    bool first = true;
    for (auto [x, y] : states) {
      if (!first) s = Trace_append_step(t);
      first = false;
      Trace_step_put_value(t, s, name("x"), x ? T() : F());
      Trace_step_put_value(t, s, name("y"), num(y));
    }
    return t;
  }
  std::string loopbacks(Trace_ptr t) {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    OStream_ptr o = OStream_create(f);
    Trace_print_loopbacks(t, o);
    OStream_destroy_safe(o);
    std::fclose(f);
    std::string r(buf, len);
    std::free(buf);
    return r;
  }
};
