// The SMT model in the solver's native text.
#include "caldra/core/quorix/quorixWriter.h"

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCone.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Name of the temporary layer that Quorix_write_model_flat creates before a write and removes
// after it. The name is fixed, so one write's layer has to be gone before the next write asks for
// it again.
const char SCRATCH_LAYER[] = "________QUORIX_______LAYER_____";

// Ends the write through the error manager. Both the printer and the variable declarations come
// here, so a signed word stops the output whether it is met as a constant, a type or a variable.
[[noreturn]] void signed_words(TesselEnv_ptr env) {
  ErrorMgr_internal_error(TesselEnv_errors(env), "Signed words are not supported by quorix\n");
}

// Takes ownership of a malloc'ed string: the text is copied and the original freed, so the caller
// must not use the pointer again. Null gives an empty string.
std::string take(char* text) {
  std::string s = text != nullptr ? text : "";
  std::free(text);
  return s;
}

std::string printed(TesselEnv_ptr env, node_ptr n) {
  return take(sprint_node(TesselEnv_wff_printer(env), n));
}

// Decides whether a name can go out without double quotes. The cast matters because isalnum is
// undefined for negative char values, which bytes above 127 can be.
bool plain_name(const std::string& s) {
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  return true;
}

// The single place where a variable gets its text, so that declarations, formulas and instantiated
// symbols agree on it. At step 3, x becomes x__AT3, and a name such as a[1] becomes "a[1]__AT3"
// with the quotes around name and suffix together. A negative step gives the untimed form, x or
// next(x).
std::string timed_name(TesselEnv_ptr env, node_ptr var, int step) {
  std::string name;
  // Quotes already in the printed name are dropped first; otherwise the quoting added below would
  // nest inside them.
  for (char c : printed(env, var))
    if (c != '"') name += c;
  if (step >= 0) {
    name += "__AT" + std::to_string(step);
    return plain_name(name) ? name : "\"" + name + "\"";
  }
  // An untimed name loses everything from its first __AT on, so a variable that was already
  // instantiated, such as x__AT3, is written as x or next(x) again.
  const std::size_t at = name.find("__AT");
  if (at != std::string::npos) name.erase(at);
  if (!plain_name(name)) name = "\"" + name + "\"";
  return step == QUORIX_UNTIMED_CURRENT ? name : "next(" + name + ")";
}

// Rebuilds an expression bottom-up without recursion. pre(n, &out) answers
// true with the result of a node it handles whole; post(n, car, cdr) builds
// a node from its rebuilt children. Results are memoised per node.
template <typename Pre, typename Post> node_ptr rebuild(node_ptr root, Pre&& pre, Post&& post) {
  // The memo makes a subexpression shared by several parents cost one visit, and gives every
  // parent the same rebuilt node. Without it, a heavily shared expression could take exponential
  // time.
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    // Each node is popped up to twice. The first time it goes back marked as expanded, with its
    // children above it; the second time the children are finished and post can combine them. The
    // pair is copied out before pop_back, since a reference into the stack would dangle.
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (n == Nil || done.count(n) != 0) continue;
    node_ptr out = Nil;
    if (!expanded) {
      if (pre(n, &out)) {
        done[n] = out;
        continue;
      }
      stack.push_back({n, true});
      stack.push_back({car(n), false});
      stack.push_back({cdr(n), false});
      continue;
    }
    // Nil children are never entered in the memo, so they must be answered here; at() would throw
    // for them.
    auto child = [&](node_ptr c) { return c == Nil ? Nil : done.at(c); };
    done[n] = post(n, child(car(n)), child(cdr(n)));
  }
  return root == Nil ? Nil : done.at(root);
}

// Node kinds that a rebuild returns as they are, without looking below them. Despite the name they
// include variable names (ATOM, DOT, ARRAY, BIT). A kind left off this list has its car and cdr
// walked as nodes.
bool is_leaf_constant(int type) {
  switch (type) {
  case FAILURE:
  case ARRAY:
  case FALSEEXP:
  case TRUEEXP:
  case COLON:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case NEXT:
  case DOT:
  case BIT:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return true;
  default:
    return false;
  }
}

// The kinds that may be replaced whole by a Boolean expression. Those that fail
// booleanizable_predicate are still rebuilt from their operands, so a comparison nested deeper is
// still considered.
bool is_predicate(int type) {
  switch (type) {
  case EQDEF:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case SETIN:
    return true;
  default:
    return false;
  }
}

// The operators whose children are rebuilt one by one. The list is also a gate: a kind in none of
// the three lists and without its own case in quorix_booleanize_enum_preds ends the write, even if
// StepPrinter could print it. MOD, DIVIDE and FLOOR pass here and are refused later by the
// printer.
bool is_rebuilt(int type) {
  switch (type) {
  case CASE:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case AND:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
  case UMINUS:
  case LSHIFT:
  case RSHIFT:
  case BIT_SELECTION:
  case CONCATENATION:
  case CAST_BOOL:
  case CAST_WORD1:
  case FLOOR:
  case NOT:
  case CONS: // several sections of one kind
    return true;
  default:
    return false;
  }
}

// Whether a predicate ranges over finite domains only: no variable of
// infinite precision, word or integer-array type, no real constant.
bool booleanizable_predicate(SymbTable_ptr st, node_ptr pred) {
  // Once a disqualifying variable is found both loops stop early, but control still runs through
  // both releases, so neither set leaks. A predicate without variables passes unless it holds a
  // real, fractional or exponent constant.
  bool ok = true;
  Set_t deps = Formula_GetDependencies(st, pred, Nil);
  for (Set_Iterator_t i = Set_GetFirstIter(deps); ok && !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, i));
    if (!SymbTable_is_symbol_var(st, v)) continue;
    SymbType_ptr t = SymbTable_get_var_type(st, v);
    if (SymbType_is_infinite_precision(t) || SymbType_is_word(t) || SymbType_is_intarray(t))
      ok = false;
  }
  Set_ReleaseSet(deps);
  Set_t consts = Formula_GetConstants(st, pred, Nil);
  for (Set_Iterator_t i = Set_GetFirstIter(consts); ok && !Set_IsEndIter(i);
       i = Set_GetNextIter(i)) {
    const int t = node_get_type(static_cast<node_ptr>(Set_GetMember(consts, i)));
    if (t == NUMBER_REAL || t == NUMBER_FRAC || t == NUMBER_EXP) ok = false;
  }
  Set_ReleaseSet(consts);
  return ok;
}

// Replaces the comparisons over finite domains by Boolean expressions over the encoding bits,
// because declare gives enumerated variables to the solver only as those bits. For an enumerated
// c, c = red turns into a formula over the bits of c, while r < 3 with a real r stays a
// comparison.
node_ptr quorix_booleanize_enum_preds(QrxEnc_ptr enc, SymbLayer_ptr scratch, node_ptr expr) {
  TesselEnv_ptr env = EnvObject_get_environment(enc);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BddEnc_ptr bdd = QrxEnc_get_bdd_enc(enc);
  auto pre = [&](node_ptr n, node_ptr* out) {
    const int type = node_get_type(n);
    if (is_leaf_constant(type)) {
      *out = n;
      return true;
    }
    // This test has to come before the is_rebuilt return below: a finite predicate must be
    // converted as a whole, since its operands, such as enumeration values, have no solver text of
    // their own.
    if (is_predicate(type) && booleanizable_predicate(st, n)) {
      *out = Compile_expr2bexpr(bdd, scratch, n);
      return true;
    }
    if (type == CONTEXT) {
      // Kept for the writer, which flattens the body in its context.
      *out = NodeMgr_find_node(nm, CONTEXT, car(n),
                               quorix_booleanize_enum_preds(enc, scratch, cdr(n)));
      return true;
    }
    // Only the expression is rebuilt; the cdr holds the time and is carried over untouched for the
    // printer to read.
    if (type == ATTIME) {
      *out =
          NodeMgr_find_node(nm, ATTIME, quorix_booleanize_enum_preds(enc, scratch, car(n)), cdr(n));
      return true;
    }
    if (type == SMALLINIT) {
      *out = quorix_booleanize_enum_preds(enc, scratch, car(n));
      return true;
    }
    if (is_predicate(type) || is_rebuilt(type)) return false;
    // The message names the offending node, then the exception unwinds through rebuild to whoever
    // started the write; Quorix_write_model_flat turns it into a result of 1.
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_error(streams, "%s:%d:%s: Unknown expression\n", __FILE__, __LINE__,
                          "quorix_booleanize_enum_preds");
    StreamMgr_print_error(streams, "%s\n", printed(env, n).c_str());
    throw QuorixWriteFailure{};
  };
  auto post = [&](node_ptr n, node_ptr a, node_ptr b) {
    return NodeMgr_find_node(nm, node_get_type(n), a, b);
  };
  return rebuild(expr, pre, post);
}

// The printer of expressions at a step. Pieces go on a work stack in
// reverse order: texts, and nodes with the step to print them at.
class StepPrinter {
public:
  StepPrinter(TypeChecker_ptr tc) : tc_(tc), env_(EnvObject_get_environment(tc)) {}

  // Prints without recursion, so deep expressions cannot exhaust the call stack. The top piece is
  // either appended to the output or, if it is a node, replaced by its own pieces. Both buffers
  // are cleared first because an earlier call that ended in an exception may have left pieces
  // behind.
  std::string print(node_ptr expr, int step) {
    out_.clear();
    work_.clear();
    node(expr, step);
    flush();
    while (!work_.empty()) {
      Piece p = std::move(work_.back());
      work_.pop_back();
      if (p.kind == Piece::TEXT)
        out_ += p.text;
      else if (p.kind == Piece::OWNED)
        out_ += p.owned;
      else
        expand(p.n, p.step);
    }
    return out_;
  }

private:
  // A TEXT piece only borrows its pointer and is read after the function that queued it has
  // returned, so it must be a string literal. Text built at run time goes in as OWNED.
  struct Piece {
    enum Kind { TEXT, OWNED, NODE } kind;
    const char* text = nullptr;
    std::string owned;
    node_ptr n = Nil;
    int step = 0;
  };
  TypeChecker_ptr tc_;
  TesselEnv_ptr env_;
  std::string out_;
  std::vector<Piece> work_;
  // Holds the pieces of the node being expanded until flush moves them to work_. It is empty
  // between expansions, which keeps the pieces of different nodes from mixing.
  std::vector<Piece> pending_;

  // Collects the pieces of one node in reading order, then pushes them.
  void text(const char* t) { pending_.push_back(Piece{Piece::TEXT, t, {}, Nil, 0}); }
  void owned(std::string t) {
    pending_.push_back(Piece{Piece::OWNED, nullptr, std::move(t), Nil, 0});
  }
  void node(node_ptr n, int step) { pending_.push_back(Piece{Piece::NODE, nullptr, {}, n, step}); }
  // For a & b the pieces are queued as "(", a, " & ", b, ")". Pushing them backwards leaves "(" on
  // top of the stack, so they are popped in reading order and a is fully printed before " & ".
  void flush() {
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
      work_.push_back(std::move(*it));
    pending_.clear();
  }

  SymbType_ptr type_of(node_ptr e) { return TypeChecker_get_expression_type(tc_, e, Nil); }

  // The text goes to standard output, not into the model file. The exception then abandons the
  // expression, so nothing of it reaches the file.
  [[noreturn]] void not_allowed(const char* what) {
    std::fputs(what, stdout);
    std::fflush(stdout);
    throw QuorixWriteFailure{};
  }

  // An empty open or close adds no piece, which is how operators written without surrounding
  // parentheses use it.
  void binary(const char* open, node_ptr a, const char* sep, node_ptr b, const char* close,
              int step) {
    if (*open) text(open);
    node(a, step);
    text(sep);
    node(b, step);
    if (*close) text(close);
  }

  // Chooses the operator by operand type, since equality between Booleans is written as <-> and
  // not as =. A one-bit word against a Boolean is wrapped: w = b at step 0 gives (bool(w__AT0) <->
  // b__AT0). Two one-bit words take the last branch and are compared as words.
  void equality(node_ptr n, int step, const char* bool_op, const char* op) {
    SymbType_ptr ta = type_of(car(n));
    SymbType_ptr tb = type_of(cdr(n));
    const bool ba = SymbType_is_boolean(ta), bb = SymbType_is_boolean(tb);
    if (ba && bb) {
      binary("(", car(n), bool_op, cdr(n), ")", step);
    } else if (SymbType_is_word_1(ta) && bb) {
      text("(bool(");
      node(car(n), step);
      owned(std::string(")") + bool_op);
      node(cdr(n), step);
      text(")");
    } else if (ba && SymbType_is_word_1(tb)) {
      text("(");
      node(car(n), step);
      owned(std::string(bool_op) + "bool(");
      node(cdr(n), step);
      text("))");
    } else {
      binary("(", car(n), op, cdr(n), ")", step);
    }
  }

  void expand(node_ptr n, int step) {
    emit(n, step);
    flush();
  }

  // Whether n is written without a case of emit: Nil (as " Nil ") and the
  // temporal operators, which have no native text and are left out.
  bool written_alone(node_ptr n) {
    if (n == Nil) {
      text(" Nil ");
      return true;
    }
    return QrxEnc_is_temporal_operator(node_get_type(n));
  }

  // Queues the pieces for one node and never prints children itself; they come back through expand
  // with the step recorded here. Every case must therefore pass on the right step, as NEXT,
  // SMALLINIT and ATTIME change it for everything below them.
  void emit(node_ptr n, int step) {
    if (written_alone(n)) return;
    switch (node_get_type(n)) {
    case TRUEEXP:
      text("TRUE");
      return;
    case FALSEEXP:
      text("FALSE");
      return;
    case ATOM:
    case DOT:
    case BIT:
    case ARRAY:
      owned(timed_name(env_, n, step));
      return;
    case NUMBER:
    case NUMBER_BIG:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      owned(printed(env_, n));
      return;
    case NEXT:
      // The step moves by one for the whole subtree, so next(x + y) at step 3 prints x__AT4 and
      // y__AT4. The addition applies to the untimed step values too.
      node(car(n), step + 1);
      return;
    case SMALLINIT:
      node(car(n), 0);
      return;
    case ATTIME: {
      // The time in the node replaces the current step. Under the untimed next it counts one
      // further, so a variable fixed at time 2 prints as x__AT3. If a real step is already set it
      // must be the same one: an ATTIME for 1 nested in an ATTIME for 2 is an internal error.
      int t = ExprMgr_attime_get_time(TesselEnv_exprs(env_), n);
      if (step == QUORIX_UNTIMED_NEXT) ++t;
      if (step >= 0 && step != t)
        ErrorMgr_internal_error(TesselEnv_errors(env_),
                                "Nested ATTIME node, or an attempt to print timed expression to "
                                "a different time value");
      node(car(n), t);
      return;
    }
    case CONTEXT:
      node(cdr(n), step);
      return;
    case NOT:
      text("!(");
      node(car(n), step);
      text(")");
      return;
    case AND:
      binary("(", car(n), " & ", cdr(n), ")", step);
      return;
    case OR:
      binary("(", car(n), " | ", cdr(n), ")", step);
      return;
    case IMPLIES:
      binary("(", car(n), " implies ", cdr(n), ")", step);
      return;
    case IFF:
      binary("(", car(n), " iff ", cdr(n), ")", step);
      return;
    case XOR:
      binary("(", car(n), " xor ", cdr(n), ")", step);
      return;
    case XNOR:
      binary("(", car(n), " xnor", cdr(n), ")", step);
      return;
    case EQUAL:
    case EQDEF:
      equality(n, step, " <-> ", " = ");
      return;
    case NOTEQUAL:
      equality(n, step, " xor ", " != ");
      return;
    case LT:
      binary("", car(n), " < ", cdr(n), "", step);
      return;
    case GT:
      binary("", car(n), " > ", cdr(n), "", step);
      return;
    case LE:
      binary("", car(n), " <= ", cdr(n), "", step);
      return;
    case GE:
      binary("", car(n), " >= ", cdr(n), "", step);
      return;
    case PLUS:
      binary("(", car(n), " + ", cdr(n), ")", step);
      return;
    case MINUS:
      binary("(", car(n), " - ", cdr(n), ")", step);
      return;
    case TIMES:
      binary("", car(n), " * ", cdr(n), "", step);
      return;
    case UMINUS:
      text("( -");
      node(car(n), step);
      text(")");
      return;
    case LSHIFT:
      binary("(", car(n), " << ", cdr(n), ")", step);
      return;
    case RSHIFT:
      binary("(", car(n), " >> ", cdr(n), ")", step);
      return;
    case CONCATENATION:
      binary("(", car(n), " :: ", cdr(n), ")", step);
      return;
    case BIT_SELECTION:
      node(car(n), step);
      text("[");
      node(car(cdr(n)), step);
      text(":");
      node(cdr(cdr(n)), step);
      text("]");
      return;
    case CAST_BOOL:
      text("(");
      node(car(n), step);
      // Casts are spelled out against the one-bit word constants: a word w becomes (w = 0b1_1),
      // and the opposite cast below picks 0b1_1 or 0b1_0 with an ite.
      text(" = 0b1_1)");
      return;
    case CAST_WORD1:
      text("ite(");
      node(car(n), step);
      text(", 0b1_1, 0b1_0)");
      return;
    case CASE:
      // A case is a chain whose car pairs condition and value and whose cdr is the rest. When only
      // FAILURE follows, the last value is written without its condition, because ite needs an
      // else part: the branches a : 1 and b : 2 give ite(a, 1, 2). The last condition is thus
      // taken to hold whenever the others do not.
      if (node_get_type(cdr(n)) == FAILURE) {
        node(cdr(car(n)), step);
        return;
      }
      text("\nite(");
      node(car(car(n)), step);
      text(", ");
      node(cdr(car(n)), step);
      text(", ");
      node(cdr(n), step);
      text(")");
      return;
    case COLON:
      binary("", car(n), ", ", cdr(n), "", step);
      return;
    case FAILURE:
      text("_SOME_DEFAULT_VALUE_");
      return;
    case WAREAD:
      binary("READ(", car(n), ", ", cdr(n), ")\n", step);
      return;
    case WAWRITE:
      text("WRITE(");
      node(car(n), step);
      text(", ");
      node(car(cdr(n)), step);
      text(", ");
      node(cdr(cdr(n)), step);
      text(")\n");
      return;
    case WORDARRAY:
      text("UNABLE TO DEAL WITH WORDARRAY  ");
      return;
    case INTEGER:
      text("(INT)");
      return;
    case REAL:
      text("(REAL)");
      return;
    case UNSIGNED_WORD:
      text("(WORD ");
      node(car(n), step);
      text(")");
      return;
    case BOOLEAN:
      text("(BOOLEAN)");
      return;
    case UNION:
    case SETIN:
      return;
    case MOD:
    case DIVIDE:
      // No return is needed after this call or the similar ones below, since they are declared
      // noreturn and cannot fall into the next case.
      not_allowed("DIVIDE AND MOD NOT ALLOWED");
    case LROTATE:
    case RROTATE:
      not_allowed("ROTATIONAL SHIFT NOT ALLOWED");
    case FLOOR:
      not_allowed("FLOOR NOT ALLOWED");
    case SIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      signed_words(env_);
    default:
      // debug_form queues nothing when it answers false, so the error path starts with no
      // half-queued pieces.
      if (debug_form(n, step)) return;
      StreamMgr_ptr streams = TesselEnv_streams(env_);
      StreamMgr_print_error(streams, "\n\n ********* No Match \n");
      StreamMgr_print_error(streams, "********** Descriptor: %d \n", node_get_type(n));
      StreamMgr_print_error(streams, "%s", printed(env_, n).c_str());
      ErrorMgr_internal_error(TesselEnv_errors(env_), "Unknown symbol");
    }
  }

  // The forms of declaration and section nodes, for debugging.
  bool debug_form(node_ptr n, int step) {
    struct Form {
      int type;
      const char* open;
      bool two; // both children, adjacent
      const char* close;
    };
    static const Form forms[] = {
        {FAIRNESS, "\n(FAIRNESS ", false, ")"},
        {SPEC, "\n(SPEC ", false, ")"},
        {COMPUTE, "\n(COMPUTE ", false, ")"},
        {DEFINE, "\nDEFINE := ", false, ")"},
        {ISA, "\n(ISA ", false, ")"},
        {PROCESS, "\n(PROCESS ", false, ")"},
        {SCALAR, "(SCALAR ", false, ")"},
        {MODULE, "\n(MODULE ", true, ") "},
        {MODTYPE, "\n(MODTYPE ", true, ")"},
        {MINU, "\n(MINU ", true, ")"},
        {MAXU, "\n(MAXU ", true, ")"},
        {TWODOTS, "\n(TWODOTS ", true, ")"},
        {CONS, "\n# (CONS ", true, "# )"},
        {SEMI, "\n(SEMI ", true, ")\n"},
        {IFTHENELSE, "\n (IFTHENELSE ", true, ")\n"},
        {TRANS, "", false, ")"},
        {INIT, "", false, ")"},
        {INVAR, "", false, ")"},
        {ASSIGN, "", false, ")"},
    };
    const int type = node_get_type(n);
    if (type == SELF) {
      text("(SELF)");
      return true;
    }
    if (type == BDD) {
      text("(BDD TO BE PRINTED)");
      return true;
    }
    if (type == VAR) {
      text("\n(VAR ");
      if (car(n) != Nil) text("(CAR (BDD TO BE PRINTED))");
      if (cdr(n) != Nil) {
        text("(CDR ");
        node(cdr(n), step);
        text("))");
      } else {
        text(")");
      }
      return true;
    }
    // A linear search over the table, with one row per node kind. Supporting another kind here
    // takes only a new row, with two set when the cdr must be printed as well.
    for (const Form& f : forms) {
      if (f.type != type) continue;
      text(f.open);
      node(car(n), step);
      if (f.two) node(cdr(n), step);
      text(f.close);
      return true;
    }
    return false;
  }
};

// The symbols of the layers, sorted into their kinds.
struct LayerSymbols {
  std::vector<node_ptr> state, frozen, input, defines;
};

// Collects the symbols in layer order, which fixes the order of the declarations in the output. A
// name without a layer is skipped. The iteration yields only variables and defines, so whatever is
// not a state, frozen or input variable ends up among the defines.
LayerSymbols classify(SymbTable_ptr st, const std::vector<const char*>& layers) {
  LayerSymbols s;
  for (const char* name : layers) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, name);
    if (layer == nullptr) continue;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, STT_VAR | STT_DEFINE) {
      node_ptr sym = SymbLayer_iter_get_symbol(layer, &it);
      if (SymbTable_is_symbol_state_var(st, sym))
        s.state.push_back(sym);
      else if (SymbTable_is_symbol_frozen_var(st, sym))
        s.frozen.push_back(sym);
      else if (SymbTable_is_symbol_input_var(st, sym))
        s.input.push_back(sym);
      else
        s.defines.push_back(sym);
    }
  }
  return s;
}

// Carries what one write needs: the encoding and scratch layer it borrows, and the predicate
// normaliser it owns. The destructor releases the normaliser even when QuorixWriteFailure unwinds
// the write. Copying is disabled because two copies would destroy the same normaliser.
class Writer {
public:
  Writer(QrxEnc_ptr enc, SymbLayer_ptr scratch)
      : enc_(enc), env_(EnvObject_get_environment(enc)), st_(BaseEnc_get_symb_table(BASE_ENC(enc))),
        tc_(SymbTable_get_type_checker(st_)), scratch_(scratch),
        pn_(MasterCompilePredicateNormaliser_create(st_)), printer_(tc_) {}
  ~Writer() { MasterCompilePredicateNormaliser_destroy(pn_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Every expression passes through here before it is printed. Normalisation comes first because
  // the Boolean conversion decides predicate by predicate and works on the normalised form. Nil
  // stays Nil, so an absent section needs no test by the caller.
  node_ptr prepare(node_ptr expr) {
    if (expr == Nil) return Nil;
    node_ptr norm = MasterCompilePredicateNormaliser_normalise_expr(pn_, expr, true);
    return quorix_booleanize_enum_preds(enc_, scratch_, norm);
  }

  std::string print(node_ptr expr, int step) { return printer_.print(expr, step); }

  // Declares the variables at the step; Boolean leaves named in *declared.
  void declare(FILE* f, const std::vector<node_ptr>& vars, int step,
               std::vector<node_ptr>* declared = nullptr) {
    if (vars.empty()) return;
    std::fprintf(f, "# VARs at step %d\n", step);
    BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(QrxEnc_get_bdd_enc(enc_)));
    for (node_ptr v : vars) {
      if (!SymbTable_is_symbol_var(st_, v)) continue;
      SymbType_ptr t = SymbTable_get_var_type(st_, v);
      if (SymbType_is_signed_word(t)) signed_words(env_);
      // These types exist in the solver and are declared directly. Any other variable is replaced
      // by its encoding bits through the recursive call below, which is Boolean and so ends in
      // this branch.
      if (SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_real(t) ||
          SymbType_is_continuous(t) || SymbType_is_unsigned_word(t)) {
        const std::string type = take(SymbType_sprint(t, TesselEnv_wff_printer(env_)));
        std::fprintf(f, "VAR %s : %s\n", timed_name(env_, v, step).c_str(), type.c_str());
        if (declared) declared->push_back(v);
        continue;
      }
      NodeList_ptr bits = BoolEnc_get_var_bits(benc, v);
      std::vector<node_ptr> list;
      for (ListIter_ptr i = NodeList_get_first_iter(bits); !ListIter_is_end(i);
           i = ListIter_get_next(i))
        list.push_back(NodeList_get_elem_at(bits, i));
      NodeList_destroy(bits);
      declare(f, list, step, declared);
    }
  }

  // The state variables and, with them, the frozen ones, whose copies after
  // step 0 equal their first one.
  void declare_state(FILE* f, const LayerSymbols& s, int step) {
    declare(f, s.state, step);
    std::vector<node_ptr> frozen;
    // The list returned holds the names really declared, which for an enumerated frozen variable
    // are its bits. The equalities are thus written bit by bit: f at step 1 gives FORMULA f__AT0 =
    // f__AT1. Step 0 needs none, being the copy the others are tied to.
    declare(f, s.frozen, step, &frozen);
    if (step == 0) return;
    for (node_ptr v : frozen)
      std::fprintf(f, "FORMULA %s = %s\n", timed_name(env_, v, 0).c_str(),
                   timed_name(env_, v, step).c_str());
  }

  void defines(FILE* f, const std::vector<node_ptr>& defs, int step) {
    if (defs.empty()) return;
    std::fprintf(f, "# DEFINEs at step %d\n", step);
    StreamMgr_ptr streams = TesselEnv_streams(env_);
    for (node_ptr d : defs) {
      if (!SymbTable_is_symbol_define(st_, d)) continue;
      node_ptr body = Nil;
      // A body that cannot be flattened is reported and its define left out, while the remaining
      // defines are still written. An ill-typed body, by contrast, is an internal error.
      if (ErrorMgr_protect(TesselEnv_errors(env_),
                           [&] {
                             body = Compile_FlattenSexp(st_, SymbTable_get_define_body(st_, d),
                                                        SymbTable_get_define_context(st_, d));
                           }) != 0 ||
          body == Nil) {
        StreamMgr_print_error(streams, "write_defines_at_time: Flattening failed\n");
        continue;
      }
      if (!TypeChecker_is_expression_wellformed(tc_, body, Nil))
        ErrorMgr_internal_error(TesselEnv_errors(env_),
                                "Expression violates the type system(in write-quorix)\n");
      // The type is taken from the flattened body before prepare rewrites it, since a define
      // symbol carries no declared type here.
      SymbType_ptr t = TypeChecker_get_expression_type(tc_, body, Nil);
      const std::string type = take(SymbType_sprint(t, TesselEnv_wff_printer(env_)));
      std::fprintf(f, "DEFINE %s : %s := (%s)\n", timed_name(env_, d, step).c_str(), type.c_str(),
                   print(prepare(body), step).c_str());
    }
    std::fputs("\n", f);
  }

  void formula(FILE* f, node_ptr expr, int step) {
    Quorix_write_flatten_expr(f, tc_, prepare(expr), step);
  }

  // Takes a list linked through cdr and writes one FORMULA per element, without splitting
  // conjunctions as formula does. An empty list writes nothing, not even the heading.
  void predicates(FILE* f, node_ptr preds, int step) {
    if (preds == Nil) return;
    std::fprintf(f, "\n# PREDICATES and MIRRORS BEHAVIOUR at step %d\n", step);
    for (node_ptr p = preds; p != Nil; p = cdr(p))
      std::fprintf(f, "FORMULA %s\n", print(prepare(car(p)), step).c_str());
  }

  SymbTable_ptr symb_table() const { return st_; }
  TesselEnv_ptr env() const { return env_; }

private:
  // The constructor fills these in declaration order and later ones depend on earlier ones: the
  // type checker and the normaliser come from st_, and the printer from tc_. Reordering the fields
  // would read them before they are set.
  QrxEnc_ptr enc_;
  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  TypeChecker_ptr tc_;
  SymbLayer_ptr scratch_;
  MasterCompilePredicateNormaliser_ptr pn_;
  StepPrinter printer_;
};

} // namespace

// The result is allocated by strdup, so the caller has to free it.
char* Quorix_sprint_var_at_time(TesselEnv_ptr env, node_ptr var, int step) {
  return strdup(timed_name(env, var, step).c_str());
}

// Replaces each variable by a symbol whose name is its timed text, so x + y at step 2 becomes a
// sum of the symbols x__AT2 and y__AT2. Using timed_name keeps these names equal to the declared
// ones. Names that are not variables, such as defines, stay unchanged.
node_ptr Quorix_instantiate_expr_at_time(SymbTable_ptr st, node_ptr expr, int step) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  auto pre = [&](node_ptr n, node_ptr* out) {
    const int type = node_get_type(n);
    if ((type == ATOM || type == DOT || type == ARRAY || type == BIT) &&
        SymbTable_is_symbol_var(st, n)) {
      *out = sym_intern(env, timed_name(env, n, step).c_str());
      return true;
    }
    if (type == ATOM || type == NUMBER || type == DOT || type == ARRAY || type == BIT ||
        is_leaf_constant(type)) {
      *out = n;
      return true;
    }
    return false;
  };
  auto post = [&](node_ptr n, node_ptr a, node_ptr b) {
    return NodeMgr_find_node(nm, node_get_type(n), a, b);
  };
  return rebuild(expr, pre, post);
}

// Splits the top-level conjunctions and section lists so that each conjunct gets its own FORMULA
// line. For (a & TRUE) & b the lines are a and b: constants TRUE and Nil sections add nothing and
// are dropped. The expression must already be in printable form, as no conversion happens here.
void Quorix_write_flatten_expr(FILE* file, TypeChecker_ptr tc, node_ptr expr, int step) {
  StepPrinter printer(tc);
  std::vector<node_ptr> stack{expr};
  SymbTable_ptr st = TypeChecker_get_symb_table(tc);
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (e == Nil) continue;
    const int type = node_get_type(e);
    if (type == CONS || type == AND) {
      // The cdr is pushed first so that the car is popped first and the conjuncts keep their
      // written order.
      stack.push_back(cdr(e));
      stack.push_back(car(e));
    } else if (type == CONTEXT) {
      // The body is flattened in the context stored in the car, which is why the conversion keeps
      // CONTEXT nodes instead of stripping them.
      node_ptr flat = Compile_FlattenSexp(st, cdr(e), car(e));
      std::fprintf(file, "\n# FIX MULTIPLE INVARS\nFORMULA %s", printer.print(flat, step).c_str());
    } else if (type != TRUEEXP) {
      std::fprintf(file, "FORMULA %s\n", printer.print(e, step).c_str());
    }
  }
}

void Quorix_booleanize_write_flatten_expr(FILE* file, QrxEnc_ptr enc, SymbLayer_ptr scratch,
                                          node_ptr expr, int step) {
  Writer w(enc, scratch);
  w.formula(file, expr, step);
}

// Declares the variables only; unlike declare_state it adds no equalities between copies of frozen
// variables. The null scratch layer is acceptable because declare never uses it; only prepare
// does.
void Quorix_write_all_vars_in_layers(FILE* file, QrxEnc_ptr enc,
                                     const std::vector<const char*>& layers, int step) {
  Writer w(enc, nullptr);
  const LayerSymbols s = classify(w.symb_table(), layers);
  w.declare(file, s.input, step);
  w.declare(file, s.frozen, step);
  w.declare(file, s.state, step);
}

// Writes n states joined by n - 1 transitions, declarations before the formulas that use them.
// first moves only the start of the transitions. init_file must be given; unrolled_file may be
// null, which leaves just the initial condition. From second_layers only the state variables are
// declared.
void Quorix_write_hierarchy(FILE* init_file, FILE* unrolled_file, QrxEnc_ptr enc,
                            SymbLayer_ptr scratch, const std::vector<const char*>& layers,
                            const std::vector<const char*>* second_layers, node_ptr predicates,
                            FlatHierarchy_ptr hierarchy, int first, int n) {
  Writer w(enc, scratch);
  const LayerSymbols s = classify(w.symb_table(), layers);
  const LayerSymbols second =
      second_layers ? classify(w.symb_table(), *second_layers) : LayerSymbols{};
  FILE* u = unrolled_file;
  if (u != nullptr) {
    for (int i = 0; i < n; ++i)
      w.declare_state(u, s, i);
    std::fputs("\n", u);
    // Inputs belong to the transition leaving a step, so the last state gets none: with n = 2 they
    // are declared at step 0 only.
    for (int i = 0; i < n - 1; ++i)
      w.declare(u, s.input, i);
    std::fputs("\n", u);
    if (n > 0) {
      for (int i = 0; i < n; ++i)
        w.declare(u, second.state, i);
      std::fputs("\n", u);
      for (int i = 0; i < n; ++i)
        w.defines(u, s.defines, i);
    } else {
      std::fputs("\n", u);
    }
  }
  std::fputs("\n# INITIAL CONDITION\n", init_file);
  // With one shared file, step 0 was already declared above and its invariant and predicates
  // follow in the loops below, so only the initial formula is added. A separate file has to stand
  // alone and therefore repeats the step 0 declarations, invariant and predicates.
  if (init_file == unrolled_file) {
    w.formula(init_file, FlatHierarchy_get_init(hierarchy), 0);
  } else {
    w.declare_state(init_file, s, 0);
    w.defines(init_file, s.defines, 0);
    w.declare(init_file, second.state, 0);
    w.formula(init_file, FlatHierarchy_get_init(hierarchy), 0);
    w.formula(init_file, FlatHierarchy_get_invar(hierarchy), 0);
    w.predicates(init_file, predicates, 0);
  }
  std::fputs("\n", init_file);
  if (u == nullptr) return;
  for (int i = 0; i < n; ++i) {
    std::fprintf(u, "\n# INVARIANT at step %d\n", i);
    w.formula(u, FlatHierarchy_get_invar(hierarchy), i);
  }
  // TRANS at step i mentions variables of i + 1 through next, hence the bound n - 1. For first = 0
  // and n = 2 this writes the single transition 0-1.
  for (int i = first; i < n - 1; ++i) {
    std::fprintf(u, "\n# TRANS at step %d-%d\n", i, i + 1);
    w.formula(u, FlatHierarchy_get_trans(hierarchy), i);
  }
  for (int i = 0; i < n; ++i)
    w.predicates(u, predicates, i);
}

// Returns 0 on success and 1 when the file cannot be opened or the write fails, in which case the
// text written so far stays in the file. Without a file name the output goes to the environment's
// output stream.
int Quorix_write_model_flat(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy, const char* file_name) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(TesselEnv_logger(env), "Writing SMT model into file \"%s\"..",
               file_name != nullptr ? file_name : "stdout");
  FILE* file = StreamMgr_get_output_stream(streams);
  if (file_name != nullptr) {
    file = std::fopen(file_name, "w");
    // The file is opened before the scratch layer is created, so this early return has nothing to
    // undo.
    if (file == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", file_name);
      return 1;
    }
  }
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  std::vector<const char*> layers;
  if (array_t* names =
          SymbTable_get_class_layer_names(st, SymbTable_get_default_layers_class_name(st)))
    for (int i = 0; i < array_n(names); ++i)
      layers.push_back(array_fetch(const char*, names, i));
  SymbLayer_ptr scratch = SymbTable_create_layer(st, SCRATCH_LAYER, SYMB_LAYER_POS_DEFAULT);
  int result = 0;
  try {
    // Failures arrive in two ways: errors raised through the error manager make the protected call
    // return nonzero, while QuorixWriteFailure is caught below. Both must end here so that the
    // layer is removed and the file closed.
    if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
          Quorix_write_hierarchy(file, file, Qrx_get_qrx_encoding(env), scratch, layers, nullptr,
                                 Nil, hierarchy, 0, 2);
        }) != 0)
      result = 1;
  } catch (const QuorixWriteFailure&) {
    result = 1;
  }
  // Runs after success and failure alike. The Writer that used the layer lived inside
  // Quorix_write_hierarchy and no longer exists at this point.
  SymbTable_remove_layer(st, scratch);
  if (opt_verbose_level_gt(opts, 0)) Logger_log(TesselEnv_logger(env), ".. done.\n");
  std::fflush(file);
  // Only a file opened here is closed; the environment's stream is just flushed, as others go on
  // using it.
  if (file_name != nullptr) std::fclose(file);
  return result;
}
