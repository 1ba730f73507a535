// Symbol types: construction, destruction, predicates, printing, node form
// and the rules that combine two types. Shared instances come from the
// package (symb_table.h) and are never freed by SymbType_destroy; private
// types belong to whoever made them (declarations own theirs).
// Enumeration bodies are unshared nodes whose type field holds the class and
// whose left child is the (not owned) value list.
#include "tessel/core/compile/symb_table/SymbType.h"

#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The class of an enumeration over the value list.
int classify_enum_values(TesselEnv_ptr env, node_ptr values) {
  // Two flags are enough because only the mix matters, not the order or number of values: {1, 2}
  // is pure integer, {a, b} pure symbolic and {a, 1} integer-symbolic. An empty list sets neither
  // flag and ends up as pure symbolic. The result is a node type, which SymbType_create uses as
  // the type of the wrapper node.
  bool has_int = false;
  bool has_symbolic = false;
  for (node_ptr l = values; l != Nil; l = cdr(l)) {
    node_ptr v = car(l);
    switch (node_get_type(v)) {
    // Names, dotted names, bit selections and array elements all count as symbolic values.
    case ATOM:
    case DOT:
    case BIT:
    case ARRAY:
      has_symbolic = true;
      break;
    case NUMBER:
      has_int = true;
      break;
    // Boolean constants and TIME may not appear among the values of an enumeration, so reaching
    // them stops the program.
    case FALSEEXP:
    case TRUEEXP:
    case TIME:
      error_unreachable_code();
    // The offending node is printed before stopping, since its kind is not one known here.
    default: {
      StreamMgr_ptr streams = TesselEnv_streams(env);
      MasterPrinter_ptr wffprint = TesselEnv_wff_printer(env);
      StreamMgr_nprint_error(streams, wffprint, "%N", v);
      StreamMgr_print_error(streams, "\n\n");
      error_unreachable_code();
    }
    }
  }
  // The mixed case has to be tested first; either single test after it would otherwise claim a
  // list such as {a, 1}.
  if (has_int && has_symbolic) return ENUM_TYPE_INT_SYMBOLIC;
  if (has_int) return ENUM_TYPE_PURE_INT;
  return ENUM_TYPE_PURE_SYMBOLIC;
}

// Reads the class from the type field of the wrapper node in the body. Valid only for
// SYMB_TYPE_ENUM, because the bodies of other tags are not wrapper nodes.
int enum_class(const SymbType* t) {
  return node_get_type(t->body);
}

// The body of a bounded array is a pair whose left is the element type and whose right is this
// second pair (lower, upper). The bounds are raw integers packed into node pointers, not NUMBER
// nodes, so they must be read with NODE_TO_INT.
node_ptr array_bounds(const SymbType* t) {
  return cdr(t->body);
}

// Integer value of a bound or width node.
int node_int_value(node_ptr n) {
  // Accepts the spellings a bound can have in a type expression: a plain number, a minus applied
  // to a number (UMINUS over 3 gives -3) or a word constant, whose value sits in the left field of
  // the node. Other kinds of node stop the program.
  switch (node_get_type(n)) {
  case NUMBER:
    return node_get_int(n);
  case UMINUS:
    return -node_get_int(car(n));
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    return static_cast<int>(
        WordNumber_get_unsigned_value(static_cast<WordNumber_ptr>(n->left.wntype)));
  default:
    error_unreachable_code();
  }
}

// Output sink of the printer: a FILE or a growing text.
struct Sink {
  // One of the two targets must be set before the first put: a non-null file wins, and without a
  // file the text pointer is dereferenced unchecked. This lets print_type serve both
  // SymbType_print and SymbType_sprint.
  FILE* file = nullptr;
  std::string* text = nullptr;
  void put(const char* s) {
    if (file != nullptr)
      std::fputs(s, file);
    else
      text->append(s);
  }
  void put(const std::string& s) { put(s.c_str()); }
};

// Writes the type piece by piece and calls itself for element, argument and return types, so
// nested types print in one pass. An array 0..3 of booleans comes out as "array 0..3 of boolean".
void print_type(const SymbType* t, MasterPrinter_ptr printer, Sink& sink) {
  switch (t->tag) {
  case SYMB_TYPE_NONE:
    sink.put("no-type");
    break;
  case SYMB_TYPE_STATEMENT:
    sink.put("statement");
    break;
  case SYMB_TYPE_BOOLEAN:
    sink.put("boolean");
    break;
  case SYMB_TYPE_ENUM:
    // A shared enumeration stands for a whole class of enumerations, so only its class is named. A
    // private one has its own value list, which is printed in full, for example {a, b, c}.
    if (t->is_memory_shared) {
      switch (enum_class(t)) {
      case ENUM_TYPE_PURE_INT:
        sink.put("integer-enum");
        break;
      case ENUM_TYPE_PURE_SYMBOLIC:
        sink.put("symbolic-enum");
        break;
      case ENUM_TYPE_INT_SYMBOLIC:
        sink.put("integer-and-symbolic-enum");
        break;
      default:
        error_unreachable_code();
      }
    } else {
      sink.put("{");
      for (node_ptr l = car(t->body); l != Nil; l = cdr(l)) {
        // sprint_node hands over a heap string, which is released with free as soon as the sink
        // has taken its characters.
        char* s = sprint_node(printer, car(l));
        sink.put(s);
        std::free(s);
        if (cdr(l) != Nil) sink.put(", ");
      }
      sink.put("}");
    }
    break;
  case SYMB_TYPE_INTEGER:
    sink.put("integer");
    break;
  case SYMB_TYPE_REAL:
    sink.put("real");
    break;
  case SYMB_TYPE_CONTINUOUS:
    sink.put("continuous");
    break;
  case SYMB_TYPE_CLOCK:
    sink.put("clock");
    break;
  case SYMB_TYPE_NFUNCTION: {
    // Arguments are joined by " * " and followed by the return type: two arguments, boolean and
    // integer, with a real result print as "boolean * integer -> real". The first flag keeps the
    // separator from appearing before the first argument.
    NFunction_ptr f = SymbType_get_nfunction_type(t);
    NodeList_ptr args = NFunction_get_args(f);
    bool first = true;
    for (ListIter_ptr it = NodeList_get_first_iter(args); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      if (!first) sink.put(" * ");
      first = false;
      print_type(SYMB_TYPE(reinterpret_cast<SymbType*>(NodeList_get_elem_at(args, it))), printer,
                 sink);
    }
    sink.put(" -> ");
    print_type(NFunction_get_return_type(f), printer, sink);
    break;
  }
  case SYMB_TYPE_SIGNED_WORD:
    sink.put("signed word[" + std::to_string(SymbType_get_word_width(t)) + "]");
    break;
  case SYMB_TYPE_UNSIGNED_WORD:
    sink.put("unsigned word[" + std::to_string(SymbType_get_word_width(t)) + "]");
    break;
  case SYMB_TYPE_WORDARRAY:
    sink.put("array word[" + std::to_string(SymbType_get_wordarray_awidth(t)) + "] of ");
    print_type(SymbType_get_wordarray_subtype(t), printer, sink);
    break;
  case SYMB_TYPE_ARRAY:
    sink.put("array " + std::to_string(SymbType_get_array_lower_bound(t)) + ".." +
             std::to_string(SymbType_get_array_upper_bound(t)) + " of ");
    print_type(SymbType_get_array_subtype(t), printer, sink);
    break;
  case SYMB_TYPE_INTARRAY:
    sink.put("array integer of ");
    print_type(SymbType_get_intarray_subtype(t), printer, sink);
    break;
  case SYMB_TYPE_SET_BOOL:
    sink.put("boolean-set");
    break;
  case SYMB_TYPE_SET_INT:
    sink.put("integer-set");
    break;
  case SYMB_TYPE_SET_REAL:
    sink.put("real-set");
    break;
  case SYMB_TYPE_SET_SYMB:
    sink.put("symbolic-set");
    break;
  case SYMB_TYPE_SET_INT_SYMB:
    sink.put("integer-symbolic-set");
    break;
  case SYMB_TYPE_ERROR:
    sink.put("error-type");
    break;
  default:
    error_unreachable_code();
  }
}

// Looks at the tag alone, so clocks and continuous types are left out; SymbType_get_minimal_common
// depends on this to give those two their own rules.
bool is_int_or_real(const SymbType* t) {
  return t->tag == SYMB_TYPE_INTEGER || t->tag == SYMB_TYPE_REAL;
}

} // namespace

// ---- Construction and destruction -----------------------------------------

SymbType_ptr SymbType_create(TesselEnv_ptr env, SymbTypeTag tag, node_ptr body) {
  // For an enumeration the caller passes the bare value list, which is wrapped here in a new node
  // carrying the class. Passing an already wrapped body would make the wrapper look like a value
  // list. Other tags keep the body as given, for example the width node of a word type.
  if (tag == SYMB_TYPE_ENUM) {
    const int cls = classify_enum_values(env, body);
    body = NodeMgr_new_node(TesselEnv_nodes(env), cls, body, Nil);
  }
  return new SymbType(env, tag, body);
}

// The new type takes over the element type: destroying the array also destroys the element type,
// unless that one is memory-shared. The environment comes from the element type, which therefore
// must not be null. Both pairs built here belong to the array and are freed with it.
SymbType_ptr SymbType_create_array(SymbType_ptr subtype, int lower_bound, int upper_bound) {
  TesselEnv_ptr env = EnvObject_get_environment(subtype);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr body =
      NodeMgr_cons(nm, reinterpret_cast<node_ptr>(subtype),
                   NodeMgr_cons(nm, NODE_FROM_INT(lower_bound), NODE_FROM_INT(upper_bound)));
  return new SymbType(env, SYMB_TYPE_ARRAY, body);
}

// The function signature is stored directly as the body, cast to a node pointer, and is owned by
// the type from now on: finalize destroys it. It must not be treated as a list.
SymbType_ptr SymbType_create_nfunction(TesselEnv_ptr env, NFunction_ptr nfunction) {
  return new SymbType(env, SYMB_TYPE_NFUNCTION, reinterpret_cast<node_ptr>(nfunction));
}

// The flag makes SymbType_destroy a no-op on this instance; only
// SymbType_destroy_memory_sharing_type really releases it.
SymbType_ptr SymbType_create_memory_sharing_type(TesselEnv_ptr env, SymbTypeTag tag,
                                                 node_ptr body) {
  SymbType_ptr t = SymbType_create(env, tag, body);
  t->is_memory_shared = true;
  return t;
}

// Only the array itself is marked here. The element type should be shared too, because
// SymbType_destroy_memory_sharing_type does not release it together with the array.
SymbType_ptr SymbType_create_memory_sharing_array_type(SymbType_ptr subtype, int lower_bound,
                                                       int upper_bound) {
  SymbType_ptr t = SymbType_create_array(subtype, lower_bound, upper_bound);
  t->is_memory_shared = true;
  return t;
}

// The copy is private even when the source is shared, so the caller must destroy it. What finalize
// would free is duplicated: the enumeration wrapper, the function signature, and the array pairs
// with their element type. Otherwise two types would release the same memory.
SymbType_ptr SymbType_copy(SymbType_ptr self) {
  TesselEnv_ptr env = EnvObject_get_environment(self);
  switch (self->tag) {
  case SYMB_TYPE_ENUM:
    // Passes the value list without its wrapper, since SymbType_create adds a fresh one. The list
    // itself is used by both types, as neither owns it.
    return SymbType_create(env, SYMB_TYPE_ENUM, car(self->body));
  case SYMB_TYPE_NFUNCTION:
    return SymbType_create_nfunction(env, NFunction_copy(SymbType_get_nfunction_type(self)));
  case SYMB_TYPE_ARRAY:
    return SymbType_create_array(SymbType_copy(SymbType_get_array_subtype(self)),
                                 SymbType_get_array_lower_bound(self),
                                 SymbType_get_array_upper_bound(self));
  default:
    // For the remaining tags finalize frees no part of the body, so both instances can point to
    // the same one.
    return new SymbType(env, self->tag, self->body);
  }
}

// Reached through SymbType_destroy. A shared instance is left untouched, so code that holds a type
// of either kind may destroy it without asking which it is. For a private one the parts it owns go
// first and the object deletes itself last, after which the pointer is dead.
void SymbType::finalize(void*) {
  if (is_memory_shared) return;
  NodeMgr_ptr nm = TesselEnv_nodes(environment);
  switch (tag) {
  case SYMB_TYPE_ENUM:
    // The value list belongs to someone else, so it is detached and only the wrapper node is
    // freed.
    setcar(body, Nil);
    NodeMgr_free_node(nm, body);
    break;
  case SYMB_TYPE_ARRAY:
    // The element type has to be fetched before the pairs are freed, because it is reached through
    // the body. If it is memory-shared, this call leaves it alone. The inner pair with the bounds
    // is likewise freed before the outer one that leads to it.
    SymbType_destroy(SymbType_get_array_subtype(this));
    NodeMgr_free_node(nm, cdr(body));
    NodeMgr_free_node(nm, body);
    break;
  case SYMB_TYPE_NFUNCTION:
    NFunction_destroy(SymbType_get_nfunction_type(this));
    break;
  default:
    break;
  }
  body = Nil;
  delete this;
}

void SymbType_destroy(SymbType_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void SymbType_destroy_memory_sharing_type(SymbType_ptr self) {
  // Frees just the two pairs and the object and never touches the element type, which is a type
  // with its own lifetime. The order in which an array and its element type are released therefore
  // does not matter here, whereas finalize would read the element type's flag.
  if (self->tag == SYMB_TYPE_ARRAY) {
    NodeMgr_ptr nm = TesselEnv_nodes(EnvObject_get_environment(self));
    NodeMgr_free_node(nm, cdr(self->body));
    NodeMgr_free_node(nm, self->body);
    delete self;
    return;
  }
  // Clearing the flag first is essential: finalize returns at once on a shared type, so nothing
  // would be freed.
  self->is_memory_shared = false;
  SymbType_destroy(self);
}

// ---- Accessors ------------------------------------------------------------

SymbTypeTag SymbType_get_tag(const SymbType* self) {
  return self->tag;
}
// Returns the list inside the wrapper node, not a copy; it stays the property of its owner. Valid
// only for enumerations.
node_ptr SymbType_get_enum_type_values(const SymbType* self) {
  return car(self->body);
}
// The body of a signed or unsigned word type is the number node of its width, so the width is read
// straight from it.
int SymbType_get_word_width(const SymbType* self) {
  return node_get_int(self->body);
}
int SymbType_get_word_line_number(const SymbType* self) {
  return node_get_lineno(self->body);
}
// The body of a word array is a pair: the number node of the address width on the left, the
// element type on the right. Bounded and unbounded arrays keep the element type on the left
// instead, so the subtype accessors are not interchangeable.
int SymbType_get_wordarray_awidth(const SymbType* self) {
  return node_get_int(car(self->body));
}
SymbType_ptr SymbType_get_wordarray_subtype(const SymbType* self) {
  return reinterpret_cast<SymbType_ptr>(cdr(self->body));
}
SymbType_ptr SymbType_get_array_subtype(const SymbType* self) {
  return reinterpret_cast<SymbType_ptr>(car(self->body));
}
int SymbType_get_array_lower_bound(const SymbType* self) {
  return NODE_TO_INT(car(array_bounds(self)));
}
int SymbType_get_array_upper_bound(const SymbType* self) {
  return NODE_TO_INT(cdr(array_bounds(self)));
}
// The element type is the left child of the body; an unbounded array has no bounds to store.
SymbType_ptr SymbType_get_intarray_subtype(const SymbType* self) {
  return reinterpret_cast<SymbType_ptr>(car(self->body));
}
NFunction_ptr SymbType_get_nfunction_type(const SymbType* self) {
  return reinterpret_cast<NFunction_ptr>(self->body);
}
bool SymbType_is_memory_shared(const SymbType* self) {
  return self->is_memory_shared;
}

// ---- Predicates -----------------------------------------------------------

bool SymbType_is_enum(const SymbType* self) {
  return self->tag == SYMB_TYPE_ENUM;
}
bool SymbType_is_boolean(const SymbType* self) {
  return self->tag == SYMB_TYPE_BOOLEAN;
}
bool SymbType_is_integer(const SymbType* self) {
  return self->tag == SYMB_TYPE_INTEGER;
}
bool SymbType_is_real(const SymbType* self) {
  return self->tag == SYMB_TYPE_REAL;
}
bool SymbType_is_continuous(const SymbType* self) {
  return self->tag == SYMB_TYPE_CONTINUOUS;
}
bool SymbType_is_clock(const SymbType* self) {
  return self->tag == SYMB_TYPE_CLOCK;
}
// The tag test must come before the class test, here and in the next two predicates, because
// enum_class reads the body as a wrapper node and the body of another tag may be something else.
bool SymbType_is_pure_int_enum(const SymbType* self) {
  return SymbType_is_enum(self) && enum_class(self) == ENUM_TYPE_PURE_INT;
}
bool SymbType_is_pure_symbolic_enum(const SymbType* self) {
  return SymbType_is_enum(self) && enum_class(self) == ENUM_TYPE_PURE_SYMBOLIC;
}
bool SymbType_is_int_symbolic_enum(const SymbType* self) {
  return SymbType_is_enum(self) && enum_class(self) == ENUM_TYPE_INT_SYMBOLIC;
}
// Only the unsigned word of width 1 qualifies; a signed word of the same width does not.
bool SymbType_is_word_1(const SymbType* self) {
  return self->tag == SYMB_TYPE_UNSIGNED_WORD && SymbType_get_word_width(self) == 1;
}
bool SymbType_is_unsigned_word(const SymbType* self) {
  return self->tag == SYMB_TYPE_UNSIGNED_WORD;
}
bool SymbType_is_signed_word(const SymbType* self) {
  return self->tag == SYMB_TYPE_SIGNED_WORD;
}
bool SymbType_is_word(const SymbType* self) {
  return SymbType_is_unsigned_word(self) || SymbType_is_signed_word(self);
}
// A range test on the tag values: the set tags must stay contiguous in the enumeration, with
// SYMB_TYPE_SET_BOOL first and SYMB_TYPE_SET_INT_SYMB last. A tag inserted between them would
// count as a set.
bool SymbType_is_set(const SymbType* self) {
  return self->tag >= SYMB_TYPE_SET_BOOL && self->tag <= SYMB_TYPE_SET_INT_SYMB;
}
bool SymbType_is_function(const SymbType* self) {
  return self->tag == SYMB_TYPE_NFUNCTION;
}
bool SymbType_is_error(const SymbType* self) {
  return self->tag == SYMB_TYPE_ERROR;
}
bool SymbType_is_statement(const SymbType* self) {
  return self->tag == SYMB_TYPE_STATEMENT;
}
bool SymbType_is_infinite_precision(const SymbType* self) {
  return self->tag == SYMB_TYPE_INTEGER || self->tag == SYMB_TYPE_REAL ||
         self->tag == SYMB_TYPE_CONTINUOUS || self->tag == SYMB_TYPE_CLOCK;
}
bool SymbType_is_array(const SymbType* self) {
  return self->tag == SYMB_TYPE_ARRAY;
}
bool SymbType_is_wordarray(const SymbType* self) {
  return self->tag == SYMB_TYPE_WORDARRAY;
}
bool SymbType_is_intarray(const SymbType* self) {
  return self->tag == SYMB_TYPE_INTARRAY;
}
// Also relies on the order of the tags: everything from SYMB_TYPE_BOOLEAN to SYMB_TYPE_INTEGER
// qualifies, so moving a tag into or out of that range changes the answer.
bool SymbType_is_back_comp(const SymbType* self) {
  return self->tag >= SYMB_TYPE_BOOLEAN && self->tag <= SYMB_TYPE_INTEGER;
}
bool SymbType_is_single_value_enum(const SymbType* self) {
  return SymbType_is_enum(self) && llength(car(self->body)) == 1;
}

// ---- Printing, sizes, values ------------------------------------------------

void SymbType_print(const SymbType* self, MasterPrinter_ptr printer, FILE* output_stream) {
  Sink sink;
  sink.file = output_stream;
  print_type(self, printer, sink);
}

// The text is collected in a string first because its length is not known beforehand, then copied
// to a malloc'ed buffer. The caller owns the result and must release it with free.
char* SymbType_sprint(const SymbType* self, MasterPrinter_ptr printer) {
  std::string text;
  Sink sink;
  sink.text = &text;
  print_type(self, printer, sink);
  char* res = static_cast<char*>(std::malloc(text.size() + 1));
  if (res == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(EnvObject_get_environment(self)), "Out of memory");
  // The extra byte copies the terminating zero along with the text.
  std::memcpy(res, text.c_str(), text.size() + 1);
  return res;
}

// Gives the number of bits needed to encode a value. Only words, booleans and enumerations have
// such a size; any other tag stops the program, so callers must check the type first.
int SymbType_calculate_type_size(const SymbType* self) {
  switch (self->tag) {
  case SYMB_TYPE_SIGNED_WORD:
  case SYMB_TYPE_UNSIGNED_WORD:
    return SymbType_get_word_width(self);
  case SYMB_TYPE_BOOLEAN:
    return 1;
  case SYMB_TYPE_ENUM: {
    const int n = llength(car(self->body));
    // Zero or one value would need no bits by the loop below, but the size reported is never less
    // than 1.
    if (n <= 1) return 1;
    int bits = 0;
    // Counts the bits of the largest index, n - 1. Five values have indexes up to 4 (binary 100)
    // and take 3 bits; four values have indexes up to 3 (binary 11) and take 2.
    for (unsigned v = static_cast<unsigned>(n - 1); v != 0; v >>= 1)
      ++bits;
    return bits;
  }
  default:
    error_unreachable_code();
  }
}

// Lists every value of the given width as unsigned word constants, so the list has 2^width
// elements and is practical for small widths only. For width 2 the loop runs through 3, 2, 1, 0
// and, by adding at the front, returns 0, 1, 2, 3. Width 64 gets its own starting value because
// shifting a 64-bit integer by 64 is undefined.
node_ptr SymbType_generate_all_word_values(const SymbType* self) {
  TesselEnv_ptr env = EnvObject_get_environment(self);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  WordNumberMgr_ptr wmgr = TesselEnv_words(env);
  const int width = SymbType_get_word_width(self);
  node_ptr res = Nil;
  // Built from the largest value down so that the list is increasing.
  std::uint64_t value = width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
  for (;;) {
    WordNumber_ptr wn = WordNumberMgr_integer_to_word_number(wmgr, value, width);
    res = NodeMgr_cons(
        nm, NodeMgr_find_node(nm, NUMBER_UNSIGNED_WORD, reinterpret_cast<node_ptr>(wn), Nil), res);
    // The test sits between building the node and decrementing: zero must still be added, and
    // decrementing an unsigned zero would wrap to the largest value and never end.
    if (value == 0) break;
    --value;
  }
  return res;
}

// ---- Conversions and combinations ------------------------------------------

node_ptr SymbType_to_node(const SymbType* self, NodeMgr_ptr nodemgr) {
  // Builds the type expression, calling itself for the types nested inside. Shared and private
  // instances are treated alike.
  switch (self->tag) {
  case SYMB_TYPE_BOOLEAN:
    return NodeMgr_find_node(nodemgr, BOOLEAN, Nil, Nil);
  case SYMB_TYPE_ENUM:
    // Uses the value list itself rather than the body, since the wrapper node is internal to the
    // type.
    return NodeMgr_find_node(nodemgr, SCALAR, car(self->body), Nil);
  case SYMB_TYPE_INTEGER:
    return NodeMgr_find_node(nodemgr, INTEGER, Nil, Nil);
  case SYMB_TYPE_REAL:
    return NodeMgr_find_node(nodemgr, REAL, Nil, Nil);
  case SYMB_TYPE_CONTINUOUS:
    return NodeMgr_find_node(nodemgr, CONTINUOUS, Nil, Nil);
  case SYMB_TYPE_CLOCK:
    return NodeMgr_find_node(nodemgr, CLOCK, Nil, Nil);
  case SYMB_TYPE_NFUNCTION: {
    NFunction_ptr f = SymbType_get_nfunction_type(self);
    NodeList_ptr args = NFunction_get_args(f);
    node_ptr list = Nil;
    for (ListIter_ptr it = NodeList_get_first_iter(args); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      SymbType_ptr a = reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(args, it));
      list = NodeMgr_cons(nodemgr, SymbType_to_node(a, nodemgr), list);
    }
    return NodeMgr_find_node(nodemgr, NFUNCTION_TYPE, list,
                             SymbType_to_node(NFunction_get_return_type(f), nodemgr));
  }
  case SYMB_TYPE_SIGNED_WORD:
    return NodeMgr_find_node(nodemgr, SIGNED_WORD, self->body, Nil);
  case SYMB_TYPE_UNSIGNED_WORD:
    return NodeMgr_find_node(nodemgr, UNSIGNED_WORD, self->body, Nil);
  case SYMB_TYPE_WORDARRAY:
    return NodeMgr_find_node(nodemgr, WORDARRAY_TYPE, car(self->body),
                             SymbType_to_node(SymbType_get_wordarray_subtype(self), nodemgr));
  case SYMB_TYPE_ARRAY: {
    // The type holds its bounds as raw integers, so they are turned into NUMBER nodes here. A
    // lower bound of -3 becomes a NUMBER holding -3, not a UMINUS; node_int_value understands both
    // when SymbType_from_node reads the expression back.
    node_ptr lo = NodeMgr_find_node(nodemgr, NUMBER,
                                    NODE_FROM_INT(SymbType_get_array_lower_bound(self)), Nil);
    node_ptr hi = NodeMgr_find_node(nodemgr, NUMBER,
                                    NODE_FROM_INT(SymbType_get_array_upper_bound(self)), Nil);
    return NodeMgr_find_node(nodemgr, ARRAY_TYPE, NodeMgr_find_node(nodemgr, TWODOTS, lo, hi),
                             SymbType_to_node(SymbType_get_array_subtype(self), nodemgr));
  }
  case SYMB_TYPE_INTARRAY:
    return NodeMgr_find_node(nodemgr, INTARRAY_TYPE,
                             SymbType_to_node(SymbType_get_intarray_subtype(self), nodemgr), Nil);
  // These have no expression form. The Nil returned is not accepted by SymbType_from_node.
  case SYMB_TYPE_NONE:
  case SYMB_TYPE_ERROR:
    return Nil;
  default: {
    TesselEnv_ptr env = EnvObject_get_environment(self);
    StreamMgr_print_error(TesselEnv_streams(env), "Not implemented yet");
    error_unreachable_code();
  }
  }
}

// Yields instances of the package, which the caller must not destroy. Nested types are converted
// first, so the element type handed to the package is shared as well. Values and ranges are
// dropped on the way: the expression 1..5 simply becomes the integer type.
SymbType_ptr SymbType_from_node(TesselEnv_ptr env, node_ptr type_node) {
  ErrorMgr_ptr errmgr = TesselEnv_errors(env);
  if (type_node == Nil)
    ErrorMgr_internal_error(errmgr, "SymbType_from_node: Unexpected empty type\n");
  switch (node_get_type(type_node)) {
  case BOOLEAN:
    return SymbTablePkg_boolean_type(env);
  case CLOCK:
    return SymbTablePkg_clock_type(env);
  case SCALAR: {
    // Both flags start true and are cleared by the first value that does not fit. {1, 2} gives the
    // integer type, while a list of numbers that includes a fraction or a real gives the real
    // type.
    bool all_int = true;
    bool all_numeric = true;
    for (node_ptr l = car(type_node); l != Nil; l = cdr(l)) {
      const int t = node_get_type(car(l));
      if (t != NUMBER) all_int = false;
      if (t != NUMBER && t != NUMBER_FRAC && t != NUMBER_REAL && t != NUMBER_EXP)
        all_numeric = false;
    }
    // Nothing clears the flags for an empty list, so the Nil tests are what keep it from passing
    // as an integer type; it is given the symbolic enumeration type instead.
    if (car(type_node) != Nil && all_int) return SymbTablePkg_integer_type(env);
    if (car(type_node) != Nil && all_numeric) return SymbTablePkg_real_type(env);
    return SymbTablePkg_pure_symbolic_enum_type(env);
  }
  case TWODOTS:
  case INTEGER:
    return SymbTablePkg_integer_type(env);
  case REAL:
    return SymbTablePkg_real_type(env);
  case CONTINUOUS:
    return SymbTablePkg_continuous_type(env);
  case UNSIGNED_WORD:
  case SIGNED_WORD: {
    node_ptr width = car(type_node);
    // The width must already be a literal number here; a constant expression that has not been
    // evaluated is reported as an error.
    if (width == Nil || node_get_type(width) != NUMBER)
      ErrorMgr_error_not_constant_width_of_word_type(errmgr, type_node);
    return node_get_type(type_node) == UNSIGNED_WORD
               ? SymbTablePkg_unsigned_word_type(env, node_get_int(width))
               : SymbTablePkg_signed_word_type(env, node_get_int(width));
  }
  case ARRAY_TYPE: {
    // The expression has the range on the left and the element type on the right, while the type
    // built from it stores the element type on the left.
    SymbType_ptr sub = SymbType_from_node(env, cdr(type_node));
    node_ptr range = car(type_node);
    return SymbTablePkg_array_type(sub, node_int_value(car(range)), node_int_value(cdr(range)));
  }
  case NFUNCTION_TYPE:
    ErrorMgr_internal_error(errmgr, "SymbType_from_node: Uninterpreted functions should be not "
                                    "converted to a memory shared type\n");
  case WORDARRAY_TYPE: {
    node_ptr width = car(type_node);
    if (width == Nil || node_get_type(width) != NUMBER)
      ErrorMgr_error_not_constant_width_of_word_array_type(errmgr, type_node);
    const int w = node_get_int(width);
    SymbType_ptr sub = SymbType_from_node(env, cdr(type_node));
    // A word array over an enumeration, or over any element type when the expansion option is set,
    // is replaced by a bounded array with one element per address. The result then has the tag
    // SYMB_TYPE_ARRAY, not SYMB_TYPE_WORDARRAY.
    if (SymbType_is_enum(sub) || opt_expand_wordarrays(OptsHandler_get_instance(env))) {
      // 2^w - 1 must be a positive signed 32-bit value.
      if (w <= 0 || w > 31)
        ErrorMgr_rpterr(errmgr,
                        "Size of wordarray too large: %d bits\nMaximum allowed value for "
                        "expansion is %d bits (0-2^31)",
                        w, 31);
      // An address width of 3 gives the bounds 0..7. The shift is done in long long because at
      // width 31 the value 2^31 does not fit in an int, although the bound 2^31 - 1 does.
      const long long upper = (1LL << w) - 1;
      return SymbTablePkg_array_type(sub, 0, static_cast<int>(upper));
    }
    return SymbTablePkg_wordarray_type(env, w, sub);
  }
  case INTARRAY_TYPE: {
    SymbType_ptr sub = SymbType_from_node(env, car(type_node));
    // Unbounded arrays have no expanded form to fall back on, as word arrays do, so enumeration
    // elements are reported as unsupported.
    if (SymbType_is_enum(sub)) {
      StreamMgr_ptr streams = TesselEnv_streams(env);
      MasterPrinter_ptr wffprint = TesselEnv_wff_printer(env);
      StreamMgr_nprint_error(streams, wffprint,
                             "Enum/Range as element type for unbounded arrays not supported '%N",
                             type_node);
      StreamMgr_print_error(streams, "'\n");
      ErrorMgr_error_not_supported_feature(errmgr, "");
    }
    return SymbTablePkg_intarray_type(env, sub);
  }
  default:
    ErrorMgr_internal_error(errmgr, "SymbType_from_node: Unknown tag type: %d\n",
                            node_get_type(type_node));
  }
}

// Maps a type to the set type over its values. A set type is returned unchanged, and nullptr means
// that there is no matching set type, as for words, arrays and pure integer enumerations.
SymbType_ptr SymbType_make_set_type(SymbType_ptr self) {
  TesselEnv_ptr env = EnvObject_get_environment(self);
  switch (self->tag) {
  case SYMB_TYPE_BOOLEAN:
    return SymbTablePkg_boolean_set_type(env);
  case SYMB_TYPE_ENUM:
    switch (enum_class(self)) {
    case ENUM_TYPE_INT_SYMBOLIC:
      return SymbTablePkg_integer_symbolic_set_type(env);
    case ENUM_TYPE_PURE_SYMBOLIC:
      return SymbTablePkg_symbolic_set_type(env);
    default:
      return nullptr;
    }
  case SYMB_TYPE_INTEGER:
    return SymbTablePkg_integer_set_type(env);
  case SYMB_TYPE_REAL:
    return SymbTablePkg_real_set_type(env);
  default:
    return SymbType_is_set(self) ? self : nullptr;
  }
}

// The opposite mapping of SymbType_make_set_type, except that a type which is not a set comes back
// unchanged instead of giving nullptr. The enumeration types returned are the shared ones, which
// stand for a class and not for particular values.
SymbType_ptr SymbType_make_from_set_type(SymbType_ptr self) {
  TesselEnv_ptr env = EnvObject_get_environment(self);
  switch (self->tag) {
  case SYMB_TYPE_SET_BOOL:
    return SymbTablePkg_boolean_type(env);
  case SYMB_TYPE_SET_INT:
    return SymbTablePkg_integer_type(env);
  case SYMB_TYPE_SET_REAL:
    return SymbTablePkg_real_type(env);
  case SYMB_TYPE_SET_SYMB:
    return SymbTablePkg_pure_symbolic_enum_type(env);
  case SYMB_TYPE_SET_INT_SYMB:
    return SymbTablePkg_int_symbolic_enum_type(env);
  default:
    return self;
  }
}

// Finds the package's instance for a type that may be private. The argument is neither changed nor
// destroyed, so its owner still has to free it.
SymbType_ptr SymbType_make_memory_shared(SymbType_ptr self) {
  TesselEnv_ptr env = EnvObject_get_environment(self);
  switch (self->tag) {
  case SYMB_TYPE_BOOLEAN:
    return SymbTablePkg_boolean_type(env);
  case SYMB_TYPE_INTEGER:
    return SymbTablePkg_integer_type(env);
  case SYMB_TYPE_REAL:
    return SymbTablePkg_real_type(env);
  case SYMB_TYPE_CONTINUOUS:
    return SymbTablePkg_continuous_type(env);
  case SYMB_TYPE_CLOCK:
    return SymbTablePkg_clock_type(env);
  case SYMB_TYPE_ENUM:
    // The particular values are lost here: {a, b} becomes the general symbolic enumeration, and an
    // enumeration of integers only, such as {1, 2, 3}, becomes the integer type.
    switch (enum_class(self)) {
    case ENUM_TYPE_PURE_SYMBOLIC:
      return SymbTablePkg_pure_symbolic_enum_type(env);
    case ENUM_TYPE_INT_SYMBOLIC:
      return SymbTablePkg_int_symbolic_enum_type(env);
    default:
      return SymbTablePkg_integer_type(env);
    }
  case SYMB_TYPE_UNSIGNED_WORD:
    return SymbTablePkg_unsigned_word_type(env, SymbType_get_word_width(self));
  case SYMB_TYPE_SIGNED_WORD:
    return SymbTablePkg_signed_word_type(env, SymbType_get_word_width(self));
  case SYMB_TYPE_WORDARRAY:
    // The element type is made shared first, because the package must not keep a pointer to a
    // private type that its owner may destroy.
    return SymbTablePkg_wordarray_type(
        env, SymbType_get_wordarray_awidth(self),
        SymbType_make_memory_shared(SymbType_get_wordarray_subtype(self)));
  case SYMB_TYPE_ARRAY:
    return SymbTablePkg_array_type(SymbType_make_memory_shared(SymbType_get_array_subtype(self)),
                                   SymbType_get_array_lower_bound(self),
                                   SymbType_get_array_upper_bound(self));
  case SYMB_TYPE_INTARRAY:
    return SymbTablePkg_intarray_type(
        env, SymbType_make_memory_shared(SymbType_get_intarray_subtype(self)));
  case SYMB_TYPE_NFUNCTION:
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Uninterpreted functions should be not converted to a memory shared "
                          "type");
    error_unreachable_code();
  default:
    error_unreachable_code();
  }
}

// Compares structure, so two private types, or a private and a shared one, can be equal. Tags must
// match exactly; an integer type never equals an enumeration of integers.
bool SymbType_equals(SymbType_ptr self, SymbType_ptr other) {
  if (self == other) return true;
  if (self->tag != other->tag) return false;
  switch (self->tag) {
  case SYMB_TYPE_BOOLEAN:
  case SYMB_TYPE_INTEGER:
  case SYMB_TYPE_REAL:
  case SYMB_TYPE_CONTINUOUS:
  case SYMB_TYPE_CLOCK:
    return true;
  case SYMB_TYPE_ENUM: {
    // Values are compared as sets: {a, b} equals {b, a}, and repeated values make no difference.
    // Both directions are needed, since {a} is contained in {a, b} but not equal to it. The cost
    // grows with the product of the two lengths.
    node_ptr a = car(self->body);
    node_ptr b = car(other->body);
    for (node_ptr l = a; l != Nil; l = cdr(l))
      if (!in_list(car(l), b)) return false;
    for (node_ptr l = b; l != Nil; l = cdr(l))
      if (!in_list(car(l), a)) return false;
    return true;
  }
  case SYMB_TYPE_NFUNCTION:
    return NFunction_equals(SymbType_get_nfunction_type(self), SymbType_get_nfunction_type(other));
  case SYMB_TYPE_SIGNED_WORD:
  case SYMB_TYPE_UNSIGNED_WORD:
    return SymbType_get_word_width(self) == SymbType_get_word_width(other);
  case SYMB_TYPE_WORDARRAY:
    return SymbType_get_wordarray_awidth(self) == SymbType_get_wordarray_awidth(other) &&
           SymbType_equals(SymbType_get_wordarray_subtype(self),
                           SymbType_get_wordarray_subtype(other));
  case SYMB_TYPE_ARRAY:
    return SymbType_get_array_lower_bound(self) == SymbType_get_array_lower_bound(other) &&
           SymbType_get_array_upper_bound(self) == SymbType_get_array_upper_bound(other) &&
           SymbType_equals(SymbType_get_array_subtype(self), SymbType_get_array_subtype(other));
  case SYMB_TYPE_INTARRAY:
    return SymbType_equals(SymbType_get_intarray_subtype(self),
                           SymbType_get_intarray_subtype(other));
  default:
    ErrorMgr_internal_error(TesselEnv_errors(EnvObject_get_environment(self)),
                            "SymbType_equals: Unknown type combination.");
  }
}

// Returns the type that results when right is converted implicitly to left, or nullptr if that is
// not possible. Sameness is decided by pointer, so shared types are expected: two separate private
// boolean types give nullptr although SymbType_equals accepts them.
SymbType_ptr SymbType_convert_right_to_left(SymbType_ptr left, SymbType_ptr right) {
  for (;;) {
    // Tested again after each replacement of a clock. Two identical clock types match at once and
    // stay clocks; a clock on the left and an integer on the right with integer as the inner type
    // match after one round, and the result is integer.
    if (left == right) return left;
    if (SymbType_is_clock(left)) {
      left = SymbTablePkg_clock_inner_type(EnvObject_get_environment(left));
      continue;
    }
    if (SymbType_is_clock(right)) {
      right = SymbTablePkg_clock_inner_type(EnvObject_get_environment(right));
      continue;
    }
    break;
  }
  // From here on neither side is a clock, so left may differ from the argument passed in, and the
  // type returned may be the clock's inner type.
  switch (left->tag) {
  case SYMB_TYPE_ENUM:
    if (enum_class(left) == ENUM_TYPE_INT_SYMBOLIC &&
        (SymbType_is_integer(right) || SymbType_is_pure_symbolic_enum(right)))
      return left;
    return nullptr;
  case SYMB_TYPE_REAL:
    // Widening goes one way only: an integer converts to real, but a real on the right of an
    // integer is refused by the default case.
    return SymbType_is_integer(right) ? left : nullptr;
  case SYMB_TYPE_CONTINUOUS:
    return (SymbType_is_integer(right) || SymbType_is_real(right)) ? left : nullptr;
  case SYMB_TYPE_ARRAY: {
    if (!SymbType_is_array(right)) return nullptr;
    const int lo = SymbType_get_array_lower_bound(left);
    const int hi = SymbType_get_array_upper_bound(left);
    if (lo != SymbType_get_array_lower_bound(right) || hi != SymbType_get_array_upper_bound(right))
      return nullptr;
    // Bounds must agree exactly, then the rule is applied to the elements. With equal bounds, an
    // array of reals on the left accepts an array of integers on the right, but not the other way
    // round. The result is looked up anew because the element type can change, as with clocks.
    SymbType_ptr sub = SymbType_convert_right_to_left(SymbType_get_array_subtype(left),
                                                      SymbType_get_array_subtype(right));
    if (sub == nullptr) return nullptr;
    return SymbTablePkg_array_type(sub, lo, hi);
  }
  case SYMB_TYPE_SET_INT_SYMB:
    return SymbType_is_set(right) ? left : nullptr;
  default:
    return nullptr;
  }
}

// Picks whichever of the two types the other converts to, trying type1 as the target first.
// Integer and real give real in either order; nullptr means that neither conversion exists. Unlike
// SymbType_get_minimal_common it does not look for a third type.
SymbType_ptr SymbType_get_greater(SymbType_ptr type1, SymbType_ptr type2) {
  SymbType_ptr res = SymbType_convert_right_to_left(type1, type2);
  if (res != nullptr) return res;
  return SymbType_convert_right_to_left(type2, type1);
}

// Finds a type that can hold both, which may be neither of them: integer and a symbolic
// enumeration meet in the integer-symbolic one. The groups are tried in a fixed order and the
// first match decides; nullptr means no common type.
SymbType_ptr SymbType_get_minimal_common(SymbType_ptr type1, SymbType_ptr type2) {
  TesselEnv_ptr env = EnvObject_get_environment(type1);
  // This test has to come first: without it, integer against integer would be caught by the next
  // rule and widened to real.
  if (type1 == type2) return type1;
  // integer and real in any mix
  if (is_int_or_real(type1) && is_int_or_real(type2)) return SymbTablePkg_real_type(env);
  // continuous against a numeric type
  auto numeric_or_clock = [](SymbType_ptr t) {
    return is_int_or_real(t) || SymbType_is_continuous(t) || SymbType_is_clock(t);
  };
  // Stands before the clock rule on purpose, so that a clock paired with a continuous type gives
  // continuous and not the clock's inner type or real.
  if ((SymbType_is_continuous(type1) && numeric_or_clock(type2)) ||
      (SymbType_is_continuous(type2) && numeric_or_clock(type1)))
    return SymbTablePkg_continuous_type(env);
  // integer and enumerations
  auto int_or_sym_enum = [](SymbType_ptr t) {
    return SymbType_is_integer(t) || SymbType_is_pure_symbolic_enum(t) ||
           SymbType_is_int_symbolic_enum(t);
  };
  auto int_or_enum = [](SymbType_ptr t) { return SymbType_is_integer(t) || SymbType_is_enum(t); };
  if ((int_or_sym_enum(type1) && int_or_enum(type2)) ||
      (int_or_sym_enum(type2) && int_or_enum(type1))) {
    // The group test above lets a pure integer enumeration through as the partner of an integer or
    // symbolic type, and it is refused here. Such types become the plain integer type once made
    // memory-shared.
    if (SymbType_is_pure_int_enum(type1) || SymbType_is_pure_int_enum(type2)) return nullptr;
    return SymbTablePkg_int_symbolic_enum_type(env);
  }
  // clocks
  auto int_real_clock = [](SymbType_ptr t) { return is_int_or_real(t) || SymbType_is_clock(t); };
  if ((SymbType_is_clock(type1) && int_real_clock(type2)) ||
      (SymbType_is_clock(type2) && int_real_clock(type1))) {
    // A clock behaves like its inner type. With integer inside, clock and integer give integer,
    // while clock and real give real. With any other inner type the result is real, even against
    // an integer.
    SymbType_ptr inner = SymbTablePkg_clock_inner_type(env);
    if (SymbType_is_integer(inner))
      return (SymbType_is_integer(type1) || SymbType_is_integer(type2))
                 ? SymbTablePkg_integer_type(env)
                 : SymbTablePkg_real_type(env);
    return SymbTablePkg_real_type(env);
  }
  // arrays
  if (SymbType_is_array(type1) || SymbType_is_array(type2)) {
    // An array has no common type with anything but another array.
    if (!SymbType_is_array(type1) || !SymbType_is_array(type2)) return nullptr;
    const int lo = SymbType_get_array_lower_bound(type1);
    const int hi = SymbType_get_array_upper_bound(type1);
    if (lo != SymbType_get_array_lower_bound(type2) || hi != SymbType_get_array_upper_bound(type2))
      return nullptr;
    // The elements are combined by this same function, not by conversion, so arrays 0..3 of
    // integer and of symbolic values meet in an array 0..3 of the integer-symbolic enumeration,
    // where SymbType_get_greater would find nothing.
    SymbType_ptr sub = SymbType_get_minimal_common(SymbType_get_array_subtype(type1),
                                                   SymbType_get_array_subtype(type2));
    if (sub == nullptr) return nullptr;
    return SymbTablePkg_array_type(sub, lo, hi);
  }
  // sets
  if (SymbType_is_set(type1) || SymbType_is_set(type2)) {
    const bool real1 = type1->tag == SYMB_TYPE_SET_REAL;
    const bool real2 = type2->tag == SYMB_TYPE_SET_REAL;
    if (real1 || real2) {
      // Real sets combine only with integer or real sets, giving a real set. Paired with a
      // symbolic set the result is nullptr, as no set type mixes reals and symbols.
      SymbType_ptr other = real1 ? type2 : type1;
      if (other->tag == SYMB_TYPE_SET_INT || other->tag == SYMB_TYPE_SET_REAL)
        return SymbTablePkg_real_set_type(env);
      return nullptr;
    }
    // Without a real set involved, the integer-symbolic set is the common type, for example for an
    // integer set and a symbolic set.
    return SymbTablePkg_integer_symbolic_set_type(env);
  }
  // Pairs that no group claims end here, such as two words of different widths or a boolean and an
  // integer.
  return nullptr;
}
