// Name resolution: turns a name as written in a module into its fully
// qualified form in an instance context (replacing formal parameters by
// their actual parameters on the way) and classifies it by the kinds the
// symbol table declares for it, so callers can detect undefined and
// ambiguous names and report them with the standard messages.
#include "tessel/core/compile/symb_table/ResolveSymbol.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The marker of the names before a resolution completes.
const node_ptr UNSET = reinterpret_cast<node_ptr>(static_cast<std::uintptr_t>(0xFFFFFFFFu));

struct Resolver {
  SymbTable_ptr st;
  NodeMgr_ptr nm;
  ErrorMgr_ptr em;

  node_ptr find(int type, node_ptr l, node_ptr r) const {
    return NodeMgr_find_node(nm, type, l, r);
  }

  // Replaces the prefix while it is a formal parameter of the table.
  bool replace_parameters(node_ptr& prefix) const {
    while (prefix != Nil && SymbTable_is_symbol_parameter(st, prefix)) {
      node_ptr actual = SymbTable_get_actual_parameter(st, prefix);
      node_ptr flat = SymbTable_get_flatten_actual_parameter(st, prefix);
      ParserLineScope line(actual != Nil ? node_get_lineno(actual) : tessel_yylineno);
      node_ptr next;
      if (!resolve(flat, Nil, next)) return false;
      prefix = next;
    }
    return true;
  }

  // The qualified name in `out`; false on failure. A name is a left spine
  // of selections (DOT, ARRAY, BIT, BIT_SELECTION) over a base; the spine is
  // collected on the way down and qualified on the way up, so names of many
  // components cost no call depth.
  bool resolve(node_ptr n, node_ptr context, node_ptr& out) const {
    std::vector<std::pair<node_ptr, node_ptr>> spine; // selection, its context
    for (;;) {
      if (n == Nil) break;
      const int t = node_get_type(n);
      if (t == CONTEXT) {
        context = car(n);
        n = cdr(n);
      } else if (t == ARRAY || t == BIT || t == BIT_SELECTION || (t == DOT && car(n) != Nil)) {
        spine.emplace_back(n, context);
        n = car(n);
      } else {
        break;
      }
    }
    node_ptr prefix = Nil;
    bool ok = base(n, context, prefix);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      auto [sel, sel_context] = *it;
      switch (node_get_type(sel)) {
      case DOT:
        if (!ok || !replace_parameters(prefix))
          ErrorMgr_rpterr(em, "error in name resolution, operator = .");
        prefix = find(DOT, prefix, NodeMgr_find_atom(nm, cdr(sel)));
        break;
      case ARRAY:
        ok = ok && replace_parameters(prefix);
        if (ok) prefix = find(ARRAY, prefix, array_index(cdr(sel)));
        break;
      case BIT:
        if (!ok) ErrorMgr_rpterr(em, "error in name resolution, operator bit");
        prefix = find(BIT, prefix, cdr(sel));
        break;
      default: { // BIT_SELECTION
        node_ptr range = cdr(sel);
        node_ptr h, l;
        ok = ok && range != Nil && resolve(car(range), sel_context, h) &&
             resolve(cdr(range), sel_context, l);
        if (ok) prefix = find(BIT_SELECTION, prefix, find(COLON, h, l));
        break;
      }
      }
    }
    if (ok) out = prefix;
    return ok;
  }

  // The innermost part of a name.
  bool base(node_ptr n, node_ptr context, node_ptr& out) const {
    if (n == Nil) return false;
    switch (node_get_type(n)) {
    case ATOM:
      out = find(DOT, context, NodeMgr_find_atom(nm, n));
      return true;
    case NUMBER:
      out = NodeMgr_find_atom(nm, n);
      return true;
    case SELF:
      out = context;
      return true;
    case DOT: // without a prefix
      out = find(DOT, Nil, NodeMgr_find_atom(nm, cdr(n)));
      return true;
    default:
      return false;
    }
  }

  // An array index in its shared form: a negated number becomes a negative
  // number, numbers and unsigned words their shared atoms.
  node_ptr array_index(node_ptr index) const {
    if (index == Nil) return index;
    const int t = node_get_type(index);
    if (t == UMINUS && car(index) != Nil && node_get_type(car(index)) == NUMBER)
      return find(NUMBER, NODE_FROM_INT(-node_get_int(car(index))), Nil);
    if (t == NUMBER || t == NUMBER_UNSIGNED_WORD) return NodeMgr_find_atom(nm, index);
    return index;
  }
};

} // namespace

struct ResolveSymbol {
  bool resolved = false;
  bool is_var = false;
  bool is_define = false;
  bool is_array_def = false;
  bool is_array = false;
  bool is_param = false;
  bool is_constant_1 = false; // the name (or its last component) is a constant
  bool is_constant_2 = false; // the qualified name is a constant
  bool is_function = false;
  node_ptr resolved_name = UNSET;
  node_ptr name = UNSET;
  node_ptr context = UNSET;

  int flags() const {
    return is_var + is_define + is_array_def + is_array + is_param + is_constant_1 + is_constant_2 +
           is_function;
  }
};

ResolveSymbol_ptr ResolveSymbol_create() {
  return new ResolveSymbol();
}

void ResolveSymbol_destroy(ResolveSymbol_ptr self) {
  delete self;
}

node_ptr ResolveSymbol_resolve(ResolveSymbol_ptr self, SymbTable_ptr st, node_ptr name,
                               node_ptr context) {
  *self = ResolveSymbol();
  TesselEnv_ptr env = SymbTable_get_environment(st);
  Resolver r{st, TesselEnv_nodes(env), TesselEnv_errors(env)};
  node_ptr n = NodeMgr_find_atom(r.nm, name);
  node_ptr qualified = Nil;
  if (n != Nil && node_get_type(n) == ATOM) {
    qualified = r.find(DOT, context, n);
  } else if (n != Nil) {
    ParserLineScope line(node_get_lineno(name));
    if (!r.resolve(n, context, qualified)) qualified = Nil;
  }
  self->name = n;
  self->context = context;
  if (qualified != Nil) {
    self->is_var = SymbTable_is_symbol_var(st, qualified);
    self->is_define = SymbTable_is_symbol_define(st, qualified);
    self->is_array = SymbTable_is_symbol_variable_array(st, qualified);
    self->is_array_def = SymbTable_is_symbol_array_define(st, qualified);
    self->is_param = SymbTable_is_symbol_parameter(st, qualified);
    self->is_function = SymbTable_is_symbol_function(st, qualified);
    node_ptr last = qualified;
    while (last != Nil && node_get_type(last) == DOT)
      last = cdr(last);
    if (last != Nil && node_get_type(last) == ATOM)
      self->is_constant_1 = SymbTable_is_symbol_constant(st, last);
    if (n != qualified && SymbTable_is_symbol_constant(st, n)) self->is_constant_1 = true;
    self->is_constant_2 = SymbTable_is_symbol_constant(st, qualified);
  }
  self->resolved_name = self->is_constant_1 ? n : qualified;
  self->resolved = true;
  return self->resolved_name;
}

node_ptr ResolveSymbol_get_resolved_name(ResolveSymbol_ptr self) {
  return self->resolved_name;
}
bool ResolveSymbol_is_var(ResolveSymbol_ptr self) {
  return self->is_var;
}
bool ResolveSymbol_is_define(ResolveSymbol_ptr self) {
  return self->is_define;
}
bool ResolveSymbol_is_array_def(ResolveSymbol_ptr self) {
  return self->is_array_def;
}
bool ResolveSymbol_is_array(ResolveSymbol_ptr self) {
  return self->is_array;
}
bool ResolveSymbol_is_parameter(ResolveSymbol_ptr self) {
  return self->is_param;
}
bool ResolveSymbol_is_function(ResolveSymbol_ptr self) {
  return self->is_function;
}
bool ResolveSymbol_is_constant(ResolveSymbol_ptr self) {
  return self->is_constant_1 != self->is_constant_2;
}
bool ResolveSymbol_is_undefined(ResolveSymbol_ptr self) {
  return self->flags() == 0;
}
bool ResolveSymbol_is_defined(ResolveSymbol_ptr self) {
  return self->flags() > 0;
}
bool ResolveSymbol_is_ambiguous(ResolveSymbol_ptr self) {
  return self->flags() > 1;
}
bool ResolveSymbol_is_error(ResolveSymbol_ptr self) {
  return ResolveSymbol_is_undefined(self) || ResolveSymbol_is_ambiguous(self);
}

char* ResolveSymbol_get_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer) {
  std::string msg;
  if (ResolveSymbol_is_undefined(self)) {
    char* s = sprint_node(printer, self->resolved_name);
    msg = std::string("\"") + s + "\" undefined";
    std::free(s);
  } else if (ResolveSymbol_is_ambiguous(self)) {
    char* n = sprint_node(printer, self->name);
    char* c = sprint_node(printer, self->context);
    msg = std::string("Symbol \"") + n + "\" is ambiguous in \"" + c + "\"";
    std::free(n);
    std::free(c);
  } else {
    return nullptr;
  }
  char* res = static_cast<char*>(std::malloc(msg.size() + 1));
  msg.copy(res, msg.size());
  res[msg.size()] = '\0';
  return res;
}

void ResolveSymbol_print_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer,
                                       FILE* stream) {
  char* msg = ResolveSymbol_get_error_message(self, printer);
  if (msg == nullptr) return;
  std::fprintf(stream, "%s\n", msg);
  std::free(msg);
}

void ResolveSymbol_throw_error(ResolveSymbol_ptr self, TesselEnv_ptr env) {
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  char* msg = ResolveSymbol_get_error_message(self, printer);
  std::string text = msg != nullptr ? msg : "";
  std::free(msg);
  ErrorMgr_rpterr(em, "%s", text.c_str());
}
