#include "service/service_commands.hpp"

#include "core/gate.hpp"
#include "base/web_url.hpp"
#include "service/games_reply.hpp"
#include "service/login_reply.hpp"
#include "service/service_requests.hpp"

namespace tarvik {
namespace {

// The sign-in body: its keys in alphabetical order, compact UTF-8 JSON.
std::string login_body(const std::string& username, const std::string& password,
                       const std::optional<std::string>& version) {
  Json body = Json::object();  // keys kept in byte order: password, username, version
  body["password"] = password;
  body["username"] = std::string(trim_unicode_whitespace(username));
  if (version && !version->empty()) body["version"] = *version;
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Signs in by e-mail: posts the credentials and answers "success" with the session id,
// "outdated_version" with the download link, or the error text. Stores nothing.
void start_login(App&, const platform::BridgeCall& call, Answer answer) {
  Args args(call);
  auto base_url = args.text("serverBaseUrl");
  auto username = args.text("username");
  auto password = args.text("password");
  auto version = args.opt_text("version");
  if (!args.ok()) return answer(args.error());
  if (auto allowed = ensure_allowed(call.caller, "login", {"login"}); !allowed) return answer(allowed.take_error());

  auto request = service::json_post(base_url, "/api/login", login_body(username, password, version));
  http::start_transfer(request, service::request_limits(), [answer](Result<http::HttpReply> reply) {
    if (!reply) return answer(reply.take_error());
    answer(service::interpret_login_reply(reply->status, reply->text));
  });
}

// The games list for the games panel, asked with the session id as bearer token.
void start_fetch_games(App&, const platform::BridgeCall& call, Answer answer) {
  Args args(call);
  auto base_url = args.text("serverBaseUrl");
  auto token = args.text("token");
  if (!args.ok()) return answer(args.error());
  if (auto allowed = ensure_allowed(call.caller, "fetch_games", {"main"}); !allowed)
    return answer(allowed.take_error());

  auto request = service::signed_in_get(base_url, service::kGamesPath, token);
  http::start_transfer(request, service::request_limits(), [answer](Result<http::HttpReply> reply) {
    if (!reply) return answer(reply.take_error());
    answer(service::interpret_games_reply(reply->status, reply->text));
  });
}

}  // namespace

void register_service_commands(CommandTable& table) {
  table.add_deferred("login", start_login);
  table.add_deferred("fetch_games", start_fetch_games);
  register_session_commands(table);
}

}  // namespace tarvik
