// The proof-graph reader: a scanner over the whole input text (longest
// match, keywords before identifiers of the same length) and a
// recursive-descent parser of the file's LALR(1) grammar, with the
// statement list read in a loop; then the resolution of the names into a
// ProofGraph. Both keep their state in the parse.
#include "caldra/core/crmc/ParsePGraph.h"

#include "caldra/core/crmc/ProofGraph.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/node.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Token codes of the file's grammar.
enum Token {
  // Zero is also the default of Lexeme::code, which lets next() return an untouched Lexeme at the
  // end of the input.
  T_END = 0,
  T_SEMI = 258,
  T_COMMA = 259,
  T_RBRACK = 260,
  T_LBRACK = 261,
  T_RPAREN = 262,
  T_LPAREN = 263,
  T_NUMBER = 264,
  T_ATOM = 265,
  T_DOT = 266,
  T_PROVE = 267,
  T_USING = 268,
  T_ASSERT = 269,
  T_ASSUME = 270,
};

// text is the token as written, quotes included, and ends up in the syntax error message. For
// keywords and punctuation value stays Nil.
struct Lexeme {
  int code = T_END;
  std::string text;
  node_ptr value = Nil; // ATOM and NUMBER nodes
};

// Takes an unsigned char value: the callers cast first, because isalpha and isalnum are undefined
// for negative arguments.
bool ident_start(int c) {
  return std::isalpha(c) || c == '_';
}
// A dash may continue a word but not start one, so "a-1" is a single atom, and so is "a--b", where
// the two dashes open no comment.
bool ident_char(int c) {
  return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c == '-';
}

class Scanner {
public:
  // Keeps a reference to the text, not a copy, so the string must live as long as the scanner.
  Scanner(TesselEnv_ptr env, const std::string& text) : env_(env), text_(text) {}
  // The line the scanner has reached, which is where the last token returned ends.
  int line() const { return line_; }

  Lexeme next() {
    Lexeme l;
    // Skips blanks and comments until something else turns up. Newlines are counted here, in
    // skip_multiline and inside quoted atoms; a new branch that consumes text must count them too.
    for (;;) {
      if (pos_ >= text_.size()) return l;
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
        if (c == '\n') ++line_;
        ++pos_;
      } else if (c == '-' && peek(1) == '-') {
        pos_ += 2;
        // A NUL ends the comment as well, but isn't consumed: it is then met as a token and
        // rejected as illegal.
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\0')
          ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '\n') {
          ++line_;
          ++pos_;
        }
      } else if (c == '/' && peek(1) == '-' && peek(2) == '-') {
        // Passes the whole opener first, so its dashes can't be taken for part of the terminator:
        // "/--/" opens a comment and doesn't close it.
        pos_ += 3;
        skip_multiline();
      } else {
        break;
      }
    }
    const char c = text_[pos_];
    const std::size_t start = pos_;
    // The two tables run in parallel: "(" is at index 3 of singles, and codes[3] is T_LPAREN. A
    // new single-character token needs an entry at the same place in both.
    static const char singles[] = ".[](),;";
    static const int codes[] = {T_DOT, T_LBRACK, T_RBRACK, T_LPAREN, T_RPAREN, T_COMMA, T_SEMI};
    // strchr also finds the string's terminator, so without the first test a NUL in the input
    // would index one past the end of codes.
    if (c != '\0' && std::strchr(singles, c) != nullptr) {
      ++pos_;
      l.code = codes[std::strchr(singles, c) - singles];
      l.text = std::string(1, c);
      return l;
    }
    if (ident_start(static_cast<unsigned char>(c))) {
      while (pos_ < text_.size() && ident_char(static_cast<unsigned char>(text_[pos_])))
        ++pos_;
      l.text = text_.substr(start, pos_ - start);
      // The keyword test comes after the whole word is read: "assume" is a keyword, "assumed" an
      // atom.
      l.code = l.text == "assert"   ? T_ASSERT
               : l.text == "assume" ? T_ASSUME
               : l.text == "using"  ? T_USING
               : l.text == "prove"  ? T_PROVE
                                    : T_ATOM;
      if (l.code == T_ATOM) l.value = atom(l.text);
      return l;
    }
    if (c == '"') {
      // The atom runs to the next quote, with no escapes, and may span lines. With no closing
      // quote the branch is left and the quote itself is reported as illegal.
      const std::size_t close = text_.find('"', pos_ + 1);
      if (close != std::string::npos) {
        for (std::size_t i = pos_; i < close; ++i)
          if (text_[i] == '\n') ++line_;
        pos_ = close + 1;
        l.text = text_.substr(start, pos_ - start);
        l.code = T_ATOM;
        l.value = atom(l.text);
        return l;
      }
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
        ++pos_;
      l.text = text_.substr(start, pos_ - start);
      errno = 0;
      long v = std::strtol(l.text.c_str(), nullptr, 10);
      // NUMBER nodes are made from an int, so larger values are clamped: 2147483648 becomes
      // 2147483647. There is no lower clamp, as the text holds digits alone and can't be negative.
      if (v > INT_MAX) v = INT_MAX;
      l.code = T_NUMBER;
      l.value =
          NodeMgr_find_node(TesselEnv_nodes(env_), NUMBER, NODE_FROM_INT(static_cast<int>(v)), Nil);
      return l;
    }
    // Reached by characters that start no token, such as a lone "-" or "/". It doesn't return, so
    // the function needs no result here.
    illegal(std::string(1, c));
  }

private:
  // Gives NUL past the end, so the comment tests can look ahead without a length check.
  char peek(std::size_t k) const { return pos_ + k < text_.size() ? text_[pos_ + k] : '\0'; }
  // Goes through the string manager and NodeMgr_find_node, as the other name nodes do; none of
  // them is freed in this file.
  node_ptr atom(const std::string& s) {
    return NodeMgr_find_node(
        TesselEnv_nodes(env_), ATOM,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env_), s.c_str())),
        Nil);
  }
  // Up to and including the next "--/"; a warning at the end of the input.
  void skip_multiline() {
    // The last two characters read. They start at zero and shift by one each round, so "--/" is
    // recognised without looking back into the text.
    char before_last = 0, last = 0;
    for (;;) {
      // A NUL counts as the end of the input here: pos_ jumps to the end, whatever follows the NUL
      // is dropped and the next token is T_END. The open comment costs a warning, not a failure.
      if (pos_ >= text_.size() || text_[pos_] == '\0') {
        pos_ = text_.size();
        std::fprintf(stdout, "\n Warning: There is no terminator for multiline comment!\n");
        return;
      }
      const char c = text_[pos_++];
      if (c == '\n') ++line_;
      if (c == '/' && last == '-' && before_last == '-') return;
      before_last = last;
      last = c;
    }
  }
  // Leaves through the error manager and not through fail(), so no "line N: at token" message
  // follows; parse_text has to catch it.
  [[noreturn]] void illegal(const std::string& c) {
    StreamMgr_ptr streams = TesselEnv_streams(env_);
    StreamMgr_print_error(streams, "While parsing proof graph file: illegal character\n");
    StreamMgr_print_error(streams, "\t \"%s\"", c.c_str());
    ErrorMgr_tessel_exit(TesselEnv_errors(env_), 1);
  }

  TesselEnv_ptr env_;
  const std::string& text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// The grammar's parser; a syntax error leaves through fail().
class Parser {
public:
  // Members are initialised in the order they are declared: nm_ and scan_ read env_, and env_
  // reads pg_, so those declarations must not be swapped.
  Parser(ParsePGraph_ptr pg, const std::string& text)
      : pg_(pg), env_(pg->environment), nm_(TesselEnv_nodes(env_)), scan_(env_, text) {}
  // A statement cut short by a syntax error leaves its list of references here; finished ones have
  // passed theirs on to pg_.
  ~Parser() {
    for (node_ptr r : pending_refs_)
      free_refs(r);
  }

  // 0 success, 1 syntax error.
  int run() {
    // Loads the one token of lookahead every rule below relies on: look_ is the first token not
    // yet consumed. An empty text gives T_END at once and counts as success.
    advance();
    while (look_.code != T_END) {
      if (!statement()) return 1;
    }
    return 0;
  }

  int error_line = 0;
  std::string error_token;

private:
  void advance() { look_ = scan_.next(); }
  // Records the position and always returns false, so a rule can end with "return fail()". At the
  // end of the input the token's text is empty.
  bool fail() {
    error_line = scan_.line();
    error_token = look_.text;
    return false;
  }
  bool expect(int code) {
    if (look_.code != code) return fail();
    advance();
    return true;
  }
  // Builds the name from the left as it reads: "a.b[3]" becomes DOT(a, b) and then ARRAY(DOT(a,
  // b), 3). Indices must be plain numbers. out is written on success alone.
  bool name(node_ptr* out) {
    if (look_.code != T_ATOM) return fail();
    node_ptr n = look_.value;
    advance();
    for (;;) {
      if (look_.code == T_LBRACK) {
        advance();
        if (look_.code != T_NUMBER) return fail();
        node_ptr number = look_.value;
        advance();
        if (!expect(T_RBRACK)) return false;
        n = NodeMgr_find_node(nm_, ARRAY, n, number);
      } else if (look_.code == T_DOT) {
        advance();
        if (look_.code != T_ATOM) return fail();
        n = NodeMgr_find_node(nm_, DOT, n, look_.value);
        advance();
      } else {
        *out = n;
        return true;
      }
    }
  }
  bool reference(node_ptr* out) {
    // Parentheses mark a unit-delay reference, kept as a NEXT node around the name. That node is
    // made new for this reference, not looked up, so whoever holds the list must free it.
    if (look_.code == T_LPAREN) {
      advance();
      node_ptr n = Nil;
      if (!name(&n) || !expect(T_RPAREN)) return false;
      *out = NodeMgr_new_node(nm_, NEXT, n, Nil);
      return true;
    }
    return name(out);
  }
  // Reads one statement up to its semicolon and adds it to pg_ once it is complete. Nothing of a
  // broken statement gets in, but those read before it stay.
  bool statement() {
    const int kw = look_.code;
    if (kw == T_ASSERT || kw == T_ASSUME) {
      advance();
      node_ptr n = Nil;
      if (!name(&n) || !expect(T_SEMI)) return false;
      if (kw == T_ASSERT)
        parse_pgraph_add_assertion(pg_, n);
      else
        parse_pgraph_add_assumption(pg_, n);
      return true;
    }
    if (kw != T_USING) return fail();
    advance();
    // The list is registered before its first reference is read, so the destructor can reach it
    // from every early return.
    pending_refs_.push_back(Nil);
    // Refers to the vector's element itself, so each cons updates what the destructor would free.
    // It holds as long as nothing is pushed or popped meanwhile.
    node_ptr& refs = pending_refs_.back();
    for (;;) {
      node_ptr r = Nil;
      if (!reference(&r)) return false;
      // Cons puts the newest reference in front: "using a, b prove c;" yields the list b, a.
      refs = NodeMgr_cons(nm_, r, refs);
      if (look_.code != T_COMMA) break;
      advance();
    }
    node_ptr objective = Nil;
    if (!expect(T_PROVE) || !name(&objective) || !expect(T_SEMI)) return false;
    // The IMPLIES node has the references on the left and the objective on the right, and takes
    // over the list. The entry is popped without freeing, and after this call, since refs would
    // dangle if it went first.
    parse_pgraph_add_proving(pg_, NodeMgr_new_node(nm_, IMPLIES, refs, objective));
    pending_refs_.pop_back();
    return true;
  }
  // Frees the NEXT nodes while the list cells that lead to them still exist, then the cells. The
  // names inside are left alone.
  void free_refs(node_ptr refs) {
    for (node_ptr l = refs; l != Nil; l = cdr(l))
      if (node_get_type(car(l)) == NEXT) NodeMgr_free_node(nm_, car(l));
    free_list(nm_, refs);
  }

  ParsePGraph_ptr pg_;
  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  Scanner scan_;
  Lexeme look_;
  std::vector<node_ptr> pending_refs_; // the references of an unfinished statement
};

// The counterpart of free_refs for a finished statement. The list goes before the IMPLIES node,
// because car(p) has to be read from it.
void free_proving(NodeMgr_ptr nm, node_ptr p) {
  for (node_ptr l = car(p); l != Nil; l = cdr(l))
    if (node_get_type(car(l)) == NEXT) NodeMgr_free_node(nm, car(l));
  free_list(nm, car(p));
  NodeMgr_free_node(nm, p);
}

// Statements are added to whatever pg already holds, and those read before an error stay in it.
// Call ParsePGraph_reset first to reuse the object for another text.
bool parse_text(ParsePGraph_ptr pg, const std::string& text) {
  TesselEnv_ptr env = pg->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // Starts as a failure, so a parse abandoned halfway isn't taken for a good one.
  int result = 1;
  const int r = ErrorMgr_protect(errors, [&] {
    Parser parser(pg, text);
    result = parser.run();
    if (result == 0) return;
    if (parser.error_line != 0) StreamMgr_print_error(streams, "line %d: ", parser.error_line);
    StreamMgr_print_error(streams, "at token \"%s\": %s\n", parser.error_token.c_str(),
                          "syntax error");
    // In batch mode a syntax error ends in the error manager's exit; otherwise it comes back as
    // result 1 and the caller gets false.
    if (opt_batch(TesselEnv_options(env))) {
      StreamMgr_print_error(streams, "\n");
      ErrorMgr_print_io_atom_stack(errors);
      ErrorMgr_tessel_exit(errors, 1);
    }
  });
  // Taken when the protected block was left through the error manager, for example on an illegal
  // character, and not by its normal end.
  if (r != 0) {
    StreamMgr_print_error(streams, "\nParsing error while reading proof graph.\n");
    return false;
  }
  return result == 0;
}

} // namespace

ParsePGraph::~ParsePGraph() {
  clear();
}

// Just the provings own nodes made for this parse. The names in the other two queues are shared
// ones, so dropping the pointers is enough.
void ParsePGraph::clear() {
  NodeMgr_ptr nm = TesselEnv_nodes(environment);
  for (node_ptr p : provings)
    free_proving(nm, p);
  provings.clear();
  assertions.clear();
  assumptions.clear();
}

ParsePGraph_ptr ParsePGraph_create(TesselEnv_ptr env) {
  return new ParsePGraph(env);
}
void ParsePGraph_destroy(ParsePGraph_ptr pg) {
  delete pg;
}
void ParsePGraph_reset(ParsePGraph_ptr pg) {
  pg->clear();
}
const std::deque<node_ptr>& ParsePGraph_get_assertions(const ParsePGraph* pg) {
  return pg->assertions;
}
const std::deque<node_ptr>& ParsePGraph_get_assumptions(const ParsePGraph* pg) {
  return pg->assumptions;
}
const std::deque<node_ptr>& ParsePGraph_get_proving(const ParsePGraph* pg) {
  return pg->provings;
}
// The three add functions push at the front, so the queues run from the last statement to the
// first: "assert a; assert b;" is held as b, a. The resolution walks them in that order, which
// also decides which of several errors is reported.
void parse_pgraph_add_assertion(ParsePGraph_ptr pg, node_ptr name) {
  pg->assertions.push_front(name);
}
void parse_pgraph_add_assumption(ParsePGraph_ptr pg, node_ptr name) {
  pg->assumptions.push_front(name);
}
void parse_pgraph_add_proving(ParsePGraph_ptr pg, node_ptr proving) {
  pg->provings.push_front(proving);
}

bool ParsePGraph_parse_from_file(ParsePGraph_ptr pg, FILE* file) {
  TesselEnv_ptr env = pg->environment;
  // A null file means the environment's input stream. The stream is read to its end and isn't
  // closed here, whichever it is.
  if (file == nullptr) file = StreamMgr_get_input_stream(TesselEnv_streams(env));
  std::string text;
  try {
    char buf[16384];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0)
      text.append(buf, n);
  } catch (const std::bad_alloc&) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "out of dynamic memory while reading the proof graph\n");
    return false;
  }
  return parse_text(pg, text);
}

// A null text is read as an empty one, which parses successfully and adds no statement.
bool ParsePGraph_parse_from_string(ParsePGraph_ptr pg, const char* text) {
  return parse_text(pg, std::string(text == nullptr ? "" : text));
}

// ---- Resolution --------------------------------------------------------------

namespace {

// Looks at the formula's top operator alone, after taking off one CONTEXT wrapper: "G p" passes,
// "F p" and "p & G q" do not. An invariant passes by its type, without a look at its formula.
bool is_g_or_invariant(Prop_ptr p) {
  if (Prop_get_type(p) == Prop_Invar) return true;
  if (Prop_get_type(p) != Prop_Ltl) return false;
  node_ptr f = Prop_get_expr_core(p);
  if (f != Nil && node_get_type(f) == CONTEXT) f = cdr(f);
  return f != Nil && node_get_type(f) == OP_GLOBAL;
}

} // namespace

// Assertions come first because they create the nodes; the assumption flags and the arcs need
// nodes that exist. The parse is just read, so it stays with the caller, who also gets the new
// graph to destroy. Any error prints its reason, destroys the partial graph and returns null.
ProofGraph_ptr ParsePGraph2ProofGraph(TesselEnv_ptr env, ParsePGraph_ptr pg) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  ProofGraph_ptr g = ProofGraph_create();
  auto norm = [&](node_ptr n) { return CompileFlatten_concat_contexts(env, Nil, n); };
  auto fail = [&]() -> ProofGraph_ptr {
    ProofGraph_destroy(g);
    return nullptr;
  };
  // The lookup gives a negative index for an unknown name, turned into null here for the caller to
  // test.
  auto prop_of = [&](node_ptr name) -> Prop_ptr {
    const int i = PropDbAccessor_get_prop_name_index(dba, name);
    return i < 0 ? nullptr : PropDbAccessor_get_prop_at_index(dba, i);
  };

  for (node_ptr a : pg->assertions) {
    node_ptr id = norm(a);
    Prop_ptr p = prop_of(id);
    if (p == nullptr) {
      StreamMgr_nprint_error(
          streams, wff, "No property named \"%N\" has been declared in the SMV input file\n", id);
      return fail();
    }
    // Only LTL and invariant properties can be nodes of the graph.
    if (Prop_get_type(p) != Prop_Ltl && Prop_get_type(p) != Prop_Invar) {
      StreamMgr_nprint_error(streams, wff, "Property named \"%N\" is of type %s\n", id,
                             Prop_get_type_as_string(p));
      StreamMgr_print_error(streams, "Expected only reference to %s or %s\n", "LTL", "Invar");
      return fail();
    }
    if (!ProofGraph_add_assert(g, id)) {
      StreamMgr_print_error(streams, "Failing to add assertion into the proof graph.\n");
      StreamMgr_nprint_error(streams, wff, "The proof node \"%N\" is already in the proof graph\n",
                             id);
      return fail();
    }
  }
  for (node_ptr a : pg->assumptions) {
    node_ptr id = norm(a);
    if (!ProofGraph_set_assume(g, id)) {
      StreamMgr_nprint_error(streams, wff,
                             "Failing to set assumption flag to the proof node \"%N\"\n", id);
      StreamMgr_nprint_error(streams, wff, "Proof node \"%N\" does not exist.\n", id);
      return fail();
    }
  }
  for (node_ptr proving : pg->provings) {
    // The objective is the right side of the IMPLIES node and its references are the left, as
    // statement() built them.
    node_ptr objective = norm(cdr(proving));
    if (!ProofGraph_is_valid_id(g, objective)) {
      StreamMgr_nprint_error(streams, wff, "The proof objective \"%N\" does not exists.\n",
                             objective);
      return fail();
    }
    for (node_ptr l = car(proving); l != Nil; l = cdr(l)) {
      node_ptr ref = car(l);
      const bool unit = node_get_type(ref) == NEXT;
      // Takes the NEXT wrapper off before normalising, so "p" and "(p)" name the same node and
      // differ in the kind of arc alone.
      node_ptr id = norm(unit ? car(ref) : ref);
      if (!ProofGraph_is_valid_id(g, id)) {
        StreamMgr_nprint_error(
            streams, wff, "The assumption \"%N\" for proof objective \"%N\" does not exists.\n", id,
            objective);
        return fail();
      }
      // prop_of can't give null at this point: both ids are nodes of g, and each node was added
      // after its property had been found.
      if (unit && !(is_g_or_invariant(prop_of(objective)) && is_g_or_invariant(prop_of(id)))) {
        StreamMgr_print_error(streams,
                              "The form \"using (p) prove q;\" can only be used if both p and q\n");
        StreamMgr_print_error(streams,
                              "are either invariants or the top level temporal operator is "
                              "\"G\"\n");
        StreamMgr_nprint_error(streams, wff, "p = %N\nq = %N\n", id, objective);
        return fail();
      }
      // The last argument is true for a zero-delay arc. A pair can't have both kinds: with "using
      // p prove q; using (p) prove q;" the later statement is resolved first, so the unit-delay
      // arc goes in and the zero-delay one is refused.
      if (!ProofGraph_add_arc(g, objective, id, !unit)) {
        StreamMgr_nprint_error(streams, wff,
                               "Failing to add %s delay proof arc from node \"%N\" to node "
                               "\"%N\"\n",
                               unit ? "unit" : "zero", objective, id);
        StreamMgr_print_error(streams, "Arc has been already declated as a %s delay one.\n",
                              unit ? "zero" : "unit");
        return fail();
      }
    }
  }
  return g;
}

ProofGraphReading::ProofGraphReading(TesselEnv_ptr env) : env_(env), pg_(ParsePGraph_create(env)) {}

// Owns both the graph and the parse; a pointer got from build() is invalid once this has run.
ProofGraphReading::~ProofGraphReading() {
  if (graph_ != nullptr) ProofGraph_destroy(graph_);
  ParsePGraph_destroy(pg_);
}

bool ProofGraphReading::parse(FILE* file) {
  return ParsePGraph_parse_from_file(pg_, file);
}

ProofGraph_ptr ProofGraphReading::build() {
  // The graph is made on the first successful call and the same one is returned afterwards. After
  // a failure graph_ is still null, so another call resolves again and repeats the messages.
  if (graph_ == nullptr) graph_ = ParsePGraph2ProofGraph(env_, pg_);
  return graph_;
}
