// Symbols, the signature that names them, and the tags of interpreted
// symbols.
//
//   qrx::Signature sig(&universe);
//   qrx::Symbol* x = sig.add_symbol("x", universe.make_type("Int"));
//   sig.get_symbol("x");          // x
//   sig.remove_symbol("x");       // withdrawn: terms over x stay valid...
//   sig.add_symbol("x", int_t);   // ...and the same name and type revive it
//   sig.gc(keep);                 // frees withdrawn symbols and live ones not kept
//
// A symbol has an identifier (from 1, unique among the symbols that exist
// at once), a name, an arity computed from its type and the type (a
// function type for arity > 0). Symbols are compared by pointer; two live
// symbols never share a name. Failures throw Signature::error and change
// nothing.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TypeUniverse.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qrx {

class Symbol {
public:
  Symbol(unsigned long id, const char* name, unsigned long arity, const Type* type)
      : id_(id), name_(name), arity_(arity), type_(type) {}

  std::uint64_t get_id() const { return id_; }
  std::string get_name() const { return name_; }
  // The name's first character, '\0' for an empty name (without a copy of
  // the name).
  char first_char() const { return name_[0]; }
  std::uint64_t get_arity() const { return arity_; }
  const Type* get_type() const { return type_; }
  // The sort of a constant; the result type of a function.
  const Type* get_output_type() const {
    return arity_ == 0 ? type_ : type_->get_components().back();
  }

private:
  friend class Signature;
  std::uint64_t id_;    // assigned by the signature
  const char* name_;    // owned by the signature; also the key of its tables
  std::uint64_t arity_; // number of arguments
  const Type* type_;    // the sort, or the function type
};

// Tables keyed by symbols hash them by identifier, never by address, so that
// their iteration order repeats from run to run.
namespace hsh {
template <> struct hash<const Symbol*> {
  std::uint64_t operator()(const Symbol* s) const { return s->get_id(); }
};
} // namespace hsh

class Signature {
  struct NameHash {
    std::uint64_t operator()(const char* s) const { return hsh::hash_chars(s); }
  };
  struct NameEq {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
  };
  using Table = hsh::HashMap<const char*, Symbol*, NameHash, NameEq>;

public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };
  using const_iterator = Table::const_iterator;

  explicit Signature(const TypeUniverse* universe);
  ~Signature();
  Signature(const Signature&) = delete;
  Signature& operator=(const Signature&) = delete;

  // The symbol of this name and type: the live one, a withdrawn one
  // revived, or a new one. Throws "A symbol with name `<name>' already
  // exists, with type: <type>" when a live symbol has the name with another
  // type or arity.
  Symbol* add_symbol(const char* name, const Type* type);
  // The live symbol of this name, or null.
  Symbol* get_symbol(const char* name) const;
  // Withdraws the live symbol of this name (it stays allocated until the
  // next gc); throws "No symbol with name `<name>' is present".
  void remove_symbol(const char* name);
  // Number of arguments of a symbol of this type (0 unless a function type).
  unsigned long compute_arity(const Type* type) const;
  // Frees every withdrawn and retired symbol; answers how many.
  unsigned long gc_removed();
  // gc_removed, then frees every live symbol not in keep; answers the total.
  unsigned long gc(const hsh::HashSet<const Symbol*>& keep);

  // The live (name, symbol) entries, in the table's bucket order.
  const_iterator begin() const { return names_.begin(); }
  const_iterator end() const { return names_.end(); }

private:
  static void free_symbol(Symbol* s);

  const TypeUniverse* universe_; // recognises function types; not owned
  Table names_;                  // the live symbols
  std::uint64_t next_id_ = 1;    // identifier of the next new symbol
  Table removed_;                // withdrawn, revivable
  std::vector<Symbol*> retired_; // no longer revivable, waiting to be freed
};

// The kinds of interpreted symbols; the numbers index the tables of
// simplifiers and rules.
struct SymbolTag {
  enum tag {
    UNKNOWN,
    TRUE,
    FALSE,
    AND,
    OR,
    NOT,
    IFF,
    PLUS,
    TIMES,
    DIVIDE,
    FLOOR,
    LEQ,
    EQ,
    ITE,
    INT_MOD_CONGR,
    BV_CONCAT,
    BV_EXTRACT,
    BV_NOT,
    BV_AND,
    BV_OR,
    BV_XOR,
    BV_ULT,
    BV_SLT,
    BV_ULE,
    BV_SLE,
    BV_COMP,
    BV_NEG,
    BV_ADD,
    BV_SUB,
    BV_MUL,
    BV_UDIV,
    BV_SDIV,
    BV_UREM,
    BV_SREM,
    BV_LSHL,
    BV_LSHR,
    BV_ASHR,
    BV_ROL,
    BV_ROR,
    BV_ZEXT,
    BV_SEXT,
    ARRAY_READ,
    ARRAY_WRITE,
    ARRAY_CONST,
    FP_EQ,
    FP_LT,
    FP_LE,
    FP_NEG,
    FP_ADD,
    FP_SUB,
    FP_MUL,
    FP_DIV,
    FP_SQRT,
    FP_ABS,
    FP_MIN,
    FP_MAX,
    FP_CAST,
    FP_ROUND_TO_INT,
    FP_FROM_SBV,
    FP_FROM_UBV,
    FP_TO_SBV,
    FP_TO_UBV,
    FP_AS_IEEEBV,
    FP_ISNAN,
    FP_ISINF,
    FP_ISZERO,
    FP_ISSUBNORMAL,
    FP_ISNORMAL,
    FP_ISNEG,
    FP_ISPOS,
    FP_FROM_IEEEBV,
    INT_FROM_UBV,
    INT_FROM_SBV,
    INT_TO_BV,
    PI,
    EXP,
    SIN,
    LOG,
    POW,
    ASIN,
    FORALL,
    EXISTS
  };
  // "SymbolTag::<name>", or "" for a value above EXISTS.
  static std::string to_str(int t);
};

} // namespace qrx
