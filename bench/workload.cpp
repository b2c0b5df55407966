#include "workload.hpp"

#include "core_lib/common/digest.hpp"

#include <cstring>
#include <random>

namespace brackwood {

namespace {

constexpr std::size_t KIB = 1024;

struct Files {
    int count;
    std::size_t size;
};

// Mostly short sounds; then languages, longer sounds, and music.
constexpr std::array ASSETS{Files{4400, 16 * KIB}, Files{150, 450 * KIB}, Files{470, 90 * KIB}, Files{80, 3590 * KIB}};
// The largest stands for the client, whose own jar has to be the fake game.
constexpr std::array LIBRARIES{Files{90, 330 * KIB}, Files{4, 12'000 * KIB}, Files{1, 38'000 * KIB}};

// Writes whole 8-byte words, so `size` has to be a multiple of 8, as every size in the tables is.
std::string noise(std::size_t size)
{
    // Runs on from call to call, so files differ from one another, while its fixed default seed
    // repeats the same bytes in the next run of the program.
    static std::mt19937_64 random;
    std::string bytes(size, '\0');
    for (std::size_t at = 0; at < size; at += sizeof(std::uint64_t)) {
        const auto word = random();
        std::memcpy(bytes.data() + at, &word, sizeof(word));
    }
    return bytes;
}

} // namespace

Workload::Workload()
{
    publish({.id = VERSION, .edit = [this](Json& document) {
                 add_libraries(document);
                 add_assets(document);
             }});
    stand_in.set_round_trip(std::chrono::milliseconds(20));
}

void Workload::add_libraries(Json& document)
{
    for (const auto& [count, size] : LIBRARIES) {
        for (int i = 0; i < count; ++i) {
            // `note` lengthens `files` on each pass, which makes the number in the name unique.
            const auto name = fmt::format("org.example:library-{}:1.0", files.size());
            const auto artifact = vendor.publish_artifact(name, noise(size));
            document["libraries"].push_back({{"name", name}, {"downloads", {{"artifact", artifact}}}});
            note(display_text(artifact["url"]), "libraries/" + display_text(artifact["path"]), size);
        }
    }
}

void Workload::add_assets(Json& document)
{
    std::vector<std::string> entries;
    for (const auto& [count, size] : ASSETS) {
        for (int i = 0; i < count; ++i) {
            auto content = noise(size);
            const auto hash = digest_of(content);
            // A hash that begins with "ab12" is placed at "ab/ab12...", under its first two
            // characters.
            const auto place = fmt::format("{0:.2}/{0}", hash);
            note("https://resources.download.minecraft.net/" + place, "assets/objects/" + place, size);
            // Relies on `note` having just added this address. The content is moved away, so its
            // hash has to be taken earlier.
            stand_in.serve(files.back().first, std::move(content));
            entries.push_back(fmt::format(R"("minecraft/sounds/{0}.ogg": {{"hash": "{0}", "size": {1}}})", hash, size));
        }
    }
    const auto index = fmt::format(R"({{"objects": {{{}}}}})", join(entries, ", "));
    // The index is served but not noted, so neither the curl and openssl runs nor the total
    // include it.
    const std::string url = "https://piston-meta.mojang.com/v1/packages/index/30.json";
    stand_in.serve(url, index);
    document["assetIndex"] = {{"id", "30"}, {"url", url}, {"sha1", digest_of(index)}, {"size", index.size()}};
}

void Workload::note(const std::string& url, const std::string& path, std::size_t size)
{
    files.emplace_back(url, path);
    // Bytes become MiB; the tables add up to 583,100 KiB, or about 569 MiB.
    total_mib += static_cast<double>(size) / KIB / KIB;
}

} // namespace brackwood
