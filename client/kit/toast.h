#pragma once

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <chrono>

class QLabel;
class QWidget;
class QPropertyAnimation;

// Toasts at the bottom of a window, one at a time: a toast raised while another shows waits
// for it. Each slides in, stays, and slides out.
class ToastQueue : public QObject {
  Q_OBJECT
 public:
  struct Timing {
    std::chrono::milliseconds slide{500};  // each way
    std::chrono::milliseconds stay{3000};
  };

  explicit ToastQueue(Timing timing, QObject* parent = nullptr);
  ToastQueue() : ToastQueue(Timing{}) {}
  ~ToastQueue() override;

  // The application's queue, used by NmbToast::showTip.
  static ToastQueue& instance();

  // The window the toasts appear in; without one, the active window at the time of showing.
  void setHost(QWidget* host);
  void show(const QString& text);

  QString currentText() const { return current_; }  // empty when none shows
  int pending() const { return static_cast<int>(queue_.size()); }

 signals:
  void requested(const QString& text);
  void shown(const QString& text);
  void finished(const QString& text);

 private:
  void showNext();
  void slideOut();
  void done();
  QWidget* hostWindow() const;
  void place();

  Timing timing_;
  QPointer<QWidget> host_;
  QPointer<QLabel> label_;
  QQueue<QString> queue_;
  QString current_;
  bool busy_ = false;
};
