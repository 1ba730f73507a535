// A client of the Wardex monitor service over CORBA: it finds the service
// Wardex/Monitor/<instance> in the naming service, sends the scripted
// observations of the bounded buffer (examples/service/buffer.smv) to both
// monitors, the properties named by a string in the `any` index, and
// prints every verdict, as client.py does over JSON-RPC.
//
//   service_corba_client -ORBInitRef NameService=corbaloc::127.0.0.1:PORT/NameService Buffer
#include "Monitor.hh"

#include <omniORB4/Naming.hh>

#include <cstdio>

namespace {

const char* verdict_name(Monitor::Verdict v) {
  switch (v) {
  case Monitor::RV_True:
    return "true";
  case Monitor::RV_False:
    return "false";
  case Monitor::RV_Unknown:
    return "unknown";
  default:
    return "error";
  }
}

const char* const kProperties[] = {"no_overflow", "alarm_when_high"};

// What the running buffer shows, step by step; a null state resets both
// monitors (first, so that the script can run again against the same
// server).
struct Step {
  const char* what;
  const char* state;
};
const Step kSteps[] = {
    {"RESET", nullptr},
    {"the buffer starts empty", "level = 0 & !alarm"},
    {"one item put", "level = 1 & !alarm"},
    {"two items", "level = 2 & !alarm"},
    {"three items, the alarm goes on", "level = 3 & alarm"},
    {"four items, the alarm goes off: alarm_when_high is violated", "level = 4 & !alarm"},
    {"five items: no_overflow is violated", "level = 5 & alarm"},
    {"RESET", nullptr},
    {"the system restarted empty", "level = 0 & !alarm"},
    {"three items in one step: impossible in the model", "level = 3 & alarm"},
};

} // namespace

int main(int argc, char** argv) {
  try {
    CORBA::ORB_var orb = CORBA::ORB_init(argc, argv, "omniORB4");
    if (argc != 2) {
      std::fprintf(stderr, "usage: service_corba_client [-ORBInitRef NameService=...] instance\n");
      return 1;
    }
    CORBA::Object_var obj = orb->resolve_initial_references("NameService");
    CosNaming::NamingContext_var names = CosNaming::NamingContext::_narrow(obj);
    CosNaming::Name name;
    name.length(3);
    const char* ids[] = {"Wardex", "Monitor", argv[1]};
    for (CORBA::ULong i = 0; i < 3; ++i) {
      name[i].id = CORBA::string_dup(ids[i]);
      name[i].kind = CORBA::string_dup("");
    }
    CORBA::Object_var target = names->resolve(name);
    Monitor::MonitorService_var service = Monitor::MonitorService::_narrow(target);
    int step = 0;
    for (const Step& s : kSteps) {
      if (s.state == nullptr) {
        std::printf("reset both monitors\n");
        for (const char* p : kProperties) {
          CORBA::Any index;
          index <<= p;
          service->reset(index, true);
        }
        continue;
      }
      std::printf("step %d (%s): %s\n ", ++step, s.what, s.state);
      for (const char* p : kProperties) {
        CORBA::Any index;
        index <<= p;
        std::printf(" %s %s%s", p, verdict_name(service->heartbeat(index, s.state)),
                    p == kProperties[0] ? "," : "\n");
      }
    }
    orb->destroy();
  } catch (const CORBA::Exception& e) {
    std::fprintf(stderr, "service_corba_client: %s\n", e._rep_id());
    return 2;
  }
  return 0;
}
