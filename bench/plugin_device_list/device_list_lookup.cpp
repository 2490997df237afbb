// Each frame and message from the device connection library finds its camera's media object by
// id before anything else, on the library's receive thread and under the list's lock. An account
// whose every camera was connected has a media object per camera; the lookup of the last one
// added (the worst place in list order) is measured in lists of 1 to 30,000.
#include <benchmark/benchmark.h>

#include <string>

#include "device_list.h"

namespace {

void BM_LookUpAmong(benchmark::State& state) {
  nimbra::DeviceList list;
  const auto n = static_cast<int>(state.range(0));
  std::string last;
  for (int i = 0; i < n; ++i) {
    last = "NMBA" + std::to_string(100000 + i);
    list.getOrCreate(last);
  }
  for (auto _ : state) benchmark::DoNotOptimize(list.getOrCreate(last));
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_LookUpAmong)->Arg(1)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK_MAIN();
