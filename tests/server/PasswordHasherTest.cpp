// Password hashes: what the hasher writes libsodium reads and the other way round, so the
// accounts of every earlier database keep working; a wrong secret or a damaged hash string is
// refused without a crash; and the hasher keeps its memory from one hash to the next.

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "server/Argon2id.h"
#include "server/PasswordHasher.h"

namespace {

using nimbrel::server::parsePhc;
using nimbrel::server::PasswordHasher;

constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_MIN;
constexpr std::size_t kMemory = crypto_pwhash_MEMLIMIT_MIN;  // 8 KiB: quick, same algorithm

std::string sodiumHash(const std::string& secret, int algorithm = crypto_pwhash_ALG_ARGON2ID13,
                       unsigned long long ops = kOps) {
    char out[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str_alg(out, secret.data(), secret.size(), ops, kMemory, algorithm), 0);
    return out;
}

bool sodiumVerifies(const std::string& hash, const std::string& secret) {
    return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

TEST(PasswordHasher, ItsHashesAndLibsodiumsAreInterchangeable) {
    PasswordHasher hasher(kOps, kMemory, 2);
    const std::vector<std::string> secrets = {"correct horse", "", "ünïcødé ✓", std::string(300, 'x')};
    for (const auto& secret : secrets) {
        SCOPED_TRACE(secret);
        const std::string ours = hasher.hash(secret);
        EXPECT_TRUE(sodiumVerifies(ours, secret)) << ours;
        EXPECT_FALSE(sodiumVerifies(ours, secret + "!"));
        const std::string theirs = sodiumHash(secret);
        EXPECT_TRUE(hasher.verify(theirs, secret)) << theirs;
        EXPECT_FALSE(hasher.verify(theirs, secret + "!"));
        EXPECT_TRUE(hasher.verify(ours, secret));
    }
    // Two hashes of one secret differ by their salts.
    EXPECT_NE(hasher.hash("same"), hasher.hash("same"));
}

TEST(PasswordHasher, OtherAlgorithmsAreCheckedByLibsodium) {
    PasswordHasher hasher(kOps, kMemory, 1);
    const std::string argon2i =
        sodiumHash("old secret", crypto_pwhash_ALG_ARGON2I13, crypto_pwhash_argon2i_OPSLIMIT_MIN);
    ASSERT_EQ(argon2i.rfind("$argon2i$", 0), 0u) << argon2i;
    EXPECT_TRUE(hasher.verify(argon2i, "old secret"));
    EXPECT_FALSE(hasher.verify(argon2i, "new secret"));
}

TEST(PasswordHasher, DamagedHashStringsMatchNoSecret) {
    PasswordHasher hasher(kOps, kMemory, 1);
    const std::string good = hasher.hash("s3cret");
    const auto lastDollar = good.rfind('$');
    const std::vector<std::string> damaged = {
        "",
        "$argon2id$",
        "$argon2id$v=19$m=8,t=1,p=1$",
        good.substr(0, lastDollar),                                      // no digest
        good.substr(0, lastDollar + 1) + "!!!!",                         // a digest that is not base64
        "$argon2id$v=19$m=8,t=0,p=1" + good.substr(good.find('$', 16)),  // no passes
        "$argon2id$v=19$m=4294967295,t=1,p=1" + good.substr(good.find('$', 16)),  // 4 TiB
        "$argon2id$v=18$m=8,t=1,p=1" + good.substr(good.find('$', 16)),
        "plain text",
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(hasher.verify(text, "s3cret"));
    }
    EXPECT_TRUE(hasher.verify(good, "s3cret"));
}

TEST(PasswordHasher, TheStringFormRoundTrips) {
    const auto h = parsePhc("$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHRzb21lc2FsdA$AAECAwQFBgcICQoLDA0ODw");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->cost.memoryKiB, 65536u);
    EXPECT_EQ(h->cost.passes, 2u);
    EXPECT_EQ(h->cost.lanes, 1u);
    EXPECT_EQ(h->salt, "somesaltsomesalt");
    EXPECT_EQ(h->digest.size(), 16u);
    EXPECT_EQ(nimbrel::server::phcString(*h),
              "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHRzb21lc2FsdA$AAECAwQFBgcICQoLDA0ODw");
}

// One block serves every hash in turn: a burst of logins maps no new memory after the first.
TEST(PasswordHasher, HashesOneAfterAnotherShareOneBlockOfMemory) {
    PasswordHasher hasher(kOps, kMemory, 4);
    for (int i = 0; i < 5; ++i)
        (void)hasher.verify(hasher.hash("x"), "x");
    EXPECT_EQ(hasher.keptBlocks(), 1u);
}

// Told to free them, the hasher keeps no block between hashes, and its hashes still check.
TEST(PasswordHasher, FreesEachBlockWhenToldTo) {
    PasswordHasher hasher(kOps, kMemory, 4, PasswordHasher::Blocks::Freed);
    EXPECT_EQ(hasher.keptBlocks(), 0u) << "the hash made at construction";
    const std::string h = hasher.hash("x");
    EXPECT_TRUE(hasher.verify(h, "x"));
    EXPECT_FALSE(hasher.verify(h, "y"));
    EXPECT_EQ(hasher.keptBlocks(), 0u);
}

}  // namespace
