// The timed model-language and XML hierarchy dumpers, and the start-up
// that installs them.
#include "caldra/core/time/hrc/dumpers/TimedHrcDumpers.h"

#include "caldra/core/compile/CaldraTheory.h"

#include "tessel/core/hrc/hrc.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"

#include <string>

namespace {

// The name of a time domain; any other value is an internal error.
const char* domain_name(HrcDumper_ptr self, int domain) {
  // Domains are plain integers here: 1 is untimed, 2 discrete, 3 continuous. The default case has
  // no return value, so it relies on the internal error not coming back.
  switch (domain) {
  case 1:
    return "untimed";
  case 2:
    return "discrete";
  case 3:
    return "continuous";
  default:
    ErrorMgr_internal_error(TesselEnv_errors(self->environment), "Unknown time domain %d", domain);
  }
}

} // namespace

// ---- Model language --------------------------------------------------------

void TimedHrcDumperSmv::dump_snippet(int kind, const HrcSnippetInfo& info) {
  // Only the urgent kind is written here. Its begin and end are tested separately, so one call may
  // write the opening, the closing or both; the full text is "URGENT ", the expression, ";" and
  // two newlines.
  if (kind != HDS_CONSTRAINT_URGENT) {
    CaldraHrcDumperSmv::dump_snippet(kind, info);
    return;
  }
  if (info.begins()) {
    write("URGENT ");
    dump_node(info.n1);
  }
  if (info.ends()) {
    write(";");
    hrc_dumper_nl(this);
    hrc_dumper_nl(this);
  }
}

void TimedHrcDumperSmv::dump_var_type(node_ptr type) {
  timed_hrc_dumper_smv_dump_var_type(this, type);
}

void TimedHrcDumperSmv::dump_annotations() {
  // The domain name is looked up for its check alone: a value outside 1 to 3 stops before any
  // annotation is written. Domain 1 adds no line, so an untimed model gets just the extended
  // dumper's annotations.
  const int domain = Caldra_time_domain(environment);
  (void)domain_name(this, domain);
  if (domain == 3) write("@TIME_DOMAIN continuous\n");
  if (domain == 2) write("@TIME_DOMAIN discrete\n");
  caldra_hrc_dumper_smv_dump_annotations(this);
}

// Shared by both dumpers' dump_var_type, so a type reads the same in either format. Nil is tested
// before the node type is read and falls through to the extended dumper.
void timed_hrc_dumper_smv_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  if (type != Nil && node_get_type(type) == CLOCK) {
    self->write("clock");
    return;
  }
  if (type != Nil && node_get_type(type) == NON_CONTINUOUS) {
    // The inner type goes back through the virtual method rather than straight to the extended
    // dumper, so a timed type nested inside is still recognised. The suffix follows it, as in
    // "real noncontinuous".
    self->dump_var_type(car(type));
    self->write(" noncontinuous");
    return;
  }
  caldra_hrc_dumper_smv_dump_var_type(self, type);
}

HrcDumper_ptr TimedHrcDumperSmv_create(TesselEnv_ptr env, FILE* output) {
  return new TimedHrcDumperSmv(env, output);
}

// ---- XML -------------------------------------------------------------------

void TimedHrcDumperXml::dump_snippet(int kind, const HrcSnippetInfo& info) {
  auto close = [&](const char* tag) {
    write(std::string("</") + tag + ">");
    if (use_indentation) hrc_dumper_nl(this);
  };
  switch (kind) {
  case HDS_CONSTRAINT_URGENT:
    if (info.begins()) {
      // A Nil expression has no node to take a line number from, so it is written as lineno 0.
      write(std::string("<Urgent lineno=\"") +
            std::to_string(info.n1 == Nil ? 0 : node_get_lineno(info.n1)) + "\">");
      write("<expr>");
      // The expression is escaped because operators such as < and & would otherwise break the XML.
      dump_escaped_node(info.n1);
      close("expr");
    }
    if (info.ends()) close("Urgent");
    break;
  case HDS_HRC_TOP:
    if (info.begins()) {
      const int domain = Caldra_time_domain(environment);
      std::string tag = std::string("<SmvHRC xmlns=\"") + HRC_XML_NAMESPACE + "\"";
      // The name is fetched even for domain 1, so an unknown domain is caught before the root tag
      // is written. Domain 3 adds time_domain="continuous"; domain 1 adds no attribute.
      const char* name = domain_name(this, domain);
      if (domain != 1) tag += std::string(" time_domain=\"") + name + "\"";
      write(tag + ">");
    }
    if (info.ends()) close("SmvHRC");
    break;
  default:
    CaldraHrcDumperXml::dump_snippet(kind, info);
  }
}

void TimedHrcDumperXml::dump_var_type(node_ptr type) {
  timed_hrc_dumper_smv_dump_var_type(this, type);
}

HrcDumper_ptr TimedHrcDumperXml_create(TesselEnv_ptr env, FILE* output) {
  return new TimedHrcDumperXml(env, output);
}

// ---- Package ---------------------------------------------------------------

void TimedHrcPkg_init(TesselEnv_ptr env) {
  // The factory table is looked up in the environment, not created here, so it must be registered
  // before this runs.
  auto* factories =
      static_cast<HrcDumperFactories_ptr>(TesselEnv_get_value(env, ENV_HRC_DUMPER_FACTORIES));
  HrcDumperFactories_set_factory(factories, TimedHrcDumperSmv_create, HRC_DUMP_FORMAT_SMV);
  HrcDumperFactories_set_factory(factories, TimedHrcDumperXml_create, HRC_DUMP_FORMAT_XML);
}

void TimedHrcPkg_quit(TesselEnv_ptr) {}
