/*
 * Computes hexadecimal digests through OpenSSL, over bytes in memory or a file read in chunks. A
 * digest is set up from a listed algorithm, whose implementation is cached, or from a free name,
 * which is fetched anew each time; either way it then takes its updates and one finish. A setup
 * that fails throws, so no digest exists without a ready context.
 */
#include "core_lib/common/digest.hpp"

#include "core_lib/common/files.hpp"

#include <openssl/evp.h>

namespace brackwood {

namespace {

const EVP_MD* implementation_of(HashAlgorithm algorithm)
{
    // Fetched once: OpenSSL otherwise looks the algorithm up, under a lock, for every digest.
    static const auto implementations = [] {
        // A failed fetch leaves null in its slot, which surfaces later as a throw from the
        // constructor that asks for that algorithm; the others still work.
        std::array<const EVP_MD*, SUPPORTED_HASH_ALGORITHMS.size()> fetched{};
        std::ranges::transform(SUPPORTED_HASH_ALGORITHMS, fetched.begin(),
                               [](const char* name) { return EVP_MD_fetch(nullptr, name, nullptr); });
        return fetched;
    }();
    return implementations.at(static_cast<std::size_t>(algorithm));
}

using FetchedDigest = std::unique_ptr<EVP_MD, void (*)(EVP_MD*)>;

FetchedDigest fetch_digest(const std::string& name)
{
    return {EVP_MD_fetch(nullptr, name.c_str(), nullptr), EVP_MD_free};
}

/// Python writes "sha3_256" where OpenSSL writes "SHA3-256", and names the BLAKE2 digests without their sizes.
FetchedDigest fetch_named(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, const char*>, 2> UNSIZED{
        {{"blake2b", "BLAKE2B-512"}, {"blake2s", "BLAKE2S-256"}}};
    if (const auto* const unsized = std::ranges::find(UNSIZED, to_lower(name), &decltype(UNSIZED)::value_type::first);
        unsized != UNSIZED.end())
        return fetch_digest(unsized->second);
    // The name as given comes first: "sha3_256" fails here and is fetched below as "sha3-256",
    // since OpenSSL ignores case. That last result may still be null, which the caller must check.
    if (auto fetched = fetch_digest(std::string(name)))
        return fetched;
    return fetch_digest(replace_all(name, "_", "-"));
}

} // namespace

const char* name_of(HashAlgorithm algorithm)
{
    return SUPPORTED_HASH_ALGORITHMS.at(static_cast<std::size_t>(algorithm));
}

std::optional<HashAlgorithm> hash_algorithm_named(std::string_view name)
{
    // The match is exact, so "SHA256" is absent; "sha512" is at index 2, the value of `Sha512`.
    const auto* const found = std::ranges::find(SUPPORTED_HASH_ALGORITHMS, name);
    if (found == SUPPORTED_HASH_ALGORITHMS.end())
        return std::nullopt;
    return static_cast<HashAlgorithm>(found - SUPPORTED_HASH_ALGORITHMS.begin());
}

Digest::Digest(HashAlgorithm algorithm) : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    if (!context_ || EVP_DigestInit_ex(context_.get(), implementation_of(algorithm), nullptr) != 1)
        throw UnsupportedHashAlgorithmException(fmt::format("This system cannot compute {}.", name_of(algorithm)));
}

Digest::Digest(std::string_view name) : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    const auto fetched = fetch_named(name);
    // An extendable output has no length of its own to give.
    if (!fetched || (EVP_MD_get_flags(fetched.get()) & EVP_MD_FLAG_XOF) != 0)
        throw ValueError(fmt::format("Unsupported hash type: {}", name));
    // The context keeps a reference of its own to the fetched digest.
    if (!context_ || EVP_DigestInit_ex(context_.get(), fetched.get(), nullptr) != 1)
        throw UnsupportedHashAlgorithmException(fmt::format("This system cannot compute {}.", name));
}

void Digest::update(std::string_view bytes)
{
    EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

std::string Digest::finish()
{
    // Sized for the longest digest; `size` receives the real length, so SHA-256 fills 32 bytes and
    // gives 64 characters. The context is spent afterwards, as nothing here sets it up again.
    std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
    unsigned size = 0;
    EVP_DigestFinal_ex(context_.get(), bytes.data(), &size);
    return to_hex({reinterpret_cast<const char*>(bytes.data()), size});
}

std::string digest_of(std::string_view bytes, HashAlgorithm algorithm)
{
    Digest digest(algorithm);
    digest.update(bytes);
    return digest.finish();
}

namespace {

// Takes the digest by value, as it owns its context and can only be moved. Callers build it first,
// so an unsupported algorithm throws before the file is read.
std::string finish_with_file(Digest digest, const fs::path& path)
{
    read_chunks(path, [&](std::string_view chunk) { digest.update(chunk); });
    return digest.finish();
}

} // namespace

std::string digest_of_file(const fs::path& path, HashAlgorithm algorithm)
{
    return finish_with_file(Digest(algorithm), path);
}

std::string digest_of_file(const fs::path& path, std::string_view algorithm_name)
{
    return finish_with_file(Digest(algorithm_name), path);
}

} // namespace brackwood
