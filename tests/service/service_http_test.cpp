// The service as clients reach it over a socket: requests framed as HTTP says, bodies and heads
// bounded, the bearer token, HTTPS, and clients that wait or stall while others are served and
// the service stops.
#include "service/service_access.hpp"
#include "service/service_fixture.hpp"
#include "support/raw_http.hpp"

#include <cstdio>

namespace flk::test {
namespace {

class ServiceHttp : public ServiceTest {
protected:
    void TearDown() override {
        ServiceTest::TearDown();
        for (const char* name : {"FERROLINK_SERVICE_TOKEN", "FERROLINK_SERVICE_CERT", "FERROLINK_SERVICE_KEY"}) unsetenv(name);
    }
    size_t taskCount() {
        auto all = call("GET", "/api/v1/tasks/", "", authorization_);
        size_t n = 0;
        for (size_t at = all.body.find("\"id\""); at != std::string::npos; at = all.body.find("\"id\"", at + 1)) ++n;
        return n;
    }
    RawReply raw(const std::string& request) { return rawExchange(port_, request); }
    std::vector<std::string> authorization_;
};

const std::string kHead = " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n";

// Each row: the bytes sent, the status expected, and whether a task is created by it.
TEST_F(ServiceHttp, RequestsAreFramedAsHttpSays) {
    ASSERT_EQ(start(), 1);
    struct Row {
        std::string request;
        int status;
        bool queues;
    };
    std::string headerFlood = "POST /api/v1/tasks/solve" + kHead;
    for (int i = 0; i < 5000; ++i) headerFlood += "X-Flood-" + std::to_string(i) + ": 1\r\n";
    const Row rows[] = {
        {"POST /api/v1/tasks/solve" + kHead + "\r\n", 200, true},   // no body, and no Content-Length to wait for
        {"PUT /api/v1/tasks/00000000-0000-4000-8000-000000000000" + kHead + "\r\n", 404, false},
        {"PATCH /api/v1/echo/" + kHead + "\r\n", 405, false},
        {"POST /api/v1/tasks/solve" + kHead + "Content-Length: abc\r\n\r\n", 400, false},
        {"POST /api/v1/tasks/solve" + kHead + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400, false},
        {"POST /api/v1/tasks/solve" + kHead + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 400, false},
        {"POST /api/v1/tasks/solve" + kHead + "Transfer-Encoding: gzip\r\n\r\n", 501, false},
        {"POST /api/v1/tasks/solve" + kHead + "Content-Length: 5000000000\r\n\r\n", 413, false},
        {"POST /api/v1/tasks/solve" + kHead + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 200, true},
        {headerFlood + "\r\n", 431, false},
    };
    size_t queued = 0;
    for (const Row& row : rows) {
        RawReply reply = raw(row.request);
        EXPECT_TRUE(reply.closed) << row.request.substr(0, 120);
        EXPECT_EQ(reply.status(), row.status) << row.request.substr(0, 120) << "\n" << reply.bytes.substr(0, 200);
        queued += row.queues;
        EXPECT_EQ(taskCount(), queued) << row.request.substr(0, 120);
    }
    // The flood named none of its headers to the model.
    EXPECT_TRUE(model().elements(L"flk::api::RequestHeader").empty());
}

// The echo hands back the body of every method, forms included, whole and unparsed; a Range
// header changes nothing; requests pipelined on one connection are answered in order.
TEST_F(ServiceHttp, EveryMethodsBodyIsEchoedWholeAndInOrder) {
    ASSERT_EQ(start(), 1);
    const std::string form = "a=" + std::string(100000, 'x') + "&b=2";
    for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
        auto answer = call(method, "/api/v1/echo/", form, {"Content-Type: application/x-www-form-urlencoded", "Range: bytes=0-1,3-4,6-7"});
        EXPECT_EQ(answer.status, 200) << method;
        EXPECT_EQ(answer.body, form) << method;
    }
    std::string pipelined;
    for (const char* body : {"first", "second", "third"})
        pipelined += "POST /api/v1/echo/ HTTP/1.1\r\nHost: test\r\nContent-Length: " + std::to_string(strlen(body)) + "\r\n\r\n" + body;
    RawReply reply = rawExchange(port_, pipelined + "GET /api/v1/echo/" + kHead + "\r\n");
    const size_t first = reply.bytes.find("\r\n\r\nfirst"), second = reply.bytes.find("\r\n\r\nsecond"),
                 third = reply.bytes.find("\r\n\r\nthird");
    EXPECT_TRUE(first < second && second < third && third != std::string::npos) << reply.bytes;
}

// A chunked body past the limit is refused and never stored; the limit is StartAPIService's 1 MB.
TEST_F(ServiceHttp, AChunkedBodyOverTheLimitIsRefusedAndNotStored) {
    ASSERT_EQ(start(), 1);
    std::string request = "POST /api/v1/tasks/solve" + kHead + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string chunk(65536, 'x');
    for (int i = 0; i < 40; ++i) request += "10000\r\n" + chunk + "\r\n";
    request += "0\r\n\r\n";
    RawReply reply = raw(request);
    EXPECT_EQ(reply.status(), 413);
    EXPECT_EQ(taskCount(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(data_));
}

TEST_F(ServiceHttp, ATokenGuardsTheTasksAndTheEchoButNotTheRedirect) {
    setenv("FERROLINK_SERVICE_TOKEN", "s3cret-token", 1);
    ASSERT_EQ(start(), 1);
    struct Row {
        std::vector<std::string> headers;
        long status;
    };
    const Row rows[] = {
        {{}, 401},
        {{"Authorization: Bearer wrong"}, 401},
        {{"Authorization: Bearer s3cret-token-and-more"}, 401},
        {{"Authorization: Basic czNjcmV0LXRva2Vu"}, 401},
        {{"Authorization: Bearer s3cret-token"}, 200},
        {{"Authorization: bearer   s3cret-token"}, 200},
    };
    for (const Row& row : rows) {
        const std::string shown = row.headers.empty() ? "(none)" : row.headers[0];
        auto posted = call("POST", "/api/v1/tasks/solve", "{}", row.headers);
        EXPECT_EQ(posted.status, row.status) << shown;
        auto echoed = call("GET", "/api/v1/echo/", "x", row.headers);
        EXPECT_EQ(echoed.status, row.status) << shown;
        if (row.status == 401) {
            EXPECT_NE(posted.headers.find("WWW-Authenticate: Bearer"), std::string::npos) << shown;
        }
    }
    authorization_ = {"Authorization: Bearer s3cret-token"};
    EXPECT_EQ(taskCount(), 2u);   // only the two posts with the token
    auto echoed = call("GET", "/api/v1/echo/", "x", {"Authorization: Bearer s3cret-token", "X-Other: kept"});
    EXPECT_NE(echoed.headers.find("X-Other: kept"), std::string::npos);
    EXPECT_EQ(echoed.headers.find("s3cret"), std::string::npos) << "the echo sent the credential back";
    wchar_t verifier[2048], challenge[2048], state[2048];
    CreateCodeChallenge(verifier, challenge, state);
    EXPECT_EQ(call("GET", "/oauth2/?state=" + toUtf8(state) + "&code=xyz").status, 200);
}

// A self-signed certificate for 127.0.0.1, made for the test.
bool makeCertificate(const std::filesystem::path& dir) {
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout " + (dir / "key.pem").string() +
                                " -out " + (dir / "cert.pem").string() + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST_F(ServiceHttp, HttpsWithACertificateAndPlainHttpToItClosed) {
    const std::filesystem::path tls = data_ / "tls";
    std::filesystem::create_directories(tls);
    ASSERT_TRUE(makeCertificate(tls));
    setenv("FERROLINK_SERVICE_CERT", (tls / "cert.pem").c_str(), 1);
    setenv("FERROLINK_SERVICE_KEY", (tls / "key.pem").c_str(), 1);
    ASSERT_EQ(start(), 1);
    const std::string https = "https://127.0.0.1:" + std::to_string(port_);
    auto echoed = http("POST", https + "/api/v1/echo/", "over tls", {}, (tls / "cert.pem").string());
    EXPECT_EQ(echoed.status, 200);
    EXPECT_EQ(echoed.body, "over tls");
    EXPECT_EQ(http("POST", https + "/api/v1/tasks/solve", "{}", {}, (tls / "cert.pem").string()).status, 200);
    const auto begin = std::chrono::steady_clock::now();
    RawReply plain = raw("GET /api/v1/echo/" + kHead + "\r\n");
    EXPECT_TRUE(plain.closed);
    EXPECT_EQ(plain.status(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
}

// Each row: the certificate and key variables (a file name, or "" for unset), and what the
// message must name.
TEST_F(ServiceHttp, AnIncompleteOrUnreadableTlsSetUpRefusesToStart) {
    const std::filesystem::path notPem = data_ / "not.pem", brokenPem = data_ / "broken.pem";
    std::ofstream(notPem) << "just text";
    std::ofstream(brokenPem) << "-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n";
    struct Row {
        std::string certificate, key;
        std::wstring named;
    };
    const Row rows[] = {
        {notPem.string(), "", L"FERROLINK_SERVICE_KEY"},
        {"", notPem.string(), L"FERROLINK_SERVICE_CERT"},
        {(data_ / "missing.pem").string(), notPem.string(), L"missing.pem, which cannot be read"},
        {notPem.string(), notPem.string(), L"not.pem, which is not a PEM file"},
        {brokenPem.string(), brokenPem.string(), L"cannot listen on 127.0.0.1"},
    };
    for (const Row& row : rows) {
        model().clearErrors();
        for (const auto& [name, value] : {std::pair{"FERROLINK_SERVICE_CERT", row.certificate}, {"FERROLINK_SERVICE_KEY", row.key}})
            value.empty() ? unsetenv(name) : setenv(name, value.c_str(), 1);
        EXPECT_EQ(start(), 0) << row.certificate << " " << row.key;
        ASSERT_FALSE(errorTexts().empty());
        EXPECT_NE(errorTexts().back().find(row.named), std::wstring::npos) << toUtf8(errorTexts().back());
    }
}

TEST_F(ServiceHttp, AnExposedServiceIsWarnedAbout) {
    using service::exposureWarning;
    EXPECT_EQ(exposureWarning({"127.0.0.1", "", "", ""}), "");
    EXPECT_EQ(exposureWarning({"::1", "", "", ""}), "");
    EXPECT_EQ(exposureWarning({"localhost", "", "", ""}), "");
    const std::string open = exposureWarning({"0.0.0.0", "", "", ""});
    EXPECT_NE(open.find("FERROLINK_SERVICE_TOKEN"), std::string::npos) << open;
    EXPECT_NE(open.find("FERROLINK_SERVICE_HOST"), std::string::npos) << open;
    const std::string clear = exposureWarning({"192.0.2.7", "token", "", ""});
    EXPECT_NE(clear.find("FERROLINK_SERVICE_CERT"), std::string::npos) << clear;
    EXPECT_NE(clear.find("FERROLINK_SERVICE_KEY"), std::string::npos) << clear;
    EXPECT_EQ(exposureWarning({"192.0.2.7", "token", "cert", "key"}), "");
}

// While a crowd waits on tasks that cannot run (the model never idles here) and other clients
// stall half way through a request, one more client is answered at once; the stop then returns
// within a second, and every waiting client hears that its task will not run.
TEST_F(ServiceHttp, WaitingAndStalledClientsHoldUpNobodyAndTheStopLetsThemGo) {
    ASSERT_EQ(start(), 1);
    const std::string id = post("solve");
    constexpr int kWaiting = 40, kStalled = 8;
    std::vector<HttpAnswer> answers(kWaiting);
    std::vector<std::thread> waiting;
    for (int i = 0; i < kWaiting; ++i)
        waiting.emplace_back([&, i] { answers[i] = call("POST", "/api/v1/tasks/solve?completionTimeout=60000", "{}"); });
    std::vector<int> stalled;
    for (int i = 0; i < kStalled; ++i) {
        stalled.push_back(connectLoopback(port_));
        ::send(stalled.back(), "GET /api/v1/tas", 15, MSG_NOSIGNAL);
    }
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         taskCount() < size_t(kWaiting) + 1 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto begin = std::chrono::steady_clock::now();
    auto status = call("GET", "/api/v1/tasks/" + id);
    EXPECT_EQ(member(status.body, "status"), "queued");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    begin = std::chrono::steady_clock::now();
    EXPECT_EQ(StopAPIService(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    for (auto& t : waiting) t.join();
    for (const HttpAnswer& answer : answers) EXPECT_EQ(answer.status, 503) << answer.body;
    for (int s : stalled) {
        EXPECT_TRUE(readReply(s, 2000).closed);
        ::close(s);
    }
}

}  // namespace
}  // namespace flk::test
