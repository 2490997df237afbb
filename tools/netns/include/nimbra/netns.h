// Network namespaces from C++ tests (label net): build a topology with tools/netns/topology.sh,
// then run code as one of its hosts. A thread that enters a namespace opens its sockets there;
// the sockets stay in that namespace after the thread leaves it.
#pragma once

#include <string>
#include <thread>
#include <utility>

namespace nimbra::netns {

// Runs `script` in bash with topology.sh sourced (from NIMBRA_TOPOLOGY), e.g.
//   "topo_impaired_pair a b r; topo_impair r $TOPO_R_IF_A $TOPO_R_IF_B --delay 10ms".
// Returns false, with the script's output in *output, when it fails. What the script starts in
// the background keeps running until the test ends.
bool build(const std::string& script, std::string* output = nullptr);

// Moves the calling thread into namespace `name` (made with `ip netns add`) for its lifetime,
// then back. ok() is false when the namespace could not be entered.
class Enter {
 public:
  explicit Enter(const std::string& name);
  ~Enter();
  Enter(const Enter&) = delete;
  Enter& operator=(const Enter&) = delete;
  bool ok() const { return ok_; }

 private:
  int previous_ = -1;
  bool ok_ = false;
};

// A thread that runs fn(args...) inside namespace `name`.
template <class F, class... Args>
std::thread thread_in(std::string name, F&& fn, Args&&... args) {
  return std::thread([name = std::move(name), fn = std::forward<F>(fn)](auto&&... a) mutable {
    Enter in(name);
    if (in.ok()) fn(std::forward<decltype(a)>(a)...);
  }, std::forward<Args>(args)...);
}

}  // namespace nimbra::netns
