// Name resolution: turns a name as written in a module into its fully
// qualified form in an instance context (replacing formal parameters by
// their actual parameters on the way) and classifies it by the kinds the
// symbol table declares for it, so callers can detect undefined and
// ambiguous names and report them with the standard messages.
#include "tessel/core/compile/symb_table/ResolveSymbol.h"

#include "tessel/core/compile/symb_table/SymbCache.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbTable_private.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The marker of the names before a resolution completes.
const node_ptr UNSET = reinterpret_cast<node_ptr>(static_cast<std::uintptr_t>(0xFFFFFFFFu));

// Restores the parser's line number when leaving a scope.
struct LineGuard {
  int saved;
  explicit LineGuard(int line) : saved(tessel_yylineno) { tessel_yylineno = line; }
  ~LineGuard() { tessel_yylineno = saved; }
  LineGuard(const LineGuard&) = delete;
  LineGuard& operator=(const LineGuard&) = delete;
};

// The qualified forms of the shared names resolved so far, by (name,
// context), with whether their resolution succeeded. Shared nodes never
// change, so an entry holds while the table's parameters stay the same: a
// name of many components then costs one step beyond its longest prefix
// resolved before (names of deep instances, long chains of selections).
// Inside a scope (ResolveSymbol_enter_scope), names with unshared nodes are
// remembered too, until the outermost scope closes.
struct PrefixMemo {
  struct Key {
    node_ptr name;
    node_ptr context;
    bool operator==(const Key& o) const { return name == o.name && context == o.context; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<node_ptr>()(k.name) * 31 + std::hash<node_ptr>()(k.context);
    }
  };
  struct Entry {
    node_ptr prefix;
    bool ok;
    bool scoped; // forgotten when the scope closes
  };
  std::unordered_map<Key, Entry, KeyHash> entries;
  int scopes = 0;                      // scopes open
  std::vector<Key> scoped_keys;        // the entries to forget when they close
  SymbTable_ptr table = nullptr;       // the table the entries were made in
  std::uint64_t parameter_changes = 0; // its parameter changes then
};

// Whether the node's parts are values, not nodes: an atom (its text), a
// number or another constant that holds its value itself.
bool holds_values(node_ptr n) {
  return node_get_type(n) == ATOM || node_is_leaf(n);
}

// The shared form of a name or index tree, made bottom-up over the shared
// forms of its parts, so that asking again for an equal tree finds the same
// nodes instead of making new ones over fresh unshared parts. A bit
// number is a value, never a node; the walk is iterative.
node_ptr shared_form(NodeMgr_ptr nm, node_ptr root) {
  if (root == Nil || NodeMgr_is_shared(nm, root)) return root;
  if (holds_values(root)) return NodeMgr_find_atom(nm, root);
  std::unordered_map<node_ptr, node_ptr> done;
  const auto form = [&](node_ptr n) { return n == Nil ? Nil : done.at(n); };
  std::vector<std::pair<node_ptr, bool>> todo{{root, false}};
  while (!todo.empty()) {
    const auto [n, children_done] = todo.back();
    todo.pop_back();
    if (n == Nil || done.count(n) != 0) continue;
    if (NodeMgr_is_shared(nm, n) || holds_values(n)) {
      done[n] = NodeMgr_find_atom(nm, n);
      continue;
    }
    const bool value_right = node_get_type(n) == BIT;
    if (!children_done) {
      todo.emplace_back(n, true);
      todo.emplace_back(car(n), false);
      if (!value_right) todo.emplace_back(cdr(n), false);
      continue;
    }
    done[n] =
        NodeMgr_find_node(nm, node_get_type(n), form(car(n)), value_right ? cdr(n) : form(cdr(n)));
  }
  return done.at(root);
}

// Whether the node's shared form is found or made without a node over an
// unshared part: a leaf, or a node whose parts are shared (or values).
bool shares_alone(NodeMgr_ptr nm, node_ptr n) {
  if (n == Nil || NodeMgr_is_shared(nm, n) || holds_values(n)) return true;
  const auto part = [&](node_ptr p) { return p == Nil || NodeMgr_is_shared(nm, p); };
  switch (node_get_type(n)) {
  case BIT:
    return part(car(n));
  case DOT:
  case ARRAY:
  case CONTEXT:
    return part(car(n)) && part(cdr(n));
  default:
    return false;
  }
}

struct Resolver {
  SymbTable_ptr st;
  NodeMgr_ptr nm;
  ErrorMgr_ptr em;
  PrefixMemo& memo;

  // Whether the selection's own operand and context are shared nodes, so
  // that the meaning of the shared selection cannot change under a memo
  // entry (an unshared operand may be freed and its memory reused).
  bool stable_selection(node_ptr sel, node_ptr context) const {
    if (!NodeMgr_is_shared(nm, sel) || (context != Nil && !NodeMgr_is_shared(nm, context)))
      return false;
    switch (node_get_type(sel)) {
    case DOT:
    case ARRAY:
      return cdr(sel) == Nil || NodeMgr_is_shared(nm, cdr(sel));
    case BIT: // the bit number is a value
      return true;
    default: // BIT_SELECTION: its bounds are resolved names of their own
      return false;
    }
  }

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
    const PrefixMemo::Entry* known = nullptr;         // the longest prefix resolved before
    for (;;) {
      if (n == Nil) break;
      auto hit = memo.entries.find({n, context});
      if (hit != memo.entries.end()) {
        known = &hit->second;
        break;
      }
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
    bool ok = known != nullptr ? known->ok : base(n, context, prefix);
    if (known != nullptr) prefix = known->prefix;
    // Whether every node below the current selection is stable (see
    // stable_selection): only then is its result kept.
    bool stable = known != nullptr ? !known->scoped : n != Nil && NodeMgr_is_shared(nm, n);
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
      stable = stable && stable_selection(sel, sel_context);
      if (stable) {
        memo.entries[{sel, sel_context}] = {prefix, ok, false};
      } else if (memo.scopes > 0 && memo.entries.count({sel, sel_context}) == 0) {
        memo.entries[{sel, sel_context}] = {prefix, ok, true};
        memo.scoped_keys.push_back({sel, sel_context});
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
    return shared_form(nm, index);
  }
};

} // namespace

// The answer of the last resolution.
struct ResolveAnswer {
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

struct ResolveSymbol : ResolveAnswer {
  PrefixMemo memo; // kept from one resolution to the next
};

node_ptr ResolveSymbol_follow_parameter(SymbTable_ptr st, node_ptr parameter, node_ptr& context) {
  node_ptr actual = SymbTable_get_flatten_actual_parameter(st, parameter);
  for (;;) {
    for (; actual != Nil && node_get_type(actual) == CONTEXT; actual = cdr(actual))
      context = car(actual);
    if (actual == Nil || node_get_type(actual) != ATOM) return actual;
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, actual, context);
    if (ResolveSymbol_is_error(rs) || !ResolveSymbol_is_parameter(rs)) return actual;
    actual = SymbTable_get_flatten_actual_parameter(st, ResolveSymbol_get_resolved_name(rs));
  }
}

void ResolveSymbol_enter_scope(ResolveSymbol_ptr self) {
  ++self->memo.scopes;
}

void ResolveSymbol_forget(ResolveSymbol_ptr self) {
  self->memo.entries.clear();
  self->memo.scoped_keys.clear();
}

std::size_t ResolveSymbol_memo_size(ResolveSymbol_ptr self) {
  return self->memo.entries.size();
}

void ResolveSymbol_leave_scope(ResolveSymbol_ptr self) {
  PrefixMemo& memo = self->memo;
  if (--memo.scopes > 0) return;
  for (const PrefixMemo::Key& key : memo.scoped_keys) {
    auto it = memo.entries.find(key);
    if (it != memo.entries.end() && it->second.scoped) memo.entries.erase(it);
  }
  memo.scoped_keys.clear();
}

ResolveSymbol_ptr ResolveSymbol_create() {
  return new ResolveSymbol();
}

void ResolveSymbol_destroy(ResolveSymbol_ptr self) {
  delete self;
}

node_ptr ResolveSymbol_resolve(ResolveSymbol_ptr self, SymbTable_ptr st, node_ptr name,
                               node_ptr context) {
  // The memo stays: only the answer is reset.
  PrefixMemo& memo = self->memo;
  static_cast<ResolveAnswer&>(*self) = ResolveAnswer();
  const std::uint64_t parameter_changes = SymbTable_get_parameter_changes(st);
  if (memo.table != st || memo.parameter_changes != parameter_changes) {
    memo.entries.clear();
    memo.scoped_keys.clear();
    memo.table = st;
    memo.parameter_changes = parameter_changes;
  }
  TesselEnv_ptr env = SymbTable_get_environment(st);
  Resolver r{st, TesselEnv_nodes(env), TesselEnv_errors(env), memo};
  // A compound name over unshared parts is walked as it is: its shared
  // node asked of the table would be a new one over those parts at every
  // call (the resolution makes the qualified name from shared parts).
  node_ptr n = shares_alone(r.nm, name) ? NodeMgr_find_atom(r.nm, name) : name;
  node_ptr qualified = Nil;
  if (n != Nil && node_get_type(n) == ATOM) {
    qualified = r.find(DOT, context, n);
  } else if (n != Nil && node_get_type(n) == DOT && car(n) == Nil) {
    // A name without a prefix is the same in every context (and has no
    // entry in the memo, which keeps selections only). When its atom is
    // already the shared one, the shared name is its own resolution.
    node_ptr atom = NodeMgr_find_atom(r.nm, cdr(n));
    qualified = atom == cdr(n) && NodeMgr_is_shared(r.nm, n) ? n : r.find(DOT, Nil, atom);
  } else if (n != Nil) {
    ParserLineScope line(node_get_lineno(name));
    if (!r.resolve(n, context, qualified)) qualified = Nil;
  }
  self->name = n;
  self->context = context;
  if (qualified != Nil) {
    // One lookup of the qualified name answers every question on it.
    const SymbTableType kind = SymbCache_get_symbol_kind(st->cache, qualified);
    self->is_var = (kind & STT_VAR) != 0;
    self->is_define = kind == STT_DEFINE;
    self->is_array = kind == STT_VARIABLE_ARRAY;
    self->is_array_def = kind == STT_ARRAY_DEFINE;
    self->is_param = kind == STT_PARAMETER;
    self->is_function = kind == STT_FUNCTION;
    node_ptr last = qualified;
    while (last != Nil && node_get_type(last) == DOT)
      last = cdr(last);
    if (last != Nil && node_get_type(last) == ATOM)
      self->is_constant_1 = SymbTable_is_symbol_constant(st, last);
    if (n != qualified && SymbTable_is_symbol_constant(st, n)) self->is_constant_1 = true;
    self->is_constant_2 = kind == STT_CONSTANT;
    // A constant answers with the name itself, which callers keep: shared.
    if (self->is_constant_1) n = shared_form(r.nm, n);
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
