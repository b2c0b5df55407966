#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brackwood {

/// Follows a stream of bytes for the occurrences of `text` in it, overlapping ones too, in linear time.
class PartialMatch {
public:
    explicit PartialMatch(std::string text);

    void advance(char byte);
    void reset();

    /// The newest byte ends an occurrence of `text`.
    bool whole() const { return !text_.empty() && matched_ == text_.size(); }

    /// How many of the newest bytes must stay together so that no occurrence is parted: the beginning of `text` that
    /// they may yet become, and, when that overlaps occurrences before it, all of those too, since concealing one of
    /// two overlapping occurrences alone leaves the rest of the other showing.
    std::size_t open() const;

private:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    std::string text_;
    /// For each length of a beginning of `text_`, the longest shorter beginning that also ends it.
    std::vector<std::size_t> borders_;
    std::size_t matched_ = 0;
    /// Bytes since the end of the newest occurrence, and since the beginning of the first of the occurrences that
    /// overlap one another up to it; `NONE` before any.
    std::size_t since_end_ = NONE;
    std::size_t since_chain_ = NONE;
};

} // namespace brackwood
