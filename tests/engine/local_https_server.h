#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/services/background_work.h"
#include "engine/services/http.h"
#include "service_test_support.h"

namespace engine_test {

// Certificates made with openssl when a test needs them: a certificate
// authority with a server certificate for 127.0.0.1 signed by it, and a
// self-signed one for 127.0.0.1 that nobody trusts. Made once per process.
class TestCertificates {
public:
    static const TestCertificates& get()
    {
        static const TestCertificates certificates;
        return certificates;
    }

    // The CA file the client trusts (our HTTP service's CA-file setting).
    std::string caFile() const { return m_Directory.file("ca.pem"); }
    std::string serverCertificate() const { return m_Directory.file("server.pem"); }
    std::string serverKey() const { return m_Directory.file("server.key"); }
    std::string rogueCertificate() const { return m_Directory.file("rogue.pem"); }
    std::string rogueKey() const { return m_Directory.file("rogue.key"); }

private:
    TestCertificates()
    {
        const std::string dir = m_Directory.path();
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2";
        const std::string quiet = " >/dev/null 2>&1";
        const std::string san = dir + "/san.ext";
        run("printf 'subjectAltName=IP:127.0.0.1\\n' > " + san);
        run("openssl req -x509" + key + " -subj '/CN=Tidemark Test CA' -keyout " + dir + "/ca.key -out " + caFile() +
            quiet);
        run("openssl req" + key + " -subj '/CN=127.0.0.1' -keyout " + serverKey() + " -out " + dir + "/server.csr" +
            quiet);
        run("openssl x509 -req -days 2 -in " + dir + "/server.csr -CA " + caFile() + " -CAkey " + dir +
            "/ca.key -CAcreateserial -extfile " + san + " -out " + serverCertificate() + quiet);
        run("openssl req -x509" + key + " -subj '/CN=127.0.0.1' -addext subjectAltName=IP:127.0.0.1 -keyout " +
            rogueKey() + " -out " + rogueCertificate() + quiet);
    }

    static void run(const std::string& command)
    {
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }

    test_support::ScratchDirectory m_Directory;
};

// An HTTPS server on 127.0.0.1 for one test (cpp-httplib), with the trusted
// certificate or, when asked, the rogue one. Each path it was given answers
// with its status and body; any other gets a 404. It counts the requests of
// every path.
class LocalHttpsServer {
public:
    enum class Certificate { Trusted, Rogue };

    explicit LocalHttpsServer(Certificate certificate = Certificate::Trusted)
        : m_Server(certificate == Certificate::Trusted ? TestCertificates::get().serverCertificate().c_str()
                                                       : TestCertificates::get().rogueCertificate().c_str(),
                   certificate == Certificate::Trusted ? TestCertificates::get().serverKey().c_str()
                                                       : TestCertificates::get().rogueKey().c_str())
    {
        // Without it a reply sent in two writes waits for a delayed ACK.
        m_Server.set_tcp_nodelay(true);
        m_Server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            respond(request.path, response);
        });
        m_nPort = m_Server.bind_to_any_port("127.0.0.1");
        // Bound means listening: connections wait until the thread accepts
        // them. A stop() before the loop runs would be lost, so wait for it.
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        while (!m_Server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpsServer()
    {
        m_Server.stop();
        m_Thread.join();
    }
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    void answer(const std::string& path, int status, std::string body)
    {
        const std::lock_guard lock(m_Mutex);
        m_Answers[path] = Answer{status, std::move(body), {}};
    }
    // Answers `path` with a redirect (302) to `location`.
    void redirect(const std::string& path, std::string location)
    {
        const std::lock_guard lock(m_Mutex);
        m_Answers[path] = Answer{302, "", std::move(location)};
    }
    // Every file under `root` at its path below it; in JSON documents the
    // placeholder "{BASE}" becomes this server's host, as scripts/serve-content
    // does with the sample content.
    void serve_files(const std::filesystem::path& root)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (entry.path().extension() == ".json")
                replace_all(body, "{BASE}", host());
            answer("/" + std::filesystem::relative(entry.path(), root).string(), 200, std::move(body));
        }
    }
    // "127.0.0.1:PORT", as a remote-host setting names it.
    std::string host() const { return "127.0.0.1:" + std::to_string(m_nPort); }
    std::string url(const std::string& path) const { return "https://" + host() + path; }
    int port() const { return m_nPort; }
    int requests(const std::string& path) const
    {
        const std::lock_guard lock(m_Mutex);
        const auto found = m_Requests.find(path);
        return found == m_Requests.end() ? 0 : found->second;
    }
    int allRequests() const
    {
        const std::lock_guard lock(m_Mutex);
        int count = 0;
        for (const auto& [path, n] : m_Requests)
            count += n;
        return count;
    }

private:
    struct Answer {
        int status = 0;
        std::string body;
        std::string location;
    };

    static void replace_all(std::string& text, const std::string& from, const std::string& to)
    {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }

    void respond(const std::string& path, httplib::Response& response)
    {
        const std::lock_guard lock(m_Mutex);
        ++m_Requests[path];
        const auto found = m_Answers.find(path);
        if (found == m_Answers.end()) {
            response.status = 404;
            return;
        }
        response.status = found->second.status;
        if (!found->second.location.empty())
            response.set_header("Location", found->second.location);
        response.set_content(found->second.body, "application/octet-stream");
    }

    httplib::SSLServer m_Server;
    int m_nPort = 0;
    mutable std::mutex m_Mutex;
    std::map<std::string, Answer> m_Answers;
    std::map<std::string, int> m_Requests;
    std::thread m_Thread;
};

// Runs the main thread's queue, as the frame loop does, until every request
// of the process-wide HTTP has been answered and the background work it
// started has come back (or a generous time has passed).
inline void settle_http()
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
        engine::drain_main_thread_tasks();
        std::this_thread::sleep_for(1ms);
    } while ((engine::http().pending_requests() > 0 || engine::background_work_in_progress() > 0) &&
             std::chrono::steady_clock::now() < deadline);
    engine::drain_main_thread_tasks();
}

// The process-wide HTTP is libcurl trusting the test CA, for as long as it lives.
class TrustingCurlHttp {
public:
    TrustingCurlHttp()
    {
        engine::HttpOptions options;
        options.timeouts = {std::chrono::milliseconds(2000), std::chrono::seconds(2)};
        options.strCaFile = TestCertificates::get().caFile();
        m_pPrevious = engine::set_http(engine::make_curl_http(options));
    }
    ~TrustingCurlHttp() { engine::set_http(std::move(m_pPrevious)); }
    TrustingCurlHttp(const TrustingCurlHttp&) = delete;
    TrustingCurlHttp& operator=(const TrustingCurlHttp&) = delete;

private:
    std::unique_ptr<engine::Http> m_pPrevious;
};

}  // namespace engine_test
