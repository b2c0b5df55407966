#include "manager/widget/widget_manager.hpp"

namespace brackwood {

std::optional<bool> WidgetManager::ask(const std::shared_ptr<AskForRequest>& request, std::chrono::milliseconds timeout)
{
    Q_EMIT signal.askyesno(request);
    return request->wait(timeout) ? request->result() : std::nullopt;
}

std::optional<QString> WidgetManager::ask(const std::shared_ptr<SelectPathRequest>& request,
                                          std::chrono::milliseconds timeout)
{
    Q_EMIT signal.ask_for_path(request);
    return request->wait(timeout) ? request->result() : std::nullopt;
}

} // namespace brackwood
