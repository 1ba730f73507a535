// Arrays in flattening: indexing with constant and non-constant indices
// (bounds checks, element chains ending in the out-of-bounds failure),
// indices pushed into conditional arrays, word-array reads and writes,
// constant arrays, element-wise comparisons and assignments of whole
// arrays, and the internal array structures that hold written and constant
// arrays one element expression per index.
#include "tessel/core/compile/flattening/FlattenerCore_private.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/flattening/internal_array.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Rewrites array expressions into expressions over single elements where the array's type allows
// it. A selection is flattened from its innermost operand outwards, one index at a time; a
// constant index picks one element, another index becomes a chain of conditions, and a conditional
// array has the index moved into its branches. Writes and constant arrays produce an internal
// structure holding one expression per index, which later reads, writes and comparisons take apart
// again. Much of the work goes back through c.flatten, so these functions call each other
// indirectly. Failure nodes take their line from tessel_yylineno, which must therefore be set
// before they are made.
bool is_type(node_ptr e, int t) {
  return e != Nil && node_get_type(e) == t;
}
// Both kinds share one layout: car is COLON(condition, value) and cdr is the rest of the chain.
// The walks below rely on it.
bool is_conditional(node_ptr e) {
  return is_type(e, CASE) || is_type(e, IFTHENELSE);
}
bool is_word_constant(node_ptr e) {
  return is_type(e, NUMBER_UNSIGNED_WORD) || is_type(e, NUMBER_SIGNED_WORD);
}
// Valid for word constants alone, since it reads the word member of the node's union; test with
// is_word_constant first.
WordNumber_ptr word_of(node_ptr e) {
  return static_cast<WordNumber_ptr>(e->left.wntype);
}

bool expand_wordarrays(const FlattenCall& c) {
  return opt_expand_wordarrays(OptsHandler_get_instance(c.env()));
}

node_ptr number(const FlattenCall& c, int k) {
  return c.find(NUMBER, NODE_FROM_INT(k), Nil);
}

// A word constant used as a number becomes the NUMBER of its unsigned value.
node_ptr as_number(const FlattenCall& c, node_ptr k) {
  if (is_word_constant(k))
    return number(c, static_cast<int>(WordNumber_get_unsigned_value(word_of(k))));
  return k;
}

// The largest index a word array's address width can express: width 3 gives 7.
int wordarray_upper_bound(const FlattenCall& c, SymbType_ptr t) {
  return static_cast<int>(WordNumber_get_unsigned_value(WordNumberMgr_max_unsigned_value(
      TesselEnv_words(c.env()), SymbType_get_wordarray_awidth(t))));
}

node_ptr wrap(const FlattenCall& c, node_ptr e, bool next) {
  return next ? c.find(NEXT, e, Nil) : e;
}

// Makes a failure node to stand in an expression; nothing is raised here. It ends a chain of index
// tests, where it is the value if none of them holds.
node_ptr out_of_bounds(const FlattenCall& c) {
  return ErrorMgr_failure_make(c.errors(), "array access out of bounds",
                               FAILURE_ARRAY_OUT_OF_BOUNDS, tessel_yylineno);
}

// The index constant c(i): a word constant of the index's width when the
// index is a word, else the NUMBER i.
node_ptr index_constant(const FlattenCall& c, SymbType_ptr index_type, int i) {
  // The constant must have the index's own width and sign because it is compared with the index.
  // With no type known, a plain NUMBER is used.
  if (index_type != nullptr && SymbType_is_word(index_type)) {
    const int w = SymbType_get_word_width(index_type);
    if (SymbType_is_signed_word(index_type))
      return c.find(
          NUMBER_SIGNED_WORD,
          NODE_PTR(WordNumberMgr_signed_integer_to_word_number(TesselEnv_words(c.env()), i, w)),
          Nil);
    return c.find(NUMBER_UNSIGNED_WORD,
                  NODE_PTR(WordNumberMgr_integer_to_word_number(TesselEnv_words(c.env()),
                                                                static_cast<std::uint64_t>(i), w)),
                  Nil);
  }
  return number(c, i);
}

node_ptr ite(const FlattenCall& c, node_ptr cond, node_ptr t, node_ptr e) {
  return ExprMgr_ite(TesselEnv_exprs(c.env()), cond, t, e, c.st);
}

// Counts the top-level elements, so a nested literal counts as one; a missing body gives 0.
int array_define_size(const FlattenCall& c, node_ptr a) {
  node_ptr body = SymbTable_get_array_define_body(c.st, a);
  int n = 0;
  for (node_ptr l = body == Nil ? Nil : car(body); l != Nil; l = cdr(l))
    ++n;
  return n;
}

// Strips wrappers in a loop until something with known bounds is reached. One function serves both
// bounds so that the two walks cannot differ.
int bound(const FlattenCall& c, node_ptr a, bool lower) {
  while (true) {
    if (SymbTable_is_symbol_variable_array(c.st, a)) {
      SymbType_ptr t = SymbTable_get_variable_array_type(c.st, a);
      if (SymbType_is_array(t))
        return lower ? SymbType_get_array_lower_bound(t) : SymbType_get_array_upper_bound(t);
      // A word array starts at 0 and ends at the largest value of its address width.
      if (SymbType_is_wordarray(t)) return lower ? 0 : wordarray_upper_bound(c, t);
      ErrorMgr_rpterr(c.errors(), "Unexpected array type");
    }
    // Elements of an array define are numbered from 0, so three elements give 0..2.
    if (SymbTable_is_symbol_array_define(c.st, a)) return lower ? 0 : array_define_size(c, a) - 1;
    if (SymbTable_is_symbol_define(c.st, a)) {
      a = SymbTable_get_define_flatten_body(c.st, a);
      continue;
    }
    if (is_conditional(a)) {
      // The first branch speaks for the whole conditional; the other branches are not compared
      // with it.
      a = cdr(car(a));
      continue;
    }
    if (is_type(a, NEXT) || is_type(a, SMALLINIT)) {
      a = car(a);
      continue;
    }
    if (is_type(a, INTERNAL_ARRAY_STRUCT))
      return lower ? Compile_get_internal_array_lower_bound(a)
                   : Compile_get_internal_array_upper_bound(a);
    if (lower) error_unreachable_code_at(__FILE__, __LINE__, "_get_array_lower_bound");
    error_unreachable_code_at(__FILE__, __LINE__, "_get_array_upper_bound");
  }
}

// The word-array type behind an array expression, or null.
SymbType_ptr wordarray_type(const FlattenCall& c, node_ptr a) {
  // Follows the first branch of conditionals, as bound does, and looks through next and init down
  // to the array itself.
  while (is_conditional(a) || is_type(a, NEXT) || is_type(a, SMALLINIT))
    a = is_conditional(a) ? cdr(car(a)) : car(a);
  SymbType_ptr t = nullptr;
  if (SymbTable_is_symbol_variable_array(c.st, a))
    t = SymbTable_get_variable_array_type(c.st, a);
  else if (is_type(a, INTERNAL_ARRAY_STRUCT))
    t = Compile_get_internal_array_subtype(a);
  return t != nullptr && SymbType_is_wordarray(t) ? t : nullptr;
}

node_ptr make_internal_array_struct(const FlattenCall& c, int lo, int hi, SymbType_ptr type,
                                    node_ptr* vector) {
  // The layout is STRUCT(TYPEOF(type, lo..hi), vector), which the accessors below take apart. The
  // vector goes in by address, so two structures with equal elements in different vectors are
  // different nodes.
  node_ptr info = c.find(TYPEOF, NODE_PTR(type), c.find(TWODOTS, number(c, lo), number(c, hi)));
  return c.find(INTERNAL_ARRAY_STRUCT, info, NODE_PTR(vector));
}

// The element vectors of internal array structures. Structures are
// hash-consed nodes that any later expression may share, so their vectors
// are kept for the life of the process.
node_ptr* new_vector(int size) {
  static std::vector<std::unique_ptr<node_ptr[]>> vectors;
  // Growing the outer vector moves the owning pointers but not the arrays they own, so addresses
  // stored in nodes stay valid. The slots start as null, and a size below 1 still allocates one
  // slot.
  vectors.emplace_back(new node_ptr[static_cast<std::size_t>(size > 0 ? size : 1)]());
  return vectors.back().get();
}

// Step 2: an index pushed into a conditional array. The right spine of a
// case chain is followed in a loop; only the branches recurse.
node_ptr distribute_array_index(const FlattenCall& c, node_ptr e, node_ptr x, bool next) {
  struct Entry {
    int kind;
    node_ptr left;
  };
  std::vector<Entry> spine;
  while (true) {
    // A next around a conditional applies to all that lies below it. It is taken off here,
    // remembered, and put back at the conditions and leaves.
    if (is_type(e, NEXT)) {
      while (is_type(e, NEXT))
        e = car(e);
      next = true;
      continue;
    }
    if (!is_conditional(e)) break;
    // The branch is finished before moving on, with the next flag as it stands at this depth; the
    // rest of the chain is handled by the loop.
    spine.push_back({node_get_type(e), distribute_array_index(c, car(e), x, next)});
    e = cdr(e);
  }
  node_ptr result;
  // A failure has no elements, so it stays as the end of the chain.
  if (is_type(e, FAILURE)) {
    result = e;
  } else if (is_type(e, COLON)) {
    // The index goes into the value but not the condition, while next applies to both: next(q ? a
    // : b)[2] becomes next(q) ? next(a[2]) : next(b[2]).
    result = c.find(COLON, next ? c.find(NEXT, car(e), Nil) : car(e),
                    distribute_array_index(c, cdr(e), x, next));
  } else if (is_type(x, NUMBER)) {
    // With a constant index it makes no difference whether next stands inside or outside, so the
    // whole selection is wrapped.
    result = c.flatten(wrap(c, c.find(ARRAY, e, x), next), Nil);
  } else {
    // With another index, next must cover the array alone; around the whole selection it would
    // also move the index to the next state.
    result = c.flatten(c.find(ARRAY, wrap(c, e, next), x), Nil);
  }
  // Rebuilds from the innermost condition outwards, keeping the kind of each conditional node.
  for (auto it = spine.rbegin(); it != spine.rend(); ++it)
    result = c.find(it->kind, it->left, result);
  return result;
}

// Step 3: a read by an index that is not a constant of the array.
node_ptr flatten_array_access(const FlattenCall& c, node_ptr a, node_ptr x, bool next) {
  int lo, hi;
  // Declared arrays take their bounds from the symbol table; other expressions must have an array
  // type, or the selection is an error.
  if (SymbTable_is_symbol_variable_array(c.st, a) || SymbTable_is_symbol_array_define(c.st, a)) {
    lo = bound(c, a, true);
    hi = bound(c, a, false);
  } else {
    SymbType_ptr t = c.type_of(a);
    if (t == nullptr || !SymbType_is_array(t)) ErrorMgr_error_lhs_of_index_is_not_array(c.errors());
    lo = SymbType_get_array_lower_bound(t);
    hi = SymbType_get_array_upper_bound(t);
  }
  SymbType_ptr xt = c.type_of(x);
  if (xt != nullptr && SymbType_is_word(xt)) {
    const int w = SymbType_get_word_width(xt);
    const bool is_signed = SymbType_is_signed_word(xt);
    // The largest value the index can take, by its width and sign: 3 for two unsigned bits, and 3
    // again for three signed bits.
    const std::uint64_t dv = WordNumber_get_unsigned_value(
        is_signed ? WordNumberMgr_max_signed_value(TesselEnv_words(c.env()), w)
                  : WordNumberMgr_max_unsigned_value(TesselEnv_words(c.env()), w));
    const std::int64_t d = static_cast<std::int64_t>(dv);
    // Bounds are narrowed to what the index can express, as index_constant needs values that fit
    // its width. A two-bit unsigned index into 0..9 is tried for 0..3; a three-bit signed one
    // never goes below -4.
    if (!is_signed && lo < 0) lo = 0;
    if (is_signed && lo < -(d + 1)) lo = static_cast<int>(-(d + 1));
    if (hi > 0 && hi > d) hi = static_cast<int>(d);
  }
  node_ptr k = CompileFlatten_resolve_number(c.st, x, Nil);
  if (k != Nil) {
    const int v = node_get_int(as_number(c, k));
    // The narrowed bounds are also the ones used for this check and named in its message.
    if (v < lo || v > hi) ErrorMgr_error_array_out_of_bounds(c.errors(), v, lo, hi);
    return wrap(c, c.find(ARRAY, a, number(c, v)), next);
  }
  node_ptr result = out_of_bounds(c);
  // Working downwards puts the lowest index outermost. For 0..2 the result is x = 0 ? a[0] : x = 1
  // ? a[1] : x = 2 ? a[2] : failure.
  for (int i = hi; i >= lo; --i) {
    node_ptr ci = index_constant(c, xt, i);
    // Flattening the selection with a constant index lets nested arrays and definitions be worked
    // out for each element. Here next belongs to the element, and x is compared as it is.
    node_ptr ei = c.flatten(wrap(c, c.find(ARRAY, a, ci), next), Nil);
    result = ite(c, ExprMgr_equal(TesselEnv_exprs(c.env()), x, ci, c.st), ei, result);
  }
  return result;
}

node_ptr read_internal_array(const FlattenCall& c, node_ptr s, node_ptr x, node_ptr context,
                             bool next, bool init) {
  const int lo = Compile_get_internal_array_lower_bound(s);
  const int hi = Compile_get_internal_array_upper_bound(s);
  node_ptr* v = Compile_get_internal_array_local_array(s);
  // At most one operator is put around an element, next taking precedence over init.
  auto wrapped = [&](node_ptr e) {
    if (next) return c.find(NEXT, e, Nil);
    if (init) return c.find(SMALLINIT, e, Nil);
    return e;
  };
  node_ptr k = CompileFlatten_resolve_number(c.st, x, context);
  if (k != Nil) {
    const int kv = node_get_int(as_number(c, k));
    if (kv < lo || kv > hi) ErrorMgr_error_array_out_of_bounds(c.errors(), kv, lo, hi);
    // Slots count from 0 whatever the lower bound is: with bounds 2..6, index 5 reads slot 3.
    return wrapped(v[kv - lo]);
  }
  SymbType_ptr xt = c.type_of(x);
  node_ptr result = out_of_bounds(c);
  // The same chain as in flatten_array_access, but the elements come from the vector and are not
  // flattened again.
  for (int i = hi; i >= lo; --i)
    result = ite(c, ExprMgr_equal(TesselEnv_exprs(c.env()), x, index_constant(c, xt, i), c.st),
                 wrapped(v[i - lo]), result);
  return result;
}

// Builds a new structure and leaves the old one untouched, since its node may be shared. Over [p,
// q, r] from 0, writing v at 1 gives [p, v, r]; at a variable x, slot 1 becomes x != 1 ? q : v.
node_ptr write_array(const FlattenCall& c, node_ptr a, node_ptr x, node_ptr value, bool next,
                     node_ptr context) {
  const int lo = bound(c, a, true);
  const int hi = bound(c, a, false);
  node_ptr* n = new_vector(hi - lo + 1);
  node_ptr k = CompileFlatten_resolve_number(c.st, x, context);
  int kv = 0;
  // A constant index is checked before any element is built, and afterwards selects the one slot
  // that changes.
  if (k != Nil) {
    kv = node_get_int(as_number(c, k));
    if (kv < lo || kv > hi) ErrorMgr_error_array_out_of_bounds(c.errors(), kv, lo, hi);
  }
  SymbType_ptr xt = c.type_of(x);
  SymbType_ptr type = nullptr;
  if (is_type(a, INTERNAL_ARRAY_STRUCT)) {
    node_ptr* s = Compile_get_internal_array_local_array(a);
    type = Compile_get_internal_array_subtype(a);
    for (int i = lo; i <= hi; ++i) {
      // Next is put on the old element alone; the written value is used as given.
      node_ptr si = wrap(c, s[i - lo], next);
      if (k != Nil)
        n[i - lo] = i == kv ? value : si;
      else
        n[i - lo] =
            ite(c, ExprMgr_notequal(TesselEnv_exprs(c.env()), x, index_constant(c, xt, i), c.st),
                si, value);
    }
  } else {
    // For an array define no type is found and null is recorded in the new structure, so readers
    // of the type must allow for null.
    if (SymbTable_is_symbol_variable_array(c.st, a))
      type = SymbTable_get_variable_array_type(c.st, a);
    for (int i = hi; i >= lo; --i) {
      node_ptr ci = index_constant(c, xt, i);
      // A named array has no vector to copy from, so each element is obtained by flattening a
      // selection with a constant index.
      node_ptr ei = c.flatten(wrap(c, c.find(ARRAY, a, ci), next), Nil);
      if (k != Nil)
        n[i - lo] = i == kv ? value : ei;
      else
        n[i - lo] = ite(c, ExprMgr_notequal(TesselEnv_exprs(c.env()), x, ci, c.st), ei, value);
    }
  }
  return make_internal_array_struct(c, lo, hi, type, n);
}

bool is_array_name(const FlattenCall& c, node_ptr a) {
  return SymbTable_is_symbol_variable_array(c.st, a) || SymbTable_is_symbol_array_define(c.st, a);
}

// The array an element-wise comparison is decided on: a variable array,
// next of one, or an internal array structure.
bool is_expandable(const FlattenCall& c, node_ptr l) {
  // An array define answers false here, so a comparison with one on the left is not split into
  // elements.
  if (is_type(l, INTERNAL_ARRAY_STRUCT)) return true;
  if (is_type(l, NEXT)) l = car(l);
  return l != Nil && SymbTable_is_symbol_variable_array(c.st, l);
}

} // namespace

// The bounds are kept as NUMBER nodes in the range under TYPEOF, so no type is needed to read
// them.
int Compile_get_internal_array_lower_bound(node_ptr s) {
  return node_get_int(car(cdr(car(s))));
}
int Compile_get_internal_array_upper_bound(node_ptr s) {
  return node_get_int(cdr(cdr(car(s))));
}
// The type recorded is that of the array as a whole, which is how wordarray_type can test it. It
// is null after a write to an array define.
SymbType_ptr Compile_get_internal_array_subtype(node_ptr s) {
  return reinterpret_cast<SymbType_ptr>(car(car(s)));
}
// Index i is at slot i minus the lower bound. The vector belongs to the store in new_vector, so
// callers must not free it, and writing to it would change every expression sharing the node.
node_ptr* Compile_get_internal_array_local_array(node_ptr s) {
  return reinterpret_cast<node_ptr*>(cdr(s));
}
int Compile_get_internal_array_local_array_size(node_ptr s) {
  return Compile_get_internal_array_upper_bound(s) - Compile_get_internal_array_lower_bound(s) + 1;
}

namespace {

// ARRAY(a, i) over the flattened a (r): the index flattened and applied.
node_ptr apply_index(const FlattenCall& c, node_ptr e, node_ptr r, node_ptr context) {
  bool next = is_type(car(e), NEXT);
  // A define is replaced by its body, flattened in the define's own context and not in that of the
  // selection. The loop covers a define whose body is again a define.
  while (r != Nil && SymbTable_is_symbol_define(c.st, r))
    r = c.flatten(SymbTable_get_define_body(c.st, r), SymbTable_get_define_context(c.st, r));
  // The flattened operand may bring its own next. It is moved into the flag so that the tests
  // below see the bare array; together with a next written in e it would be nested, which is an
  // error.
  if (is_type(r, NEXT)) {
    if (next) ErrorMgr_rpterr(c.errors(), "Nested next operator.\n");
    r = car(r);
    next = true;
  }
  if (cdr(e) == Nil) error_unreachable_code_at(__FILE__, __LINE__, "flattener_core_flatten");
  node_ptr i = c.flatten(cdr(e), context);
  node_ptr k = CompileFlatten_resolve_number(c.st, i, context);
  node_ptr x = k != Nil ? k : i;
  SymbType_ptr t = c.type_of(r);
  // Elements of a plain array are named by NUMBERs, so a word constant is converted. For word
  // arrays it stays a word, as its width is checked below.
  if (is_word_constant(x) && t != nullptr && SymbType_is_array(t)) x = as_number(c, x);
  // Conditionals go first because the tests after this point expect a single array.
  if (is_conditional(r)) return distribute_array_index(c, r, x, next);
  // An index that is not a constant needs the chain of tests; from here on x is a constant.
  if (!is_type(x, NUMBER) && !is_type(x, NUMBER_UNSIGNED_WORD))
    return flatten_array_access(c, r, x, next);
  // Word arrays can be selected by element name just when they are expanded; otherwise they count
  // as not indexable here.
  const bool wa = t != nullptr && SymbType_is_wordarray(t) && expand_wordarrays(c);
  if (t == nullptr || !(SymbType_is_array(t) || wa || SymbType_is_intarray(t)))
    ErrorMgr_error_lhs_of_index_is_not_array(c.errors());
  if (SymbType_is_array(t)) {
    const int kv = node_get_int(x);
    const int lo = SymbType_get_array_lower_bound(t), hi = SymbType_get_array_upper_bound(t);
    if (kv < lo || kv > hi) ErrorMgr_error_array_out_of_bounds(c.errors(), kv, lo, hi);
  } else if (wa) {
    const int aw = SymbType_get_wordarray_awidth(t);
    // A NUMBER gets width -1, which matches no address width, so a word array must be indexed by a
    // word constant of exactly its own width.
    const int xw = is_word_constant(x) ? WordNumber_get_width(word_of(x)) : -1;
    if (xw != aw)
      ErrorMgr_rpterr(c.errors(), "Word array index of different size:Expected %d found %d", aw,
                      xw);
  }
  // An unbounded array has no element symbols, so the read stays a WAREAD. In mode 1 the array is
  // first replaced by its definition.
  if (SymbType_is_intarray(t)) {
    node_ptr r1 = c.mode == 1 ? MasterCompileFlattener_get_definition(c.master(), c.st, r, 1) : r;
    return wrap(c, c.find(WAREAD, r1, x), next);
  }
  node_ptr elem = c.find(ARRAY, r, x);
  // In mode 1 the element is replaced by its definition before next is put around it.
  if (c.mode == 1) elem = MasterCompileFlattener_get_definition(c.master(), c.st, elem, 1);
  return wrap(c, elem, next);
}

} // namespace

node_ptr flatten_array_selection(const FlattenCall& c, node_ptr e, node_ptr context) {
  // A chain a[i][j]... of selections, outermost first, down to the first
  // that names a declared symbol (through a next on the way). The names are
  // resolved first, in one scope of the resolver, so that each costs one
  // step beyond the one before; then the chain is flattened bottom-up.
  std::vector<node_ptr> chain;
  node_ptr declared = Nil; // the resolved name of the selection that names a symbol
  node_ptr base = Nil;     // else the operand under the chain
  {
    // The resolver scope ends with this block, before flattening starts, since flattening may
    // resolve other names.
    ResolveSymbolScope scope(SymbTable_get_resolver(c.st));
    for (node_ptr x = e;;) {
      tessel_yylineno = node_get_lineno(x);
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, x, context);
      // If x[1] is a declared array, x[1][2] stops at x[1] and leaves one index in the chain. If e
      // itself is declared, the chain is empty and its definition is the result.
      if (ResolveSymbol_is_defined(rs)) {
        declared = ResolveSymbol_get_resolved_name(rs);
        break;
      }
      chain.push_back(x);
      node_ptr a = car(x);
      // The next is skipped for the lookup and not lost: apply_index reads it again from the
      // selection it belongs to.
      if (is_type(a, NEXT)) a = car(a);
      if (!is_type(a, ARRAY) || !NodeWalker_can_handle(c.self, a)) {
        base = a;
        break;
      }
      x = a;
    }
  }
  node_ptr r;
  if (declared != Nil) {
    r = MasterCompileFlattener_get_definition(c.master(), c.st, declared, c.mode);
  } else {
    // The chain is not empty here, because base is set just after a selection has been pushed.
    tessel_yylineno = node_get_lineno(chain.back());
    r = c.flatten(base, context);
  }
  // The innermost selection was pushed last, so walking backwards applies the indices in the order
  // they are written. Each gets its own line for its errors.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    tessel_yylineno = node_get_lineno(*it);
    r = apply_index(c, *it, r, context);
  }
  return r;
}

node_ptr flatten_waread(const FlattenCall& c, node_ptr a, node_ptr i, node_ptr context) {
  if (is_conditional(a) && is_type(car(a), COLON)) {
    // The read goes into every branch; the case chain is followed in a loop.
    std::vector<node_ptr> spine;
    for (; is_conditional(a) && is_type(car(a), COLON); a = cdr(a))
      spine.push_back(a);
    // A failure at the end of the chain becomes an out-of-bounds failure at the current line;
    // another tail is read like a branch.
    node_ptr result =
        is_type(a, FAILURE) ? out_of_bounds(c) : c.flatten(c.find(WAREAD, a, i), context);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      node_ptr v = c.flatten(c.find(WAREAD, cdr(car(*it)), i), context);
      // The condition is reused unchanged and only the value is replaced by its read: (q ? a : b)
      // read at i gives q ? a[i] : b[i].
      result = c.fresh(node_get_type(*it), c.fresh(COLON, car(car(*it)), v), result);
    }
    return result;
  }
  if ((is_type(a, NEXT) || is_type(a, SMALLINIT)) && is_type(car(a), INTERNAL_ARRAY_STRUCT))
    return read_internal_array(c, car(a), i, context, is_type(a, NEXT), is_type(a, SMALLINIT));
  if (is_type(a, INTERNAL_ARRAY_STRUCT)) return read_internal_array(c, a, i, context, false, false);
  node_ptr inner = (is_type(a, NEXT) || is_type(a, SMALLINIT)) ? car(a) : a;
  // For a declared array the read is the same as a selection and goes that way, with its next or
  // init still in place.
  if (inner != Nil && is_array_name(c, inner)) return c.flatten(c.find(ARRAY, a, i), context);
  SymbType_ptr t = c.type_of(a);
  if (t == nullptr || SymbType_is_error(t)) ErrorMgr_tessel_exit(c.errors(), 1);
  // Arrays of these types that are neither declared nor structures have no separate elements to
  // choose from, so the read is kept as it is.
  if (SymbType_is_intarray(t) || SymbType_is_wordarray(t)) return c.fresh(WAREAD, a, i);
  if (!SymbType_is_array(t))
    error_unreachable_code_at(__FILE__, __LINE__, "flattener_core_flatten");
  bool next = false;
  node_ptr b = a;
  if (is_type(a, NEXT)) {
    b = car(a);
    next = true;
  } else if (is_type(a, SMALLINIT)) {
    b = car(a);
  }
  return flatten_array_access(c, b, i, next);
}

node_ptr flatten_wawrite(const FlattenCall& c, node_ptr a, node_ptr i, node_ptr v,
                         node_ptr context) {
  if (is_conditional(a) && is_type(car(a), COLON)) {
    // The write goes into every branch; the case chain is followed in a loop.
    node_ptr iv = c.find(WAWRITE, i, v);
    std::vector<node_ptr> spine;
    for (; is_conditional(a) && is_type(car(a), COLON); a = cdr(a))
      spine.push_back(a);
    // Writing into a failure has no effect, so it stays as the end of the chain.
    node_ptr result = is_type(a, FAILURE) ? a : c.flatten(c.find(WAWRITE, a, iv), context);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      node_ptr w = c.flatten(c.find(WAWRITE, cdr(car(*it)), iv), context);
      result = c.fresh(node_get_type(*it), c.fresh(COLON, car(car(*it)), w), result);
    }
    return result;
  }
  // Declared arrays and structures are expanded into a new structure with one expression per
  // index.
  if (is_type(a, INTERNAL_ARRAY_STRUCT) || (a != Nil && is_array_name(c, a)))
    return write_array(c, a, i, v, false, context);
  // The same with next: the flag is passed on and reaches the old elements, while the index and
  // the value stay as written.
  if (is_type(a, NEXT) &&
      (is_type(car(a), INTERNAL_ARRAY_STRUCT) || (car(a) != Nil && is_array_name(c, car(a)))))
    return write_array(c, car(a), i, v, true, context);
  SymbType_ptr t = c.type_of(a);
  if (t == nullptr || SymbType_is_error(t)) ErrorMgr_tessel_exit(c.errors(), 1);
  // Unbounded and word arrays keep a symbolic write; another type that gets this far has no
  // expansion and is an error.
  if (!SymbType_is_intarray(t) && !SymbType_is_wordarray(t))
    ErrorMgr_rpterr(c.errors(), "Unexpected array type");
  return c.fresh(WAWRITE, a, c.fresh(WAWRITE, i, v));
}

node_ptr flatten_const_array(const FlattenCall& c, node_ptr t, node_ptr v) {
  SymbType_ptr type = nullptr;
  int lo = 0, hi = -1;
  // The type is either given directly under ITYPE or taken from the variable or array named in
  // car(t).
  if (is_type(t, ITYPE)) {
    type = SymbType_from_node(c.env(), car(t));
    if (type == nullptr || SymbType_is_error(type))
      ErrorMgr_rpterr_node(c.errors(), car(t), "Error the type is not a valid type");
  } else {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, car(t), Nil);
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, c.env());
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (SymbTable_is_symbol_variable_array(c.st, name))
      type = SymbTable_get_variable_array_type(c.st, name);
    else if (SymbTable_is_symbol_var(c.st, name))
      type = SymbTable_get_var_type(c.st, name);
    else
      ErrorMgr_rpterr_node(c.errors(), name, "Error is neither a variable nor an array: ");
  }
  if (SymbType_is_array(type)) {
    lo = SymbType_get_array_lower_bound(type);
    hi = SymbType_get_array_upper_bound(type);
  } else if (SymbType_is_wordarray(type) && expand_wordarrays(c)) {
    // An expanded word array with address width 2 has indices 0..3 and so four slots.
    hi = wordarray_upper_bound(c, type);
  } else {
    // Without an expansion into elements the constant array stays one node.
    return c.fresh(CONST_ARRAY, t, v);
  }
  node_ptr* n = new_vector(hi - lo + 1);
  // The slots all refer to the same node v: for array 2..4, three slots hold it.
  for (int k = 0; k <= hi - lo; ++k)
    n[k] = v;
  return make_internal_array_struct(c, lo, hi, type, n);
}

node_ptr flatten_array_comparison(const FlattenCall& c, int kind, node_ptr l, node_ptr r,
                                  node_ptr context) {
  // The left operand alone decides whether the comparison is split; the right one is read element
  // by element whatever its form.
  if (is_expandable(c, l)) return expand_array_relation(c, l, kind, r, context);
  if (is_conditional(l)) {
    node_ptr w = l;
    // Looks at the first branch, through nested conditionals, to see whether splitting will lead
    // to an expandable array.
    while (is_conditional(w))
      w = cdr(car(w));
    if (!is_expandable(c, w)) return c.fresh(kind, l, r);
    node_ptr cond = car(car(l));
    // The comparison moves into the branches: (q ? a : b) = r becomes q ? (a = r) : (b = r), and
    // flattening each part comes back here.
    node_ptr then = c.flatten(c.fresh(kind, cdr(car(l)), r), context);
    node_ptr rest = cdr(l);
    // A failure at the end of the chain is not compared with anything and stays as it is.
    if (!is_type(rest, FAILURE)) rest = c.flatten(c.fresh(kind, rest, r), context);
    return ite(c, cond, then, rest);
  }
  return c.fresh(kind, l, r);
}

node_ptr expand_array_relation(const FlattenCall& c, node_ptr l, int kind, node_ptr r,
                               node_ptr context) {
  node_ptr whole = c.find(kind, l, r);
  SymbType_ptr wt = c.type_of(whole, context);
  // An ill-typed comparison is returned whole, without being split.
  if (wt == nullptr || SymbType_is_error(wt)) return whole;
  // Remembers a next or init around each side by its node kind, 0 meaning none, so that the bare
  // arrays can be read and the operator put back on the elements.
  const int lw = is_type(l, NEXT) || is_type(l, SMALLINIT) ? node_get_type(l) : 0;
  const int rw = is_type(r, NEXT) || is_type(r, SMALLINIT) ? node_get_type(r) : 0;
  node_ptr lb = lw != 0 ? car(l) : l;
  node_ptr rb = rw != 0 ? car(r) : r;
  SymbType_ptr wa = wordarray_type(c, lb);
  // The left side sets the range of the loop. The bounds of the right side are computed and
  // dropped; the calls still stop on an operand that has none.
  const int lo = bound(c, lb, true);
  const int hi = bound(c, lb, false);
  (void)bound(c, rb, true);
  (void)bound(c, rb, false);
  // An empty range has no element relations to join, so the caller gets Nil.
  if (hi < lo) return Nil;
  ExprMgr_ptr em = TesselEnv_exprs(c.env());
  node_ptr result = Nil;
  for (int i = hi; i >= lo; --i) {
    // Word arrays are indexed by word constants of their address width and other arrays by
    // NUMBERs, so that the reads below find their elements.
    node_ptr k = wa != nullptr ? c.find(NUMBER_UNSIGNED_WORD,
                                        NODE_PTR(WordNumberMgr_integer_to_word_number(
                                            TesselEnv_words(c.env()), static_cast<std::uint64_t>(i),
                                            SymbType_get_wordarray_awidth(wa))),
                                        Nil)
                               : number(c, i);
    // Reading through WAREAD lets either side be a declared array, a structure or a conditional.
    node_ptr li = c.flatten(c.find(WAREAD, lb, k), Nil);
    node_ptr ri = c.flatten(c.find(WAREAD, rb, k), Nil);
    // Goes around the finished element, so the read was made on the bare array.
    if (lw != 0) li = c.find(lw, li, Nil);
    if (rw != 0) ri = c.find(rw, ri, Nil);
    node_ptr rel;
    switch (kind) {
    case EQUAL:
      rel = ExprMgr_equal(em, li, ri, c.st);
      break;
    case NOTEQUAL:
      rel = ExprMgr_notequal(em, li, ri, c.st);
      break;
    case EQDEF:
      // An assignment stays an EQDEF between elements and is not simplified as an equality would
      // be.
      rel = c.fresh(EQDEF, li, ri);
      break;
    default:
      ErrorMgr_rpterr(c.errors(), "Unexpected node type: %d", kind);
    }
    rel = c.flatten(rel, Nil);
    // The first relation stands alone; later ones are put in front, giving index order. Over 0..1,
    // equality is a[0] = b[0] and a[1] = b[1], inequality joins with or, since one differing
    // element is enough, and assignments are joined with a plain AND node.
    if (result == Nil)
      result = rel;
    else if (kind == EQUAL)
      result = ExprMgr_and(em, rel, result);
    else if (kind == NOTEQUAL)
      result = ExprMgr_or(em, rel, result);
    else
      result = c.fresh(AND, rel, result);
  }
  return result;
}
