/*
 * Shows queued texts one after another in a reused label, driven by timers. show starts the cycle
 * when idle, showNext slides the label in, slideOut moves it away, and done reports the end and
 * calls showNext again, which clears busy_ once the queue is empty. Host and label are guarded
 * pointers, as their window may be deleted midway; the timers belong to the queue and carry on.
 */
#include "kit/toast.h"

#include <QApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include "config/theme.h"
#include "kit/scale.h"

ToastQueue::ToastQueue(Timing timing, QObject* parent) : QObject(parent), timing_(timing) {}

ToastQueue::~ToastQueue() {
  // The label is a child of the window, not of the queue; the pointer is null if the window went
  // first.
  if (label_) delete label_.data();
}

ToastQueue& ToastQueue::instance() {
  static ToastQueue queue;
  return queue;
}

void ToastQueue::setHost(QWidget* host) { host_ = host; }

QWidget* ToastQueue::hostWindow() const {
  if (host_) return host_;
  return QApplication::activeWindow();
}

void ToastQueue::show(const QString& text) {
  queue_.enqueue(text);
  emit requested(text);
  // While a toast runs, its done() picks this text up; starting here would put two cycles on one
  // label.
  if (!busy_) showNext();
}

void ToastQueue::place() {
  QWidget* parent = label_->parentWidget();
  const int margin = 10;
  const int width = qMax(0, parent->width() - 2 * margin);
  // The width is fixed first so that adjustSize finds the height of the wrapped text; a window 800
  // wide gives 780.
  label_->setFixedWidth(width);
  label_->adjustSize();
}

void ToastQueue::showNext() {
  if (queue_.isEmpty()) {
    busy_ = false;
    return;
  }
  busy_ = true;
  current_ = queue_.dequeue();
  QWidget* window = hostWindow();
  if (!window) {
    // Nowhere to show it: keep the text on the console and go on after the same time.
    qInfo("toast: %s", qPrintable(current_));
    emit shown(current_);
    // By default 3000 + 2 x 500 = 4000 ms.
    QTimer::singleShot(timing_.stay + 2 * timing_.slide, this, &ToastQueue::done);
    return;
  }
  if (!label_ || label_->parentWidget() != window) {
    delete label_.data();
    label_ = new QLabel(window);
    label_->setObjectName(QStringLiteral("toast"));
    label_->setWordWrap(true);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const Scale& s = Scale::instance();
  label_->setStyleSheet(QStringLiteral("QLabel#toast { background: %1; color: white; border-radius: 15px;"
                                       " padding: 16px; font-size: %2px; }")
                            .arg(QColor(Theme::toastBackground).name())
                            .arg(s.spi(14)));
  label_->setText(current_);
  place();
  const int x = 10;
  const int shownY = window->height() - label_->height() - 10;
  // Starts just below the window's edge; the animation has no start value and so begins from this
  // position.
  label_->move(x, window->height());
  label_->raise();
  label_->show();
  auto* in = new QPropertyAnimation(label_, "pos", label_);
  in->setDuration(static_cast<int>(timing_.slide.count()));
  in->setEndValue(QPoint(x, shownY));
  in->start(QAbstractAnimation::DeleteWhenStopped);
  emit shown(current_);
  QTimer::singleShot(timing_.slide + timing_.stay, this, &ToastQueue::slideOut);
}

void ToastQueue::slideOut() {
  if (label_) {
    auto* out = new QPropertyAnimation(label_, "pos", label_);
    out->setDuration(static_cast<int>(timing_.slide.count()));
    out->setEndValue(QPoint(label_->x(), label_->parentWidget()->height()));
    out->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // By timer rather than by the animation, which goes if the window goes.
  QTimer::singleShot(timing_.slide, this, &ToastQueue::done);
}

void ToastQueue::done() {
  if (label_) label_->hide();
  // Cleared before the signal, so currentText() is empty in its slots. busy_ is still set, so a
  // show() from there only queues, and showNext takes it up.
  const QString text = std::exchange(current_, QString());
  emit finished(text);
  showNext();
}
