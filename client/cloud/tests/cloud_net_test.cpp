// The cloud client against the cloud simulator over HTTPS on loopback: the sign-in chain, signed
// calls, failures, the device-list load, the device services and the alarm calls.
#include "cloud/api.h"
#include "cloud/http_manager.h"
#include "cloud_sim.h"
#include "config/config.h"
#include "config/url.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>

using cloudsim::Fault;

namespace {

// Not an owner: it points into SimEnvironment, and is null before its SetUp() and after its
// TearDown().
cloudsim::CloudSim* gSim = nullptr;

// Runs one simulator for the whole test program. The tests share it, together with the
// process-wide HttpManager and Config, which is why the fixture resets all three between tests.
class SimEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    cloudsim::Options o;
    o.fixturePath = qEnvironmentVariable("NIMBRA_CLOUDSIM_FIXTURES").toStdString() + "/accounts.json";
    o.caOutPath = dir_.filePath("ca.pem").toStdString();
    // The flavour's two portals are the simulator's first two ports.
    o.port = QUrl(Url::baseSdcPortal()).port();
    const int uacPort = QUrl(Url::baseUacPortal()).port();
    // A flavour may serve both portals from one port; asking for the same port twice is avoided.
    if (uacPort != o.port) o.extraPorts.push_back(uacPort);
    sim_ = std::make_unique<cloudsim::CloudSim>(o);
    std::string error;
    ASSERT_TRUE(sim_->start(error)) << error;
    gSim = sim_.get();
    // Must come before the first HttpManager::getInstance(), as must the agent token below: the
    // constructor reads both once, and without this CA the simulator's certificate would be
    // refused.
    qputenv(HttpManager::kCaFileVariable, dir_.filePath("ca.pem").toLocal8Bit());
    Config::agentName = QStringLiteral("test-pc");
    Config::agentToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
  }
  void TearDown() override {
    // Cleared before the simulator goes, so that no pointer to a destroyed object remains.
    gSim = nullptr;
    sim_.reset();
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<cloudsim::CloudSim> sim_;
};

// Registered during static initialisation, ahead of the test run. The framework takes ownership of
// the environment and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

// Runs the event loop until the condition holds or the time is up. Replies, timers and queued
// calls are delivered inside this loop, so a test that merely slept would see nothing happen. The
// condition is asked once more at the end, so one met in the last turn still counts.
template <typename Pred>
bool waitFor(Pred done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// `finished` is set by either handler and ends the wait; `ok` then tells which of the two ran.
struct SignInResult {
  bool finished = false;
  bool ok = false;
  QString error;
};

// Makes the asynchronous sign-in a plain call. The handlers write to the local `r`, which is why
// the function waits for one of them before it returns.
SignInResult signIn(const QString& user, const QString& password) {
  SignInResult r;
  Api::signIn(
      user, password, QStringLiteral("US"), QStringLiteral("NA"),
      [&](const QString& e) { r = {true, false, e}; }, [&](const SignInBean&) { r = {true, true, {}}; });
  EXPECT_TRUE(waitFor([&] { return r.finished; }));
  return r;
}

// `handlers` counts the calls of the success and error handlers together, so that a load which
// reports twice, or not at all, is noticed.
struct LoadResult {
  bool done = false;
  bool ok = false;
  QString error;
  int handlers = 0;
};

// Waits for the final handler and then checks that exactly one of success and error has run by
// that time. The longer wait is for answers that take long to make.
LoadResult loadDevices(int waitMs = 10000) {
  LoadResult r;
  Api::getDeviceList([&] { r.done = true; }, [&](const QString& e) { r.error = e; ++r.handlers; },
                     [&](const auto&) { r.ok = true; ++r.handlers; });
  EXPECT_TRUE(waitFor([&] { return r.done; }, waitMs));
  EXPECT_EQ(r.handlers, 1);
  return r;
}

void signOut() {
  bool done = false;
  Api::signout([&] { done = true; });
  EXPECT_TRUE(waitFor([&] { return done; }));
  // The account is cleared after the call is through, because the sign-out request is itself
  // signed with the account's token.
  Config::clearAccount();
}

// Matches by the end of the path, since the bases carry prefixes: "/v1/dev-config" finds both
// "/sdc/us/v1/dev-config" and "/sdc/eu/v1/dev-config". The records keep the order of the
// simulator's log.
std::vector<cloudsim::RequestRecord> requestsEndingWith(const std::string& end) {
  std::vector<cloudsim::RequestRecord> out;
  for (const auto& r : gSim->requests())
    if (r.path.size() >= end.size() && r.path.compare(r.path.size() - end.size(), end.size(), end) == 0)
      out.push_back(r);
  return out;
}

// Scheduled tasks recorded instead of run by timers.
struct FakeClock {
  std::vector<std::pair<int, std::function<void()>>> pending;
  // Keeps the delays after their tasks have run, while `pending` shrinks.
  std::vector<int> delays;
  // Takes the place of Api::schedule for the life of the object. The hook holds `this`, so the
  // object must stay where it was made.
  FakeClock() {
    Api::schedule = [this](int ms, std::function<void()> task) {
      delays.push_back(ms);
      pending.emplace_back(ms, std::move(task));
    };
  }
  ~FakeClock() { Api::schedule = nullptr; }
  // Needs a pending task. The entry is removed before the task runs, because the task may schedule
  // the next one and so change the vector.
  void runNext() {
    auto task = pending.front().second;
    pending.erase(pending.begin());
    task();
  }
};

// Holds every thread of the global pool until release() or the end of its scope: work handed to
// the pool meanwhile waits in its queue.
class PoolHold {
 public:
  PoolHold() {
    for (int i = 0; i < threads_; ++i)
      QThreadPool::globalInstance()->start([this] {
        // Counted before the thread blocks: once the count reaches the pool's size, no thread is
        // free for other work.
        ++holding_;
        gate_.acquire();
        ++left_;
      });
    // False when the pool could not be filled in time, for instance because other work kept a
    // thread busy; the test has to ask held() before it relies on the hold.
    held_ = waitFor([this] { return holding_ == threads_; });
  }
  ~PoolHold() { release(); }
  bool held() const { return held_; }
  void release() {
    // The destructor calls this again after an explicit release, and a second round of permits
    // would serve nobody.
    if (released_) return;
    released_ = true;
    // One permit for each held thread. The wait that follows is needed because the tasks use the
    // members of this object, which may be destroyed right after.
    gate_.release(threads_);
    while (left_ != threads_) QThread::yieldCurrentThread();  // they only count themselves out
  }

 private:
  const int threads_ = QThreadPool::globalInstance()->maxThreadCount();
  QSemaphore gate_;
  std::atomic<int> holding_{0}, left_{0};
  bool held_ = false, released_ = false;
};

// Gives each test a clean start on the shared simulator and client: no faults, no recorded
// requests, challenges that last two minutes, default time-outs and no account.
class CloudNet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gSim, nullptr);
    gSim->clearFaults();
    gSim->clearRequests();
    gSim->setChallengeLifetime(std::chrono::seconds(120));
    // Back to 30 s, 60 s and 30 s, since some tests shorten the limits and the client outlives
    // them.
    HttpManager::getInstance().setTimeouts({});
    Config::clearAccount();
  }
  void TearDown() override {
    // Ends a session that a test left open, so that tests which expect no sessions at the
    // simulator are not upset by an earlier one.
    if (Config::signInInfo) signOut();
  }
};

}  // namespace

// Every log line written while it lives, debug lines included.
struct LogCapture {
  // Static because Qt's message handler is a plain function without captures; the constructor
  // empties it, so one capture does not show the lines of another.
  static inline QStringList lines;
  QtMessageHandler previous;
  LogCapture() {
    lines.clear();
    // The category is off at debug level by default, and without this rule the masked lines would
    // not be written at all.
    QLoggingCategory::setFilterRules(QStringLiteral("nimbra.cloud.debug=true"));
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
  }
  ~LogCapture() { qInstallMessageHandler(previous); }
};

// Follows one session from sign-in to the refused call after sign-out, and checks three things on
// the way: which requests are signed, which token header they carry and that no secret reaches the
// log.
TEST_F(CloudNet, SignInSignedCallSignOutThenUnsigned) {
  LogCapture logs;
  const SignInResult r = signIn(QStringLiteral("alice@example.com"), QStringLiteral("secret123"));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_TRUE(Config::signInInfo);
  EXPECT_TRUE(Url::uacNodeUrl.endsWith(QLatin1String("/uac/node-1")));  // learnt bases carry a path prefix
  EXPECT_TRUE(Url::emcPortalUrl.startsWith(QLatin1String("https://")));
  ASSERT_TRUE(Config::multiSdcList);
  EXPECT_EQ(Config::multiSdcList->size(), 5u);
  const auto nodeQuery = requestsEndingWith("/account-node-query");
  ASSERT_EQ(nodeQuery.size(), 1u);
  EXPECT_EQ(nodeQuery[0].data["accountType"], "email");
  // The header keeps the token the client was made with; sign-in steps are unsigned.
  for (const auto& rec : gSim->requests()) {
    // Compared with the client's copy and not with Config::agentToken, because the header is fixed
    // when the client is made.
    EXPECT_EQ(rec.agentTokenHeader, HttpManager::getInstance().agentTokenHeader().toStdString());
    EXPECT_FALSE(rec.signatureSent) << rec.path;
  }

  EXPECT_TRUE(loadDevices().ok);
  const auto lists = requestsEndingWith("/v3/device-list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(lists[0].signatureValid);
  EXPECT_EQ(lists[0].meta["accessToken"], Config::signInInfo->accessToken().toStdString());

  // A copy, since signOut() clears the account and the secrets are still needed for the search
  // through the log.
  const SignInBean session = *Config::signInInfo;
  signOut();
  EXPECT_EQ(gSim->sessionCount(), 0u);
  // No log line carries a secret, neither of the requests nor of the answers.
  ASSERT_FALSE(LogCapture::lines.isEmpty());
  for (const QString& line : LogCapture::lines)
    for (const QString& secret : {session.accessToken(), session.refreshToken(), session.signToken(), Config::agentToken,
                                  QStringLiteral("AKNMBA000001"), QStringLiteral("pri-NMBA000001"),
                                  QString::fromUtf8(HttpManager::getInstance().agentTokenHeader())})
      EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  const auto outs = requestsEndingWith("/v3/signout");
  ASSERT_EQ(outs.size(), 1u);
  EXPECT_TRUE(outs[0].signatureValid);

  // The call still goes out without an account, but unsigned; the refusal comes back as an
  // ordinary error.
  const LoadResult after = loadDevices();
  EXPECT_FALSE(after.ok);
  EXPECT_EQ(after.error, "sign in required");
  EXPECT_FALSE(requestsEndingWith("/v3/device-list").back().signatureSent);
}

// Runs the whole way from sealing to a signed call for accounts and passwords of different forms.
// A successful sign-in shows that the simulator could open the box.
TEST_F(CloudNet, SealedPasswordsAndSignTokensOfEveryShape) {
  struct Case { const char* user; QString password; };
  // Eight characters, two of them beyond ASCII: lowBytes() makes 8 bytes of them, where UTF-8
  // would make 10. The simulator must get the same bytes for the password to match.
  for (const Case& c : {Case{"008613800000000", QStringLiteral(u"Pässwörd")},
                        Case{"longkey@example.com", QStringLiteral("secret123")},
                        Case{"b64key@example.com", QStringLiteral("secret123")}}) {
    const SignInResult r = signIn(QString::fromLatin1(c.user), c.password);
    ASSERT_TRUE(r.ok) << c.user << ": " << r.error.toStdString();
    EXPECT_TRUE(loadDevices().ok) << c.user;  // the simulator checked the signature
    signOut();
  }
  // The first request belongs to the first case, whose user name is a number and not a mail
  // address.
  EXPECT_EQ(requestsEndingWith("/account-node-query").front().data["accountType"], "phone");
}

// Breaks the sign-in chain at one step per case. Whatever fails, be it the network, the status,
// the decoding or a key, the error handler must get a text that names the cause, and no account
// may be stored.
TEST_F(CloudNet, SignInFailuresReachTheErrorHandlerAndStoreNothing) {
  struct Case {
    const char* name;
    const char* endpoint;
    Fault fault;
    const char* password;
    const char* expected;
  };
  // Three kinds of fault: an HTTP status, a body that replaces the answer, and a patch that alters
  // members of the real answer.
  auto status = [](int code) { Fault f; f.httpStatus = code; return f; };
  auto raw = [](const char* body) { Fault f; f.rawBody = body; return f; };
  auto patch = [](const char* p) { Fault f; f.patch = Json::parse(p); return f; };
  Fault silent;
  silent.silent = true;
  // One unanswered request is enough for the case.
  silent.remaining = 1;
  const Case cases[] = {
      {"wrong password", "", {}, "secret124", "account or password error"},
      {"HTTP 500", "/api/v1/app-startup", status(500), "secret123", "Internal Server Error"},
      {"HTTP 204", "/v1/signin", status(204), "secret123", "No Content"},
      {"malformed JSON", "/api/v1/account-node-query", raw(R"({"status":"ok","result":{)"), "secret123", "not valid JSON"},
      {"code as text", "/v3/outer-challenge", raw(R"({"status":"ok","code":"0","result":{}})"), "secret123",
       "\"code\" must be an integer"},
      {"key as number", "/v3/outer-challenge", patch(R"({"result":{"serverPubKey":123}})"), "secret123",
       "\"serverPubKey\" must be a string"},
      {"key too short", "/v3/outer-challenge", patch(R"({"result":{"serverPubKey":"AAAA"}})"), "secret123",
       "32-byte key"},
      {"region without list", "/api/v1/app-startup", patch(R"({"result":{"multiSdc":[{"name":"us"}]}})"), "secret123",
       "regionOpts"},
      {"no result", "/v1/signin", raw(R"({"status":"ok"})"), "secret123", "no \"result\""},
      {"no node URL", "/api/v1/account-node-query", patch(R"({"result":{"uacNodeUrl":null}})"), "secret123",
       "only absolute https URLs"},
      {"silent server", "/v3/outer-challenge", silent, "secret123", "timed out"},
  };
  for (const Case& c : cases) {
    gSim->clearFaults();
    // The wrong-password case has no endpoint: the simulator answers it without a fault.
    if (*c.endpoint) gSim->setFault(c.endpoint, c.fault);
    // 1 s to connect, 1.5 s for a POST and 1 s without data, so the silent case ends in seconds
    // and not after a minute.
    HttpManager::getInstance().setTimeouts({1000, 1500, 1000});
    const SignInResult r = signIn(QStringLiteral("alice@example.com"), QString::fromLatin1(c.password));
    EXPECT_FALSE(r.ok) << c.name;
    // Only a part of the text is compared, since some messages also carry a URL or other details.
    EXPECT_TRUE(r.error.contains(QLatin1String(c.expected))) << c.name << ": " << r.error.toStdString();
    EXPECT_FALSE(Config::signInInfo) << c.name;
  }
  gSim->clearFaults();
  // With no lifetime a challenge is already over when the sign-in that answers it arrives.
  gSim->setChallengeLifetime(std::chrono::milliseconds(0));
  EXPECT_EQ(signIn(QStringLiteral("alice@example.com"), QStringLiteral("secret123")).error, "challenge expired");
  EXPECT_EQ(gSim->sessionCount(), 0u);
}

// Checks how one device list fans out into calls per region and per gateway, and how the answers
// are put together again. The order of the result must not depend on which answer comes first.
TEST_F(CloudNet, DeviceListLoadGroupsByRegionAndGatewayAndMergesInStartOrder) {
  ASSERT_TRUE(signIn(QStringLiteral("alice@example.com"), QStringLiteral("secret123")).ok);
  int connects = 0;
  Api::connectDevices = [&] { ++connects; };
  const LoadResult r = loadDevices();
  // The hook refers to the local counter, so it is taken away before the test ends.
  Api::connectDevices = nullptr;
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(connects, 1);
  // One dev-config per region URL (the camera without "sdcName" falls back to "us"), one
  // fetch-infos per gateway; the simulator logs them as they finish, so look them up by path.
  const auto byPath = [](const std::string& path) {
    // A whole-path comparison, unlike requestsEndingWith(), so that one region or gateway is
    // picked out.
    const auto all = gSim->requests();
    std::vector<cloudsim::RequestRecord> out;
    for (const auto& rec : all)
      if (rec.path == path) out.push_back(rec);
    return out;
  };
  EXPECT_EQ(requestsEndingWith("/v1/dev-config").size(), 2u);
  const auto us = byPath("/sdc/us/v1/dev-config");
  ASSERT_EQ(us.size(), 1u);
  // Three of the five cameras go to "us" in a single call.
  EXPECT_EQ(us[0].data.at("devices").size(), 3u);
  EXPECT_EQ(byPath("/sdc/eu/v1/dev-config").size(), 1u);
  EXPECT_EQ(requestsEndingWith("/v1/fetch-infos").size(), 2u);
  const auto gw1 = byPath("/gw/gw-1/v1/fetch-infos");
  ASSERT_EQ(gw1.size(), 1u);
  ASSERT_EQ(gw1[0].data.at("devices").size(), 3u);
  EXPECT_EQ(gw1[0].data.at("devices").at(2).at("isShare"), true);  // the shared camera
  std::vector<QString> ids;
  for (const auto& d : *Config::deviceInfos) ids.push_back(d.deviceId);
  // Not sorted by number: 5 stands before 3 and 4, because the groups are joined in the order
  // their calls were started.
  EXPECT_EQ(ids, (std::vector<QString>{"NMBA000001", "NMBA000002", "NMBA000005", "NMBA000003", "NMBA000004"}));
  const DeviceInfo& first = Config::deviceInfos->front();
  EXPECT_EQ(first.info->base->get("snapshotTs"), "1741000000123");  // exact numeric text
  EXPECT_EQ(first.getQualities(), (std::vector<int>{2, 5, 6}));
  EXPECT_TRUE(first.isSupportPtz());
  EXPECT_TRUE(Config::deviceInfos->at(4).isFoodShortage());
  EXPECT_EQ(Config::conDevices->size(), 5u);
  EXPECT_EQ(Config::deviceConfigs->size(), 5u);

  // A second load refills the same list objects, and says so by the records' version.
  const auto* infosBefore = Config::deviceInfos.get();
  const quint64 versionBefore = Config::deviceInfosVersion;
  ASSERT_TRUE(loadDevices().ok);
  EXPECT_EQ(Config::deviceInfos.get(), infosBefore);
  // With the address unchanged, the higher version is what tells a reader that the records are
  // new.
  EXPECT_GT(Config::deviceInfosVersion, versionBefore);
  EXPECT_EQ(Config::deviceInfos->size(), 5u);
}

// Covers an account without cameras, a region that no one has named, a member of the wrong type,
// and a gateway that fails.
TEST_F(CloudNet, DeviceListEdgeCases) {
  ASSERT_TRUE(signIn(QStringLiteral("empty@example.com"), QStringLiteral("secret123")).ok);
  const LoadResult empty = loadDevices();
  EXPECT_TRUE(empty.ok) << empty.error.toStdString();  // no cameras: an empty success
  // The list must exist and be empty, which differs from a list that was not loaded.
  ASSERT_TRUE(Config::deviceInfos);
  EXPECT_TRUE(Config::deviceInfos->empty());
  signOut();

  ASSERT_TRUE(signIn(QStringLiteral("alice@example.com"), QStringLiteral("secret123")).ok);
  Fault unknown;
  // The camera's context is JSON text inside a JSON string, hence the double escaping. It names a
  // region that the sign-in did not supply, and the error must say which.
  unknown.patch = Json::parse(R"({"result":{"devGenerals":[{"deviceId":"NMBA000001","deviceType":1,)"
                              R"("context":"{\"config\":{\"sdcName\":\"mars\"}}"}]}})");
  gSim->setFault("/v3/device-list", unknown);
  LoadResult r = loadDevices();
  EXPECT_TRUE(r.error.contains(QLatin1String("mars"))) << r.error.toStdString();
  Fault types;
  types.patch = Json::parse(R"({"result":{"conDevices":[{"deviceId":7}]}})");
  gSim->setFault("/v3/device-list", types);
  r = loadDevices();
  EXPECT_TRUE(r.error.contains(QLatin1String("\"deviceId\" must be a string"))) << r.error.toStdString();
  // The list fault has to go first, or the load would end before it reaches the gateway.
  gSim->clearFaults();
  Fault gatewayDown;
  gatewayDown.httpStatus = 500;
  gSim->setFault("/gw-2/v1/fetch-infos", gatewayDown);
  r = loadDevices();
  // One failing gateway fails the whole load; the cameras of the other one are not reported as a
  // success.
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QLatin1String("Internal Server Error"))) << r.error.toStdString();
}

// A compromised front end or a broken proxy: an answer nested 100,000 levels deep, or one of
// 80 MB. Each ends the load with a clear error (the body log on, so its masking sees them too),
// and the client goes on working.
TEST_F(CloudNet, HostileAnswersEndInAClearError) {
  // Turns the debug log on, so the nested answer also passes through LogInterceptor::maskBody(),
  // which must survive it as well.
  LogCapture logs;
  ASSERT_TRUE(signIn(QStringLiteral("alice@example.com"), QStringLiteral("secret123")).ok);
  // The 80 MB answer is client_test_login_sim_huge's: made and sent, it is slow for this test.
  for (const auto& [kind, expected] : {std::pair{"deep", "nested more than 256 levels deep"}}) {
    std::string endpoint;
    Fault fault;
    ASSERT_TRUE(cloudsim::parseFaultSpec(std::string("/v3/device-list=") + kind, endpoint, fault));
    // Spent by one request, so the second load in this round gets a proper answer and shows that
    // the client still works.
    fault.remaining = 1;
    gSim->setFault(endpoint, fault);
    const LoadResult r = loadDevices(60000);  // 80 MB made, compressed and sent
    EXPECT_FALSE(r.ok) << kind;
    EXPECT_TRUE(r.error.contains(QLatin1String(expected))) << kind << ": " << r.error.toStdString();
    EXPECT_TRUE(loadDevices().ok) << kind;
  }
}

// Shows that the number of calls follows the groups and not the cameras: 200 cameras need 5 calls
// for regions and 10 for gateways.
TEST_F(CloudNet, ManyCamerasOverRegionsAndGateways) {
  ASSERT_TRUE(signIn(QStringLiteral("many@example.com"), QStringLiteral("secret123")).ok);
  ASSERT_TRUE(loadDevices().ok);
  EXPECT_EQ(Config::deviceInfos->size(), 200u);
  EXPECT_EQ(requestsEndingWith("/v1/dev-config").size(), 5u);
  EXPECT_EQ(requestsEndingWith("/v1/fetch-infos").size(), 10u);
}

// Follows a preview request through the command, the snapshot call and two delayed refreshes. The
// fake clock lets the test run the delays at once and check their lengths.
TEST_F(CloudNet, PreviewRefreshAfterConnection) {
  ASSERT_TRUE(signIn(QStringLiteral("alice@example.com"), QStringLiteral("secret123")).ok);
  ASSERT_TRUE(loadDevices().ok);
  std::vector<std::pair<QString, int>> commands;
  Api::sendEmptyCommand = [&](const QString& id, int cmd) { commands.emplace_back(id, cmd); };
  FakeClock clock;
  const QString id = QStringLiteral("NMBA000001");
  // A copy of the text: the refresh changes the record in place, and the old value is needed for
  // the comparison.
  const QString before = *Config::deviceInfos->front().info->base->snapshotUrlObs;
  // An id that is not in the list sends no command, so the count below is 1 after two calls.
  Api::requestPreview(QStringLiteral("unknown"));
  Api::requestPreview(id);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], std::make_pair(id, 518));
  // The first refresh is scheduled once the snapshot call has been answered, which takes turns of
  // the event loop.
  ASSERT_TRUE(waitFor([&] { return !clock.pending.empty(); }));
  EXPECT_EQ(gSim->snapshotCount(id.toStdString()), 1);
  clock.runNext();  // first refresh, 2 s after the snapshot answer
  ASSERT_TRUE(waitFor([&] { return !clock.pending.empty(); }));
  const QString after = *Config::deviceInfos->front().info->base->snapshotUrlObs;
  EXPECT_NE(after, before);
  EXPECT_TRUE(after.endsWith(QLatin1String("/1.jpg")));
  EXPECT_EQ(Config::deviceInfos->front().info->base->snapshotUrl(), after);
  clock.runNext();  // second refresh, 4 s after the first one's answer
  // Two of the four calls come from the device load, one per gateway; each refresh adds one more.
  ASSERT_TRUE(waitFor([&] { return requestsEndingWith("/v1/fetch-infos").size() == 4; }));
  EXPECT_EQ(clock.delays, (std::vector<int>{2000, 4000}));
  Api::sendEmptyCommand = nullptr;
}

// Plays the whole wake-up schedule, more than two minutes of it, without waiting.
TEST_F(CloudNet, WakeUpSendsTenPostsOnTheSchedule) {
  ASSERT_TRUE(signIn(QStringLiteral("alice@example.com"), QStringLiteral("secret123")).ok);
  ASSERT_TRUE(loadDevices().ok);
  FakeClock clock;
  const size_t before = gSim->wakeups().size();
  const DeviceInfo& garden = Config::deviceInfos->at(1);  // type 4
  const DeviceConfig& config = Config::deviceConfigs->at(1);
  Api::wakeUp(config.appKeepAliveUrl(), garden.did, QStringLiteral("IPC"), QStringLiteral("QRV"));
  // Adds up the delays as virtual time. The first POST is sent by the call itself and stands in
  // the list as 0.
  int offset = 0;
  std::vector<int> offsets{0};
  while (!clock.pending.empty()) {
    offset += clock.pending.front().first;
    offsets.push_back(offset);
    clock.runNext();
  }
  // The gaps grow by 3 s each time: 3, 6, 9 and so on up to 27, which makes 135 s in total.
  EXPECT_EQ(offsets, (std::vector<int>{0, 3000, 9000, 18000, 30000, 45000, 63000, 84000, 108000, 135000}));
  // The tasks have run, but their POSTs are still on the way; the answers do not matter here, just
  // their arrival at the simulator.
  ASSERT_TRUE(waitFor([&] { return gSim->wakeups().size() == before + 10; }));
  // The request carries the camera's `did`, which is not the same text as its device id.
  EXPECT_EQ(gSim->wakeups().back().deviceId, "WNMBA000002");
}

// Goes through the alarm calls in turn: the survey, two ways to cancel it, calendar, list and
// removal, and at last the clip download with its failures.
TEST_F(CloudNet, AlarmCallsAndClipDownload) {
  ASSERT_TRUE(signIn(QStringLiteral("alice@example.com"), QStringLiteral("secret123")).ok);
  ASSERT_TRUE(loadDevices().ok);

  // Optional, so that a handler that did not run can be told from one that got an empty list.
  std::optional<std::vector<Alarms>> survey;
  bool done = false;
  QString error;
  Api::getAlarmSurvey(nullptr, [&] { done = true; }, [&](const QString& e) { error = e; },
                      [&](const auto& a) { survey = a; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_TRUE(survey) << error.toStdString();
  EXPECT_EQ(survey->size(), 4u);  // cameras with alarms

  // A cancelled survey reports through error, then done.
  Fault silentSurvey;
  silentSurvey.silent = true;
  silentSurvey.remaining = 1;
  gSim->setFault("/v1/alarms-survey", silentSurvey);
  auto token = std::make_shared<CancelToken>();
  done = false;
  error.clear();
  Api::getAlarmSurvey(token, [&] { done = true; }, [&](const QString& e) { error = e; }, [&](const auto&) {});
  ASSERT_TRUE(waitFor([&] { return !requestsEndingWith("/v1/alarms-survey").empty() && !gSim->requests().empty(); }));
  token->cancel();
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(error, "Request cancelled");

  // A cancel that arrives while the answer is parsed on the pool: every pool thread is held, so the
  // parse waits there until the cancel is in; the survey then ends as cancelled, never with alarms.
  auto* nam = HttpManager::getInstance().findChild<QNetworkAccessManager*>();
  // Found as a child of the client, which has no accessor for it; the manager's own signal tells
  // when an answer is in.
  ASSERT_NE(nam, nullptr);
  bool answered = false;
  // Noted a turn later: after the client's own handling of the finished answer, which hands it to the pool.
  const auto watch = QObject::connect(nam, &QNetworkAccessManager::finished, nam, [&](QNetworkReply* reply) {
    if (reply->url().path().endsWith("/v1/alarms-survey"))
      QMetaObject::invokeMethod(nam, [&] { answered = true; }, Qt::QueuedConnection);
  });
  // Held from before the request until after the cancel. Without it the parse could finish first,
  // and the test would depend on chance.
  PoolHold hold;
  ASSERT_TRUE(hold.held());
  token = std::make_shared<CancelToken>();
  done = false;
  error.clear();
  bool succeeded = false;
  Api::getAlarmSurvey(token, [&] { done = true; }, [&](const QString& e) { error = e; },
                      [&](const auto&) { succeeded = true; });
  const bool wasAnswered = waitFor([&] { return answered; });
  // Cancel first, then release: in the other order the parsed answer could be delivered before the
  // cancel.
  token->cancel();
  hold.release();
  // Disconnected before the assertions, which may leave the test early, because the slot refers to
  // local variables.
  QObject::disconnect(watch);
  ASSERT_TRUE(wasAnswered);
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(error, "Request cancelled");

  // Type 5 goes to its typed path; the calendar, the list and the removal agree.
  const QString bell = QStringLiteral("NMBA000003");
  std::vector<QString> days;
  Api::getAlarmCalendar(bell, [&](const std::vector<QString>& d) { days = d; });
  ASSERT_TRUE(waitFor([&] { return !days.empty(); }));
  EXPECT_EQ(requestsEndingWith("/alarms-calendar").back().path, "/emc/emc-eu/v1/5/alarms-calendar");
  std::optional<std::vector<Alarms>> list;
  done = false;
  Api::getAlarmList(bell, days.front(), [&] { done = true; }, [&](const QString& e) { error = e; },
                    [&](const auto& a) { list = a; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_TRUE(list && !list->empty()) << error.toStdString();
  // A copy, as its time stamp and clip address are used further down, after the alarm has been
  // removed.
  const Alarms first = list->front();
  EXPECT_EQ(first.cdate(), days.front());
  bool removed = false;
  Api::deleteAlarms(bell, days.front(), {first.cts()}, [&] { removed = true; });
  ASSERT_TRUE(waitFor([&] { return removed; }));
  EXPECT_TRUE(requestsEndingWith("/alarms-remove").back().error.empty());

  done = false;
  error.clear();
  Api::getAlarmList(QStringLiteral("missing"), days.front(), [&] { done = true; }, [&](const QString& e) { error = e; },
                    [&](const auto&) {});
  // Checked without a wait: an unknown camera is reported before getAlarmList() returns, as there
  // is nothing to send.
  EXPECT_TRUE(done);
  EXPECT_EQ(error, "param info error");

  QTemporaryDir dir;
  // The folders do not exist yet; the download has to make them.
  const QString clip = dir.filePath("rec/Temp/alert-" + first.cts() + ".ts");
  bool downloaded = false;
  Api::download(first.avs->front().url(), clip, [&] { downloaded = true; });
  ASSERT_TRUE(waitFor([&] { return downloaded; }));
  QFile f(clip);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(1), QByteArray(1, 0x47));
  EXPECT_EQ(QDir(dir.filePath("rec/Temp")).entryList(QDir::Files).size(), 1);  // no temporary left

  // Failures leave no file at all.
  struct Failing { QString url; const char* expected; };
  Fault silent;
  silent.silent = true;
  gSim->setFault("/silent.ts", silent);
  HttpManager::getInstance().setTimeouts({1000, 1500, 1000});
  // Three places to fail: an answer with status 404, a transfer without data that the idle limit
  // ends, and a plain http address that is refused before a file is opened.
  for (const Failing& c : {Failing{gSim->origin().c_str() + QStringLiteral("/media/nothing-here"), "404"},
                           Failing{gSim->origin().c_str() + QStringLiteral("/media/clip/X/silent.ts"), "timed out"},
                           Failing{QStringLiteral("http://127.0.0.1:1/clip.ts"), "https"}}) {
    const QString target = dir.filePath("fail/alert.ts");
    QString failure;
    bool finished = false;
    // Called on the client directly, because the test needs the failure text. Either handler ends
    // the wait, so a wrong success shows up as a missing text and not as a time-out.
    HttpManager::getInstance().download(c.url, target, [&](const QString& e) { failure = e; finished = true; },
                                        [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_TRUE(failure.contains(QLatin1String(c.expected))) << failure.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    // Hidden files are listed too, so that a leftover temporary would be found whatever its name.
    EXPECT_TRUE(QDir(dir.filePath("fail")).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }
}
