// The C interface's memory, version, configuration and environment calls.
// Every entry point runs its work through api::guarded, so no exception
// leaves the library.
#include "qrx/api/Records.h"
#include "qrx/env/Streams.h"
#include "qrx/infrastructure/os.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::malloc_copy;

char* qrx::api::malloc_copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (!out) throw Exception("malloc() failed");
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

const qrx::Term_* qrx::api::term_arg(qrx_term t) {
  if (t == nullptr) throw Exception("invalid term");
  return term_of(t);
}

const qrx::Term_* qrx::api::term_arg(const TermManager& tm, qrx_term t) {
  const Term_* term = term_arg(t);
  if (!tm.get_bank()->contains(term)) throw Exception("term of another environment");
  return term;
}

const qrx::Term_* qrx::api::term_arg(qrx_env env, qrx_term t) {
  return term_arg(*env->environment->get_term_manager(), t);
}

const qrx::Type* qrx::api::type_arg(qrx_type t) {
  if (t == nullptr) throw Exception("invalid type");
  return type_of(t);
}

const qrx::Symbol* qrx::api::decl_arg(qrx_decl d) {
  if (d == nullptr) throw Exception("invalid declaration");
  return decl_of(d);
}

std::vector<const qrx::Term_*> qrx::api::term_args(qrx_env env, const qrx_term* terms,
                                                   size_t count) {
  if (count > 0 && terms == nullptr) throw Exception("invalid term array");
  std::vector<const Term_*> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i)
    out.push_back(term_arg(env, terms[i]));
  return out;
}

qrx::TermManager::TermMap qrx::api::term_map(qrx_env env, const qrx_term* keys,
                                             const qrx_term* values, size_t count) {
  const std::vector<const Term_*> from = term_args(env, keys, count);
  const std::vector<const Term_*> to = term_args(env, values, count);
  TermManager::TermMap map;
  for (size_t i = 0; i < count; ++i)
    map[from[i]] = to[i];
  return map;
}

const qrx::Term_* qrx::api::formula_arg(const TermManager& tm, qrx_term t) {
  const Term_* term = term_arg(tm, t);
  if (TermManager::type_of(term) != tm.get_bool_type()) throw Exception("not a Boolean formula");
  return term;
}

const qrx::Term_* qrx::api::formula_arg(qrx_env env, qrx_term t) {
  return formula_arg(*env->environment->get_term_manager(), t);
}

namespace {

// The build identifier, fixed when the library is configured.
#ifndef QRX_VERSION_ID
#define QRX_VERSION_ID "000000000000"
#endif

// A configuration with the full option table and nothing set yet.
std::unique_ptr<qrx_config_record> new_config() {
  auto cfg = std::make_unique<qrx_config_record>();
  cfg->setter.initialize_options();
  return cfg;
}

// The reason the last environment creation was refused, read with
// qrx_last_error_message(NULL): no environment holds it.
std::string& creation_error() {
  thread_local std::string text;
  return text;
}

// Keeps the reason of a refused creation and gives NULL.
qrx_env refuse_creation(const char* reason) {
  try {
    creation_error() = reason;
  } catch (...) {
  }
  return nullptr;
}

// An environment over cfg, with its own term manager or with sibling's;
// the reason a creation is refused is kept for qrx_last_error_message(NULL)
// and, over a sibling's manager, in the sibling too.
qrx_env new_env(qrx_config cfg, qrx_env sibling) {
  if (!cfg) return refuse_creation("invalid configuration");
  qrx::TermManager* shared = sibling ? sibling->environment->get_term_manager() : nullptr;
  qrx_env made = guarded<qrx_env>(&creation_error(), nullptr, [&] {
    // The environment keeps a copy of the configuration it is made from.
    cfg->setter.update_config(&cfg->config);
    // Siblings agree on the makers' simplification: each builds the
    // other's terms.
    if (shared && cfg->config.term_simplifications && !shared->get_simplification())
      throw qrx::Exception(qrx::Environment::shared_simplification_conflict(true));
    auto env = std::make_unique<qrx_env_record>();
    env->environment = shared ? std::make_unique<qrx::Environment>(&cfg->config, shared, true)
                              : std::make_unique<qrx::Environment>(&cfg->config, true);
    env->family = sibling ? sibling->family : std::make_shared<qrx_env_record::Family>();
    env->family->push_back(env.get());
    return env.release();
  });
  if (made == nullptr && sibling) {
    try {
      sibling->last_error = creation_error();
    } catch (...) {
    }
  }
  return made;
}

} // namespace

extern "C" {

void qrx_free(void* mem) {
  std::free(mem);
}

char* qrx_get_version(void) {
  return guarded<char*>(nullptr, nullptr, [] { return malloc_copy(qrx::program_version()); });
}

const char* qrx_get_version_id(void) {
  return QRX_VERSION_ID;
}

const char* qrx_last_error_message(qrx_env env) {
  return env ? env->last_error.c_str() : creation_error().c_str();
}

qrx_config qrx_create_config(void) {
  return guarded<qrx_config>(nullptr, nullptr, [] { return new_config().release(); });
}

qrx_config qrx_create_default_config(const char* logic) {
  if (!logic) return nullptr;
  return guarded<qrx_config>(nullptr, nullptr, [&] {
    auto cfg = new_config();
    cfg->setter.load_default();
    cfg->setter.set_active_config(logic);
    return cfg.release();
  });
}

qrx_config qrx_parse_config(const char* text) {
  if (!text) return nullptr;
  return guarded<qrx_config>(nullptr, nullptr, [&] {
    auto cfg = new_config();
    std::istringstream in(text);
    cfg->setter.load(in, 2);
    return cfg.release();
  });
}

qrx_config qrx_parse_config_file(FILE* file) {
  if (!file) return nullptr;
  return guarded<qrx_config>(nullptr, nullptr, [&] {
    auto cfg = new_config();
    qrx::file_istream in(file);
    cfg->setter.load(in, 2);
    return cfg.release();
  });
}

int qrx_set_option(qrx_config cfg, const char* name, const char* value) {
  if (!cfg || !name || !value) return -1;
  return guarded(nullptr, -1, [&] {
    cfg->setter.set_option(name, value, 0);
    return 0;
  });
}

void qrx_destroy_config(qrx_config cfg) {
  guarded(nullptr, 0, [&] {
    delete cfg;
    return 0;
  });
}

qrx_env qrx_create_env(qrx_config cfg) {
  return new_env(cfg, nullptr);
}

qrx_env qrx_create_shared_env(qrx_config cfg, qrx_env sibling) {
  if (!sibling) return refuse_creation("invalid sibling environment");
  return new_env(cfg, sibling);
}

void qrx_destroy_env(qrx_env env) {
  guarded(nullptr, 0, [&] {
    delete env;
    return 0;
  });
}

int qrx_set_termination_test(qrx_env env, int (*func)(void* user_data), void* user_data) {
  return env_guarded(env, -1, [&] {
    env->termination_test.set(func, user_data);
    env->environment->set_termination_test(&env->termination_test);
    return 0;
  });
}

namespace {

// The roots the other environments over the term manager hold: their
// assertions, which their solvers are rebuilt from after the collection.
struct SiblingRoots : qrx::Environment::gc_hook {
  explicit SiblingRoots(qrx_env env) : env(env) {}
  void operator()(std::vector<const qrx::Term_*>& terms, std::vector<const qrx::Symbol*>&,
                  std::vector<const qrx::Type*>&) override {
    for (qrx_env other : *env->family)
      if (other != env)
        for (const qrx::Term_* f : other->environment->get_assertion_stack())
          if (f != nullptr) terms.push_back(f);
  }
  qrx_env env;
};

} // namespace

int qrx_gc_env(qrx_env env, qrx_term* tokeep, size_t count) {
  return env_guarded(env, -1, [&] {
    qrx::hsh::HashSet<const qrx::Term_*> keep;
    for (const qrx::Term_* t : qrx::api::term_args(env, tokeep, count))
      keep.insert(t);
    // The other environments' solvers name terms the collection may free:
    // each is taken down before it and built again after it, to take its
    // assertions up again at its next check (a sibling's own collection
    // frees nothing).
    std::vector<qrx_env> others;
    if (env->environment->owns_term_manager())
      for (qrx_env other : *env->family)
        if (other != env) others.push_back(other);
    for (qrx_env other : others)
      other->environment->suspend_solver();
    auto resume = [&] {
      for (qrx_env other : others)
        other->environment->resume_solver();
    };
    try {
      SiblingRoots siblings(env);
      env->environment->gc(keep, siblings);
    } catch (...) {
      resume();
      throw;
    }
    resume();
    return 0;
  });
}

} // extern "C"
