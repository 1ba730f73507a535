// Fuzz target of the variable-limit list reader: the input bytes are a list
// file. Every input gives pairs (variable . limit) and 0, or one of the
// reader's two messages and 1; an error never escapes the reader.
#include "fuzz_support.h"

#include "caldra/core/hrc/acceleration/counter_acceleration.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  const std::string path = fuzz::write_file("list.txt", data, size);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* kept = StreamMgr_reset_error_stream(streams);
  FILE* errors = std::tmpfile();
  StreamMgr_set_error_stream(streams, errors);
  Set_t pairs = nullptr;
  int result = -1;
  const int unwound =
      fuzz::guarded([&] { result = read_variable_list_file(env, path.c_str(), &pairs); });
  StreamMgr_reset_error_stream(streams);
  StreamMgr_set_error_stream(streams, kept);
  std::string said;
  std::rewind(errors);
  for (int c; (c = std::fgetc(errors)) != EOF;)
    said += static_cast<char>(c);
  std::fclose(errors);
  if (unwound != 0) std::abort();
  if (result == 0) {
    for (Set_Iterator_t i = Set_GetFirstIter(pairs); !Set_IsEndIter(i); i = Set_GetNextIter(i))
      if (car(Set_GetMember(pairs, i)) == Nil || cdr(Set_GetMember(pairs, i)) == Nil) std::abort();
  } else if (result != 1 ||
             (said.find("Parsing error: expected a well formed expression.\n") ==
                  std::string::npos &&
              said.find("Error while parsing your list, please check your syntax!\n") ==
                  std::string::npos)) {
    std::abort();
  }
  Set_ReleaseSet(pairs);
  fuzz::reset();
  return 0;
}
