#pragma once

#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace fake_service {

// A throw-away self-signed certificate for 127.0.0.1 and localhost, valid for a day, with its
// key: what the loopback servers of the tests serve HTTPS with.
class TestCertificate {
 public:
  TestCertificate();  // throws std::runtime_error
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  EVP_PKEY* key() const { return _key; }
  X509* certificate() const { return _certificate; }
  // The certificate in PEM, for a client that trusts it explicitly.
  std::string pem() const;

 private:
  void release();

  EVP_PKEY* _key = nullptr;
  X509* _certificate = nullptr;
};

}  // namespace fake_service
