#include "qt_host.h"

#include <QMetaObject>
#include <QPointer>

namespace nimbra::host {

// Posts into the Qt event queue of the host's thread; Qt keeps posted events of one receiver in
// the order they were posted, whatever thread posted them.
class QtHost::Dispatcher : public UiDispatcher {
 public:
  explicit Dispatcher(QObject* receiver) : receiver_(receiver) {}
  void Post(std::function<void()> task) override {
    QMetaObject::invokeMethod(receiver_, std::move(task), Qt::QueuedConnection);
  }

 private:
  QObject* receiver_;
};

QtHost::QtHost(QObject* parent)
    : QObject(parent), dispatcher_(std::make_unique<Dispatcher>(this)), engine_(std::make_unique<Engine>(dispatcher_.get())) {
  engine_->SetFrameAvailableHandler([this](int64_t id) { emit frameAvailable(id); });
}

QtHost::~QtHost() {
  engine_->SetFrameAvailableHandler(nullptr);
  engine_.reset();  // plug-ins go first; queued tasks aimed at this object are dropped with it
}

BinaryMessenger* QtHost::messenger() { return engine_->messenger(); }

QString QtHost::loadPlugin(const QString& libraryPath) {
  PluginLoadResult result = engine_->LoadPlugin(libraryPath.toStdString());
  return result.ok ? QString() : QString::fromStdString(result.error);
}

}  // namespace nimbra::host
