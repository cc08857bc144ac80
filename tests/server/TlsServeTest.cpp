// The research calls over HTTPS: a client that trusts the server's certificate gets the same
// answers as over plain HTTP, and a client that never completes its TLS handshake, or speaks
// plain HTTP to the TLS port, is let go without an answer.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "RawConnection.h"
#include "TestServer.h"
#include "proto/Envelope.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace std::chrono_literals;
using nimbrel::server::HttpServer;

// A self-signed certificate for 127.0.0.1, valid for a day, with its key, as PEM files.
void writeCertificate(const fs::path& certFile, const fs::path& keyFile) {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    ASSERT_TRUE(key && cert);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        ASSERT_NE(ext, nullptr);
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    ASSERT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);
    FILE* c = std::fopen(certFile.c_str(), "w");
    FILE* k = std::fopen(keyFile.c_str(), "w");
    ASSERT_TRUE(c && k);
    PEM_write_X509(c, cert.get());
    PEM_write_PrivateKey(k, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(c);
    std::fclose(k);
}

TEST(TlsServe, ResearchCallsAnswerOverHttpsAndStalledHandshakesAreCutOff) {
    TempDir dir;
    const fs::path cert = dir.path() / "cert.pem", key = dir.path() / "key.pem";
    writeCertificate(cert, key);
    TestDatabase database;
    const std::string gameKey = randomKey();
    auto db =
        nimbrel::server::Store::open(database.location(), nimbrel::server::Store::Mode::CreateIfMissing);
    nimbrel::server::addGame(*db, 18, gameKey, "tls", {}, false);
    auto settings = testSettings();
    settings.requestDeadline = 1s;
    nimbrel::server::Api api(*db, settings);
    nimbrel::server::ListenOptions listen;
    listen.tlsCertFile = cert.string();
    listen.tlsKeyFile = key.string();
    HttpServer http(api, settings, listen);
    ASSERT_TRUE(http.tls());

    httplib::SSLClient client("127.0.0.1", http.port());
    client.set_ca_cert_path(cert.c_str());
    client.enable_server_certificate_verification(true);
    const auto plainStatus = [&] {
        // The same request a plain client sends; the answer's envelope is what counts.
        Client reference(0, 18, gameKey);
        return reference.encryptParams({}, false);
    }();
    const auto res = client.Get("/lumora/TRUNK/api/game_status?ID=18&Data=" + formEncode(plainStatus));
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    const auto envelope = proto::readEnvelope(res->body);
    ASSERT_TRUE(envelope) << res->body;
    EXPECT_EQ(envelope->httpCode, 200);

    RawConnection stalled(http.port());  // connects, never says hello
    EXPECT_TRUE(stalled.closedWithin(5s));
    RawConnection plain(http.port());
    plain.send("GET /lumora/TRUNK/api/game_status HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(plain.readUntilClosed(5s).find("HTTP/1.1 200"), std::string::npos);
}

}  // namespace
