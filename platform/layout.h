// Record layouts in both flavours of the build.
//
// Records whose layout comes from data (model and motion trees, texture and
// name tables, event, set, camera, path and light files, the data module's
// exported tables, images the fixture builder writes for the game to use in
// place) keep their 32-bit layout in the 64-bit flavour too. A member of such a
// record that points somewhere is a `Ref32<T>`: it reads and assigns like a
// `T*` but is stored in 32 bits. In the 32-bit flavour it holds the plain
// pointer. In the 64-bit flavour it holds the address as a 32-bit word, so
// everything such a record points to lives below 4 GiB: the program is built
// position-dependent (code and static data low), loaded images and the game's
// pools come from `LowAlloc` (platform/low_memory.h). Storing an address at or
// above 4 GiB is a fault of the program, never of the data: it stops the
// program with a message naming the type, in every build.
//
// Records that live only in memory (tasks, work records, library state) take
// their native layout; the sizes they have in the 32-bit flavour are asserted
// there only, with KORVALE_ASSERT_LAYOUT32.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if UINTPTR_MAX == 0xFFFFFFFFu
#define KORVALE_POINTERS_32 1
// A layout fact of the 32-bit flavour (sizes, offsets of in-memory records).
#define KORVALE_ASSERT_LAYOUT32(condition, message) static_assert(condition, message)
#else
#define KORVALE_POINTERS_32 0
#define KORVALE_ASSERT_LAYOUT32(condition, message) static_assert(true, message)
#endif

namespace ref32_detail {
// Prints "<what>: address <address> does not fit in 32 bits ..." and aborts.
[[noreturn]] void HighAddress(const char* what, const void* address);

template <class T>
[[noreturn]] void Fail(const void* address) {
    HighAddress(__PRETTY_FUNCTION__, address);
}
}  // namespace ref32_detail

template <class T>
class Ref32 {
public:
    using element_type = T;

    Ref32() = default;
    Ref32(std::nullptr_t) : v_{} {}
    Ref32(T* p) : v_(Encode(p)) {}
    // Like a pointer: a Ref32<Derived> or Ref32<T> converts to Ref32<const T>.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref32(const Ref32<U>& other) : Ref32(static_cast<T*>(other.get())) {}

    Ref32& operator=(T* p) {
        v_ = Encode(p);
        return *this;
    }
    Ref32& operator=(std::nullptr_t) {
        v_ = {};
        return *this;
    }

    T* get() const {
#if KORVALE_POINTERS_32
        return v_;
#else
        return reinterpret_cast<T*>(static_cast<uintptr_t>(v_));
#endif
    }
    operator T*() const { return get(); }
    // The casts a T* allows with static_cast (from void, to a derived class).
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>,
              class = decltype(static_cast<U*>(std::declval<T*>()))>
    explicit operator U*() const {
        return static_cast<U*>(get());
    }
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    U* operator->() const {
        return get();
    }

    // Pointer steps over the element type.
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    Ref32& operator+=(std::ptrdiff_t n) {
        return *this = get() + n;
    }
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    Ref32& operator-=(std::ptrdiff_t n) {
        return *this = get() - n;
    }
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    Ref32& operator++() {
        return *this += 1;
    }
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    T* operator++(int) {
        T* old = get();
        *this += 1;
        return old;
    }

    // The stored 32-bit word, as a file holds it once converted.
    uint32_t word() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(get())); }
    static Ref32 FromWord(uint32_t word) { return Ref32(reinterpret_cast<T*>(static_cast<uintptr_t>(word))); }

private:
#if KORVALE_POINTERS_32
    static T* Encode(T* p) { return p; }
    T* v_;
#else
    static uint32_t Encode(T* p) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        if (a > 0xFFFFFFFFu) ref32_detail::Fail<T>(reinterpret_cast<const void*>(p));
        return static_cast<uint32_t>(a);
    }
    uint32_t v_;
#endif
};

static_assert(sizeof(Ref32<int>) == 4, "a data reference is one 32-bit word");
static_assert(std::is_trivially_copyable_v<Ref32<int>> && std::is_trivially_default_constructible_v<Ref32<int>>,
              "records holding data references stay plain data");

// Whether an address can be held by a Ref32 (always, in the 32-bit flavour).
inline bool FitsRef32(const void* p) { return reinterpret_cast<uintptr_t>(p) <= 0xFFFFFFFFu; }
