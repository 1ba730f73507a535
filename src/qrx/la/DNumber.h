// Delta-rationals: a + b·δ for a symbolic positive infinitesimal δ, or one
// of the two infinities. Every value and every bound of the simplex is one;
// a strict bound x < c is the non-strict x <= c − δ.
//
//   qrx::la::DNumber v(qrx::QNumber(3), -1);       // 3 − δ
//   qrx::la::DNumber::compare(v, qrx::QNumber(3)) // −1
//   v.floor()                                      // 2
//   v.to_str()                                     // "<3,-1>"
//
// A value is one word: the address of a reference-counted node from a
// process-wide pool (copies share it, in-place sums write into it only
// when the handle owns it alone), the address of the static zero node, or
// the address of one of two constant sentinels with bit 0 set for the
// infinities. One thread at a time works on a given set of values.
#pragma once

#include "qrx/infrastructure/QNumber.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace qrx::la {

class DNumber {
public:
  struct Node {
    QNumber a;              // rational part
    QNumber b;              // delta coefficient
    std::int32_t count = 1; // handles sharing the node
  };

  // The free-list allocator of nodes, one per thread, created on its first
  // use; it grows by chunks of 16384 nodes and gives memory back when the
  // thread ends. A number lives and dies on the thread that made it, as the
  // environment it belongs to does.
  class Pool {
  public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool();
    // Uninitialised storage for one node.
    void* take();
    // Storage of a destroyed node back to the free list.
    void give_back(void* p);

  private:
    static constexpr std::size_t kChunkNodes = 16384;
    struct Chunk {
      Chunk* next;
    };
    struct FreeNode {
      FreeNode* next;
    };
    FreeNode* free_ = nullptr;
    Chunk* chunks_ = nullptr;
  };
  static Pool& get_pool();

  constexpr DNumber() : word_(&zero_node) {}
  DNumber(const QNumber& a, int k);
  DNumber(const QNumber& a, const QNumber& b);
  DNumber(const DNumber& o) : word_(o.word_) { acquire(); }
  DNumber(DNumber&& o) noexcept : word_(o.word_) { o.word_ = zero_word(); }
  DNumber& operator=(const DNumber& o) {
    if (word_ != o.word_) {
      const void* old = word_;
      word_ = o.word_;
      acquire();
      release_word(old);
    }
    return *this;
  }
  DNumber& operator=(DNumber&& o) noexcept {
    std::swap(word_, o.word_);
    return *this;
  }
  ~DNumber() { release_word(word_); }

  bool is_infinite() const { return (bits(word_) & 1u) != 0; }
  const QNumber& rational() const { return node()->a; }
  const QNumber& delta() const { return node()->b; }

  // −1, 0 or 1; −INF is below and +INF above every finite value.
  static int compare(const DNumber& x, const DNumber& y);

  DNumber& operator+=(const DNumber& y);
  // *this += y * q, written into the node this handle owns alone (no
  // product made apart): the sums of a row's bounds.
  DNumber& add_product(const DNumber& y, const QNumber& q);
  // The integer part for integer models: the floor of a, lowered by one
  // at an integral a with a negative delta part. Finite values only.
  QNumber floor() const;
  // "+INF", "-INF", or "<a,b>" with the parts as rationals print.
  std::string to_str() const;

  static const DNumber zero;
  static const DNumber plus_inf;
  static const DNumber minus_inf;

  // Reference count of the node (tests; 0 for zero and the infinities).
  std::int32_t node_count() const;
  bool same_node(const DNumber& o) const { return word_ == o.word_; }

private:
  // The infinities are the addresses of two aligned constant sentinels
  // plus one, so bit 0 marks them.
  alignas(8) static const char plus_sentinel[8];
  alignas(8) static const char minus_sentinel[8];
  static const Node zero_node; // the value zero, shared and never counted

  explicit constexpr DNumber(const void* w, int) : word_(w) {}
  static std::uintptr_t bits(const void* w) { return reinterpret_cast<std::uintptr_t>(w); }
  static const void* zero_word() { return &zero_node; }
  static const void* make_node(const QNumber& a, const QNumber& b);
  Node* node() const { return static_cast<Node*>(const_cast<void*>(word_)); }
  bool counted() const { return !is_infinite() && word_ != zero_word(); }
  void acquire() {
    if (counted()) ++node()->count;
  }
  static void release_word(const void* w);

  friend DNumber operator+(const DNumber& x, const DNumber& y);
  friend DNumber operator-(const DNumber& x, const DNumber& y);
  friend DNumber operator*(const DNumber& x, const QNumber& q);

  const void* word_;
};

DNumber operator+(const DNumber& x, const DNumber& y);
// An infinite operand passes through unchanged: 3 − (+INF) is +INF.
DNumber operator-(const DNumber& x, const DNumber& y);
// An infinite x stays as it is whatever the sign of q.
DNumber operator*(const DNumber& x, const QNumber& q);
std::ostream& operator<<(std::ostream& out, const DNumber& x);

inline bool operator<(const DNumber& x, const DNumber& y) {
  return DNumber::compare(x, y) < 0;
}
inline bool operator>(const DNumber& x, const DNumber& y) {
  return DNumber::compare(x, y) > 0;
}
inline bool operator<=(const DNumber& x, const DNumber& y) {
  return DNumber::compare(x, y) <= 0;
}
inline bool operator>=(const DNumber& x, const DNumber& y) {
  return DNumber::compare(x, y) >= 0;
}
inline bool operator==(const DNumber& x, const DNumber& y) {
  return DNumber::compare(x, y) == 0;
}

} // namespace qrx::la
