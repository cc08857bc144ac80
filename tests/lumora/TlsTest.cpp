/*
 * Runs the real server over TLS on a loopback port and checks which connections the client and the
 * server accept. The fixture creates a throwaway certificate, a database with one game and one
 * user, and the server on top of them. Each login attempt uses a new client session whose host
 * name and CA file the test picks, so one server covers the untrusted, misnamed and accepted
 * cases. Raw connections cover peers that never complete a handshake.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "SessionHarness.h"
#include "server/Admin.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/RawConnection.h"
#include "server/Store.h"

namespace nimbrel {
namespace {

using namespace lumora_testing;
namespace srv = nimbrel::server;

// The free function is a template argument, so the deleter holds no state and unique_ptr can
// create it by itself. It must return void, which is why the BIO alias uses BIO_free_all and not
// BIO_free, which returns int.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Extension = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

// The callback must return 1 on success, as the OpenSSL PEM writers do. The memory belongs to the
// BIO, so the text is copied into a string before the BIO is freed.
std::string pem(const std::function<int(BIO*)>& write) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) throw std::runtime_error("PEM output failed");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// A self-signed certificate for the address 127.0.0.1 only, written as PEM files.
struct SelfSignedCertificate {
    std::string certFile, keyFile;

    explicit SelfSignedCertificate(const std::filesystem::path& dir) {
        Key key(EVP_EC_gen("P-256"));
        Cert cert(X509_new());
        if (!key || !cert) throw std::runtime_error("key generation failed");
        // Version numbers count from zero, so 2 means X.509 v3, the version that allows
        // extensions.
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
        // Valid from a minute ago for an hour from now, so a small difference between clocks does
        // not make it not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
        X509_set_pubkey(cert.get(), key.get());
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate needs.
        X509_set_issuer_name(cert.get(), name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The certificate is passed as both issuer and subject. The "hash" key identifier below is
        // computed from the subject's public key, so the key must already be set.
        X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
        // The alternative name lists only the IP address, so a connection to "localhost" does not
        // match. The CA and keyCertSign entries let the same certificate act as the trust root in
        // the client's CA file.
        const std::pair<int, const char*> extensions[] = {
            {NID_subject_alt_name, "IP:127.0.0.1"},
            {NID_basic_constraints, "critical,CA:TRUE"},
            {NID_key_usage, "critical,digitalSignature,keyCertSign"},
            {NID_subject_key_identifier, "hash"},
        };
        for (const auto& [nid, value] : extensions) {
            Extension ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
            if (!ext || X509_add_ext(cert.get(), ext.get(), -1) != 1)
                throw std::runtime_error("bad extension");
        }
        // Signing comes last because the signature covers the fields and extensions set above.
        // X509_sign returns the signature length, so 0 means failure.
        if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("signing failed");
        certFile = (dir / "cert.pem").string();
        keyFile = (dir / "key.pem").string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the server opens it.
        std::ofstream(certFile) << pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
        std::ofstream(keyFile) << pem([&](BIO* b) {
            // With no cipher given the key is written unencrypted, and the server needs no
            // passphrase.
            return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    }
};

struct TlsServer : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<SelfSignedCertificate> certificate;
    srv::Settings settings;
    std::unique_ptr<srv::Store> db;
    std::unique_ptr<srv::Api> api;
    std::unique_ptr<srv::HttpServer> http;

    void SetUp() override {
        // Two random numbers in the directory name keep parallel test runs apart.
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("nimbrel-tls-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        certificate = std::make_unique<SelfSignedCertificate>(dir);
        // The lowest password hashing costs keep the logins quick.
        settings.hashOps = crypto_pwhash_OPSLIMIT_MIN;
        settings.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
        settings.log = [](std::string_view) {};
        // Kept well below the five seconds that the stalled connection test waits for the server
        // to hang up.
        settings.requestDeadline = std::chrono::seconds(1);
        db = srv::Store::open((dir / "research.sqlite").string(), srv::Store::Mode::CreateIfMissing);
        // The game id and key are the ones SessionHarness::init uses, so the session and the
        // server share a key.
        srv::addGame(*db, kGameID, kKey, "nimbrel", srv::GameFlags{}, false);
        srv::addUser(*db, settings, kGameID, "ann", "pw-ann", std::nullopt);
        api = std::make_unique<srv::Api>(*db, settings);
        srv::ListenOptions listen;
        listen.tlsCertFile = certificate->certFile;
        listen.tlsKeyFile = certificate->keyFile;
        http = std::make_unique<srv::HttpServer>(*api, settings, listen);
    }
    void TearDown() override {
        // Taken down in reverse order of creation, since the server was built on the Api and the
        // Api on the Store. The directory goes last, once the database is closed.
        http.reset();
        api.reset();
        db.reset();
        // The error_code overload reports a failed removal without throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Logs in over HTTPS at `host`, trusting `caFile` (empty: the system's certificates).
    std::optional<LMErrorEvent> logInThrough(const std::string& host, const std::string& caFile) {
        engine::HttpClient::Options options;
        options.timeoutMs = 5000;
        options.caFile = caFile;
        SessionHarness h(options);
        h.init("https://" + host + ":" + std::to_string(http->port()) + "/lumora/TRUNK/");
        bool ok = false;
        std::optional<LMErrorEvent> error;
        h.session->LogIn(
            "ann", "pw-ann", false, [&](const LMGameStatus&, const LMLogin&) { ok = true; },
            [&](const LMErrorEvent& e) { error = e; });
        // Either callback ends the wait. If neither comes, this records a failure and the function
        // returns an empty optional, the same value as a successful login.
        EXPECT_TRUE(h.pumpUntil([&] { return ok || error; }));
        h.http->closeIdleConnections();
        return error;
    }
};

TEST_F(TlsServer, CertificatesAndHostNamesAreVerified) {
    ASSERT_TRUE(http->tls());
    const auto untrusted = logInThrough("127.0.0.1", "");
    // Stops the test here if the login succeeded, since the next lines dereference the error.
    ASSERT_TRUE(untrusted);
    EXPECT_EQ(untrusted->type, LMErrorEvent::Type::SecurityError) << untrusted->toString();
    EXPECT_EQ(untrusted->kind, "SecurityError");

    // The certificate is trusted this time, so only the host name can cause the refusal.
    const auto wrongName = logInThrough("localhost", certificate->certFile);
    ASSERT_TRUE(wrongName);
    EXPECT_EQ(wrongName->type, LMErrorEvent::Type::SecurityError) << wrongName->toString();

    const auto trusted = logInThrough("127.0.0.1", certificate->certFile);
    // The message is evaluated only when the expectation fails, which is when trusted holds an
    // error to print.
    EXPECT_FALSE(trusted) << trusted->toString();
}

TEST_F(TlsServer, StalledHandshakesAndPlainHttpAreLetGoWithoutAnAnswer) {
    using namespace std::chrono_literals;
    testing_support::RawConnection stalled(http->port());  // connects, never says hello
    EXPECT_TRUE(stalled.closedWithin(5s));
    testing_support::RawConnection plain(http->port());
    plain.send("GET /lumora/TRUNK/api/game_status HTTP/1.1\r\nHost: x\r\n\r\n");
    // Only an HTTP answer is ruled out, so TLS alert bytes before the close would still pass.
    EXPECT_EQ(plain.readUntilClosed(5s).find("HTTP/1.1"), std::string::npos);
    EXPECT_FALSE(logInThrough("127.0.0.1", certificate->certFile));  // and the server answers on
}

}  // namespace
}  // namespace nimbrel
