#include "commons/network/reader/trusted_roots.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace {

std::mutex& rootsMutex() {
  static std::mutex mutex;
  return mutex;
}

QByteArray& extraRoots() {
  static QByteArray pem;
  return pem;
}

// Adds the extra roots to the store of a connection's TLS context, after the system's.
CURLcode addExtraRoots(CURL*, void* context, void*) {
  const QByteArray pem = trusted_roots::extra();
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
  const std::unique_ptr<BIO, decltype(&BIO_free)> input(
      BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
  while (X509* certificate = PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, certificate);  // a copy already there is no failure
    X509_free(certificate);
  }
  ERR_clear_error();  // the end of the PEM text reads as an error
  return CURLE_OK;
}

}  // namespace

namespace trusted_roots {

void setExtra(QByteArray pem) {
  std::lock_guard lock(rootsMutex());
  extraRoots() = std::move(pem);
}

QByteArray extra() {
  std::lock_guard lock(rootsMutex());
  return extraRoots();
}

void apply(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (extra().isEmpty()) return;
  // The extra roots go into this connection's own store: the store the reader keeps for its
  // connections holds the system's roots only.
  curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, addExtraRoots);
}

}  // namespace trusted_roots
