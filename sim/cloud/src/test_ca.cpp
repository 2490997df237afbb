/*
 * Makes a CA and a server certificate signed by it, both with new P-256 keys. makeTestPki builds
 * the CA first, because the server certificate takes its issuer name, key identifier and signature
 * from it. newCert fills in the common fields, addExt adds the extensions, and signing comes last
 * since the signature covers them all. caPem exports only the CA certificate, never a key.
 */
#include "test_ca.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

namespace cloudsim {

namespace {

std::string opensslError(const char* what) {
  char buf[256];
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  return std::string(what) + ": " + buf;
}

// The context gives OpenSSL both certificates, as some values are computed: "hash" reads the
// subject's key and "keyid:always" the issuer's key identifier. X509_add_ext stores a copy, so ext
// is freed here either way.
bool addExt(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// Leaves the issuer, the extensions and the signature to the caller.
X509Ptr newCert(EVP_PKEY* key, const std::string& cn, long serial) {
  X509Ptr cert(X509_new());
  // Versions count from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting an hour in the past tolerates a client whose clock is a little slow.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Nimbra cloud simulator"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  return cert;
}

bool isIp(const std::string& s) {
  unsigned char buf[16];
  return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

}  // namespace

std::string TestPki::caPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, caCert.get());
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  // The data still belongs to the BIO, so it must be copied before BIO_free.
  std::string pem(data, static_cast<size_t>(len));
  BIO_free(bio);
  return pem;
}

bool makeTestPki(const std::vector<std::string>& names, TestPki& out, std::string& error) {
  out.caKey.reset(EVP_EC_gen("P-256"));
  out.serverKey.reset(EVP_EC_gen("P-256"));
  if (!out.caKey || !out.serverKey) { error = opensslError("key generation"); return false; }

  // Serial numbers differ per run so that a client never mixes two runs' certificates up.
  unsigned char r[4] = {};
  RAND_bytes(r, sizeof r);
  // The 0x3F mask keeps the serial below 2^30, so it stays positive and serial + 1 fits even a
  // 32-bit long.
  long serial = ((r[0] & 0x3F) << 24) | (r[1] << 16) | (r[2] << 8) | r[3];
  if (serial == 0) serial = 1;

  out.caCert = newCert(out.caKey.get(), "Nimbra cloud simulator test CA", serial);
  X509* ca = out.caCert.get();
  // Issuer and subject are the same, which makes this certificate self-signed.
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  if (!addExt(ca, ca, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
      !addExt(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !addExt(ca, ca, NID_subject_key_identifier, "hash") ||
      X509_sign(ca, out.caKey.get(), EVP_sha256()) == 0) {
    error = opensslError("CA certificate");
    return false;
  }

  std::string san;
  for (const auto& n : names) {
    if (!san.empty()) san += ",";
    // Clients look for an address among the IP entries, so the two kinds need their own prefix.
    // The names "a" and "b" give "DNS:a,DNS:b".
    san += (isIp(n) ? "IP:" : "DNS:") + n;
  }
  // One CA may not issue the same serial twice, hence the + 1.
  out.serverCert = newCert(out.serverKey.get(), names.empty() ? "localhost" : names.front(), serial + 1);
  X509* srv = out.serverCert.get();
  X509_set_issuer_name(srv, X509_get_subject_name(ca));
  if (!addExt(srv, ca, NID_basic_constraints, "critical,CA:FALSE") ||
      !addExt(srv, ca, NID_key_usage, "critical,digitalSignature") ||
      !addExt(srv, ca, NID_ext_key_usage, "serverAuth") ||
      !addExt(srv, ca, NID_authority_key_identifier, "keyid:always") ||
      (!san.empty() && !addExt(srv, ca, NID_subject_alt_name, san)) ||
      X509_sign(srv, out.caKey.get(), EVP_sha256()) == 0) {
    error = opensslError("server certificate");
    return false;
  }
  return true;
}

}  // namespace cloudsim
