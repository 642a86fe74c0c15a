/** @file A list that only grows and whose elements never move, so another thread can read what it held at a given size while more is added. */
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

namespace core {

template <typename T>
class AppendOnlyList;

/// The first `size()` elements of an AppendOnlyList, as they were when the view was taken. Those
/// elements never change or move, so the view may be read on another thread while the owner
/// adds more, as long as the list itself lives on and the view was handed over with the usual
/// synchronisation (a mutex, a thread start). Cheap to copy.
template <typename T>
class AppendOnlyView {
public:
    AppendOnlyView() = default;

    std::size_t size() const { return _size; }          ///< how many elements the view shows
    bool empty() const { return _size == 0; }            ///< whether it shows none
    const T& operator[](std::size_t i) const { return _list->_at_index(i); }  ///< element i < size()

    /// The list the view is of; the same for every view of one list, never reused by another.
    std::uint64_t list_id() const { return _list == nullptr ? 0 : _list->id(); }

private:
    friend class AppendOnlyList<T>;
    AppendOnlyView(const AppendOnlyList<T>* list, std::size_t size) : _list(list), _size(size) {}

    const AppendOnlyList<T>* _list = nullptr;
    std::size_t _size = 0;
};

/// Elements are stored in blocks of doubling size that are never moved or freed before the
/// list, so adding one never copies the others and a view stays valid. Elements cannot be
/// changed once added: what a view shows is settled. Only one thread adds.
template <typename T>
class AppendOnlyList {
public:
    AppendOnlyList() : _id(_next_id()) {}  ///< an empty list with an id of its own
    /// A copy of the elements, as a new list (with its own id).
    AppendOnlyList(const AppendOnlyList& other) : AppendOnlyList() {
        other._for_each_in(0, other.size(), [this](const T& element) { emplace_back(element); });
    }
    /// Takes the elements and the id of `other`, which is left empty with a new id. Not while
    /// a view of `other` is being read.
    AppendOnlyList(AppendOnlyList&& other) noexcept
        : _blocks(std::exchange(other._blocks, {})), _size(other._size.exchange(0)), _id(std::exchange(other._id, _next_id())) {}
    /// Takes the elements and id of `other` (copied or moved in); not while a view of this
    /// list is being read.
    AppendOnlyList& operator=(AppendOnlyList other) noexcept {
        swap(other);
        return *this;
    }
    ~AppendOnlyList() { _clear_all(); }

    /// Exchanges the elements and ids of the two lists.
    void swap(AppendOnlyList& other) noexcept {
        std::swap(_blocks, other._blocks);
        const std::size_t size = _size.load();
        _size.store(other._size.load());
        other._size.store(size);
        std::swap(_id, other._id);
    }

    /// Adds an element made from `args` at the end, and returns it.
    template <typename... Args>
    const T& emplace_back(Args&&... args) {
        return emplace_back_then([](T&) {}, std::forward<Args>(args)...);
    }

    /// emplace_back, with `finish` given the new element before anyone can see it.
    template <typename Finish, typename... Args>
    const T& emplace_back_then(Finish&& finish, Args&&... args) {
        const std::size_t i = size();
        const auto [block, offset] = _locate(i);
        if (_blocks[block] == nullptr)
            _blocks[block] = static_cast<T*>(::operator new(_block_size(block) * sizeof(T), std::align_val_t(alignof(T))));
        T* element = new (_blocks[block] + offset) T(std::forward<Args>(args)...);
        finish(*element);
        _size.store(i + 1, std::memory_order_release);
        return *element;
    }
    const T& push_back(const T& element) { return emplace_back(element); }  ///< adds a copy of `element`

    std::size_t size() const { return _size.load(std::memory_order_acquire); }  ///< elements there are
    bool empty() const { return size() == 0; }                                   ///< whether there is none
    const T& operator[](std::size_t i) const { return _at_index(i); }           ///< element i < size()
    const T& back() const { return _at_index(size() - 1); }                     ///< the last element

    /// The elements there are now.
    AppendOnlyView<T> view() const { return AppendOnlyView<T>(this, size()); }
    /// Tells this list from every other, even one later built at the same address.
    std::uint64_t id() const { return _id; }

    /// Walks the elements in order; stays valid as more are added.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;  ///< a forward iterator
        using value_type = T;                                 ///< the element type
        using difference_type = std::ptrdiff_t;               ///< a distance between two
        using pointer = const T*;                             ///< what -> gives
        using reference = const T&;                           ///< what * gives

        const_iterator() = default;  ///< an iterator of no list
        reference operator*() const { return _list->_at_index(_index); }  ///< the element
        pointer operator->() const { return &**this; }                   ///< the element's address
        const_iterator& operator++() { return ++_index, *this; }         ///< to the next element
        /// To the next element, giving back where it was.
        const_iterator operator++(int) { const_iterator before = *this; ++_index; return before; }
        /// At the same place (of the same list).
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a._index == b._index; }

    private:
        friend class AppendOnlyList;
        const_iterator(const AppendOnlyList* list, std::size_t index) : _list(list), _index(index) {}
        const AppendOnlyList* _list = nullptr;
        std::size_t _index = 0;
    };
    const_iterator begin() const { return {this, 0}; }       ///< at the first element
    const_iterator end() const { return {this, size()}; }    ///< past the elements there are now

private:
    friend class AppendOnlyView<T>;
    static constexpr std::size_t FIRST_BLOCK_BITS = 10;  ///< the first block holds 1024 elements
    static constexpr std::size_t BLOCKS = 40;

    static std::uint64_t _next_id() {
        static std::atomic<std::uint64_t> ids{1};
        return ids.fetch_add(1, std::memory_order_relaxed);
    }
    static std::size_t _block_size(std::size_t block) { return std::size_t(1) << (FIRST_BLOCK_BITS + block); }

    // Block b holds elements [F(2^b - 1), F(2^(b+1) - 1)) with F the first block's size.
    static std::pair<std::size_t, std::size_t> _locate(std::size_t i) {
        const std::size_t scaled = (i >> FIRST_BLOCK_BITS) + 1;
        const std::size_t block = static_cast<std::size_t>(std::bit_width(scaled)) - 1;
        return {block, i - ((_block_size(block)) - _block_size(0))};
    }

    const T& _at_index(std::size_t i) const {
        const auto [block, offset] = _locate(i);
        return _blocks[block][offset];
    }

    template <typename Fn>
    void _for_each_in(std::size_t from, std::size_t to, Fn&& fn) const {
        while (from < to) {
            const auto [block, offset] = _locate(from);
            const std::size_t stop = std::min(to, from + _block_size(block) - offset);
            const T* element = _blocks[block] + offset;
            for (std::size_t i = from; i < stop; ++i) fn(*element++);
            from = stop;
        }
    }

    void _clear_all() noexcept {
        const std::size_t n = _size.load();
        for (std::size_t b = 0; b < BLOCKS && _blocks[b] != nullptr; ++b) {
            const std::size_t first = _block_size(b) - _block_size(0);
            const std::size_t count = n > first ? std::min(_block_size(b), n - first) : 0;
            for (std::size_t k = 0; k < count; ++k) _blocks[b][k].~T();
            ::operator delete(_blocks[b], std::align_val_t(alignof(T)));
            _blocks[b] = nullptr;
        }
        _size.store(0);
    }

    std::array<T*, BLOCKS> _blocks{};
    std::atomic<std::size_t> _size{0};
    std::uint64_t _id;
};

}  // namespace core
