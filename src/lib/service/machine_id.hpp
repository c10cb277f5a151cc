#pragma once
// The machine identifier the program hands to the service: an application-specific keyed hash of
// the system's machine id, formatted as a GUID. The raw machine id is never handed out, as
// machine-id(5) asks of applications.
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik::service {

// The GUID derived from a machine id text (32 hexadecimal digits, surrounding white space
// allowed); the empty text when `raw` is not a machine id.
std::string app_specific_machine_id(std::string_view raw);

// The GUID for the machine id in `file`; the empty text when the file cannot be read.
std::string machine_id_from_file(const std::filesystem::path& file = "/etc/machine-id");

}  // namespace tarvik::service
