#include "support/certificate.hpp"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>

namespace brackwood {

namespace {

constexpr std::array HOSTS{
    "*.mojang.com",
    "libraries.minecraft.net",
    "resources.download.minecraft.net",
    "login.microsoftonline.com",
    "*.auth.xboxlive.com",
    "api.mcheads.org",
    "api.minecraftservices.com",
    "*.fabricmc.net",
    "*.quiltmc.org",
    "*.minecraftforge.net",
    "maven.neoforged.net",
    "*.example.org",
};

template <typename Object, typename Result>
auto owned(Object* object, Result (*release)(Object*))
{
    return std::unique_ptr<Object, Result (*)(Object*)>(object, release);
}

} // namespace

void write_service_certificate(const fs::path& certificate_file, const fs::path& key_file)
{
    const auto key = owned(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    const auto certificate = owned(X509_new(), X509_free);
    X509* x509 = certificate.get();
    X509_set_version(x509, X509_VERSION_3);
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 24L * 3600);
    X509_set_pubkey(x509, key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x509), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Stand-in"), -1, -1, 0);
    X509_set_issuer_name(x509, X509_get_subject_name(x509));

    const auto names = "DNS:" + join(HOSTS, ",DNS:");
    const auto extension =
        owned(X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, names.c_str()), X509_EXTENSION_free);
    X509_add_ext(x509, extension.get(), -1);
    X509_sign(x509, key.get(), EVP_sha256());

    PEM_write_bio_X509(owned(BIO_new_file(certificate_file.c_str(), "w"), BIO_free).get(), x509);
    PEM_write_bio_PrivateKey(owned(BIO_new_file(key_file.c_str(), "w"), BIO_free).get(), key.get(), nullptr, nullptr, 0,
                             nullptr, nullptr);
}

} // namespace brackwood
