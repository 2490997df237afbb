// Feeds arbitrary bytes, decoded as a method call of "nimbra_p2p", to the plug-in's dispatch:
// every call must be answered exactly once, without crashes, leaks of answers or undefined
// behaviour. The device connection library stays uninitialised (no network), and the methods
// that would start camera threads or touch files are left out.
#include <cstdlib>
#include <memory>
#include <string>

#include "nimbra_host/standard_codec.h"
#include "nimbra_p2p_plugin.h"

using nimbra::host::EncodableValue;
using nimbra::host::MethodResult;

namespace {

class CountingResult : public MethodResult {
 public:
  explicit CountingResult(int& answers) : answers_(answers) {}

 protected:
  void SuccessInternal(const EncodableValue&) override { ++answers_; }
  void ErrorInternal(const std::string& code, const std::string&, const EncodableValue&) override {
    if (code != "0") std::abort();  // the dispatch's only error code
    ++answers_;
  }
  void NotImplementedInternal() override { ++answers_; }

 private:
  int& answers_;
};

bool leftOut(const std::string& method) {
  return method == "APP_init" || method == "preparePlay" || method == "startRecord" || method == "ts2Mp4";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NimbraP2pPlugin* const plugin = new NimbraP2pPlugin(nullptr, nullptr);
  auto call = nimbra::host::StandardMethodCodec::DecodeMethodCall(data, size);
  if (!call || leftOut(call->method)) return 0;
  int answers = 0;
  plugin->HandleMethodCall(*call, std::make_unique<CountingResult>(answers));
  if (answers != 1) std::abort();
  return 0;
}
