// The uDraw term printer and the flat uDraw writers. The printer walks an
// expression with an explicit stack of actions (draw a node, write a text,
// record a node as drawn), so deep expressions draw without recursion; the
// writers lay out the model's terms over it, sharing repeated
// sub-expressions through introduced defines.
#include "tessel/core/compile/compileWriteUdg.h"

#include "libs/dd/util/util.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileDag.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/compileWrite_private.h"
#include "tessel/core/compile/compileWriteUdg_private.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/utils.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Key of the visited record kept by the environment. UdgPrinter, variable(), definition() and
// constraint() all look it up under this one name, so a node drawn by one of them is known to the
// others.
constexpr const char* VISITED_KEY = "compile_udg_visited";

// Stops inside the quoted EDGECOLOR value: whoever uses it must append a colour and then the
// characters that close the quote, the attribute and the attribute list, as op() and open_edge()
// do.
const char* const EDGE_HEAD = "e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),"
                              "                     a(\"HEAD\",\"farrow\"),a(\"_DIR\",\"inverse\"),"
                              "                     a(\"EDGECOLOR\",\"";
// A complete edge attribute list with no colour and its trailing comma, so the target node must be
// written straight after it.
const char* const PLAIN_EDGE =
    "e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),"
    "                   a(\"HEAD\",\"farrow\"),a(\"_DIR\",\"inverse\")],";
// Closes, in this order, the edge, the edge list, the n( term and the l( term. It fits only after
// the target of a node's last edge.
const char* const CLOSE_NODE = ")]))";

// A text as it stands inside a quoted term string.
std::string escaped(const std::string& text) {
  // Quotes and backslashes gain a backslash and a line break becomes the two characters \n, so a
  // label such as a"b is stored as a\"b and cannot end the quoted string early.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The node's address printed as text. Definitions with l(...) and references with r(...) match
// only because both take their name from here; the text is meaningful within one run only.
std::string identity(node_ptr e) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%p", static_cast<void*>(e));
  return buf;
}

// One pending step of the drawing. Mark is a step of its own so that an operator is recorded after
// its operands and closing text have gone out, not when its visit begins.
struct Action {
  enum Kind { Draw, Text, Mark } kind;
  node_ptr e = Nil;
  // False leaves the edge list of a leaf or constant open, for a caller that writes the edge and
  // the closing text itself.
  bool closed = true;
  // True lets the node carry its identity and be replaced by a reference when it was drawn before;
  // false asks for a copy with the empty identity.
  bool share = true;
  std::string text; // Text: the text; Draw: the edge colour
};

// Holds only the stack of pending actions. The visited record belongs to the environment and
// outlives the printer, so successive printers on the same environment continue each other's
// sharing.
class UdgPrinter {
public:
  UdgPrinter(TesselEnv_ptr env, FILE* out)
      : env_(env), out_(out), visited_(TesselEnv_get_handled_hash_ptr(env, VISITED_KEY)) {}

  // Drains the stack that the first draw() starts. For a & b, the visit of the AND node queues the
  // opening text with the first edge, a, the text between the edges, b, the closing text and the
  // mark, and the loop then works through them in that order.
  void run(node_ptr e, bool closed, bool share, const char* colour) {
    draw(e, closed, share, colour);
    while (!todo_.empty()) {
      // The action is moved out before the pop because visit() pushes onto the same vector, which
      // may reallocate. The local copy also keeps a.text alive while visit() uses it as the
      // colour.
      Action a = std::move(todo_.back());
      todo_.pop_back();
      switch (a.kind) {
      case Action::Text:
        std::fputs(a.text.c_str(), out_);
        break;
      case Action::Mark:
        insert_assoc(visited_, a.e, reinterpret_cast<node_ptr>(1));
        break;
      case Action::Draw:
        visit(a.e, a.closed, a.share, a.text);
        break;
      }
    }
  }

private:
  // Nil is the answer for an absent key, so the value stored by mark() has to be something other
  // than Nil; 1 serves as that flag and is never followed as a node.
  bool visited(node_ptr e) const { return find_assoc(visited_, e) != Nil; }
  void mark(node_ptr e) { insert_assoc(visited_, e, reinterpret_cast<node_ptr>(1)); }
  void write(const std::string& s) { std::fputs(s.c_str(), out_); }

  // Actions run last-pushed first: draw() keeps a list of actions for the
  // node being visited and pushes it in reverse at the end of the visit.
  void draw(node_ptr e, bool closed, bool share, const std::string& colour) {
    todo_.push_back({Action::Draw, e, closed, share, colour});
  }
  void push(std::vector<Action>& seq) {
    // Pushing from the back makes the first element the next to run: A, B, C goes in as C, B, A
    // and comes out as A, B, C. The elements are moved, so seq is spent afterwards.
    for (auto it = seq.rbegin(); it != seq.rend(); ++it)
      todo_.push_back(std::move(*it));
  }
  static Action text(std::string s) { return {Action::Text, Nil, true, true, std::move(s)}; }
  static Action sub(node_ptr e, bool closed, bool share, std::string colour) {
    return {Action::Draw, e, closed, share, std::move(colour)};
  }

  std::string printed(node_ptr e) {
    // The printer hands back an allocated string that is copied and then released here; a null
    // result becomes an empty text.
    char* s = sprint_node(TesselEnv_wff_printer(env_), e);
    std::string r = s != nullptr ? s : "";
    FREE(s);
    return r;
  }

  std::string head(node_ptr e, bool with_id, const std::string& colour, const std::string& label,
                   bool rhombus) {
    // Writes up to the end of the attribute list and leaves both n( and l( open. The caller
    // continues with an empty edge list that closes the node, or with the start of an edge list.
    // The label is escaped here, so callers pass it raw.
    std::string s = "l(\"" + (with_id ? identity(e) : std::string()) +
                    "\",n(\"node\",[a(\"COLOR\",\"" + colour + "\"), a(\"OBJECT\",\"" +
                    escaped(label) + "\")";
    if (rhombus) s += ", a(\"_GO\",\"rhombus\")";
    return s + "]";
  }

  // A leaf: a reference when shared and drawn before, else recorded and
  // drawn (with its identity when shared).
  void leaf(node_ptr key, const std::string& label, const std::string& colour, bool closed,
            bool share, bool rhombus = false) {
    // A reference has no edge list, so closed plays no part in this branch. A caller that means to
    // add an edge must therefore pass share as false for a key that was already drawn, as
    // definition() does.
    if (share && visited(key)) {
      write("r(\"" + identity(key) + "\")");
      return;
    }
    mark(key);
    write(head(key, share, colour, label, rhombus) + (closed ? ",[]))" : ",["));
  }

  // A constant leaf, always with the empty identity.
  void constant(node_ptr e, const std::string& label, bool closed) {
    // The visited record is not consulted: a constant is drawn in full at each use, so small
    // values do not gather edges from all over the graph.
    mark(e);
    write(head(e, false, "#00ff00", label, true) + (closed ? ",[]))" : ",["));
  }

  // An operator node with one edge per operand and the edges' colours.
  void op(node_ptr e, const std::string& label, const std::vector<node_ptr>& operands,
          const std::vector<std::string>& edge_colours, const std::string& operand_colour,
          bool share) {
    // edge_colours runs parallel to operands and needs an entry for each of them. operand_colour
    // is separate: it is handed down to the operands' own edges and does not colour the edges
    // drawn here.
    if (visited(e) && share) {
      write("r(\"" + identity(e) + "\")");
      return;
    }
    const bool again = visited(e);
    std::vector<Action> seq;
    std::string s = "l(\"" + (share ? identity(e) : std::string()) +
                    "\",n(\"node\",[a(\"COLOR\",\"\"), a(\"OBJECT\",\"" + escaped(label) + "\")],[";
    for (std::size_t k = 0; k < operands.size(); ++k) {
      const std::string& c = edge_colours[k].empty() ? std::string("#000000") : edge_colours[k];
      // Each text closes the previous edge, if there is one, and opens the next. With two operands
      // the first text is the node's head plus edge one, and the second starts with ")," to end
      // edge one before edge two begins.
      s += (k == 0 ? std::string() : std::string("),")) + EDGE_HEAD + c + "\")],";
      seq.push_back(text(s));
      s.clear();
      // Operands are drawn closed, and they may be shared only when this node itself is; a copy
      // asked for without sharing passes that request down.
      seq.push_back(sub(operands[k], true, share && !again, operand_colour));
    }
    seq.push_back(text(operands.empty() ? "]))" : CLOSE_NODE));
    // Queued last, so the node enters the visited record once its whole text has been written.
    seq.push_back({Action::Mark, e, true, true, {}});
    push(seq);
  }

  void op_same(node_ptr e, const std::string& label, const std::vector<node_ptr>& operands,
               const std::string& colour, bool share) {
    // The same colour goes to this node's edges and down to its operands, so a colour given at the
    // root tints the operators below it until a form such as case sets its own.
    op(e, label, operands, std::vector<std::string>(operands.size(), colour), colour, share);
  }

  // An open node with the empty identity, the plain (or coloured) edge and
  // the target drawn closed and shared.
  void open_edge(node_ptr from, const std::string& label, const std::string& colour,
                 node_ptr target, const std::string* edge_colour) {
    // Recorded at once, before the target is drawn. A null edge_colour selects the edge without a
    // colour attribute, while an empty one selects black; the target starts with no colour of its
    // own.
    mark(from);
    std::vector<Action> seq;
    seq.push_back(
        text(head(from, false, colour, label, false) + ",[" +
             (edge_colour == nullptr
                  ? std::string(PLAIN_EDGE)
                  : std::string(EDGE_HEAD) +
                        (edge_colour->empty() ? std::string("#000000") : *edge_colour) + "\")],")));
    seq.push_back(sub(target, true, true, ""));
    seq.push_back(text(CLOSE_NODE));
    push(seq);
  }

  // Labels of the node types whose single operand is in car. Null means the type is not in this
  // table, and visit() goes on to the next one.
  static const char* unary_label(int t) {
    switch (t) {
    case NOT:
      return "not";
    case EX:
      return "EX";
    case AX:
      return "AX";
    case EF:
      return "EF";
    case AF:
      return "AF";
    case EG:
      return "EG";
    case AG:
      return "AG";
    case OP_NEXT:
      return "X";
    case OP_GLOBAL:
      return "G";
    case OP_FUTURE:
      return "F";
    case OP_PREC:
      return "Y";
    case OP_NOTPRECNOT:
      return "Z";
    case OP_HISTORICAL:
      return "H";
    case OP_ONCE:
      return "O";
    case UMINUS:
      return "-";
    case CAST_BOOL:
      return "bool";
    case CAST_WORD1:
      return "word1";
    case CAST_SIGNED:
      return "signed";
    case CAST_UNSIGNED:
      return "unsigned";
    case FLOOR:
      return "floor";
    case WSIZEOF:
      return "sizeof";
    case CAST_TOINT:
      return "toint";
    case CONSTANTS:
      return "CONSTANTS";
    default:
      return nullptr;
    }
  }

  // Labels of the node types drawn with car and cdr as their two operands. A type listed here is
  // handled before the switch in visit() is reached, so giving it a case there has no effect
  // unless it is taken out of this table.
  static const char* binary_label(int t) {
    switch (t) {
    case ARRAY:
      return "[]";
    case TWODOTS:
      return "..";
    case COLON:
      return ":";
    case OR:
      return "|";
    case XOR:
      return "xor";
    case XNOR:
      return "xnor";
    case AND:
      return "&";
    case SINCE:
      return "S";
    case UNTIL:
      return "U";
    case TRIGGERED:
      return "T";
    case RELEASES:
      return "V";
    case EBF:
      return "EBF";
    case EBG:
      return "EBG";
    case ABF:
      return "ABF";
    case ABG:
      return "ABG";
    case NOTEQUAL:
      return "!=";
    case LT:
      return "<";
    case GT:
      return ">";
    case LE:
      return "<=";
    case GE:
      return ">=";
    case UNION:
      return "union";
    case SETIN:
      return "in";
    case MOD:
      return "mod";
    case TIMES:
      return "*";
    case DIVIDE:
      return "/";
    case LSHIFT:
      return "<<";
    case RSHIFT:
      return ">>";
    case LROTATE:
      return "<<<";
    case RROTATE:
      return ">>>";
    case EU:
      return "EU";
    case AU:
      return "AU";
    case EBU:
      return "EBU";
    case ABU:
      return "ABU";
    case MINU:
      return "MIN";
    case MAXU:
      return "MAX";
    case WAREAD:
      return "READ";
    case UWCONST:
      return "uwconst";
    case SWCONST:
      return "swconst";
    case WRESIZE:
      return "resize";
    default:
      return nullptr;
    }
  }

  void visit(node_ptr e, bool closed, bool share, const std::string& colour) {
    if (e == Nil) return;
    // This all-ones pointer is a marker and not a node, so it has to be caught before
    // node_get_type() reads through it.
    if (e == reinterpret_cast<node_ptr>(~std::uintptr_t{0})) {
      leaf(e, "*no value*", "", closed, share);
      return;
    }
    const int t = node_get_type(e);
    if (const char* l = unary_label(t)) {
      op_same(e, l, {car(e)}, colour, share);
      return;
    }
    if (const char* l = binary_label(t)) {
      op_same(e, l, {car(e), cdr(e)}, colour, share);
      return;
    }
    switch (t) {
    case ATOM:
      constant(e, printed(e), closed);
      return;
    case NUMBER:
      constant(e, std::to_string(node_get_int(e)), closed);
      return;
    case FALSEEXP:
      constant(e, "F", closed);
      return;
    case TRUEEXP:
      constant(e, "T", closed);
      return;
    // Word constants keep their value behind car as a WordNumber and are printed in the word
    // format chosen by the options. Unlike other green constants they go through leaf(), so a
    // repeated word can become a reference.
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      leaf(e,
           WordNumber_to_based_string(reinterpret_cast<WordNumber_ptr>(car(e)),
                                      get_output_word_format(OptsHandler_get_instance(env_)),
                                      t == NUMBER_SIGNED_WORD),
           "#00ff00", closed, share, true);
      return;
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      leaf(e, printed(e), "", closed, share);
      return;
    case DOT:
    case BIT:
      leaf(e, printed(e), "#ffff00", closed, share);
      return;
    case NEXT:
      leaf(e, printed(e), "#00ffff", closed, share);
      return;
    case SMALLINIT:
      leaf(e, printed(e), "#ff8000", closed, share);
      return;
    case SELF:
      leaf(e, "self", "", closed, share);
      return;
    case BOOLEAN:
      leaf(e, "boolean", "", closed, share);
      return;
    case TIME:
      leaf(e, "time", "", closed, share);
      return;
    case UNSIGNED_WORD:
    case SIGNED_WORD:
      leaf(e, printed(e), "", closed, share);
      return;
    case PLUS:
    case MINUS:
      // With no second operand the sign is drawn over one edge, so a one-sided MINUS looks the
      // same as UMINUS.
      if (cdr(e) == Nil)
        op_same(e, t == PLUS ? "+" : "-", {car(e)}, colour, share);
      else
        op_same(e, t == PLUS ? "+" : "-", {car(e), cdr(e)}, colour, share);
      return;
    case IFF:
    case CONCATENATION:
      op_same(e, t == IFF ? "<->" : "::", {car(e), cdr(e)}, colour, true);
      return;
    // A list links its cells through cdr: a, b, c gives a "," over a and a second ",", which holds
    // b and a third "," with the single operand c. For CONTEXT the two parts are swapped, so the
    // name in cdr comes first and the context in car second.
    case CONS:
    case CONTEXT:
      // A list or a name in its context: an operator over the parts present.
      if (t == CONTEXT ? car(e) == Nil : cdr(e) == Nil)
        op_same(e, t == CONS ? "," : "IN", {t == CONS ? car(e) : cdr(e)}, colour, share);
      else if (t == CONS)
        op_same(e, ",", {car(e), cdr(e)}, colour, share);
      else
        op_same(e, "IN", {cdr(e), car(e)}, colour, share);
      return;
    // Three operands are packed in two pairs: the first in car, the other two in the car and cdr
    // of the second pair.
    case WAWRITE:
      op_same(e, "WRITE", {car(e), car(cdr(e)), cdr(cdr(e))}, colour, share);
      return;
    // Looks for a next or initial value on either side, left side first. So x = next(y) is drawn
    // as next(y) with an edge to x, and next(x) = next(y) starts from next(x). Any other equation
    // is a plain operator node.
    case EQUAL: {
      node_ptr side = Nil;
      node_ptr other = Nil;
      for (auto [s, o] : {std::pair{car(e), cdr(e)}, std::pair{cdr(e), car(e)}}) {
        if (s != Nil && (node_get_type(s) == NEXT || node_get_type(s) == SMALLINIT)) {
          side = s;
          other = o;
          break;
        }
      }
      if (side == Nil) {
        op_same(e, "=", {car(e), cdr(e)}, colour, share);
        return;
      }
      // The next or initial value as a node of its own (never shared) with
      // the edge to the value it takes, also when that value was drawn.
      const std::string c = node_get_type(side) == NEXT ? "#00ffff" : "#ff8000";
      // The incoming colour is used for this one edge only and is not handed down to the value.
      open_edge(side, printed(side), c, other, &colour);
      return;
    }
    // The edge to the premise is black and the one to the conclusion red, whatever colour came in;
    // the incoming colour is still passed to the operands.
    case IMPLIES:
      op(e, "->", {car(e), cdr(e)}, {"", "#ff0000"}, colour, true);
      return;
    case IFTHENELSE:
    case CASE: {
      const char* l = t == CASE ? "case" : "ite";
      // car(e) pairs a condition with its value and cdr(e) is what holds when the condition fails,
      // often the next case node, so a chain of arms becomes a chain of nodes.
      node_ptr arm = car(e);
      if (arm == Nil) {
        op(e, l, {Nil}, {colour}, colour, share);
        return;
      }
      // When nothing but FAILURE follows, the last arm is drawn as its value alone, with a red
      // edge and no condition. This also keeps FAILURE from being visited, which would end in the
      // error below.
      if (cdr(e) != Nil && node_get_type(cdr(e)) == FAILURE) {
        op(e, l, {cdr(arm)}, {"#ff0000"}, "#000000", share);
        return;
      }
      // Blue leads to the condition, red to the value taken and black to the rest. The operands
      // restart from black, so a colour from above does not blur this code.
      op(e, l, {car(arm), cdr(arm), cdr(e)}, {"#0000ff", "#ff0000", "#000000"}, "#000000", share);
      return;
    }
    // The bounds become part of the label and only the word is an operand: bits 7 to 0 of w are
    // drawn as a node [7:0] with one edge to w.
    case BIT_SELECTION:
      op_same(e, "[" + printed(car(cdr(e))) + ":" + printed(cdr(cdr(e))) + "]", {car(e)}, colour,
              share);
      return;
    case EXTEND:
      op_same(e, "extend_" + printed(cdr(e)), {car(e)}, colour, share);
      return;
    case EQDEF:
      // The name as a node of its own with the edge to the body, also when
      // the name was drawn where it is used.
      open_edge(car(e), printed(car(e)), "#ffff00", cdr(e), nullptr);
      return;
    // The type wrapper has no node of its own; the inner node takes its place and is drawn closed
    // and shared.
    case ARRAY_TYPE:
      draw(car(e), true, true, "");
      return;
    case ARRAY_DEF:
      op_same(e, "[ ]", list_items(car(e)), colour, share);
      return;
    case VAR:
    case IVAR:
      return;
    // FAILURE is expected only behind the last arm of a case, where the branch above consumes it,
    // so a visit here means the expression was not well formed.
    case ATTIME:
    case FAILURE:
      error_unreachable_code();
    default: {
      // Expressions the model may hold but the drawing has no form for
      // (function applications, constant arrays, ...): the user's model,
      // refused at its line.
      ParserLineScope line(node_get_lineno(e));
      ErrorMgr_rpterr_node(TesselEnv_errors(env_), e, "cannot draw in uDraw format: ");
    }
    }
  }

  static std::vector<node_ptr> list_items(node_ptr l) {
    std::vector<node_ptr> items;
    // Walks the cells through cdr until Nil and keeps their order; a Nil list gives an empty
    // vector.
    for (; l != Nil; l = cdr(l))
      items.push_back(car(l));
    return items;
  }

  TesselEnv_ptr env_;
  FILE* out_;
  // Borrowed from the environment; it is cleared by compile_write_udg_reset_visited() and not by
  // the printer.
  hash_ptr visited_;
  // A stack whose last element runs next; it is empty again when run() returns.
  std::vector<Action> todo_;
};

} // namespace

int compile_write_udg_print_node(TesselEnv_ptr env, FILE* out, node_ptr expr, bool closed,
                                 bool share, const char* edge_color) {
  // A new printer for each call, yet sharing carries over from earlier calls through the
  // environment's record. A null colour is replaced because run() builds a string from it.
  UdgPrinter(env, out).run(expr, closed, share, edge_color != nullptr ? edge_color : "");
  return 0;
}

void compile_write_udg_reset_visited(TesselEnv_ptr env) {
  // Needed before a new drawing starts: a mark left from an earlier one would produce a reference
  // to a node that the new output does not contain.
  clear_assoc(TesselEnv_get_handled_hash_ptr(env, VISITED_KEY));
}

// ---- The model writers ---------------------------------------------------

node_ptr Compile_make_dag_info_udg(TesselEnv_ptr env, node_ptr expr, hash_ptr occurrences) {
  // Counting and conversion both forward to the shared-temporal variants. They work on the same
  // occurrences table, so change the two forwards together.
  return Compile_make_dag_info_shared_temporal(env, expr, occurrences);
}

node_ptr Compile_convert_to_dag_udg(TesselEnv_ptr env, SymbTable_ptr st, node_ptr expr,
                                    hash_ptr occurrences, hash_ptr defines) {
  return Compile_convert_to_dag_shared_temporal(env, st, expr, occurrences, defines);
}

void Compile_print_array_define_udg(TesselEnv_ptr env, FILE* out, node_ptr body) {
  Compile_print_array_define(env, out, body);
}

CompileUdgWriter::CompileUdgWriter(TesselEnv_ptr env, FILE* out, SymbTable_ptr st, bool share)
    : env_(env), out_(out), st_(st) {
  // Each writer starts a drawing of its own, so what an earlier one drew must not be referred to.
  compile_write_udg_reset_visited(env);
  // The two tables are created together, and null tables are how count(), prepare() and
  // introduced() know that no defines are to be introduced.
  if (share) {
    occurrences_ = new_assoc();
    defines_ = new_assoc();
  }
}

CompileUdgWriter::~CompileUdgWriter() {
  if (occurrences_ != nullptr) {
    // The stored information is released first, while both tables can still be read, and the
    // tables themselves after it.
    Compile_destroy_dag_info(env_, occurrences_, defines_);
    free_assoc(occurrences_);
    free_assoc(defines_);
  }
}

void CompileUdgWriter::count_model(FlatHierarchy_ptr fh) {
  // Has to run before the first term is written, because prepare() relies on the counts of the
  // whole model when it decides what to share. Without the table there is nothing to count.
  if (occurrences_ == nullptr) return;
  for (node_ptr e : {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh),
                     FlatHierarchy_get_trans(fh), FlatHierarchy_get_urgent(fh),
                     FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)})
    count(e);
  NodeMgr_ptr nodes = TesselEnv_nodes(env_);
  Set_t vars = FlatHierarchy_get_vars(fh);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    // A variable can have three assignments, found under the variable itself, its SMALLINIT node
    // and its NEXT node. Missing ones come back as Nil, which count() ignores.
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    count(FlatHierarchy_lookup_assign(fh, v));
    count(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, SMALLINIT, v, Nil)));
    count(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, NEXT, v, Nil)));
  }
  SymbTableIter iter;
  for (SymbTable_gen_iter(st_, &iter, STT_DEFINE); !SymbTable_iter_is_end(st_, &iter);
       SymbTable_iter_next(st_, &iter)) {
    node_ptr d = SymbTable_iter_get_symbol(st_, &iter);
    // The body is flattened by the same call that defines() uses, so the counts are made on the
    // expressions that are drawn later.
    count(compile_write_flatten_define(env_, st_, SymbTable_get_define_body(st_, d),
                                       SymbTable_get_define_context(st_, d)));
  }
  count(Compile_FlattenSexp(st_, FlatHierarchy_get_invarspec(fh), Nil));
}

void CompileUdgWriter::begin() {
  std::fputs("[", out_);
}
void CompileUdgWriter::end() {
  std::fputs("]\n", out_);
}
void CompileUdgWriter::newline() {
  std::fputs("\n", out_);
}

void CompileUdgWriter::variables(const array_t* layer_names) {
  // Goes through all layers once per kind: input variables of every layer come first, then state
  // variables, then frozen ones.
  for (unsigned kind : {STT_INPUT_VAR, STT_STATE_VAR, STT_FROZEN_VAR}) {
    for (int i = 0; i < array_n(layer_names); ++i) {
      SymbLayer_ptr layer = layer_at(layer_names, i);
      if (layer == nullptr) continue;
      const int n = kind == STT_INPUT_VAR   ? SymbLayer_get_input_vars_num(layer)
                    : kind == STT_STATE_VAR ? SymbLayer_get_state_vars_num(layer)
                                            : SymbLayer_get_frozen_vars_num(layer);
      // Skips the line break too, so a layer without variables of this kind leaves no blank line.
      if (n == 0) continue;
      SymbLayerIter iter;
      SYMB_LAYER_FOREACH(layer, iter, kind) {
        variable(SymbLayer_iter_get_symbol(layer, &iter));
      }
      newline();
    }
  }
}

void CompileUdgWriter::variable(node_ptr v) {
  hash_ptr visited = TesselEnv_get_handled_hash_ptr(env_, VISITED_KEY);
  // Tested before separate(), so a variable met a second time leaves no stray comma behind.
  if (find_assoc(visited, v) != Nil) return;
  // The node is written here and not by UdgPrinter, because it also carries the type as INFO. It
  // must therefore be recorded by hand, so that later uses become references to this identity.
  insert_assoc(visited, v, reinterpret_cast<node_ptr>(1));
  char* type = SymbType_sprint(SymbTable_get_var_type(st_, v), TesselEnv_wff_printer(env_));
  const std::string type_text = type != nullptr ? type : "";
  FREE(type);
  separate();
  std::fprintf(out_,
               "l(\"%s\",n(\"node\",[a(\"COLOR\",\"#ffff00\"), a(\"INFO\",\"%s\"), "
               "a(\"OBJECT\",\"%s\")],[]))",
               identity(v).c_str(), escaped(type_text).c_str(), escaped(printed(v)).c_str());
}

void CompileUdgWriter::defines(const array_t* layer_names) {
  StreamMgr_ptr streams = TesselEnv_streams(env_);
  for (int i = 0; i < array_n(layer_names); ++i) {
    SymbLayer_ptr layer = layer_at(layer_names, i);
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(layer, iter, STT_DEFINE) {
      node_ptr d = SymbLayer_iter_get_symbol(layer, &iter);
      node_ptr root = d;
      // Strips the indices, so the element a[1][2] leads to a. Elements of an array define are
      // passed over here because the second loop draws the array as a whole.
      while (node_get_type(root) == ARRAY)
        root = car(root);
      if (root != d && SymbTable_is_symbol_array_define(st_, root)) continue;
      // Flattened also with no context, so that the body's names are the
      // variables drawn above.
      node_ptr body = compile_write_flatten_define(env_, st_, SymbTable_get_define_body(st_, d),
                                                   SymbTable_get_define_context(st_, d));
      if (body == Nil) {
        StreamMgr_print_error(streams, "compile_write_udg_flat_define: Flattening failed\n");
        continue;
      }
      definition(d, prepare(body));
    }
    SYMB_LAYER_FOREACH(layer, iter, STT_ARRAY_DEFINE) {
      node_ptr m = SymbLayer_iter_get_symbol(layer, &iter);
      // Only the array's own name is drawn; indexed entries are already part of its body.
      if (node_get_type(m) == ARRAY) continue;
      node_ptr body = flattened_array_body(SymbTable_get_array_define_body(st_, m),
                                           SymbTable_get_array_define_context(st_, m));
      if (body == Nil) {
        StreamMgr_print_error(streams, "compile_write_udg_flat_define: Flattening failed\n");
        continue;
      }
      // The elements were prepared one by one in flattened_array_body(), so the body is not
      // prepared again.
      definition(m, body);
    }
    newline();
  }
  if (!opt_backward_comp(OptsHandler_get_instance(env_))) newline();
}

void CompileUdgWriter::assignments(FlatHierarchy_ptr fh, const array_t* layer_names) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env_);
  for (int i = 0; i < array_n(layer_names); ++i) {
    SymbLayer_ptr layer = layer_at(layer_names, i);
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(layer, iter, STT_VAR) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
      // Next-state assignments are filed under the NEXT node, and the node manager returns the
      // node that serves as that key.
      node_ptr next_v = NodeMgr_find_node(nodes, NEXT, v, Nil);
      node_ptr now = FlatHierarchy_lookup_assign(fh, v);
      node_ptr next = FlatHierarchy_lookup_assign(fh, next_v);
      if (now != Nil) assignment(v, now);
      if (next != Nil) assignment(next_v, next);
      if (now != Nil || next != Nil) newline();
    }
    newline();
  }
}

void CompileUdgWriter::constraints(node_ptr init, node_ptr invar, node_ptr trans, node_ptr urgent) {
  // Fixes the order of the sections and their edge colours: only the invariants get orange edges.
  // An absent section writes nothing, not even its line break.
  const struct {
    node_ptr expr;
    const char* colour;
  } sections[] = {{init, ""}, {invar, "#ff8000"}, {trans, ""}, {urgent, ""}};
  for (const auto& s : sections) {
    if (s.expr == Nil) continue;
    // Splits at the conjunctions first, so that each conjunct is a separate term of the drawing
    // and not an operand below one large & node.
    for (node_ptr c : compile_write_conjuncts(s.expr))
      constraint(c, s.colour);
    newline();
  }
}

void CompileUdgWriter::fairness(node_ptr justice, node_ptr compassion) {
  for (node_ptr l = justice; l != Nil; l = cdr(l)) {
    constraint(car(l), "");
    newline();
  }
  // Each compassion element is a pair, and its two halves are written as neighbouring terms on one
  // line.
  for (node_ptr l = compassion; l != Nil; l = cdr(l)) {
    constraint(car(car(l)), "");
    constraint(cdr(car(l)), "");
    newline();
  }
}

void CompileUdgWriter::introduced() {
  // Has to come after all other sections, since defines_ is filled by prepare() while they are
  // written.
  if (defines_ == nullptr) return;
  const bool talk = opt_verbose_level_gt(OptsHandler_get_instance(env_), 0);
  std::vector<node_ptr> entries;
  assoc_foreach(
      defines_,
      [](void*, void* value, void* arg) {
        static_cast<std::vector<node_ptr>*>(arg)->push_back(static_cast<node_ptr>(value));
        return ST_CONTINUE;
      },
      &entries);
  NodeMgr_ptr nodes = TesselEnv_nodes(env_);
  // The order of a hash walk is not something to rely on, so the entries are sorted by node serial
  // to give a repeatable output.
  std::sort(entries.begin(), entries.end(), [nodes](node_ptr a, node_ptr b) {
    return NodeMgr_node_serial(nodes, a) < NodeMgr_node_serial(nodes, b);
  });
  for (node_ptr entry : entries) {
    // An entry is ((identifier . body) . uses). The last part is a plain number kept in a pointer
    // and must not be treated as a node; zero entries are skipped, and 1 is logged as 2
    // occurrences.
    const auto uses = reinterpret_cast<std::uintptr_t>(cdr(entry));
    if (uses == 0) continue;
    if (talk)
      Logger_log(TesselEnv_logger(env_), "-- occurrences: %d\n", static_cast<int>(uses + 1));
    // The identifier was drawn where it is used: its definition is a node
    // of the same name with the edge to the body.
    definition(car(car(entry)), cdr(car(entry)));
    newline();
  }
}

std::string CompileUdgWriter::printed(node_ptr e) const {
  char* s = sprint_node(TesselEnv_wff_printer(env_), e);
  std::string r = s != nullptr ? s : "";
  FREE(s);
  return r;
}

SymbLayer_ptr CompileUdgWriter::layer_at(const array_t* names, int i) const {
  // The name array is only read; the cast is there because array_fetch wants it non-const. Callers
  // must be ready for a null layer.
  return SymbTable_get_layer(st_, array_fetch(const char*, const_cast<array_t*>(names), i));
}

void CompileUdgWriter::separate() {
  // Call this once per top-level term, and only when the term is certain to be written, or the
  // list gets an empty entry. Line breaks between sections do not affect it.
  if (!first_) std::fputs(",", out_);
  first_ = false;
}

void CompileUdgWriter::count(node_ptr e) {
  if (occurrences_ == nullptr || e == Nil) return;
  // Normalized in the same way as in prepare(), so that the nodes counted here are the ones looked
  // up there.
  Compile_make_dag_info_udg(env_, MasterNormalizer_normalize_node(TesselEnv_normalizer(env_), e),
                            occurrences_);
}

node_ptr CompileUdgWriter::prepare(node_ptr e) {
  e = MasterNormalizer_normalize_node(TesselEnv_normalizer(env_), e);
  if (occurrences_ == nullptr) return e;
  // The result may hold introduced identifiers in place of repeated sub-expressions; their bodies
  // collect in defines_ until introduced() draws them.
  return Compile_convert_to_dag_udg(env_, st_, e, occurrences_, defines_);
}

// The body of an array define with every element flattened in its
// context (nested arrays element by element), in declaration order.
node_ptr CompileUdgWriter::flattened_array_body(node_ptr body, node_ptr ctx) {
  if (body == Nil || node_get_type(body) != ARRAY_DEF) {
    node_ptr flat = Compile_FlattenSexp(st_, body, ctx);
    return flat == Nil ? Nil : prepare(flat);
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(env_);
  std::vector<node_ptr> items;
  for (node_ptr l = car(body); l != Nil; l = cdr(l)) {
    node_ptr item = flattened_array_body(car(l), ctx);
    // One element that fails to flatten fails the whole array, and defines() then reports it and
    // moves on.
    if (item == Nil) return Nil;
    items.push_back(item);
  }
  node_ptr list = Nil;
  // Consing from the back restores the order of the elements: for a, b the cell of b is built
  // first and a is put in front of it.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    list = NodeMgr_cons(nodes, *it, list);
  return NodeMgr_find_node(nodes, ARRAY_DEF, list, Nil);
}

// name --> body: the name as an open node (shared the first time it is
// drawn, a fresh node after), the plain edge and the body.
void CompileUdgWriter::definition(node_ptr name, node_ptr body) {
  separate();
  const bool fresh = find_assoc(TesselEnv_get_handled_hash_ptr(env_, VISITED_KEY), name) == Nil;
  // The name must come out as an open node for the edge to follow. Sharing a name that was drawn
  // before would give a reference instead, so share is true only on its first drawing.
  compile_write_udg_print_node(env_, out_, name, false, fresh, "");
  std::fputs(PLAIN_EDGE, out_);
  compile_write_udg_print_node(env_, out_, body, true, true, "");
  std::fputs(CLOSE_NODE, out_);
}

void CompileUdgWriter::assignment(node_ptr target, node_ptr value) {
  separate();
  // Drawn without sharing, so the target is an open node even if the variable was drawn earlier,
  // and the edge to its value can be added.
  compile_write_udg_print_node(env_, out_, target, false, false, "");
  std::fputs(PLAIN_EDGE, out_);
  compile_write_udg_print_node(env_, out_, prepare(value), true, true, "");
  std::fputs(CLOSE_NODE, out_);
}

void CompileUdgWriter::constraint(node_ptr c, const char* colour) {
  // Trivially true terms are dropped before separate() is called, so they leave neither a node nor
  // a comma.
  if (c == Nil || node_get_type(c) == TRUEEXP) return;
  if (node_get_type(c) == CONTEXT) c = Compile_FlattenSexp(st_, c, Nil);
  // Done before the visited lookup, because the prepared node is the one that the printer draws
  // and records.
  c = prepare(c);
  // A term of the list is a node, never a reference: what was drawn
  // before is drawn again without its identity.
  const bool fresh = find_assoc(TesselEnv_get_handled_hash_ptr(env_, VISITED_KEY), c) == Nil;
  separate();
  compile_write_udg_print_node(env_, out_, c, true, fresh, colour);
}

namespace {

void write_psl_comments(TesselEnv_ptr env, FILE* out, SymbTable_ptr st, FlatHierarchy_ptr fh) {
  CompileWriteContext ctx;
  ctx.env = env;
  ctx.st = st;
  ctx.out = out;
  ctx.hierarchy = fh;
  // The comments are produced by the plain text writer, which needs its context filled in; the
  // session object stays alive until they have been written.
  CompileWriteSession session(ctx, false);
  compile_write_psl_comments(ctx, FlatHierarchy_get_pslspec(fh), "flattening");
}

} // namespace

void Compile_WriteFlattenModel_udg(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                   const array_t* layer_names, const char*,
                                   FlatHierarchy_ptr hierarchy) {
  // The order of the calls matters: counting comes before any output, variables come early so that
  // later uses refer to their nodes, and the introduced defines come last, when all of them are
  // known.
  CompileUdgWriter w(env, out, st, true);
  w.count_model(hierarchy);
  w.begin();
  w.variables(layer_names);
  w.defines(layer_names);
  w.assignments(hierarchy, layer_names);
  w.constraints(FlatHierarchy_get_init(hierarchy), FlatHierarchy_get_invar(hierarchy),
                FlatHierarchy_get_trans(hierarchy), FlatHierarchy_get_urgent(hierarchy));
  w.fairness(FlatHierarchy_get_justice(hierarchy), FlatHierarchy_get_compassion(hierarchy));
  w.introduced();
  w.end();
}

void Compile_WriteFlattenFsm_udg(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                 const array_t* layer_names, const char*,
                                 FlatHierarchy_ptr hierarchy) {
  CompileUdgWriter w(env, out, st, false);
  w.begin();
  w.variables(layer_names);
  w.defines(layer_names);
  w.assignments(hierarchy, layer_names);
  w.constraints(FlatHierarchy_get_init(hierarchy), FlatHierarchy_get_invar(hierarchy),
                FlatHierarchy_get_trans(hierarchy), FlatHierarchy_get_urgent(hierarchy));
  w.end();
}

void Compile_WriteFlattenSpecs_udg(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                   FlatHierarchy_ptr hierarchy) {
  write_psl_comments(env, out, st, hierarchy);
}
