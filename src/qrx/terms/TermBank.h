// Terms and the bank that hash-conses them. A term is a symbol applied to
// as many children as the symbol's arity; within one bank there is exactly
// one term per symbol and children, so terms are compared by pointer.
//
//   qrx::TermBank bank;
//   const qrx::Term_* a = bank.make_term(a_sym, nullptr);
//   const qrx::Term_* args[] = {a, a};
//   const qrx::Term_* t = bank.make_term(f_sym, args);   // (f a a)
//   bank.make_term(f_sym, args) == t;                     // true
//   bank.remove_unseen(seen);   // frees every term whose identifier is not marked
//
// Identifiers count from 1; a child is always older (smaller) than its
// parent. The bank checks neither arities nor types. A term node is two
// words (identifier, symbol) followed by its children inline: the bank takes
// raw storage of 16 + 8 * arity bytes and constructs the node and each child
// pointer in place (no flexible array member).
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/Signature.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qrx {

class Term_ {
public:
  Term_(unsigned long id, const Symbol* symbol) : id_(id), symbol_(symbol) {}
  Term_(const Term_&) = delete;
  Term_& operator=(const Term_&) = delete;

  std::uint64_t get_id() const { return id_; }
  const Symbol* get_symbol() const { return symbol_; }
  std::uint64_t get_arity() const { return symbol_->get_arity(); }
  const Term_* get_child(unsigned long i) const { return children()[i]; }
  void set_child(unsigned long i, const Term_* child) { children()[i] = child; }
  // Constructs a node with identifier 0 in raw storage of at least
  // sizeof(Term_) + arity pointers, its children in place after it.
  static Term_* construct(void* memory, const Symbol* symbol, const Term_* const* children);

  // "(f (f a b) b)": every occurrence written out (built without recursion).
  std::string to_str() const;
  // "(f _ _)": the symbol and one " _" per argument.
  std::string to_shallow_str() const;

private:
  friend class TermBank;
  // The children are constructed right after the node's two words.
  const Term_** children() {
    return reinterpret_cast<const Term_**>(reinterpret_cast<char*>(this) + sizeof(Term_));
  }
  const Term_* const* children() const {
    return reinterpret_cast<const Term_* const*>(reinterpret_cast<const char*>(this) +
                                                 sizeof(Term_));
  }

  std::uint64_t id_;     // 0 while a candidate node is looked up
  const Symbol* symbol_; // the head symbol
};
static_assert(sizeof(Term_) == 16, "a term node is two words before its children");

// Tables keyed by terms hash them by identifier, never by address, so that
// their iteration order repeats from run to run.
namespace hsh {
template <> struct hash<const Term_*> {
  std::uint64_t operator()(const Term_* t) const { return t->get_id(); }
};
} // namespace hsh

// Writes the shallow text of a term (as messages and the logger show terms).
std::ostream& operator<<(std::ostream& out, const Term_* t);

class TermBank {
  struct Term_hash {
    std::uint64_t operator()(const Term_* t) const;
  };
  struct Term_eq {
    bool operator()(const Term_* a, const Term_* b) const;
  };
  using TermSet = hsh::HashSet<const Term_*, Term_hash, Term_eq>;

public:
  using const_iterator = TermSet::const_iterator;

  TermBank();
  ~TermBank();
  TermBank(const TermBank&) = delete;
  TermBank& operator=(const TermBank&) = delete;

  // The unique term of symbol and children (symbol's arity of them; may be
  // null for a constant). Throws std::bad_alloc with the bank unchanged.
  const Term_* make_term(const Symbol* symbol, const Term_* const* children);
  std::uint64_t size() const { return terms_.size(); }
  // Whether t is a live term of this bank (a term of another bank is not,
  // even when it has the same symbol and children).
  bool contains(const Term_* t) const {
    auto found = terms_.find(t);
    return found != terms_.end() && *found == t;
  }
  const_iterator begin() const { return terms_.begin(); }
  const_iterator end() const { return terms_.end(); }
  // Frees every term whose identifier i has no set seen[i] (the caller marks
  // survivors with all their subterms); answers how many were freed.
  std::uint64_t remove_unseen(const std::vector<bool>& seen);

  class NodePool;

private:
  Term_* allocate(unsigned long arity);
  void release(const Term_* t);

  std::unique_ptr<NodePool> pools_[4]; // nodes of arities 0 to 3, in chunks of 1024
  TermSet terms_;                      // every term of the bank
  std::uint64_t next_id_ = 1;          // identifier of the next new term
};

} // namespace qrx
