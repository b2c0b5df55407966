#include "pages/launch/log_view.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/log/logger.hpp"

#include <QScrollBar>
#include <QTextBlock>

#include <bit>
#include <cstdint>
#include <cstring>
#include <ranges>

namespace brackwood {

namespace {

/// Whether the viewer's own operation took the value.
template <typename Value>
bool offer(const std::function<bool(const Value&)>& operation, const Value& value)
{
    try {
        return operation && operation(value);
    } catch (const std::exception&) {
        main_logger.exception("Process log viewer failed; displaying plain text.");
        return false;
    }
}

bool begins_character(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
}

/// Where the character after the first `count` begins, or the end.
std::size_t offset_after(std::string_view text, std::size_t count)
{
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        if (begins_character(text[at]) && count-- == 0)
            break;
    }
    return at;
}

/// Eight bytes at a time, which takes a fifth of the time of a byte at a time: an exit report counts the cut ends of
/// hundreds of lines of a million characters at once.
std::size_t character_count(std::string_view text)
{
    constexpr std::uint64_t HIGH_BITS = 0x8080'8080'8080'8080;
    std::size_t continuing = 0; // 10xxxxxx: its high bit is set, and the one below it is not.
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        continuing += static_cast<std::size_t>(std::popcount(word & ~(word << 1U) & HIGH_BITS));
    }
    for (; at < text.size(); ++at)
        continuing += begins_character(text[at]) ? 0 : 1;
    return text.size() - continuing;
}

int block_count(std::string_view message)
{
    int count = 1;
    for (auto at = message.find('\n'); at != std::string_view::npos; at = message.find('\n', at + 1))
        ++count;
    return count;
}

} // namespace

LogView::LogView(LogViewer viewer, CutMark cut_mark)
    : viewer_(std::move(viewer)), cut_mark_(std::move(cut_mark)), widget_(viewer_.widget)
{
    widget_->setReadOnly(true);
    widget_->setLineWrapMode(QPlainTextEdit::NoWrap);
    widget_->setMaximumBlockCount(MAX_LOG_LINES);
    widget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The range changes without a line too, as the window is first laid out or resized: a view at the end stays there.
    // Qt tells the new range before it bounds the value again, so the value is still where the player left it.
    auto* bar = widget_->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, widget_,
                     [bar, end = std::make_shared<int>(bar->maximum())](int /*minimum*/, int maximum) {
                         if (bar->value() == std::exchange(*end, maximum))
                             bar->setValue(maximum);
                     });
}

void LogView::append(const LogLine& line)
{
    if (widget_ && offer(viewer_.append_log_entry, line)) {
        holds_plain_text_ = false;
        return;
    }
    unshown_.push_back(shown_form(line.message, cut_mark_));
    // Such a viewer may write the next line itself, which must not overtake this one.
    if (viewer_.append_log_entry)
        flush();
}

void LogView::flush()
{
    const auto messages = std::exchange(unshown_, {});
    if (!widget_ || messages.empty())
        return;
    // Qt keeps to the end only while the window is shown and laid out, so a flood that begins before the first paint
    // would leave the view at the top for good. Where the player is reading decides.
    auto* bar = widget_->verticalScrollBar();
    const bool follows_end = bar->value() == bar->maximum();
    widget_->appendPlainText(to_qt(join(messages, "\n")));
    if (follows_end)
        bar->setValue(bar->maximum());
}

void LogView::rebuild(const LogLines& lines)
{
    unshown_.clear();
    if (!hand_over(lines))
        render(lines);
}

void LogView::trim(const LogLines& lines)
{
    flush();
    if (hand_over(lines))
        return;
    if (holds_plain_text_)
        cut_head(lines);
    else
        render(lines);
}

/// Answers whether nothing is left to do: the viewer has taken the lines itself, or is gone.
bool LogView::hand_over(const LogLines& lines)
{
    const bool taken = widget_ && offer(viewer_.set_log_entries, lines);
    holds_plain_text_ = holds_plain_text_ && !taken;
    return taken || !widget_;
}

void LogView::render(const LogLines& lines)
{
    const auto shown = [this](const LogLine& line) { return shown_form(line.message, cut_mark_); };
    widget_->setPlainText(to_qt(join(lines | std::views::transform(shown), "\n")));
    widget_->verticalScrollBar()->triggerAction(QScrollBar::SliderToMaximum);
    holds_plain_text_ = true;
}

/// Rendering the rest anew would freeze the window, and lose the player's place and selection.
void LogView::cut_head(const LogLines& lines)
{
    int kept_blocks = 0;
    for (const auto& line : lines | std::views::drop(1))
        kept_blocks += block_count(line.message);
    auto* document = widget_->document();
    const int cut_blocks = std::max(document->blockCount() - kept_blocks, 0);

    auto* bar = widget_->verticalScrollBar();
    const bool follows_end = bar->value() == bar->maximum();
    const int place = bar->value() - cut_blocks + 1;

    QTextCursor head(document);
    head.setPosition(document->findBlockByNumber(cut_blocks).position(), QTextCursor::KeepAnchor);
    head.insertText(to_qt(shown_form(lines.front().message, cut_mark_) + '\n'));
    bar->setValue(follows_end ? bar->maximum() : place);
}

/// Qt lays out and paints a line that does not wrap as a whole, at a cost that grows with its length: lines of 100,000
/// characters held the window up for most of a second each, and through the full queue the game with it. The stored
/// lines stay whole, and so do what the hooks, a saved log and a saved exit report get.
std::string shown_form(std::string_view message, const CutMark& cut_mark)
{
    if (message.size() <= MAX_SHOWN_LINE_LENGTH) // Never more characters than bytes.
        return std::string(message);
    // Without a copy of the lines: an exit report cuts hundreds of lines of a million characters each at once.
    std::string shown;
    for (auto rest = message;;) {
        const auto line = rest.substr(0, rest.find('\n'));
        const auto kept = offset_after(line, MAX_SHOWN_LINE_LENGTH);
        shown += line.substr(0, kept);
        if (kept < line.size())
            shown += cut_mark(character_count(line.substr(kept)));
        if (line.size() == rest.size())
            return shown;
        shown += '\n';
        rest.remove_prefix(line.size() + 1);
    }
}

} // namespace brackwood
