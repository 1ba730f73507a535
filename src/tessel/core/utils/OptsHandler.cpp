// The options registry: option records keyed by interned name, kept in
// registration order (the order of iteration, copying and test generation),
// with the built-in check and get functions of each kind, the trigger
// protocol (every trigger is told of every set, reset and read; one refusal
// refuses a set or reset), the `set` listing and the registry copy. Option
// texts are std::optional<std::string>: the address of a stored text stays
// valid until that value changes.
#include "tessel/core/utils/OptsHandler.h"

#include "tessel/core/utils/OptsHandlerIntCache.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Accepted names of an enumerated or boolean option, in list order (the
// reverse of registration). Its address is the context handed to the
// built-in check and get functions of those kinds.
using ValuesList = std::vector<std::pair<std::string, int>>;

struct Trigger {
  Opts_TriggerFnType fn; // the trigger
  void* user_data;       // handed back on every call
};

struct Option {
  std::string name;                         // the option's name
  std::optional<std::string> default_value; // null when absent
  std::optional<std::string> value;         // the current value, null when absent
  ValuesList values;                        // empty unless enumerated or boolean
  bool is_public;                           // listed by `set`, changeable by the user
  Opts_CheckFnType check;                   // decides whether a text is acceptable
  Opts_ReturnFnType get;                    // converts a stored text for callers
  Option_Type type;                         // kind of option
  bool user;                                // created by OptsHandler_register_user_option
  bool secret = false;                      // its value is never listed
  bool exposed = false;                     // its stored text was handed out for writing
  std::vector<Trigger> triggers;            // in addition order
  void* arg;                                // context when there is no values list

  void* context() { return values.empty() ? arg : static_cast<void*>(&values); }
};

const char* text_of(const std::optional<std::string>& s) {
  return s ? s->c_str() : nullptr;
}

// --- Built-in check and get functions.

bool check_any(OptsHandler_ptr, const char*, void*) {
  return true;
}

void* get_text(OptsHandler_ptr, const char* value, void*) {
  return const_cast<char*>(value);
}

// Integer options accept only texts that read back as the same integer; the
// invalid marker itself is refused, so that a stored value never reads as
// the conversion failure.
bool check_int(OptsHandler_ptr, const char* value, void*) {
  std::optional<int> v = OptsHandler_int_of_text(value);
  return v && *v != OPTS_INVALID_INT;
}

void* get_int(OptsHandler_ptr, const char* value, void*) {
  std::optional<int> v = OptsHandler_int_of_text(value);
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(v ? *v : OPTS_INVALID_INT));
}

// An enumerated option whose names are not given yet has no list (null).
bool check_enum(OptsHandler_ptr, const char* value, void* context) {
  if (value == nullptr || context == nullptr) return false;
  for (const auto& [name, num] : *static_cast<ValuesList*>(context))
    if (name == value) return true;
  return false;
}

void* get_enum(OptsHandler_ptr, const char* value, void* context) {
  if (value != nullptr && context != nullptr)
    for (const auto& [name, num] : *static_cast<ValuesList*>(context))
      if (name == value) return reinterpret_cast<void*>(static_cast<std::intptr_t>(num));
  return OPTS_VALUE_ERROR;
}

// The list order of value names given in registration order.
ValuesList values_list(const Opts_EnumRec* values, int num_values) {
  ValuesList list;
  for (int i = num_values - 1; i >= 0; --i)
    list.emplace_back(values[i].name, values[i].value);
  return list;
}

int int_of_result(void* res) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(res));
}

} // namespace

class OptsHandler {
public:
  OptsHandler() : names(UStringMgr_create()) {}
  ~OptsHandler() { UStringMgr_destroy(names); }
  OptsHandler(const OptsHandler&) = delete;
  OptsHandler& operator=(const OptsHandler&) = delete;

  Option* find(const char* name) {
    if (name == nullptr) return nullptr;
    // A read repeating the last option found (a loop asking for one option
    // again and again) is answered by comparing the name alone.
    if (last_found != nullptr && std::strcmp(last_found->name.c_str(), name) == 0)
      return last_found;
    auto it = options.find(UStringMgr_find_string(names, name));
    if (it == options.end()) return nullptr;
    last_found = it->second.get();
    return last_found;
  }

  Option* find_registered(const char* name) {
    Option* opt = find(name);
    if (opt == nullptr) error_unreachable_code();
    return opt;
  }

  // Adds a new record; null when the name is taken.
  Option* add(const char* name) {
    string_ptr key = UStringMgr_find_string(names, name);
    if (options.count(key) != 0) return nullptr;
    auto opt = std::make_unique<Option>();
    opt->name = name;
    Option* raw = opt.get();
    options.emplace(key, std::move(opt));
    ++changes;
    order.push_back(key);
    longest_name = std::max(longest_name, static_cast<int>(std::strlen(name)));
    return raw;
  }

  bool remove(const char* name) {
    if (find(name) == nullptr) return false;
    string_ptr key = UStringMgr_find_string(names, name);
    order.erase(std::find(order.begin(), order.end(), key));
    last_found = nullptr;
    options.erase(key);
    ++changes;
    return true;
  }

  // Calls every trigger (a snapshot of the list: a trigger may change it) and
  // answers whether all accepted.
  bool run_triggers(Option* opt, const char* value, Trigger_Action action) {
    if (opt->triggers.empty()) return true; // most reads: nothing to copy
    std::vector<Trigger> snapshot = opt->triggers;
    std::string name = opt->name;
    bool ok = true;
    for (const Trigger& t : snapshot)
      ok = t.fn(this, name.c_str(), value, action, t.user_data) && ok;
    return ok;
  }

  // The stored text after telling the triggers of the read.
  const char* read(Option* opt, bool default_value) {
    run_triggers(opt, text_of(opt->value), ACTION_GET);
    return text_of(default_value ? opt->default_value : opt->value);
  }

  void store(Option* opt, const char* value) {
    ++changes; // also for a text handed back: it may have been written in place
    if (opt->value && value == opt->value->c_str()) return;
    if (value == nullptr)
      opt->value.reset();
    else
      opt->value = std::string(value);
  }

  UStringMgr_ptr names;                                            // interned option names
  std::unordered_map<string_ptr, std::unique_ptr<Option>> options; // by interned name
  std::vector<string_ptr> order;                                   // registration order
  Option* last_found = nullptr; // the option find answered last, while registered
  // Counts the changes a reader's cache must see (see
  // OptsHandler_get_int_option_value_cached and its enumerated and Boolean
  // forms): registrations, stored values, triggers, converters, and texts
  // handed out for writing.
  std::uint64_t changes = 0;
  int longest_name = 0; // never lowered by unregistering
  // By the callers' slots, in blocks of kCacheBlock: a cache a read is
  // filling stays put while the option's triggers make others.
  static constexpr std::size_t kCacheBlock = 64;
  std::vector<std::unique_ptr<OptsHandlerIntCache[]>> int_caches;
  std::optional<std::size_t> generator; // position of the iteration in progress
};

namespace {

bool register_option(OptsHandler_ptr self, const char* name, const char* default_value,
                     Opts_CheckFnType check, Opts_ReturnFnType get, bool is_public,
                     Option_Type type, void* arg, ValuesList values, bool user) {
  Option* opt = self->add(name);
  if (opt == nullptr) return false;
  if (default_value != nullptr) {
    opt->default_value = std::string(default_value);
    opt->value = std::string(default_value);
  }
  opt->values = std::move(values);
  opt->is_public = is_public;
  opt->check = check;
  opt->get = get;
  opt->type = type;
  opt->user = user;
  opt->arg = arg;
  return true;
}

void* get_value(OptsHandler_ptr self, const char* name, bool default_value) {
  Option* opt = self->find(name);
  if (opt == nullptr) return OPTS_VALUE_ERROR;
  const char* text = self->read(opt, default_value);
  if (text == nullptr) return nullptr;
  void* result = opt->get(self, text, opt->context());
  if (result == text) { // the stored text itself, which the caller may write
    opt->exposed = true;
    ++self->changes;
  }
  return result;
}

void* get_checked_value(OptsHandler_ptr self, const char* name, bool default_value) {
  void* res = get_value(self, name, default_value);
  if (res == OPTS_VALUE_ERROR) error_unreachable_code();
  return res;
}

bool get_bool_value(OptsHandler_ptr self, const char* name, bool default_value) {
  Option* opt = self->find_registered(name);
  const char* text = self->read(opt, default_value);
  if (text == nullptr) error_unreachable_code();
  return opt->get(self, text, opt->context()) != nullptr;
}

char* get_string_representation(OptsHandler_ptr self, const char* name, bool default_value) {
  Option* opt = self->find_registered(name);
  const char* text = self->read(opt, default_value);
  return strdup(text != nullptr ? text : "NULL");
}

} // namespace

OptsHandler_ptr OptsHandler_create() {
  return new OptsHandler();
}

void OptsHandler_destroy(OptsHandler_ptr self) {
  delete self;
}

bool OptsHandler_register_option(OptsHandler_ptr self, const char* name, const char* default_value,
                                 Opts_CheckFnType check, Opts_ReturnFnType get, bool is_public,
                                 Option_Type type, void* arg) {
  return register_option(self, name, default_value, check, get, is_public, type, arg, {}, false);
}

bool OptsHandler_register_generic_option(OptsHandler_ptr self, const char* name,
                                         const char* default_value, bool is_public) {
  return register_option(self, name, default_value, check_any, get_text, is_public, GENERIC_OPTION,
                         nullptr, {}, false);
}

bool OptsHandler_register_user_option(OptsHandler_ptr self, const char* name, const char* value) {
  return register_option(self, name, value, check_any, get_text, true, USER_OPTION, nullptr, {},
                         true);
}

bool OptsHandler_register_enum_option(OptsHandler_ptr self, const char* name,
                                      const char* default_value, const Opts_EnumRec* values,
                                      int num_values, bool is_public) {
  return register_option(self, name, default_value, check_enum, get_enum, is_public, ENUM_OPTION,
                         nullptr, values_list(values, num_values), false);
}

bool OptsHandler_register_bool_option(OptsHandler_ptr self, const char* name, bool default_value,
                                      bool is_public) {
  ValuesList list{{OPTS_FALSE_VALUE, 0}, {OPTS_TRUE_VALUE, 1}};
  return register_option(self, name, default_value ? OPTS_TRUE_VALUE : OPTS_FALSE_VALUE, check_enum,
                         get_enum, is_public, BOOLEAN_OPTION, nullptr, std::move(list), false);
}

bool OptsHandler_register_int_option(OptsHandler_ptr self, const char* name, int default_value,
                                     bool is_public) {
  std::string text = std::to_string(default_value);
  return register_option(self, name, text.c_str(), check_int, get_int, is_public, INTEGER_OPTION,
                         nullptr, {}, false);
}

bool OptsHandler_unregister_option(OptsHandler_ptr self, const char* name) {
  return self->remove(name);
}

bool OptsHandler_set_enum_option_values(OptsHandler_ptr self, const char* name,
                                        const Opts_EnumRec* values, int num_values) {
  Option* opt = self->find(name);
  if (opt == nullptr || opt->type != ENUM_OPTION) return false;
  opt->values = values_list(values, num_values);
  ++self->changes;
  return true;
}

bool OptsHandler_set_option_converters(OptsHandler_ptr self, const char* name,
                                       Opts_CheckFnType check, Opts_ReturnFnType get, void* arg) {
  Option* opt = self->find(name);
  if (opt == nullptr) return false;
  opt->check = check;
  opt->get = get;
  ++self->changes;
  opt->arg = arg;
  return true;
}

bool OptsHandler_is_option_registered(OptsHandler_ptr self, const char* name) {
  return self->find(name) != nullptr;
}

bool OptsHandler_is_option_public(OptsHandler_ptr self, const char* name) {
  return self->find_registered(name)->is_public;
}

void OptsHandler_set_option_secret(OptsHandler_ptr self, const char* name) {
  self->find_registered(name)->secret = true;
}

bool OptsHandler_is_user_option(OptsHandler_ptr self, const char* name) {
  return self->find_registered(name)->user;
}

bool OptsHandler_is_bool_option(OptsHandler_ptr self, const char* name) {
  return self->find_registered(name)->type == BOOLEAN_OPTION;
}

bool OptsHandler_is_int_option(OptsHandler_ptr self, const char* name) {
  return self->find_registered(name)->type == INTEGER_OPTION;
}

bool OptsHandler_is_enum_option(OptsHandler_ptr self, const char* name) {
  return self->find_registered(name)->type == ENUM_OPTION;
}

bool OptsHandler_is_generic_option(OptsHandler_ptr self, const char* name) {
  return self->find_registered(name)->type == GENERIC_OPTION;
}

const char* OptsHandler_get_enum_option_name(OptsHandler_ptr self, const char* name, int value) {
  Option* opt = self->find(name);
  if (opt == nullptr || opt->type != ENUM_OPTION) return nullptr;
  for (const auto& [text, num] : opt->values)
    if (num == value) return text.c_str();
  return nullptr;
}

void OptsHandler_get_enum_option_values(OptsHandler_ptr self, const char* name, char*** values,
                                        int* num_values) {
  const ValuesList& list = self->find_registered(name)->values;
  *num_values = static_cast<int>(list.size());
  *values = static_cast<char**>(std::malloc(sizeof(char*) * (list.empty() ? 1 : list.size())));
  for (std::size_t i = 0; i < list.size(); ++i)
    (*values)[i] = strdup(list[i].first.c_str());
}

bool OptsHandler_set_option_value(OptsHandler_ptr self, const char* name, const char* value) {
  Option* opt = self->find(name);
  if (opt == nullptr) return false;
  if (!opt->check(self, value, opt->context())) return false;
  if (!self->run_triggers(opt, value, ACTION_SET)) return false;
  self->store(opt, value);
  return true;
}

bool OptsHandler_set_enum_option_value(OptsHandler_ptr self, const char* name, const char* value) {
  return OptsHandler_set_option_value(self, name, value);
}

bool OptsHandler_set_int_option_value(OptsHandler_ptr self, const char* name, int value) {
  std::string text = std::to_string(value);
  return OptsHandler_set_option_value(self, name, text.c_str());
}

bool OptsHandler_set_bool_option_value(OptsHandler_ptr self, const char* name, bool value) {
  Option* opt = self->find(name);
  if (opt == nullptr) return false;
  const char* text = value ? OPTS_TRUE_VALUE : OPTS_FALSE_VALUE;
  if (!self->run_triggers(opt, text, ACTION_SET)) return false;
  self->store(opt, text);
  return true;
}

bool OptsHandler_reset_option_value(OptsHandler_ptr self, const char* name) {
  Option* opt = self->find(name);
  if (opt == nullptr) return false;
  std::optional<std::string> in_force = opt->value; // triggers may change it meanwhile
  if (!self->run_triggers(opt, text_of(in_force), ACTION_RESET)) return false;
  opt->value = opt->default_value;
  ++self->changes;
  return true;
}

void* OptsHandler_get_option_value(OptsHandler_ptr self, const char* name) {
  return get_value(self, name, false);
}

void* OptsHandler_get_option_default_value(OptsHandler_ptr self, const char* name) {
  return get_value(self, name, true);
}

char* OptsHandler_get_string_option_value(OptsHandler_ptr self, const char* name) {
  return static_cast<char*>(get_checked_value(self, name, false));
}

char* OptsHandler_get_string_option_default_value(OptsHandler_ptr self, const char* name) {
  return static_cast<char*>(get_checked_value(self, name, true));
}

int OptsHandler_get_enum_option_value(OptsHandler_ptr self, const char* name) {
  return int_of_result(get_checked_value(self, name, false));
}

int OptsHandler_get_enum_option_default_value(OptsHandler_ptr self, const char* name) {
  return int_of_result(get_checked_value(self, name, true));
}

int OptsHandler_get_int_option_value(OptsHandler_ptr self, const char* name) {
  return int_of_result(get_checked_value(self, name, false));
}

namespace {

// A cached read: the copy answers while nothing changed in the registry
// since it was read, when the option converts with the standard converter
// of its kind, has no trigger and no stored text handed out.
template <typename Read>
int cached_read(OptsHandler_ptr self, const char* name, OptsHandlerIntCache& cache,
                Opts_ReturnFnType standard, Read read) {
  if (cache.changes == self->changes) return cache.value;
  const int value = read(); // its triggers may change things
  const Option* opt = self->find(name);
  const bool kept =
      opt != nullptr && opt->triggers.empty() && opt->get == standard && !opt->exposed;
  cache.value = value;
  cache.changes = kept ? self->changes : OptsHandlerIntCache::never;
  return value;
}

} // namespace

int OptsHandler_get_int_option_value_cached(OptsHandler_ptr self, const char* name,
                                            OptsHandlerIntCache& cache) {
  return cached_read(self, name, cache, get_int,
                     [&] { return OptsHandler_get_int_option_value(self, name); });
}

int OptsHandler_get_enum_option_value_cached(OptsHandler_ptr self, const char* name,
                                             OptsHandlerIntCache& cache) {
  return cached_read(self, name, cache, get_enum,
                     [&] { return OptsHandler_get_enum_option_value(self, name); });
}

bool OptsHandler_get_bool_option_value_cached(OptsHandler_ptr self, const char* name,
                                              OptsHandlerIntCache& cache) {
  // Boolean options are enumerated ones over false (0) and true (1)
  return cached_read(self, name, cache, get_enum,
                     [&] { return OptsHandler_get_bool_option_value(self, name) ? 1 : 0; }) != 0;
}

OptsHandlerIntCache& OptsHandler_int_cache(OptsHandler_ptr self, std::size_t slot) {
  const std::size_t block = slot / OptsHandler::kCacheBlock;
  while (block >= self->int_caches.size())
    self->int_caches.push_back(std::make_unique<OptsHandlerIntCache[]>(OptsHandler::kCacheBlock));
  return self->int_caches[block][slot % OptsHandler::kCacheBlock];
}

int OptsHandler_get_int_option_default_value(OptsHandler_ptr self, const char* name) {
  return int_of_result(get_checked_value(self, name, true));
}

bool OptsHandler_get_bool_option_value(OptsHandler_ptr self, const char* name) {
  return get_bool_value(self, name, false);
}

bool OptsHandler_get_bool_option_default_value(OptsHandler_ptr self, const char* name) {
  return get_bool_value(self, name, true);
}

char* OptsHandler_get_string_representation_option_value(OptsHandler_ptr self, const char* name) {
  return get_string_representation(self, name, false);
}

char* OptsHandler_get_string_representation_option_default_value(OptsHandler_ptr self,
                                                                 const char* name) {
  return get_string_representation(self, name, true);
}

bool OptsHandler_add_option_trigger(OptsHandler_ptr self, const char* name,
                                    Opts_TriggerFnType trigger, void* user_data) {
  Option* opt = self->find(name);
  if (opt == nullptr) return false;
  opt->triggers.push_back({trigger, user_data});
  ++self->changes;
  return true;
}

bool OptsHandler_remove_option_trigger(OptsHandler_ptr self, const char* name,
                                       Opts_TriggerFnType trigger) {
  Option* opt = self->find(name);
  if (opt == nullptr) return false;
  auto it = std::find_if(opt->triggers.begin(), opt->triggers.end(),
                         [trigger](const Trigger& t) { return t.fn == trigger; });
  if (it == opt->triggers.end()) return false;
  opt->triggers.erase(it);
  ++self->changes;
  return true;
}

void Opts_Gen_init(OptsHandler_ptr self) {
  self->generator = 0;
}

bool Opts_Gen_next(OptsHandler_ptr self, char** name, char** value) {
  if (!self->generator || *self->generator >= self->order.size()) return false;
  Option* opt = self->options.at(self->order[*self->generator]).get();
  ++*self->generator;
  if (name != nullptr) *name = const_cast<char*>(opt->name.c_str());
  if (value != nullptr) {
    *value = const_cast<char*>(text_of(opt->value));
    opt->exposed = true;
    ++self->changes;
  }
  return true;
}

void Opts_Gen_deinit(OptsHandler_ptr self) {
  self->generator.reset();
}

void OptsHandler_print_all_options(OptsHandler_ptr self, FILE* fd, bool print_private) {
  std::vector<Option*> shown;
  for (string_ptr key : self->order) {
    Option* opt = self->options.at(key).get();
    if (print_private || opt->is_public) shown.push_back(opt);
  }
  std::stable_sort(shown.begin(), shown.end(), [](const Option* a, const Option* b) {
    return Utils_strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
  });
  for (const Option* opt : shown) {
    int pad = self->longest_name - static_cast<int>(opt->name.size()) + 1;
    std::fprintf(fd, "%s %*s", opt->name.c_str(), pad, "");
    if (opt->secret && opt->value && !opt->value->empty())
      std::fprintf(fd, " (hidden)\n");
    else if (opt->value)
      std::fprintf(fd, " \"%s\"\n", opt->value->c_str());
    else
      std::fprintf(fd, " NULL\n");
  }
}

void OptsHandler_copy(OptsHandler_ptr src, OptsHandler_ptr dst) {
  // A snapshot of the source's names: the target's triggers may run user code.
  std::vector<std::string> names;
  for (string_ptr key : src->order)
    names.push_back(src->options.at(key)->name);
  for (const std::string& name : names) {
    Option* s = src->find(name.c_str());
    if (s == nullptr) continue;
    if (dst->find(name.c_str()) == nullptr)
      register_option(dst, name.c_str(), text_of(s->default_value), s->check, s->get, s->is_public,
                      s->type, nullptr, s->values, s->user);
    Option* d = dst->find(name.c_str());
    d->secret = d->secret || s->secret;
    if (s->value && d->value && *s->value != *d->value) {
      std::string value = *s->value;
      OptsHandler_set_option_value(dst, name.c_str(), value.c_str());
    }
  }
}

namespace {

void test_entry(FILE* of, const char* name, const char* value, bool pass) {
  if (value != nullptr)
    std::fprintf(of, " {%s %s, %s[]}\n|", name, value, pass ? "PASS" : "FAIL");
  else
    std::fprintf(of, " {%s, %s[]}\n|", name, pass ? "PASS" : "FAIL");
}

void test_entries(FILE* of, const Option* opt) {
  const char* name = opt->name.c_str();
  auto entries = [&](std::initializer_list<const char*> values, bool pass) {
    for (const char* v : values)
      test_entry(of, name, v, pass);
  };
  if (opt->name == "output_word_format") {
    entries({"2", "8", "10", "16"}, true);
    entries({"1", "7"}, false);
  } else if (opt->name == "sat_solver") {
    entries({"minisat"}, true);
    entries({"iamnotasatsolver"}, false);
  } else if (opt->name == "pp_list") {
    entries({"m4", "m4 cpp", "cpp"}, true);
  } else if (opt->name == "bmc_loopback") {
    entries({"\"*\""}, true);
  } else if (opt->name == "bmc_inc_invar_alg") {
    entries({"zigzag", "dual", "falsification"}, true);
  } else if (opt->name == "bmc_invar_alg") {
    entries({"classic", "een-sorensson"}, true);
  } else if (opt->type == BOOLEAN_OPTION) {
    entries({nullptr, "1", "0"}, true);
    entries({"2"}, false);
  } else if (opt->type == ENUM_OPTION) {
    for (const auto& [value, num] : opt->values)
      test_entry(of, name, value.c_str(), true);
    entries({"__i_am_not_valid__"}, false);
  } else if (opt->type == INTEGER_OPTION) {
    entries({"1", "2", "3"}, true);
    entries({"NaN"}, false);
  } else if (opt->type == GENERIC_OPTION) {
    entries({"", "custom_string"}, true);
  }
}

} // namespace

void OptsHandler_generate_test(OptsHandler_ptr self, FILE* of, bool unset) {
  const char* command = unset ? "unset" : "set";
  std::fprintf(of, "COMMAND %s\n", command);
  std::fprintf(of, "MODELS nomodelneeded\n");
  std::fprintf(of, "OPTS {\"-h\", FAIL[usage: %s]}\n", command);
  std::fprintf(of, "OPTS ");
  for (string_ptr key : self->order) {
    const Option* opt = self->options.at(key).get();
    if (!opt->is_public) continue;
    if (unset)
      std::fprintf(of, " {%s, PASS[]}\n|", opt->name.c_str());
    else if (!opt->user)
      test_entries(of, opt);
  }
}

std::optional<int> OptsHandler_int_of_text(const char* value) {
  if (value == nullptr) return std::nullopt;
  // The usual text (a few decimal digits, perhaps negated: an integer
  // option's value read on every declaration) is read here; any other goes
  // to strtol. Nine digits cannot overflow.
  {
    const char* p = value + (*value == '-' ? 1 : 0);
    int v = 0, digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits)
      v = 10 * v + (*p - '0');
    if (digits > 0 && *p == '\0') return *value == '-' ? -v : v;
  }
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(value, &end, 10);
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}
