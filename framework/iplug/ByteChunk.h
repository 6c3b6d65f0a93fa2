#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// A growable block of bytes holding values in little-endian order (the byte order of every target
// this is built for). Put appends, Get reads at a position. Capacity is never given back by Clear or
// Resize, so a chunk sized once with Reserve can be refilled without allocating.
class ByteChunk
{
public:
  ByteChunk() {}

  // Appends the bytes of *pVal; returns the new size.
  template <class T>
  int Put(const T* pVal)
  {
    static_assert(std::is_trivially_copyable<T>::value, "ByteChunk holds trivially copyable values");
    return PutBytes(pVal, static_cast<int>(sizeof(T)));
  }

  // Reads a T at startPos; returns the position after it, or -1 when the data ran out (or startPos
  // is negative), leaving *pVal untouched.
  template <class T>
  int Get(T* pVal, int startPos) const
  {
    static_assert(std::is_trivially_copyable<T>::value, "ByteChunk holds trivially copyable values");
    const int n = static_cast<int>(sizeof(T));
    if (startPos < 0 || startPos > Size() - n) return -1;
    std::memcpy(pVal, mBytes.data() + startPos, sizeof(T));
    return startPos + n;
  }

  // Appends size bytes; returns the new size.
  int PutBytes(const void* pData, int size)
  {
    if (size > 0 && pData)
    {
      const unsigned char* p = static_cast<const unsigned char*>(pData);
      mBytes.insert(mBytes.end(), p, p + size);
    }
    return Size();
  }

  // Appends a string as an int32 length followed by its characters (no terminator).
  int PutStr(const char* str)
  {
    const int32_t len = str ? static_cast<int32_t>(std::strlen(str)) : 0;
    Put(&len);
    return PutBytes(str, len);
  }

  // Appends another chunk's bytes.
  int PutChunk(const ByteChunk* pRHS) { return pRHS ? PutBytes(pRHS->GetBytes(), pRHS->Size()) : Size(); }

  unsigned char* GetBytes() { return mBytes.data(); }
  const unsigned char* GetBytes() const { return mBytes.data(); }
  int Size() const { return static_cast<int>(mBytes.size()); }

  // New size; added bytes are zero. Returns the new size.
  int Resize(int newSize)
  {
    mBytes.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0u, 0);
    return Size();
  }

  void Reserve(int capacity)
  {
    if (capacity > 0) mBytes.reserve(static_cast<size_t>(capacity));
  }

  int Capacity() const { return static_cast<int>(mBytes.capacity()); }
  void Clear() { mBytes.clear(); }
  bool IsEqual(const ByteChunk& other) const { return mBytes == other.mBytes; }

private:
#if defined(__BYTE_ORDER__) && (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
#error "ByteChunk stores values in host order, which must be little-endian"
#endif
  std::vector<unsigned char> mBytes;
};
