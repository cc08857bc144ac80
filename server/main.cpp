// nimbrel-server: the research server and its administration commands.

#include <arpa/inet.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "server/Admin.h"
#include "server/AnalysisExport.h"
#include "server/Api.h"
#include "server/Codebook.h"
#include "server/Export.h"
#include "server/HttpServer.h"
#include "server/Participants.h"
#include "server/Store.h"
#include "server/StudyReports.h"
#include "server/Text.h"
#include "server/console/AdminAccounts.h"

namespace {

using namespace nimbrel::server;

// Reads one line from standard input without echoing it on a terminal.
std::string readSecretLine(const std::string& prompt) {
    // The prompt and the echo switch are only for a person at a terminal. Piped input is read as
    // it comes, and the prompt goes to standard error so that standard output holds results only.
    const bool tty = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (tty) {
        std::cerr << prompt << ": " << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    // The outcome is kept rather than thrown on at once, because the terminal must get its echo
    // back first; otherwise the user's shell would stay silent after the error.
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's own Enter was not echoed, so the line break is written here.
        std::cerr << '\n';
    }
    // Reading fails only when input ends before a single character. A last line without a line
    // break still counts, and an empty line is returned as an empty string for the caller to
    // judge.
    if (!ok) throw std::invalid_argument(prompt + " expected on standard input");
    // Input piped from a file with Windows line ends would otherwise carry a carriage return into
    // the password or key.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Splits at the last colon, so a bracketed IPv6 address keeps its own: [::1]:8080 gives host [::1]
// and port 8080. The brackets stay in the host. A missing colon or an empty host is refused.
std::pair<std::string, std::uint16_t> parseListen(const std::string& text) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw std::invalid_argument("--listen takes HOST:PORT");
    const std::string host = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    int port = -1;
    try {
        std::size_t used = 0;
        port = std::stoi(portText, &used);
        // stoi stops quietly at the first character that is no digit: for 80x it uses 2 of 3
        // characters, which is caught here. Empty, non-numeric or too large text makes it throw,
        // and every such case ends as -1 and one message.
        if (used != portText.size()) port = -1;
    } catch (const std::exception&) {
        port = -1;
    }
    // The range is checked while the port is still an int; cast first, 65536 would wrap to 0 and
    // pass. Port 0 is allowed and asks the system for a free port.
    if (port < 0 || port > 65535)
        throw std::invalid_argument("--listen: the port must be a number from 0 to 65535");
    return {host, static_cast<std::uint16_t>(port)};
}

// Whether a --listen host is reached from this machine only.
bool isLoopbackHost(std::string host) {
    // inet_pton takes a bare address, so the brackets of an IPv6 host must come off first.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // The only name accepted. No name is resolved here, so any other host name falls through both
    // address parses and counts as reachable from outside.
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

// The database location: --db, or the first line of --db-file (which keeps a PostgreSQL password
// out of the process list). A password inside --db is warned about.
std::string databaseLocation(const std::string& db, const std::string& dbFile) {
    // An empty string stands for an option that was not given. Exactly one of the two must be set,
    // which the option parser itself does not enforce.
    if (!db.empty() && !dbFile.empty()) throw std::invalid_argument("give --db or --db-file, not both");
    if (db.empty() && dbFile.empty()) throw std::invalid_argument("--db or --db-file is required");
    if (!db.empty()) {
        const auto scheme = db.find("://");
        const auto at = db.find('@');
        if (Store::isPostgresLocation(db) && at != std::string::npos && db.find(':', scheme + 3) < at)
            std::cerr
                << "nimbrel-server: warning: the --db URI holds a password, which other users of this "
                   "machine can read in the process list; use --db-file, PGPASSWORD or ~/.pgpass instead"
                << std::endl;
        return db;
    }
    std::ifstream in(dbFile);
    std::string line;
    // An empty file fails here, as there is no line to read. A file that begins with a blank line
    // gets through and is refused below with its own message.
    if (!in || !std::getline(in, line))
        throw std::invalid_argument("cannot read the first line of " + dbFile);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) throw std::invalid_argument(dbFile + " starts with an empty line");
    struct stat st {};
    // 077 picks the permission bits of group and others: mode 0640 leaves 040 and warns, 0600
    // leaves 0. This is advice only, so a failing stat is passed over and the location still
    // returned.
    if (::stat(dbFile.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
        std::cerr << "nimbrel-server: warning: " << dbFile
                  << " can be read by other users; chmod 600 it if it holds a password" << std::endl;
    return line;
}

// Binds the options straight to the fields of flags, so a switch that is not on the command line
// leaves its field as GameFlags initialised it. The object must outlive the parse.
void addFlagOptions(CLI::App* cmd, GameFlags& flags) {
    cmd->add_option("--enabled", flags.lumoraEnabled, "accept calls at all (IsLumoraEnabled), 0 or 1");
    cmd->add_option("--logging", flags.loggingEnabled, "accept gameplay logs (IsGameLoggingEnabled), 0 or 1");
    cmd->add_option("--anon-logging", flags.anonLoggingEnabled,
                    "accept logs from anonymous players (IsAnonymousLoggingEnabled), 0 or 1");
    cmd->add_option("--offline-warning", flags.showOfflineWarning, "ShowOfflineWarning, 0 or 1");
    cmd->add_option("--open-enrollment", flags.openEnrollment,
                    "the first login of an unknown user name creates the account, 0 or 1");
}

// Any name other than the two tested, interactive included, keeps the cost that Settings starts
// with. The commands limit the names with IsMember, so a new cost must be added there as well as
// here. Operations and memory are set together, as libsodium defines them in pairs.
Settings settingsFor(const std::string& hashCost) {
    Settings s;
    if (hashCost == "moderate") {
        s.hashOps = crypto_pwhash_OPSLIMIT_MODERATE;
        s.hashMemory = crypto_pwhash_MEMLIMIT_MODERATE;
    } else if (hashCost == "minimal") {
        // Only for trying things out and tests: far too cheap to protect real passwords.
        s.hashOps = crypto_pwhash_OPSLIMIT_MIN;
        s.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
    }
    return s;
}

// Checks the options before touching anything, prepares signals and file limits, then opens the
// database and starts the HTTP server. The calling thread sleeps until a stop signal arrives. Bad
// options and failed starts leave as exceptions, which main reports.
int serve(const std::string& dbPath, const std::string& listenText, const std::string& cert,
          const std::string& key, const std::string& webDir, bool insecureHttp, bool console,
          const Settings& settings) {
    const auto [host, port] = parseListen(listenText);
    // The two differ in emptiness exactly when one of them is missing.
    if (cert.empty() != key.empty()) throw std::invalid_argument("give both --tls-cert and --tls-key");
    if (cert.empty() && !isLoopbackHost(host)) {
        // The game's encryption does not protect a record against being altered on the way: only
        // TLS does, once the server is reached over a network.
        if (!insecureHttp)
            throw std::invalid_argument(
                "--listen " + host +
                " is reachable from other machines: give --tls-cert and --tls-key, or run behind a "
                "TLS-terminating proxy on a loopback address, or accept plain HTTP with --insecure-http");
        settings.log("warning: serving plain HTTP on " + host +
                     ": records can be read and altered on the way (see the README on TLS)");
    }
    // Signals are taken by sigwait below, never by a handler on some worker thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that starts them, so this must come before HttpServer
    // is made. A thread started earlier could still be given SIGINT, whose default action ends the
    // process without the orderly stop below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, which would end the whole
    // process. Ignored, the write just fails with an error.
    signal(SIGPIPE, SIG_IGN);
    // Every connection is a file descriptor: take all the system allows this process.
    rlimit files{};
    // A process may raise its soft limit up to the hard one without special rights. If it cannot,
    // the server runs on with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Each object is handed to the next: db to api, api to http. Locals are destroyed in reverse
    // order, so http goes first and db last; keep the declarations in this order.
    auto db = Store::open(dbPath, Store::Mode::MustExist);
    Api api(*db, settings);
    ListenOptions listen{host, port, cert, key, std::nullopt};
    // webRoot stays unset without --web, and the start message below tests it for that.
    if (!webDir.empty()) listen.webRoot = webDir;
    listen.console = console;
    HttpServer http(api, settings, listen);
    // The port is read back from the server and not from --listen, because port 0 only becomes a
    // real number once the socket is bound.
    const std::string origin =
        std::string(http.tls() ? "https" : "http") + "://" + host + ":" + std::to_string(http.port());
    // Printed once the server object exists and flushed at once, so a program that started this
    // one through a pipe can wait for the line and learn the port.
    std::cout << "listening on " << origin << "/lumora/TRUNK/" << std::endl;
    if (listen.webRoot) std::cout << "serving the web game at " << origin << "/" << std::endl;
    if (console) std::cout << "serving the study console at " << origin << "/console/" << std::endl;
    int received = 0;
    // Blocks until SIGINT or SIGTERM is pending and takes it without running a handler, so the
    // code after it is ordinary code, free to log and to lock.
    sigwait(&stopSignals, &received);
    settings.log("stopping on signal " + std::to_string(received));
    http.stop();
    settings.log("stopped");
    return 0;
}

}  // namespace

// Declares every command with its options, parses once, then runs the one command that was named.
// The variables are shared between commands, which works because only one command runs per
// process.
int main(int argc, char** argv) {
    CLI::App app{"nimbrel-server: the research server of the Nimbrel game, and its administration commands"};
    // Exactly one command must be given, so at most one parsed() test below is true.
    app.require_subcommand(1);
    std::string dbOption, dbFile;
    // Neither option is marked required, since either will do; databaseLocation settles that after
    // the parse. The captured strings are the same two for every command.
    const auto addDb = [&](CLI::App* cmd) {
        cmd->add_option("--db", dbOption,
                        "the SQLite database file, or a postgresql:// connection URI (libpq also reads "
                        "PGPASSWORD, PGHOST... and ~/.pgpass)");
        cmd->add_option("--db-file", dbFile, "a file whose first line is what --db would take");
    };

    auto* init = app.add_subcommand("init", "create a new, empty database");
    addDb(init);

    auto* serveCmd = app.add_subcommand("serve", "answer the game's research calls");
    addDb(serveCmd);
    // hashCost is shared by serve and the commands that hash a password, and they all start from
    // this default.
    std::string listen = "127.0.0.1:8080", cert, keyFile, webDir, hashCost = "interactive";
    serveCmd->add_option("--listen", listen, "HOST:PORT to listen on (port 0: any free port)")
        ->capture_default_str();
    serveCmd->add_option("--tls-cert", cert, "PEM certificate file: serve HTTPS");
    serveCmd->add_option("--tls-key", keyFile, "PEM private key of the certificate");
    std::vector<std::string> trustedProxies;
    serveCmd->add_option("--trusted-proxy", trustedProxies,
                         "the address of a proxy or load balancer in front of this server whose "
                         "X-Forwarded-For names the player (repeatable)");
    bool insecureHttp = false;
    serveCmd->add_flag("--insecure-http", insecureHttp,
                       "serve plain HTTP on an address other machines can reach (records can then be read "
                       "and altered on the way)");
    // The default comes from Settings, so the help text cannot drift away from it. The cast drops
    // part hours: a window of 90 minutes would show, and be used, as 1. The allowed range is 1
    // hour to 8760, a year of 365 days.
    long long retryHours = std::chrono::duration_cast<std::chrono::hours>(Settings{}.retryWindow).count();
    serveCmd
        ->add_option("--retry-window-hours", retryHours,
                     "how long a resent request is answered as the first time; older records of handled "
                     "requests are deleted")
        ->capture_default_str()
        ->check(CLI::Range(1LL, 24LL * 365));
    serveCmd->add_option("--hash-cost", hashCost, "argon2id cost of new password hashes")
        ->capture_default_str()
        ->check(CLI::IsMember({"interactive", "moderate", "minimal"}));
    serveCmd
        ->add_option("--web", webDir,
                     "a web build folder (with index.html) to serve at / beside the research calls")
        ->check(CLI::ExistingDirectory);
    bool console = false;
    serveCmd->add_flag("--console", console,
                       "serve the study console at /console/ (administrators are added with add-admin)");
    // Taken from Settings for the same reason as the retry window. The value is written back when
    // serve runs, whether or not the option was given.
    std::size_t perAddress = Settings{}.maxConnectionsPerAddress;
    serveCmd
        ->add_option("--max-connections-per-address", perAddress,
                     "open connections allowed from one client address (raise it behind a load balancer)")
        ->capture_default_str()
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}));

    // Every command that reads gameId marks its option as required, so the -1 does not get past
    // the parse. A new command using it must do the same.
    std::int64_t gameId = -1;
    std::string name;
    GameFlags flags;
    auto* addGameCmd =
        app.add_subcommand("add-game", "register a game; its 32-character key is read from standard input");
    addDb(addGameCmd);
    addGameCmd->add_option("--id", gameId, "the game's numeric id")->required();
    addGameCmd->add_option("--name", name, "a name for the game");
    addFlagOptions(addGameCmd, flags);

    bool withCode = false;
    auto* addUserCmd = app.add_subcommand("add-user",
                                          "add a registered player; the password (and with --with-code the "
                                          "user code) is read from standard input");
    addDb(addUserCmd);
    addUserCmd->add_option("--game", gameId, "the game's id")->required();
    addUserCmd->add_option("--name", name, "the user name")->required();
    addUserCmd->add_flag("--with-code", withCode, "also read a user code, on the second line");
    addUserCmd->add_option("--hash-cost", hashCost, "argon2id cost of the hashes")
        ->capture_default_str()
        ->check(CLI::IsMember({"interactive", "moderate", "minimal"}));

    auto* addAdminCmd = app.add_subcommand(
        "add-admin", "add an administrator of the study console; the password is read from standard input");
    addDb(addAdminCmd);
    addAdminCmd->add_option("--name", name, "the administrator's name")->required();
    addAdminCmd->add_option("--hash-cost", hashCost, "argon2id cost of the hash")
        ->capture_default_str()
        ->check(CLI::IsMember({"interactive", "moderate", "minimal"}));

    auto* statusCmd = app.add_subcommand("set-status", "change a game's switches");
    addDb(statusCmd);
    statusCmd->add_option("--game", gameId, "the game's id")->required();
    addFlagOptions(statusCmd, flags);

    std::string file, tag;
    auto* surveyCmd = app.add_subcommand("add-survey", "add a survey definition (XML) to a game");
    addDb(surveyCmd);
    surveyCmd->add_option("--game", gameId, "the game's id")->required();
    surveyCmd->add_option("--tag", tag, "the tag players ask for (instead of the file's Tag)");
    surveyCmd->add_option("FILE", file, "the survey definition")->required()->check(CLI::ExistingFile);

    std::string format, outDir;
    // Optional, so that no --game at all differs from any number; left unset, the export is not
    // narrowed to one game.
    std::optional<std::int64_t> exportGame;
    auto* exportCmd = app.add_subcommand("export", "write events, scores and survey answers as files");
    addDb(exportCmd);
    exportCmd->add_option("--format", format, "csv or jsonl")
        ->required()
        ->check(CLI::IsMember({"csv", "jsonl"}));
    exportCmd->add_option("--out", outDir, "the folder to write into (created if missing)")->required();
    exportCmd->add_option("--game", exportGame, "only this game");
    bool groupReadable = false;
    exportCmd->add_flag(
        "--group-readable", groupReadable,
        "let the folder's group read the files (0640 in a 0750 folder instead of 0600 in 0700)");

    // Participant management: a player by name (registered) or by account number (any).
    PlayerRef player;
    std::optional<std::string> playerName;
    std::optional<std::int64_t> playerAccount;
    // Used by the commands that act on one player. Name and account exclude each other in the
    // parse, but giving neither passes it and is refused later, before any of these commands runs.
    const auto addPlayer = [&](CLI::App* cmd) {
        addDb(cmd);
        cmd->add_option("--game", player.gameId, "the game's id")->required();
        auto* byName = cmd->add_option("--name", playerName, "the registered player's user name");
        auto* byAccount =
            cmd->add_option("--account", playerAccount, "the player's account number (list-players)");
        byName->excludes(byAccount);
        byAccount->excludes(byName);
    };
    auto* listPlayersCmd = app.add_subcommand("list-players", "list a game's players");
    addDb(listPlayersCmd);
    listPlayersCmd->add_option("--game", player.gameId, "the game's id")->required();
    auto* resetCmd = app.add_subcommand(
        "reset-password", "set a registered player's password (read from standard input); ends its sessions");
    addPlayer(resetCmd);
    resetCmd->add_option("--hash-cost", hashCost, "argon2id cost of the hash")
        ->capture_default_str()
        ->check(CLI::IsMember({"interactive", "moderate", "minimal"}));
    auto* disableCmd = app.add_subcommand("disable-player", "stop a player logging in; ends its sessions");
    addPlayer(disableCmd);
    auto* enableCmd = app.add_subcommand("enable-player", "let a disabled player log in again");
    addPlayer(enableCmd);
    bool confirmed = false;
    auto* withdrawCmd = app.add_subcommand(
        "withdraw-player",
        "delete everything of a participant who withdrew consent (records, scores, answers, "
        "sessions, the account); leaves an audit line");
    addPlayer(withdrawCmd);
    // Being required is the whole safeguard: without --yes the parse fails before the database is
    // opened. The variable is not looked at again, so do not drop required() without testing it.
    withdrawCmd->add_flag("--yes", confirmed, "confirm: the deletion cannot be undone")->required();
    std::optional<std::int64_t> statusGame;
    auto* studyStatusCmd = app.add_subcommand(
        "status", "players, sessions and records of each game, and the rows and disk space of each table");
    addDb(studyStatusCmd);
    studyStatusCmd->add_option("--game", statusGame, "only this game");
    auto* auditCmd = app.add_subcommand("audit", "the audit trail of participant management");
    addDb(auditCmd);

    // Kept apart from the export's format, which has other values and no default.
    std::string codebookFormat = "md";
    auto* codebookCmd = app.add_subcommand("codebook", "print the codebook of gameplay records");
    codebookCmd->add_option("--format", codebookFormat, "md, csv or json")
        ->capture_default_str()
        ->check(CLI::IsMember({"md", "csv", "json"}));

    // The macro returns from main itself, both on a parse error and for --help, so nothing below
    // runs then.
    CLI11_PARSE(app, argc, argv);

    // The commands report failure by throwing. Anything derived from std::exception ends as one
    // line on standard error and exit code 1.
    try {
        // Comes before databaseLocation, because the codebook is built in and the command has no
        // --db option to give.
        if (codebookCmd->parsed()) {
            // Dereferenced without a test: IsMember has already limited the name to md, csv and
            // json. A format added to that list must also be known to codebookFormatNamed.
            std::cout << renderCodebook(builtInCodebook(), *codebookFormatNamed(codebookFormat));
            return 0;
        }
        const std::string dbPath = databaseLocation(dbOption, dbFile);
        if (init->parsed()) {
            if (Store::isPostgresLocation(dbPath)) {
                // Several server processes share this database: the schema is made once, and a
                // database that already holds it is left as it is.
                Store::open(dbPath, Store::Mode::CreateIfMissing);
                std::cout << "the research-server schema is in place" << std::endl;
                return 0;
            }
            // A SQLite location is a file, and init refuses one that is there instead of opening
            // it. Running init twice is therefore an error here but not with PostgreSQL.
            if (std::filesystem::exists(dbPath)) throw std::invalid_argument(dbPath + " already exists");
            Store::open(dbPath, Store::Mode::CreateIfMissing);
            std::cout << "created " << dbPath << std::endl;
            return 0;
        }
        // Handled ahead of the shared open below, because serve opens the database itself, after
        // its own checks of the options.
        if (serveCmd->parsed()) {
            Settings settings = settingsFor(hashCost);
            settings.maxConnectionsPerAddress = perAddress;
            settings.retryWindow = std::chrono::hours(retryHours);
            settings.trustedProxies = trustedProxies;
            return serve(dbPath, listen, cert, keyFile, webDir, insecureHttp, console, settings);
        }

        // The remaining commands all work on an existing database. Opening it first means a wrong
        // location is reported before anyone is asked to type a password.
        auto db = Store::open(dbPath, Store::Mode::MustExist);
        if (addGameCmd->parsed()) {
            // Keys and passwords come from standard input and not from options, which other users
            // could see in the process list.
            const std::string key = readSecretLine("game key");
            addGame(*db, gameId, key, name, flags, false);
            std::cout << "added game " << gameId << std::endl;
        } else if (addUserCmd->parsed()) {
            const std::string password = readSecretLine("password");
            std::optional<std::string> code;
            // Read after the password, so piped input must hold the password on line one and the
            // code on line two. Without --with-code the second line is left unread and code stays
            // unset.
            if (withCode) code = readSecretLine("user code");
            addUser(*db, settingsFor(hashCost), gameId, name, password, code);
            std::cout << "added user " << name << " to game " << gameId << std::endl;
        } else if (addAdminCmd->parsed()) {
            addAdmin(*db, settingsFor(hashCost), name, readSecretLine("password"));
            std::cout << "added administrator " << name << std::endl;
        } else if (statusCmd->parsed()) {
            setGameStatus(*db, gameId, flags);
            std::cout << "updated game " << gameId << std::endl;
        } else if (surveyCmd->parsed()) {
            // Binary mode hands the XML over byte for byte, with no line-end translation.
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // A file that could not be opened has left the stream failed, which shows here. An
            // empty file does not fail this test; its empty text goes on to addSurvey.
            if (!in) throw std::invalid_argument("cannot read " + file);
            const auto id = addSurvey(*db, gameId, text.str(), tag);
            std::cout << "added survey " << id << std::endl;
        } else if (listPlayersCmd->parsed()) {
            printPlayers(std::cout, listPlayers(*db, player.gameId));
        } else if (resetCmd->parsed() || disableCmd->parsed() || enableCmd->parsed() ||
                   withdrawCmd->parsed()) {
            // The four commands share this step: what the parser collected is copied into the
            // reference, next to the game id it has already set there.
            player.name = playerName;
            player.accountId = playerAccount;
            if (!player.name && !player.accountId)
                throw std::invalid_argument("name the player by --name or --account");
            if (resetCmd->parsed()) {
                resetPassword(*db, settingsFor(hashCost), player, readSecretLine("new password"));
                std::cout << "reset the password; the player's sessions have ended" << std::endl;
            } else if (withdrawCmd->parsed()) {
                const auto w = withdrawPlayer(*db, player);
                std::cout << "withdrew account " << w.accountId << ": deleted " << w.records << " records, "
                          << w.scores << " scores, " << w.answers << " survey answers and " << w.sessions
                          << " sessions" << std::endl;
            } else {
                // Only disable and enable get this far, so the one test gives the wanted state:
                // true disables, false enables.
                setPlayerDisabled(*db, player, disableCmd->parsed());
                std::cout << (disableCmd->parsed() ? "disabled the player; its sessions have ended"
                                                   : "enabled the player")
                          << std::endl;
            }
        } else if (studyStatusCmd->parsed()) {
            printStatus(std::cout, studyStatus(*db, statusGame));
            std::cout << '\n';
            // The location is tested again because the table sizes are asked for differently by
            // kind of database, and the flag tells tableSizes which kind it is.
            printTableSizes(std::cout, tableSizes(*db, Store::isPostgresLocation(dbPath)));
        } else if (auditCmd->parsed()) {
            for (const auto& [at, line] : auditLines(*db))
                std::cout << isoTime(at) << "  " << line << "\n";
        } else if (exportCmd->parsed()) {
            // IsMember leaves only csv and jsonl, so whatever is not csv is JSON lines. Both
            // exports get the same folder, game and permissions. The second starts when the first
            // is done, so if it throws, the first has already run although no counts are printed.
            const auto counts = exportData(*db, format == "csv" ? ExportFormat::Csv : ExportFormat::JsonLines,
                                           outDir, exportGame, groupReadable);
            const auto analysis =
                exportAnalysis(*db, format == "csv" ? ExportFormat::Csv : ExportFormat::JsonLines, outDir,
                               exportGame, groupReadable);
            std::cout << "exported " << counts.events << " events, " << counts.scores << " scores and "
                      << counts.answers << " survey answers to " << outDir << std::endl;
            std::cout << "analysis tables: " << analysis.events << " flat events, " << analysis.games
                      << " games, " << analysis.sessions << " sessions, " << analysis.players << " players"
                      << std::endl;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "nimbrel-server: " << e.what() << std::endl;
        return 1;
    }
}
