// Reading AIGER files: the ASCII and binary encodings, symbol tables and
// comments, from callbacks, memory, files and gzip files.
#include "libs/aiger/aiger_record.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace aiger_impl {
namespace {

// A source of bytes with one byte of look-ahead, counting lines and bytes.
class Input {
public:
  virtual ~Input() = default;

  int peek() {
    if (ahead_ == kNone) ahead_ = next();
    return ahead_;
  }

  int get() {
    const int c = peek();
    ahead_ = kNone;
    if (c == EOF) return EOF;
    ++offset_;
    if (c == '\n') ++line_;
    return c;
  }

  unsigned long line() const { return line_; }
  unsigned long offset() const { return offset_; }
  // Set when the source itself failed (not at a plain end of file).
  const std::string& failure() const { return failure_; }
  // The bytes known to be left to read (the source may hold more): what a
  // table sized from a count the file declares may take.
  unsigned long long known_left() const {
    return (unsigned long long)(end_ - pos_) + (ahead_ >= 0 ? 1 : 0) + unbuffered();
  }

protected:
  // The bytes known to be left in the source beyond the buffer.
  virtual unsigned long long unbuffered() const { return 0; }
  // Fills [pos_, end_) with the next chunk; false at the end.
  virtual bool refill() = 0;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  std::string failure_;

private:
  static constexpr int kNone = -2;
  int next() {
    if (pos_ == end_ && !refill()) return EOF;
    return static_cast<unsigned char>(*pos_++);
  }
  int ahead_ = kNone;
  unsigned long line_ = 1;
  unsigned long offset_ = 0;
};

class BufferInput : public Input {
public:
  BufferInput(const char* data, size_t size) {
    pos_ = data;
    end_ = data + size;
  }

protected:
  bool refill() override { return false; }
};

class ChunkInput : public Input {
protected:
  char buffer_[1 << 16];
  bool set(long n) {
    if (n <= 0) return false;
    pos_ = buffer_;
    end_ = buffer_ + n;
    return true;
  }
};

class CallbackInput : public ChunkInput {
public:
  CallbackInput(void* state, aiger_get get) : state_(state), get_(get) {}

protected:
  bool refill() override {
    long n = 0;
    for (int c; n < long(sizeof buffer_) && (c = get_(state_)) != EOF; ++n)
      buffer_[n] = char(c);
    return set(n);
  }

private:
  void* state_;
  aiger_get get_;
};

class FileInput : public ChunkInput {
public:
  explicit FileInput(FILE* file) : file_(file) {}

protected:
  bool refill() override {
    const size_t n = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (n == 0 && std::ferror(file_)) failure_ = "read error";
    return set(long(n));
  }

  unsigned long long unbuffered() const override {
    struct stat st;
    if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    const long long at = ftello(file_);
    return at >= 0 && at < st.st_size ? (unsigned long long)(st.st_size - at) : 0;
  }

private:
  FILE* file_;
};

class GzInput : public ChunkInput {
public:
  explicit GzInput(gzFile file) : file_(file) {}

protected:
  bool refill() override {
    const int n = gzread(file_, buffer_, sizeof buffer_);
    if (n < 0) {
      int code = 0;
      failure_ = gzerror(file_, &code);
    }
    return set(n);
  }

private:
  gzFile file_;
};

// Binary files name their inputs only by count; a record with more would
// be allocated before a byte of it is read.
constexpr unsigned kMaxImplicitInputs = 1u << 24;
// The inputs of a binary file that nothing in it reads (no latch, gate,
// output or property) take room without a byte of the file: beyond this
// many, the file is refused, so that the room follows what the file holds.
constexpr unsigned kMaxUnreadInputs = 1u << 16;

std::string char_text(int c) {
  if (c == EOF) return "end of file";
  if (c == '\n') return "a newline";
  if (c >= 0x20 && c < 0x7f) return std::string("'") + char(c) + "'";
  return "byte " + std::to_string(c);
}

class Reader {
public:
  Reader(Record* r, Input& in) : r_(r), in_(in) {}

  const char* read();

private:
  bool header();
  bool body();
  bool binary_ands();
  bool implicit_inputs();
  bool symbols_and_comments();

  std::string at_line(unsigned long line) const { return "line " + std::to_string(line) + ": "; }

  bool fail_at(unsigned long line, const std::string& what) {
    if (!in_.failure().empty())
      return r_->fail(at_line(line) + "cannot read the file: " + in_.failure());
    return r_->fail(at_line(line) + what);
  }

  // Fails on the character c just read (or EOF) where want was expected.
  bool unexpected(int c, const char* want) {
    const unsigned long line = c == '\n' ? in_.line() - 1 : in_.line();
    if (c == EOF) return fail_at(line, std::string("unexpected end of file, expected ") + want);
    return fail_at(line, std::string("expected ") + want + ", found " + char_text(c));
  }

  bool expect(int want, const char* what) {
    const int c = in_.get();
    return c == want || unexpected(c, what);
  }

  bool number(unsigned& value, const char* what) {
    int c = in_.get();
    if (c < '0' || c > '9') return unexpected(c, what);
    unsigned long long v = unsigned(c - '0');
    while ((c = in_.peek()) >= '0' && c <= '9') {
      in_.get();
      v = v * 10 + unsigned(c - '0');
      if (v > ~0u) return fail_at(in_.line(), std::string(what) + " is too large");
    }
    value = unsigned(v);
    return true;
  }

  // A line of one literal: "lit\n".
  bool literal_line(Section s, unsigned& lit) {
    lines_[s].push_back(in_.line());
    return number(lit, "a literal") && expect('\n', "a newline");
  }

  // Room for the declared AND gates, as many as the bytes left can hold
  // at `bytes` each: a header declaring more gates than the file holds
  // takes no more room than the gates the file could hold. The room is
  // only a start (the tables grow as gates are read), so a reservation
  // refused (a sparse file's size, a limit on memory) is not a failure.
  void reserve_ands(unsigned bytes) {
    const std::size_t n =
        std::size_t(std::min<unsigned long long>(header_[4], in_.known_left() / bytes));
    try {
      r_->and_gates.reserve(r_->and_gates.size() + n);
      lines_[kAnds].reserve(lines_[kAnds].size() + n);
    } catch (const std::bad_alloc&) {
    }
  }

  Record* r_;
  Input& in_;
  bool binary_ = false;
  unsigned header_[9] = {};
  // Where each entry was read: its line (its byte offset for binary AND
  // gates), for the errors that the check of the whole record finds.
  std::vector<unsigned long> lines_[kSections];
};

const char* Reader::read() {
  if (!r_->empty()) {
    r_->fail("cannot read into a record that is not empty");
    return r_->error.c_str();
  }
  r_->error.clear();
  bool ok = header() && body() && implicit_inputs() && symbols_and_comments();
  r_->sync();
  if (ok) {
    ok = r_->check([this](Section s, unsigned i, unsigned sub) {
      if (s == kInputs && binary_) return at_line(1);
      if (s == kAnds && binary_) return "byte " + std::to_string(lines_[s][i]) + ": ";
      return at_line(lines_[s][i] + sub);
    });
  }
  r_->index_valid = ok;
  return ok ? nullptr : r_->error.c_str();
}

bool Reader::header() {
  char magic[3];
  for (char& m : magic) {
    const int c = in_.get();
    if (c == EOF) return fail_at(1, "unexpected end of file, expected the header");
    m = char(c);
  }
  if (std::memcmp(magic, "aag", 3) == 0) {
    binary_ = false;
  } else if (std::memcmp(magic, "aig", 3) == 0) {
    binary_ = true;
  } else {
    return fail_at(1, "the header does not start with 'aag' or 'aig'");
  }
  static const char* const names[] = {"M", "I", "L", "O", "A", "B", "C", "J", "F"};
  unsigned n = 0;
  for (; n < 9; ++n) {
    if (n >= 5 && in_.peek() == '\n') break;
    if (!expect(' ', "a space in the header")) return false;
    if (!number(header_[n], names[n])) return false;
  }
  if (!expect('\n', "the end of the header")) return false;

  const unsigned long long m = header_[0], i = header_[1], l = header_[2], a = header_[4];
  if (m > kMaxVar)
    return fail_at(1, "M = " + std::to_string(m) + " is above " + std::to_string(kMaxVar));
  if (binary_ && m != i + l + a)
    return fail_at(1, "M = " + std::to_string(m) +
                          " is not I + L + A = " + std::to_string(i + l + a) + " in a binary file");
  if (i + l + a > m)
    return fail_at(1, "I + L + A = " + std::to_string(i + l + a) +
                          " is above M = " + std::to_string(m));
  if (binary_ && i > kMaxImplicitInputs)
    return fail_at(1, std::to_string(i) + " inputs are more than this reader takes (" +
                          std::to_string(kMaxImplicitInputs) + ")");
  r_->maxvar = header_[0];
  return true;
}

bool Reader::body() {
  const unsigned num_inputs = header_[1], num_latches = header_[2];
  auto& inputs = r_->sections[kInputs];
  if (!binary_) {
    for (unsigned i = 0; i < num_inputs; ++i) {
      aiger_symbol sym{};
      if (!literal_line(kInputs, sym.lit)) return false;
      inputs.push_back(sym);
    }
  }

  for (unsigned i = 0; i < num_latches; ++i) {
    aiger_symbol sym{};
    lines_[kLatches].push_back(in_.line());
    if (binary_) {
      sym.lit = 2 * (num_inputs + i + 1);
    } else if (!number(sym.lit, "a latch literal") || !expect(' ', "a space")) {
      return false;
    }
    if (!number(sym.next, "a next-state literal")) return false;
    const int c = in_.get();
    if (c == ' ') {
      if (!number(sym.reset, "a reset value") || !expect('\n', "a newline")) return false;
    } else if (c != '\n') {
      return unexpected(c, "a newline");
    }
    r_->sections[kLatches].push_back(sym);
  }

  for (Section s : {kOutputs, kBad, kConstraints}) {
    const unsigned count = header_[s == kOutputs ? 3 : s == kBad ? 5 : 6];
    for (unsigned i = 0; i < count; ++i) {
      aiger_symbol sym{};
      if (!literal_line(s, sym.lit)) return false;
      r_->sections[s].push_back(sym);
    }
  }

  std::vector<unsigned> sizes;
  for (unsigned j = 0; j < header_[7]; ++j) {
    unsigned size = 0;
    if (!literal_line(kJustice, size)) return false;
    sizes.push_back(size);
  }
  lines_[kJustice].clear();
  for (unsigned j = 0; j < header_[7]; ++j) {
    std::vector<unsigned> lits;
    lines_[kJustice].push_back(in_.line());
    for (unsigned k = 0; k < sizes[j]; ++k) {
      unsigned lit = 0;
      if (!number(lit, "a literal") || !expect('\n', "a newline")) return false;
      lits.push_back(lit);
    }
    const unsigned maxvar = r_->maxvar;
    aiger_add_justice(r_, sizes[j], lits.data(), nullptr);
    r_->maxvar = maxvar; // the header's M stands; the check refuses literals above it
  }

  for (unsigned i = 0; i < header_[8]; ++i) {
    aiger_symbol sym{};
    if (!literal_line(kFairness, sym.lit)) return false;
    r_->sections[kFairness].push_back(sym);
  }

  if (binary_) return binary_ands();
  // A gate's line takes at least six bytes.
  reserve_ands(6);
  for (unsigned i = 0; i < header_[4]; ++i) {
    aiger_and g{};
    lines_[kAnds].push_back(in_.line());
    if (!number(g.lhs, "an AND gate literal") || !expect(' ', "a space") ||
        !number(g.rhs0, "a literal") || !expect(' ', "a space") || !number(g.rhs1, "a literal") ||
        !expect('\n', "a newline"))
      return false;
    r_->and_gates.push_back(g);
  }
  return true;
}

bool Reader::binary_ands() {
  const unsigned first = header_[1] + header_[2] + 1;
  // A gate's two deltas take at least two bytes.
  reserve_ands(2);
  for (unsigned i = 0; i < header_[4]; ++i) {
    aiger_and g{};
    g.lhs = 2 * (first + i);
    const unsigned long start = in_.offset();
    lines_[kAnds].push_back(start);
    unsigned delta[2];
    for (unsigned& d : delta) {
      unsigned long long x = 0;
      for (unsigned shift = 0;; shift += 7) {
        const unsigned long at = in_.offset();
        const int c = in_.get();
        if (c == EOF) {
          if (!in_.failure().empty())
            return r_->fail("byte " + std::to_string(at) +
                            ": cannot read the file: " + in_.failure());
          return r_->fail("byte " + std::to_string(at) + ": unexpected end of file in AND gate " +
                          std::to_string(g.lhs));
        }
        x |= (unsigned long long)(c & 0x7f) << shift;
        if (x > ~0u || (shift == 28 && (c & 0x80)))
          return r_->fail("byte " + std::to_string(at) + ": delta of AND gate " +
                          std::to_string(g.lhs) + " is too large");
        if (!(c & 0x80)) break;
      }
      d = unsigned(x);
    }
    if (delta[0] == 0 || delta[0] > g.lhs)
      return r_->fail("byte " + std::to_string(start) + ": first delta " +
                      std::to_string(delta[0]) + " of AND gate " + std::to_string(g.lhs) +
                      " is not between 1 and " + std::to_string(g.lhs));
    g.rhs0 = g.lhs - delta[0];
    if (delta[1] > g.rhs0)
      return r_->fail("byte " + std::to_string(start) + ": second delta " +
                      std::to_string(delta[1]) + " of AND gate " + std::to_string(g.lhs) +
                      " is above its first operand " + std::to_string(g.rhs0));
    g.rhs1 = g.rhs0 - delta[1];
    r_->and_gates.push_back(g);
  }
  return true;
}

// The inputs of a binary file, named by the header alone, once the rest of
// the body has shown how many of them are read.
bool Reader::implicit_inputs() {
  if (!binary_) return true;
  const unsigned num_inputs = header_[1];
  std::vector<bool> read(std::size_t(num_inputs) + 1, false);
  unsigned unread = num_inputs;
  auto mark = [&](unsigned lit) {
    const unsigned v = lit / 2;
    if (v >= 1 && v <= num_inputs && !read[v]) {
      read[v] = true;
      --unread;
    }
  };
  for (const aiger_symbol& l : r_->sections[kLatches]) {
    mark(l.next);
    mark(l.reset);
  }
  for (Section s : {kOutputs, kBad, kConstraints, kFairness})
    for (const aiger_symbol& sym : r_->sections[s])
      mark(sym.lit);
  for (const aiger_symbol& j : r_->sections[kJustice])
    for (unsigned k = 0; k < j.size; ++k)
      mark(j.lits[k]);
  for (const aiger_and& g : r_->and_gates) {
    mark(g.rhs0);
    mark(g.rhs1);
  }
  if (unread > kMaxUnreadInputs)
    return fail_at(1, std::to_string(unread) + " of the " + std::to_string(num_inputs) +
                          " inputs are read by no latch, gate, output or property: more than "
                          "this reader takes (" +
                          std::to_string(kMaxUnreadInputs) + ")");
  auto& inputs = r_->sections[kInputs];
  inputs.resize(num_inputs);
  for (unsigned i = 0; i < num_inputs; ++i)
    inputs[i].lit = 2 * (i + 1);
  return true;
}

bool Reader::symbols_and_comments() {
  std::vector<std::vector<bool>> named(kAnds);
  for (;;) {
    const unsigned long line = in_.line();
    const int c = in_.get();
    if (c == EOF) return in_.failure().empty() || fail_at(line, "");
    if (c == 'c' && in_.peek() == '\n') {
      in_.get();
      break;
    }
    const char* kinds = "ilobcjf";
    const char* k = c ? std::strchr(kinds, c) : nullptr;
    if (!k) return fail_at(line, "expected a symbol or the comment section, found " + char_text(c));
    const Section s = Section(k - kinds);
    unsigned pos = 0;
    if (!number(pos, "a symbol position") || !expect(' ', "a space after the symbol position"))
      return false;
    if (pos >= r_->sections[s].size())
      return fail_at(line, "symbol of " + std::string(section_name(s)) + " " + std::to_string(pos) +
                               ", but there are only " + std::to_string(r_->sections[s].size()));
    if (named[s].size() <= pos) named[s].resize(r_->sections[s].size());
    if (named[s][pos])
      return fail_at(line, "second symbol of " + std::string(section_name(s)) + " " +
                               std::to_string(pos));
    named[s][pos] = true;
    std::string name;
    int ch;
    while ((ch = in_.get()) != '\n') {
      if (ch == EOF) return unexpected(ch, "the end of the symbol");
      name += char(ch);
    }
    r_->sections[s][pos].name = r_->keep_string(name.data(), name.size());
  }
  // The comment section runs to the end of the file, one comment a line.
  std::string comment;
  bool open = false;
  for (int c; (c = in_.get()) != EOF;) {
    if (c == '\n') {
      r_->comment_lines.back() = r_->keep_string(comment.data(), comment.size());
      r_->comment_lines.push_back(nullptr);
      comment.clear();
      open = false;
    } else {
      comment += char(c);
      open = true;
    }
  }
  if (!in_.failure().empty()) return fail_at(in_.line(), "");
  if (open) {
    r_->comment_lines.back() = r_->keep_string(comment.data(), comment.size());
    r_->comment_lines.push_back(nullptr);
  }
  return true;
}

const char* read_with(aiger* aig, Input& in) {
  return Reader(record(aig), in).read();
}

} // namespace
} // namespace aiger_impl

using namespace aiger_impl;

extern "C" {

const char* aiger_read_generic(aiger* aig, void* state, aiger_get get) {
  CallbackInput in(state, get);
  return read_with(aig, in);
}

const char* aiger_read_from_file(aiger* aig, FILE* file) {
  FileInput in(file);
  return read_with(aig, in);
}

const char* aiger_read_from_string(aiger* aig, const char* str) {
  BufferInput in(str, std::strlen(str));
  return read_with(aig, in);
}

const char* aiger_read_from_buffer(aiger* aig, const char* data, size_t size) {
  BufferInput in(data, size);
  return read_with(aig, in);
}

const char* aiger_open_and_read_from_file(aiger* aig, const char* file_name) {
  Record* r = record(aig);
  const std::string name = file_name;
  if (ends_with(name, ".gz")) {
    gzFile file = gzopen(file_name, "rb");
    if (!file) {
      r->fail("cannot open '" + name +
              "' for reading: " + (errno ? std::strerror(errno) : "out of memory"));
      return r->error.c_str();
    }
    GzInput in(file);
    const char* err = read_with(aig, in);
    gzclose(file);
    return err;
  }
  FILE* file = std::fopen(file_name, "rb");
  if (!file) {
    r->fail("cannot open '" + name + "' for reading: " + std::strerror(errno));
    return r->error.c_str();
  }
  FileInput in(file);
  const char* err = read_with(aig, in);
  std::fclose(file);
  return err;
}

} // extern "C"
