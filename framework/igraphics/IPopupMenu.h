#pragma once

#include <memory>
#include <vector>

// A list of menu items with check marks and the index of the item chosen last. Items are owned by
// the menu and freed with it.
class IPopupMenuItem
{
public:
  enum Flags { kNoFlags = 0, kDisabled = 1 << 0, kTitle = 1 << 1, kChecked = 1 << 2, kSeparator = 1 << 3 };

  explicit IPopupMenuItem(const char* text, int flags = kNoFlags);

  const char* GetText() const { return mText; }
  bool GetChecked() const { return (mFlags & kChecked) != 0; }
  bool GetEnabled() const { return (mFlags & kDisabled) == 0; }
  bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
  bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
  void SetChecked(bool checked) { mFlags = checked ? (mFlags | kChecked) : (mFlags & ~kChecked); }
  void SetEnabled(bool enabled) { mFlags = enabled ? (mFlags & ~kDisabled) : (mFlags | kDisabled); }

private:
  char mText[128];
  int mFlags;
};

class IPopupMenu
{
public:
  IPopupMenu() {}
  ~IPopupMenu();

  // Appends an item (index < 0 or past the end) or inserts it at index; returns the item.
  IPopupMenuItem* AddItem(const char* text, int index = -1, int itemFlags = IPopupMenuItem::kNoFlags);
  IPopupMenuItem* AddSeparator(int index = -1);

  int GetNItems() const { return static_cast<int>(mItems.size()); }
  IPopupMenuItem* GetItem(int index) const;
  const char* GetItemText(int index) const;

  void SetChosenItemIdx(int index) { mChosenItemIdx = index; }
  int GetChosenItemIdx() const { return mChosenItemIdx; }

  // Check mark on the item at index alone (none for an index out of range).
  void CheckItemAlone(int index);
  bool CheckItem(int index, bool state);
  bool IsItemChecked(int index) const;

  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

private:
  std::vector<std::unique_ptr<IPopupMenuItem>> mItems;
  int mChosenItemIdx = -1;
};
