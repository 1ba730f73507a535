// The unique-string table. Records and their texts are carved from chunks
// so that handles never move and the table frees a few blocks instead of one
// per string; the chains hang from a bucket array that doubles when the
// table holds as many strings as buckets (each record keeps its hash, so
// growing reads no text), so lookups stay short however many identifiers a
// model has. A transient string has a text block of its own and goes back
// to a free list of records when it is released.
#include "tessel/core/utils/UStringMgr.h"

#include "libs/dd/util/util.h"
#include "tessel/core/utils/HugePages.h"
#include "tessel/core/utils/Prefetch.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::size_t kChunkRecords = 1022;   // records carved per chunk
constexpr std::size_t kTextChunk = 16 * 1024; // bytes of text carved per chunk
constexpr std::size_t kInitialBuckets = 512;

// FNV-1a over the bytes of the text.
std::uint64_t text_hash(const char* s, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(s[i]);
    h *= 1099511628211ull;
  }
  return h;
}

} // namespace

class UStringMgr {
public:
  UStringMgr() : buckets(kInitialBuckets, nullptr) {}
  ~UStringMgr() {
    for (char* block : text_blocks)
      std::free(block);
    for (string_ptr s : transient)
      std::free(s->text);
  }
  UStringMgr(const UStringMgr&) = delete;
  UStringMgr& operator=(const UStringMgr&) = delete;

  // The record of the n bytes of text (which has no NUL among them); a new
  // one is transient when asked for.
  string_ptr find(const char* text, std::size_t n, bool as_transient = false) {
    return find_hashed(text, n, text_hash(text, n), as_transient);
  }
  string_ptr find_hashed(const char* text, std::size_t n, std::uint64_t h,
                         bool as_transient = false) {
    string_ptr* head = &buckets[h & (buckets.size() - 1)];
    for (string_ptr s = *head; s != nullptr; s = s->link)
      if (s->hash == h && std::strncmp(s->text, text, n) == 0 && s->text[n] == 0) {
        if (!as_transient && !transient.empty() && transient.erase(s) != 0)
          text_blocks.push_back(s->text); // lasting now: its block goes with the table
        return s;
      }

    string_ptr s = new_record();
    if (as_transient) {
      s->text = static_cast<char*>(std::malloc(n + 1));
      if (s->text == nullptr) out_of_memory();
      transient.insert(s);
    } else {
      s->text = new_text(n + 1);
    }
    std::memcpy(s->text, text, n);
    s->text[n] = 0;
    s->hash = h;
    s->link = *head;
    *head = s;
    ++count;
    if (count > buckets.size()) grow();
    return s;
  }
  string_ptr find(const char* text) { return find(text, std::strlen(text)); }
  void prefetch(std::uint64_t h) const { Prefetch_line(&buckets[h & (buckets.size() - 1)]); }

  // Unlinks and frees every transient record held does not keep.
  void release_transient(const std::function<bool(string_ptr)>& held) {
    for (auto it = transient.begin(); it != transient.end();) {
      string_ptr s = *it;
      if (held(s)) {
        ++it;
        continue;
      }
      string_ptr* link = &buckets[s->hash & (buckets.size() - 1)];
      while (*link != s)
        link = &(*link)->link;
      *link = s->link;
      std::free(s->text);
      s->text = nullptr;
      s->link = free_records;
      free_records = s;
      --count;
      it = transient.erase(it);
    }
  }

  // The buckets that growing would reach with n more strings, at once.
  void reserve(std::size_t n) {
    std::size_t size = buckets.size();
    while (count + n > size)
      size *= 2;
    if (size > buckets.size()) rehash(size);
  }

  std::unordered_set<string_ptr> transient; // records that may still be released
  std::uint64_t count = 0;                  // interned strings
  std::uint64_t memory_in_use = 0;          // bytes of record chunks

private:
  // Room for size bytes of text that stays where it is.
  char* new_text(std::size_t size) {
    if (size > kTextChunk / 4) return new_block(size); // a long text has a block of its own
    if (size > text_left) {
      text_next = new_block(kTextChunk);
      text_left = kTextChunk;
    }
    char* at = text_next;
    text_next += size;
    text_left -= size;
    return at;
  }

  char* new_block(std::size_t size) {
    char* block = static_cast<char*>(MMalloc(size));
    if (block == nullptr) out_of_memory();
    text_blocks.push_back(block);
    return block;
  }

  string_ptr new_record() {
    if (free_records != nullptr) {
      string_ptr s = free_records;
      free_records = s->link;
      return s;
    }
    if (chunks.empty() || next_free == kChunkRecords) {
      string_* chunk = new (std::nothrow) string_[kChunkRecords];
      if (chunk == nullptr) out_of_memory();
      chunks.emplace_back(chunk);
      memory_in_use += kChunkRecords * sizeof(string_);
      next_free = 0;
    }
    return &chunks.back()[next_free++];
  }

  [[noreturn]] void out_of_memory() {
    std::printf("string_alloc: out of memoryMemory in use for UStringMgr = %ld\n",
                static_cast<long>(memory_in_use));
    error_unreachable_code();
  }

  void grow() { rehash(buckets.size() * 2); }

  void rehash(std::size_t size) {
    std::vector<string_ptr, HugePageAllocator<string_ptr>> bigger(size, nullptr);
    for (string_ptr head : buckets) {
      while (head != nullptr) {
        string_ptr next = head->link;
        string_ptr* b = &bigger[head->hash & (bigger.size() - 1)];
        head->link = *b;
        *b = head;
        head = next;
      }
    }
    buckets.swap(bigger);
  }

  std::vector<string_ptr, HugePageAllocator<string_ptr>> buckets; // chain heads, a power of two
  std::vector<std::unique_ptr<string_[]>> chunks;                 // record storage, never moved
  std::size_t next_free = 0;         // next unused record of the last chunk
  string_ptr free_records = nullptr; // released records, chained through link
  std::vector<char*> text_blocks;    // text storage, never moved
  char* text_next = nullptr;         // free text of the current block
  std::size_t text_left = 0;         // bytes free there
};

UStringMgr_ptr UStringMgr_create() {
  return new UStringMgr();
}

void UStringMgr_destroy(UStringMgr_ptr self) {
  delete self;
}

void UStringMgr_reserve(UStringMgr_ptr self, std::size_t strings) {
  self->reserve(strings);
}

std::uint64_t UStringMgr_text_hash(const char* text, std::size_t n) {
  return text_hash(text, n);
}

void UStringMgr_prefetch(const UStringMgr* self, std::uint64_t hash) {
  self->prefetch(hash);
}

string_ptr UStringMgr_find_hashed(UStringMgr_ptr self, const char* text, std::size_t n,
                                  std::uint64_t hash) {
  return self->find_hashed(text, n, hash);
}

string_ptr UStringMgr_find_string(UStringMgr_ptr self, const char* text) {
  return self->find(text);
}

string_ptr UStringMgr_find_transient_string(UStringMgr_ptr self, const char* text) {
  return self->find(text, std::strlen(text), true);
}

void UStringMgr_release_transient(UStringMgr_ptr self,
                                  const std::function<bool(string_ptr)>& held) {
  if (!self->transient.empty()) self->release_transient(held);
}

std::size_t UStringMgr_transient_count(const UStringMgr* self) {
  return self->transient.size();
}

const char* UStringMgr_get_string_text(string_ptr str) {
  return str->text;
}

std::uint64_t UStringMgr_get_count(const UStringMgr* self) {
  return self->count;
}

string_ptr UStringMgr_escape_string_for_atom(UStringMgr_ptr self, const char* text) {
  const std::size_t n = std::strlen(text);
  const void* quote = std::memchr(text, '"', n);
  const std::size_t first = quote != nullptr ? static_cast<const char*>(quote) - text : n;
  std::size_t last = n + 1; // none
  for (std::size_t i = n; first < n && i > first + 1; --i)
    if (text[i - 1] == '"' && text[i - 2] != '\\') {
      last = i - 1;
      break;
    }
  if (last == n + 1) return self->find(text, n);

  std::string out(text, first + 1);
  for (std::size_t i = first + 1; i < last; ++i) {
    if (text[i] == '"' && text[i - 1] != '\\') out += '\\';
    out += text[i];
  }
  out.append(text + last);
  return self->find(out.data(), out.size());
}

void init_string(TesselEnv_ptr env) {
  TesselEnv_set_value(env, USTRING_MGR_KEY, UStringMgr_create());
}

void quit_string(TesselEnv_ptr env) {
  auto* mgr = static_cast<UStringMgr_ptr>(TesselEnv_remove_value(env, USTRING_MGR_KEY));
  UStringMgr_destroy(mgr);
}
