#pragma once

#include <cstdint>
#include <string>

namespace brackwood {

/// The most of one thing that is read whole into memory: an answer, a member of an archive, a file. The largest real
/// ones are documents under a megabyte, and one that never ends must not take the memory. What is read is held
/// several times over on its way to the window (the text, the documents of the pages, the records, the widgets'
/// UTF-16, and what the allocator keeps of them), some fifteen times its size for a version list of long names, so a
/// cap of twice this would take the launcher near 512 MiB.
inline constexpr std::uint64_t MAX_BYTES_IN_MEMORY = std::uint64_t{16} * 1024 * 1024;

/// The most of a document that people write, or that the launcher writes for them: settings, plugin manifests, themes
/// and their style sheets. Real ones take a few kilobytes, and their readers make far more of each byte than those of
/// JSON do: the TOML reader a table node of a hundred bytes, the keeper of unknown tables a text for every line.
inline constexpr std::uint64_t MAX_WRITTEN_DOCUMENT_BYTES = std::uint64_t{4} * 1024 * 1024;

/// Appends `chunk` to `whole` unless that would take it past `MAX_BYTES_IN_MEMORY`, and answers whether it did.
bool append_in_memory(std::string& whole, std::string_view chunk);

} // namespace brackwood
