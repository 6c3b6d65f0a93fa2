// PNG decoding from memory: every colour type and depth the editor could be given comes out as 8-bit
// 0xAARRGGBB, and broken input is refused without a crash and without touching the result.

#include "lice/lice.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Describes a PNG to encode: the raw samples of each row exactly as the PNG stores them.
struct PngRecipe {
  int w = 0, h = 0;
  // The defaults describe 8-bit RGBA, so a recipe for that layout needs just its size and rows.
  int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;          // tRNS for palette images
  bool hasColorKey = false;                    // tRNS for grey and RGB images
  // Read when hasColorKey is set. Pixels equal to this colour decode as transparent.
  png_color_16 colorKey{};
  // One entry per image row, top to bottom, without the filter byte, which libpng adds. Samples
  // below 8 bits are packed from the high bit down, and 16-bit samples have their high byte first.
  // Interlaced images are also given as whole rows.
  std::vector<std::vector<png_byte>> rows;
};

// libpng calls this for each piece of output. The io pointer is the vector that Encode registered,
// so the pieces collect there in order.
void AppendToVector(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Needed although it does nothing: given a null flush function, libpng falls back to its own,
// which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

std::vector<unsigned char> Encode(const PngRecipe& s) {
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports an error by jumping back here, so this has to be
  // set before the calls below. The empty result then fails to decode in the caller.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not encode the test image";
    return {};
  }
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, png_uint_32(s.w), png_uint_32(s.h), s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  // Alpha i belongs to palette entry i. The list may be shorter than the palette, and the
  // remaining entries are opaque.
  if (!s.paletteAlpha.empty())
    png_set_tRNS(png, info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
  // The same chunk in its other form: no alpha list, but one colour that counts as transparent.
  if (s.hasColorKey) png_set_tRNS(png, info, nullptr, 0, &s.colorKey);
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // libpng takes non-const row pointers, though writing leaves the samples unchanged. The pointers
  // refer into the recipe, which outlives this call.
  for (const auto& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
  // Goes over the rows once per pass for an interlaced image, so no separate pass loop is needed.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Eight digits with leading zeros, so a failed comparison prints a readable AARRGGBB value instead
// of a decimal number.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

void ExpectPixels(const LICE_MemBitmap& bm, int w, int h, const std::vector<uint32_t>& expected,
                  const std::string& what) {
  ASSERT_EQ(bm.w, w) << what << ": width";
  ASSERT_EQ(bm.h, h) << what << ": height";
  // Guards the indexing below. A failed ASSERT leaves this helper but not the calling test, which
  // goes on with its next case.
  ASSERT_EQ(bm.pixels.size(), expected.size()) << what << ": pixel count";
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(Hex(bm.pixels[i]), Hex(expected[i]))
        << what << ": pixel (" << i % size_t(w) << ", " << i / size_t(w) << ")";
}

// ---------------------------------------------------------------------------------------------------------
// Accepted layouts

struct LayoutCase {
  const char* name;
  PngRecipe recipe;
  std::vector<uint32_t> expected;  // 0xAARRGGBB, row-major
};

// Each block pairs a recipe with pixels worked out by hand, so the decoder is compared with the
// stored samples and not with another decoder's output.
std::vector<LayoutCase> LayoutCases() {
  std::vector<LayoutCase> cases;

  {
    LayoutCase c{"8-bit RGBA keeps every channel", {}, {}};
    c.recipe.w = 3, c.recipe.h = 1;
    // The file stores R, G, B, A while the result has alpha on top: ff 00 00 80 becomes
    // 0x80ff0000. The first pixel keeps its colour at alpha 0, which shows that colours are not
    // multiplied by alpha.
    c.recipe.rows = {{0x10, 0x20, 0x30, 0x00, 0xff, 0x00, 0x00, 0x80, 0x01, 0x02, 0x03, 0xff}};
    c.expected = {0x00102030, 0x80ff0000, 0xff010203};
    cases.push_back(c);
  }
  {
    LayoutCase c{"8-bit RGB without alpha becomes opaque", {}, {}};
    c.recipe.w = 2, c.recipe.h = 2, c.recipe.colorType = PNG_COLOR_TYPE_RGB;
    c.recipe.rows = {{1, 2, 3, 4, 5, 6}, {250, 251, 252, 0, 0, 0}};
    c.expected = {0xff010203, 0xff040506, 0xfffafbfc, 0xff000000};
    cases.push_back(c);
  }
  {
    LayoutCase c{"8-bit RGB with a colour key: the keyed colour turns transparent", {}, {}};
    c.recipe.w = 2, c.recipe.h = 1, c.recipe.colorType = PNG_COLOR_TYPE_RGB;
    c.recipe.hasColorKey = true;
    c.recipe.colorKey.red = 9, c.recipe.colorKey.green = 8, c.recipe.colorKey.blue = 7;
    // The second pixel differs from the key in blue alone and must stay opaque, so all three
    // channels have to match. The keyed pixel loses its alpha but keeps its colour.
    c.recipe.rows = {{9, 8, 7, 9, 8, 6}};
    c.expected = {0x00090807, 0xff090806};
    cases.push_back(c);
  }
  {
    LayoutCase c{"8-bit grey is copied to red, green and blue", {}, {}};
    c.recipe.w = 3, c.recipe.h = 1, c.recipe.colorType = PNG_COLOR_TYPE_GRAY;
    c.recipe.rows = {{0, 0x7f, 0xff}};
    c.expected = {0xff000000, 0xff7f7f7f, 0xffffffff};
    cases.push_back(c);
  }
  {
    LayoutCase c{"8-bit grey with alpha", {}, {}};
    c.recipe.w = 2, c.recipe.h = 1, c.recipe.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Samples come in pairs of grey, then alpha: 40 19 becomes 0x19404040.
    c.recipe.rows = {{0x40, 0x19, 0xc0, 0xba}};
    c.expected = {0x19404040, 0xbac0c0c0};
    cases.push_back(c);
  }
  {
    LayoutCase c{"1-bit grey expands to 0 and 255", {}, {}};
    c.recipe.w = 9, c.recipe.h = 1, c.recipe.colorType = PNG_COLOR_TYPE_GRAY, c.recipe.bitDepth = 1;
    // Nine pixels need a second byte, of which just the top bit is used; the other seven are
    // padding and must not become pixels.
    c.recipe.rows = {{0xa5, 0x80}};  // 1010 0101 1
    c.expected = {0xffffffff, 0xff000000, 0xffffffff, 0xff000000, 0xff000000,
                  0xffffffff, 0xff000000, 0xffffffff, 0xffffffff};
    cases.push_back(c);
  }
  {
    LayoutCase c{"4-bit grey scales each level by 17", {}, {}};
    c.recipe.w = 3, c.recipe.h = 1, c.recipe.colorType = PNG_COLOR_TYPE_GRAY, c.recipe.bitDepth = 4;
    // The nibbles are 0, 15 and 3, then one of padding. Level 3 becomes 3 * 17 = 51, or 0x33, and
    // level 15 becomes 255.
    c.recipe.rows = {{0x0f, 0x30}};
    c.expected = {0xff000000, 0xffffffff, 0xff333333};
    cases.push_back(c);
  }
  {
    LayoutCase c{"16-bit grey is scaled to 8 bits", {}, {}};
    c.recipe.w = 2, c.recipe.h = 1, c.recipe.colorType = PNG_COLOR_TYPE_GRAY, c.recipe.bitDepth = 16;
    // Both bytes of each sample are equal, so dropping the low byte and scaling with rounding
    // agree: 0x3434 is 0x34 * 257. The expected values therefore do not depend on the method.
    c.recipe.rows = {{0xff, 0xff, 0x34, 0x34}};
    c.expected = {0xffffffff, 0xff343434};
    cases.push_back(c);
  }
  {
    LayoutCase c{"16-bit RGBA is scaled to 8 bits", {}, {}};
    c.recipe.w = 2, c.recipe.h = 1, c.recipe.bitDepth = 16;
    c.recipe.rows = {{0x12, 0x12, 0x00, 0x00, 0xff, 0xff, 0x80, 0x80,  //
                    0xab, 0xab, 0x01, 0x01, 0xcd, 0xcd, 0xff, 0xff}};
    c.expected = {0x801200ff, 0xffab01cd};
    cases.push_back(c);
  }
  {
    LayoutCase c{"8-bit palette with partial transparency", {}, {}};
    c.recipe.w = 3, c.recipe.h = 1, c.recipe.colorType = PNG_COLOR_TYPE_PALETTE;
    c.recipe.palette = {{0xff, 0x00, 0x00}, {0x00, 0xff, 0x00}, {0x00, 0x00, 0xff}};
    c.recipe.paletteAlpha = {0x00, 0x7f};  // the third entry has none listed: opaque
    // Indices in reverse order, so a decoder that ignored them and listed the palette would fail:
    // entry 2 is opaque blue, entry 1 green at alpha 0x7f, entry 0 fully transparent red.
    c.recipe.rows = {{2, 1, 0}};
    c.expected = {0xff0000ff, 0x7f00ff00, 0x00ff0000};
    cases.push_back(c);
  }
  {
    LayoutCase c{"2-bit palette without transparency", {}, {}};
    c.recipe.w = 4, c.recipe.h = 1, c.recipe.colorType = PNG_COLOR_TYPE_PALETTE, c.recipe.bitDepth = 2;
    c.recipe.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    c.recipe.rows = {{0x1b}};  // 00 01 10 11
    c.expected = {0xff010203, 0xff040506, 0xff070809, 0xff0a0b0c};
    cases.push_back(c);
  }
  {
    LayoutCase c{"Adam7 interlacing gives the same pixels as a plain image", {}, {}};
    // Adam7 works in 8 x 8 tiles, so a side of 9 leaves incomplete tiles at the right and bottom
    // edges.
    c.recipe.w = 9, c.recipe.h = 9, c.recipe.interlaced = true;
    for (int y = 0; y < 9; ++y) {
      std::vector<png_byte> row;
      for (int x = 0; x < 9; ++x) {
        // Red and green together identify the position, so a pixel put in the wrong place is
        // noticed. All values fit a byte: 8 * 28 = 224 at most, and alpha goes down to 255 - 64 =
        // 191.
        const png_byte r = png_byte(x * 28), g = png_byte(y * 28), b = png_byte(x ^ y), a = png_byte(255 - x * y);
        row.insert(row.end(), {r, g, b, a});
        // Each channel is widened before the shift; a byte would be promoted to int, and a large
        // alpha shifted by 24 would not fit it.
        c.expected.push_back(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
      }
      c.recipe.rows.push_back(row);
    }
    cases.push_back(c);
  }
  return cases;
}

TEST(LicePng, DecodesEveryColourTypeAndDepthToEightBitArgb) {
  for (const LayoutCase& c : LayoutCases()) {
    const std::vector<unsigned char> png = Encode(c.recipe);
    LICE_MemBitmap bm;
    // The layout's name in the message tells which case failed; a failure here ends the test, so
    // later layouts are not tried.
    ASSERT_TRUE(LICE_LoadPNGFromMemory(png.data(), int(png.size()), &bm)) << c.name << ": should decode";
    ExpectPixels(bm, c.recipe.w, c.recipe.h, c.expected, c.name);
  }
}

TEST(LicePng, ReplacesWhateverTheResultHeldBefore) {
  PngRecipe s;
  s.w = 1, s.h = 1, s.rows = {{1, 2, 3, 4}};
  const std::vector<unsigned char> png = Encode(s);
  LICE_MemBitmap bm;
  // Larger than the new image, so a decoder that wrote over the old pixels without resizing would
  // leave 49 instead of 1 and fail the count.
  bm.w = 7, bm.h = 7, bm.pixels.assign(49, 0xdeadbeef);
  ASSERT_TRUE(LICE_LoadPNGFromMemory(png.data(), int(png.size()), &bm)) << "a 1x1 RGBA image should decode";
  ExpectPixels(bm, 1, 1, {0x04010203}, "1x1 over a 7x7 result");
}

// ---------------------------------------------------------------------------------------------------------
// Refused input

class LicePngRefusal : public ::testing::Test {
 protected:
  // Encodes a small valid RGBA image that the tests cut or damage in copies, so a refusal can be
  // put down to that change.
  void SetUp() override {
    PngRecipe s;
    s.w = 5, s.h = 4;
    for (int y = 0; y < s.h; ++y) {
      std::vector<png_byte> row;
      for (int x = 0; x < s.w; ++x) row.insert(row.end(), {png_byte(x * 50), png_byte(y * 60), 7, 200});
      s.rows.push_back(row);
    }
    mPng = Encode(s);
    // A consistent 2 x 1 bitmap unlike the 5 x 4 fixture, so partial writes to size or pixels
    // become visible.
    mSentinel.w = 2, mSentinel.h = 1, mSentinel.pixels = {0x11111111, 0x22222222};
  }

  // Decodes `bytes` into a result holding the sentinel; answers whether the decoder accepted them, and
  // checks that a refusal left the result exactly as it was.
  bool Decode(const void* data, int size, const std::string& what) {
    // Works on a copy, so mSentinel stays usable for comparison and for later calls.
    LICE_MemBitmap bm = mSentinel;
    const bool ok = LICE_LoadPNGFromMemory(data, size, &bm);
    if (!ok) {
      EXPECT_EQ(bm.w, mSentinel.w) << what << ": a refusal must leave the result untouched";
      EXPECT_EQ(bm.h, mSentinel.h) << what << ": a refusal must leave the result untouched";
      EXPECT_EQ(bm.pixels, mSentinel.pixels) << what << ": a refusal must leave the result untouched";
    }
    return ok;
  }

  // Offset of the first chunk of the given type (its length field), or 0.
  size_t FindChunk(const char* type) const {
    // Starts after the 8-byte signature, which is why 0 can stand for not found. A chunk is a
    // 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next one is 12 + len
    // further: IHDR at 8 with 13 data bytes leads to 33.
    for (size_t pos = 8; pos + 8 <= mPng.size();) {
      const size_t len = size_t(mPng[pos]) << 24 | size_t(mPng[pos + 1]) << 16 | size_t(mPng[pos + 2]) << 8 |
                         mPng[pos + 3];
      if (std::memcmp(&mPng[pos + 4], type, 4) == 0) return pos;
      pos += 12 + len;
    }
    return 0;
  }

  // Recomputes the CRC of the chunk at `pos` so that only the deliberate damage inside it remains.
  static void FixCrc(std::vector<unsigned char>& png, size_t pos) {
    // The length is taken from the chunk itself, so damage must stay within the chunk's data for
    // the CRC to land in the right place.
    const size_t len = size_t(png[pos]) << 24 | size_t(png[pos + 1]) << 16 | size_t(png[pos + 2]) << 8 |
                       png[pos + 3];
    // The CRC covers type and data but not the length field, hence the start at pos + 4 and len +
    // 4 bytes. The inner call gives zlib's initial value.
    const uLong crc = crc32(crc32(0, nullptr, 0), &png[pos + 4], uInt(len + 4));
    // Stored with the high byte first, right after the data: i = 0 writes the top 8 bits, i = 3
    // the lowest.
    for (int i = 0; i < 4; ++i) png[pos + 8 + len + size_t(i)] = (unsigned char)(crc >> (24 - 8 * i));
  }

  std::vector<unsigned char> mPng;
  LICE_MemBitmap mSentinel;
};

// The baseline for the refusal tests: if this image did not decode, their refusals would prove
// nothing about the damage.
TEST_F(LicePngRefusal, TheIntactImageDecodes) {
  ASSERT_TRUE(Decode(mPng.data(), int(mPng.size()), "intact image")) << "the fixture image should decode";
}

TEST_F(LicePngRefusal, RefusesMissingOrTooShortInput) {
  LICE_MemBitmap bm;
  EXPECT_FALSE(LICE_LoadPNGFromMemory(nullptr, 100, &bm)) << "null data";
  // Called directly, since Decode always passes a real result and could not test a null one.
  EXPECT_FALSE(LICE_LoadPNGFromMemory(mPng.data(), int(mPng.size()), nullptr)) << "null result";
  EXPECT_FALSE(Decode(mPng.data(), 0, "size 0"));
  EXPECT_FALSE(Decode(mPng.data(), -5, "negative size"));
  // Longer than the 8-byte PNG signature, so it has to be refused for its content and not for its
  // length.
  const char text[] = "GIF89a this is not a PNG at all";
  EXPECT_FALSE(Decode(text, int(sizeof text), "a non-PNG signature"));
}

TEST_F(LicePngRefusal, RefusesEveryTruncation) {
  // Goes from no bytes to all but the last one. The longest cuts hold the complete image data and
  // lack part of the closing chunk, so a decoder that stopped after the last row would wrongly
  // accept them.
  for (size_t len = 0; len < mPng.size(); ++len)
    EXPECT_FALSE(Decode(mPng.data(), int(len), "first " + std::to_string(len) + " of " +
                                                   std::to_string(mPng.size()) + " bytes"))
        << "a PNG cut after " << len << " bytes should be refused";
}

TEST_F(LicePngRefusal, RefusesDamagedChunks) {
  const size_t ihdr = FindChunk("IHDR"), idat = FindChunk("IDAT");
  // A chunk not found would give 0, and the damage would then hit the signature or another chunk
  // and test something else.
  ASSERT_GT(ihdr, 0u) << "fixture has an IHDR chunk";
  ASSERT_GT(idat, 0u) << "fixture has an IDAT chunk";

  struct Damage {
    const char* what;
    size_t chunk;
    size_t offset;                     // from the start of the chunk data
    std::vector<unsigned char> bytes;  // written there
    // With the CRC recomputed, the bad field itself has to be noticed; left stale, the checksum is
    // what must give the damage away.
    bool fixCrc;
  };
  // In the IHDR data, width is at offset 0, height at 4, bit depth at 8 and colour type at 9. The
  // two large sides are individually 16384 (0x4000), but together they make 2^28 pixels, or 1 GiB
  // at four bytes each.
  const Damage cases[] = {
      {"image data byte changed, CRC left stale", idat, 4, {0x5a}, false},
      {"compression method 15, CRC recomputed", idat, 0, {0xff}, true},
      {"width 0, CRC recomputed", ihdr, 0, {0, 0, 0, 0}, true},
      {"width 2^31 - 1, CRC recomputed", ihdr, 0, {0x7f, 0xff, 0xff, 0xff}, true},
      {"height 16385, CRC recomputed", ihdr, 4, {0, 0, 0x40, 0x01}, true},
      {"16384 x 16384 pixels, CRC recomputed", ihdr, 0, {0, 0, 0x40, 0, 0, 0, 0x40, 0}, true},
      {"bit depth 3, CRC recomputed", ihdr, 8, {3}, true},
      {"colour type 5, CRC recomputed", ihdr, 9, {5}, true},
  };
  for (const Damage& d : cases) {
    std::vector<unsigned char> png = mPng;
    // The 8 skips the chunk's length and type. For the height, with IHDR at 8, the bytes go to 8 +
    // 8 + 4 = 20.
    std::memcpy(&png[d.chunk + 8 + d.offset], d.bytes.data(), d.bytes.size());
    if (d.fixCrc) FixCrc(png, d.chunk);
    EXPECT_FALSE(Decode(png.data(), int(png.size()), d.what)) << d.what << ": should be refused";
  }
}

TEST_F(LicePngRefusal, SurvivesEverySingleByteCorruption) {
  // Some flips hit bytes that do not matter; the contract is an answer (and a well-formed result when
  // accepted), never a crash or an out-of-bounds access.
  for (size_t i = 0; i < mPng.size(); ++i) {
    std::vector<unsigned char> png = mPng;
    // Inverts all eight bits, so the byte is certain to differ from the original.
    png[i] ^= 0xff;
    LICE_MemBitmap bm;
    if (LICE_LoadPNGFromMemory(png.data(), int(png.size()), &bm)) {
      // A flip may change the size the file states, so the check is that pixels and size agree,
      // not that they match the fixture.
      EXPECT_EQ(bm.pixels.size(), size_t(bm.w) * size_t(bm.h)) << "byte " << i << " flipped: accepted result";
    }
  }
}

TEST(LicePngWrite, WritesWhatTheDecoderReadsBackAndRefusesWhatItCannot) {
  LICE_MemBitmap bm(3, 2);
  // Chosen to expose premultiplying: 0x01020304 at alpha 1 would have its small channels rounded
  // to 0 and could not be recovered.
  const uint32_t px[] = {0xff102030u, 0x80ff0000u, 0x00000000u, 0xffffffffu, 0x01020304u, 0xfe00ff00u};
  bm.pixels.assign(std::begin(px), std::end(px));
  // The process id keeps test processes running at the same time from writing to the same file.
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_lice_write_test.png";
  ASSERT_TRUE(LICE_WritePNG(path.c_str(), bm));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes;
  // The character stays an int until after the EOF test, so a 0xff byte in the file is not taken
  // for the end.
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  LICE_MemBitmap back;
  ASSERT_TRUE(LICE_LoadPNGFromMemory(bytes.data(), int(bytes.size()), &back));
  EXPECT_EQ(back.w, 3);
  EXPECT_EQ(back.h, 2);
  EXPECT_EQ(back.pixels, bm.pixels) << "straight alpha kept exactly, transparent pixels too";

  EXPECT_FALSE(LICE_WritePNG(path.c_str(), LICE_MemBitmap())) << "an empty bitmap";
  LICE_MemBitmap broken(4, 4);
  // The size still claims 16 pixels but 3 are left, so a writer that trusted w and h would read
  // past the vector.
  broken.pixels.resize(3);
  EXPECT_FALSE(LICE_WritePNG(path.c_str(), broken)) << "fewer pixels than its size";
  EXPECT_FALSE(LICE_WritePNG("/nonexistent-folder/x.png", bm)) << "a folder that does not exist";
  EXPECT_FALSE(LICE_WritePNG(nullptr, bm));
  std::remove(path.c_str());
}

}  // namespace
