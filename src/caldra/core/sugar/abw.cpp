// The reader of ABW files: runs the scanner and parser of the format over a
// file and builds the sugar automaton from the parse (one node per distinct
// state name, in order of first use), and the string helpers of the sugar
// automata.
#include "caldra/core/sugar/abw.h"

#include "caldra/core/sugar/abwParse.h"
#include "caldra/core/sugar/abw_grammar.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

// The scanner's entry points, declared here by hand. The Parse travels with the scanner as its
// extra value, so the scanner can reach the parse it belongs to.
typedef void* yyscan_t;
int abw_lex_init_extra(abw::Parse* extra, yyscan_t* scanner);
int abw_lex_destroy(yyscan_t scanner);
void abw_set_in(FILE* in, yyscan_t scanner);

namespace {

// The scanner of one read, released on every way out.
class Scanner {
public:
  explicit Scanner(abw::Parse* parse) {
    if (abw_lex_init_extra(parse, &scanner_) != 0)
      throw abw::Error(0, "out of memory in the abw scanner", false);
    // abw_parse is given only the Parse, so the scanner has to be stored there before parsing
    // starts.
    parse->scanner = scanner_;
  }
  ~Scanner() { abw_lex_destroy(scanner_); }
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;
  yyscan_t get() const { return scanner_; }

private:
  yyscan_t scanner_ = nullptr;
};

class Builder {
public:
  explicit Builder(SugarAutomaton_ptr a) : a_(a) {}

  // The first request for a name creates its node and so fixes its number; later requests return
  // the same node.
  SugarAutomatonNode_ptr node(const std::string& name) {
    auto it = nodes_.find(name);
    if (it != nodes_.end()) return it->second;
    SugarAutomatonNode_ptr n = SugarAutomatonNewNode(a_);
    nodes_.emplace(name, n);
    return n;
  }

  // The automaton's own copy of a label text, one per distinct text.
  const char* symbol(const std::string& text) {
    auto it = symbols_.find(text);
    if (it != symbols_.end()) return it->second;
    // The symbols list owns this copy and Sugar_AutomatonFree releases it with free; labels and
    // the map only point to it.
    char* copy = strdup(text.c_str());
    lsNewEnd(a_->symbols, copy, LS_NH);
    symbols_.emplace(text, copy);
    return copy;
  }

private:
  SugarAutomaton_ptr a_;
  std::unordered_map<std::string, SugarAutomatonNode_ptr> nodes_;
  std::unordered_map<std::string, const char*> symbols_;
};

SugarAutomaton_ptr build(const abw::Parse& p) {
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  Builder b(a);
  array_t* dests = array_alloc(SugarAutomatonNode_ptr, 0);
  array_t* label = array_alloc(SugarLabel_ptr, 1);
  // One literal on the stack serves every edge: SugarAutomatonNewEdge copies the label, so only
  // the name has to change between edges.
  SugarLabel literal{nullptr, 0};
  array_insert_last(SugarLabel_ptr, label, &literal);
  for (const abw::Edge& e : p.edges) {
    SugarAutomatonNode_ptr source = b.node(*e.source);
    dests->num = 0;
    // The walk from last to first decides the numbering: for a first edge "q0 -> q1, q2", q0 gets
    // 0, q2 gets 1 and q1 gets 2.
    for (auto it = e.dests.rbegin(); it != e.dests.rend(); ++it)
      array_insert_last(SugarAutomatonNode_ptr, dests, b.node(**it));
    literal.name = b.symbol(*e.label);
    // Mode 1 returns null for an edge that equals an earlier one, and the result is ignored.
    SugarAutomatonNewEdge(a, source, dests, label, 1);
  }
  array_free(label);
  array_free(dests);
  // A state that no edge mentions gets its node here or among the accepting states.
  for (auto it = p.initials.rbegin(); it != p.initials.rend(); ++it) {
    array_t* conj = array_alloc(SugarAutomatonNode_ptr, static_cast<int>(it->size()));
    for (auto s = it->rbegin(); s != it->rend(); ++s)
      array_insert_last(SugarAutomatonNode_ptr, conj, b.node(**s));
    // The automaton takes over conj, so it is not freed here.
    array_insert_last(array_t*, a->initial, conj);
  }
  for (auto it = p.accepting.rbegin(); it != p.accepting.rend(); ++it)
    array_insert_last(SugarAutomatonNode_ptr, a->accepting, b.node(**it));
  return a;
}

char* concat(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts)
    s += p;
  return strdup(s.c_str());
}

} // namespace

AbwReadResult ABW_Read(FILE* file) {
  AbwReadResult result;
  abw::Parse parse;
  try {
    Scanner scanner(&parse);
    abw_set_in(file, scanner.get());
    abw_parse(&parse);
  } catch (const abw::Error& e) {
    result.line = e.line;
    result.message = e.what();
    result.illegal_character = e.illegal;
    return result;
  }
  // Reached only after a complete parse. The edges point into the texts of the parse, which must
  // live until build returns.
  result.automaton = build(parse);
  return result;
}

SugarAutomaton_ptr ABW_ReadFromFile(TesselEnv_ptr env, FILE* file) {
  AbwReadResult r = ABW_Read(file);
  if (r.automaton != nullptr) return r.automaton;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The parser's own failures are told apart by their exact text, so these strings must match the
  // messages that are thrown.
  if (r.illegal_character) {
    StreamMgr_print_error(streams, "line %d: %s\n", r.line, r.message.c_str());
  } else if (r.message == "syntax error" || r.message == "memory exhausted") {
    StreamMgr_print_error(streams, "abw parser: error %s\n", r.message.c_str());
  } else {
    StreamMgr_print_error(streams, "%s\n", r.message.c_str());
    StreamMgr_print_error(streams, "ABW_ReadFromFile: error parsing file\n");
  }
  // Control does not come back from here, so callers use the result without testing it for null.
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

char* util_inttostr(int n) {
  return strdup(std::to_string(n).c_str());
}

char* util_strcat3(const char* a, const char* b, const char* c) {
  return concat({a, b, c});
}

char* util_strcat4(const char* a, const char* b, const char* c, const char* d) {
  return concat({a, b, c, d});
}
