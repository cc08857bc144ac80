// The credential vault against a real Secret Service (a keyring daemon on a private session
// bus, started for the test) and with none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/store/CredentialVault.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope of a test, restoring it after.
class ScopedEnv {
  public:
    // The old value is copied before the change, because setenv may invalidate the pointer that
    // getenv returned. An empty optional removes the variable for the scope.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A variable that was not set before is removed again, not left as an empty string, which
    // programs can tell apart.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The process id keeps parallel runs apart. Access is limited to the owner whatever the umask, as
// a folder used for XDG_RUNTIME_DIR has to be.
fs::path scratch(const std::string& what) {
    const fs::path dir =
        fs::temp_directory_path() / ("nimbrel-vault-" + std::to_string(::getpid()) + "-" + what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    return dir;
}

// Empty folders do not count, only regular files at any depth.
bool filesBelow(const fs::path& dir) {
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) return true;
    return false;
}

// Runs inside the private session only (the test below starts it).
TEST(CredentialVaultInSession, KeepsFindsReplacesAndForgetsSecrets) {
    // The variable is set by the test below for its child process. Without this check the test
    // would write to the keyring of whoever runs it.
    if (!std::getenv("NIMBREL_VAULT_SESSION"))
        GTEST_SKIP() << "runs inside the keyring session of the test below";
    const auto vault = CredentialVault::platform("nimbrel-test");
    ASSERT_TRUE(vault->available());
    EXPECT_EQ(vault->load("password"), std::nullopt);
    ASSERT_TRUE(vault->store("password", "first pw"));
    // Storing under the same key replaces the first value, and the accent checks that bytes
    // outside ASCII come back unchanged.
    ASSERT_TRUE(vault->store("password", "sécret pw"));
    EXPECT_TRUE(vault->store("other", "x"));
    // Another vault of the same application finds it; one of another application does not.
    EXPECT_EQ(CredentialVault::platform("nimbrel-test")->load("password"), "sécret pw");
    EXPECT_EQ(CredentialVault::platform("someone-else")->load("password"), std::nullopt);
    EXPECT_TRUE(vault->erase("password"));
    EXPECT_EQ(vault->load("password"), std::nullopt);
    EXPECT_EQ(vault->load("other"), "x");
    // Erasing a key that is not there still reports success.
    EXPECT_TRUE(vault->erase("password"));  // nothing left to forget
}

TEST(CredentialVault, WorksAgainstARealSecretService) {
    if (std::getenv("NIMBREL_VAULT_SESSION")) GTEST_SKIP() << "already inside the session";
    if (std::system("command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null") !=
        0)
        GTEST_SKIP()
            << "dbus-run-session or gnome-keyring-daemon is missing (scripts/install-deps installs them)";
    const fs::path home = scratch("home");
    const fs::path runtime = scratch("runtime");
    // The link is resolved here because inside the shell /proc/self/exe would name the shell or
    // its tool, not this test program.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The private bus runs a shell that unlocks the keyring and then replaces itself with this
    // program, filtered to the test above. The program's path arrives as $0, and thanks to exec
    // its exit status becomes that of the whole command.
    const std::string command =
        "cd '" + home.string() + "' && HOME='" + home.string() + "' XDG_RUNTIME_DIR='" + runtime.string() +
        "' NIMBREL_VAULT_SESSION=1 dbus-run-session -- sh -c "
        "'printf test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "
        "exec \"$0\" --gtest_filter=CredentialVaultInSession.*' '" +
        self + "'";
    const int status = std::system(command.c_str());
    // The exit status is only meaningful after a normal exit, so that is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test inside the keyring session failed";
    fs::remove_all(home);
    fs::remove_all(runtime);
}

TEST(CredentialVault, WithoutASessionBusHoldsNothingAndWritesNothing) {
    const fs::path home = scratch("none");
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const ScopedEnv homeEnv("HOME", home.string());
    // The data folder also points below home, so a secret written to a file in either usual place
    // would be found by filesBelow.
    const ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
    for (const auto& vault : {CredentialVault::platform("nimbrel-test"), CredentialVault::none()}) {
        EXPECT_FALSE(vault->available());
        EXPECT_FALSE(vault->store("password", "secret-pw"));
        EXPECT_EQ(vault->load("password"), std::nullopt);
    }
    EXPECT_FALSE(filesBelow(home));
    fs::remove_all(home);
}

}  // namespace
}  // namespace engine
