// The host on Qt: the engine with the Qt UI thread as its UI thread. Replies, channel messages
// and frame-available notices reach the thread that created the QtHost through its event queue,
// in the order they arose.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "nimbra_host/engine.h"

namespace nimbra::host {

class QtHost : public QObject {
  Q_OBJECT
 public:
  explicit QtHost(QObject* parent = nullptr);
  ~QtHost() override;

  // The client's messenger for method and event channels (use on this object's thread).
  BinaryMessenger* messenger();
  Engine& engine() { return *engine_; }

  // Loads and registers a plug-in. On failure the reason is returned (empty on success) and
  // the host works on without it.
  QString loadPlugin(const QString& libraryPath);

 signals:
  // A texture has a new picture to show.
  void frameAvailable(qint64 textureId);

 private:
  class Dispatcher;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace nimbra::host
