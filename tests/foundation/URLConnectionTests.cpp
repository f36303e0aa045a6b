#include "foundation/ConnectToOverride.h"
#include "foundation/RunLoop.h"
#include "foundation/URLConnection.h"
#include "foundation/URLCredentialStorage.h"
#include "foundation/URLError.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::CannedReply;
using testsupport::LoopbackServer;

namespace {

constexpr std::string_view ServerHost = "userinfo.zvk-erlang.example";
constexpr int ServerPort = 6984;

enum class TrustAnswer { UseCredential, ContinueWithoutCredential, Cancel, DeclineToAuthenticate, Drop };

class RecordingDelegate;

// Writes down every callback, in order, as one line each, and answers the
// server-trust challenge as told.
class RecordingDelegate final : public URLConnectionDelegate {
public:
    explicit RecordingDelegate(TrustAnswer answer) : answer_(answer) {}

    // Runs just before the challenge is answered.
    std::function<void()> beforeAnswer;

    std::vector<std::string> events;
    std::string body;
    Ref<Error> error;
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
        switch (answer_) {
        case TrustAnswer::UseCredential:
            challenge->sender().useCredential(URLCredential::credentialForTrust(space.serverTrust()), *challenge);
            // A second answer is ignored.
            challenge->sender().cancel(*challenge);
            break;
        case TrustAnswer::ContinueWithoutCredential:
            challenge->sender().continueWithoutCredential(*challenge);
            break;
        case TrustAnswer::Cancel:
            challenge->sender().cancel(*challenge);
            break;
        case TrustAnswer::DeclineToAuthenticate:
        case TrustAnswer::Drop:
            break;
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

    void didFailWithError(URLConnection&, const Ref<Error>& failure) override
    {
        note("fail " + std::to_string(failure->code()));
        error = failure;
        ended = true;
    }

    void didFinishLoading(URLConnection&) override
    {
        note("finish");
        ended = true;
    }

private:
    void note(std::string event)
    {
        allOnMainThread = allOnMainThread && RunLoop::isMainThread();
        events.push_back(std::move(event));
    }

    TrustAnswer answer_;
};

Ref<MutableURLRequest> uploadRequest(std::string_view url)
{
    Ref<MutableURLRequest> request = MutableURLRequest::create(URL::create(url));
    request->setHTTPMethod("PUT");
    request->addValue("application/json", "Content-Type");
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
    SelfSignedServer() : server(LoopbackServer::Security::TLS, std::string(ServerHost))
    {
        server.setReply("/userinfo/Ann_Lee_7_1700000000", CannedReply::withBody(R"({"ok":true})", 201));
        ConnectToOverride::set(ServerHost, ServerPort, server.port());
    }
    ~SelfSignedServer() { ConnectToOverride::clear(); }

    std::string url() const { return "https://" + std::string(ServerHost) + ":" + std::to_string(ServerPort) + "/userinfo/Ann_Lee_7_1700000000"; }

    LoopbackServer server;
};

} // namespace

TEST(URLConnection, TrustAcceptedWithACredentialForTheServerTrust)
{
    SelfSignedServer tls;
    auto delegate = Ref<RecordingDelegate>::adopt(new RecordingDelegate(TrustAnswer::UseCredential));
    runToEnd(uploadRequest(tls.url()), delegate);

    std::vector<std::string> expected = {"auth NSURLAuthenticationMethodServerTrust",
        "challenge userinfo.zvk-erlang.example:6984", "response 201", "finish"};
    EXPECT_EQ(delegate->events, expected);
    EXPECT_EQ(delegate->body, R"({"ok":true})");
    EXPECT_TRUE(delegate->allOnMainThread);

    ASSERT_EQ(tls.server.requests().size(), 1u);
    testsupport::RecordedRequest request = tls.server.requests()[0];
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.target, "/userinfo/Ann_Lee_7_1700000000");
    EXPECT_EQ(request.body, R"({"firstName":"Ann"})");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Basic aW5zdGFsbGVyOnNlY3JldA==");
    // The connect-to override kept the product's host name on the wire.
    EXPECT_EQ(request.header("Host"), "userinfo.zvk-erlang.example:6984");
    EXPECT_EQ(request.tlsServerName, "userinfo.zvk-erlang.example");
}

TEST(URLConnection, TrustCoversOnlyTheKeyThatWasShown)
{
    SelfSignedServer shown;
    LoopbackServer swapped(LoopbackServer::Security::TLS, std::string(ServerHost));
    auto delegate = Ref<RecordingDelegate>::adopt(new RecordingDelegate(TrustAnswer::UseCredential));
    // Another server, with another key for the same name, takes over
    // between the challenge and the request.
    delegate->beforeAnswer = [&] { ConnectToOverride::set(ServerHost, ServerPort, swapped.port()); };
    runToEnd(uploadRequest(shown.url()), delegate);
    EXPECT_EQ(delegate->events.back(), "fail " + std::to_string(URLErrorCode::ServerCertificateUntrusted));
    EXPECT_TRUE(swapped.requests().empty());
}

TEST(URLConnection, AnyOtherAnswerLeavesVerificationInForce)
{
    struct Case {
        TrustAnswer answer;
        std::vector<std::string> events;
    };
    std::string auth = "auth NSURLAuthenticationMethodServerTrust";
    std::string challenge = "challenge userinfo.zvk-erlang.example:6984";
    std::string untrusted = "fail " + std::to_string(URLErrorCode::ServerCertificateUntrusted);
    std::vector<Case> cases = {
        {TrustAnswer::ContinueWithoutCredential, {auth, challenge, untrusted}},
        {TrustAnswer::DeclineToAuthenticate, {auth, untrusted}},
        // A challenge let go without an answer does not leave the connection waiting.
        {TrustAnswer::Drop, {auth, challenge, untrusted}},
        {TrustAnswer::Cancel, {auth, challenge, "fail " + std::to_string(URLErrorCode::Cancelled)}},
    };
    for (const Case& test : cases) {
        SelfSignedServer tls;
        auto delegate = Ref<RecordingDelegate>::adopt(new RecordingDelegate(test.answer));
        runToEnd(uploadRequest(tls.url()), delegate);
        EXPECT_EQ(delegate->events, test.events);
        EXPECT_TRUE(delegate->body.empty());
        EXPECT_TRUE(tls.server.requests().empty()) << "the request reached a server that was not trusted";
    }
}

TEST(URLConnection, PlainHTTPHasNoChallengeAndKeepsItsDelegateUntilTheEnd)
{
    LoopbackServer server;
    server.setReply("/chunks", CannedReply::withBody(std::string(100000, 'z')));
    auto delegate = Ref<RecordingDelegate>::adopt(new RecordingDelegate(TrustAnswer::UseCredential));
    WeakRef<RecordingDelegate> watched(delegate);
    {
        Ref<RecordingDelegate> onlyFromConnection = delegate;
        delegate = nullptr;
        // Neither the test nor anyone else holds the connection.
        ASSERT_TRUE(URLConnection::connectionWithRequest(URLRequest::create(URL::create(server.url("/chunks"))), onlyFromConnection));
        onlyFromConnection = nullptr;
        ASSERT_TRUE(watched.get());
    }
    // The connection lets its delegate go once the end has been told.
    bool ended = RunLoop::main().runUntil([&] { return !watched.get(); }, 60);
    EXPECT_TRUE(ended);
    ASSERT_EQ(server.requests().size(), 1u);
}

TEST(URLConnection, DeliversTheBodyInChunksInOrder)
{
    LoopbackServer server;
    std::string body;
    for (int i = 0; i < 50000; ++i)
        body += std::to_string(i) + ",";
    server.setReply("/big", CannedReply::withBody(body));
    auto delegate = Ref<RecordingDelegate>::adopt(new RecordingDelegate(TrustAnswer::UseCredential));
    runToEnd(URLRequest::create(URL::create(server.url("/big"))), delegate);
    std::vector<std::string> expected = {"response 200", "finish"};
    EXPECT_EQ(delegate->events, expected);
    EXPECT_EQ(delegate->body, body);
}

TEST(URLConnection, TransportFailuresReachTheDelegate)
{
    testsupport::RefusingPort refusing;
    auto refused = Ref<RecordingDelegate>::adopt(new RecordingDelegate(TrustAnswer::UseCredential));
    runToEnd(URLRequest::create(URL::create("http://127.0.0.1:" + std::to_string(refusing.port()) + "/")), refused);
    EXPECT_EQ(refused->events, std::vector<std::string>{"fail " + std::to_string(URLErrorCode::CannotConnectToHost)});

    LoopbackServer server;
    server.setReply("/stall", CannedReply::stalling());
    Ref<MutableURLRequest> request = MutableURLRequest::create(URL::create(server.url("/stall")));
    request->setTimeoutInterval(1);
    auto stalled = Ref<RecordingDelegate>::adopt(new RecordingDelegate(TrustAnswer::UseCredential));
    runToEnd(request, stalled);
    EXPECT_EQ(stalled->events, std::vector<std::string>{"fail " + std::to_string(URLErrorCode::TimedOut)});

    auto noURL = Ref<RecordingDelegate>::adopt(new RecordingDelegate(TrustAnswer::UseCredential));
    runToEnd(URLRequest::create(URL::create("two##fragments")), noURL);
    EXPECT_EQ(noURL->events, std::vector<std::string>{"fail " + std::to_string(URLErrorCode::BadURL)});
}

TEST(URLRequest, HeaderFieldsJoinAndRefuseLineBreaks)
{
    Ref<MutableURLRequest> request = MutableURLRequest::create(URL::create("http://h/"));
    request->addValue("a", "Accept");
    request->addValue("b", "accept");
    request->addValue("x\r\nInjected: yes", "X-Note");
    request->addValue("x", "Bad Name");
    EXPECT_EQ(request->valueForHTTPHeaderField("ACCEPT"), "a,b");
    EXPECT_EQ(request->allHTTPHeaderFields().size(), 1u);

    // A connection works on a copy: later changes do not reach it.
    Ref<URLRequest> copy = static_ref_cast<URLRequest>(request->copy());
    request->setValue("c", "Accept");
    EXPECT_EQ(copy->valueForHTTPHeaderField("Accept"), "a,b");
    EXPECT_STREQ(copy->className(), "NSURLRequest");
}

TEST(URLCredentialStorage, KeepsDefaultsBySpaceButNotUnpersistedCredentials)
{
    URLCredentialStorage& storage = URLCredentialStorage::sharedCredentialStorage();
    storage.removeAllCredentials();
    auto space = URLProtectionSpace::create("userinfo.example", 0, "https", std::nullopt, "");
    storage.setDefaultCredential(URLCredential::credentialWithUser("installer", "secret", URLCredentialPersistence::ForSession), space);
    storage.setDefaultCredential(URLCredential::credentialWithUser("other", "x", URLCredentialPersistence::None),
        URLProtectionSpace::create("other.example", 0, "https", std::nullopt, ""));

    auto sameSpace = URLProtectionSpace::create("userinfo.example", 0, "https", std::nullopt, URLAuthenticationMethod::Default);
    Ref<URLCredential> found = storage.defaultCredentialForProtectionSpace(*sameSpace);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->user(), "installer");
    EXPECT_EQ(found->password(), "secret");
    EXPECT_EQ(found->persistence(), URLCredentialPersistence::ForSession);
    EXPECT_FALSE(storage.defaultCredentialForProtectionSpace(*URLProtectionSpace::create("other.example", 0, "https", std::nullopt, "")));
    EXPECT_FALSE(storage.defaultCredentialForProtectionSpace(*URLProtectionSpace::create("userinfo.example", 6984, "https", std::nullopt, "")));
    storage.removeAllCredentials();
}
