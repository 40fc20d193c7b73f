/*
 * Makes a P-256 key and a certificate signed with it in memory, owns both until destruction, and
 * can write the certificate out as PEM text.
 */
#include "test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace fake_service {

TestCertificate::TestCertificate() : _key(EVP_EC_gen("P-256")), _certificate(X509_new()) {
  if (!_key || !_certificate) {
    // The destructor does not run when a constructor throws, so whichever part was created is
    // freed here; both free functions accept null.
    release();
    throw std::runtime_error("cannot create a test certificate");
  }
  X509* cert = _certificate;
  // The field counts from zero: 2 means version 3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Starts a minute in the past to tolerate small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, _key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name,
                                                "IP:127.0.0.1,DNS:localhost")) {
    // Adds a copy, so the original is freed afterwards.
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
  }
  // Signed last, because the signature covers all fields set above.
  if (X509_sign(cert, _key, EVP_sha256()) == 0) {
    release();
    throw std::runtime_error("cannot sign the test certificate");
  }
}

TestCertificate::~TestCertificate() { release(); }

void TestCertificate::release() {
  X509_free(_certificate);
  EVP_PKEY_free(_key);
  _certificate = nullptr;
  _key = nullptr;
}

std::string TestCertificate::pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, _certificate);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // Copied before BIO_free releases the buffer that data points to.
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return text;
}

}  // namespace fake_service
