/*
 * Builds a P-256 key and an X.509 certificate signed with it, and hands both back as owning
 * pointers, or as two nulls when creation or signing fails.
 */
#include "tools/refserver/SelfSignedCert.h"

#include <openssl/x509v3.h>

namespace refserver {

SelfSignedCert SelfSignedCert::make() {
    SelfSignedCert out;
    out.key.reset(EVP_EC_gen("P-256"));
    out.cert.reset(X509_new());
    if (!out.key || !out.cert) return SelfSignedCert{};
    X509* x = out.cert.get();
    // The field counts from zero, so 2 means X.509 v3.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Starting a minute ago tolerates a client clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, out.key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // The signature covers the names, dates and key, so they are set before signing.
    X509_set_issuer_name(x, name);
    if (X509_sign(x, out.key.get(), EVP_sha256()) == 0) return SelfSignedCert{};
    return out;
}

}  // namespace refserver
