// SERE test files and the test generator.
#include "caldra/core/automata/AutomataTest.h"

#include "caldra/core/automata/sereTestParse.h"
#include "caldra/core/automata/sere_test_grammar.h"
#include "caldra/core/sugar/sugarTessel.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/parser/psl/psl_tokens.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/node/printers/NodeText.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Parses SERE test templates and single SERE lines, and combines them into numbered tests.
// Template text, from a file or a string, goes through one scanner and one parser run per call; a
// SERE line goes through the PSL parser with a fixed implication appended. The generator reads the
// SERE file first, then the templates, finds the distinct patterns of each template and pairs them
// with tuples of SEREs. Templates are written with their patterns still in place: the pairing goes
// out beside them as "pattern;SERE" text, and the substitution is left to the reader of that
// output.
typedef void* yyscan_t;
struct yy_buffer_state;
int seretest_lex_init_extra(seretest::Parse* extra, yyscan_t* scanner);
int seretest_lex_destroy(yyscan_t scanner);
void seretest_set_in(FILE* in, yyscan_t scanner);
yy_buffer_state* seretest__scan_string(const char* text, yyscan_t scanner);

namespace {

// The scanner of one parse, released on every way out.
class Scanner {
public:
  explicit Scanner(seretest::Parse* parse) {
    if (seretest_lex_init_extra(parse, &scanner_) != 0) scanner_ = nullptr;
    // Stored even when the initialisation failed, so parse->scanner is then null; parse_with tests
    // get() before it uses the scanner.
    parse->scanner = scanner_;
  }
  ~Scanner() {
    if (scanner_ != nullptr) seretest_lex_destroy(scanner_);
  }
  // Not copyable, because two copies would destroy the same scanner twice.
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;
  yyscan_t get() const { return scanner_; }

private:
  yyscan_t scanner_ = nullptr;
};

// A non-null file wins and text is then ignored; text is scanned only when file is null. Nil
// stands for a failed scanner set-up, a syntax error and a parse that ran through but set its
// failed flag.
node_ptr parse_with(TesselEnv_ptr env, FILE* file, const char* text) {
  // Declared before the scanner, so it is destroyed after it: the scanner holds a pointer to this
  // object until it is released.
  seretest::Parse parse;
  parse.env = env;
  Scanner scanner(&parse);
  if (scanner.get() == nullptr) return Nil;
  if (file != nullptr)
    seretest_set_in(file, scanner.get());
  else
    seretest__scan_string(text, scanner.get());
  if (seretest_parse(&parse) != 0 || parse.failed) return Nil;
  return parse.result;
}

// The message is passed through "%s" because it can hold text from an input line, where a percent
// sign must not be read as a format.
[[noreturn]] void fail(TesselEnv_ptr env, const std::string& message) {
  StreamMgr_print_error(TesselEnv_streams(env), "%s", message.c_str());
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// Node types in the parsed trees are compared in their converted form, so a parser token has to
// pass through here before it is compared with node_get_type.
int psl_kind(TesselEnv_ptr env, int token) {
  return psl_conv_op(env, TOK2PSL, token);
}

// A pattern is an atom whose text begins with "~"; the atom keeps its text as a string pointer in
// its car, not as a child node.
bool is_pattern(TesselEnv_ptr env, node_ptr e) {
  if (e == Nil || node_get_type(e) != psl_kind(env, TKATOM)) return false;
  const char* s = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(e)));
  return s != nullptr && s[0] == '~';
}

// The distinct pattern atoms in order of first occurrence, left before right.
void patterns(TesselEnv_ptr env, node_ptr e, std::vector<node_ptr>& out) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    // Tested before the leaf kinds below, since a pattern is itself an atom and would otherwise be
    // skipped there.
    if (is_pattern(env, n)) {
      bool seen = false;
      // Patterns count as the same when they are the same node, by pointer and not by text. For
      // "~p~ ; ~q~ ; ~p~" with one shared node for "~p~", the result is ~p~, ~q~.
      for (node_ptr p : out)
        seen = seen || p == n;
      if (!seen) out.push_back(n);
      continue;
    }
    const int t = node_get_type(n);
    // Leaves are not descended into: the car of an atom is a string, and walking into it would
    // treat the string as a node.
    if (t == psl_kind(env, TKATOM) || t == psl_kind(env, TKNUMBER) || t == psl_kind(env, TKINF))
      continue;
    // The right child is pushed first so that the left one is popped first, which gives the
    // left-to-right order that the tuple positions depend on.
    todo.push_back(cdr(n));
    todo.push_back(car(n));
  }
}

} // namespace

node_ptr automata_sere_test_util_parse_test_sere_file(TesselEnv_ptr env, FILE* file) {
  return parse_with(env, file, nullptr);
}

node_ptr automata_sere_test_util_parse_test_sere(TesselEnv_ptr env, const char* text) {
  return parse_with(env, nullptr, text);
}

int automata_sere_test_parse(TesselEnv_ptr env, FILE* file) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Checked before parsing, because parse_with takes a null file as a request to scan text, and
  // there is no text here.
  if (file == nullptr) {
    StreamMgr_print_error(streams, "open input failed");
    return 1;
  }
  node_ptr v = automata_sere_test_util_parse_test_sere_file(env, file);
  if (v == Nil) return 1;
  StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env), "Test: %N\n", v);
  return 0;
}

node_ptr automata_sere_test_util_parse_sere(TesselEnv_ptr env, const char* line) {
  const std::string text = std::string(line) + " |-> {TRUE}";
  // The appended implication turns a bare SERE into a complete formula that the PSL parser
  // accepts: "{a;b}" is parsed as "{a;b} |-> {TRUE}".
  node_ptr f = psl_get_formula_from_string(env, text.c_str());
  const int op = psl_conv_op(env, TOK2PSL, TKPIPEMINUSGT);
  // The implication is recognised under its raw token value as well as its converted type. Nil is
  // tested first, so that the type and the left side are read only from an existing node.
  if (f == Nil || (node_get_type(f) != TKPIPEMINUSGT && node_get_type(f) != op) || car(f) == Nil)
    fail(env, "Parsing error of SERE input file on line: " + text + "\n");
  // The first car is the left side of the implication, the second is what that side wraps.
  return car(car(f));
}

bool automata_sere_test_util_read_line(FILE* file, std::string* line) {
  line->clear();
  char buffer[1000];
  for (;;) {
    // A call delivers at most 999 characters, so a longer line arrives in pieces that are appended
    // until one ends in a newline. A last line without a newline is still returned; the next call
    // then reports the end.
    if (std::fgets(buffer, sizeof buffer, file) == nullptr) {
      if (!line->empty()) return true;
      return false;
    }
    *line += buffer;
    if (!line->empty() && line->back() == '\n') {
      // A blank line becomes empty here and the loop goes on with the next one, so an empty line
      // is never returned.
      std::string kept;
      for (char c : *line)
        if (c != '\n') kept += c;
      *line = kept;
      if (!line->empty()) return true;
    }
  }
}

AutomataTestGenerator_ptr AutomataTestGenerator_create() {
  return new AutomataTestGenerator();
}

void AutomataTestGenerator_destroy(AutomataTestGenerator_ptr self) {
  delete self;
}

int AutomataTestGenerator_generate(TesselEnv_ptr env, FILE* template_file, FILE* sere_file,
                                   FILE* output_file, const char* output_dir, bool separate_files) {
  std::vector<node_ptr> seres;
  std::string line;
  while (automata_sere_test_util_read_line(sere_file, &line)) {
    // Lines that start with "--" are comments. The dashes must be the first two characters: with a
    // space before them the line is parsed as a SERE.
    if (line.compare(0, 2, "--") == 0) continue;
    seres.push_back(automata_sere_test_util_parse_sere(env, line.c_str()));
  }
  if (seres.empty()) return 1;
  node_ptr list = automata_sere_test_util_parse_test_sere_file(env, template_file);
  if (list == Nil) fail(env, "Parsing error of SERE test file.");
  // Templates grouped by their number of distinct patterns (none: group 1).
  std::map<size_t, std::vector<std::pair<node_ptr, std::vector<node_ptr>>>> groups;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    std::vector<node_ptr> ps;
    patterns(env, car(l), ps);
    // A template without patterns goes to group 1, so it is still written once per SERE, but with
    // no mapping lines.
    groups[ps.empty() ? 1 : ps.size()].push_back({car(l), ps});
  }
  if (groups.empty()) return 1;
  // Tuples of length n+1: each SERE (slowest) after each tuple of length n.
  std::map<size_t, std::vector<std::vector<size_t>>> tuples;
  for (size_t i = 0; i < seres.size(); ++i)
    tuples[1].push_back({i});
  const size_t widest = groups.rbegin()->first;
  // The first position varies fastest. With two SEREs, tuples[2] is {0,0}, {1,0}, {0,1}, {1,1};
  // length n gives (number of SEREs)^n tuples, so three patterns already make 8. Adding tuples[n +
  // 1] inside the loop leaves the reference to tuples[n] valid, as a std::map insertion does not
  // move other entries.
  for (size_t n = 1; n < widest; ++n)
    for (size_t s = 0; s < seres.size(); ++s)
      for (const std::vector<size_t>& t : tuples[n]) {
        std::vector<size_t> u = t;
        u.push_back(s);
        tuples[n + 1].push_back(u);
      }
  // Numbers follow the group order, not the file order. With two SEREs and the templates "~p~ ;
  // ~q~" and "{~p~}[*]", the second has one pattern and takes tests 0 and 1, the first takes 2 to
  // 5.
  int number = 0;
  for (const auto& [n, templates] : groups)
    for (const auto& [tmpl, ps] : templates)
      for (const std::vector<size_t>& t : tuples[n]) {
        const std::string body = Node_wff_text(env, tmpl);
        if (separate_files) {
          char name[32];
          // Padded to at least four digits: 7 gives "0007", and 10000 simply grows to five.
          std::snprintf(name, sizeof name, "%04d", number);
          const std::string dir = output_dir != nullptr ? output_dir : ".";
          FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
          FILE* m = std::fopen((dir + "/formula_" + name).c_str(), "a");
          if (f == nullptr || m == nullptr) {
            // Either open may have failed alone, so the one that succeeded is closed before fail,
            // which does not return.
            if (f != nullptr) std::fclose(f);
            if (m != nullptr) std::fclose(m);
            fail(env, std::string("Unable to open output file \"") + dir + "/" + name + "\".\n");
          }
          std::fputs(body.c_str(), f);
          // The k-th pattern gets the SERE at position k of the tuple. The index stays in range
          // because ps holds either n patterns, the tuple length, or none.
          for (size_t k = 0; k < ps.size(); ++k)
            std::fprintf(m, "%s;%s\n", Node_wff_text(env, ps[k]).c_str(),
                         Node_wff_text(env, seres[t[k]]).c_str());
          std::fclose(f);
          std::fclose(m);
        } else {
          if (number > 0) std::fputs(",\n", output_file);
          std::fputs(body.c_str(), output_file);
          for (size_t k = 0; k < ps.size(); ++k)
            std::fprintf(output_file, "%s;%s%s", Node_wff_text(env, ps[k]).c_str(),
                         Node_wff_text(env, seres[t[k]]).c_str(), number > 0 ? ",\n" : "");
        }
        ++number;
      }
  // With separate files output_file may be null, as nothing is written to it.
  if (output_file != nullptr) std::fflush(output_file);
  return 0;
}
