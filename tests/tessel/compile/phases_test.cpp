// The refusals of the pipeline's steps at each stage of a session, with the
// cone of influence off and on, forced and not: the answer and the exact
// text naming the command to run first.
#include "../dd/dd_fixture.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/enc/enc.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Each test gets its session environment from the base fixture; `ask` turns one refusal into a
// pair of its return value and the text it printed, so both can be compared with a table entry.
class PhasesTest : public DdEnvTest {
protected:
  // The answer of a refusal and what it wrote.
  std::pair<int, std::string> ask(const std::function<int(FILE*)>& refusal) {
    char* buf = nullptr;
    std::size_t len = 0;
    // The stream grows a heap buffer and publishes its address and length through `buf` and `len`.
    // They are only dependable after a flush or close, so the `fclose` has to precede the copy
    // into `text`, and the buffer is then the caller's to free.
    FILE* out = open_memstream(&buf, &len);
    const int r = refusal(out);
    std::fclose(out);
    std::string text(buf, len);
    std::free(buf);
    // The refusal runs a second time here with a null stream, so a callable passed to `ask` must
    // accept null and must not change the session.
    EXPECT_EQ(r, refusal(nullptr)) << "the answer does not depend on the stream";
    return {r, text};
  }
};

const std::string READ = "A model must be read before. Use the \"read_model\" command.\n";
const std::string FLATTEN =
    "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n";
const std::string ENCODE =
    "The variables must be built before. Use the \"encode_variables\" command.\n";
const std::string FLAT =
    "The flat model must be built before (Use the command \"build_flat_model\")\n";
const std::string BOOL = "The boolean model must be built before.\n(Use the command "
                         "\"build_boolean_model\")\n";
// Expected only with the cone of influence on and the request forced; the other refusals at the
// encoded stage expect `BOOL`.
const std::string BOOL_COI = "The boolean model must be built before.\n(Use the command "
                             "\"build_boolean_model -f\" as Cone Of Influence is enabled.)\n";
const std::string MODEL = "A model must be built before. Use the \"build_model\" command.\n";
const std::string DELAYED = "Model construction was delayed due to the use of Cone Of "
                            "Influence.\nUse the command \"build_model -f\" to force the model "
                            "construction.\n";
const std::string LAYER = "The \"encode_variable\" must be called without the \"-n\" option to "
                          "construct the BDD variables.\n";

TEST_F(PhasesTest, RefusalsNameTheMissingStep) {
  // The order matters: the test reaches a stage by adding one to the previous one and compares
  // stages with `<`.
  enum Stage { NONE, READ_DONE, FLATTENED, ENCODED };
  struct Case {
    Stage stage;
    bool coi;
    bool forced;
    std::string flattening, encoding, flat, boolean, model, layer; // "" means 0
  };
  // Rows must stay sorted by stage, because the session only moves forward. With the cone on and
  // no forcing, the flat model check passes even before a model is read, whereas the boolean and
  // model checks pass only once variables are encoded. The layer check refuses in every row.
  const Case cases[] = {
      {NONE, false, false, READ, READ, READ, READ, READ, READ},
      {NONE, true, false, READ, READ, "", READ, READ, READ},
      {READ_DONE, false, false, FLATTEN, FLATTEN, FLATTEN, FLATTEN, FLATTEN, FLATTEN},
      {FLATTENED, false, false, "", ENCODE, FLAT, ENCODE, ENCODE, ENCODE},
      {FLATTENED, true, false, "", ENCODE, "", ENCODE, ENCODE, ENCODE},
      {FLATTENED, true, true, "", ENCODE, FLAT, ENCODE, ENCODE, ENCODE},
      {ENCODED, false, false, "", "", FLAT, BOOL, MODEL, LAYER},
      {ENCODED, true, false, "", "", "", "", "", LAYER},
      {ENCODED, true, true, "", "", FLAT, BOOL_COI, DELAYED, LAYER},
      {ENCODED, false, true, "", "", FLAT, BOOL, MODEL, LAYER},
  };
  Stage reached = NONE;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stage) + (c.coi ? " coi" : "") + (c.forced ? " forced" : ""));
    // Marks every stage between the last row's and this one's, so a row may skip stages; rows
    // sharing a stage mark nothing new.
    while (reached < c.stage) {
      reached = static_cast<Stage>(reached + 1);
      if (reached == READ_DONE) cmp_struct_set_read_model(Compile_phases(env));
      if (reached == FLATTENED) cmp_struct_set_flatten_hrc(Compile_phases(env));
      if (reached == ENCODED) cmp_struct_set_encode_variables(Compile_phases(env));
    }
    // Set on every row, since the environment is shared and the previous row's value would
    // otherwise persist.
    OptsHandler_set_bool_option_value(opts, "cone_of_influence", c.coi);
    const std::pair<std::string, std::function<int(FILE*)>> refusals[] = {
        {c.flattening, [&](FILE* o) { return Compile_check_if_flattening_was_built(env, o); }},
        {c.encoding, [&](FILE* o) { return Compile_check_if_encoding_was_built(env, o); }},
        {c.flat, [&](FILE* o) { return Compile_check_if_flat_model_was_built(env, o, c.forced); }},
        {c.boolean,
         [&](FILE* o) { return Compile_check_if_bool_model_was_built(env, o, c.forced); }},
        {c.model, [&](FILE* o) { return Compile_check_if_model_was_built(env, o, c.forced); }},
        {c.layer, [&](FILE* o) { return Compile_check_if_model_layer_is_in_bddenc(env, o); }},
    };
    // Identifies the failing check in the trace, from 0 for flattening to 5 for the layer,
    // matching the order of `refusals`.
    int column = 0;
    for (const auto& [expected, refusal] : refusals) {
      SCOPED_TRACE(column++);
      auto [answer, text] = ask(refusal);
      // An empty expectation demands both answer 0 and, through the next comparison, no output at
      // all.
      EXPECT_EQ(expected.empty() ? 0 : 1, answer);
      EXPECT_EQ(expected, text);
    }
  }
  // Once built, each step proceeds whatever the options.
  cmp_struct_set_build_flat_model(Compile_phases(env));
  cmp_struct_set_build_bool_model(Compile_phases(env));
  cmp_struct_set_build_model(Compile_phases(env));
  // The last row left the cone off, and with forcing that combination was refused by these three
  // checks, so the zeros come from the marks just set.
  EXPECT_EQ(0, Compile_check_if_flat_model_was_built(env, nullptr, true));
  EXPECT_EQ(0, Compile_check_if_bool_model_was_built(env, nullptr, true));
  EXPECT_EQ(0, Compile_check_if_model_was_built(env, nullptr, true));
}

} // namespace
