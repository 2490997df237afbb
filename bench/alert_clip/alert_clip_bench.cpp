// Prints "result CASE VALUE UNIT lower ANCHOR" lines (bench/README.md):
//   clip_first_frame      MpvPlayer: initialise to the first frame drawn by its software renderer
//   libmpv_first_frame    libmpv alone, same options and renderer, its own event loop (anchor)
//   download_convert_60s  HttpManager download of a 60 s TS clip, then QVMP4_TsToMp4
//   curl_ffmpeg_60s       curl of the same URL, then ffmpeg -c copy (anchor)
// Medians of alternating runs against the cloud simulator over HTTPS on loopback.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

#include "QV_MP4.h"
#include "cloud/http_manager.h"
#include "cloud_sim.h"
#include "ui/alert/mpv_player.h"

namespace {

// Sorts its own copy, so the caller's run order is kept. With nine runs the index is 9 / 2 = 4,
// the fifth smallest; an even count would give the upper of the two middle values, and an empty
// list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// True only when the program started, ended within 120 s without crashing and returned 0. On a
// timeout the local QProcess is destroyed on return, which kills the child.
bool runTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// libmpv with the player's options and the software renderer, driven from this thread only.
double libmpvFirstFrame(const QString& url, const QString& ca) {
  mpv_handle* mpv = mpv_create();
  // The options go in before mpv_initialize. vo=libmpv hands the pictures to the render context
  // below instead of opening a window.
  for (auto [k, v] : {std::pair{"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"}, {"terminal", "no"},
                      {"vo", "libmpv"}, {"hwdec", "no"}, {"ao", "null"}, {"tls-verify", "yes"}})
    mpv_set_option_string(mpv, k, v);
  mpv_set_option_string(mpv, "tls-ca-file", ca.toUtf8().constData());
  // Starts before mpv_initialize, so the core's start-up is part of the figure, as it is in
  // playerFirstFrame.
  QElapsedTimer t;
  t.start();
  mpv_initialize(mpv);
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  mpv_render_context* render = nullptr;
  // Created before loadfile, because the libmpv video output needs a render context when playback
  // starts.
  mpv_render_context_create(&render, mpv, params);
  // Keeps the UTF-8 bytes alive for the pointer in cmd.
  const QByteArray u = url.toUtf8();
  const char* cmd[] = {"loadfile", u.constData(), nullptr};
  mpv_command_async(mpv, 0, cmd);
  QImage frame(480, 270, QImage::Format_RGBX8888);
  int size[2] = {frame.width(), frame.height()};
  // A row is 480 * 4 = 1920 bytes. The rgb0 format has the same byte order as the image's
  // RGBX8888, so mpv draws straight into it.
  size_t stride = size_t(frame.bytesPerLine());
  char format[] = "rgb0";
  // Stays negative if nothing is drawn within 30 s, which main treats as a failed run.
  double ms = -1;
  QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired()) {
    // Takes events off the queue and paces the loop; with no event to wake it, a new frame may be
    // noticed up to 5 ms late.
    mpv_wait_event(mpv, 0.005);
    if (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME) {
      mpv_render_param r[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                              {MPV_RENDER_PARAM_SW_FORMAT, format},
                              {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                              {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                              {MPV_RENDER_PARAM_INVALID, nullptr}};
      if (mpv_render_context_render(render, r) >= 0) {
        ms = double(t.nsecsElapsed()) / 1e6;
        break;
      }
    }
  }
  // The render context has to be freed before the core it belongs to is destroyed.
  mpv_render_context_free(render);
  mpv_terminate_destroy(mpv);
  return ms;
}

// The clip player as the alert page uses it: frames announced on the UI thread, drawn on demand.
double playerFirstFrame(const QString& url) {
  MpvPlayer::Options o = MpvPlayer::environmentOptions();
  o.audioOutput = QStringLiteral("null");
  QElapsedTimer t;
  t.start();
  MpvPlayer player(url, o);
  QImage frame(480, 270, QImage::Format_RGBX8888);
  double ms = -1;
  // Connected before initialize() so that no announcement is missed. Only the first successful
  // render sets the time; a failed one leaves ms negative and the next frameReady tries again.
  QObject::connect(&player, &MpvPlayer::frameReady, [&] {
    if (ms < 0 && player.render(frame, false)) ms = double(t.nsecsElapsed()) / 1e6;
  });
  player.initialize();
  player.play();
  QDeadlineTimer deadline(30000);
  while (ms < 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return ms;
}

// Turns the asynchronous download into a blocking call: either callback ends the local loop, and
// the locals they capture by reference stay alive until then. The time covers download and
// conversion together; -1 means either failed.
double downloadConvert(const QString& url, const QString& dir, int i) {
  const QString ts = dir + QStringLiteral("/ours-%1.ts").arg(i), mp4 = dir + QStringLiteral("/ours-%1.mp4").arg(i);
  QElapsedTimer t;
  t.start();
  bool failed = false;
  QEventLoop loop;
  HttpManager::getInstance().download(
      url, ts,
      [&](const QString&) {
        failed = true;
        loop.quit();
      },
      [&] { loop.quit(); });
  loop.exec();
  if (failed) return -1;
  // The 8000 and 1 match the clip's 8 kHz mono AAC track.
  if (QVMP4_TsToMp4(ts.toUtf8().constData(), 0, QVMP4_AUDIO_AAC, 8000, 1, mp4.toUtf8().constData(), 0) != 0) return -1;
  return double(t.nsecsElapsed()) / 1e6;
}

// The time includes starting both processes.
double curlFfmpeg(const QString& url, const QString& dir, const QString& ca, int i) {
  const QString ts = dir + QStringLiteral("/tools-%1.ts").arg(i), mp4 = dir + QStringLiteral("/tools-%1.mp4").arg(i);
  QElapsedTimer t;
  t.start();
  // Without --fail curl would save an HTTP error page as the clip and still exit with 0.
  if (!runTool(QStringLiteral("curl"), {"-sS", "--fail", "--cacert", ca, "-o", ts, url})) return -1;
  if (!runTool(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-i", ts, "-c", "copy", mp4})) return -1;
  return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Has to follow the QCoreApplication constructor, which applies the environment's locale on
  // Unix; libmpv refuses to work unless LC_NUMERIC is "C".
  std::setlocale(LC_NUMERIC, "C");
  if (argc < 2) {
    std::fprintf(stderr, "usage: alert_clip_bench accounts.json\n");
    return 2;
  }
  QTemporaryDir dir;
  const QString ca = dir.filePath(QStringLiteral("ca.pem"));
  cloudsim::Options o;
  o.fixturePath = argv[1];
  o.caOutPath = ca.toStdString();
  cloudsim::CloudSim sim(o);
  std::string error;
  if (!sim.start(error)) {
    std::fprintf(stderr, "cloud simulator: %s\n", error.c_str());
    return 1;
  }
  // curl and the bare libmpv run get the CA path as an argument; the client code has it from the
  // environment.
  qputenv(HttpManager::kCaFileVariable, ca.toLocal8Bit());

  // A 60 s clip like the cameras' (H.264 320x240 at 10 fps, AAC 8 kHz mono), served for every clip.
  const QString clip = dir.filePath(QStringLiteral("clip60.ts"));
  if (!runTool(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                          "testsrc=s=320x240:r=10:d=60", "-f", "lavfi", "-i",
                                          "sine=f=440:sample_rate=8000:d=60", "-c:v", "libx264", "-preset",
                                          "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "1", "-f",
                                          "mpegts", clip})) {
    std::fprintf(stderr, "ffmpeg could not make the clip\n");
    return 1;
  }
  QFile f(clip);
  f.open(QIODevice::ReadOnly);
  cloudsim::Fault serve;
  serve.rawBody = f.readAll().toStdString();
  serve.contentType = "video/mp2t";
  // The fault hook serves here as a canned answer: the URL below ends in .ts, so it gets this
  // body.
  sim.setFault(".ts", serve);
  const QString url = QString::fromStdString(sim.origin()) + QStringLiteral("/media/clip/NMBA000001/1.ts");

  constexpr int kRuns = 9;
  std::vector<double> ours, anchor, dl, tools;
  // Interleaving the four cases spreads any slow drift in machine load over all of them.
  for (int i = 0; i < kRuns; ++i) {
    anchor.push_back(libmpvFirstFrame(url, ca));
    ours.push_back(playerFirstFrame(url));
    tools.push_back(curlFfmpeg(url, dir.path(), ca, i));
    dl.push_back(downloadConvert(url, dir.path(), i));
  }
  // A single -1 would sort to the front and move the median from the fifth to the fourth smallest
  // good time, so one failed run discards the whole result.
  for (const auto* v : {&ours, &anchor, &dl, &tools})
    if (std::any_of(v->begin(), v->end(), [](double x) { return x < 0; })) {
      std::fprintf(stderr, "a run failed\n");
      return 1;
    }
  std::printf("result clip_first_frame %.1f ms lower libmpv_first_frame\n", median(ours));
  std::printf("result libmpv_first_frame %.1f ms lower libmpv_first_frame\n", median(anchor));
  std::printf("result download_convert_60s %.1f ms lower curl_ffmpeg_60s\n", median(dl));
  std::printf("result curl_ffmpeg_60s %.1f ms lower curl_ffmpeg_60s\n", median(tools));
  return 0;
}
