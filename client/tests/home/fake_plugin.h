// The test side of the scripted plug-in (fake_p2p_plugin.cpp): loads it into the client's host
// and drives it through its control channel, waiting in the event loop for each answer.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "nimbra_host/method_channel.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "qt_host.h"

namespace fake {

using nimbra::host::EncodableList;
using nimbra::host::EncodableMap;
using nimbra::host::EncodableValue;

// Runs the event loop until `done` holds or `ms` have passed (steady clock).
inline bool waitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

inline EncodableValue str(const QString& s) { return EncodableValue(s.toStdString()); }

inline EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
  EncodableMap m;
  for (const auto& [k, v] : entries) m[EncodableValue(k)] = v;
  return m;
}

// One control call; the answer (null on failure).
inline EncodableValue control(const std::string& method, const EncodableValue& args = EncodableValue()) {
  bool done = false;
  EncodableValue answer;
  nimbra::host::MethodChannel(NimbraP2p::host()->messenger(), "fake_p2p_control")
      .InvokeMethod(method, args,
                    std::make_unique<nimbra::host::MethodResultFunctions>(
                        [&](const EncodableValue& v) {
                          answer = v;
                          done = true;
                        },
                        [&](const std::string&, const std::string&, const EncodableValue&) { done = true; },
                        [&] { done = true; }));
  waitFor([&] { return done; });
  return answer;
}

inline bool load() {
  static bool loaded = NimbraP2p::loadPlugin(QStringLiteral(FAKE_P2P_PLUGIN)).isEmpty();
  return loaded;
}

struct Call {
  QString method;
  EncodableValue args;
  qint64 arrivedNs = 0;
  qint64 answeredNs = 0;
  QString text(const char* key) const {
    const EncodableValue* v = nimbra::host::FindKey(args, key);
    return v && v->Get<std::string>() ? QString::fromStdString(*v->Get<std::string>()) : QString();
  }
};

inline std::vector<Call> calls(const QString& method = {}) {
  std::vector<Call> out;
  const EncodableValue list = control("calls");
  if (const auto* l = list.Get<EncodableList>())
    for (const EncodableValue& e : *l) {
      Call c;
      c.method = QString::fromStdString(*nimbra::host::FindKey(e, "method")->Get<std::string>());
      c.args = *nimbra::host::FindKey(e, "args");
      c.arrivedNs = *nimbra::host::FindKey(e, "arrivedNs")->AsInteger();
      c.answeredNs = *nimbra::host::FindKey(e, "answeredNs")->AsInteger();
      if (method.isEmpty() || c.method == method) out.push_back(c);
    }
  return out;
}

// Waits until the plug-in has received `count` calls of `method`.
inline bool waitCalls(const QString& method, size_t count, int ms = 10000) {
  return waitFor([&] { return calls(method).size() >= count; }, ms);
}

inline void reset() { control("reset"); }

inline void script(const QString& method, EncodableValue value, const QString& error = {}, int delayMs = 0,
                   int remaining = -1) {
  control("script", map({{"method", str(method)},
                         {"value", std::move(value)},
                         {"error", str(error)},
                         {"delayMs", EncodableValue(int32_t{delayMs})},
                         {"remaining", EncodableValue(int32_t{remaining})}}));
}

// Sends an event on a channel; false when the client does not listen there.
inline bool emitEvent(const EncodableValue& event, const char* channel = "nimbra_msg_callback") {
  const EncodableValue r = control("emit", map({{"channel", EncodableValue(channel)}, {"event", event}}));
  return r.Get<bool>() && *r.Get<bool>();
}

// A connection state of a camera (message 153), as the plug-in sends it.
inline bool emitState(const QString& deviceId, int state, std::optional<int> mode = std::nullopt) {
  EncodableMap m{{EncodableValue("pSN"), str(deviceId)},
                 {EncodableValue("nMsgType"), EncodableValue(int32_t{153})},
                 {EncodableValue("pMsg"), str(QString::number(state))}};
  if (mode) m[EncodableValue("nConnMode")] = str(QString::number(*mode));
  return emitEvent(m);
}

inline int listens(const char* channel) {
  const EncodableValue r = control("listens", map({{"channel", EncodableValue(channel)}}));
  return r.AsInteger() ? static_cast<int>(*r.AsInteger()) : -1;
}

}  // namespace fake
