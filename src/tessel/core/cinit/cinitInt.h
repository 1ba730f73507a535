// Internal to the start-up package: the identity record releases the table
// of command-line options with itself.
#pragma once

// Frees every declared command-line option.
void TesselCore_free_cmd_line_options();
