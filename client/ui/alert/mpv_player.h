// The clip player on libmpv: decoding and timing in libmpv, frames drawn by its software renderer
// into a Qt widget. No configuration files, scripts, on-screen controls or key bindings.
#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>

#include "ui/alert/alert_services.h"

struct mpv_handle;
struct mpv_render_context;
struct mpv_node;

// A clip plays as soon as it is loaded unless pause() came first: starting paused and resuming
// costs libmpv a resynchronisation that delays the first frame noticeably.
class MpvPlayer : public VideoPlayer {
  Q_OBJECT
 public:
  struct Options {
    // The audio output libmpv opens ("pulse", "alsa", "null", ...); empty leaves it to libmpv,
    // which takes the first of its outputs that works here.
    QString audioOutput;
    QString caFile;  // an extra CA to trust for https (the test CA); checks stay on
  };
  // Options from the environment: NIMBRA_CLIP_AO (an audio output by name) and the cloud client's
  // test CA variable.
  static Options environmentOptions();

  MpvPlayer(const QString& url, Options options);
  ~MpvPlayer() override;

  void initialize() override;
  void play() override;
  void pause() override;
  void setPlaybackSpeed(double speed) override;
  void setVolume(double volume) override;
  bool isPlaying() const override;
  bool isCompleted() const override { return eof_; }
  QString errorText() const override { return error_; }
  QSize videoSize() const override { return size_; }
  double position() const override { return position_; }
  double duration() const override { return duration_; }
  void snapshot(SnapshotDone done) override;
  QWidget* createView(QWidget* parent) override;

  // Draws the current frame into `target` (RGBX, stride a multiple of 64) when a new one is due
  // or `force`; false when nothing was drawn.
  bool render(QImage& target, bool force);
  bool isValid() const { return mpv_ != nullptr; }
  // A numeric property of libmpv as it stands ("speed", "volume"), for diagnostics and tests.
  std::optional<double> readDouble(const char* property) const;

 signals:
  void frameReady();

 private:
  struct Bridge;
  void drainEvents();
  static std::optional<RgbaFrame> frameOf(const struct mpv_node& result);
  static constexpr uint64_t kSnapshotBase = 1000;
  void set(const char* name, int format, void* value);

  QString url_;
  Options options_;
  mpv_handle* mpv_ = nullptr;
  mpv_render_context* render_ = nullptr;
  std::shared_ptr<Bridge> bridge_;
  bool initialized_ = false;
  bool paused_ = true;
  bool coreIdle_ = true;
  bool eof_ = false;
  QString error_;
  QSize size_;
  double position_ = 0, duration_ = 0;
  uint64_t snapshotSerial_ = 0;
  std::map<uint64_t, SnapshotDone> snapshots_;  // by the reply id of their command
};

// Shows the frames of one player with a progress bar along the bottom that cannot be dragged.
class MpvView : public QWidget {
  Q_OBJECT
 public:
  MpvView(MpvPlayer* player, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QPointer<MpvPlayer> player_;
  QImage frame_;
  bool dirty_ = true;
};
