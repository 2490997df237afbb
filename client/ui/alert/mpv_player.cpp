#include "ui/alert/mpv_player.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QResizeEvent>
#include <QThreadPool>

#include <cstring>
#include <mutex>

#include <mpv/client.h>
#include <mpv/render.h>

#include "cloud/http_manager.h"
#include "config/theme.h"

Q_LOGGING_CATEGORY(lcClip, "nimbra.alert.clip")

// libmpv calls back on its own threads; the bridge forwards to the player on the UI thread and
// goes quiet once the player is being destroyed.
struct MpvPlayer::Bridge {
  std::mutex mu;
  MpvPlayer* target = nullptr;
  void post(bool frame) {
    std::lock_guard lk(mu);
    if (!target) return;
    MpvPlayer* p = target;
    if (frame) QMetaObject::invokeMethod(p, [p] { emit p->frameReady(); }, Qt::QueuedConnection);
    else QMetaObject::invokeMethod(p, [p] { p->drainEvents(); }, Qt::QueuedConnection);
  }
};

namespace {

enum Observed : uint64_t { kPause = 1, kCoreIdle, kEof, kWidth, kHeight, kTimePos, kDuration };

void setOption(mpv_handle* mpv, const char* name, const QString& value) {
  const int rc = mpv_set_option_string(mpv, name, value.toUtf8().constData());
  if (rc < 0) qCDebug(lcClip) << "option" << name << "not taken:" << mpv_error_string(rc);
}

}  // namespace

MpvPlayer::Options MpvPlayer::environmentOptions() {
  Options o;
  const QString ao = qEnvironmentVariable("NIMBRA_CLIP_AO");
  if (!ao.isEmpty()) o.audioOutput = ao;
  o.caFile = qEnvironmentVariable(HttpManager::kCaFileVariable);
  return o;
}

MpvPlayer::MpvPlayer(const QString& url, Options options)
    : url_(url), options_(std::move(options)), bridge_(std::make_shared<Bridge>()) {
  // libmpv refuses to start unless numbers are formatted the C way: the program sets that once at
  // its start (main), before any thread runs.
  mpv_ = mpv_create();
  if (!mpv_) {
    error_ = QStringLiteral("the video player could not be created");
    return;
  }
  // Nothing from the user's mpv set-up, no scripts or downloaders, no controls of its own.
  setOption(mpv_, "config", QStringLiteral("no"));
  setOption(mpv_, "load-scripts", QStringLiteral("no"));
  setOption(mpv_, "ytdl", QStringLiteral("no"));
  setOption(mpv_, "osc", QStringLiteral("no"));
  setOption(mpv_, "input-default-bindings", QStringLiteral("no"));
  setOption(mpv_, "input-vo-keyboard", QStringLiteral("no"));
  setOption(mpv_, "terminal", QStringLiteral("no"));
  setOption(mpv_, "vo", QStringLiteral("libmpv"));
  setOption(mpv_, "hwdec", QStringLiteral("no"));
  if (!options_.audioOutput.isEmpty()) setOption(mpv_, "ao", options_.audioOutput);
  setOption(mpv_, "keep-open", QStringLiteral("yes"));  // the last frame stays when the clip ends
  setOption(mpv_, "tls-verify", QStringLiteral("yes"));
  if (!options_.caFile.isEmpty()) setOption(mpv_, "tls-ca-file", options_.caFile);
  setOption(mpv_, "network-timeout", QStringLiteral("30"));
  bridge_->target = this;
}

MpvPlayer::~MpvPlayer() {
  {
    std::lock_guard lk(bridge_->mu);
    bridge_->target = nullptr;
  }
  if (!mpv_) return;
  mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
  // Stopping libmpv waits for its threads (demuxer, decoders, audio output): that happens on the
  // application's thread pool, not on the UI thread. The bridge stays until the render context,
  // whose update callback points at it, is gone. The application waits for the pool at its end.
  QThreadPool::globalInstance()->start([mpv = mpv_, render = render_, bridge = bridge_] {
    if (render) mpv_render_context_free(render);  // no update callback runs after this
    mpv_terminate_destroy(mpv);
  });
}

void MpvPlayer::initialize() {
  if (initialized_) return;
  initialized_ = true;
  if (!mpv_) {
    // Told like any other change, once the caller is listening.
    QMetaObject::invokeMethod(this, [this] { emit stateChanged(); }, Qt::QueuedConnection);
    return;
  }
  int rc = mpv_initialize(mpv_);
  if (rc < 0) {
    error_ = QString::fromUtf8(mpv_error_string(rc));
    emit stateChanged();
    return;
  }
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  rc = mpv_render_context_create(&render_, mpv_, params);
  if (rc < 0) {
    render_ = nullptr;
    error_ = QString::fromUtf8(mpv_error_string(rc));
    emit stateChanged();
    return;
  }
  // The bridge outlives both callbacks: the destructor stops them before its members go.
  mpv_render_context_set_update_callback(
      render_, [](void* ctx) { static_cast<Bridge*>(ctx)->post(true); }, bridge_.get());
  mpv_observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
  mpv_observe_property(mpv_, kCoreIdle, "core-idle", MPV_FORMAT_FLAG);
  mpv_observe_property(mpv_, kEof, "eof-reached", MPV_FORMAT_FLAG);
  mpv_observe_property(mpv_, kWidth, "video-params/w", MPV_FORMAT_INT64);
  mpv_observe_property(mpv_, kHeight, "video-params/h", MPV_FORMAT_INT64);
  mpv_observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  mpv_observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
  mpv_set_wakeup_callback(
      mpv_, [](void* ctx) { static_cast<Bridge*>(ctx)->post(false); }, bridge_.get());
  const QByteArray url = url_.toUtf8();
  const char* cmd[] = {"loadfile", url.constData(), nullptr};
  mpv_command_async(mpv_, 0, cmd);
}

void MpvPlayer::set(const char* name, int format, void* value) {
  if (!mpv_) return;
  // Before the player is initialised these are start options; afterwards they change it.
  if (!initialized_) mpv_set_option(mpv_, name, mpv_format(format), value);
  else mpv_set_property_async(mpv_, 0, name, mpv_format(format), value);
}

void MpvPlayer::play() {
  if (eof_ && mpv_) {  // played to the end: start over
    const char* cmd[] = {"seek", "0", "absolute", nullptr};
    mpv_command_async(mpv_, 0, cmd);
  }
  int no = 0;
  set("pause", MPV_FORMAT_FLAG, &no);
}

void MpvPlayer::pause() {
  int yes = 1;
  set("pause", MPV_FORMAT_FLAG, &yes);
}

void MpvPlayer::setPlaybackSpeed(double speed) { set("speed", MPV_FORMAT_DOUBLE, &speed); }

void MpvPlayer::setVolume(double volume) {
  double v = volume * 100.0;  // libmpv's volume is a percentage
  set("volume", MPV_FORMAT_DOUBLE, &v);
}

bool MpvPlayer::isPlaying() const { return !paused_ && !coreIdle_ && !eof_; }

void MpvPlayer::drainEvents() {
  if (!mpv_) return;
  bool changed = false;
  for (;;) {
    mpv_event* e = mpv_wait_event(mpv_, 0);
    if (e->event_id == MPV_EVENT_NONE) break;
    if (e->event_id == MPV_EVENT_PROPERTY_CHANGE) {
      const auto* p = static_cast<mpv_event_property*>(e->data);
      const bool has = p->format != MPV_FORMAT_NONE && p->data;
      switch (e->reply_userdata) {
        case kPause: paused_ = has && *static_cast<int*>(p->data); break;
        case kCoreIdle: coreIdle_ = !has || *static_cast<int*>(p->data); break;
        case kEof: eof_ = has && *static_cast<int*>(p->data); break;
        case kWidth: size_.setWidth(has ? int(*static_cast<int64_t*>(p->data)) : 0); break;
        case kHeight: size_.setHeight(has ? int(*static_cast<int64_t*>(p->data)) : 0); break;
        case kTimePos: position_ = has ? *static_cast<double*>(p->data) : 0; break;
        case kDuration: duration_ = has ? *static_cast<double*>(p->data) : 0; break;
        default: break;
      }
      changed = true;
    } else if (e->event_id == MPV_EVENT_END_FILE) {
      const auto* end = static_cast<mpv_event_end_file*>(e->data);
      if (end->reason == MPV_END_FILE_REASON_ERROR) {
        error_ = QString::fromUtf8(mpv_error_string(end->error));
        changed = true;
      }
    } else if (e->event_id == MPV_EVENT_COMMAND_REPLY) {
      const auto it = snapshots_.find(e->reply_userdata);
      if (it == snapshots_.end()) continue;
      SnapshotDone done = std::move(it->second);
      snapshots_.erase(it);
      const auto* reply = static_cast<mpv_event_command*>(e->data);
      done(e->error >= 0 ? frameOf(reply->result) : std::nullopt);
    } else if (e->event_id == MPV_EVENT_SHUTDOWN) {
      break;
    }
  }
  if (changed) emit stateChanged();
}

void MpvPlayer::snapshot(SnapshotDone done) {
  if (!mpv_ || !initialized_) {
    QMetaObject::invokeMethod(this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
    return;
  }
  // Asked without waiting: the answer comes as a command reply among the player's events.
  const uint64_t id = kSnapshotBase + ++snapshotSerial_;
  snapshots_.emplace(id, std::move(done));
  const char* args[] = {"screenshot-raw", "video", nullptr};
  if (mpv_command_async(mpv_, id, args) < 0) {
    SnapshotDone failed = std::move(snapshots_[id]);
    snapshots_.erase(id);
    QMetaObject::invokeMethod(this, [failed] { failed(std::nullopt); }, Qt::QueuedConnection);
  }
}

std::optional<RgbaFrame> MpvPlayer::frameOf(const mpv_node& result) {
  if (result.format != MPV_FORMAT_NODE_MAP) return std::nullopt;
  int64_t w = 0, h = 0, stride = 0;
  QByteArray format;
  const mpv_byte_array* data = nullptr;
  for (int i = 0; i < result.u.list->num; ++i) {
    const char* key = result.u.list->keys[i];
    const mpv_node& v = result.u.list->values[i];
    if (!std::strcmp(key, "w") && v.format == MPV_FORMAT_INT64) w = v.u.int64;
    else if (!std::strcmp(key, "h") && v.format == MPV_FORMAT_INT64) h = v.u.int64;
    else if (!std::strcmp(key, "stride") && v.format == MPV_FORMAT_INT64) stride = v.u.int64;
    else if (!std::strcmp(key, "format") && v.format == MPV_FORMAT_STRING) format = v.u.string;
    else if (!std::strcmp(key, "data") && v.format == MPV_FORMAT_BYTE_ARRAY) data = v.u.ba;
  }
  // screenshot-raw gives "bgr0" (B, G, R, padding per pixel).
  if (w <= 0 || h <= 0 || stride < w * 4 || !data || format != "bgr0" ||
      data->size < static_cast<size_t>(stride * h))
    return std::nullopt;
  RgbaFrame f;
  f.width = int(w);
  f.height = int(h);
  f.bytes.resize(qsizetype(w * h * 4));
  auto* dst = reinterpret_cast<uchar*>(f.bytes.data());
  const auto* src = static_cast<const uchar*>(data->data);
  for (int64_t y = 0; y < h; ++y) {
    const uchar* row = src + y * stride;
    for (int64_t x = 0; x < w; ++x, dst += 4) {
      dst[0] = row[x * 4 + 2];
      dst[1] = row[x * 4 + 1];
      dst[2] = row[x * 4 + 0];
      dst[3] = 255;
    }
  }
  return f;
}

bool MpvPlayer::render(QImage& target, bool force) {
  if (!render_ || target.isNull()) return false;
  const uint64_t flags = mpv_render_context_update(render_);
  if (!force && !(flags & MPV_RENDER_UPDATE_FRAME)) return false;
  int size[2] = {target.width(), target.height()};
  size_t stride = static_cast<size_t>(target.bytesPerLine());
  char format[] = "rgb0";
  mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                               {MPV_RENDER_PARAM_SW_FORMAT, format},
                               {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                               {MPV_RENDER_PARAM_SW_POINTER, target.bits()},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  return mpv_render_context_render(render_, params) >= 0;
}

std::optional<double> MpvPlayer::readDouble(const char* property) const {
  double v = 0;
  if (!mpv_ || mpv_get_property(mpv_, property, MPV_FORMAT_DOUBLE, &v) < 0) return std::nullopt;
  return v;
}

QWidget* MpvPlayer::createView(QWidget* parent) { return new MpvView(this, parent); }

// ---- view ------------------------------------------------------------------------------------

MpvView::MpvView(MpvPlayer* player, QWidget* parent) : QWidget(parent), player_(player) {
  setObjectName(QStringLiteral("clipVideoView"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(player, &MpvPlayer::frameReady, this, [this] {
    dirty_ = true;
    update();
  });
  connect(player, &VideoPlayer::stateChanged, this, qOverload<>(&QWidget::update));
}

void MpvView::resizeEvent(QResizeEvent*) {
  // QImage rows of RGBX pixels are 4-byte aligned; widths that are multiples of 16 pixels keep
  // them on 64 bytes, which libmpv's software renderer prefers.
  const int w = (width() + 15) / 16 * 16;
  if (frame_.width() != w || frame_.height() != height())
    frame_ = QImage(qMax(16, w), qMax(1, height()), QImage::Format_RGBX8888);
  frame_.fill(Qt::black);
  dirty_ = true;
}

void MpvView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (player_ && !frame_.isNull()) {
    player_->render(frame_, dirty_);
    dirty_ = false;
    p.drawImage(QPoint(0, 0), frame_, QRect(0, 0, width(), height()));
  } else {
    p.fillRect(rect(), Qt::black);
  }
  // Progress along the bottom: the played part in the theme's blue.
  if (player_ && player_->duration() > 0) {
    const int barH = qMax(3, height() / 90);
    const QRect bar(0, height() - barH, width(), barH);
    p.fillRect(bar, QColor(255, 255, 255, 60));
    const double part = qBound(0.0, player_->position() / player_->duration(), 1.0);
    p.fillRect(QRect(bar.left(), bar.top(), int(bar.width() * part), barH), QColor(Theme::primary));
  }
}
