/*
 * Runs the HTTP helpers against a StandIn, which answers by URL and records the requests it gets.
 * The tests register answers first, then call a helper, then judge its result or the recorded
 * requests, which are listed in the order they were sent. Redirects, time limits, nested calls and
 * the size limit are covered this way.
 */
#include "core_lib/common/http.hpp"

#include "support/expect.hpp"
#include "support/stand_in.hpp"

namespace brackwood {
namespace {

const std::string URL = "https://files.example.org/a";

TEST(Http, PostsFormsAndJsonAndHandsOverAnyStatus)
{
    StandIn services;
    services.reply(URL, json_reply({{"error", "pending"}}, 400));

    // Space, ampersand, equals sign, plus and a non-ASCII letter must all be escaped in a form; a
    // bare ampersand, for one, would split the value into two fields.
    const auto answer = http_post_form(URL, {{"scope", "a b&c=d+é"}});
    http_post_json(URL, {{"name", "名"}});

    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(text_at(answer.json(), "error"), "pending");
    const auto requests = services.requests();
    EXPECT_EQ(requests.at(0).fields.at("scope"), "a b&c=d+é");
    EXPECT_EQ(requests.at(1).headers.at("content-type"), "application/json");
    EXPECT_EQ(requests.at(1).body, R"({"name":"名"})");
}

TEST(Http, KeepsAuthorizationFromAnotherHost)
{
    StandIn services;
    services.reply(URL, {.status = 302, .headers = {{"Location", "https://other.example.org/b"}}});
    services.serve("https://other.example.org/b", "moved");

    EXPECT_EQ(fetch_bytes(URL, {.headers = {{"Authorization", "Bearer secret"}}}), "moved");

    EXPECT_TRUE(services.requests().at(0).headers.contains("authorization"));
    EXPECT_FALSE(services.requests().at(1).headers.contains("authorization"));
}

TEST(Http, EndsAnExchangeAtItsDeadlineHoweverSteadilyItBrings)
{
    StandIn services;
    services.reply(URL, {.body = "{}", .trickle = 20ms});
    const auto began = std::chrono::steady_clock::now();
    try {
        // Data keeps coming every 20 ms, so neither the timeout nor the slowest rate of one byte a
        // second ends the exchange, and the deadline has to.
        http_get(URL, {.timeout = 1s, .slowest = {.bytes_per_second = 1, .window = 1s}, .deadline = 1500ms});
        ADD_FAILURE() << "The answer never ends.";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind, HttpError::Kind::Timeout);
        EXPECT_THAT(error.what(), HasSubstr("not answered whole within 1.5 s"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2500ms);
}

TEST(Http, AllowsARequestFromTheCallbackOfAnother)
{
    StandIn services;
    services.serve(URL, "body");
    std::string inner;
    // The nested request starts while the outer one is still open. As write drops the outer body,
    // inner can only come from the nested call.
    http_stream(URL, {.begin = [&](const auto&) { inner = fetch_bytes(URL); }, .write = [](auto) {}});
    EXPECT_EQ(inner, "body");
}

TEST(Http, RefusesADocumentThatNeverEndsBeforeItFillsTheMemory)
{
    StandIn services;
    services.reply(URL, {.body = std::string(std::size_t{64} * 1024, '['), .endless = true});
    const std::function<void()> readers[] = {
        [] { fetch_json(URL); },
        [] {
            http_post_form(URL, {{"code", "1"}});
        },
    };
    for (const auto& read : readers) {
        // Made anew for each reader, so that the second is not charged with the growth of the
        // first.
        const MemoryPeak memory;
        EXPECT_THAT(error_of<HttpError>(read), HasSubstr("larger than 16 MiB"));
        if (const auto grown = memory.growth())
            EXPECT_LT(*grown, std::int64_t{200} * 1024 * 1024);
    }
}

} // namespace
} // namespace brackwood
