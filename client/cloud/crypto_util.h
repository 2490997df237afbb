// Sealing of the sign-in password in a NaCl box (Curve25519, XSalsa20, Poly1305) with the keys
// the cloud's challenge hands out.
#pragma once

#include <QByteArray>
#include <QString>

namespace crypto_util {

// The sealed password as standard Base64: the box of the password (one byte per UTF-16 unit)
// without its 16 leading zero bytes. Keys are Base64 texts of 32 bytes; throws
// std::invalid_argument when they are not.
QString encrypt(const QString& password, const QByteArray& nonce, const QString& clientSecretKey,
                const QString& serverPubKey);
// The box output without the 16 leading bytes that the box format sets to zero.
QByteArray clearZero(const QByteArray& boxed);
// `n` bytes from the secure random source of the NaCl implementation.
QByteArray randomBytes(int n);

}  // namespace crypto_util
