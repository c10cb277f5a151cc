#pragma once
// What the real platform serves and shows, taken from the application context: the embedded
// front end under the app origin with its security policy, the default window icon, the page API
// and the declared sign-in window.
#include "configuration/app_context.hpp"
#include "platform/platform.hpp"

namespace tarvik {

// The platform's front end for this context; it reads the context's assets, so the context must
// outlive the platform.
platform::FrontEnd front_end_of(const config::AppContext& context);

}  // namespace tarvik
