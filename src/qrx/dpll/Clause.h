// Vocabulary of the CDCL engine: literals, three-valued truth, the clause
// record and the watch lists.
//
// A clause is one malloc'd block of 32-bit words: the header (literal count
// in bits 0-23, LBD in bits 24-31), the literals, an id word (bit 0: the two
// preprocessor words follow), a reference word (count in bits 0-29, learnt
// bit 30, theory-lemma bit 31), the activity (learnt, a float's bits) or the
// signature (otherwise), and optionally two preprocessor words. Only the
// header is a C++ member; the other words are raw storage after it.
//
//   std::vector<Lit> lits{mk_lit(0, false), mk_lit(3, true)};
//   Clause* c = Clause::create(false, id, lits, false, false);
//   ... Clause::release(c);
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace qrx {

// Truth byte: 0 true, 1 false, anything with bit 1 set undefined.
using lbool = std::uint8_t;
inline constexpr lbool l_True = 0;
inline constexpr lbool l_False = 1;
inline constexpr lbool l_Undef = 2;
// True or false: a value a model gives.
inline constexpr bool is_defined(lbool v) {
  return (v & 2) == 0;
}

namespace dpll {

// 2 * variable + sign (1 = negated).
using Lit = int;
inline constexpr Lit lit_Undef = -2; // no literal
inline constexpr Lit lit_Hole = -1;  // placeholder of conflict analysis

inline constexpr Lit mk_lit(int var, bool negated) {
  return var * 2 + (negated ? 1 : 0);
}
inline constexpr int var(Lit p) {
  return p >> 1;
}
inline constexpr bool sign(Lit p) {
  return (p & 1) != 0;
}

class Clause {
public:
  static constexpr std::uint32_t MAX_SIZE = 0xFFFFFF;

  // A block with reference count 1 and LBD 0; lits in the given order.
  // Raises qrx::Exception when lits has more than MAX_SIZE literals.
  static Clause* create(bool with_preprocessor_words, int id, const std::vector<Lit>& lits,
                        bool learnt, bool theory_lemma);
  // Drops one reference; frees the block when it was the last.
  static void release(Clause* c);

  Clause(const Clause&) = delete;
  Clause& operator=(const Clause&) = delete;

  void add_ref() { ref_word() += 1; }
  std::uint32_t ref_count() const { return ref_word() & REF_MASK; }

  std::uint32_t size() const { return header_ & MAX_SIZE; }
  unsigned lbd() const { return header_ >> 24; }
  void set_lbd(unsigned l) { header_ = (header_ & MAX_SIZE) | ((l > 255 ? 255u : l) << 24); }

  Lit* lits() { return reinterpret_cast<Lit*>(body()); }
  const Lit* lits() const { return reinterpret_cast<const Lit*>(body()); }
  Lit& operator[](std::size_t i) { return lits()[i]; }
  Lit operator[](std::size_t i) const { return lits()[i]; }

  int id() const { return static_cast<std::int32_t>(body()[size()]) >> 1; }
  bool has_preprocessor_words() const { return (body()[size()] & 1u) != 0; }
  bool learnt() const { return (ref_word() & LEARNT_BIT) != 0; }
  bool theory_lemma() const { return (ref_word() & THEORY_BIT) != 0; }
  void set_theory_lemma(bool on) {
    ref_word() = on ? (ref_word() | THEORY_BIT) : (ref_word() & ~THEORY_BIT);
  }

  // The activity of a learnt clause (word n+3 read as a float).
  float activity() const { return std::bit_cast<float>(body()[size() + 2]); }
  void set_activity(float a) { body()[size() + 2] = std::bit_cast<std::uint32_t>(a); }
  // The signature of a non-learnt clause (word n+3).
  std::uint32_t signature() const { return body()[size() + 2]; }
  void set_signature(std::uint32_t s) { body()[size() + 2] = s; }
  // OR of 1 << (var & 31) over the literals, leaving out skip_var.
  std::uint32_t compute_signature(int skip_var = -1) const;

  // Removes the literal at position i, keeping the order of the others; the
  // words behind the literals move down with them.
  void remove_lit_at(std::uint32_t i) {
    std::uint32_t* b = body();
    const std::uint32_t n = size();
    const std::uint32_t tail = 3 + (has_preprocessor_words() ? 2 : 0);
    for (std::uint32_t k = i; k + 1 < n + tail; ++k)
      b[k] = b[k + 1];
    header_ = (header_ & ~MAX_SIZE) | (n - 1);
  }

  // The preprocessor's words (k = 0 or 1); only when has_preprocessor_words().
  std::uint32_t& preprocessor_word(int k) { return body()[size() + 3 + k]; }
  std::uint32_t preprocessor_word(int k) const { return body()[size() + 3 + k]; }

private:
  static constexpr std::uint32_t REF_MASK = (1u << 30) - 1;
  static constexpr std::uint32_t LEARNT_BIT = 1u << 30;
  static constexpr std::uint32_t THEORY_BIT = 1u << 31;

  explicit Clause(std::uint32_t header) : header_(header) {}

  // The words after the header: literals, id, reference, activity, extra.
  std::uint32_t* body() {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(this) + sizeof(Clause));
  }
  const std::uint32_t* body() const {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(this) +
                                                  sizeof(Clause));
  }
  std::uint32_t& ref_word() { return body()[size() + 1]; }
  std::uint32_t ref_word() const { return body()[size() + 1]; }

  std::uint32_t header_;
};
static_assert(sizeof(Clause) == sizeof(std::uint32_t));

// "C7L(3 ~5 S:A L:-1 lrnt:1)".
std::ostream& operator<<(std::ostream& os, const Clause& c);

// Prints a literal as its variable, preceded by "~" when negated.
struct LitText {
  Lit lit;
};
std::ostream& operator<<(std::ostream& os, LitText l);
// Literals separated by single blanks.
struct LitsText {
  const std::vector<Lit>& lits;
};
std::ostream& operator<<(std::ostream& os, LitsText l);

// A watch entry: the blocker and the clause, bit 0 of the pointer set when
// the clause has exactly two literals.
struct Watcher {
  Lit blocker;
  std::uintptr_t tagged;

  Watcher() = default;
  Watcher(Lit b, Clause* c, bool binary)
      : blocker(b), tagged(reinterpret_cast<std::uintptr_t>(c) | (binary ? 1u : 0u)) {}
  Clause* clause() const { return reinterpret_cast<Clause*>(tagged & ~std::uintptr_t(1)); }
  bool binary() const { return (tagged & 1u) != 0; }
};

// A growable list of watch entries, held as two parallel arrays (realloc;
// both grow by half, never shrink their capacity until destroyed): the
// blockers, which propagation scans, and the tagged clause pointers, which
// it reads only for an entry whose blocker is not true.
class WatchList {
public:
  WatchList() = default;
  WatchList(const WatchList&) = delete;
  WatchList& operator=(const WatchList&) = delete;
  WatchList(WatchList&& o) noexcept
      : blockers_(o.blockers_), clauses_(o.clauses_), size_(o.size_), capacity_(o.capacity_) {
    o.blockers_ = nullptr;
    o.clauses_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  WatchList& operator=(WatchList&& o) noexcept;
  ~WatchList();

  std::size_t size() const { return size_; }
  Lit* blockers() { return blockers_; }
  std::uintptr_t* clauses() { return clauses_; }
  Watcher operator[](std::size_t i) const {
    Watcher w;
    w.blocker = blockers_[i];
    w.tagged = clauses_[i];
    return w;
  }
  void set(std::size_t i, const Watcher& w) {
    blockers_[i] = w.blocker;
    clauses_[i] = w.tagged;
  }
  void push(const Watcher& w) {
    if (size_ == capacity_) grow(size_ + 1);
    set(size_++, w);
  }
  void shrink_to(std::size_t n) { size_ = n; }
  // Removes the entry of clause c (tag ignored), keeping the others' order.
  void remove(const Clause* c);
  // Drops every watcher whose clause gone(clause) names; the rest keep
  // their order.
  template <class F> void remove_watchers_of(F gone) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (gone((*this)[i].clause())) continue;
      blockers_[j] = blockers_[i];
      clauses_[j++] = clauses_[i];
    }
    size_ = j;
  }

private:
  void grow(std::size_t need);

  Lit* blockers_ = nullptr;
  std::uintptr_t* clauses_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

} // namespace dpll
} // namespace qrx
