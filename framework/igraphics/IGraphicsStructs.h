#pragma once

#include <algorithm>
#include <cstring>

// Colour, channels 0..255.
struct IColor
{
  int A, R, G, B;
  IColor(int a = 255, int r = 0, int g = 0, int b = 0) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& rhs) const { return A == rhs.A && R == rhs.R && G == rhs.G && B == rhs.B; }
  bool operator!=(const IColor& rhs) const { return !(*this == rhs); }
};

const IColor COLOR_TRANSPARENT(0, 0, 0, 0);
const IColor COLOR_BLACK(255, 0, 0, 0);
const IColor COLOR_WHITE(255, 255, 255, 255);
const IColor COLOR_GRAY(255, 127, 127, 127);
const IColor COLOR_RED(255, 255, 0, 0);

// A rectangle in editor pixels; right and bottom are exclusive.
struct IRECT
{
  int L, T, R, B;

  IRECT() : L(0), T(0), R(0), B(0) {}
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}

  // Tests for the all-zero rectangle, not for zero area: (5, 5, 5, 5) is not Empty and still
  // widens a Union.
  bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
  int W() const { return R - L; }
  int H() const { return B - T; }
  float MW() const { return 0.5f * static_cast<float>(L + R); }
  float MH() const { return 0.5f * static_cast<float>(T + B); }

  bool operator==(const IRECT& rhs) const { return L == rhs.L && T == rhs.T && R == rhs.R && B == rhs.B; }
  bool operator!=(const IRECT& rhs) const { return !(*this == rhs); }

  // With exclusive right and bottom edges, (0, 0, 10, 10) holds x 9 but not x 10, so neighbours
  // sharing an edge never both claim a pixel.
  bool Contains(int x, int y) const { return x >= L && x < R && y >= T && y < B; }
  bool Contains(const IRECT& rhs) const { return rhs.L >= L && rhs.R <= R && rhs.T >= T && rhs.B <= B; }
  // Strict comparisons: rectangles that merely touch do not intersect.
  bool Intersects(const IRECT& rhs) const { return L < rhs.R && rhs.L < R && T < rhs.B && rhs.T < B; }

  // Smallest rectangle holding both; an empty rectangle adds nothing.
  IRECT Union(const IRECT& rhs) const
  {
    if (Empty()) return rhs;
    if (rhs.Empty()) return *this;
    return IRECT(std::min(L, rhs.L), std::min(T, rhs.T), std::max(R, rhs.R), std::max(B, rhs.B));
  }
  IRECT Intersect(const IRECT& rhs) const
  {
    // Without overlap the result is the all-zero rectangle, which Empty recognises; the min and
    // max below would otherwise give negative sizes.
    if (!Intersects(rhs)) return IRECT();
    return IRECT(std::max(L, rhs.L), std::max(T, rhs.T), std::min(R, rhs.R), std::min(B, rhs.B));
  }

  // Grown by padding on every side (shrunk when negative).
  IRECT GetPadded(int padding) const { return IRECT(L - padding, T - padding, R + padding, B + padding); }
  // Each value is added to its edge, so the left and top signs run opposite to the one-argument
  // form: growing (10, 10, 50, 50) by 2 all round takes (-2, -2, 2, 2).
  IRECT GetPadded(int padL, int padT, int padR, int padB) const
  {
    return IRECT(L + padL, T + padT, R + padR, B + padB);
  }
  IRECT GetHPadded(int padding) const { return IRECT(L - padding, T, R + padding, B); }
  IRECT GetVPadded(int padding) const { return IRECT(L, T - padding, R, B + padding); }
};

// Text style: size in pixels, colour, font family, weight, horizontal alignment, rotation in
// degrees, rendering quality.
struct IText
{
  enum EStyle { kStyleNormal, kStyleBold, kStyleItalic };
  enum EAlign { kAlignNear, kAlignCenter, kAlignFar };
  enum EQuality { kQualityDefault, kQualityNonAntiAliased, kQualityAntiAliased, kQualityClearType };

  int mSize;
  IColor mColor;
  char mFont[32];
  EStyle mStyle;
  EAlign mAlign;
  int mOrientation;
  EQuality mQuality;

  IText(int size = 14, const IColor* pColor = nullptr, const char* font = nullptr,
        EStyle style = kStyleNormal, EAlign align = kAlignCenter, int orientation = 0,
        EQuality quality = kQualityDefault)
    : mSize(size), mColor(pColor ? *pColor : COLOR_BLACK), mStyle(style), mAlign(align),
      mOrientation(orientation), mQuality(quality)
  {
    SetFont(font ? font : "Arial");
  }

  // Explicit, so a colour pointer does not silently turn into a text style.
  explicit IText(const IColor* pColor) : IText(14, pColor) {}

  void SetFont(const char* font)
  {
    // Copies at most 31 characters and cuts longer names. strncpy adds no terminator when it cuts,
    // hence the next line.
    std::strncpy(mFont, font ? font : "", sizeof(mFont) - 1);
    mFont[sizeof(mFont) - 1] = '\0';
  }
};

// Mouse buttons (left, right) and modifier keys (shift, control, alt) of a mouse event.
struct IMouseMod
{
  bool L, R, S, C, A;
  IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
    : L(l), R(r), S(s), C(c), A(a) {}
};

// One input event from a window layer, in editor coordinates. The window layer sends every press
// as it comes; the editor itself tells double clicks apart (IGraphics::OnEvent).
struct IEditorEvent
{
  enum EType { kPress, kRelease, kMotion, kWheel };
  EType type = kMotion;
  int x = 0, y = 0;
  int button = 0;       // press and release: 1 left, 2 middle, 3 right
  IMouseMod mod;        // L, R: buttons held; S Shift, C Ctrl, A Alt
  int wheel = 0;        // notches, positive away from the user
  unsigned timeMs = 0;  // the event's time stamp; only differences matter, and they may wrap
};

// How a control's drawing combines with what lies beneath it.
struct IChannelBlend
{
  enum EBlendMethod { kBlendNone, kBlendClobber, kBlendAdd, kBlendColorDodge };
  EBlendMethod mMethod;
  float mWeight;
  // Not explicit, so a bare EBlendMethod converts where an IChannelBlend is expected, with weight
  // 1.
  IChannelBlend(EBlendMethod method = kBlendNone, float weight = 1.0f) : mMethod(method), mWeight(weight) {}
};
