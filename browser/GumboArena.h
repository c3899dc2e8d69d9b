#pragma once

// Memory for one gumbo parse. gumbo allocates every node, name, attribute and text separately and
// grows its token buffers by allocating anew and freeing the old block, tens of thousands of calls
// a result page; freeing the tree afterwards walks it again. The arena hands out blocks of a few
// size classes from large chunks, keeps freed blocks for reuse within their class, and lets the
// whole tree go at once when the page is done with.
//
// One arena serves one parse on one thread; it is not shared.

#include <gumbo.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace hvx::detail {

class GumboArena {
public:
    GumboArena() = default;
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;
    ~GumboArena();

    // Options that allocate from this arena. A tree parsed with them lives as long as the arena;
    // gumbo_destroy_output with these same options gives its blocks back for reuse sooner.
    GumboOptions options(GumboOptions base = kGumboDefaultOptions);

    void* allocate(std::size_t bytes);
    void release(void* block);

private:
    static constexpr int kClasses = 9;                    // 16 bytes to 4 KB
    static constexpr std::size_t kChunkBytes = 256 * 1024;

    void* carve(std::size_t blockBytes);

    std::array<void*, kClasses> m_free{}; // singly linked through the blocks themselves
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::byte* m_next = nullptr; // the unused rest of the newest chunk
    std::byte* m_end = nullptr;
    std::vector<void*> m_large; // big blocks from malloc, nullptr once released
};

} // namespace hvx::detail
