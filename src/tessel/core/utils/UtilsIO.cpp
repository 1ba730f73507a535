// Node-aware formatted printing on FILEs and buffers (see UtilsIO.h), and the
// conversion-specification scanner shared with OStream. A format is walked
// character by character: "%N" prints a node through a master printer, "%%"
// a percent sign, and every other specification is checked against the
// accepted class and size pairings and printed with exactly one argument.
#include "tessel/core/utils/UtilsIO.h"

#include "tessel/core/utils/UtilsIOPrivate.h"
#include "tessel/core/utils/error_stops.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Longest conversion specification, percent sign included.
constexpr int kMaxSpecLen = 31;

// The formatted text of one argument, through the system's snprintf.
template <typename T> int append_formatted(std::string& out, const char* spec, T arg) {
  // The first call only measures. A negative result means the formatting failed; out is then
  // unchanged and the callers leave the piece out of their counts.
  const int len = std::snprintf(nullptr, 0, spec, arg);
  if (len < 0) return len;
  const std::size_t old = out.size();
  // The extra byte is for the NUL that snprintf writes. The last resize drops it again, so pieces
  // can be appended one after another: "ab" plus "%d" of 42 grows to 5 bytes and ends as the 4 of
  // "ab42".
  out.resize(old + static_cast<std::size_t>(len) + 1);
  std::snprintf(out.data() + old, static_cast<std::size_t>(len) + 1, spec, arg);
  out.resize(old + static_cast<std::size_t>(len));
  return len;
}

// Appends the part of text that fits a buffer of size bytes already holding
// *stored characters.
void store_text(char* buf, std::size_t size, std::size_t* stored, const char* text,
                std::size_t len) {
  // With size 0 there is no room even for the NUL, so buf is not touched and may be null.
  if (size == 0) return;
  // *stored never exceeds size - 1, so this can't wrap below zero. With size 5 and 3 characters
  // stored, room is 1: of "abc" only 'a' is copied, and the NUL lands in buf[4]. Later calls find
  // room 0 and copy nothing.
  const std::size_t room = size - 1 - *stored;
  const std::size_t n = len < room ? len : room;
  std::memcpy(buf + *stored, text, n);
  *stored += n;
  buf[*stored] = '\0';
}

} // namespace

// Takes the list by pointer so that the caller's list moves past the argument used here. The class
// and size must come from UtilsIO_get_param_len for the same specification, since they alone
// decide the type va_arg reads.
int utils_io_format_one(std::string& out, const char* fmt, int spec_len,
                        UtilsIOParamClass param_class, UtilsIOParamSize param_size, va_list* args) {
  if (spec_len > kMaxSpecLen) error_unreachable_code();
  // The specification is cut out of the format because snprintf needs it NUL-terminated, and the
  // text after it must not be formatted too.
  char spec[kMaxSpecLen + 1];
  std::memcpy(spec, fmt, static_cast<std::size_t>(spec_len));
  spec[spec_len] = '\0';

  switch (param_class) {
  case UTILSIO_PARAM_INT:
    switch (param_size) {
    case UTILSIO_SIZE_NONE:
    case UTILSIO_SIZE_H:
    case UTILSIO_SIZE_HH:
      // Variadic arguments narrower than int arrive promoted to int, so "%hd" and "%hhd" are read
      // as int as well. The h stays in spec, and snprintf does the narrowing.
      return append_formatted(out, spec, va_arg(*args, int));
    case UTILSIO_SIZE_Z:
      return append_formatted(out, spec, va_arg(*args, std::size_t));
    case UTILSIO_SIZE_L:
      return append_formatted(out, spec, va_arg(*args, long));
    case UTILSIO_SIZE_LL:
      return append_formatted(out, spec, va_arg(*args, long long));
    default:
      break;
    }
    break;
  case UTILSIO_PARAM_CHAR:
    if (param_size == UTILSIO_SIZE_NONE) return append_formatted(out, spec, va_arg(*args, int));
    break;
  case UTILSIO_PARAM_STRING:
    if (param_size == UTILSIO_SIZE_NONE)
      return append_formatted(out, spec, va_arg(*args, const char*));
    break;
  case UTILSIO_PARAM_PTR:
    if (param_size == UTILSIO_SIZE_NONE) return append_formatted(out, spec, va_arg(*args, void*));
    break;
  case UTILSIO_PARAM_FLOAT:
    // A float arrives as double. A size of l is not accepted in this class, so "%lf" ends at the
    // stop below, as does any other pairing not listed.
    if (param_size == UTILSIO_SIZE_NONE) return append_formatted(out, spec, va_arg(*args, double));
    if (param_size == UTILSIO_SIZE_BIG_L)
      return append_formatted(out, spec, va_arg(*args, long double));
    break;
  }
  error_unreachable_code();
}

namespace {

// The node package's printing functions, registered by every master printer.
std::atomic<UtilsIO_print_node_fun> node_print_fun{nullptr};
std::atomic<UtilsIO_sprint_node_fun> node_sprint_fun{nullptr};

} // namespace

// Both functions must be registered before the first node is printed; until then a "%N" ends in
// the error stop.
void UtilsIO_set_node_printers(UtilsIO_print_node_fun print, UtilsIO_sprint_node_fun sprint) {
  node_print_fun.store(print);
  node_sprint_fun.store(sprint);
}

int UtilsIO_print_node(MasterPrinter_ptr printer, FILE* out, node_ptr node) {
  // Loaded once into a local, so that the pointer tested is the one called even if another
  // registration comes in between.
  UtilsIO_print_node_fun print = node_print_fun.load();
  if (printer == nullptr || print == nullptr) error_unreachable_code();
  return print(printer, out, node);
}

std::string utils_io_node_text(MasterPrinter_ptr printer, void* node) {
  UtilsIO_sprint_node_fun sprint = node_sprint_fun.load();
  if (printer == nullptr || sprint == nullptr) error_unreachable_code();
  char* text = sprint(printer, static_cast<node_ptr>(node));
  if (text == nullptr) return std::string();
  std::string result(text);
  // The sprint function hands over a malloc'ed text, which is copied and freed here. A registered
  // function must therefore not return static or shared storage.
  std::free(text);
  return result;
}

// Expects fmt[0] to be '%' and scans to the conversion letter, gathering size letters on the way.
// For "%-5.2lu" the flag, digits and dot are skipped, 'l' sets UTILSIO_SIZE_L, and 'u' at index 6
// gives class INT and length 7.
int UtilsIO_get_param_len(const char* fmt, UtilsIOParamClass* param_class,
                          UtilsIOParamSize* param_size) {
  UtilsIOParamSize size = UTILSIO_SIZE_NONE;
  for (int i = 1;; ++i) {
    switch (fmt[i]) {
    case '\0':
    // Only a bare "%N" prints a node, and the callers catch it before scanning. One with a width,
    // such as "%5N", ends here.
    case 'N':
    case 'j':
    case 'n':
      error_unreachable_code();
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      *param_class = UTILSIO_PARAM_INT;
      *param_size = size;
      return i + 1;
    case 'c':
      *param_class = UTILSIO_PARAM_CHAR;
      *param_size = size;
      return i + 1;
    case 's':
      *param_class = UTILSIO_PARAM_STRING;
      *param_size = size;
      return i + 1;
    case 'p':
      *param_class = UTILSIO_PARAM_PTR;
      *param_size = size;
      return i + 1;
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'F':
    case 'G':
      *param_class = UTILSIO_PARAM_FLOAT;
      *param_size = size;
      return i + 1;
    case 'h':
      // A second h turns H into HH; the l below works the same way.
      size = (size == UTILSIO_SIZE_H) ? UTILSIO_SIZE_HH : UTILSIO_SIZE_H;
      break;
    case 'l':
      size = (size == UTILSIO_SIZE_L) ? UTILSIO_SIZE_LL : UTILSIO_SIZE_L;
      break;
    case 'z':
      size = UTILSIO_SIZE_Z;
      break;
    case 'L':
      size = UTILSIO_SIZE_BIG_L;
      break;
    case '*': // widths and precisions are written as digits
      error_unreachable_code();
    default: // flags, digits, '.', other letters
      break;
    }
  }
}

int UtilsIO_node_fprintf(MasterPrinter_ptr printer, FILE* stream, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = UtilsIO_node_vfprintf(printer, stream, fmt, args);
  va_end(args);
  return n;
}

int UtilsIO_node_vfprintf(MasterPrinter_ptr printer, FILE* stream, const char* fmt, va_list args) {
  va_list ap;
  // Works on a copy, so the caller's list is not advanced. The copy is also a true va_list object
  // whose address can be passed on, whereas a va_list parameter decays to a pointer on platforms
  // where the type is an array.
  va_copy(ap, args);
  int count = 0;
  std::string piece;
  for (const char* p = fmt; *p != '\0';) {
    // "%N" and "%%" must be tested before the general case, because the scanner stops on 'N' and
    // does not take a second '%' as a conversion.
    if (p[0] == '%' && p[1] == 'N') {
      piece = utils_io_node_text(printer, va_arg(ap, void*));
      std::fputs(piece.c_str(), stream);
      count += static_cast<int>(piece.size());
      p += 2;
    } else if (p[0] == '%' && p[1] == '%') {
      std::fputc('%', stream);
      count += 1;
      p += 2;
    } else if (p[0] == '%') {
      UtilsIOParamClass cls;
      UtilsIOParamSize size;
      const int len = UtilsIO_get_param_len(p, &cls, &size);
      piece.clear();
      const int n = utils_io_format_one(piece, p, len, cls, size, &ap);
      // Written by length, because "%c" of 0 yields a NUL byte at which fputs would end.
      std::fwrite(piece.data(), 1, piece.size(), stream);
      if (n > 0) count += n;
      p += len;
    } else {
      std::fputc(*p, stream);
      count += 1;
      ++p;
    }
  }
  va_end(ap);
  return count;
}

int UtilsIO_node_snprintf(MasterPrinter_ptr printer, char* buf, std::size_t size, const char* fmt,
                          ...) {
  va_list args;
  va_start(args, fmt);
  const int n = UtilsIO_node_vsnprintf(printer, buf, size, fmt, args);
  va_end(args);
  return n;
}

// Returns the length of the full expansion, not of what was stored, so a result of size or more
// means the text was cut. "%d" of 12345 into 4 bytes stores "123" and returns 5.
int UtilsIO_node_vsnprintf(MasterPrinter_ptr printer, char* buf, std::size_t size, const char* fmt,
                           va_list args) {
  va_list ap;
  va_copy(ap, args);
  std::size_t stored = 0; // characters held in buf
  int length = 0;         // length of the full expansion
  if (size > 0) buf[0] = '\0';
  std::string piece;
  for (const char* p = fmt; *p != '\0';) {
    if (p[0] == '%' && p[1] == 'N') {
      // Nodes and arguments are still expanded once the buffer is full: the length has to count
      // them, and the list must advance for the specifications that follow.
      piece = utils_io_node_text(printer, va_arg(ap, void*));
      store_text(buf, size, &stored, piece.data(), piece.size());
      length += static_cast<int>(piece.size());
      p += 2;
    } else if (p[0] == '%' && p[1] == '%') {
      store_text(buf, size, &stored, "%%", 2); // kept doubled
      length += 2;
      p += 2;
    } else if (p[0] == '%') {
      UtilsIOParamClass cls;
      UtilsIOParamSize psize;
      const int len = UtilsIO_get_param_len(p, &cls, &psize);
      piece.clear();
      const int n = utils_io_format_one(piece, p, len, cls, psize, &ap);
      store_text(buf, size, &stored, piece.data(), piece.size());
      if (n > 0) length += n;
      p += len;
    } else {
      store_text(buf, size, &stored, p, 1);
      length += 1;
      ++p;
    }
  }
  va_end(ap);
  return length;
}
