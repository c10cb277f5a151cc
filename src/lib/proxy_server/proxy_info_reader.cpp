/*
 * Turns the body of a proxy-info reply into an upstream proxy, no proxy, or an error. The body is
 * first parsed with a watch for repeated keys, then each known field is checked for its type, and
 * only then is it decided whether the values make an upstream. Wrong types are therefore errors
 * even when has_proxy is false.
 */
#include "proxy_server/proxy_info_reader.hpp"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::proxy {

using Json = nlohmann::json;

namespace {

constexpr const char* kInfoRecord = "struct ProxyInfoResponse";
constexpr const char* kConfigRecord = "struct ProxyConfig";

Error unreadable(const char* record, const std::string& why) { return make_error(std::string(record) + ": " + why); }

// Parses `body`, refusing an object that holds a key twice (the DOM would keep the last silently).
Result<Json> parse_strict(std::string_view body) {
  // One set of keys per object still open, innermost last, so a key counts as repeated only within
  // its own object: a "host" inside "proxy" does not clash with a "host" beside it.
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> repeated;
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == Json::parse_event_t::key && !open_objects.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (!open_objects.back().insert(key).second && !repeated) repeated = key;
    }
    return true;
  };
  Json value = Json::parse(body.begin(), body.end(), watch, /*allow_exceptions=*/false);
  // Checked before the repeated key, so a body that repeats a key and then breaks off is reported
  // as not JSON.
  if (value.is_discarded()) return unreadable(kInfoRecord, "the body is not JSON");
  if (repeated) return unreadable(kInfoRecord, "duplicate field `" + *repeated + "`");
  return value;
}

// The value of `key`, with a missing key and null alike absent.
const Json* field(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  // Points into `object`, so the parsed document must outlive the pointer.
  return &*it;
}

Result<std::optional<std::string>> text_field(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value) return std::optional<std::string>{};
  if (!value->is_string()) return unreadable(kConfigRecord, std::string("`") + key + "` must be a text");
  return std::optional<std::string>{value->get<std::string>()};
}

}  // namespace

std::string proxy_info_url(std::string_view service_base) {
  while (!service_base.empty() && service_base.back() == '/') service_base.remove_suffix(1);
  return std::string(service_base) + std::string(kProxyInfoPath);
}

Result<std::optional<UpstreamProxy>> read_proxy_info(std::string_view body) {
  ASSIGN_OR_RETURN(auto parsed, parse_strict(body));
  const Json& info = parsed;
  if (!info.is_object()) return unreadable(kInfoRecord, "the body is not an object");

  bool has_proxy = false;
  if (const Json* flag = field(info, "has_proxy")) {
    if (!flag->is_boolean()) return unreadable(kInfoRecord, "`has_proxy` must be true or false");
    has_proxy = flag->get<bool>();
  }
  const Json* config = field(info, "proxy");
  if (!config) return std::optional<UpstreamProxy>{};
  if (!config->is_object()) return unreadable(kConfigRecord, "`proxy` must be an object");

  ASSIGN_OR_RETURN(auto host, text_field(*config, "host"));
  std::optional<uint16_t> port;
  if (const Json* number = field(*config, "port")) {
    // The parser stores -1 as signed and 80.0 as floating point, so both are refused here; 65536
    // fails the range check, which keeps the cast below from wrapping.
    if (!number->is_number_unsigned() || number->get<uint64_t>() > 65535)
      return unreadable(kConfigRecord, "`port` must be a whole number from 0 to 65535");
    port = static_cast<uint16_t>(number->get<uint64_t>());
  }
  ASSIGN_OR_RETURN(auto username, text_field(*config, "username"));
  ASSIGN_OR_RETURN(auto password, text_field(*config, "password"));

  // A port of 0 and an empty host count as present here; only missing or null ones give no
  // upstream.
  if (!has_proxy || !host || !port) return std::optional<UpstreamProxy>{};
  return std::optional<UpstreamProxy>{UpstreamProxy{*host, *port, username.value_or(""), password.value_or("")}};
}

}  // namespace tarvik::proxy
