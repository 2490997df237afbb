// What a user would hear, for tests: the default ALSA device of a private home directory is
// replaced by one that writes everything played to a file (16-bit mono at 48 kHz, the format
// converted on the way) and sends it nowhere else. Sound servers are kept out of reach (their
// addresses point into the test's folder), so a player that leaves the choice of output to its
// library ends on this device; nothing of the machine's own sound set-up is used.
#pragma once

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <cmath>

class SoundTap {
 public:
  static constexpr int kRate = 48000;

  // Makes `dir`/home the home directory with the tapped default device; call before anything in
  // the process opens a sound device.
  bool install(const QString& dir) {
    const QString home = QDir(dir).filePath(QStringLiteral("home"));
    const QString runtime = QDir(dir).filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(home) || !QDir().mkpath(runtime)) return false;
    file_ = QDir(dir).filePath(QStringLiteral("sound.raw"));
    QFile rc(QDir(home).filePath(QStringLiteral(".asoundrc")));
    if (!rc.open(QIODevice::WriteOnly)) return false;
    const char* config =
        "pcm.!default { type plug; slave { pcm \"nimbra_tap\"; format S16_LE; rate %1; channels 1 } }\n"
        "pcm.nimbra_tap { type file; slave.pcm \"null\"; file \"%2\"; format \"raw\" }\n";
    rc.write(QString::fromLatin1(config).arg(kRate).arg(file_).toUtf8());
    rc.close();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral(".config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + QDir(runtime).filePath(QStringLiteral("no-pulse"))).toLocal8Bit());
    qputenv("PIPEWIRE_REMOTE", QDir(runtime).filePath(QStringLiteral("no-pipewire")).toLocal8Bit());
    qputenv("JACK_NO_START_SERVER", "1");
    return true;
  }

  QByteArray bytes() const {
    QFile f(file_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // How much sound arrived, in seconds of playing time.
  double seconds() const { return double(bytes().size() / 2) / kRate; }

  // The frequency with the most power (10 Hz steps, 100 to 2000 Hz) in the last second that has
  // sound in it; 0 when nothing was played but silence.
  double dominantHz() const {
    const QByteArray b = bytes();
    const auto* s = reinterpret_cast<const qint16*>(b.constData());
    const qsizetype n = b.size() / 2;
    qsizetype end = n;
    while (end > 0 && std::abs(s[end - 1]) < 64) --end;  // trailing silence
    const qsizetype begin = qMax<qsizetype>(0, end - kRate);
    if (end - begin < kRate / 10) return 0;
    double best = 0, bestHz = 0;
    for (int hz = 100; hz <= 2000; hz += 10) {
      // Goertzel's power at `hz`.
      const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
      double p1 = 0, p2 = 0;
      for (qsizetype i = begin; i < end; ++i) {
        const double p0 = s[i] + c * p1 - p2;
        p2 = p1;
        p1 = p0;
      }
      const double power = p1 * p1 + p2 * p2 - c * p1 * p2;
      if (power > best) {
        best = power;
        bestHz = hz;
      }
    }
    return bestHz;
  }

 private:
  QString file_;
};
