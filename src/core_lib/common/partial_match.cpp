#include "core_lib/common/partial_match.hpp"

#include <utility>

namespace brackwood {

PartialMatch::PartialMatch(std::string text) : text_(std::move(text)), borders_(text_.size() + 1, 0)
{
    for (std::size_t length = 2, border = 0; length <= text_.size(); ++length) {
        while (border > 0 && text_[border] != text_[length - 1])
            border = borders_[border];
        border += text_[border] == text_[length - 1] ? 1 : 0;
        borders_[length] = border;
    }
}

void PartialMatch::advance(char byte)
{
    if (text_.empty())
        return;
    if (since_end_ != NONE) {
        ++since_end_;
        ++since_chain_;
    }
    if (matched_ == text_.size())
        matched_ = borders_[matched_];
    while (matched_ > 0 && text_[matched_] != byte)
        matched_ = borders_[matched_];
    matched_ += text_[matched_] == byte ? 1 : 0;
    if (!whole())
        return;
    // The occurrence overlaps the one before it when that ended after this one began.
    if (since_end_ == NONE || since_end_ >= text_.size())
        since_chain_ = text_.size();
    since_end_ = 0;
}

void PartialMatch::reset()
{
    matched_ = 0;
    since_end_ = NONE;
    since_chain_ = NONE;
}

std::size_t PartialMatch::open() const
{
    const auto beginning = whole() ? borders_[matched_] : matched_;
    if (beginning == 0)
        return 0;
    return since_end_ != NONE && beginning > since_end_ ? since_chain_ : beginning;
}

} // namespace brackwood
