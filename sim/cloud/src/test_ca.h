// A throw-away certificate authority and server certificate, made fresh at every start so that
// clients can verify the simulator's TLS against a CA file instead of switching checks off.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace cloudsim {

struct X509Deleter { void operator()(X509* x) const { X509_free(x); } };
struct PKeyDeleter { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyDeleter>;

struct TestPki {
  X509Ptr caCert;
  PKeyPtr caKey;
  X509Ptr serverCert;
  PKeyPtr serverKey;
  std::string caPem() const;
};

// Names are host names or IP addresses the server certificate is valid for.
// Returns false and fills `error` when OpenSSL fails.
bool makeTestPki(const std::vector<std::string>& names, TestPki& out, std::string& error);

}  // namespace cloudsim
