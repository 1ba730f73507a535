// The C trace-executor writer: the symbols and types of the scalar machine
// mapped to C, the matchers of names and values built from tries, the step
// checker of INIT, INVAR, TRANS and the defines translated from the model's
// expressions (with a bound on their depth), the whole text built before the
// file is written; the package's start and stop.
#include "caldra/core/texec/TraceExecutor.h"

#include "caldra/core/texec/TraceExecRuntime.h"
#include "caldra/core/texec/Trie.h"

#include "tessel/core/compile/flattening/declarations.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/node/conjuncts.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The C representations of the symbol types the executor handles.
enum class CKind { Boolean, Integer, Enumerative, Float, SignedWord, UnsignedWord };

// One kind has three C spellings: the type used in declarations, the union member that holds a
// value, and the tag written to the vartypes table. For Integer they are "int", "Integer" and
// "INTEGER".
struct CKindNames {
  const char* c_type;
  const char* member;
  const char* var_type;
};

// Both word kinds share the C type WordNumber_ptr but keep separate members and tags. A new kind
// needs a row here, a branch in kind_of and a case in the assignVarValue text of generate. The
// return after the switch is reached just for a value outside the enumeration.
CKindNames names_of(CKind k) {
  switch (k) {
  case CKind::Boolean:
    return {"boolean", "Boolean", "BOOLEAN"};
  case CKind::Integer:
    return {"int", "Integer", "INTEGER"};
  case CKind::Enumerative:
    return {"big_enumeration", "Enumerative", "ENUMERATIVE"};
  case CKind::Float:
    return {"double", "Float", "FLOAT"};
  case CKind::SignedWord:
    return {"WordNumber_ptr", "SignedWord", "SIGNEDWORD"};
  case CKind::UnsignedWord:
    return {"WordNumber_ptr", "UnsignedWord", "UNSIGNEDWORD"};
  }
  return {"int", "Integer", "INTEGER"};
}

// A refusal of the writer: the message the command prints.
struct Refusal {
  std::string message;
};

// The deepest expression the translator descends into.
constexpr int MAX_DEPTH = 4000;

// The node is the key for lookups, and the printed text is what the generated program sees: in its
// name table, in getVarIndex calls and, for a define, in the C variable's name.
struct Symbol {
  node_ptr name;
  std::string printed;
  const char* kind; // DEFINE_SYMBOL, STATE_VAR, INPUT_VAR
  CKind type;
  bool is_define;
};

} // namespace

// Holds the state of one generation: prepare fills the tables, then generate reads them and
// appends to the output text. The machine, symbol table and environment are borrowed pointers and
// must outlive the object.
struct TraceExecutor {
  std::string path;
  SexpFsm_ptr fsm;
  SymbTable_ptr st;
  TesselEnv_ptr env;
  bool completeness;

  std::vector<CKind> recorded;          // the union's members, first use first
  // The key is the node pointer itself, so a lookup succeeds just for the same node that was
  // registered, not for another node that prints alike.
  std::map<node_ptr, int> index_of;     // symbol name -> index
  std::vector<Symbol> symbols;          // in index order
  std::vector<node_ptr> enum_values;    // the big enumeration, in order
  std::map<node_ptr, int> enum_numbers; // value -> its number
  std::string out;

  // Keeps the order of first use and drops repeats. Each recorded kind becomes one union member
  // and one switch case, and C rejects duplicates of either.
  void record(CKind k) {
    for (CKind r : recorded)
      if (r == k) return;
    recorded.push_back(k);
  }
  // The printer hands over a C string that is released here with free after copying. A null result
  // becomes the empty text, and free accepts null.
  std::string print(node_ptr n) const {
    char* s = sprint_node(TesselEnv_wff_printer(env), n);
    std::string r = s != nullptr ? s : "";
    std::free(s);
    return r;
  }
  SymbType_ptr type_of(node_ptr expr) const {
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, Nil);
  }
  CKind kind_of(SymbType_ptr t, const std::string& who) const;
  bool is_int_enum(SymbType_ptr t) const;

  void prepare();
  void generate();
  void emit_matcher(Trie_ptr trie, const char* var, const std::map<const char*, std::string>& act);
  void emit_step_checker();
  void emit_check_block(node_ptr conjunct, const char* cause);
  // The in_next flag selects the state that symbols are read from and is passed down to all
  // operands. The depth counts nested translator calls and grows by one or more at each level,
  // shared between expr, assign and set_of.
  std::string expr(node_ptr n, bool in_next, int depth);
  std::string assign(node_ptr lhs, node_ptr rhs, bool in_next, int depth);
  std::string set_of(node_ptr n, bool in_next, int depth);
  std::string symbol_read(node_ptr name, bool in_next);
  bool mentions_next(node_ptr n) const;
  // Operand slots can be empty, and a COLON node is just a pair of bounds, so neither is given to
  // the type checker. An untyped expression counts as no word and gets the plain C operator.
  bool is_word(node_ptr n) const {
    if (n == Nil || node_get_type(n) == COLON) return false;
    SymbType_ptr t = type_of(n);
    return t != nullptr && SymbType_is_word(t);
  }
  bool is_signed_word(node_ptr n) const {
    if (n == Nil || node_get_type(n) == COLON) return false;
    SymbType_ptr t = type_of(n);
    return t != nullptr && SymbType_is_signed_word(t);
  }
};

// Letters and digits stay, and any other byte becomes an underscore and three decimal digits:
// "a.b" gives "a_046b", since '.' is 46. The underscore is escaped too, as "_095", so two
// different texts cannot give the same identifier.
std::string TraceExecutor_identifier_form(const std::string& text) {
  std::string r;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      r += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "_%d%02d", c / 100, c % 100);
      r += buf;
    }
  }
  return r;
}

// Makes the text fit between the quotes of a C string literal. The same form is used in the names
// table and in the getVarIndex calls, so both denote the same run-time string.
std::string TraceExecutor_string_form(const std::string& text) {
  std::string r;
  for (char c : text) {
    if (c == '\n')
      r += "\\n";
    else if (c == '\\')
      r += "\\\\";
    else if (c == '"')
      r += "\\\"";
    else
      r += c;
  }
  return r;
}

namespace {

// An escape always has a digit after its underscore, so identifier_form never yields two
// underscores in a row. The prefix therefore keeps enumeration constants apart from the C
// variables of the defines.
std::string enum_constant(const std::string& printed) {
  return "___" + TraceExecutor_identifier_form(printed);
}

// A character of a generated character test.
std::string char_literal(char c) {
  if (c == '\\') return "\\\\";
  if (c == '\'') return "\\'";
  // The casts matter where char is signed: a byte such as 195 would otherwise be negative and
  // print as a long octal number. With them it becomes \303, and a tab becomes \011.
  if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(c));
    return buf;
  }
  return std::string(1, c);
}

std::string int_text(long long v) {
  return std::to_string(v);
}

} // namespace

// One symbolic value is enough to make the answer false, so {1, 2, 3} is treated as integers while
// {1, 2, red} goes to the big enumeration. An empty list counts as integer.
bool TraceExecutor::is_int_enum(SymbType_ptr t) const {
  for (node_ptr l = SymbType_get_enum_type_values(t); l != Nil; l = cdr(l)) {
    node_ptr v = car(l);
    if (node_get_type(v) != NUMBER) return false;
  }
  return true;
}

// The name in who is used just for the message. Types without a C form here, arrays among them,
// end in the refusal below, which stops the whole generation.
CKind TraceExecutor::kind_of(SymbType_ptr t, const std::string& who) const {
  if (t == nullptr) throw Refusal{"Unable to type the symbol '" + who + "'."};
  switch (SymbType_get_tag(t)) {
  case SYMB_TYPE_BOOLEAN:
    return CKind::Boolean;
  case SYMB_TYPE_INTEGER:
    return CKind::Integer;
  case SYMB_TYPE_ENUM:
    return is_int_enum(t) ? CKind::Integer : CKind::Enumerative;
  case SYMB_TYPE_REAL:
  case SYMB_TYPE_CONTINUOUS:
    return CKind::Float;
  case SYMB_TYPE_SIGNED_WORD:
    return CKind::SignedWord;
  case SYMB_TYPE_UNSIGNED_WORD:
    return CKind::UnsignedWord;
  default:
    break;
  }
  throw Refusal{"Unsupported type of the symbol '" + who + "' in the trace executor."};
}

void TraceExecutor::prepare() {
  // Variables in the machine's order, then the defines that are not arrays.
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  std::vector<node_ptr> var_names;
  for (ListIter_ptr i = NodeList_get_first_iter(vars); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    var_names.push_back(NodeList_get_elem_at(vars, i));
  // The position at which a symbol is pushed becomes its index in the generated program, so
  // variables take the first indices and defines follow.
  for (node_ptr v : var_names) {
    const std::string printed = print(v);
    const char* kind = nullptr;
    if (SymbTable_is_symbol_state_var(st, v))
      kind = "STATE_VAR";
    else if (SymbTable_is_symbol_input_var(st, v))
      kind = "INPUT_VAR";
    else
      throw Refusal{"Unsupported variable kind!"};
    symbols.push_back({v, printed, kind, kind_of(SymbTable_get_var_type(st, v), printed), false});
  }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_DEFINE) {
    node_ptr d = SymbTable_iter_get_symbol(st, &iter);
    SymbType_ptr t = type_of(SymbTable_get_define_flatten_body(st, d));
    // An array define gets no entry, hence no index and no C variable. A later read of it is
    // refused by symbol_read.
    if (t != nullptr && SymbType_is_array(t)) continue;
    const std::string printed = print(d);
    symbols.push_back({d, printed, "DEFINE_SYMBOL", kind_of(t, printed), true});
  }
  // Indices are fixed only once the list is complete. The kinds are recorded in the same pass, so
  // the union's members follow the order of the symbols.
  for (size_t i = 0; i < symbols.size(); ++i) {
    index_of[symbols[i].name] = static_cast<int>(i);
    record(symbols[i].type);
  }

  // The big enumeration: the constants, then the values of the symbolic
  // enumerations of the symbols.
  std::set<node_ptr> seen;
  auto add_value = [&](node_ptr v) {
    // The set filters repeats while the vector keeps the order of first appearance, which is also
    // the order in which symbolic values receive their numbers.
    if (seen.insert(v).second) enum_values.push_back(v);
  };
  // The symbolic constants of the model. Numbers join only as values of an
  // enumeration with symbolic values (the others are integers), and the
  // constants of artifact layers (such as the constant pi of the SMT
  // package) are no values of any model enumeration.
  SYMB_TABLE_FOREACH(st, iter, STT_CONSTANT) {
    node_ptr c = SymbTable_iter_get_symbol(st, &iter);
    if (node_get_type(c) == NUMBER) continue;
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, c);
    if (layer != nullptr &&
        SymbTable_is_layer_in_class(st, SymbLayer_get_name(layer), ARTIFACTS_LAYERS_CLASS))
      continue;
    add_value(c);
  }
  for (const Symbol& s : symbols) {
    if (s.type != CKind::Enumerative) continue;
    // A define has no declared type, so its type is computed from its flattened body, as was done
    // when it was registered.
    SymbType_ptr t = s.is_define ? type_of(SymbTable_get_define_flatten_body(st, s.name))
                                 : SymbTable_get_var_type(st, s.name);
    for (node_ptr l = SymbType_get_enum_type_values(t); l != Nil; l = cdr(l))
      add_value(car(l));
  }
  if (!enum_values.empty()) {
    // Constants may exist although no symbol has an enumerative type. Recording the kind here
    // still gives the union a member for them.
    record(CKind::Enumerative);
    IntervalTree_ptr used = IntervalTree_create();
    // Numeric values are reserved first, because they must keep their own value whatever their
    // place in the list: expr writes them as plain numbers, which have to equal their enumeration
    // constant.
    for (node_ptr v : enum_values)
      if (node_get_type(v) == NUMBER) IntervalTree_insert(used, NODE_TO_INT(car(v)));
    int running = -1;
    for (node_ptr v : enum_values) {
      if (node_get_type(v) == NUMBER) {
        enum_numbers[v] = NODE_TO_INT(car(v));
      } else {
        // The search starts after the last number given, so symbolic values do not share one. With
        // 0 and 2 reserved, the first two symbolic values get 1 and 3.
        running = IntervalTree_get_next_not_included_number(used, running + 1);
        enum_numbers[v] = running;
      }
    }
    IntervalTree_destroy(used);
  }
}

// The nested character tests over the words of the trie; act gives, for the
// word ending at a node, the statements run when the text ends there.
void TraceExecutor::emit_matcher(Trie_ptr trie, const char* var,
                                 const std::map<const char*, std::string>& act) {
  // The first callback opens a block when a character is entered and the second closes it when its
  // subtree is done. For "a" and "ab" this yields a test of [0] for 'a', holding a test of [1] for
  // the end and then one of [1] for 'b'.
  Trie_callback_iterate(
      trie,
      [&](char c, int depth, bool ends, const char* word) {
        out += std::string("if (") + var + "[" + int_text(depth) + "] == '" + char_literal(c) +
               "') {\n";
        if (ends) {
          // Testing for the terminator accepts whole words and not mere prefixes of the text. The
          // lookup compares pointers, not characters, so word must be the very pointer that was
          // given to Trie_insert; at throws if it is absent.
          out += std::string("if (") + var + "[" + int_text(depth + 1) + "] == 0) " + act.at(word);
        }
      },
      [&](char, int, bool, const char*) { out += "}\n"; });
}

// The order of the pieces follows C's need for declaration before use: the big enumeration comes
// before the union that has it as a member, and the union before the vectors.
void TraceExecutor::generate() {
  out += TraceExecRuntime_header();
  out += "/* Tessel generated trace executor */\n\n";
  out += "#define VARNUM " + int_text(static_cast<long long>(symbols.size())) + "\n\n";
  if (!enum_values.empty()) {
    out += "typedef enum {";
    for (size_t i = 0; i < enum_values.size(); ++i) {
      if (i > 0) out += ", ";
      // Every constant carries its number explicitly, so the order of the list has no effect on
      // the values.
      out += enum_constant(print(enum_values[i])) + "=" + int_text(enum_numbers[enum_values[i]]);
    }
    out += "} big_enumeration;\n\n";
  }
  out += "union _Types {\n";
  for (CKind k : recorded)
    out += std::string(names_of(k).c_type) + " " + names_of(k).member + ";\n";
  out += "};\n\n";
  out += "Types scalarvector[VARNUM];\nTypes scalarvector1[VARNUM];\n\n";
  // This table, varkinds and vartypes are all written in index order. Entry i of each describes
  // the same symbol, and getVarIndex returns that i.
  out += "const char* names[] = {";
  for (size_t i = 0; i < symbols.size(); ++i)
    out += std::string(i > 0 ? ", " : "") + "\"" + TraceExecutor_string_form(symbols[i].printed) +
           "\"";
  out += "};\n\n";
  out += "const VarKind varkinds[] = {";
  for (size_t i = 0; i < symbols.size(); ++i)
    out += std::string(i > 0 ? ", " : "") + symbols[i].kind;
  out += "};\n\n";
  out += "const VarType vartypes[] = {";
  for (size_t i = 0; i < symbols.size(); ++i)
    out += std::string(i > 0 ? ", " : "") + names_of(symbols[i].type).var_type;
  out += "};\n\n";

  out += "boolean equal_types(Types a, Types b) {\n";
  for (CKind k : recorded) {
    const std::string m = names_of(k).member;
    out += "if (a." + m + " == b." + m + ") {\nreturn true;\n};\n";
  }
  out += "return false;\n}\n\n";

  // The generated function picks the target vector by the parity of cycle: odd cycles write
  // scalarvector, even ones scalarvector1. Values stored in one cycle thus survive while the next
  // cycle fills the other vector.
  out += "void assignVarValue(long var, char* buff) {\nTypes* res;\nif (cycle % 2) {\n"
         "res = scalarvector + var;\n} else {\nres = scalarvector1 + var;\n}\n"
         "switch (getVarType(var)) {\n";
  for (CKind k : recorded) {
    const std::string m = names_of(k).member;
    out += std::string("case ") + names_of(k).var_type + ":\n";
    switch (k) {
    case CKind::Boolean:
      // Text starting with 'F' or 'f', or exactly "0", is read as false. Any other text is read as
      // true, so this case never calls unknown_value.
      out += "if (buff[0] == 'F' || buff[0] == 'f' || (!strcmp(buff, \"0\"))) {\n(*res).Boolean = "
             "false;\n} else {\n(*res).Boolean = true;\n}\n";
      break;
    case CKind::Integer:
      out += "if (sscanf(buff, \"%d\", &((*res)." + m + ")) != 1) unknown_value(var, buff);\n";
      break;
    case CKind::Float:
      out += "if (sscanf(buff, \"%lf\", &((*res)." + m + ")) != 1) unknown_value(var, buff);\n";
      break;
    case CKind::SignedWord:
    case CKind::UnsignedWord:
      // Words are parsed into the generated program's own word manager, and a null result means
      // that the text was no word.
      out += "(*res)." + m + " = WordNumberMgr_parsed_string_to_word_number(words, buff, NULL);\n";
      out += "if (NULL == (*res)." + m + ") unknown_value(var, buff);\n";
      break;
    case CKind::Enumerative: {
      Trie_ptr trie = Trie_create();
      std::vector<std::string> printed;
      // The strings must stay in place while the trie and the map hold pointers into them. The
      // vector is filled completely before the first pointer is taken.
      printed.reserve(enum_values.size());
      for (node_ptr v : enum_values)
        printed.push_back(print(v));
      std::map<const char*, std::string> act;
      for (size_t i = 0; i < printed.size(); ++i) {
        Trie_insert(trie, printed[i].data());
        // The break leaves the generated switch, so the unknown_value call written after the
        // matcher runs just when no word matched.
        act[printed[i].data()] =
            "{\n(*res).Enumerative = " + enum_constant(printed[i]) + ";\nbreak;\n}\n";
      }
      emit_matcher(trie, "buff", act);
      Trie_destroy(trie, false);
      out += "unknown_value(var, buff);\n";
      break;
    }
    }
    out += "break;\n";
  }
  out += "default:\nbreak;\n}\n}\n\n";

  out += "long getVarIndex(const char* name) {\n";
  {
    Trie_ptr trie = Trie_create();
    std::map<const char*, std::string> act;
    std::vector<std::string> printed;
    printed.reserve(symbols.size());
    for (const Symbol& s : symbols)
      printed.push_back(s.printed);
    for (size_t i = 0; i < printed.size(); ++i) {
      Trie_insert(trie, printed[i].data());
      // Each word returns at once, so control reaches unknown_symbol and the -1 below only for a
      // name outside the table.
      act[printed[i].data()] = "return " + int_text(static_cast<long long>(i)) + ";\n";
    }
    emit_matcher(trie, "name", act);
    Trie_destroy(trie, false);
  }
  out += "unknown_symbol(name);\nreturn -1;\n}\n\n";

  emit_step_checker();
  out += "/* end of generated code */\n";
  out += TraceExecRuntime_body();
  out += "\n";
}

// Walks the expression with its own stack rather than by recursion, so depth costs heap memory and
// not call stack. It stops at the first NEXT found.
bool TraceExecutor::mentions_next(node_ptr n) const {
  std::vector<node_ptr> stack{n};
  std::set<node_ptr> defines_seen;
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (e == Nil) continue;
    const int t = node_get_type(e);
    if (t == NEXT) return true;
    // A name is not taken apart. If it is a define, its body is searched instead, since a next
    // inside that body also makes the user depend on the next state. Each body is searched once,
    // however often it is used.
    if (t == ATOM || t == DOT || t == ARRAY || t == CONTEXT) {
      if (SymbTable_is_symbol_define(st, e) && defines_seen.insert(e).second)
        stack.push_back(SymbTable_get_define_flatten_body(st, e));
      continue;
    }
    if (node_is_leaf(e) || t == TWODOTS) continue;
    stack.push_back(car(e));
    stack.push_back(cdr(e));
  }
  return false;
}

// The generated test returns at the first conjunct that fails. Callers pass one conjunct at a
// time, so the reported formula is the failing part and not the whole INIT, INVAR or TRANS.
void TraceExecutor::emit_check_block(node_ptr conjunct, const char* cause) {
  out += "if (!(" + expr(conjunct, false, 0) + ")) {\n";
  out += "res.status = FAIL;\nres.step = cycle;\n";
  out += std::string("res.cause = ") + cause + ";\n";
  out += "res.formula = \"" + TraceExecutor_string_form(print(conjunct)) + "\";\n";
  out += "return res;\n}\n";
}

void TraceExecutor::emit_step_checker() {
  out += "Status verifyStep(Types* current, Types* next, long cycle) {\nStatus res;\n"
         "res.status = OK;\n\n";
  if (completeness) out += "check_completeness((Types*)NULL == next);\n";

  // Defines are computed in dependency order, so that a define's C variable
  // is set before a define that uses it; each starts at 0, since one that
  // needs the next state is set only when there is one.
  std::vector<int> order;
  {
    // A define is 0 when unvisited, 1 when on the stack and 2 when placed in the order. If A uses
    // B and B uses C, the order becomes C, B, A.
    std::vector<char> state(symbols.size(), 0);
    for (size_t i = 0; i < symbols.size(); ++i) {
      if (!symbols[i].is_define || state[i] != 0) continue;
      std::vector<std::pair<int, std::vector<int>>> stack;
      // Lists the defines that a body names directly, repeats included; their own bodies are
      // handled when they reach the stack. Variables and names without an index are ignored.
      auto deps_of = [&](int k) {
        std::vector<int> deps;
        std::vector<node_ptr> walk{SymbTable_get_define_flatten_body(st, symbols[k].name)};
        while (!walk.empty()) {
          node_ptr e = walk.back();
          walk.pop_back();
          if (e == Nil) continue;
          const int t = node_get_type(e);
          if (t == ATOM || t == DOT || t == ARRAY || t == CONTEXT) {
            auto it = index_of.find(e);
            if (it != index_of.end() && symbols[it->second].is_define) deps.push_back(it->second);
            continue;
          }
          if (node_is_leaf(e) || t == TWODOTS) continue;
          walk.push_back(car(e));
          walk.push_back(cdr(e));
        }
        return deps;
      };
      state[i] = 1;
      stack.push_back({static_cast<int>(i), deps_of(static_cast<int>(i))});
      while (!stack.empty()) {
        auto& [k, deps] = stack.back();
        // An empty list means that everything this define needs is already placed, so it can
        // follow. The pop has to come after k was used, because k refers into the stack's top
        // entry.
        if (deps.empty()) {
          state[k] = 2;
          order.push_back(k);
          stack.pop_back();
          continue;
        }
        const int d = deps.back();
        deps.pop_back();
        // Skips defines that are placed and also those still on the stack, which removes repeats
        // and keeps the loop finite even if definitions were circular.
        if (state[d] != 0) continue;
        state[d] = 1;
        stack.push_back({d, deps_of(d)});
      }
    }
  }
  for (const Symbol& s : symbols) {
    if (!s.is_define) continue;
    // All declarations come before any assignment, outside the blocks that depend on next, so the
    // later checks can name each variable. For a word the 0 is a null pointer.
    out += std::string(names_of(s.type).c_type) + " " + TraceExecutor_identifier_form(s.printed) +
           " = 0;\n";
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  for (int k : order) {
    const Symbol& s = symbols[k];
    node_ptr body = SymbTable_get_define_flatten_body(st, s.name);
    // Such a body reads the next vector, which is null at the last step, so both its computation
    // and its comparison go inside a null test.
    const bool with_next = mentions_next(body);
    const std::string id = TraceExecutor_identifier_form(s.printed);
    const std::string str = TraceExecutor_string_form(s.printed);
    const std::string member = names_of(s.type).member;
    if (with_next) out += "if ((Types*)NULL != next) {\n";
    out += id + " = " + expr(body, false, 0) + ";\n";
    // The generated comparison runs when define checking is on and the trace supplied a value for
    // this define. The computed value is then held against the recorded one.
    out += "if (check_defines && isVariableRead(getVarIndex(\"" + str + "\"))) {\n";
    // Words are pointers, so == would compare addresses. WordNumber_equal compares the numbers.
    if (s.type == CKind::SignedWord || s.type == CKind::UnsignedWord)
      out += "if (!(WordNumber_equal(" + id + ", (current[getVarIndex(\"" + str + "\")]." + member +
             ")))) {\n";
    else
      out += "if (!(" + id + " == (current[getVarIndex(\"" + str + "\")]." + member + "))) {\n";
    out += "res.status = FAIL;\nres.step = cycle;\nres.cause = DEFINE;\n";
    // The reported formula is the equation of the define's name and its body, built as a node so
    // that the model's own printer writes it.
    out += "res.formula = \"" +
           TraceExecutor_string_form(print(NodeMgr_find_node(nodes, EQUAL, s.name, body))) +
           "\";\n";
    out += "return res;\n}\n}\n";
    if (with_next) out += "}\n";
  }

  // INIT is tested at cycle 0 alone, while INVAR is tested at every step.
  out += "if (cycle == 0) {\n";
  for (node_ptr c : Node_conjuncts(SexpFsm_get_init(fsm)))
    emit_check_block(c, "INIT");
  out += "}\n";
  for (node_ptr c : Node_conjuncts(SexpFsm_get_invar(fsm)))
    emit_check_block(c, "INVAR");
  // A transition relates two states, so at the last step, where next is null, the TRANS tests are
  // skipped.
  out += "if ((Types*)NULL != next) {\n";
  for (node_ptr c : Node_conjuncts(SexpFsm_get_trans(fsm)))
    emit_check_block(c, "TRANS");
  out += "}\n";
  out += "freesets();\nreturn res;\n}\n\n";
}

std::string TraceExecutor::symbol_read(node_ptr name, bool in_next) {
  auto it = index_of.find(name);
  const std::string printed = print(name);
  if (it == index_of.end()) throw Refusal{"The symbol '" + printed + "' has no value in a trace."};
  const Symbol& s = symbols[it->second];
  // A define's C variable holds the value for the current step. Under next the value must come
  // from the trace's next vector, as for a variable: an integer x gives
  // (next[getVarIndex("x")].Integer).
  if (s.is_define && !in_next) return TraceExecutor_identifier_form(s.printed);
  return std::string("(") + (in_next ? "next" : "current") + "[getVarIndex(\"" +
         TraceExecutor_string_form(s.printed) + "\")]." + names_of(s.type).member + ")";
}

namespace {

bool is_set_node(node_ptr n) {
  const int t = node_get_type(n);
  return t == TWODOTS || t == CONS || t == UNION;
}

} // namespace

// A set expression (a range, a CONS list, a union of them and of single
// values) as a Set* text holding every element.
std::string TraceExecutor::set_of(node_ptr n, bool in_next, int depth) {
  // Nested lists and unions are flattened with a local stack. The right part is pushed first so
  // that the left is handled first, which keeps the elements in source order and keeps list length
  // out of the depth count.
  std::vector<std::string> elems;
  std::vector<node_ptr> stack{n};
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (e == Nil) continue;
    const int t = node_get_type(e);
    if (t == CONS || t == UNION) {
      stack.push_back(cdr(e));
      stack.push_back(car(e));
    } else if (t == TWODOTS) {
      // Bounds may be names of constants, so they are resolved to numbers first. Equal bounds give
      // one element, and a lower bound above the upper one is refused.
      node_ptr lo = CompileFlatten_resolve_number(st, car(e), Nil);
      node_ptr hi = CompileFlatten_resolve_number(st, cdr(e), Nil);
      if (lo == Nil || hi == Nil || node_get_type(lo) != NUMBER || node_get_type(hi) != NUMBER ||
          NODE_TO_INT(car(hi)) < NODE_TO_INT(car(lo)))
        throw Refusal{"Invalid subrange: " + print(e)};
      // Each number of the range becomes an element of its own, so 0..255 adds 256 nested calls to
      // the text. The wide counter can step past the largest int without overflowing.
      for (long long v = NODE_TO_INT(car(lo)); v <= NODE_TO_INT(car(hi)); ++v)
        elems.push_back(int_text(v));
    } else {
      elems.push_back(expr(e, in_next, depth + 1));
    }
  }
  std::string r;
  // Wraps from the last element outwards: 1, 2, 3 becomes addtoset(addtoset(makeset(3), 2), 1),
  // with each value inside castToTypes. Without elements the result is an empty text.
  for (size_t i = elems.size(); i-- > 0;)
    r = r.empty() ? "makeset(castToTypes(0," + elems[i] + "))"
                  : "addtoset(" + r + ", castToTypes(0," + elems[i] + "))";
  return r;
}

// The assignment of rhs to lhs as a test: pushed into the branches of a
// conditional, a membership test for a set.
std::string TraceExecutor::assign(node_ptr lhs, node_ptr rhs, bool in_next, int depth) {
  // Each further branch of a conditional is one level deeper, so a long chain of cases also counts
  // towards the limit.
  if (depth > MAX_DEPTH) throw Refusal{"The expression is too deep for the trace executor."};
  const int t = node_get_type(rhs);
  if (t == CASE || t == IFTHENELSE) {
    node_ptr cond = car(car(rhs));
    node_ptr value = cdr(car(rhs));
    node_ptr rest = cdr(rhs);
    // The test goes into the branches because one may be a set and another a single value. For x
    // assigned {1, 2} if c and 3 otherwise, the text is (c ? set_contains(...) : (x == 3)). The
    // left side is therefore repeated in every branch.
    const std::string v =
        node_get_type(value) == FAILURE ? "FAILURE" : assign(lhs, value, in_next, depth + 1);
    const std::string r =
        node_get_type(rest) == FAILURE ? "FAILURE" : assign(lhs, rest, in_next, depth + 1);
    return "(" + expr(cond, in_next, depth + 1) + " ? " + v + " : " + r + ")";
  }
  const std::string L = expr(lhs, in_next, depth + 1);
  if (is_set_node(rhs))
    return "set_contains(" + set_of(rhs, in_next, depth + 1) + ", castToTypes(0," + L + "))";
  const std::string R = expr(rhs, in_next, depth + 1);
  if (is_word(lhs)) return "WordNumber_equal(" + L + " , " + R + ")";
  return "(" + L + " == " + R + ")";
}

std::string TraceExecutor::expr(node_ptr n, bool in_next, int depth) {
  // Bounds the recursion so that a very deep model ends in a message instead of exhausting the
  // call stack.
  if (depth > MAX_DEPTH) throw Refusal{"The expression is too deep for the trace executor."};
  if (n == Nil) throw Refusal{"An empty expression cannot be translated."};
  const int t = node_get_type(n);
  auto sub = [&](node_ptr e) { return expr(e, in_next, depth + 1); };
  auto call = [&](const std::string& prefix) {
    return prefix + sub(car(n)) + " , " + sub(cdr(n)) + ")";
  };
  // Every operation gets its own parentheses, so the grouping of the model's tree holds whatever
  // C's operator precedence is.
  auto infix = [&](const char* op) { return "(" + sub(car(n)) + op + sub(cdr(n)) + ")"; };
  // The shift amount: an integer, or a word read as its value.
  auto amount = [&](node_ptr e) {
    return is_word(e) ? "(int)WordNumber_get_unsigned_value(" + sub(e) + ")" : sub(e);
  };
  switch (t) {
  case FAILURE:
    return "FAILURE";
  case ATOM:
  case DOT:
  case ARRAY:
  case CONTEXT: {
    if (SymbTable_is_symbol_var(st, n) || SymbTable_is_symbol_define(st, n))
      return symbol_read(n, in_next);
    if (SymbTable_is_symbol_constant(st, n)) {
      auto it = enum_numbers.find(n);
      if (it == enum_numbers.end()) throw Refusal{"Unknown constant: " + print(n)};
      return enum_constant(print(n));
    }
    throw Refusal{"The identifier '" + print(n) + "' is not a symbol of the model."};
  }
  case NEXT:
    // The flag stays set for the whole operand, so each variable below this node is read from the
    // next vector.
    return expr(car(n), true, depth + 1);
  case SMALLINIT:
    return sub(car(n));
  case FALSEEXP:
    return "false";
  case TRUEEXP:
    return "true";
  case NUMBER: {
    // A non-negative enumeration value is written bare. Other numbers are parenthesised, because
    // negating -5 without them would give "--5", which C reads as a decrement.
    if (enum_numbers.count(n) != 0 && NODE_TO_INT(car(n)) >= 0)
      return int_text(NODE_TO_INT(car(n)));
    return "(" + int_text(NODE_TO_INT(car(n))) + ")";
  }
  case NUMBER_UNSIGNED_WORD: {
    WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(n));
    char buf[96];
    std::snprintf(buf, sizeof buf,
                  "WordNumberMgr_integer_to_word_number(words, %" PRIu64 "ULL, %d)",
                  WordNumber_get_unsigned_value(w), WordNumber_get_width(w));
    return buf;
  }
  case NUMBER_SIGNED_WORD: {
    WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(n));
    const std::int64_t v = WordNumber_get_signed_value(w);
    char buf[128];
    // C has no negative literals: the smallest 64-bit value would be a minus applied to
    // 9223372036854775808, which does not fit in a long long. It is therefore written as
    // -9223372036854775807 - 1.
    if (v == INT64_MIN)
      std::snprintf(buf, sizeof buf,
                    "WordNumberMgr_signed_integer_to_word_number(words, (-%" PRId64 "LL - 1), %d)",
                    INT64_MAX, WordNumber_get_width(w));
    else
      std::snprintf(buf, sizeof buf,
                    "WordNumberMgr_signed_integer_to_word_number(words, (%" PRId64 "LL), %d)", v,
                    WordNumber_get_width(w));
    return buf;
  }
  case CASE:
  case IFTHENELSE: {
    node_ptr cond = car(car(n));
    node_ptr value = cdr(car(n));
    node_ptr rest = cdr(n);
    const std::string v = sub(value);
    std::string r = sub(rest);
    // Both arms of C's conditional need compatible types, so a missing default is cast to the C
    // type of the value beside it, for example (int)FAILURE. If both arms are FAILURE there is no
    // type to take.
    if (node_get_type(rest) == FAILURE) {
      SymbType_ptr vt = node_get_type(value) == FAILURE ? nullptr : type_of(value);
      if (vt != nullptr)
        r = std::string("(") + names_of(kind_of(vt, print(value))).c_type + ")" + r;
    }
    return "(" + sub(cond) + " ? " + v + " : " + r + ")";
  }
  case EQDEF:
    return assign(car(n), cdr(n), in_next, depth + 1);
  case TWODOTS:
  case CONS:
  case UNION:
    return set_of(n, in_next, depth + 1);
  // A right side that is no set is wrapped as a set of one element, so membership in a single
  // value goes through the same call.
  case SETIN: {
    const std::string set = is_set_node(cdr(n)) ? set_of(cdr(n), in_next, depth + 1)
                                                : "makeset(castToTypes(0," + sub(cdr(n)) + "))";
    return "set_contains(" + set + ", castToTypes(0," + sub(car(n)) + "))";
  }
  case IMPLIES:
    if (is_word(car(n))) return call("WordNumberMgr_implies(words, ");
    return "((!" + sub(car(n)) + ") || " + sub(cdr(n)) + ")";
  case IFF:
    if (is_word(car(n))) return call("WordNumberMgr_iff(words, ");
    return infix(" == ");
  case OR:
    // Here and in the binary operators below, the type of the left operand alone decides between a
    // word function and a C operator.
    return is_word(car(n)) ? call("WordNumberMgr_or(words, ") : infix(" || ");
  case XOR:
    return is_word(car(n)) ? call("WordNumberMgr_xor(words, ") : infix(" ^ ");
  case AND:
    return is_word(car(n)) ? call("WordNumberMgr_and(words, ") : infix(" && ");
  case XNOR:
    if (is_word(car(n))) return call("WordNumberMgr_xnor(words, ");
    return "(!(" + sub(car(n)) + " ^ " + sub(cdr(n)) + "))";
  case NOT:
    if (is_word(car(n))) return "WordNumberMgr_not(words, " + sub(car(n)) + ")";
    return "(!" + sub(car(n)) + ")";
  case EQUAL:
    return is_word(car(n)) ? call("WordNumber_equal(") : infix(" == ");
  case NOTEQUAL:
    return is_word(car(n)) ? call("WordNumber_not_equal(") : infix(" != ");
  case LT:
  case GT:
  case LE:
  case GE: {
    static const char* const ops[] = {" < ", " > ", " <= ", " >= "};
    static const char* const names[] = {"less(", "greater(", "less_or_equal(", "greater_or_equal("};
    // Indexes both tables by the distance from LT, so the node types LT, GT, LE and GE must stay
    // consecutive and in this order.
    const int i = t - LT;
    if (is_signed_word(car(n))) return call(std::string("WordNumber_signed_") + names[i]);
    if (is_word(car(n))) return call(std::string("WordNumber_unsigned_") + names[i]);
    return infix(ops[i]);
  }
  case MOD:
    if (is_signed_word(car(n))) return call("WordNumberMgr_signed_mod(words, ");
    if (is_word(car(n))) return call("WordNumberMgr_unsigned_mod(words, ");
    return infix(" % ");
  case PLUS:
  case MINUS:
    // An empty right side marks the unary form. Unary plus needs no word function.
    if (cdr(n) == Nil) {
      if (t == MINUS && is_word(car(n)))
        return "WordNumberMgr_unary_minus(words, " + sub(car(n)) + ")";
      return std::string(t == PLUS ? "(+" : "(-") + sub(car(n)) + ")";
    }
    if (is_word(car(n)))
      return call(t == PLUS ? "WordNumberMgr_plus(words, " : "WordNumberMgr_minus(words, ");
    return infix(t == PLUS ? " + " : " - ");
  case TIMES:
    return is_word(car(n)) ? call("WordNumberMgr_times(words, ") : infix(" * ");
  case DIVIDE:
    if (is_signed_word(car(n))) return call("WordNumberMgr_signed_divide(words, ");
    if (is_word(car(n))) return call("WordNumberMgr_unsigned_divide(words, ");
    return infix(" / ");
  case UMINUS:
    if (is_word(car(n))) return "WordNumberMgr_unary_minus(words, " + sub(car(n)) + ")";
    return "(-" + sub(car(n)) + ")";
  case LSHIFT:
  case RSHIFT:
  case LROTATE:
  case RROTATE: {
    if (!is_word(car(n))) {
      if (t == LSHIFT) return infix(" << ");
      if (t == RSHIFT) return infix(" >> ");
    }
    // A right shift depends on the sign of the word, since a signed word repeats its sign bit; the
    // left shift and the rotations have one function for both kinds.
    std::string fn = t == LSHIFT              ? "WordNumberMgr_left_shift(words, "
                     : t == LROTATE           ? "WordNumberMgr_left_rotate(words, "
                     : t == RROTATE           ? "WordNumberMgr_right_rotate(words, "
                     : is_signed_word(car(n)) ? "WordNumberMgr_signed_right_shift(words, "
                                              : "WordNumberMgr_unsigned_right_shift(words, ";
    return fn + sub(car(n)) + ", " + amount(cdr(n)) + ")";
  }
  case BIT_SELECTION: {
    // The right child is a pair with the high bound on the left and the low bound on the right.
    // Both must be known when the text is written, as they become literal arguments.
    node_ptr hi = CompileFlatten_resolve_number(st, car(cdr(n)), Nil);
    node_ptr lo = CompileFlatten_resolve_number(st, cdr(cdr(n)), Nil);
    if (hi == Nil || lo == Nil || node_get_type(hi) != NUMBER || node_get_type(lo) != NUMBER)
      throw Refusal{"The bounds of a bit selection must be numbers: " + print(n)};
    return "WordNumberMgr_bit_select(words, " + sub(car(n)) + ", " +
           int_text(NODE_TO_INT(car(hi))) + ", " + int_text(NODE_TO_INT(car(lo))) + ")";
  }
  case CONCATENATION: {
    // A part that is not a word is turned into a word of width 1, so a boolean can be joined to a
    // word as a single bit.
    auto part = [&](node_ptr e) {
      return is_word(e) ? sub(e) : "WordNumberMgr_integer_to_word_number(words, " + sub(e) + ", 1)";
    };
    return "WordNumberMgr_concatenate(words, " + part(car(n)) + ", " + part(cdr(n)) + ")";
  }
  case CAST_BOOL:
    return "WordNumber_get_bit(" + sub(car(n)) + ", 0)";
  // The bit number is stored directly in the right child rather than in a NUMBER node, so it is
  // read without another car.
  case BIT:
    return "get_bit(&(" + sub(car(n)) + "), " + int_text(NODE_TO_INT(cdr(n))) + ")";
  case FLOOR:
    throw Refusal{"floor operator needs infinite precision domain handling"};
  default:
    break;
  }
  throw Refusal{std::string("The trace executor cannot translate an expression of kind ") +
                NodeType_get_name(t) + ": " + print(n)};
}

TraceExecutor_ptr TraceExecutor_create(const char* path, SexpFsm_ptr sexp_fsm,
                                       SymbTable_ptr symb_table, bool completeness) {
  // The path is copied, so the caller's string need not outlive this call. The environment is
  // taken from the symbol table.
  auto* self = new TraceExecutor();
  self->path = path;
  self->fsm = sexp_fsm;
  self->st = symb_table;
  self->env = SymbTable_get_environment(symb_table);
  self->completeness = completeness;
  return self;
}

// Call it once per object, since prepare appends to the tables and the finished text is moved out.
// On a refusal it returns false, sets the message and leaves text untouched; other exceptions pass
// through.
bool TraceExecutor_generate(TraceExecutor_ptr self, std::string* text, std::string* message) {
  try {
    self->prepare();
    self->generate();
  } catch (const Refusal& r) {
    *message = r.message;
    return false;
  }
  *text = std::move(self->out);
  return true;
}

int TraceExecutor_output_model(TraceExecutor_ptr self) {
  StreamMgr_ptr streams = TesselEnv_streams(self->env);
  std::string text;
  std::string message;
  // The file is opened after the text is complete, so a refused model leaves an existing output
  // file as it was.
  if (!TraceExecutor_generate(self, &text, &message)) {
    StreamMgr_print_error(streams, "%s\n", message.c_str());
    return 1;
  }
  FILE* f = std::fopen(self->path.c_str(), "wt");
  if (f == nullptr) {
    StreamMgr_print_error(streams, "Unable to open nor create the output file.\n");
    return 1;
  }
  // The count is taken before closing, and fclose stands first in the test so that the file is
  // closed even after a short write. Its result matters too, because buffered data may fail to
  // reach the disk at that point.
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    StreamMgr_print_error(streams, "Unable to write the output file.\n");
    return 1;
  }
  return 0;
}

void TraceExecutor_destroy(TraceExecutor_ptr self) {
  delete self;
}

int Trace_executor_dump_c(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, const char* path,
                          bool completeness) {
  (void)env;
  TraceExecutor_ptr w =
      TraceExecutor_create(path, sexp_fsm, SexpFsm_get_symb_table(sexp_fsm), completeness);
  // Refusals come back as the return code, 0 for success and 1 for failure, so the object is
  // destroyed on both paths.
  const int rc = TraceExecutor_output_model(w);
  TraceExecutor_destroy(w);
  return rc;
}

void Trace_Executor_init(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Initializing the Trace_Executor package... \n");
}

void Trace_Executor_quit(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Quitting the Trace_Executor package... \n");
}

// Start and stop just log when the verbosity is above 0, so a reset changes no state and at most
// prints both messages, the quitting one first.
void Trace_Executor_reset(TesselEnv_ptr env) {
  Trace_Executor_quit(env);
  Trace_Executor_init(env);
}
