// Start and stop of the network package: the options of the monitor server.
#include "wardex/core/network/network.h"

#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <omniORB4/CORBA.h>

#include <cstdlib>
#include <string>

namespace {

// One row of the table that Network_init and Network_quit both walk, so an option added as a row
// is registered and unregistered with no further code.
struct NetworkOption {
  const char* name;
  const char* default_value;
  // Used only in the message for a failed registration.
  const char* purpose;
};

constexpr NetworkOption kOptions[] = {
    {NETWORK_NAMESERVICE_OPT, "", "CORBA naming service"},
    {NETWORK_ADDRESS_OPT, "127.0.0.1", "the monitor server's address"},
    {NETWORK_TOKEN_OPT, "", "the monitor server's JSON-RPC token"},
};

} // namespace

void Network_init(TesselEnv_ptr env) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  for (const NetworkOption& o : kOptions) {
    if (OptsHandler_register_generic_option(opts, o.name, o.default_value, true)) {
      // Compares the text, as == on two char pointers would compare addresses; only the token's
      // row matches, and it is marked secret once registered.
      if (std::string(o.name) == NETWORK_TOKEN_OPT) OptsHandler_set_option_secret(opts, o.name);
      continue;
    }
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Failed registering generic option '%s' for %s.\n", o.name, o.purpose);
    // The first failure ends the process, so no caller goes on with only some of the options
    // registered.
    std::exit(-1);
  }
}

void Network_quit(TesselEnv_ptr env) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  for (const NetworkOption& o : kOptions)
    OptsHandler_unregister_option(opts, o.name);
}

const char* Network_orb_version() {
  return omniORB::versionString();
}
