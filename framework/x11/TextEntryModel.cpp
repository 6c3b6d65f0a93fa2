#include "x11/TextEntryModel.h"

#include <algorithm>
#include <cstring>

TextEntryModel::TextEntryModel(const char* text, int maxLength) : mMaxLength(std::max(0, maxLength))
{
  if (text)
  {
    // Only what the field can hold; no byte past the terminator is read.
    const size_t limit = static_cast<size_t>(mMaxLength);
    size_t n = 0;
    while (n < limit && text[n]) ++n;
    mText.assign(text, n);
  }
  mAnchor = 0;
  mCursor = static_cast<int>(mText.size());
}

bool TextEntryModel::EraseSelection()
{
  if (SelBegin() == SelEnd()) return false;
  const int b = SelBegin();
  mText.erase(static_cast<size_t>(b), static_cast<size_t>(SelEnd() - b));
  mCursor = mAnchor = b;
  return true;
}

bool TextEntryModel::Insert(char c)
{
  if (c < 32 || c > 126) return false;
  const int selected = SelEnd() - SelBegin();
  if (static_cast<int>(mText.size()) - selected >= mMaxLength) return false;
  EraseSelection();
  mText.insert(mText.begin() + mCursor, c);
  mAnchor = ++mCursor;
  return true;
}

void TextEntryModel::Backspace()
{
  if (EraseSelection() || mCursor == 0) return;
  mText.erase(static_cast<size_t>(mCursor - 1), 1);
  mAnchor = --mCursor;
}

void TextEntryModel::Delete()
{
  if (EraseSelection() || mCursor >= static_cast<int>(mText.size())) return;
  mText.erase(static_cast<size_t>(mCursor), 1);
}

void TextEntryModel::Left(bool extend)
{
  if (!extend && SelBegin() != SelEnd())
    mCursor = SelBegin();
  else if (mCursor > 0)
    --mCursor;
  if (!extend) mAnchor = mCursor;
}

void TextEntryModel::Right(bool extend)
{
  if (!extend && SelBegin() != SelEnd())
    mCursor = SelEnd();
  else if (mCursor < static_cast<int>(mText.size()))
    ++mCursor;
  if (!extend) mAnchor = mCursor;
}

void TextEntryModel::Home(bool extend)
{
  mCursor = 0;
  if (!extend) mAnchor = mCursor;
}

void TextEntryModel::End(bool extend)
{
  mCursor = static_cast<int>(mText.size());
  if (!extend) mAnchor = mCursor;
}

void TextEntryModel::SetCursor(int pos)
{
  mCursor = mAnchor = std::clamp(pos, 0, static_cast<int>(mText.size()));
}
