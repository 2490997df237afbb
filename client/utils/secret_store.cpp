/*
 * Each call starts one asynchronous keychain job and reports through its callback. makeJob sets
 * what the three kinds of job share, including a service name that keeps the flavours' entries
 * apart; each function then adds its own data, connects the finished signal and only then starts
 * the job.
 */
#include "utils/secret_store.h"

#include <QCoreApplication>
#include <qt6keychain/keychain.h>

#include "config/env.h"

namespace SecretStore {
namespace {
QString service() { return QStringLiteral("nimbra_desk-") + Env::config().name; }

template <class Job>
Job* makeJob(const QString& key) {
  // Owned by the application object: the job outlives the screen that started it.
  auto* job = new Job(service(), QCoreApplication::instance());
  // The job deletes itself after finishing, so no pointer to it may be kept beyond the callback.
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}
}  // namespace

void read(const QString& key, std::function<void(std::optional<QString>)> done) {
  auto* job = makeJob<QKeychain::ReadPasswordJob>(key);
  QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* j) {
    auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(j);
    if (j->error() == QKeychain::NoError) {
      done(readJob->textData());
    } else {
      // A missing entry is an ordinary case and is not printed; the caller gets nothing either
      // way.
      if (j->error() != QKeychain::EntryNotFound) qInfo("keychain read: %s", qPrintable(j->errorString()));
      done(std::nullopt);
    }
  });
  job->start();
}

void write(const QString& key, const QString& value, std::function<void(bool, QString)> done) {
  auto* job = makeJob<QKeychain::WritePasswordJob>(key);
  job->setTextData(value);
  QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* j) {
    const bool ok = j->error() == QKeychain::NoError;
    if (!ok) qInfo("keychain write: %s", qPrintable(j->errorString()));
    done(ok, ok ? QString() : j->errorString());
  });
  job->start();
}

void remove(const QString& key, std::function<void()> done) {
  auto* job = makeJob<QKeychain::DeletePasswordJob>(key);
  // The job's error is not looked at: done runs alike after a removal, a missing entry or a
  // failure.
  QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job*) {
    // The default done is empty, and calling an empty std::function would throw.
    if (done) done();
  });
  job->start();
}

}  // namespace SecretStore
