// Output streams (see OStream.h): a FILE with an indentation level and the
// line-start state. The formatted print walks the format so that every line
// of the format, and only of the format, is indented, and writes the text
// it made at once;
// "%N" and the other conversions are handled as in UtilsIO.
#include "tessel/core/utils/OStream.h"

#include "tessel/core/utils/UtilsIOPrivate.h"
#include "tessel/core/utils/error_stops.h"

#include <string>

struct OStream {
  FILE* stream = nullptr;    // where the text goes; null prints nothing
  int indent_size = 0;       // levels of two blanks
  bool split_newline = true; // walk the format, indenting each of its lines
  bool at_line_start = true; // the last character of a format was a newline
};

namespace {

bool is_std_stream(FILE* f) {
  return f == stdout || f == stderr;
}

// The text of one formatted print, gathered and written with one call: an
// unbuffered stream (stderr) then costs one system call per print, not one
// per character of the format. What was gathered goes out even when a
// conversion unwinds.
class Gathered {
public:
  explicit Gathered(FILE* stream) : stream_(stream) {}
  ~Gathered() {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream_);
  }
  Gathered(const Gathered&) = delete;
  Gathered& operator=(const Gathered&) = delete;
  std::string text;

private:
  FILE* stream_;
};

void write_indent(OStream_ptr self, std::string& out) {
  for (int i = 0; i < self->indent_size; ++i)
    out += "  ";
}

void print_split(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, va_list* ap) {
  Gathered gathered(self->stream);
  std::string& out = gathered.text;
  std::string piece;
  for (const char* p = fmt; *p != '\0';) {
    if (self->at_line_start) {
      write_indent(self, out);
      self->at_line_start = false;
    }
    if (p[0] == '\n') {
      out += '\n';
      self->at_line_start = true;
      ++p;
    } else if (p[0] == '%' && p[1] == 'N') {
      piece = utils_io_node_text(printer, va_arg(*ap, void*));
      out += piece.c_str(); // as printed before: up to a NUL
      p += 2;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      p += 2;
    } else if (p[0] == '%') {
      UtilsIOParamClass cls;
      UtilsIOParamSize size;
      const int len = UtilsIO_get_param_len(p, &cls, &size);
      utils_io_format_one(out, p, len, cls, size, ap);
      p += len;
    } else {
      // The literal text up to the next newline or conversion.
      const char* q = p;
      while (*q != '\0' && *q != '\n' && *q != '%')
        ++q;
      out.append(p, static_cast<std::size_t>(q - p));
      p = q;
    }
  }
}

void print_whole(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, va_list* ap) {
  if (*fmt == '\0') return;
  if (self->at_line_start) {
    std::string indent;
    write_indent(self, indent);
    std::fputs(indent.c_str(), self->stream);
  }
  UtilsIO_node_vfprintf(printer, self->stream, fmt, *ap);
  self->at_line_start = fmt[std::char_traits<char>::length(fmt) - 1] == '\n';
}

void print_formatted(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, va_list args) {
  if (self->stream == nullptr) return;
  va_list ap;
  va_copy(ap, args);
  if (self->split_newline) {
    print_split(self, printer, fmt, &ap);
  } else {
    print_whole(self, printer, fmt, &ap);
  }
  va_end(ap);
}

} // namespace

OStream_ptr OStream_create(FILE* stream) {
  auto* self = new OStream;
  self->stream = stream;
  return self;
}

OStream_ptr OStream_create_file(const char* fname, int append) {
  FILE* f = std::fopen(fname, append != 0 ? "a" : "w");
  if (f == nullptr) {
    std::printf("Unable to create file %s", fname);
    error_unreachable_code();
  }
  return OStream_create(f);
}

OStream_ptr OStream_copy(const OStream* self) {
  return new OStream(*self);
}

void OStream_destroy(OStream_ptr self) {
  if (self->stream != nullptr) {
    std::fflush(self->stream);
    if (!is_std_stream(self->stream)) std::fclose(self->stream);
  }
  delete self;
}

void OStream_destroy_safe(OStream_ptr self) {
  if (self->stream != nullptr) std::fflush(self->stream);
  delete self;
}

FILE* OStream_get_stream(const OStream* self) {
  return self->stream;
}

void OStream_set_stream(OStream_ptr self, FILE* stream) {
  if (self->stream == stream) return;
  if (self->stream != nullptr) {
    std::fflush(self->stream);
    if (!is_std_stream(self->stream)) std::fclose(self->stream);
  }
  self->stream = stream;
}

FILE* OStream_reset_stream(OStream_ptr self) {
  FILE* f = self->stream;
  self->stream = nullptr;
  return f;
}

void OStream_printf(OStream_ptr self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  print_formatted(self, nullptr, fmt, args);
  va_end(args);
}

void OStream_vprintf(OStream_ptr self, const char* fmt, va_list args) {
  print_formatted(self, nullptr, fmt, args);
}

void OStream_nprintf(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  print_formatted(self, printer, fmt, args);
  va_end(args);
}

void OStream_nvprintf(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, va_list args) {
  print_formatted(self, printer, fmt, args);
}

int OStream_flush(OStream_ptr self) {
  return self->stream != nullptr ? std::fflush(self->stream) : 0;
}

void OStream_inc_indent_size(OStream_ptr self) {
  ++self->indent_size;
}

void OStream_dec_indent_size(OStream_ptr self) {
  --self->indent_size;
}

int OStream_get_indent_size(const OStream* self) {
  return self->indent_size;
}

void OStream_set_indent_size(OStream_ptr self, int level) {
  self->indent_size = level;
}

void OStream_reset_indent_size(OStream_ptr self) {
  self->indent_size = 0;
}

void OStream_set_split_newline(OStream_ptr self, bool split) {
  self->split_newline = split;
}
