#pragma once
// The shared objects of every subsystem, made together at start-up.
#include "core/shared_state.hpp"

namespace tarvik {

// Makes each subsystem's shared object in a fixed order, so that all exist before the first window
// does and none is made later by whichever thread first asks for it.
void make_subsystem_state(SharedState& state);

}  // namespace tarvik
