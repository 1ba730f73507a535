// The utilities package: named timers kept in the environment, numbers read
// from text, the option parser shared by every shell command, string
// services, list conversions and the macro expansion of generated names. The
// option parser keeps all of its position in the caller's Utils_getopt_state,
// so parses may nest; its two messages go to the process's stderr.
#include "tessel/core/utils/utils.h"

#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/TimerBench.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

#define ENV_UTILS_TIMERS "hash_timers"

hash_ptr timers_of(TesselEnv_ptr env) {
  return static_cast<hash_ptr>(TesselEnv_get_value(env, ENV_UTILS_TIMERS));
}

// The timer of a name started before; an unreachable-code stop otherwise.
TimerBench_ptr started_timer(TesselEnv_ptr env, const char* name) {
  auto* timer = reinterpret_cast<TimerBench_ptr>(
      find_assoc(timers_of(env), reinterpret_cast<node_ptr>(const_cast<char*>(name))));
  if (timer == nullptr) error_unreachable_code();
  return timer;
}

st_retval destroy_timer(void*, void* value, void*) {
  TimerBench_destroy(static_cast<TimerBench_ptr>(value));
  return ST_DELETE;
}

} // namespace

// Must run before the timer functions are used on this environment, since they look the table up
// there on each call.
void Utils_pkg_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_UTILS_TIMERS, new_assoc());
}

void Utils_pkg_quit(TesselEnv_ptr env) {
  // Takes the table out of the environment before freeing it, so no later lookup there can return
  // freed memory.
  auto* timers = static_cast<hash_ptr>(TesselEnv_remove_value(env, ENV_UTILS_TIMERS));
  if (timers == nullptr) return;
  // The timers go before the table, because its entries are what leads to them; the keys are the
  // callers' own texts and are not freed.
  clear_assoc_and_free_entries(timers, destroy_timer);
  free_assoc(timers);
}

void Utils_start_timer(TesselEnv_ptr env, const char* name) {
  hash_ptr timers = timers_of(env);
  // The address of the name is the key and the cast only suits the table's types, so two equal
  // texts at different addresses get separate timers.
  auto key = reinterpret_cast<node_ptr>(const_cast<char*>(name));
  auto* timer = reinterpret_cast<TimerBench_ptr>(find_assoc(timers, key));
  if (timer == nullptr) {
    timer = TimerBench_create(name);
    insert_assoc(timers, key, reinterpret_cast<node_ptr>(timer));
  }
  TimerBench_start(timer);
}

void Utils_stop_timer(TesselEnv_ptr env, const char* name) {
  TimerBench_stop(started_timer(env, name));
}

void Utils_reset_timer(TesselEnv_ptr env, const char* name) {
  TimerBench_reset(started_timer(env, name));
}

void Utils_print_timer(TesselEnv_ptr env, const char* name, const char* msg) {
  auto* streams = TesselEnv_streams(env);
  TimerBench_print(started_timer(env, name), StreamMgr_get_error_stream(streams), msg);
}

int util_str2int(const char* str, int* outvalue) {
  if (str == nullptr) return 1;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // fail.
  errno = 0;
  // Reads in 64 bits so that 2147483648, one past INT_MAX, is still held exactly and the range
  // test can see it.
  long long v = std::strtoll(str, &end, 10);
  // The end pointer stops at the first unused character: "12 ab" gives 12, while "12ab" fails
  // before anything is stored. Without digits it stays at the start, so "abc" fails too.
  if (*end != '\0' && *end != ' ' && *end != '\t') return 1;
  *outvalue = static_cast<int>(v);
  return (errno == ERANGE || v < INT_MIN || v > INT_MAX) ? 1 : 0;
}

int util_str2long(const char* str, long* outvalue) {
  if (str == nullptr) return 1;
  char* end = nullptr;
  long v = std::strtol(str, &end, 10);
  if (*end != '\0' && *end != ' ' && *end != '\t') return 1;
  *outvalue = v;
  return 0;
}

int util_str2int_incr(const char* str, char** endptr, int* outvalue) {
  errno = 0;
  long long v = std::strtoll(str, endptr, 10);
  // Tested before the store, so here a value out of range leaves the result untouched, although
  // *endptr is already set.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return 1;
  // strtoll may set errno when it finds no digits. Where it does not, the text reads as 0 and
  // *endptr equals str, which a caller can test.
  if (v == 0 && errno != 0) return 1;
  *outvalue = static_cast<int>(v);
  return 0;
}

bool util_is_string_null(const char* str) {
  return str == nullptr || *str == '\0';
}

void Utils_getopt_init(Utils_getopt_state* state) {
  state->optarg = nullptr;
  state->optind = 0;
  state->scan = nullptr;
}

int Utils_getopt(Utils_getopt_state* state, int argc, char** argv, const char* optstring) {
  state->optarg = nullptr;
  // A word is used up when scan is null or at its end; otherwise the call goes on inside it. "-ab"
  // gives 'a', then 'b', and the third call fetches a new word.
  if (state->scan == nullptr || *state->scan == '\0') {
    // Zero marks a parse not yet begun; argv[0] is the command's name and is skipped.
    if (state->optind == 0) state->optind = 1;
    if (state->optind >= argc) return -1;
    char* word = argv[state->optind];
    // Tested before optind moves, so a plain word or a lone dash is still at argv[optind] for the
    // caller, whereas "--" is stepped over first.
    if (word[0] != '-' || word[1] == '\0') return -1;
    ++state->optind;
    if (std::strcmp(word, "--") == 0) return -1;
    state->scan = word + 1;
  }
  // The unsigned cast keeps letters above 127 positive, so none can be mistaken for the -1 that
  // ends the options.
  int c = static_cast<unsigned char>(*state->scan++);
  const char* place = std::strchr(optstring, c);
  // A colon would be found in optstring as a marker, so it has to be refused by itself. Since scan
  // has already moved on, "-xh" with an unknown x reports x and then still gives 'h'.
  if (c == ':' || place == nullptr) {
    std::fprintf(stderr, "%s: unknown option %c\n", argv[0], c);
    return '?';
  }
  if (place[1] == ':') {
    // With "k:" in optstring, "-k5" gives the argument "5" from the same word, and scan is cleared
    // so that the 5 is not read as an option.
    if (*state->scan != '\0') {
      state->optarg = state->scan;
      state->scan = nullptr;
    } else if (state->optind >= argc) {
      std::fprintf(stderr, "%s: %c requires an argument\n", argv[0], c);
      return '?';
    } else {
      // The next word is taken whatever it looks like: "-k -h" makes "-h" the argument of k.
      state->optarg = argv[state->optind++];
    }
  }
  return c;
}

int Utils_strcasecmp(const char* s1, const char* s2) {
  const auto* a = reinterpret_cast<const unsigned char*>(s1);
  const auto* b = reinterpret_cast<const unsigned char*>(s2);
  // Testing only the first text for its end is enough: if the second ends sooner, its NUL differs
  // from the other character and stops the loop. The bytes are unsigned because tolower is
  // undefined for negative values other than EOF.
  while (*a != '\0' && std::tolower(*a) == std::tolower(*b)) {
    ++a;
    ++b;
  }
  return std::tolower(*a) - std::tolower(*b);
}

char* Utils_strupr(char* s) {
  for (char* p = s; *p != '\0'; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return s;
}

string_ptr Utils_generate_string(UStringMgr_ptr strings, const char* format, ...) {
  // Room for 99 characters and the NUL, so formatted texts that agree in their first 99 characters
  // give the same interned string.
  char buf[100];
  va_list ap;
  va_start(ap, format);
  int c = std::vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  if (c < 0) SNPRINTF_CHECK(c, sizeof(buf)); // longer texts are cut, failures stop
  return UStringMgr_find_string(strings, buf);
}

void Utils_str_escape_xml_file(const char* str, FILE* file) {
  if (str == nullptr) return;
  for (const char* p = str; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
    case '"':
      std::fputs("&quot;", file);
      break;
    case '&':
      std::fputs("&amp;", file);
      break;
    case '\'':
      std::fputs("&apos;", file);
      break;
    case '<':
      std::fputs("&lt;", file);
      break;
    case '>':
      std::fputs("&gt;", file);
      break;
    // Bytes from 128 up match neither range below, so multi-byte text passes through unchanged.
    // The first range must be tested first, as the second covers 9 to 33 whole; a tab comes out as
    // "&#009;".
    default:
      // Control characters that XML 1.0 cannot hold, raw or as references,
      // become the replacement character so the document stays readable.
      if ((c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 31))
        std::fputs("&#65533;", file);
      else if (c >= 9 && c <= 33)
        std::fprintf(file, "&#%03d;", c);
      else
        std::fputc(c, file);
    }
  }
}

int Utils_int_size_as_string(int an_int) {
  if (an_int <= 0) {
    char buf[16];
    // Counts the sign and the NUL: -5 needs 3 bytes.
    return std::snprintf(buf, sizeof(buf), "%d", an_int) + 1;
  }
  // ceil(log10(x)) is the number of digits of x - 1 (and 0 for x = 1).
  int digits = 0;
  for (unsigned v = static_cast<unsigned>(an_int) - 1; v != 0; v /= 10)
    ++digits;
  // One byte for the NUL and one for the digit that exact powers of ten lack: 1000 counts the 3
  // digits of 999 and gives 5, just enough. Other values get a spare byte, so 7 gives 3.
  return digits + 2;
}

char* Utils_int_to_str(int an_int) {
  int size = Utils_int_size_as_string(an_int);
  char* str = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
  int c = std::snprintf(str, static_cast<std::size_t>(size), "%d", an_int);
  SNPRINTF_CHECK(c, static_cast<std::size_t>(size));
  return str;
}

int Utils_log2_round(std::uint64_t n) {
  // bit_width gives 0 for 0, hence the special case; 8 gives 4.
  return n == 0 ? 1 : std::bit_width(n);
}

int Utils_ptr_compar(const void* a, const void* b) {
  // Subtracts in 64 bits, as INT_MAX minus -1 would overflow an int; the clamping below keeps the
  // sign, which is all a sort needs.
  long long d = static_cast<long long>(*static_cast<const int*>(a)) - *static_cast<const int*>(b);
  if (d > INT_MAX) return INT_MAX;
  if (d < INT_MIN) return INT_MIN;
  return static_cast<int>(d);
}

Olist_ptr Utils_split_string(char* str, const char* delimiters) {
  Olist_ptr tokens = Olist_create();
  if (str == nullptr) return tokens;
  char* saveptr = nullptr;
  // strtok_r skips runs of delimiters, so "a,,b" cut at commas gives two tokens and no empty one.
  // The tokens are only pointers, so the text must outlive the list's use.
  for (char* tok = strtok_r(str, delimiters, &saveptr); tok != nullptr;
       tok = strtok_r(nullptr, delimiters, &saveptr))
    Olist_append(tokens, tok);
  return tokens;
}

void Utils_FreeListOfLists(lsList list_of_lists) {
  lsDestroyListList(list_of_lists);
}

std::string subst_value_text(const SubstString* subst) {
  // Formats twice: once to learn the length, once into a buffer of that size.
  auto format = [subst](char* out, std::size_t size) {
    // The type picks the union member passed on, and the format's conversion must match it.
    switch (subst->value.type) {
    case sv_integer:
      return std::snprintf(out, size, subst->format, subst->value.assign.integer);
    case sv_floating:
      return std::snprintf(out, size, subst->format, subst->value.assign.floating);
    case sv_undef:
      error_unreachable_code();
    case sv_string:
      return std::snprintf(out, size, subst->format, subst->value.assign.string);
    default:
      return std::snprintf(out, size, subst->format, subst->value.assign.pointer);
    }
  };
  const int c = format(nullptr, 0);
  if (c < 0) SNPRINTF_CHECK(c, std::size_t{0});
  // The extra byte takes the NUL that snprintf writes, and pop_back drops it again: 42 with "%d"
  // gives c = 2, a buffer of 3 and a text of 2.
  std::string text(static_cast<std::size_t>(c) + 1, '\0');
  format(text.data(), text.size());
  text.pop_back();
  return text;
}

bool apply_string_macro_expansion(const SubstString* subst, char* string, std::size_t buff_len) {
  std::size_t pattern_len = std::strlen(subst->symbol);
  // strstr finds an empty pattern everywhere, so the loop would not run out of matches.
  if (pattern_len == 0) return true;
  char* pos = std::strstr(string, subst->symbol);
  if (pos == nullptr) return true;
  // Formatted only once a match is known, so an sv_undef value does no harm when its pattern is
  // absent.
  const std::string value = subst_value_text(subst);
  while (pos != nullptr) {
    std::size_t offset = static_cast<std::size_t>(pos - string);
    std::size_t rest_len = std::strlen(pos + pattern_len);
    // Checked before any byte moves. Putting "main" for "$F" in "a$F.c" needs 1 + 4 + 2 + 1 = 8
    // bytes.
    if (offset + value.size() + rest_len + 1 > buff_len) return false;
    // The tail moves first, NUL included, or a value longer than the pattern would overwrite it;
    // the regions may overlap, hence memmove.
    std::memmove(pos + value.size(), pos + pattern_len, rest_len + 1);
    std::memcpy(pos, value.data(), value.size());
    // Resumes after the inserted value, so a value containing its own pattern cannot loop.
    pos = std::strstr(pos + value.size(), subst->symbol);
  }
  return true;
}
