#pragma once

// A throwaway database server for tests: initdb into a fresh temporary folder, listening on a Unix
// socket in that folder only (no TCP port), run as an unprivileged user when the tests run as root.
// It is stopped and its folder removed when the object goes, and also when the test program dies
// any other way: a watcher process holds the read end of a pipe and cleans up when it closes.
//
//   PgServer& server = PgServer::shared();          // one per test program, started on first use
//   std::string uri = server.uri("t1");             // a location: database "zolt", schema "t1"
//   server.restart();                               // drops every connection (a lost connection)

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class PgServer {
public:
    PgServer() { start(); }
    ~PgServer() { stop(); }
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // The server of this test program, started on first use and stopped at exit.
    static PgServer& shared() {
        static PgServer server;
        return server;
    }

    const std::filesystem::path& folder() const { return dir_; }
    std::string database() const { return "zolt"; }
    // The address of database "zolt" over the socket; with a schema, a location of its own.
    std::string uri(const std::string& schema = {}) const {
        std::string u = "postgresql://zolt@/zolt?host=" + dir_.string();
        if (!schema.empty())
            u += "&schema=" + schema;
        return u;
    }
    // A schema name not used before in this program, for a fresh location per test.
    std::string freshUri(const std::string& tag = "t") {
        static std::atomic<int> n{0};
        return uri(tag + std::to_string(::getpid()) + "_" + std::to_string(n++));
    }

    // Stops the server at once (every connection is cut) and starts it again.
    void restart() {
        run({ctl(), "-D", data(), "-m", "immediate", "-w", "stop"});
        run({ctl(), "-D", data(), "-l", (dir_ / "log").string(), "-w", "start"});
    }
    void stopServer() { run({ctl(), "-D", data(), "-m", "immediate", "-w", "stop"}); }
    void startServer() { run({ctl(), "-D", data(), "-l", (dir_ / "log").string(), "-w", "start"}); }

    // Runs SQL through psql as the superuser (set-up of roles and rights in tests), in database
    // "zolt" or `database`.
    void psql(const std::string& sql, const std::string& database = "zolt") {
        run({bin("psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", dir_.string(), "-U", "zolt", "-d",
             database, "-c", sql});
    }

private:
    static std::string binDir() {
        namespace fs = std::filesystem;
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(e.path() / "bin" / "initdb"))
                found.push_back(e.path() / "bin");
        if (found.empty())
            throw std::runtime_error("PostgreSQL server programs not found (scripts/deps.sh installs them)");
        std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
            return std::stoi(a.parent_path().filename().string()) <
                   std::stoi(b.parent_path().filename().string());
        });
        return found.back().string();
    }
    std::string bin(const char* name) const { return binDir_ + "/" + name; }
    std::string ctl() const { return bin("pg_ctl"); }
    std::string data() const { return (dir_ / "data").string(); }

    // Runs a program as the server's user and waits; throws when it fails.
    void run(std::vector<std::string> args) const {
        pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            if (uid_ != ::getuid()) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)
                    ::_exit(126);
            }
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::setenv("HOME", dir_.c_str(), 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("PgServer: " + args[0] + " failed (" + std::to_string(status) + ")");
    }

    void start() {
        binDir_ = binDir();
        std::string pattern = (std::filesystem::temp_directory_path() / "zolt-pg-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        uid_ = ::getuid();
        gid_ = ::getgid();
        if (uid_ == 0) {
            // The server refuses to run as root.
            const passwd* pw = ::getpwnam("postgres");
            if (!pw)
                pw = ::getpwnam("nobody");
            if (!pw)
                throw std::runtime_error("PgServer: no unprivileged user to run the server as");
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            if (::chown(dir_.c_str(), uid_, gid_) != 0)
                throw std::runtime_error("PgServer: chown failed");
        }
        ::chmod(dir_.c_str(), 0700);
        startWatcher();
        run({bin("initdb"), "-D", data(), "-U", "zolt", "-A", "trust", "-E", "UTF8", "--no-locale",
             "--no-sync"});
        // Only the socket in the folder; small settings for a test (fsync off: the data is thrown away).
        std::string conf = data() + "/postgresql.conf";
        FILE* f = std::fopen(conf.c_str(), "a");
        if (!f)
            throw std::runtime_error("PgServer: cannot write " + conf);
        std::fprintf(f,
                     "listen_addresses = ''\nunix_socket_directories = '%s'\nfsync = off\n"
                     "full_page_writes = off\nshared_buffers = 32MB\nmax_connections = 60\n",
                     dir_.c_str());
        std::fclose(f);
        startServer();
        run({bin("createdb"), "-h", dir_.string(), "-U", "zolt", "zolt"});
    }

    // A process that waits for the end of this one (the pipe closes however it ends) and then stops
    // the server and removes the folder.
    void startWatcher() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            ::setsid();  // a terminal's interrupt of the tests does not kill the cleanup
            ::dup2(fds[0], 0);
            std::string script = "cat >/dev/null; cd /; ";
            std::string stop = "'" + ctl() + "' -D '" + data() + "' -m immediate stop >/dev/null 2>&1";
            if (uid_ != ::getuid())
                script += "setpriv --reuid=" + std::to_string(uid_) + " --regid=" + std::to_string(gid_) +
                          " --clear-groups " + stop + "; ";
            else
                script += stop + "; ";
            script += "rm -rf '" + dir_.string() + "'";
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        watcherPipe_ = fds[1];
        watcher_ = pid;
    }

    void stop() {
        try {
            run({ctl(), "-D", data(), "-m", "fast", "-w", "stop"});
        } catch (const std::exception&) {
            // Stopped already; the watcher stops it in any case.
        }
        if (watcherPipe_ >= 0) {
            ::close(watcherPipe_);
            watcherPipe_ = -1;
            int status = 0;
            ::waitpid(watcher_, &status, 0);
        }
    }

    std::string binDir_;
    std::filesystem::path dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    int watcherPipe_ = -1;
    pid_t watcher_ = -1;
};
