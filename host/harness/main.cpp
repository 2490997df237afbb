// nimbra_host_harness: the host without a window. Loads a plug-in, takes commands as JSON lines on
// standard input and writes answers, events and notices as JSON lines on standard output. The
// plug-in's own standard output is sent to standard error so it cannot mix with the JSON.
//
// Commands (each an object; "id" is echoed back when given):
//   {"id":1,"method":"APP_init","args":{...},"channel":"nimbra_p2p"}  -> {"id":1,"result":...}
//        | {"id":1,"error":{"code":..,"message":..,"details":..}} | {"id":1,"notImplemented":true}
//   {"id":2,"listen":"nimbra_msg_callback"}   -> {"id":2,"listening":"nimbra_msg_callback"}
//        then {"event":"nimbra_msg_callback","value":...} (or "error":{..} / "done":true) per event
//   {"id":3,"cancel":"nimbra_msg_callback"}   -> {"id":3,"cancelled":"nimbra_msg_callback"}
//   {"id":4,"png":<texture id>,"path":"f.png"} -> {"id":4,"result":{"path":..,"width":..,"height":..}}
//   {"id":5,"waitFrame":<texture id>,"timeoutMs":5000} -> {"id":5,"frame":<id>,"frames":<count>}
//        once a new picture of the texture is announced after the command
//   {"id":6,"waitEvent":"nimbra_msg_callback","match":{"pMsg":"10"},"timeoutMs":20000}
//        -> {"id":6,"matched":"nimbra_msg_callback","value":{..}} for the first later event of a
//        listened channel whose members equal those of "match"; with "seen":true the first of the
//        channel's latest 1000 events that matches, else the first later one
//   {"id":7,"sleep":200}                      -> {"id":7,"slept":200} after 200 ms
//   {"id":8,"quit":true}                      -> ends at once (exit status 0)
// waitFrame, waitEvent, sleep, and a method command with "wait":true (every method command with
// --sequential) hold back the commands after them until they are answered (or time out with
// {"id":..,"error":{"code":"timeout",..}}); other commands run as they come and their answers
// arrive as they arise.
// At the end of input the harness waits for outstanding answers (at most --drain-ms, default
// 10000), then ends. Malformed lines are answered {"error":{"code":"bad_input",...},"line":n}.
// The harness ends with _Exit, leaving the plug-in's threads alone; with --exit it ends through
// exit() instead, so static destructors run as in a host that exits without any clean-up call.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "json_values.h"
#include "nimbra_host/engine.h"
#include "nimbra_host/event_channel.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/queue_dispatcher.h"
#include "png_writer.h"

using namespace nimbra::host;
using nimbra::harness::ToJson;
using nimbra::harness::ToValue;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

class Harness {
 public:
  Harness(FILE* out, QueueUiDispatcher& ui, Engine& engine, std::chrono::milliseconds drain, bool sequential)
      : out_(out), ui_(ui), engine_(engine), drain_(drain), sequential_(sequential) {
    engine_.SetFrameAvailableHandler([this](int64_t id) { OnFrame(id); });
  }

  void Emit(const json& line) {
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
  }

  // Called on the UI thread for each input line, and once with nullopt at the end of input.
  void OnInput(std::optional<std::string> line) {
    if (!line) {
      input_ended_ = true;
      drain_deadline_ = Clock::now() + drain_;
    } else {
      input_.push_back(std::move(*line));
    }
    Pump();
  }

  // Runs until quit or until the input has ended and nothing is outstanding.
  int Run() {
    while (!quit_) {
      ui_.RunFor(std::chrono::milliseconds(5));
      auto now = Clock::now();
      if (hold_.kind != Hold::kNone && hold_.kind != Hold::kAnswer && now >= hold_.deadline) {
        if (hold_.kind == Hold::kSleep)
          Emit({{"id", hold_.id}, {"slept", hold_.sleep_ms}});
        else
          Emit({{"id", hold_.id}, {"error", {{"code", "timeout"}, {"message", "nothing came in time"}}}});
        Release();
      }
      if (input_ended_ && input_.empty() && hold_.kind == Hold::kNone) {
        if (outstanding_ == 0) break;
        if (now >= drain_deadline_) {
          Emit({{"error", {{"code", "timeout"}, {"message", "input ended with answers still outstanding"}}},
                {"outstanding", outstanding_}});
          return 1;
        }
      }
    }
    return 0;
  }

 private:
  // What holds back the next command.
  struct Hold {
    enum Kind { kNone, kAnswer, kSleep, kFrame, kEvent } kind = kNone;
    json id;
    Clock::time_point deadline;
    int64_t sleep_ms = 0;
    int64_t texture = 0;
    std::string channel;
    json match;
  };

  void Release() {
    hold_ = Hold();
    // Let whatever released the hold be written before the next command runs.
    ui_.Post([this] { Pump(); });
  }

  void Pump() {
    while (hold_.kind == Hold::kNone && !quit_ && !input_.empty()) {
      std::string line = std::move(input_.front());
      input_.pop_front();
      ++line_number_;
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      Handle(line);
    }
  }

  void BadInput(const std::string& why) {
    Emit({{"error", {{"code", "bad_input"}, {"message", why}}}, {"line", line_number_}});
  }

  void HoldFor(Hold::Kind kind, const json& id, const json& command) {
    hold_.kind = kind;
    hold_.id = id;
    hold_.deadline = Clock::now() + std::chrono::milliseconds(command.value("timeoutMs", int64_t{5000}));
  }

  void Handle(const std::string& line) {
    json command;
    try {
      command = json::parse(line);
    } catch (const json::exception& e) {
      BadInput(e.what());
      return;
    }
    if (!command.is_object()) {
      BadInput("a command is a JSON object");
      return;
    }
    json id = command.contains("id") ? command["id"] : json();
    try {
      if (command.contains("method")) {
        Call(id, command);
      } else if (command.contains("listen")) {
        Listen(id, command["listen"].get<std::string>(), command.value("args", json()));
      } else if (command.contains("cancel")) {
        std::string name = command["cancel"].get<std::string>();
        auto it = streams_.find(name);
        if (it != streams_.end()) it->second->Cancel();
        Emit({{"id", id}, {"cancelled", name}});
      } else if (command.contains("png")) {
        Png(id, command["png"].get<int64_t>(), command.at("path").get<std::string>());
      } else if (command.contains("waitFrame")) {
        int64_t texture = command["waitFrame"].get<int64_t>();
        HoldFor(Hold::kFrame, id, command);
        hold_.texture = texture;
      } else if (command.contains("waitEvent")) {
        std::string channel = command["waitEvent"].get<std::string>();
        json match = command.value("match", json::object());
        if (!match.is_object()) throw std::invalid_argument("match is a JSON object");
        // "seen":true also takes an event that came before the command (one the caller may not
        // have read yet when it asked).
        if (command.value("seen", false)) {
          if (const json* earlier = FindSeen(channel, match)) {
            Emit({{"id", id}, {"matched", channel}, {"value", *earlier}});
            return;
          }
        }
        HoldFor(Hold::kEvent, id, command);
        hold_.channel = channel;
        hold_.match = std::move(match);
      } else if (command.contains("sleep")) {
        int64_t ms = command["sleep"].get<int64_t>();
        hold_.kind = Hold::kSleep;
        hold_.id = id;
        hold_.sleep_ms = ms;
        hold_.deadline = Clock::now() + std::chrono::milliseconds(ms);
      } else if (command.contains("quit")) {
        quit_ = true;
      } else {
        BadInput("unknown command");
      }
    } catch (const std::exception& e) {
      BadInput(e.what());
    }
  }

  void Call(const json& id, const json& command) {
    std::string method = command["method"].get<std::string>();
    std::string channel = command.value("channel", std::string("nimbra_p2p"));
    EncodableValue args = ToValue(command.value("args", json()));
    bool wait = command.value("wait", sequential_);
    auto answered = [this, wait] {
      --outstanding_;
      if (wait) Release();
    };
    ++outstanding_;
    if (wait) {
      hold_.kind = Hold::kAnswer;
      hold_.id = id;
    }
    MethodChannel(engine_.messenger(), channel)
        .InvokeMethod(method, args,
                      std::make_unique<MethodResultFunctions>(
                          [this, id, answered](const EncodableValue& result) {
                            answered();
                            Emit({{"id", id}, {"result", ToJson(result)}});
                          },
                          [this, id, answered](const std::string& code, const std::string& message,
                                               const EncodableValue& details) {
                            answered();
                            Emit({{"id", id},
                                  {"error", {{"code", code}, {"message", message}, {"details", ToJson(details)}}}});
                          },
                          [this, id, answered] {
                            answered();
                            Emit({{"id", id}, {"notImplemented", true}});
                          }));
  }

  void Listen(const json& id, const std::string& name, const json& args) {
    auto& stream = streams_[name];
    if (!stream) stream = std::make_unique<EventChannel>(engine_.messenger(), name);
    stream->Listen([this, name](const EncodableValue& event) { OnEvent(name, ToJson(event)); },
                   [this, name](const std::string& code, const std::string& message, const EncodableValue& details) {
                     Emit({{"event", name},
                           {"error", {{"code", code}, {"message", message}, {"details", ToJson(details)}}}});
                   },
                   [this, name] { Emit({{"event", name}, {"done", true}}); }, ToValue(args));
    Emit({{"id", id}, {"listening", name}});
  }

  static bool Matches(const json& value, const json& match) {
    for (const auto& [key, wanted] : match.items()) {
      if (!value.is_object() || !value.contains(key) || value[key] != wanted) return false;
    }
    return true;
  }

  const json* FindSeen(const std::string& channel, const json& match) const {
    auto it = seen_.find(channel);
    if (it == seen_.end()) return nullptr;
    for (const json& value : it->second) {
      if (Matches(value, match)) return &value;
    }
    return nullptr;
  }

  void OnEvent(const std::string& channel, const json& value) {
    Emit({{"event", channel}, {"value", value}});
    auto& seen = seen_[channel];
    seen.push_back(value);
    if (seen.size() > kSeenPerChannel) seen.pop_front();
    if (hold_.kind != Hold::kEvent || hold_.channel != channel || !Matches(value, hold_.match)) return;
    Emit({{"id", hold_.id}, {"matched", channel}, {"value", value}});
    Release();
  }

  void Png(const json& id, int64_t texture, const std::string& path) {
    std::string error;
    size_t width = 0, height = 0;
    bool written = false;
    bool copied = engine_.CopyTexture(texture, 0, 0, [&](const uint8_t* rgba, size_t w, size_t h) {
      width = w;
      height = h;
      written = nimbra::harness::WritePng(path, rgba, w, h, &error);
    });
    if (!copied) {
      Emit({{"id", id}, {"error", {{"code", "no_picture"}, {"message", "texture unknown or without a picture"}}}});
    } else if (!written) {
      Emit({{"id", id}, {"error", {{"code", "write_failed"}, {"message", error}}}});
    } else {
      Emit({{"id", id}, {"result", {{"path", path}, {"width", width}, {"height", height}}}});
    }
  }

  void OnFrame(int64_t texture) {
    int64_t count = ++frames_[texture];
    if (hold_.kind == Hold::kFrame && hold_.texture == texture) {
      Emit({{"id", hold_.id}, {"frame", texture}, {"frames", count}});
      Release();
    }
  }

  FILE* out_;
  QueueUiDispatcher& ui_;
  Engine& engine_;
  std::chrono::milliseconds drain_;
  bool sequential_;
  std::deque<std::string> input_;
  int64_t line_number_ = 0;
  bool input_ended_ = false;
  Clock::time_point drain_deadline_;
  Hold hold_;
  bool quit_ = false;
  int outstanding_ = 0;
  std::map<std::string, std::unique_ptr<EventChannel>> streams_;
  // The latest events of each channel, for "seen" waits.
  static constexpr size_t kSeenPerChannel = 1000;
  std::map<std::string, std::deque<json>> seen_;
  std::map<int64_t, int64_t> frames_;
};

int Usage() {
  std::fprintf(stderr,
               "usage: nimbra_host_harness --plugin <library> [--symbol <name>] [--drain-ms <ms>] [--sequential]"
               " [--exit]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin;
  std::string symbol = kPluginRegisterSymbol;
  long drain_ms = 10000;
  bool sequential = false;
  bool statics = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--sequential") {
      sequential = true;
      continue;
    }
    if (arg == "--exit") {
      statics = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    if (arg == "--plugin") {
      plugin = argv[++i];
    } else if (arg == "--symbol") {
      symbol = argv[++i];
    } else if (arg == "--drain-ms") {
      drain_ms = std::strtol(argv[++i], nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (plugin.empty()) return Usage();

  // The JSON goes to the original standard output; everything else written to fd 1 (the
  // plug-in's console lines) goes to standard error.
  int json_fd = dup(STDOUT_FILENO);
  FILE* out = json_fd >= 0 ? fdopen(json_fd, "w") : nullptr;
  if (!out || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::perror("nimbra_host_harness: standard output");
    return 1;
  }

  QueueUiDispatcher ui;
  int status;
  {
    Engine engine(&ui);
    Harness harness(out, ui, engine, std::chrono::milliseconds(drain_ms), sequential);
    PluginLoadResult loaded = engine.LoadPlugin(plugin, symbol);
    // Without the plug-in the host runs on; every call is then answered "not implemented".
    harness.Emit(loaded.ok ? json{{"ready", true}} : json{{"ready", false}, {"error", loaded.error}});

    std::thread reader([&ui, &harness] {
      std::string line;
      while (std::getline(std::cin, line)) ui.Post([&harness, line] { harness.OnInput(line); });
      ui.Post([&harness] { harness.OnInput(std::nullopt); });
    });
    reader.detach();  // may sit in a blocking read when a quit command ends the run
    status = harness.Run();
    std::fflush(out);
    if (statics) std::exit(status);
    // Plug-in threads may still run; end without tearing down what they use.
    std::_Exit(status);
  }
}
