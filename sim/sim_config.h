/* The simulator's configuration for hosts that call no control: the
 * cameras and mode it starts with, read from its defaults, a file beside the
 * library and the environment (the format is described in corsim.h). */
#ifndef FENNICK_SIM_CONFIG_H
#define FENNICK_SIM_CONFIG_H

#include <string>

#include "sim_state.h"

/* Gives a state that is being created, which nobody else can see yet, the
 * startup configuration. */
void SimApplyStartupConfig(tSimState &tState);

/* The folder of the simulator library's own file, ending in its separator;
 * "" when the system cannot tell.  One implementation per system
 * (sim/posix/, sim/win32/). */
std::string SimModuleDir();

#endif /* FENNICK_SIM_CONFIG_H */
