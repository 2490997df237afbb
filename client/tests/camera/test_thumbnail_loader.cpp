// The picture loader of the cards and the alarm screens against a small HTTPS server on
// loopback: caching, one download per picture, and its refusals of http redirects and oversize
// answers (refused URLs are in the camera view's tests).
#include <QBuffer>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <openssl/pem.h>

#include "cloud/http_manager.h"
#include "test_ca.h"
#include "ui/camera/thumbnail_loader.h"

namespace {

// Runs ThumbnailLoader against a real TLS connection whose certificate comes from a test authority
// made at start-up. The helpers turn the OpenSSL certificate and key into PEM for Qt, and
// PictureServer answers with generated pictures while counting requests. The set-up order matters:
// the authority file and its environment variable come first, then the server and the loader. The
// tests share one loader, its cache and the server's counters, so their order matters too.
QByteArray pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  QByteArray out(data, static_cast<int>(size));
  BIO_free(bio);
  return out;
}

QByteArray pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // Written without a cipher or passphrase, so QSslKey can read it without asking for one.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // The data pointer points into the BIO's own memory, so the bytes are copied before BIO_free
  // releases it.
  QByteArray out(data, static_cast<int>(size));
  BIO_free(bio);
  return out;
}

QByteArray png(QColor colour) {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Answers GET /ok.png, /big.png (9 MiB), /to-http and /to-https (redirects to /ok.png), and
// counts the requests per path.
class PictureServer : public QObject {
 public:
  // Qt has to be told the key type, so the test authority must keep issuing EC keys. listen() gets
  // no port and the system picks a free one, which url() then reads back.
  explicit PictureServer(const cloudsim::TestPki& pki) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(QSslCertificate(pem(pki.serverCert.get())));
    ssl.setPrivateKey(QSslKey(pem(pki.serverKey.get()), QSsl::Ec));
    server_.setSslConfiguration(ssl);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
      while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) serve(socket);
    });
    server_.listen(QHostAddress::LocalHost);
  }
  QString url(const char* path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path));
  }
  QHash<QByteArray, int> hits;

 private:
  // Collects a request until its blank line, as it may arrive in pieces, then sends one answer and
  // closes. The buffer is shared with the handler and lives as long as the socket's connection to
  // it.
  void serve(QSslSocket* socket) {
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
      *request += socket->readAll();
      if (!request->contains("\r\n\r\n")) return;
      // The second word of the request line: "GET /ok.png HTTP/1.1" gives "/ok.png".
      const QByteArray path = request->split(' ').value(1);
      request->clear();
      ++hits[path];
      QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
      QByteArray body;
      if (path == "/ok.png") {
        body = png(Qt::red);
      } else if (path == "/big.png") {
        // A valid picture followed by zeros. 9 MiB is 9437184 bytes against a limit of 8388608,
        // and a decoder could still read the picture at the front, so the refusal must come from
        // the size.
        body = png(Qt::blue) + QByteArray(9 * 1024 * 1024, '\0');
      } else if (path == "/to-http" || path == "/to-https") {
        const QString to = url("/ok.png").replace(QLatin1String("https:"),
                                                   path == "/to-http" ? QLatin1String("http:") : QLatin1String("https:"));
        head = "HTTP/1.1 302 Found\r\nLocation: " + to.toLatin1() + "\r\n";
      } else {
        head = "HTTP/1.1 404 Not Found\r\n";
      }
      socket->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
      // Qt sends what is still waiting to be written before it closes, so the answer is not cut
      // short.
      socket->disconnectFromHost();
    });
  }

  QSslServer server_;
};

}  // namespace

class TestThumbnailLoader : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir dir_;
  cloudsim::TestPki pki_;
  std::unique_ptr<PictureServer> server_;
  ThumbnailLoader* loader_ = nullptr;

  // Makes the asynchronous load synchronous for the tests. The result starts as a 1x1 picture, so
  // a timeout returns something that is not null and cannot pass for a refusal, which gives a null
  // image.
  QImage loadNow(const QString& url) {
    QObject context;
    bool called = false;
    QImage got(1, 1, QImage::Format_RGB32);
    loader_->load(QUrl(url), &context, [&](const QImage& image) {
      called = true;
      got = image;
    });
    if (!QTest::qWaitFor([&] { return called; }, 20000)) qWarning("no answer for %s", qPrintable(url));
    return got;
  }

 private slots:
  void initTestCase() {
    std::string error;
    QVERIFY2(cloudsim::makeTestPki({"127.0.0.1"}, pki_, error), error.c_str());
    QFile ca(dir_.filePath("ca.pem"));
    QVERIFY(ca.open(QIODevice::WriteOnly));
    ca.write(QByteArray::fromStdString(pki_.caPem()));
    // Closed here so that the whole certificate is on disk before anything reads it.
    ca.close();
    // The loader trusts what the cloud client trusts.
    qputenv(HttpManager::kCaFileVariable, QFile::encodeName(ca.fileName()));
    server_ = std::make_unique<PictureServer>(pki_);
    // Made after the environment variable is set and with a cache folder in the temporary
    // directory, so that no run finds pictures of an earlier one. This test object owns it as its
    // parent.
    loader_ = new ThumbnailLoader(dir_.filePath("cache"), this);
  }

  // Has to run before the redirect test, as it does by its place in the class: following /to-https
  // requests /ok.png too and would spoil the count of 1 below.
  void loadsOnceAndKeepsThePictureInMemory() {
    const QUrl url(server_->url("/ok.png"));
    QVERIFY(loader_->cached(url).isNull());  // starts the download
    QSignalSpy loaded(loader_, &ThumbnailLoader::loaded);
    const QImage first = loadNow(url.toString());  // joins it
    QCOMPARE(first.size(), QSize(4, 3));
    QCOMPARE(first.pixelColor(0, 0), QColor(Qt::red));
    // One signal although both cached() and load() asked for the picture.
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().first().toUrl(), url);
    QCOMPARE(loader_->cached(url).pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(loadNow(url.toString()).size(), QSize(4, 3));
    // Two cached() and two load() calls have led to a single request.
    QCOMPARE(server_->hits.value("/ok.png"), 1);
  }

  void refusesOversizeAndHttpRedirects_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shown");
    QTest::newRow("over 8 MiB") << "/big.png" << false;
    QTest::newRow("redirect to http") << "/to-http" << false;
    QTest::newRow("redirect to https") << "/to-https" << true;
    QTest::newRow("not found") << "/missing.png" << false;
  }
  // A refusal shows as a null image. The request count of 1 also proves that the server was
  // reached and that a failed load is not tried again; for a redirect it counts the first path,
  // not its target.
  void refusesOversizeAndHttpRedirects() {
    QFETCH(QString, path);
    QFETCH(bool, shown);
    const QImage image = loadNow(server_->url(path.toLatin1().constData()));
    QCOMPARE(!image.isNull(), shown);
    QCOMPARE(server_->hits.value(path.toLatin1()), 1);
  }
};

QTEST_MAIN(TestThumbnailLoader)
#include "test_thumbnail_loader.moc"
