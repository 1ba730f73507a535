// Clustering settings from the options registry.
#include "tessel/core/trans/bdd/ClusterOptions.h"

#include "tessel/core/opt/opt.h"

#include <cstdlib>

namespace {

// The weights have no registered options: a user may create one with `set`,
// and its text is read as the C library reads an integer.
int weight(OptsHandler_ptr opts, const char* name, int fallback) {
  // The fallback applies only when the option is not registered at all. A registered option whose
  // text is no number gives 0 through atoi, so "abc" yields 0 and "12x" yields 12.
  if (!OptsHandler_is_option_registered(opts, name)) return fallback;
  char* text = OptsHandler_get_string_representation_option_value(opts, name);
  const int value = std::atoi(text);
  // The text is a heap copy owned here, and it can go once the number has been read out of it.
  std::free(text);
  return value;
}

const char* enabled(bool on) {
  return on ? "enabled" : "disabled";
}

} // namespace

ClusterOptions_ptr ClusterOptions_create(OptsHandler_ptr opts) {
  // The fields are a snapshot: an option changed later does not reach this object. The caller
  // releases it with ClusterOptions_destroy.
  auto* self = new ClusterOptions;
  self->threshold = get_conj_part_threshold(opts);
  self->affinity = opt_affinity(opts);
  self->preorder = opt_iwls95_preorder(opts);
  self->append = opt_append_clusters(opts);
  self->cluster_size = get_image_cluster_size(opts);
  // These fallbacks repeat the default member values of the struct, so a change to one belongs in
  // the other too.
  self->w1 = weight(opts, "image_W1", 6);
  self->w2 = weight(opts, "image_W2", 1);
  self->w3 = weight(opts, "image_W3", 1);
  self->w4 = weight(opts, "image_W4", 2);
  return self;
}

void ClusterOptions_destroy(ClusterOptions_ptr self) {
  delete self;
}

// This limit and the one from ClusterOptions_get_cluster_size are independent settings, read from
// two different options.
int ClusterOptions_get_threshold(const ClusterOptions* self) {
  return self->threshold;
}
bool ClusterOptions_is_affinity(const ClusterOptions* self) {
  return self->affinity;
}
bool ClusterOptions_is_iwls95_preorder(const ClusterOptions* self) {
  return self->preorder;
}
bool ClusterOptions_clusters_appended(const ClusterOptions* self) {
  return self->append;
}
int ClusterOptions_get_cluster_size(const ClusterOptions* self) {
  return self->cluster_size;
}
int ClusterOptions_get_w1(const ClusterOptions* self) {
  return self->w1;
}
int ClusterOptions_get_w2(const ClusterOptions* self) {
  return self->w2;
}
int ClusterOptions_get_w3(const ClusterOptions* self) {
  return self->w3;
}
int ClusterOptions_get_w4(const ClusterOptions* self) {
  return self->w4;
}

void ClusterOptions_print(const ClusterOptions* self, FILE* file) {
  std::fprintf(file, "Printing cluster options:\n");
  // The number shown is the cluster_size field; the threshold field is not printed.
  std::fprintf(file, "   Threshold Value of Bdd Size For Creating Clusters = %d\n",
               self->cluster_size);
  std::fprintf(file, "   Affinity = %s\n", enabled(self->affinity));
  std::fprintf(file, "   Preorder = %s\n", enabled(self->preorder));
  // The wider field pads one more space: a weight of 6 prints as "W1 =  6", while a weight of 1
  // below prints as "W2 = 1".
  std::fprintf(file, "   W1 =%3d\n", self->w1);
  std::fprintf(file, "   W2 =%2d\n", self->w2);
  std::fprintf(file, "   W3 =%2d\n", self->w3);
  std::fprintf(file, "   W4 =%2d\n", self->w4);
  std::fprintf(file, "Use \"set image_cluster_size value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_verbosity value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_W? value\" to set these to the desired values.\n");
}
