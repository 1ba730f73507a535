// The property commands (show_property, add_property, check_property, convert_property_to_invar):
// registration and removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void PropPkg_init_cmd(TesselEnv_ptr env);
void PropPkg_quit_cmd(TesselEnv_ptr env);
