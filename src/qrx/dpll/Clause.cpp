/*
 * Builds, frees and prints clauses, and manages the storage of the watch lists that refer to them.
 * A clause is one malloc block: a header word, the literals, then words for id, reference count
 * with flags, and signature or float, with two more for the preprocessor on request. It lives
 * until release drops its last reference. A watch list keeps blockers and clause words in two
 * parallel arrays, which must grow and shift together.
 */
#include "qrx/dpll/Clause.h"

#include "qrx/infrastructure/Exception.h"

#include <cstdlib>
#include <new>
#include <ostream>
#include <sstream>

namespace qrx::dpll {

Clause* Clause::create(bool with_preprocessor_words, int id, const std::vector<Lit>& lits,
                       bool learnt, bool theory_lemma) {
  if (lits.size() > MAX_SIZE) {
    std::ostringstream msg;
    msg << "max clause size exceeded (size: " << lits.size() << ", max: " << MAX_SIZE << ")";
    throw Exception(msg.str(), true);
  }
  const std::size_t n = lits.size();
  // Three literals take 1 + 3 + 3 = 7 words, or 9 with the preprocessor words.
  const std::size_t words = 1 + n + 3 + (with_preprocessor_words ? 2 : 0);
  void* mem = std::malloc(words * sizeof(std::uint32_t));
  if (mem == nullptr) throw std::bad_alloc();
  Clause* c = new (mem) Clause(static_cast<std::uint32_t>(n));
  std::uint32_t* body = c->body();
  for (std::size_t i = 0; i < n; ++i)
    body[i] = static_cast<std::uint32_t>(lits[i]);
  // The low bit records whether the two extra words exist: id 5 with them is stored as 11.
  body[n] = (static_cast<std::uint32_t>(id) << 1) | (with_preprocessor_words ? 1u : 0u);
  // The count starts at 1, a reference that the creator must give back through release.
  body[n + 1] = 1u | (learnt ? LEARNT_BIT : 0u) | (theory_lemma ? THEORY_BIT : 0u);
  // One word serves two uses: a learnt clause holds a float there and has no stored signature. The
  // signature reads the literals, so they must be written first.
  if (learnt)
    body[n + 2] = std::bit_cast<std::uint32_t>(0.0f);
  else
    body[n + 2] = c->compute_signature();
  if (with_preprocessor_words) {
    body[n + 3] = 0;
    body[n + 4] = static_cast<std::uint32_t>(-1);
  }
  return c;
}

void Clause::release(Clause* c) {
  std::uint32_t& r = c->ref_word();
  // The flags share this word, so the count is compared under the mask. The caller must hold a
  // reference; with a count of 2 or more, subtracting 1 leaves the flags alone.
  if ((r & REF_MASK) == 1) {
    c->~Clause();
    std::free(c);
  } else {
    r -= 1;
  }
}

std::uint32_t Clause::compute_signature(int skip_var) const {
  std::uint32_t s = 0;
  for (std::uint32_t i = 0; i < size(); ++i) {
    Lit l = lits()[i];
    if (l < 0 || var(l) == skip_var) continue;
    // Variables 3 and 35 share bit 3, so a set bit proves nothing, while a clear bit proves that
    // no counted literal has such a variable.
    s |= 1u << (var(l) & 31);
  }
  return s;
}

std::ostream& operator<<(std::ostream& os, LitText l) {
  if (sign(l.lit)) os << '~';
  return os << var(l.lit);
}

std::ostream& operator<<(std::ostream& os, LitsText l) {
  for (std::size_t i = 0; i < l.lits.size(); ++i) {
    if (i) os << ' ';
    os << LitText{l.lits[i]};
  }
  return os;
}

// A learnt clause 7 without preprocessor words prints like "C7L(3 ~4 S:A L:-1 lrnt:1)". Freshly
// created preprocessor words, 0 and -1, give the same text.
std::ostream& operator<<(std::ostream& os, const Clause& c) {
  os << 'C' << c.id();
  if (c.learnt()) os << 'L';
  if (c.theory_lemma()) os << 'T';
  os << '(';
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    if (i) os << ' ';
    os << LitText{c[i]};
  }
  os << " S:";
  int btvar = -1;
  if (c.has_preprocessor_words()) {
    static const char states[] = {'A', 'N', 'I', 'L', 'D'};
    std::uint32_t st = c.preprocessor_word(0);
    if (st <= 4) os << states[st];
    btvar = static_cast<int>(c.preprocessor_word(1));
  } else {
    os << 'A';
  }
  return os << " L:" << btvar << " lrnt:" << (c.learnt() ? 1 : 0) << ')';
}

WatchList& WatchList::operator=(WatchList&& o) noexcept {
  // Without this test a self-assignment would free the very arrays it is about to keep.
  if (this != &o) {
    std::free(blockers_);
    std::free(clauses_);
    blockers_ = o.blockers_;
    clauses_ = o.clauses_;
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.blockers_ = nullptr;
    o.clauses_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  return *this;
}

WatchList::~WatchList() {
  std::free(blockers_);
  std::free(clauses_);
}

void WatchList::grow(std::size_t need) {
  std::size_t cap = capacity_;
  while (cap < need) {
    std::size_t next = (cap * 3 + 1) / 2;
    // From 0 the formula yields 0 again and the loop would not end, hence the minimum of 2. The
    // capacities then run 2, 3, 5, 8, 12.
    cap = next < 2 ? 2 : next;
  }
  void* b = std::realloc(blockers_, cap * sizeof(Lit));
  if (b == nullptr) throw std::bad_alloc();
  blockers_ = static_cast<Lit*>(b);
  void* c = std::realloc(clauses_, cap * sizeof(std::uintptr_t));
  if (c == nullptr) throw std::bad_alloc();
  clauses_ = static_cast<std::uintptr_t*>(c);
  // Set only after both arrays have grown: if the second realloc fails, the old capacity still
  // holds for both.
  capacity_ = cap;
}

// Drops the first entry for the clause and keeps the order of the rest. If there is none, each
// entry is copied onto itself and the size stays.
void WatchList::remove(const Clause* c) {
  std::size_t j = 0;
  bool found = false;
  for (std::size_t i = 0; i < size_; ++i) {
    if (!found && (*this)[i].clause() == c) {
      found = true;
      continue;
    }
    blockers_[j] = blockers_[i];
    clauses_[j++] = clauses_[i];
  }
  size_ = j;
}

} // namespace qrx::dpll
