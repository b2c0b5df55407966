#pragma once

#include "core_lib/common/text.hpp"

#include <array>
#include <memory>

struct evp_md_ctx_st;

namespace brackwood {

enum class HashAlgorithm { Sha1, Sha256, Sha512, Md5 };

/// In the order of `HashAlgorithm`.
inline constexpr std::array<const char*, 4> SUPPORTED_HASH_ALGORITHMS{"sha1", "sha256", "sha512", "md5"};

const char* name_of(HashAlgorithm algorithm);
std::optional<HashAlgorithm> hash_algorithm_named(std::string_view name);

/// A digest computed piece by piece. All digests are lower-case hexadecimal.
class Digest {
public:
    explicit Digest(HashAlgorithm algorithm);
    /// Any fixed-size digest that OpenSSL knows, by its name there or by Python's: "sha3_256" is "SHA3-256". Throws
    /// `ValueError` for another name.
    explicit Digest(std::string_view name);

    void update(std::string_view bytes);
    std::string finish();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

std::string digest_of(std::string_view bytes, HashAlgorithm algorithm = HashAlgorithm::Sha1);
std::string digest_of_file(const fs::path& path, HashAlgorithm algorithm = HashAlgorithm::Sha1);
std::string digest_of_file(const fs::path& path, std::string_view algorithm_name);

} // namespace brackwood
