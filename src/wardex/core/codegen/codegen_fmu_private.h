// The model-description writing that both co-simulation units share: a
// libxml2 text writer whose first failing call is reported with its step's
// message, and the enumeration items of the verdict and constants types.
#pragma once

#include "wardex/core/codegen/codegen_fmu.h"

#include <libxml/xmlwriter.h>

#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

// The writer's calls; the first failure is reported with the message of its
// step and makes every later call a no-op.
class FmuXmlOut {
public:
  FmuXmlOut(const char* path, FILE* err) : err_(err) {
    writer_ = xmlNewTextWriterFilename(path, 0);
    if (writer_ == nullptr) fail("Error creating the xml writer\n");
  }
  ~FmuXmlOut() {
    if (writer_ != nullptr) xmlFreeTextWriter(writer_);
  }
  FmuXmlOut(const FmuXmlOut&) = delete;
  FmuXmlOut& operator=(const FmuXmlOut&) = delete;

  void indent() {
    if (ok_ && xmlTextWriterSetIndent(writer_, 1) < 0) fail("Error at xmlTextWriterSetIndent\n");
  }
  void start_document() {
    if (ok_ && xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", nullptr) < 0)
      fail("Error at xmlTextWriterStartDocument\n");
  }
  void end_document() {
    if (ok_ && xmlTextWriterEndDocument(writer_) < 0) fail("Error at xmlTextWriterEndDocument\n");
  }
  void start(const char* name) {
    if (ok_ && xmlTextWriterStartElement(writer_, BAD_CAST name) < 0)
      fail("Error at xmlTextWriterStartElement\n");
  }
  void end() {
    if (ok_ && xmlTextWriterEndElement(writer_) < 0) fail("Error at xmlTextWriterEndElement\n");
  }
  void attr(const char* name, const std::string& value) {
    if (ok_ && xmlTextWriterWriteAttribute(writer_, BAD_CAST name, BAD_CAST value.c_str()) < 0)
      fail("Error at xmlTextWriterWriteAttribute\n");
  }
  void attr(const char* name, long value) { attr(name, std::to_string(value)); }
  // An empty element with its attributes.
  void element(const char* name, std::initializer_list<std::pair<const char*, std::string>> attrs) {
    start(name);
    for (const auto& [key, value] : attrs)
      attr(key, value);
    end();
  }
  // 0, or 1 after "Error write FMU XML descriptions.".
  int result() {
    if (ok_) return 0;
    std::fputs("Error write FMU XML descriptions.\n", err_);
    return 1;
  }

private:
  void fail(const char* message) {
    std::fputs(message, err_);
    ok_ = false;
  }

  xmlTextWriterPtr writer_ = nullptr;
  FILE* err_;
  bool ok_ = true;
};

// The Item elements of the verdict type and, when there are constants, of
// the enumeration type, each inside its own element opened by open_type.
template <typename OpenType>
void fmu_write_enumeration_items(FmuXmlOut& xml, const FmuConstants& constants,
                                 OpenType open_type) {
  int closes = open_type(FMU_VERDICT_TYPE_NAME);
  static const char* const verdicts[] = {"unknown", "true", "false", "out-of-model"};
  for (int v = 0; v < 4; ++v)
    xml.element("Item", {{"name", verdicts[v]}, {"value", std::to_string(v)}});
  while (closes-- > 0)
    xml.end();
  if (constants.by_value.empty()) return;
  closes = open_type(FMU_ENUMERATION_TYPE_NAME);
  for (size_t v = 0; v < constants.by_value.size(); ++v) {
    const auto& name = constants.by_value[v];
    xml.element("Item", {{"name", name ? *name : std::to_string(v)}, {"value", std::to_string(v)}});
  }
  while (closes-- > 0)
    xml.end();
}

// One Makefile target: make <platform> builds binaries/<platform>/<id>.<ext>
// with the compiler line and zips the unit's directory into ../<id>.fmu.
struct FmuMakeTarget {
  const char* platform;
  const char* compiler;
  const char* extension;
};
// The Makefile with its targets; the FMI headers are found through the make
// variable headers_variable.
void fmu_write_makefile_targets(FILE* out, std::span<const FmuMakeTarget> targets,
                                const char* headers_variable, const std::string& identifier);

// ---- The C text of all.c that both units share --------------------------------

// How one FMI version spells the parts of all.c that the units share.
struct FmiVersion {
  int number;           // FMI_VERSION
  const char* prefix;   // of the functions and types: "fmi2", "fmi3"
  const char* instance; // the instance type: "fmi2Component", "fmi3Instance"
  const char* state;    // the saved state's name: "FMUstate", "FMUState"
  // The instance record's fields after those both versions have.
  const char* record_fields;
  // Memory through the importer's callbacks when it gives them (FMI 2.0),
  // else through the C library.
  bool importer_memory;
  // The signature of the step function and the lines after the monitor's
  // step (FMI 3.0: the clock advanced).
  const char* do_step_signature;
  const char* after_step;
};
extern const FmiVersion FMI2_VERSION;
extern const FmiVersion FMI3_VERSION;

// The text with the version's spellings put in: `$F` the prefix, `$I` the
// instance type, `$S` the saved state's name.
void fmu_write_versioned(FILE* out, const FmiVersion& version, const char* text);
// The head of all.c (version, headers, the monitor, its UUID) and the
// instance record.
void fmu_write_all_c_head(FILE* out, const FmiVersion& version, const std::string& uuid);
// <prefix>Reset: the monitor back to its initial location.
void fmu_write_reset(FILE* out, const FmiVersion& version);
// <prefix>Get<state>, Set<state> and Free<state>: the saved state is the
// monitor's location.
void fmu_write_state_functions(FILE* out, const FmiVersion& version);
// <prefix>DoStep: one step of the monitor on the inputs set, the verdict
// kept for the output.
void fmu_write_do_step(FILE* out, const FmiVersion& version);
