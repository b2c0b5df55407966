/*
 * Covers the small value helpers: exception texts, retries, concealing of secrets, JSON,
 * timestamps and image data URLs. Most tests are tables of input and expected text, and refusals
 * are judged by the exception or an empty result. The JSON and concealing cases also pin down that
 * secrets stay out of what is written.
 */
#include "core_lib/common/attempt.hpp"
#include "core_lib/common/data_url.hpp"
#include "core_lib/common/json.hpp"
#include "core_lib/common/timestamp.hpp"
#include "support/expect.hpp"

namespace brackwood {
namespace {

TEST(Exceptions, FallBackFromMessageToUserMessageToTheDefaultOfTheirClass)
{
    const auto texts = [](const LauncherException& error) { return error.what() + ("|" + error.user_message()); };
    EXPECT_EQ(texts(JavaRuntimeParseException()),
              "Unable to parse Java runtime details.|Unable to parse Java runtime details.");
    EXPECT_EQ(texts(DownloadException("log")), "log|Some files failed to download.");
    // An empty message falls back to the class default, but a user message given as empty stays
    // empty. In the next case the message is empty and a user message exists, so that one is taken
    // before the default.
    EXPECT_EQ(texts(DownloadException("", "")), "Some files failed to download.|");
    EXPECT_EQ(texts(AuthenticationSessionException("", 401, "user")), "user|user");
    EXPECT_EQ(
        texts(ConfigValidationError({{"a", {{{"key", "0"}, "bad"}}}, {"b", {{{}, "no table"}}}})),
        "Invalid settings configuration:\n[a]\nkey.0: bad\n[b]\nno table|Settings section could not be validated.");
}

TEST(Exceptions, AreReportedWithTheirCauses)
{
    try {
        try {
            throw ValueError("inner");
        } catch (...) {
            std::throw_with_nested(DownloadException("outer"));
        }
    } catch (...) {
        // The report is built from the exception being handled, so it has to be asked for inside
        // the handler.
        EXPECT_EQ(error_report(), "DownloadException: outer\nCaused by ValueError: inner");
    }
}

TEST(Attempt, RetriesOnlyTheErrorsThatItIsGiven)
{
    std::vector<std::string> lines;
    // The number counts attempts in total, not repeats after the first: 2 gives two failures with
    // one retry line between them. The TypeError passes through at once and adds no line.
    const AttemptOptions options{.retry = 2,
                                 .counts_as_failure = is_error<ValueError>,
                                 .report = [&](LogLevel, const std::string& line) { lines.push_back(line); }};
    EXPECT_FALSE(attempt([] { throw JsonError("X"); }, options));
    EXPECT_THROW(attempt([] { throw TypeError("Y"); }, options), TypeError);
    EXPECT_THAT(lines, ElementsAre("Attempt 1 failed: X", "Attempt 1 failed. Retrying...", "Attempt 2 failed: X"));
}

TEST(Concealing, ReplacesASecretThatHoldsAnotherWholeAndTakesNoEmptyOne)
{
    // The shorter secret is listed first on purpose: replacing in list order would turn abcdef
    // into <short>def. An empty secret would match at every position, so it is skipped.
    EXPECT_EQ(conceal("token=abcdef, part=abc", {{"abc", "<short>"}, {"", "<none>"}, {"abcdef", "<long>"}}),
              "token=<long>, part=<short>");
    EXPECT_EQ(conceal("nothing here", {}), "nothing here");
}

TEST(Concealing, LeavesNoPieceOfOccurrencesThatOverlap)
{
    // Occurrences that share characters become one mark, while those that merely touch keep one
    // each. In the last case 1234 and 3456 share 34, so 123456 takes the mark of the first, and
    // the 34 standing alone gets its own.
    const std::tuple<const char*, std::vector<Concealed>, const char*> cases[] = {
        {"[abc.x.abc.x.abc]", {{"abc.x.abc", "<t>"}}, "[<t>]"},
        {"abcabc abc", {{"abc", "<t>"}}, "<t><t> <t>"},
        {"aaaaa", {{"aa", "<t>"}}, "<t>"},
        {"123456 34", {{"1234", "<a>"}, {"3456", "<b>"}, {"34", "<c>"}}, "<a> <c>"},
    };
    for (const auto& [text, secrets, expected] : cases)
        EXPECT_EQ(conceal(text, secrets), expected) << text;
}

TEST(JsonText, KeepsOrderAndTheLastOfRepeatedKeys)
{
    // The repeated key keeps its first position but takes the last value, which is too large for a
    // signed 32-bit integer.
    const auto document = parse_json(R"({"z": 1, "a": [{}, [], null, 1.5, "名"], "z": 2148916233})");
    EXPECT_EQ(dump_json(document, -1), R"({"z":2148916233,"a":[{},[],null,1.5,"名"]})");
    EXPECT_EQ(integer_at(document, "z"), 2148916233);
    EXPECT_EQ(text_at(document, "z"), std::nullopt);
    EXPECT_TRUE(object_at(member(document, "a"), "b").empty());
    EXPECT_TRUE(same_json(parse_json(R"([{"a":1,"b":2}])"), parse_json(R"([{"b":2,"a":1}])")));
}

TEST(JsonText, RefusesBadInputWithoutQuotingIt)
{
    // A cut-off string, invalid UTF-8, a number beyond the range of a double, an empty text, and
    // brackets that are balanced but nested 100,000 deep, which could exhaust the stack of a
    // recursive parser.
    for (const auto& text : {std::string(R"({"token": "secret)"), std::string("\"secret\xff\""), std::string("1e999"),
                             std::string(), std::string(100'000, '[') + std::string(100'000, ']')})
        EXPECT_THAT(error_of<JsonError>([&] { parse_json(text); }), Not(HasSubstr("secret")));
}

TEST(Timestamps, AreReadInAnyZoneAndWrittenInUtc)
{
    // Digits past the microsecond are cut off, not rounded: .123456789 ends in 456, not 457. Eight
    // hours off 01:00 on New Year's Day lands in the year before, and a bare date means midnight
    // UTC.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-08-01T14:03:27.123456789Z", "2026-08-01T14:03:27.123456Z"},
        {"2026-01-01T01:00:00.5+08:00", "2025-12-31T17:00:00.500000Z"},
        {"9999-12-31", "9999-12-31T00:00:00.000000Z"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(format_timestamp(parse_timestamp(text).value()), written);
    for (const char* text : {"", "2026-02-30", "2026-08-01T25:00", "2026-08-01\n"})
        EXPECT_FALSE(parse_timestamp(text)) << text;
}

TEST(DataUrl, HoldsOnlyImages)
{
    // The two bytes are 11111011 11111111, read in sixes as 62, 63 and 60, which gives +/8 and one
    // pad. The first two differ in the URL-safe alphabet, so this fixes the standard one.
    EXPECT_EQ(bytes_to_data_url("\xfb\xff"), "data:image/png;base64,+/8=");
    // Both arguments are wrong here; the message shows that emptiness is checked before the type.
    EXPECT_EQ(error_of<ValueError>([] { bytes_to_data_url("", "text/plain"); }), "image_data cannot be empty");
    EXPECT_THROW(bytes_to_data_url("x", "IMAGE/PNG"), ValueError);
}

} // namespace
} // namespace brackwood
