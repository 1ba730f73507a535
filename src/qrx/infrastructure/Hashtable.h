// The solver's chained hash containers, HashSet and HashMap over one table
// template. Their iteration order is part of the contract: buckets in index
// order, each chain newest first, and a growth re-links each old chain (old
// buckets in order, each from its head) at the heads of the new chains. The
// order is thus fixed by the keys' hashes and the history of insertions.
//
//   qrx::hsh::HashMap<std::string, int> m;
//   m["a"] = 1;                  // find-or-insert
//   auto [it, fresh] = m.insert({"b", 2});
//   for (auto& [k, v] : m) ...   // the order described above
//
// Bucket counts are primes from a fixed table (31 at construction); a table
// grows, before any find-or-insert, when size / buckets exceeds 0.7, and
// never shrinks. Nodes come from a pool of malloc'd chunks (16 nodes, then
// doubling up to 8192), freed only by the destructor. Iterators and pointers
// to values stay valid until the value is erased or the table cleared or
// destroyed; a growth keeps nodes in place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qrx::hsh {

// Hash functors. Pointers hash by address; components whose pointer keys
// must not depend on addresses specialise this for their own type.
template <class T> struct hash;

template <class T> struct hash<T*> {
  std::uint64_t operator()(T* p) const { return reinterpret_cast<std::uintptr_t>(p); }
};
template <> struct hash<std::uint64_t> {
  std::uint64_t operator()(std::uint64_t v) const { return v; }
};
template <> struct hash<int> {
  std::uint64_t operator()(int v) const {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
  }
};
// h = 5 h + c over the characters (signed) up to the first NUL.
inline std::uint64_t hash_chars(const char* s) {
  std::uint64_t h = 0;
  for (; *s != '\0'; ++s)
    h = 5 * h + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(*s)));
  return h;
}
// The same over n characters, NULs included (a text without one hashes as
// above): names that differ only after a NUL get different values.
inline std::uint64_t hash_chars(const char* s, std::size_t n) {
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < n; ++i)
    h = 5 * h +
        static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(s[i])));
  return h;
}
template <> struct hash<std::string> {
  std::uint64_t operator()(const std::string& s) const { return hash_chars(s.data(), s.size()); }
};

template <class T> struct GetKey_identity {
  const T& operator()(const T& v) const { return v; }
};
template <class K, class V> struct GetKey_pair {
  const K& operator()(const std::pair<K, V>& v) const { return v.first; }
};

// The 28 bucket counts, each about twice the one before.
inline constexpr std::uint64_t kBucketPrimes[28] = {
    31,       73,        151,       313,       643,        1291,       2593,
    5233,     10501,     21013,     42073,     84181,      168451,     337219,
    674701,   1349473,   2699299,   5398891,   10798093,   21596719,   43193641,
    86387383, 172775299, 345550609, 691101253, 1382202559, 2764405229, 4294867387};

template <class Value, class GetKey, class Key, class Hash, class Eq> class Hashtable {
  struct Node {
    Node* next;  // next node of the chain, or of the free list
    Value value; // the stored value (constructed only while in a chain)
  };
  struct Chunk {
    Chunk* prev; // the chunk allocated before this one
  };

public:
  using value_type = Value;
  using key_type = Key;
  using size_type = std::uint64_t;

  template <bool Const> class Iter {
    using Table = std::conditional_t<Const, const Hashtable, Hashtable>;

  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const Value&, Value&>;
    using pointer = std::conditional_t<Const, const Value*, Value*>;

    Iter() = default;
    Iter(Table* t, std::uint64_t index, Node* node) : table_(t), index_(index), node_(node) {}
    operator Iter<true>() const { return Iter<true>(table_, index_, node_); }

    reference operator*() const { return node_->value; }
    pointer operator->() const { return &node_->value; }
    Iter& operator++() {
      node_ = node_->next;
      if (node_ == nullptr) {
        const std::uint64_t n = table_->buckets_.size();
        for (++index_; index_ < n && table_->buckets_[index_] == nullptr; ++index_) {
        }
        if (index_ < n) node_ = table_->buckets_[index_];
      }
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.node_ == b.node_; }

  private:
    friend class Hashtable;
    Table* table_ = nullptr;  // the table walked
    std::uint64_t index_ = 0; // current bucket; the bucket count at the end
    Node* node_ = nullptr;    // current node; null at the end
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  Hashtable() : buckets_(kBucketPrimes[0], nullptr) {}
  template <class It> Hashtable(It first, It last) : Hashtable() {
    for (; first != last; ++first)
      insert(*first);
  }
  Hashtable(std::initializer_list<Value> values) : Hashtable(values.begin(), values.end()) {}
  Hashtable(const Hashtable& other) : buckets_(other.buckets_.size(), nullptr) {
    copy_chains(other);
  }
  Hashtable& operator=(const Hashtable& other) {
    if (this == &other) return *this;
    clear();
    if (buckets_.size() < other.buckets_.size())
      buckets_.resize(other.buckets_.size(), nullptr);
    else
      buckets_.resize(other.buckets_.size());
    copy_chains(other);
    return *this;
  }
  ~Hashtable() {
    clear();
    while (chunks_ != nullptr) {
      Chunk* prev = chunks_->prev;
      std::free(chunks_);
      chunks_ = prev;
    }
  }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint64_t bucket_count() const { return buckets_.size(); }

  iterator begin() { return iterator(this, first_bucket(), head(first_bucket())); }
  iterator end() { return iterator(this, buckets_.size(), nullptr); }
  const_iterator begin() const {
    return const_iterator(this, first_bucket(), head(first_bucket()));
  }
  const_iterator end() const { return const_iterator(this, buckets_.size(), nullptr); }

  iterator find(const Key& key) {
    Node* n = find_node(key);
    return n == nullptr ? end() : iterator(this, index_of(key), n);
  }
  const_iterator find(const Key& key) const {
    Node* n = find_node(key);
    return n == nullptr ? end() : const_iterator(this, index_of(key), n);
  }
  size_type count(const Key& key) const { return find_node(key) == nullptr ? 0 : 1; }

  // Find-or-insert: the position of the value with the value's key, and
  // whether it was inserted (an existing value is left untouched).
  std::pair<iterator, bool> insert(const Value& value) {
    return find_or_insert(GetKey()(value), [&](void* p) { new (p) Value(value); });
  }

  // Removes the value with this key; answers 1 if there was one, else 0.
  size_type erase(const Key& key) {
    const std::uint64_t i = index_of(key);
    for (Node** link = &buckets_[i]; *link != nullptr; link = &(*link)->next) {
      if (Eq()(GetKey()((*link)->value), key)) {
        unlink(link);
        return 1;
      }
    }
    return 0;
  }
  // Removes the value at a valid position; answers the position that
  // followed it in iteration order.
  iterator erase(const_iterator pos) {
    iterator next(this, pos.index_, pos.node_);
    ++next;
    for (Node** link = &buckets_[pos.index_]; *link != nullptr; link = &(*link)->next) {
      if (*link == pos.node_) {
        unlink(link);
        break;
      }
    }
    return next;
  }

  // Destroys every value; keeps the bucket count and the pool's chunks.
  // The walk ends at the last value, so that clearing a table that grew
  // once and holds few values now costs no walk over all its buckets.
  void clear() {
    for (auto bucket = buckets_.begin(); size_ != 0; ++bucket) {
      while (*bucket != nullptr) {
        Node* n = *bucket;
        *bucket = n->next;
        give_back(n);
        --size_;
      }
    }
  }

  // Grows to the first prime of the table not below n (the last prime when
  // n exceeds it); never shrinks.
  void resize(std::uint64_t n) {
    if (buckets_.size() >= n) return;
    const std::uint64_t* end = std::end(kBucketPrimes);
    const std::uint64_t* p = std::lower_bound(std::begin(kBucketPrimes), end, n);
    const std::uint64_t count = p == end ? *(end - 1) : *p;
    if (count <= buckets_.size()) return;
    std::vector<Node*> fresh(count, nullptr);
    for (Node* n : buckets_) {
      while (n != nullptr) {
        Node* next = n->next;
        Node*& head = fresh[Hash()(GetKey()(n->value)) % count];
        n->next = head;
        head = n;
        n = next;
      }
    }
    buckets_.swap(fresh);
  }

protected:
  template <class Make> std::pair<iterator, bool> find_or_insert(const Key& key, Make make) {
    if (static_cast<double>(static_cast<float>(size_) / static_cast<float>(buckets_.size())) > 0.7)
      resize(buckets_.size() + 1);
    const std::uint64_t i = index_of(key);
    for (Node* n = buckets_[i]; n != nullptr; n = n->next)
      if (Eq()(GetKey()(n->value), key)) return {iterator(this, i, n), false};
    Node* n = take();
    try {
      make(static_cast<void*>(&n->value));
    } catch (...) {
      n->next = free_;
      free_ = n;
      throw;
    }
    n->next = buckets_[i];
    buckets_[i] = n;
    ++size_;
    return {iterator(this, i, n), true};
  }

private:
  std::uint64_t index_of(const Key& key) const { return Hash()(key) % buckets_.size(); }
  Node* find_node(const Key& key) const {
    if (size_ == 0) return nullptr;
    for (Node* n = buckets_[index_of(key)]; n != nullptr; n = n->next)
      if (Eq()(GetKey()(n->value), key)) return n;
    return nullptr;
  }
  std::uint64_t first_bucket() const {
    std::uint64_t i = 0;
    while (i < buckets_.size() && buckets_[i] == nullptr)
      ++i;
    return i;
  }
  Node* head(std::uint64_t i) const { return i < buckets_.size() ? buckets_[i] : nullptr; }

  void copy_chains(const Hashtable& other) {
    for (std::uint64_t i = 0; i < other.buckets_.size(); ++i) {
      Node** tail = &buckets_[i];
      for (Node* s = other.buckets_[i]; s != nullptr; s = s->next) {
        Node* n = take();
        try {
          new (&n->value) Value(s->value);
        } catch (...) {
          n->next = free_;
          free_ = n;
          throw;
        }
        n->next = nullptr;
        *tail = n;
        tail = &n->next;
        ++size_;
      }
    }
  }

  void unlink(Node** link) {
    Node* n = *link;
    *link = n->next;
    --size_;
    give_back(n);
  }
  void give_back(Node* n) {
    n->value.~Value();
    n->next = free_;
    free_ = n;
  }
  Node* take() {
    if (free_ == nullptr) {
      void* block = std::malloc(sizeof(Chunk) + next_chunk_size_ * sizeof(Node));
      if (block == nullptr) throw std::bad_alloc();
      Chunk* chunk = static_cast<Chunk*>(block);
      chunk->prev = chunks_;
      chunks_ = chunk;
      Node* nodes = reinterpret_cast<Node*>(static_cast<char*>(block) + sizeof(Chunk));
      const std::uint64_t count = next_chunk_size_;
      next_chunk_size_ = static_cast<std::uint64_t>(static_cast<float>(count) * growth_);
      if (chunk_limit_ != 0 && chunk_limit_ < next_chunk_size_) next_chunk_size_ = chunk_limit_;
      for (std::uint64_t k = 0; k + 1 < count; ++k)
        nodes[k].next = &nodes[k + 1];
      nodes[count - 1].next = nullptr;
      free_ = nodes;
    }
    Node* n = free_;
    free_ = n->next;
    return n;
  }

  static_assert(alignof(Node) <= alignof(Chunk) || sizeof(Chunk) % alignof(Node) == 0,
                "nodes after the chunk header must stay aligned");

  std::uint64_t next_chunk_size_ = 16; // nodes in the next chunk allocated
  float growth_ = 2.0f;                // multiplier of the chunk size
  std::uint64_t chunk_limit_ = 8192;   // largest chunk, in nodes (0: none)
  Chunk* chunks_ = nullptr;            // every chunk, newest first
  Node* free_ = nullptr;               // free nodes, most recently freed first
  std::vector<Node*> buckets_;         // one chain head per bucket
  std::uint64_t size_ = 0;             // number of stored values
};

template <class T, class Hash = hash<T>, class Eq = std::equal_to<T>>
class HashSet : public Hashtable<T, GetKey_identity<T>, T, Hash, Eq> {
  using Base = Hashtable<T, GetKey_identity<T>, T, Hash, Eq>;

public:
  using Base::Base;
};

template <class K, class V, class Hash = hash<K>, class Eq = std::equal_to<K>>
class HashMap : public Hashtable<std::pair<K, V>, GetKey_pair<K, V>, K, Hash, Eq> {
  using Base = Hashtable<std::pair<K, V>, GetKey_pair<K, V>, K, Hash, Eq>;

public:
  using Base::Base;
  // Find-or-insert of (key, V()); the mapped value.
  V& operator[](const K& key) {
    return this->find_or_insert(key, [&](void* p) { new (p) std::pair<K, V>(key, V()); })
        .first->second;
  }
};

} // namespace qrx::hsh
