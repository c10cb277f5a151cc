#pragma once
// The program's whole command table: every subsystem adds its commands here.
#include "core/dispatcher.hpp"
#include "program/program_services.hpp"

namespace tarvik {

CommandTable build_command_table(ProgramServices& services);

}  // namespace tarvik
