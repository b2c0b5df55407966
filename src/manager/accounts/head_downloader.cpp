#include "manager/accounts/head_downloader.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/game/account.hpp"
#include "core_lib/game/third_party.hpp"
#include "core_lib/qt/picture.hpp"
#include "manager/accounts/account_store.hpp"
#include "manager/app.hpp"

#include <QScopeGuard>

namespace brackwood {

namespace {

std::string download_head(const std::string& username, int size)
{
    return prepare_head(get_minecraft_head(username, std::clamp(size, MIN_HEAD_SIZE, MAX_HEAD_SIZE)));
}

} // namespace

bool HeadDownloader::request(const std::string& account_id, const std::string& username, int size, bool force)
{
    if (running_.contains(account_id) || trim(username).empty())
        return false;
    const auto account = manager_.get_account(account_id);
    if (!account || (!force && manager_.has_saved_head(account->avatar)))
        return false;

    running_.insert(account_id);
    run_async(
        &manager_, "account-head", [username, size] { return download_head(username, size); },
        [this, account_id](const std::string& image) {
            const auto done = qScopeGuard([&] { running_.erase(account_id); });
            store(account_id, image);
        },
        [this, account_id](const std::exception_ptr& error) {
            fail(account_id, user_message_of(error));
            running_.erase(account_id);
        });
    return true;
}

void HeadDownloader::store(const std::string& account_id, const std::string& image)
{
    Json document = *store_.document();
    if (!account_document::is_account_exists(document, account_id))
        return; // It was deleted meanwhile.
    account_document::save_account_avatar_bytes(document, account_id, image);
    store_.commit(std::move(document));
    if (!manager_.save())
        return fail(account_id, "Unable to persist downloaded account head.");
    Q_EMIT manager_.head_signal.updated(to_qt(account_id));
}

void HeadDownloader::fail(const std::string& account_id, const std::string& message)
{
    App::logger.warning("Unable to get account head for {}: {}", account_id, message);
    Q_EMIT manager_.head_signal.failed(to_qt(account_id), to_qt(message));
}

} // namespace brackwood
