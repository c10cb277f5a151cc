/*
 * Stores commands by name and routes each bridge call to its handler. Built-in calls leave first;
 * the others are looked up and run in place or on a worker, depending on their entry. Exceptions
 * from a command body become error answers, and a deferred command's answer goes through a
 * once-only wrapper.
 */
#include "core/dispatcher.hpp"

#include <atomic>
#include <exception>
#include <memory>

#include "core/builtin_operations.hpp"

namespace tarvik {

void CommandTable::add(std::string name, CommandKind kind, CommandFn run) {
  std::string key = name;
  // A name that is registered again replaces the earlier entry. The key is a separate copy because
  // the name itself is moved into the entry.
  commands_.insert_or_assign(std::move(key), CommandEntry{std::move(name), kind, std::move(run)});
}

void CommandTable::add_deferred(std::string name, DeferredCommandFn start, DeferredStart where) {
  std::string key = name;
  CommandEntry entry{std::move(name), CommandKind::Async, nullptr, std::move(start), where};
  commands_.insert_or_assign(std::move(key), std::move(entry));
}

const CommandEntry* CommandTable::find(std::string_view name) const {
  // The map's transparent comparison looks the view up without building a string. The pointer
  // returned stays valid as the table grows, since map nodes do not move.
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : commands_) out.push_back(name);
  return out;
}

namespace {

// Runs a command and turns an escaping exception into an error answer, so that no failure crosses
// the command boundary in any other way than as an error text.
Result<Json> run_command(App& app, const CommandEntry& entry, const platform::BridgeCall& call) {
  try {
    return entry.run(app, call);
  } catch (const std::exception& e) {
    return make_error(e.what());
  } catch (...) {
    return make_error("command " + entry.name + " failed");
  }
}

// Starts a deferred command; its answer, or the failure that escaped its body, reaches the page once.
void start_deferred_command(App& app, const CommandEntry& entry, const platform::BridgeCall& call) {
  // Shared by all copies of the answer, so the first one to set it responds and the rest do
  // nothing. This matters when a body hands its answer on and then throws.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  Answer answer = [answered, respond = call.respond](Result<Json> result) {
    if (!answered->exchange(true)) respond(std::move(result));
  };
  try {
    // The body receives a copy, which leaves this answer usable in the handlers below.
    entry.start(app, call, answer);
  } catch (const std::exception& e) {
    answer(make_error(e.what()));
  } catch (...) {
    answer(make_error("command " + entry.name + " failed"));
  }
}

}  // namespace

void handle_bridge_call(App& app, const CommandTable& table, platform::BridgeCall call) {
  if (call.kind == platform::BridgeCall::Kind::Builtin) {
    run_builtin_operation(app, std::move(call));
    return;
  }
  const CommandEntry* entry = table.find(call.name);
  if (!entry) {
    call.respond(make_error("Command " + call.name + " not found"));
    return;
  }
  // Must come before the kind is looked at: a deferred entry is marked Async but has an empty
  // `run`.
  if (entry->start) {
    if (entry->deferred_start == DeferredStart::OnArrival) {
      start_deferred_command(app, *entry, call);
      return;
    }
    // The task keeps a pointer into the table and a reference to the app, so both must outlive it.
    app.workers.spawn([&app, entry, call = std::move(call)]() { start_deferred_command(app, *entry, call); });
    return;
  }
  if (entry->kind == CommandKind::Sync) {
    auto answer = run_command(app, *entry, call);
    call.respond(std::move(answer));
    return;
  }
  app.workers.spawn([&app, entry, call = std::move(call)]() {
    auto answer = run_command(app, *entry, call);
    call.respond(std::move(answer));
  });
}

}  // namespace tarvik
