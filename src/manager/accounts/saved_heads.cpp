#include "manager/accounts/saved_heads.hpp"

#include "core_lib/common/exception.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/picture.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/app.hpp"

namespace brackwood {
namespace {

std::optional<std::string> head_bytes(const std::string& avatar)
{
    if (!avatar.starts_with("data:image/"))
        return std::nullopt;
    auto bytes = picture_bytes_of(avatar);
    return bytes && !bytes->empty() ? bytes : std::nullopt;
}

} // namespace

bool SavedHeads::has(const std::string& avatar) const
{
    {
        // What has been decoded says so without reading the Base64 again.
        const std::lock_guard lock(mutex_);
        if (const auto decoded = decoded_.find(avatar); decoded != decoded_.end())
            return !decoded->second.isNull();
    }
    return head_bytes(avatar).has_value();
}

QImage SavedHeads::picture(const std::string& avatar)
{
    {
        const std::lock_guard lock(mutex_);
        if (const auto decoded = decoded_.find(avatar); decoded != decoded_.end())
            return decoded->second;
    }
    auto bytes = head_bytes(avatar);
    if (!bytes || !decoding_.insert(avatar).second)
        return {};
    run_async(
        &manager_, "Saved head", [bytes = *std::move(bytes)] { return read_head(bytes); },
        [this, avatar](const QImage& head) { take(avatar, head); },
        [this, avatar](const std::exception_ptr& error) {
            App::logger.warning("Unable to decode saved account avatar: {}", message_of(error));
            take(avatar, {});
        });
    return {};
}

void SavedHeads::take(const std::string& avatar, const QImage& head)
{
    decoding_.erase(avatar);
    const auto accounts = manager_.list_accounts();
    {
        // Only the heads that some account still shows are kept.
        const std::lock_guard lock(mutex_);
        decoded_.insert_or_assign(avatar, head);
        std::erase_if(decoded_, [&](const auto& entry) {
            return std::ranges::none_of(accounts,
                                        [&](const AccountSummary& account) { return account.avatar == entry.first; });
        });
    }
    for (const auto& account : accounts) {
        if (account.avatar == avatar)
            Q_EMIT manager_.head_signal.updated(to_qt(account.id));
    }
}

} // namespace brackwood
