#pragma once
// The name of the message in which the web processes' module tells a webview which process holds
// its page (the process ID as a 32-bit integer). Shared by the module and the program.
#define TARVIK_WEB_PROCESS_REPORT "tarvik-web-process"
