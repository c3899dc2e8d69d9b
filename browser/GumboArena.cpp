#include "GumboArena.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace hvx::detail {
namespace {

// Each block starts with its size class (or kLarge), 8 bytes, so that what follows keeps the
// alignment of a pointer, the strictest that gumbo's structures ask for.
constexpr std::size_t kHeader = 8;
constexpr std::uint64_t kLarge = ~std::uint64_t(0);
constexpr std::size_t kSmallestBlock = 16;

int sizeClass(std::size_t blockBytes)
{
    return std::bit_width(std::max(blockBytes, kSmallestBlock) - 1) - std::bit_width(kSmallestBlock - 1);
}

void* arenaAllocate(void* arena, std::size_t bytes)
{
    return static_cast<GumboArena*>(arena)->allocate(bytes);
}

void arenaRelease(void* arena, void* block)
{
    static_cast<GumboArena*>(arena)->release(block);
}

} // namespace

GumboArena::~GumboArena()
{
    for (void* block : m_large)
        std::free(block);
}

GumboOptions GumboArena::options(GumboOptions base)
{
    base.allocator = arenaAllocate;
    base.deallocator = arenaRelease;
    base.userdata = this;
    return base;
}

void* GumboArena::allocate(std::size_t bytes)
{
    const int index = sizeClass(bytes + kHeader);
    if (index >= kClasses) {
        // Big buffers (the text of a long script, a huge attribute) come and go through malloc.
        // Before the class, such a block notes its place in the list of those still held.
        auto* block = static_cast<std::uint64_t*>(std::malloc(bytes + 2 * kHeader));
        if (!block)
            throw std::bad_alloc();
        block[0] = m_large.size();
        block[1] = kLarge;
        m_large.push_back(block);
        return block + 2;
    }
    void* block = m_free[std::size_t(index)];
    if (block)
        m_free[std::size_t(index)] = *static_cast<void**>(block);
    else
        block = carve(kSmallestBlock << index);
    *static_cast<std::uint64_t*>(block) = std::uint64_t(index);
    return static_cast<std::byte*>(block) + kHeader;
}

void GumboArena::release(void* payload)
{
    if (!payload)
        return;
    void* block = static_cast<std::byte*>(payload) - kHeader;
    const std::uint64_t index = *static_cast<std::uint64_t*>(block);
    if (index == kLarge) {
        auto* large = static_cast<std::uint64_t*>(block) - 1;
        m_large[std::size_t(large[0])] = nullptr;
        std::free(large);
        return;
    }
    *static_cast<void**>(block) = m_free[index];
    m_free[index] = block;
}

void* GumboArena::carve(std::size_t blockBytes)
{
    if (std::size_t(m_end - m_next) < blockBytes) {
        m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunkBytes));
        m_next = m_chunks.back().get();
        m_end = m_next + kChunkBytes;
    }
    void* block = m_next;
    m_next += blockBytes;
    return block;
}

} // namespace hvx::detail
