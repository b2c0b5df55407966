/*
 * Makes damaged variants of a document or of raw bytes, hands each to a callback, and judges the
 * exceptions that come out. for_each_damage first tries every replacement at every place, then
 * goes on with random rounds; for_each_corruption has random rounds alone. All of them stop at the
 * first failure, with a trace that shows the input to blame. Callbacks wrap their steps in
 * may_refuse, which tells an expected refusal from a real failure.
 */
#include "damage/mutations.hpp"

#include "core_lib/common/archive.hpp"
#include "core_lib/common/http.hpp"
#include "core_lib/platform/platform.hpp"
#include "support/deep_documents.hpp"
#include "support/expect.hpp"

#include <random>

namespace brackwood {

namespace {

using Random = std::mt19937;
using Pointer = Json::json_pointer;

/// The first stands for removal.
const Json& replacements()
{
    static const Json values = parse_json(R"([
        "removed", null, true, -1, 18446744073709551615, 1e300, "", "../../outside", "{[${a:@(\\'\u0000名", "a:b:c", [], {},
        [null], [[]], {"": null}
    ])");
    return values;
}

// Lists a value before its children: {"a":[1]} gives the root, /a and /a/0. The root is there even
// for a plain value, so the list is never empty and can be indexed with a modulo.
void collect_places(const Json& value, const Pointer& place, std::vector<Pointer>& places)
{
    places.push_back(place);
    if (value.is_structured()) {
        for (const auto& [key, child] : value.items())
            collect_places(child, place / key, places);
    }
}

std::vector<Pointer> places_in(const Json& document)
{
    std::vector<Pointer> places;
    collect_places(document, Pointer(), places);
    return places;
}

// The value is taken by copy because damage() passes parts of the same document, perhaps one that
// holds the place itself.
void put(Json& document, const Pointer& place, Json value)
{
    // The root has no parent to be erased from, so there the marker is stored as a plain string.
    if (value != replacements().front() || place.empty())
        document[place] = std::move(value);
    else if (Json& parent = document[place.parent_pointer()]; parent.is_array())
        parent.erase(std::stoul(place.back()));
    else
        parent.erase(place.back());
}

std::string corrupt(std::string bytes, Random& random)
{
    // The length is given because the text starts with a NUL, at which a plain literal would end.
    constexpr std::string_view telling("\0\xff\x7f\n\"'\\[]{}:.@$-/9", 18);
    // Each opens a level of JSON or TOML.
    constexpr std::array<std::string_view, 4> openers{"[", R"({"a":)", "a.", "{a="};
    // Makes one to three edits. Cutting at position 0 leaves nothing, and the loop must then stop
    // before the modulo by the size.
    for (auto edits = 1 + random() % 3; edits > 0 && !bytes.empty(); --edits) {
        const auto at = random() % bytes.size();
        const auto length = 1 + random() % 24;
        // Of nine equal chances, one each goes to nesting, cutting, erasing and repeating a piece,
        // two to a random byte and three to a telling one.
        switch (random() % 9) {
        case 8:
            // 100,000 open levels would exhaust the stack of a reader that recurses without a
            // limit.
            bytes.insert(at, repeated(openers[random() % openers.size()], 100'000));
            break;
        case 0:
            bytes.resize(at);
            break;
        case 1:
            bytes.erase(at, length);
            break;
        case 2:
            bytes.insert(at, bytes.substr(random() % bytes.size(), length));
            break;
        case 3:
        case 4:
            bytes[at] = static_cast<char>(random());
            break;
        default:
            bytes[at] = telling[random() % telling.size()];
        }
    }
    return bytes;
}

Json damage(Json document, Random& random)
{
    for (auto edits = 1 + random() % 3; edits > 0; --edits) {
        // Listed anew for each edit, since the one before may have removed or added places.
        const auto places = places_in(document);
        const auto& place = places[random() % places.size()];
        // Two strings in three have their text corrupted, then repaired to valid UTF-8 so that it
        // can stand in JSON. The rest share the other two branches with the non-strings: a third
        // get a copy from elsewhere in the document, the others a listed replacement.
        if (document[place].is_string() && random() % 3 != 0)
            put(document, place, repair_utf8(corrupt(display_text(document[place]), random)));
        else if (random() % 3 == 0)
            put(document, place, document[places[random() % places.size()]]);
        else
            put(document, place, replacements()[random() % replacements().size()]);
    }
    return document;
}

void run_random_rounds(int usual_rounds, const std::function<void(Random&)>& round)
{
    const auto seconds = parse_integer(environment_variable("BRACKWOOD_FUZZ_SECONDS").value_or(""));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds.value_or(0));
    // Without a duration the seed is fixed, so usual runs repeat the same rounds; with one it is
    // fresh, and printed at the end.
    const auto seed = seconds ? std::random_device()() : Random::default_seed;
    Random random(seed);
    int rounds = 0;
    // The larger bound wins: given 60 seconds, it runs at least usual_rounds and goes on until the
    // minute is over.
    for (; !testing::Test::HasFailure() && (rounds < usual_rounds || std::chrono::steady_clock::now() < end); ++rounds)
        round(random);
    if (seconds)
        fmt::print("{} rounds from seed {}\n", rounds, seed);
}

} // namespace

void for_each_damage(const Json& document, const std::function<void(const Json& damaged)>& read)
{
    for (const auto& place : places_in(document)) {
        for (const auto& value : replacements()) {
            SCOPED_TRACE(place.to_string() + " = " + dump_json(value, -1));
            // A fresh copy each time, so every read sees exactly one change. {"a":[1]} has 3
            // places, which with 15 replacements makes 45 reads before the random rounds.
            Json damaged = document;
            put(damaged, place, value);
            read(damaged);
            if (testing::Test::HasFailure())
                return;
        }
    }
    run_random_rounds(100, [&](Random& random) {
        const auto damaged = damage(document, random);
        SCOPED_TRACE(dump_json(damaged, -1));
        read(damaged);
    });
}

void for_each_corruption(const std::string& bytes, const std::function<void(const std::string& damaged)>& read)
{
    run_random_rounds(500, [&](Random& random) {
        const auto damaged = corrupt(bytes, random);
        // The bytes may be unprintable, so they are shown in escaped form.
        SCOPED_TRACE(testing::PrintToString(damaged));
        read(damaged);
    });
}

void may_refuse(const std::function<void()>& read)
{
    try {
        read();
    } catch (...) {
        const auto error = std::current_exception();
        constexpr std::array refusals{is_error<LauncherException>, is_error<HashMismatchException>,
                                      is_error<ValueError>,        is_error<TypeError>,
                                      is_error<LookupError>,       is_error<ArchiveError>,
                                      is_error<HttpError>,         is_error<std::system_error>};
        // Any other type, such as std::bad_alloc, is reported as a failure. It is not rethrown, so
        // the caller's next steps still run.
        if (std::ranges::none_of(refusals, [&](auto is_refusal) { return is_refusal(error); }))
            ADD_FAILURE() << error_report(error);
    }
}

} // namespace brackwood
