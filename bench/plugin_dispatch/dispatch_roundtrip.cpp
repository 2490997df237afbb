// Round trip of one method call through the host: invoked on the UI side, handled on the
// platform thread, answered back on the UI side. The anchor is a handler that answers at once;
// the other cases go through the plug-in's dispatch (argument reading and the device connection
// library's answer; the library is not initialised, so nothing reaches a network).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <memory>

#include "nimbra_host/engine.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/plugin_registrar.h"
#include "nimbra_host/queue_dispatcher.h"
#include "nimbra_p2p_plugin_c_api.h"

using namespace nimbra::host;

namespace {

constexpr const char* kEmptyChannel = "bench_empty";

// A plug-in whose only handler answers success with no value.
class EmptyPlugin : public Plugin {
 public:
  explicit EmptyPlugin(BinaryMessenger* messenger) : channel_(messenger, kEmptyChannel) {
    channel_.SetMethodCallHandler(
        [](const MethodCall&, std::unique_ptr<MethodResult> result) { result->Success(EncodableValue(int32_t{0})); });
  }

 private:
  MethodChannel channel_;
};

void RegisterEmpty(NimbraPluginRegistrarRef ref) {
  PluginRegistrar* registrar = PluginRegistrarManager::Instance().GetRegistrar(ref);
  registrar->AddPlugin(std::make_unique<EmptyPlugin>(registrar->messenger()));
}

struct Host {
  QueueUiDispatcher ui;
  Engine engine{&ui};
  Host() {
    unsetenv("DISPLAY");  // no GL needed
    unsetenv("WAYLAND_DISPLAY");
    // The plug-in's start-up lines go to standard error: standard output carries the results.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    engine.RegisterPlugin(NimbraP2pPluginRegisterWithRegistrar);
    engine.RegisterPlugin(RegisterEmpty);
    engine.FlushPlatformThread();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
};

Host& host() {
  static Host* h = new Host;
  return *h;
}

void RoundTrips(benchmark::State& state, const char* channel, const char* method, const EncodableValue& args) {
  Host& h = host();
  MethodChannel caller(h.engine.messenger(), channel);
  for (auto _ : state) {
    bool answered = false;
    caller.InvokeMethod(method, args,
                        std::make_unique<MethodResultFunctions>([&](const EncodableValue&) { answered = true; },
                                                                [&](const std::string&, const std::string&,
                                                                    const EncodableValue&) { answered = true; },
                                                                [&] { answered = true; }));
    if (!h.ui.RunUntil([&] { return answered; }, std::chrono::seconds(5))) {
      state.SkipWithError("no answer");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

const EncodableValue kArgs = EncodableMap{{"deviceId", "CAM-BENCH-1"}, {"msgType", int32_t{518}}};

void BM_EmptyHandler(benchmark::State& state) { RoundTrips(state, kEmptyChannel, "sendEmptyCommand", kArgs); }
// Reads two arguments and asks the library (which answers that it is not initialised).
void BM_DispatchSendEmptyCommand(benchmark::State& state) {
  RoundTrips(state, "nimbra_p2p", "sendEmptyCommand", kArgs);
}
// A name that matches none: the whole table is compared.
void BM_DispatchUnknownName(benchmark::State& state) { RoundTrips(state, "nimbra_p2p", "nmbTest", kArgs); }

BENCHMARK(BM_EmptyHandler)->UseRealTime();
BENCHMARK(BM_DispatchSendEmptyCommand)->UseRealTime();
BENCHMARK(BM_DispatchUnknownName)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  host();  // registered before any result is printed
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
