// A small toolkit over the ORB: reports of raised exceptions, object
// references to and from streams and files, and the naming service.
// Exceptions of the ORB are caught by the callers; a report reads "%s %s"
// with the step's text and the exception's repository id, e.g.
// "failed binding of service IDL:omg.org/CORBA/TRANSIENT:1.0".
//
//   CosNaming::NamingContext_var ns = etk_get_name_service(orb);
//   const char* path[] = {"Wardex", "Monitor", "Service", nullptr};
//   etk_name_service_bind(ns, obj, path);            // throws what the ORB raised
//   CORBA::Object_var o = etk_name_service_resolve(ns, path);  // nil when that raised
#pragma once

#include <omniORB4/CORBA.h>
#include <omniORB4/Naming.hh>

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// "%s %s\n" (text, the exception's repository id) on the error stream.
void etk_report_exception(TesselEnv_ptr env, const char* text, const CORBA::Exception& e);
// Whether the exception has the repository id.
bool etk_raised_exception_is_a(const CORBA::Exception& e, const char* repository_id);

// The object's string form and a newline, flushed. False after "could not
// open %s" for a file that cannot be opened.
void etk_export_object_to_stream(CORBA::ORB_ptr orb, CORBA::Object_ptr obj, FILE* stream);
bool etk_export_object_to_file(TesselEnv_ptr env, CORBA::ORB_ptr orb, CORBA::Object_ptr obj,
                               const char* path);
// The object named by the stream's first word (leading white space
// skipped); an empty stream warns "empty object reference" and gives nil.
// The file form warns "object is NIL" for a nil result and "could not open
// %s" for a file that cannot be opened.
CORBA::Object_ptr etk_import_object_from_stream(TesselEnv_ptr env, CORBA::ORB_ptr orb,
                                                FILE* stream);
CORBA::Object_ptr etk_import_object_from_file(TesselEnv_ptr env, CORBA::ORB_ptr orb,
                                              const char* path);

// The initial reference "NameService" as a naming context, not contacted
// yet; throws what the ORB raised (InvalidName when it has none).
CosNaming::NamingContext_ptr etk_get_name_service(CORBA::ORB_ptr orb);
// Binds the object under the null-terminated path of ids (kinds empty):
// each proper prefix gets a naming context (one already bound is reused),
// then the whole path is rebound to the object. Any other exception of the
// naming service is thrown to the caller.
void etk_name_service_bind(CosNaming::NamingContext_ptr ns, CORBA::Object_ptr obj,
                           const char* const* path);
// The object under the path (at least one id), or nil when that raised.
CORBA::Object_ptr etk_name_service_resolve(CosNaming::NamingContext_ptr ns,
                                           const char* const* path);
