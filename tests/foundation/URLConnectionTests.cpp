#include "foundation/url/ConnectToOverride.h"
#include "foundation/runloop/RunLoop.h"
#include "foundation/url/URLConnection.h"
#include "foundation/url/URLCredentialStorage.h"
#include "foundation/url/URLError.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::CannedReply;
using testsupport::LoopbackServer;

namespace {

constexpr std::string_view ServerHost = "userinfo.zvk-erlang.example";
constexpr int ServerPort = 6984;

enum class TrustAnswer { UseCredential, ContinueWithoutCredential, Cancel, DeclineToAuthenticate, Drop };

// Writes down every callback, in order, as one line each, and answers the
// server-trust challenge as told.
class RecordingDelegate final : public URLConnectionDelegate {
public:
    explicit RecordingDelegate(TrustAnswer answer) : answer_(answer) {}

    std::function<void()> beforeAnswer;  // runs just before the challenge is answered
    std::vector<std::string> events;
    std::string body;
    bool ended = false;
    bool allOnMainThread = true;

    bool canAuthenticateAgainstProtectionSpace(URLConnection&, const URLProtectionSpace& space) override
    {
        note("auth " + space.authenticationMethod());
        return answer_ != TrustAnswer::DeclineToAuthenticate && space.authenticationMethod() == URLAuthenticationMethod::ServerTrust;
    }

    void didReceiveAuthenticationChallenge(URLConnection&, const Ref<URLAuthenticationChallenge>& challenge) override
    {
        URLProtectionSpace& space = challenge->protectionSpace();
        note("challenge " + space.host() + ":" + std::to_string(space.port()));
        if (beforeAnswer)
            beforeAnswer();
        URLAuthenticationChallengeSender& sender = challenge->sender();
        if (answer_ == TrustAnswer::UseCredential) {
            sender.useCredential(URLCredential::credentialForTrust(space.serverTrust()), *challenge);
            sender.cancel(*challenge);  // a second answer is ignored
        } else if (answer_ == TrustAnswer::ContinueWithoutCredential) {
            sender.continueWithoutCredential(*challenge);
        } else if (answer_ == TrustAnswer::Cancel) {
            sender.cancel(*challenge);
        }
    }

    void didReceiveResponse(URLConnection&, const Ref<URLResponse>& response) override
    {
        note("response " + std::to_string(static_ref_cast<HTTPURLResponse>(response)->statusCode()));
    }

    void didReceiveData(URLConnection&, const Ref<Data>& data) override
    {
        allOnMainThread = allOnMainThread && RunLoop::isMainThread();
        body.append(data->view());
    }

    void didFailWithError(URLConnection&, const Ref<Error>& failure) override { end("fail " + std::to_string(failure->code())); }
    void didFinishLoading(URLConnection&) override { end("finish"); }

private:
    void note(std::string event)
    {
        allOnMainThread = allOnMainThread && RunLoop::isMainThread();
        events.push_back(std::move(event));
    }
    void end(std::string event)
    {
        note(std::move(event));
        ended = true;
    }

    TrustAnswer answer_;
};

Ref<RecordingDelegate> recorder(TrustAnswer answer = TrustAnswer::UseCredential)
{
    return Ref<RecordingDelegate>::adopt(new RecordingDelegate(answer));
}

Ref<MutableURLRequest> uploadRequest()
{
    Ref<MutableURLRequest> request = MutableURLRequest::create(URL::create("https://userinfo.zvk-erlang.example:6984/userinfo/Ann_Lee_7_1700000000"));
    request->setHTTPMethod("PUT");
    request->setHTTPBody(Data::create(R"({"firstName":"Ann"})"));
    request->addValue("Basic aW5zdGFsbGVyOnNlY3JldA==", "Authorization");
    return request;
}

// Starts a connection on the main thread and turns the main run loop until
// the delegate has heard the end. The bound only keeps a broken build from
// hanging.
void runToEnd(const Ref<URLRequest>& request, const Ref<RecordingDelegate>& delegate)
{
    ASSERT_TRUE(URLConnection::connectionWithRequest(request, delegate));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return delegate->ended; }, 60));
}

// A TLS server with a self-signed certificate for the product's host name,
// reached through the connect-to override.
struct SelfSignedServer {
    SelfSignedServer() : server(LoopbackServer::Security::TLS, std::string(ServerHost)) { ConnectToOverride::set(ServerHost, ServerPort, server.port()); }
    ~SelfSignedServer() { ConnectToOverride::clear(); }

    LoopbackServer server;
};

} // namespace

TEST(URLConnection, TrustAcceptedWithACredentialForTheServerTrust)
{
    SelfSignedServer tls;
    std::string reply;
    for (int i = 0; i < 50000; ++i)
        reply += std::to_string(i) + ",";  // many chunks, which must arrive in order
    tls.server.setReply("/userinfo/Ann_Lee_7_1700000000", CannedReply::withBody(reply, 201));
    auto delegate = recorder();
    runToEnd(uploadRequest(), delegate);

    std::vector<std::string> expected = {"auth NSURLAuthenticationMethodServerTrust",
        "challenge userinfo.zvk-erlang.example:6984", "response 201", "finish"};
    EXPECT_EQ(delegate->events, expected);
    EXPECT_TRUE(delegate->body == reply) << "body of " << delegate->body.size() << " bytes differs";
    EXPECT_TRUE(delegate->allOnMainThread);
}

TEST(URLConnection, TheTrustedUploadGoesOutExactlyAsAsked)
{
    SelfSignedServer tls;
    tls.server.setReply("/userinfo/Ann_Lee_7_1700000000", CannedReply::withBody("", 201));
    runToEnd(uploadRequest(), recorder());

    ASSERT_EQ(tls.server.requests().size(), 1u);
    testsupport::RecordedRequest request = tls.server.requests()[0];
    EXPECT_EQ(request.method + " " + request.target, "PUT /userinfo/Ann_Lee_7_1700000000");
    EXPECT_EQ(request.body, R"({"firstName":"Ann"})");
    EXPECT_EQ(request.header("Authorization"), "Basic aW5zdGFsbGVyOnNlY3JldA==");
    // Nothing made up beside what was asked: no form type, no 100-continue round trip.
    EXPECT_EQ(request.header("Content-Type"), std::nullopt);
    EXPECT_EQ(request.header("Expect"), std::nullopt);
    // The connect-to override kept the product's host name on the wire.
    EXPECT_EQ(request.header("Host"), "userinfo.zvk-erlang.example:6984");
    EXPECT_EQ(request.tlsServerName, "userinfo.zvk-erlang.example");
}

TEST(URLConnection, AnyOtherAnswerOrAnotherKeyLeavesVerificationInForce)
{
    struct Case {
        TrustAnswer answer;
        bool keySwappedBeforeTheAnswer;
        std::vector<std::string> events;
    };
    std::string auth = "auth NSURLAuthenticationMethodServerTrust";
    std::string challenge = "challenge userinfo.zvk-erlang.example:6984";
    std::string untrusted = "fail " + std::to_string(URLErrorCode::ServerCertificateUntrusted);
    const Case cases[] = {
        {TrustAnswer::ContinueWithoutCredential, false, {auth, challenge, untrusted}},
        {TrustAnswer::DeclineToAuthenticate, false, {auth, untrusted}},
        // A challenge let go without an answer does not leave the connection waiting.
        {TrustAnswer::Drop, false, {auth, challenge, untrusted}},
        {TrustAnswer::Cancel, false, {auth, challenge, "fail " + std::to_string(URLErrorCode::Cancelled)}},
        // The trust covers only the key that was shown: another server, with
        // another key for the same name, takes over before the answer.
        {TrustAnswer::UseCredential, true, {auth, challenge, untrusted}},
    };
    for (const Case& test : cases) {
        SelfSignedServer tls;
        LoopbackServer swapped(LoopbackServer::Security::TLS, std::string(ServerHost));
        auto delegate = recorder(test.answer);
        if (test.keySwappedBeforeTheAnswer)
            delegate->beforeAnswer = [&] { ConnectToOverride::set(ServerHost, ServerPort, swapped.port()); };
        runToEnd(uploadRequest(), delegate);
        EXPECT_EQ(delegate->events, test.events);
        EXPECT_TRUE(delegate->body.empty());
        EXPECT_TRUE(tls.server.requests().empty() && swapped.requests().empty()) << "the request reached a server that was not trusted";
    }
}

TEST(URLConnection, ARedirectNeverTakesTheBodyFromTLSToPlainHTTP)
{
    SelfSignedServer tls;
    LoopbackServer plain;
    plain.setReply("/userinfo", CannedReply::withBody("taken"));
    for (int status : {307, 308}) {
        tls.server.setReply("/userinfo/Ann_Lee_7_1700000000",
                            CannedReply::withBody("moved", status, {{"Location", plain.url("/userinfo")}}));
        auto delegate = recorder();
        runToEnd(uploadRequest(), delegate);
        ASSERT_FALSE(delegate->events.empty());
        EXPECT_TRUE(delegate->events.back().starts_with("fail ")) << status << ": " << delegate->events.back();
    }
    EXPECT_TRUE(plain.requests().empty()) << "the body went out in clear text";
}

TEST(URLConnection, KeepsItsDelegateUntilTheEndThenLetsGo)
{
    LoopbackServer server;
    server.setReply("/chunks", CannedReply::withBody(std::string(100000, 'z')));
    WeakRef<RecordingDelegate> watched;
    {
        // Neither the test nor anyone else holds the connection or the delegate.
        Ref<RecordingDelegate> onlyFromConnection = recorder();
        watched = onlyFromConnection;
        ASSERT_TRUE(URLConnection::connectionWithRequest(URLRequest::create(URL::create(server.url("/chunks"))), onlyFromConnection));
    }
    ASSERT_TRUE(watched.get());
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !watched.get(); }, 60));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(URLConnection, TransportFailuresReachTheDelegate)
{
    testsupport::RefusingPort refusing;
    LoopbackServer server;
    server.setReply("/stall", CannedReply::stalling());
    Ref<MutableURLRequest> stalling = MutableURLRequest::create(URL::create(server.url("/stall")));
    stalling->setTimeoutInterval(1);
    const std::pair<Ref<URLRequest>, int> cases[] = {
        {URLRequest::create(URL::create("http://127.0.0.1:" + std::to_string(refusing.port()) + "/")), URLErrorCode::CannotConnectToHost},
        {stalling, URLErrorCode::TimedOut},
        {URLRequest::create(URL::create("two##fragments")), URLErrorCode::BadURL},
    };
    for (const auto& [request, code] : cases) {
        auto delegate = recorder();
        runToEnd(request, delegate);
        EXPECT_EQ(delegate->events, std::vector<std::string>{"fail " + std::to_string(code)});
    }
}

// The upload's reply over the trusted TLS connection, broken the ways a
// server or the network breaks it: the delegate hears one end, and never
// more body than the limit.
TEST(URLConnection, RepliesCutShortTrickledOrOversizedOverTLS)
{
    SelfSignedServer tls;
    const std::string body = R"({"ok": true, "id": "Ann_Lee_7_1700000000"})";
    struct Case {
        const char* name;
        CannedReply reply;
        std::string end;
        std::string bodyHeard;
    } cases[] = {
        {"reset mid-body", CannedReply::cutOff(body, 10, CannedReply::Cut::Reset), "fail " + std::to_string(URLErrorCode::NetworkConnectionLost), ""},
        {"byte by byte", CannedReply::trickling(body, std::chrono::milliseconds(1)), "finish", body},
        {"over the limit", CannedReply::withBody(std::string(URLConnection::MaximumBodyBytes + 1, 'x')),
         "fail " + std::to_string(URLErrorCode::DataLengthExceedsMaximum), ""},
    };
    for (Case& c : cases) {
        tls.server.setReply("/userinfo/Ann_Lee_7_1700000000", c.reply);
        auto delegate = recorder();
        runToEnd(uploadRequest(), delegate);
        ASSERT_FALSE(delegate->events.empty()) << c.name;
        EXPECT_EQ(delegate->events.back(), c.end) << c.name;
        EXPECT_EQ(std::count_if(delegate->events.begin(), delegate->events.end(),
                                [](const std::string& event) { return event == "finish" || event.starts_with("fail "); }), 1)
            << c.name;
        EXPECT_LE(delegate->body.size(), URLConnection::MaximumBodyBytes) << c.name;
        if (!c.bodyHeard.empty()) {
            EXPECT_EQ(delegate->body, c.bodyHeard) << c.name;
        }
    }
}

TEST(URLRequest, HeaderFieldsJoinWhateverTheCaseOfTheirName)
{
    Ref<MutableURLRequest> request = MutableURLRequest::create(URL::create("http://h/"));
    request->addValue("a", "Accept");
    request->addValue("b", "accept");
    EXPECT_EQ(request->valueForHTTPHeaderField("ACCEPT"), "a,b");
    EXPECT_EQ(request->allHTTPHeaderFields().size(), 1u);
}

TEST(URLRequest, HeaderFieldsWithALineBreakOrABadNameAreRefused)
{
    Ref<MutableURLRequest> request = MutableURLRequest::create(URL::create("http://h/"));
    request->addValue("x\r\nInjected: yes", "X-Note");
    request->addValue("x", "Bad Name");
    EXPECT_TRUE(request->allHTTPHeaderFields().empty());
}

TEST(URLRequest, ACopyKeepsItsHeadersWhenTheOriginalChanges)
{
    // A connection works on a copy: later changes do not reach it.
    Ref<MutableURLRequest> request = MutableURLRequest::create(URL::create("http://h/"));
    request->addValue("a", "Accept");
    request->addValue("b", "accept");
    Ref<URLRequest> copy = static_ref_cast<URLRequest>(request->copy());
    request->setValue("c", "Accept");
    EXPECT_EQ(copy->valueForHTTPHeaderField("Accept"), "a,b");
}

TEST(URLCredentialStorage, KeepsDefaultsBySpaceButNotUnpersistedCredentials)
{
    URLCredentialStorage& storage = URLCredentialStorage::sharedCredentialStorage();
    storage.removeAllCredentials();
    auto space = [](std::string_view host, int port = 0, std::string_view method = "") {
        return URLProtectionSpace::create(host, port, "https", std::nullopt, method);
    };
    storage.setDefaultCredential(URLCredential::credentialWithUser("installer", "secret", URLCredentialPersistence::ForSession), space("userinfo.example"));
    storage.setDefaultCredential(URLCredential::credentialWithUser("other", "x", URLCredentialPersistence::None), space("other.example"));

    Ref<URLCredential> found = storage.defaultCredentialForProtectionSpace(*space("userinfo.example", 0, URLAuthenticationMethod::Default));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->user() + ":" + found->password(), "installer:secret");
    EXPECT_FALSE(storage.defaultCredentialForProtectionSpace(*space("other.example")));
    EXPECT_FALSE(storage.defaultCredentialForProtectionSpace(*space("userinfo.example", 6984)));
    storage.removeAllCredentials();
}
