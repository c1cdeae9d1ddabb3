#pragma once
// A throwaway certificate for serving https in tests: made in memory at start, signed by its own key, and
// so trusted by no client that checks certificates.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace refserver {

struct SelfSignedCert {
    std::unique_ptr<X509, void (*)(X509*)> cert{nullptr, X509_free};
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{nullptr, EVP_PKEY_free};

    // For the host name "127.0.0.1", valid for an hour. Empty pointers when OpenSSL fails.
    static SelfSignedCert make();
};

}  // namespace refserver
