// The ORB toolkit: exception reports, stringified references and the
// naming-service path of the monitor service.
#include "wardex/core/network/corba/etk.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The name of the first n ids of the path, kinds empty.
CosNaming::Name name_of(const char* const* path, CORBA::ULong n) {
  CosNaming::Name name;
  name.length(n);
  for (CORBA::ULong i = 0; i < n; ++i) {
    // Each string member takes ownership of the pointer it is given and frees it later, so it gets
    // a copy and the caller's path stays untouched.
    name[i].id = CORBA::string_dup(path[i]);
    name[i].kind = CORBA::string_dup("");
  }
  return name;
}

// The path must end with a null pointer, which is not counted: {"Wardex", "Monitor", "T1",
// nullptr} gives 3.
CORBA::ULong path_length(const char* const* path) {
  CORBA::ULong n = 0;
  while (path[n] != nullptr)
    ++n;
  return n;
}

} // namespace

void etk_report_exception(TesselEnv_ptr env, const char* text, const CORBA::Exception& e) {
  StreamMgr_print_error(TesselEnv_streams(env), "%s %s\n", text, e._rep_id());
}

bool etk_raised_exception_is_a(const CORBA::Exception& e, const char* repository_id) {
  // Matches the exact repository id only; the id of a base exception does not match.
  return std::strcmp(e._rep_id(), repository_id) == 0;
}

void etk_export_object_to_stream(CORBA::ORB_ptr orb, CORBA::Object_ptr obj, FILE* stream) {
  CORBA::String_var text = orb->object_to_string(obj);
  std::fprintf(stream, "%s\n", text.in());
  std::fflush(stream);
}

bool etk_export_object_to_file(TesselEnv_ptr env, CORBA::ORB_ptr orb, CORBA::Object_ptr obj,
                               const char* path) {
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "could not open %s\n", path);
    return false;
  }
  etk_export_object_to_stream(orb, obj, f);
  std::fclose(f);
  return true;
}

CORBA::Object_ptr etk_import_object_from_stream(TesselEnv_ptr env, CORBA::ORB_ptr orb,
                                                FILE* stream) {
  std::string word;
  int c;
  // Leaves the first character that is not a space in c, where the next loop starts; c is an int
  // so that EOF stays distinct from every byte.
  while ((c = std::fgetc(stream)) != EOF && std::isspace(c)) {
  }
  for (; c != EOF && !std::isspace(c); c = std::fgetc(stream))
    word.push_back(static_cast<char>(c));
  if (word.empty()) {
    StreamMgr_print_error(TesselEnv_streams(env), "empty object reference\n");
    return CORBA::Object::_nil();
  }
  return orb->string_to_object(word.c_str());
}

CORBA::Object_ptr etk_import_object_from_file(TesselEnv_ptr env, CORBA::ORB_ptr orb,
                                              const char* path) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "could not open %s\n", path);
    return CORBA::Object::_nil();
  }
  CORBA::Object_ptr obj = CORBA::Object::_nil();
  // Turning the text into a reference can raise a CORBA exception, so the file is closed before it
  // goes on to the caller.
  try {
    obj = etk_import_object_from_stream(env, orb, f);
  } catch (...) {
    std::fclose(f);
    throw;
  }
  std::fclose(f);
  if (CORBA::is_nil(obj)) StreamMgr_print_error(TesselEnv_streams(env), "object is NIL\n");
  return obj;
}

CosNaming::NamingContext_ptr etk_get_name_service(CORBA::ORB_ptr orb) {
  CORBA::Object_var obj = orb->resolve_initial_references("NameService");
  // Unchecked: the object is not asked for its type here, so a reference to something else shows
  // only when an operation is called on it. The caller owns the result.
  return CosNaming::NamingContext::_unchecked_narrow(obj);
}

void etk_name_service_bind(CosNaming::NamingContext_ptr ns, CORBA::Object_ptr obj,
                           const char* const* path) {
  const CORBA::ULong n = path_length(path);
  // Contexts are made from the outside in, since each needs its parent: for Wardex/Monitor/T1, k =
  // 1 makes Wardex and k = 2 Wardex/Monitor. The last id is left for the object.
  for (CORBA::ULong k = 1; k < n; ++k) {
    try {
      CosNaming::NamingContext_var ctx = ns->bind_new_context(name_of(path, k));
    } catch (const CosNaming::NamingContext::AlreadyBound&) {
      // The contexts of an earlier run are reused.
    }
  }
  // Replaces a binding left under this name, where a plain bind would raise AlreadyBound.
  ns->rebind(name_of(path, n), obj);
}

CORBA::Object_ptr etk_name_service_resolve(CosNaming::NamingContext_ptr ns,
                                           const char* const* path) {
  try {
    return ns->resolve(name_of(path, path_length(path)));
  } catch (const CORBA::Exception&) {
    // Nil stands for every CORBA failure, so an unbound name and an unreachable service look alike
    // to the caller.
    return CORBA::Object::_nil();
  }
}
