/*
 * Implements numbers made of a rational and a delta part, plus two infinities, each held in a
 * single word. The word points to a reference-counted node or is an odd address that marks an
 * infinity. Nodes come from a pool per thread and return to it when their count reaches zero.
 * Compound operations write into a node that has one holder and otherwise build a new one.
 */
#include "qrx/la/DNumber.h"

#include <cstdlib>
#include <new>
#include <ostream>

namespace qrx::la {

// The count of 2 keeps the in-place branches of += and add_product away from this shared node, as
// they write only when the count is below 2.
constinit const DNumber::Node DNumber::zero_node{QNumber(), QNumber(), 2};
alignas(8) constinit const char DNumber::plus_sentinel[8] = {};
alignas(8) constinit const char DNumber::minus_sentinel[8] = {};
constinit const DNumber DNumber::zero;
// The arrays are aligned to 8, so adding 1 gives an odd address that no node can have. Separate
// arrays keep the two infinities distinct.
constinit const DNumber DNumber::plus_inf(plus_sentinel + 1, 0);
constinit const DNumber DNumber::minus_inf(minus_sentinel + 1, 0);

DNumber::Pool::~Pool() {
  while (chunks_ != nullptr) {
    Chunk* next = chunks_->next;
    std::free(chunks_);
    chunks_ = next;
  }
}

void* DNumber::Pool::take() {
  if (free_ == nullptr) {
    static_assert(sizeof(Node) >= sizeof(FreeNode) && sizeof(Chunk) % alignof(Node) == 0);
    void* block = std::malloc(sizeof(Chunk) + kChunkNodes * sizeof(Node));
    if (block == nullptr) throw std::bad_alloc();
    auto* chunk = static_cast<Chunk*>(block);
    chunk->next = chunks_;
    chunks_ = chunk;
    char* nodes = static_cast<char*>(block) + sizeof(Chunk);
    // Counting down leaves the lowest slot on top of the free list, so a new chunk is handed out
    // in ascending order.
    for (std::size_t i = kChunkNodes; i-- > 0;)
      give_back(nodes + i * sizeof(Node));
  }
  FreeNode* n = free_;
  free_ = n->next;
  return n;
}

void DNumber::Pool::give_back(void* p) {
  auto* n = static_cast<FreeNode*>(p);
  n->next = free_;
  free_ = n;
}

DNumber::Pool& DNumber::get_pool() {
  thread_local Pool pool;
  return pool;
}

const void* DNumber::make_node(const QNumber& a, const QNumber& b) {
  void* p = get_pool().take();
  try {
    return new (p) Node{a, b, 1};
  } catch (...) {
    // If copying a rational throws, the slot goes back to the pool and is not lost.
    get_pool().give_back(p);
    throw;
  }
}

DNumber::DNumber(const QNumber& a, int k) : word_(make_node(a, QNumber(k))) {}

DNumber::DNumber(const QNumber& a, const QNumber& b) : word_(make_node(a, b)) {}

void DNumber::release_word(const void* w) {
  if ((bits(w) & 1u) != 0 || w == zero_word()) return;
  Node* n = static_cast<Node*>(const_cast<void*>(w));
  if (--n->count > 0) return;
  // The rationals must be destroyed first, since give_back writes the free-list link over the same
  // memory.
  n->~Node();
  get_pool().give_back(n);
}

std::int32_t DNumber::node_count() const {
  return counted() ? node()->count : 0;
}

// Orders by the rational part and uses delta only to break ties: <3,-1> is below <3,0>, and <3,1>
// is above it.
int DNumber::compare(const DNumber& x, const DNumber& y) {
  const bool xi = x.is_infinite(), yi = y.is_infinite();
  if (x.word_ == y.word_) return 0;
  if (xi || yi) {
    // Two different words of which one is infinite: the other one is finite
    // or the opposite infinity.
    if (xi) return x.word_ == plus_inf.word_ ? 1 : -1;
    return y.word_ == plus_inf.word_ ? -1 : 1;
  }
  const Node* a = x.node();
  const Node* b = y.node();
  if (a->a < b->a) return -1;
  if (a->a != b->a) return 1;
  if (a->b < b->b) return -1;
  return a->b == b->b ? 0 : 1;
}

DNumber operator+(const DNumber& x, const DNumber& y) {
  if (x.is_infinite()) return x;
  if (y.is_infinite()) return y;
  return DNumber(x.rational() + y.rational(), x.delta() + y.delta());
}

DNumber operator-(const DNumber& x, const DNumber& y) {
  if (x.is_infinite()) return x;
  if (y.is_infinite()) return y;
  return DNumber(x.rational() - y.rational(), x.delta() - y.delta());
}

DNumber operator*(const DNumber& x, const QNumber& q) {
  if (x.is_infinite()) return x;
  return DNumber(x.rational() * q, x.delta() * q);
}

DNumber& DNumber::operator+=(const DNumber& y) {
  if (is_infinite()) return *this;
  if (y.is_infinite()) return *this = y;
  // With one holder the node is changed in place, which saves an allocation. A shared node is left
  // alone so that its other holders keep their value.
  if (node()->count < 2) {
    node()->a += y.rational();
    node()->b += y.delta();
    return *this;
  }
  DNumber sum(rational() + y.rational(), delta() + y.delta());
  return *this = std::move(sum);
}

DNumber& DNumber::add_product(const DNumber& y, const QNumber& q) {
  if (is_infinite()) return *this;
  if (y.is_infinite()) return *this = y;
  if (node()->count < 2) {
    node()->a += y.rational() * q;
    // The product is skipped for a zero delta, as it would add nothing.
    if (!y.delta().is_zero()) node()->b += y.delta() * q;
    return *this;
  }
  DNumber sum(rational() + y.rational() * q, delta() + y.delta() * q);
  return *this = std::move(sum);
}

// Delta matters only when the rational part is an integer: <3,-1> lies just below 3 and gives 2,
// while <5/2,-1> gives 2 from the rational part alone.
QNumber DNumber::floor() const {
  if (!rational().is_integer()) return QNumber::floor(rational());
  if (delta().sign() < 0) return rational() - 1;
  return rational();
}

std::string DNumber::to_str() const {
  if (is_infinite()) return compare(*this, plus_inf) == 0 ? "+INF" : "-INF";
  return "<" + rational().to_str() + "," + delta().to_str() + ">";
}

std::ostream& operator<<(std::ostream& out, const DNumber& x) {
  return out << x.to_str();
}

} // namespace qrx::la
