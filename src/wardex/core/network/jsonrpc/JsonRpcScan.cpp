// The streaming scan of a message body: an explicit stack of the open
// containers (one byte each), so that no nesting reaches the call stack.
#include "wardex/core/network/jsonrpc/JsonRpcScan.h"

#include <glib.h>

#include <cstdint>
#include <cstring>

namespace {

class Scanner {
public:
  explicit Scanner(const std::string& body) : s_(body) {}

  JsonScan run() {
    out_.syntax_ok =
        g_utf8_validate(s_.data(), static_cast<gssize>(s_.size()), nullptr) && parse() && at_end();
    return std::move(out_);
  }

private:
  const std::string& s_;
  std::size_t p_ = 0;
  JsonScan out_;
  std::string open_;                 // the kinds of the open containers, '{' or '['
  std::vector<std::size_t> members_; // their member counts, while within the depth bound
  std::size_t begin_[3] = {0, 0, 0}; // where the value of the member at depth 1, 2 began
  std::string top_key_;              // the key of the depth-1 member being read
  std::string key_;                  // the key of the depth-2 member being read
  bool in_params_ = false;           // the open depth-2 object is the top-level "params"
  std::string text_;                 // the text just read, decoded
  bool text_ok_ = true;

  bool at_end() {
    skip_ws();
    return p_ == s_.size();
  }

  void skip_ws() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r'))
      ++p_;
  }

  bool literal(const char* word) {
    const std::size_t n = std::strlen(word);
    if (s_.compare(p_, n, word) != 0) return false;
    p_ += n;
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u"; -1 when they are not.
  long code_unit() {
    if (s_.size() - p_ < 4) return -1;
    long v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hex(s_[p_ + static_cast<std::size_t>(i)]);
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    p_ += 4;
    return v;
  }

  void put_utf8(unsigned long c) {
    char buf[8];
    const int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
    text_.append(buf, static_cast<std::size_t>(n));
  }

  // A string at p_ (its opening quote) into text_; text_ok_ false for a
  // NUL or a lone surrogate, which the grammar allows.
  bool string() {
    text_.clear();
    text_ok_ = true;
    ++p_;
    for (;;) {
      const std::size_t run = p_;
      while (p_ < s_.size() && s_[p_] != '"' && s_[p_] != '\\' &&
             static_cast<unsigned char>(s_[p_]) >= 0x20)
        ++p_;
      text_.append(s_, run, p_ - run);
      if (p_ >= s_.size() || static_cast<unsigned char>(s_[p_]) < 0x20) return false;
      if (s_[p_++] == '"') return true;
      if (p_ >= s_.size()) return false;
      const char e = s_[p_++];
      switch (e) {
      case '"':
        text_ += '"';
        break;
      case '\\':
        text_ += '\\';
        break;
      case '/':
        text_ += '/';
        break;
      case 'b':
        text_ += '\b';
        break;
      case 'f':
        text_ += '\f';
        break;
      case 'n':
        text_ += '\n';
        break;
      case 'r':
        text_ += '\r';
        break;
      case 't':
        text_ += '\t';
        break;
      case 'u': {
        long c = code_unit();
        if (c < 0) return false;
        if (c >= 0xD800 && c <= 0xDBFF && s_.compare(p_, 2, "\\u") == 0) {
          const std::size_t back = p_;
          p_ += 2;
          const long low = code_unit();
          if (low < 0) return false;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            put_utf8(0x10000 + ((static_cast<unsigned long>(c) - 0xD800) << 10) +
                     (static_cast<unsigned long>(low) - 0xDC00));
            break;
          }
          p_ = back; // the next escape is read on its own
        }
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
          text_ok_ = false;
        else
          put_utf8(static_cast<unsigned long>(c));
        break;
      }
      default:
        return false;
      }
    }
  }

  // A number at p_; *integer when it has no fraction and no exponent,
  // *in_range when it is such and fits 64 signed bits.
  bool number(bool* integer, bool* in_range) {
    const bool negative = s_[p_] == '-';
    if (negative) ++p_;
    const std::size_t digits = p_;
    if (p_ >= s_.size() || s_[p_] < '0' || s_[p_] > '9') return false;
    if (s_[p_] == '0')
      ++p_;
    else
      while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9')
        ++p_;
    const std::size_t ndigits = p_ - digits;
    *integer = true;
    if (p_ < s_.size() && s_[p_] == '.') {
      *integer = false;
      ++p_;
      const std::size_t f = p_;
      while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9')
        ++p_;
      if (p_ == f) return false;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      *integer = false;
      ++p_;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      const std::size_t x = p_;
      while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9')
        ++p_;
      if (p_ == x) return false;
    }
    *in_range = false;
    if (*integer) {
      const char* limit = negative ? "9223372036854775808" : "9223372036854775807";
      *in_range = ndigits < 19 || (ndigits == 19 && s_.compare(digits, 19, limit) <= 0);
    }
    return true;
  }

  // Whether what is read now lies under the top-level "params".
  bool under_params(bool value) const {
    return top_key_ == "params" && (open_.size() >= 2 || (open_.size() == 1 && value));
  }

  void note_text(bool value) {
    if (text_ok_) return;
    if (under_params(value))
      out_.bad_text_in_params = true;
    else
      out_.bad_text_outside_params = true;
  }

  // The value just read ended at p_: it is a member of the open container,
  // kept when that is the top-level object or its "params" object.
  void value_done(JsonScanMember::Kind kind, bool integer_in_range) {
    const std::size_t d = open_.size();
    std::vector<JsonScanMember>* into = nullptr;
    if (d == 1 && open_[0] == '[') {
      if (++out_.item_count <= JSONRPC_MAX_BATCH + 1) out_.items.emplace_back(begin_[1], p_);
      return;
    }
    if (d == 1 && open_[0] == '{')
      into = &out_.top;
    else if (d == 2 && in_params_)
      into = &out_.params;
    if (into == nullptr) return;
    JsonScanMember m;
    m.key = d == 1 ? top_key_ : key_;
    m.kind = kind;
    m.begin = begin_[d];
    m.end = p_;
    m.int64_range = integer_in_range;
    if (kind == JsonScanMember::STRING) {
      m.text = text_;
      m.text_ok = text_ok_;
    }
    into->push_back(std::move(m));
  }

  void open(char kind) {
    open_ += kind;
    if (open_.size() > out_.depth) out_.depth = open_.size();
    if (open_.size() <= JSONRPC_MAX_DEPTH) members_.push_back(0);
    if (open_.size() == 1 && kind == '{') out_.top_object = true;
    if (open_.size() == 1 && kind == '[') out_.top_array = true;
    if (open_.size() == 2 && kind == '{' && open_[0] == '{' && top_key_ == "params") {
      in_params_ = true;
      out_.params.clear();
    }
    ++p_;
  }

  void close() {
    if (open_.size() <= JSONRPC_MAX_DEPTH) members_.pop_back();
    if (open_.size() == 2) in_params_ = false;
    open_.pop_back();
    ++p_;
    value_done(JsonScanMember::CONTAINER, false);
  }

  // A key and its colon; the member is counted.
  bool key() {
    if (p_ >= s_.size() || s_[p_] != '"' || !string()) return false;
    note_text(false);
    if (open_.size() == 1)
      top_key_ = text_;
    else if (open_.size() == 2)
      key_ = text_;
    if (open_.size() <= JSONRPC_MAX_DEPTH) {
      const std::size_t n = ++members_.back();
      if (n > out_.max_members) out_.max_members = n;
    }
    skip_ws();
    if (p_ >= s_.size() || s_[p_] != ':') return false;
    ++p_;
    return true;
  }

  enum State { VALUE, VALUE_OR_END, KEY, KEY_OR_END, AFTER };

  bool parse() {
    State state = VALUE;
    for (;;) {
      if (state == AFTER && open_.empty()) return true;
      skip_ws();
      if (p_ >= s_.size()) return false;
      const char c = s_[p_];
      switch (state) {
      case VALUE_OR_END:
        if (c == ']') {
          close();
          state = AFTER;
          continue;
        }
        [[fallthrough]];
      case VALUE: {
        if (open_.size() <= 2) begin_[open_.size()] = p_;
        if (c == '{' || c == '[') {
          open(c);
          state = c == '{' ? KEY_OR_END : VALUE_OR_END;
          continue;
        }
        JsonScanMember::Kind kind = JsonScanMember::LITERAL;
        bool in_range = false;
        if (c == '"') {
          if (!string()) return false;
          note_text(true);
          kind = JsonScanMember::STRING;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
          bool integer = false;
          if (!number(&integer, &in_range)) return false;
          kind = integer ? JsonScanMember::INTEGER : JsonScanMember::NUMBER;
        } else if (!literal("true") && !literal("false") && !literal("null")) {
          return false;
        }
        value_done(kind, in_range);
        state = AFTER;
        continue;
      }
      case KEY_OR_END:
        if (c == '}') {
          close();
          state = AFTER;
          continue;
        }
        [[fallthrough]];
      case KEY:
        if (!key()) return false;
        state = VALUE;
        continue;
      case AFTER:
        break;
      }
      // After a value within a container: a separator or a closing bracket.
      const char kind = open_.back();
      if (c == ',') {
        ++p_;
        state = kind == '{' ? KEY : VALUE;
      } else if (c == (kind == '{' ? '}' : ']')) {
        close();
      } else {
        return false;
      }
    }
  }
};

const JsonScanMember* last_of(const std::vector<JsonScanMember>& members, const char* key) {
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it->key == key) return &*it;
  return nullptr;
}

} // namespace

const JsonScanMember* JsonScan::top_member(const char* key) const {
  return last_of(top, key);
}

const JsonScanMember* JsonScan::params_member(const char* key) const {
  return last_of(params, key);
}

JsonScan JsonRpc_scan(const std::string& body) {
  return Scanner(body).run();
}
