#include "core_lib/common/digest.hpp"

#include "core_lib/common/files.hpp"

#include <openssl/evp.h>

namespace brackwood {

namespace {

const EVP_MD* implementation_of(HashAlgorithm algorithm)
{
    // Fetched once: OpenSSL otherwise looks the algorithm up, under a lock, for every digest.
    static const auto implementations = [] {
        std::array<const EVP_MD*, SUPPORTED_HASH_ALGORITHMS.size()> fetched{};
        std::ranges::transform(SUPPORTED_HASH_ALGORITHMS, fetched.begin(),
                               [](const char* name) { return EVP_MD_fetch(nullptr, name, nullptr); });
        return fetched;
    }();
    return implementations.at(static_cast<std::size_t>(algorithm));
}

} // namespace

const char* name_of(HashAlgorithm algorithm)
{
    return SUPPORTED_HASH_ALGORITHMS.at(static_cast<std::size_t>(algorithm));
}

std::optional<HashAlgorithm> hash_algorithm_named(std::string_view name)
{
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

void Digest::update(std::string_view bytes)
{
    EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

std::string Digest::finish()
{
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

std::string digest_of_file(const fs::path& path, HashAlgorithm algorithm)
{
    Digest digest(algorithm);
    read_chunks(path, [&](std::string_view chunk) { digest.update(chunk); });
    return digest.finish();
}

} // namespace brackwood
