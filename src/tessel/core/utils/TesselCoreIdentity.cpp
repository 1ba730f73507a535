// The identity record of the tool: setters, getters and the library directory.
#include "tessel/core/utils/TesselCoreIdentity.h"

#include "libs/dd/util/util.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// Holds one process-wide record of texts and function pointers that describe the tool, created by
// whichever getter or setter runs first. Setters copy text into the record, and getters lend
// pointers into it. Two values are derived from the tool name: the rc-file name, computed when the
// name is set, and the library path variable, built at each request. Freeing the record drops
// everything at once, and the next access starts an empty one.
constexpr const char* kDefaultLibraryPath = "/usr/share/tessel";

using Text = std::optional<std::string>;

// An unset text is an empty optional, which differs from a text set to "". Function pointers use
// null for unset.
struct Identity {
  Text tool_name;
  // Has no setter of its own; setting the tool name rewrites it.
  Text rc_file_name;
  Text tool_version;
  Text build_date;
  Text prompt_string;
  Text email;
  Text website;
  Text bug_report_message;
  Text linked_addons;
  Text library_name;
  Text library_version;
  Text library_build_date;
  Text library_email;
  Text library_website;
  Text library_bug_report_message;
  FP_V_F banner_print_fun = nullptr;
  FP_V_E batch_fun = nullptr;
  FP_B_EI interactive_fun = nullptr;
  FP_V_E shell_start_fun = nullptr;
  FP_V_E shell_stop_fun = nullptr;
  // Interns the names of the command-line options.
  UStringMgr_ptr strings = UStringMgr_create();

  Identity() = default;
  // The record owns strings through a raw pointer, so a copy would make two destructors destroy
  // the same manager.
  Identity(const Identity&) = delete;
  Identity& operator=(const Identity&) = delete;
  ~Identity() { UStringMgr_destroy(strings); }
};

// Null until first use and again after TesselCore_free_identity. A record still present at normal
// process exit is destroyed with this pointer.
std::unique_ptr<Identity> the_identity;

Identity& identity() {
  // Getters come through here as well, so even a read creates the record, and a reference taken
  // before a free must not be used after it.
  if (!the_identity) the_identity = std::make_unique<Identity>();
  return *the_identity;
}

const char* get(const Text& t) {
  // The pointer belongs to the stored string. It is good only until that field is set again or the
  // record is freed, so callers who keep the text must copy it.
  return t ? t->c_str() : nullptr;
}

// A null value clears the field, so its getter returns null again, while "" is stored as a real,
// empty text.
void set(Text& t, const char* value) {
  if (value == nullptr)
    t.reset();
  else
    t = value;
}

} // namespace

void TesselCore_set_tool_name(const char* name) {
  Identity& id = identity();
  set(id.tool_name, name);
  // The loop accepts a null name. The casts to unsigned char are needed because the ctype
  // functions are undefined for negative char values other than EOF.
  std::string lower;
  for (const char* c = name; c != nullptr && *c != '\0'; ++c)
    lower += std::isupper(static_cast<unsigned char>(*c))
                 ? static_cast<char>(std::tolower(static_cast<unsigned char>(*c)))
                 : *c;
  // A tool named "MyTool" gets ".mytoolrc". A null or empty name gives ".rc", so after any call to
  // this setter the rc-file getter returns text, not null.
  id.rc_file_name = "." + lower + "rc";
}

void TesselCore_set_tool_version(const char* v) {
  set(identity().tool_version, v);
}
void TesselCore_set_build_date(const char* v) {
  set(identity().build_date, v);
}
void TesselCore_set_prompt_string(const char* v) {
  set(identity().prompt_string, v);
}
void TesselCore_set_email(const char* v) {
  set(identity().email, v);
}
void TesselCore_set_website(const char* v) {
  set(identity().website, v);
}
void TesselCore_set_bug_report_message(const char* v) {
  set(identity().bug_report_message, v);
}
void TesselCore_set_linked_addons(const char* v) {
  set(identity().linked_addons, v);
}
void TesselCore_set_library_name(const char* v) {
  set(identity().library_name, v);
}
void TesselCore_set_library_build_date(const char* v) {
  set(identity().library_build_date, v);
}
void TesselCore_set_library_email(const char* v) {
  set(identity().library_email, v);
}
void TesselCore_set_library_website(const char* v) {
  set(identity().library_website, v);
}
void TesselCore_set_banner_print_fun(FP_V_F f) {
  identity().banner_print_fun = f;
}
void TesselCore_set_batch_fun(FP_V_E f) {
  identity().batch_fun = f;
}
void TesselCore_set_interactive_fun(FP_B_EI f) {
  identity().interactive_fun = f;
}
void TesselCore_set_shell_funs(FP_V_E start, FP_V_E stop) {
  // Both pointers are replaced together, so passing null for one clears it rather than keeping the
  // earlier function.
  identity().shell_start_fun = start;
  identity().shell_stop_fun = stop;
}

const char* TesselCore_get_tool_name() {
  return get(identity().tool_name);
}
const char* TesselCore_get_tool_rc_file_name() {
  return get(identity().rc_file_name);
}
const char* TesselCore_get_tool_version() {
  return get(identity().tool_version);
}
const char* TesselCore_get_build_date() {
  return get(identity().build_date);
}
const char* TesselCore_get_prompt_string() {
  return get(identity().prompt_string);
}
const char* TesselCore_get_email() {
  return get(identity().email);
}
const char* TesselCore_get_website() {
  return get(identity().website);
}
const char* TesselCore_get_bug_report_message() {
  return get(identity().bug_report_message);
}
const char* TesselCore_get_linked_addons() {
  return get(identity().linked_addons);
}
const char* TesselCore_get_library_name() {
  return get(identity().library_name);
}
const char* TesselCore_get_library_version() {
  return get(identity().library_version);
}
const char* TesselCore_get_library_build_date() {
  return get(identity().library_build_date);
}
const char* TesselCore_get_library_email() {
  return get(identity().library_email);
}
const char* TesselCore_get_library_website() {
  return get(identity().library_website);
}
const char* TesselCore_get_library_bug_report_message() {
  return get(identity().library_bug_report_message);
}
FP_V_F TesselCore_get_banner_print_fun() {
  // Null means that no function was set, so callers must test the result before calling it. The
  // same holds for the other function getters.
  return identity().banner_print_fun;
}
FP_V_E TesselCore_get_batch_fun() {
  return identity().batch_fun;
}
FP_B_EI TesselCore_get_interactive_fun() {
  return identity().interactive_fun;
}
FP_V_E TesselCore_get_shell_start_fun() {
  return identity().shell_start_fun;
}
FP_V_E TesselCore_get_shell_stop_fun() {
  return identity().shell_stop_fun;
}

void TesselCore_set_library_version(const char* v) {
  set(identity().library_version, v);
}
void TesselCore_set_library_bug_report_message(const char* v) {
  set(identity().library_bug_report_message, v);
}

void TesselCore_free_identity() {
  // Text pointers handed out earlier by the getters dangle from here on.
  the_identity.reset();
}

char* CInit_TesselObtainLibrary() {
  std::string var;
  // Builds the variable name from the tool name in upper case, so "MyTool" reads
  // MYTOOL_LIBRARY_PATH. Characters other than letters stay as they are, so a name with a dash
  // gives a variable that many shells can't assign directly. With no tool name set, the variable
  // is just _LIBRARY_PATH.
  for (const char* c = TesselCore_get_tool_name(); c != nullptr && *c != '\0'; ++c)
    var += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  var += "_LIBRARY_PATH";
  const char* value = std::getenv(var.c_str());
  // Only a missing variable selects the default; one set to an empty string is still used. The
  // caller owns the returned buffer and frees it.
  return util_tilde_expand(value != nullptr ? value : kDefaultLibraryPath);
}
