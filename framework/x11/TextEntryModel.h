#pragma once

#include <string>

// The editing state of a one-line entry field: the text, the cursor and the selection (from the
// anchor to the cursor), at most maxLength bytes. Opens with the whole text selected, so the first
// character typed replaces it. Plain data, no window: the X11 entry field draws it.
class TextEntryModel
{
public:
  TextEntryModel(const char* text, int maxLength);

  const std::string& Text() const { return mText; }
  int Cursor() const { return mCursor; }
  // The selected range [SelBegin, SelEnd); empty when the two are equal.
  int SelBegin() const { return mAnchor < mCursor ? mAnchor : mCursor; }
  int SelEnd() const { return mAnchor < mCursor ? mCursor : mAnchor; }

  // A printable character (32 to 126); others are refused. Replaces the selection; refused when
  // the text would grow past the limit.
  bool Insert(char c);
  void Backspace();
  void Delete();
  // Cursor keys; with extend the selection grows, otherwise it collapses.
  void Left(bool extend = false);
  void Right(bool extend = false);
  void Home(bool extend = false);
  void End(bool extend = false);
  void SetCursor(int pos);

private:
  bool EraseSelection();

  std::string mText;
  int mMaxLength;
  int mCursor = 0;
  int mAnchor = 0;
};
