// A scripted stand-in for the media plug-in, loaded through the real host layer by the client's
// tests. It answers "nimbra_p2p" calls (0 unless told otherwise, optionally late or with an
// error), keeps a log of every call with the steady-clock time it arrived and was answered, and
// sends on the two event channels what the test asks for on "fake_p2p_control".
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "nimbra_host/event_channel.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/plugin_registrar.h"

using namespace nimbra::host;

namespace {

// Steady-clock times never go back, so the difference of two is a real duration; a single value is
// no date.
int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Rule {
  EncodableValue value = EncodableValue(int32_t{0});
  std::string error;  // non-empty: answer with this error code
  int delayMs = 0;
  // Handle counts a positive number down and skips a rule at 0: with 2, two calls get the scripted
  // answer (2, 1, 0) and the third gets the default 0 again.
  int remaining = -1;  // answers it applies to; -1 every one
};

struct Logged {
  std::string method;
  EncodableValue args;
  int64_t arrivedNs = 0;
  int64_t answeredNs = 0;
};

// Holds the client's end of one event channel, empty before a listen and after a cancel. The mutex
// stays locked during a send, so reset cannot destroy the EventSink while an event goes through
// it.
class Sink {
 public:
  void set(std::unique_ptr<EventSink> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    // Goes up with each subscription and is not lowered by reset, so listen, cancel, listen gives
    // 2.
    ++listens_;
  }
  void reset() {
    std::lock_guard lock(mutex_);
    sink_.reset();
  }
  bool send(const EncodableValue& event) {
    std::lock_guard lock(mutex_);
    if (!sink_) return false;
    sink_->Success(event);
    return true;
  }
  bool error(const std::string& code, const std::string& message) {
    std::lock_guard lock(mutex_);
    if (!sink_) return false;
    sink_->Error(code, message);
    return true;
  }
  int listens() {
    std::lock_guard lock(mutex_);
    return listens_;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<EventSink> sink_;
  int listens_ = 0;
};

// The handlers keep the bare pointer, so the Sink must outlive their last call. A null return
// accepts the listen or cancel.
std::unique_ptr<StreamHandler> streamOf(Sink* sink) {
  return std::make_unique<StreamHandlerFunctions>(
      [sink](const EncodableValue*, std::unique_ptr<EventSink> events) -> std::unique_ptr<StreamHandlerError> {
        sink->set(std::move(events));
        return nullptr;
      },
      [sink](const EncodableValue*) -> std::unique_ptr<StreamHandlerError> {
        sink->reset();
        return nullptr;
      });
}

std::string textOf(const EncodableValue& map, const char* key) {
  const EncodableValue* v = FindKey(map, key);
  // A missing key and a value of another type both read as an empty string.
  return v && v->Get<std::string>() ? *v->Get<std::string>() : std::string();
}

int64_t intOf(const EncodableValue& map, const char* key, int64_t fallback = 0) {
  const EncodableValue* v = FindKey(map, key);
  return v && v->AsInteger() ? *v->AsInteger() : fallback;
}

class FakePlugin : public Plugin {
 public:
  explicit FakePlugin(PluginRegistrar* registrar)
      : methods_(registrar->messenger(), "nimbra_p2p"),
        control_(registrar->messenger(), "fake_p2p_control"),
        msg_(registrar->messenger(), "nimbra_msg_callback"),
        av_(registrar->messenger(), "nimbra_av_callback") {
    methods_.SetMethodCallHandler(
        [this](const MethodCall& call, std::unique_ptr<MethodResult> result) { Handle(call, std::move(result)); });
    control_.SetMethodCallHandler(
        [this](const MethodCall& call, std::unique_ptr<MethodResult> result) { Control(call, std::move(result)); });
    msg_.SetStreamHandler(streamOf(&msgSink_));
    av_.SetStreamHandler(streamOf(&avSink_));
  }

  ~FakePlugin() override {
    // Late threads use mutex_ and log_, so they must end before the members go; destruction may
    // wait out a delay still running.
    for (auto& t : late_) t.join();
  }

 private:
  void Handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    Rule rule;
    size_t index;
    {
      std::lock_guard lock(mutex_);
      index = log_.size();
      // Logged before it is answered: answeredNs stays 0 until then, which marks a pending call.
      log_.push_back({call.method, call.arguments, nowNs(), 0});
      auto it = rules_.find(call.method);
      if (it != rules_.end() && it->second.remaining != 0) {
        // A copy, so a later script call does not change an answer already under way.
        rule = it->second;
        if (it->second.remaining > 0) --it->second.remaining;
      }
    }
    // The answer lambda is copied into a thread below, which a captured unique_ptr would forbid.
    std::shared_ptr<MethodResult> shared(std::move(result));
    auto answer = [this, shared, rule, index] {
      {
        std::lock_guard lock(mutex_);
        // Stamped before the reply goes out, so the client's reaction to it cannot carry an
        // earlier time. The lock ends before the reply is sent.
        log_[index].answeredNs = nowNs();
      }
      if (!rule.error.empty()) shared->Error(rule.error, "scripted failure");
      else shared->Success(rule.value);
    };
    // Answers before Handle returns. mutex_ must be free here, as answer locks it itself and
    // std::mutex is not recursive.
    if (rule.delayMs <= 0) return answer();
    std::lock_guard lock(mutex_);
    late_.emplace_back([answer, ms = rule.delayMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      answer();
    });
  }

  void Control(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const std::string& m = call.method;
    const EncodableValue& a = call.arguments;
    // Any other channel name, or none, selects the message channel.
    Sink* sink = textOf(a, "channel") == "nimbra_av_callback" ? &avSink_ : &msgSink_;
    if (m == "emit") {
      const EncodableValue* event = FindKey(a, "event");
      // A missing event is sent as a null value; the reply tells whether a listener was there.
      result->Success(EncodableValue(sink->send(event ? *event : EncodableValue())));
    } else if (m == "emitError") {
      result->Success(EncodableValue(sink->error(textOf(a, "code"), textOf(a, "message"))));
    } else if (m == "script") {
      Rule rule;
      if (const EncodableValue* v = FindKey(a, "value")) rule.value = *v;
      rule.error = textOf(a, "error");
      rule.delayMs = static_cast<int>(intOf(a, "delayMs"));
      // Without the key the rule has no limit; an explicit 0 would make it never apply.
      rule.remaining = static_cast<int>(intOf(a, "remaining", -1));
      std::lock_guard lock(mutex_);
      rules_[textOf(a, "method")] = rule;
      result->Success();
    } else if (m == "calls") {
      EncodableList out;
      std::lock_guard lock(mutex_);
      for (const Logged& l : log_)
        out.push_back(EncodableMap{{EncodableValue("method"), EncodableValue(l.method)},
                                   {EncodableValue("args"), l.args},
                                   {EncodableValue("arrivedNs"), EncodableValue(l.arrivedNs)},
                                   {EncodableValue("answeredNs"), EncodableValue(l.answeredNs)}});
      result->Success(EncodableValue(out));
    } else if (m == "reset") {
      // Subscriptions and their listen counts stay, so events still reach the client after a reset
      // between tests.
      std::lock_guard lock(mutex_);
      log_.clear();
      rules_.clear();
      result->Success();
    } else if (m == "listens") {
      result->Success(EncodableValue(int32_t{sink->listens()}));
    } else {
      result->NotImplemented();
    }
  }

  MethodChannel methods_;
  MethodChannel control_;
  EventChannel msg_;
  EventChannel av_;
  Sink msgSink_;
  Sink avSink_;
  std::mutex mutex_;
  std::vector<Logged> log_;
  std::map<std::string, Rule> rules_;
  std::vector<std::thread> late_;
};

}  // namespace

// C linkage keeps the name unmangled and default visibility keeps it exported, so it can be looked
// up by name in the loaded library.
extern "C" __attribute__((visibility("default"))) void NimbraP2pPluginRegisterWithRegistrar(
    NimbraPluginRegistrarRef registrar) {
  PluginRegistrar* r = PluginRegistrarManager::Instance().GetRegistrar(registrar);
  r->AddPlugin(std::make_unique<FakePlugin>(r));
}
