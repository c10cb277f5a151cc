#pragma once
// The command dispatcher: finds a page's command by its exact name, decodes its arguments and runs
// it on the event-loop thread (synchronous commands) or as a worker task (asynchronous ones).
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/app.hpp"
#include "core/args.hpp"

namespace tarvik {

enum class CommandKind { Sync, Async };

using CommandFn = std::function<Result<Json>(App&, const platform::BridgeCall&)>;

// Answers a page's call; called exactly once, from any thread (later calls are ignored).
using Answer = std::function<void(Result<Json>)>;

// An asynchronous command whose answer may come after its body returns: the body runs on a worker,
// starts its work and hands `answer` on to whatever finishes it. Commands that wait on the network
// use it, so that a slow service holds no worker while it is awaited.
using DeferredCommandFn = std::function<void(App&, const platform::BridgeCall&, Answer answer)>;

// Where a deferred command's body starts: on a worker, or at once on the thread that receives the
// call (the event loop), before any later call is handled. A command whose arrival the calls after
// it must see starts on arrival and hands its slow work to a worker itself.
enum class DeferredStart { OnWorker, OnArrival };

struct CommandEntry {
  std::string name;
  CommandKind kind = CommandKind::Sync;
  CommandFn run;
  DeferredCommandFn start;  // set for deferred commands instead of `run`
  DeferredStart deferred_start = DeferredStart::OnWorker;
};

class CommandTable {
 public:
  void add(std::string name, CommandKind kind, CommandFn run);
  void add_deferred(std::string name, DeferredCommandFn start, DeferredStart where = DeferredStart::OnWorker);
  const CommandEntry* find(std::string_view name) const;
  size_t size() const { return commands_.size(); }
  std::vector<std::string> names() const;

 private:
  std::map<std::string, CommandEntry, std::less<>> commands_;
};

// Entry point of every bridge call: program commands go to the dispatcher (unknown names answer
// "Command {} not found"; a synchronous command is answered now, on the calling thread, others
// later by their task); built-in operations go through the permission set first.
void handle_bridge_call(App& app, const CommandTable& table, platform::BridgeCall call);

// Shorthand for a command's success without a value.
inline Result<Json> null_answer() { return Json(nullptr); }

}  // namespace tarvik
