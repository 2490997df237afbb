/*
 * Seals a password for sign-in and supplies random bytes. encrypt() checks the nonce and both
 * keys, pads the message as crypto_box expects, seals it, then wipes the padded password and the
 * decoded secret key before it looks at the result. No state is kept between calls, so encrypt()
 * and randomBytes() both run initSodium() themselves.
 */
#include "cloud/crypto_util.h"

#include "cloud/signature_interceptor.h"

#include <sodium.h>

#include <stdexcept>

namespace crypto_util {

namespace {

// Can be repeated: sodium_init() returns 1 once the library is set up, so only a negative result
// is a failure.
void initSodium() {
  if (sodium_init() < 0) throw std::runtime_error("the crypto library could not be initialised");
}

QByteArray key(const QString& base64, const char* what) {
  const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // The length is checked on the decoded bytes, because crypto_box reads 32 bytes from a key
  // pointer whatever the array holds.
  if (base64.isNull() || !decoded || decoded.decoded.size() != 32)
    throw std::invalid_argument(std::string(what) + " is not a 32-byte key in Base64");
  return decoded.decoded;
}

}  // namespace

QByteArray randomBytes(int n) {
  initSodium();
  QByteArray out(n, Qt::Uninitialized);
  randombytes_buf(out.data(), static_cast<size_t>(out.size()));
  return out;
}

QByteArray clearZero(const QByteArray& boxed) { return boxed.mid(crypto_box_BOXZEROBYTES); }

QString encrypt(const QString& password, const QByteArray& nonce, const QString& clientSecretKey,
                const QString& serverPubKey) {
  initSodium();
  if (nonce.size() != crypto_box_NONCEBYTES) throw std::invalid_argument("the nonce must be 24 bytes");
  QByteArray secret = key(clientSecretKey, "the client secret key");
  const QByteArray pub = key(serverPubKey, "the server public key");
  // crypto_box wants 32 zero bytes ahead of the text and writes as many bytes as it reads: a
  // password of 9 characters makes 41 bytes in and out, and 25 after clearZero().
  QByteArray message(crypto_box_ZEROBYTES, '\0');
  message += SignatureInterceptor::lowBytes(password);
  QByteArray boxed(message.size(), '\0');
  const int rc = crypto_box(reinterpret_cast<unsigned char*>(boxed.data()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<unsigned long long>(message.size()),
                            reinterpret_cast<const unsigned char*>(nonce.constData()),
                            reinterpret_cast<const unsigned char*>(pub.constData()),
                            reinterpret_cast<const unsigned char*>(secret.constData()));
  sodium_memzero(message.data(), static_cast<size_t>(message.size()));
  sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
  if (rc != 0) throw std::invalid_argument("the password could not be sealed with these keys");
  return QString::fromLatin1(clearZero(boxed).toBase64());
}

}  // namespace crypto_util
