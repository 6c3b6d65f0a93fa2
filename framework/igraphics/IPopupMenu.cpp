/*
 * Keeps a menu as an ordered vector of heap-allocated items reached by index. Lookups by index go
 * through the range check in GetItem, so a bad index yields null, empty text or false.
 */
#include "igraphics/IPopupMenu.h"

#include <cstring>

IPopupMenuItem::IPopupMenuItem(const char* text, int flags) : mFlags(flags)
{
  std::strncpy(mText, text ? text : "", sizeof(mText) - 1);
  // strncpy writes no terminator when the text fills the space, so a longer text ends here after
  // 127 characters.
  mText[sizeof(mText) - 1] = '\0';
}

IPopupMenu::~IPopupMenu() {}

IPopupMenuItem* IPopupMenu::AddItem(const char* text, int index, int itemFlags)
{
  auto item = std::make_unique<IPopupMenuItem>(text, itemFlags);
  // Taken before the move empties item. It stays valid when the vector grows, since only the
  // unique_ptrs move.
  IPopupMenuItem* pItem = item.get();
  if (index < 0 || index >= GetNItems())
    mItems.push_back(std::move(item));
  else
    mItems.insert(mItems.begin() + index, std::move(item));
  return pItem;
}

IPopupMenuItem* IPopupMenu::AddSeparator(int index)
{
  return AddItem("", index, IPopupMenuItem::kSeparator);
}

IPopupMenuItem* IPopupMenu::GetItem(int index) const
{
  return (index >= 0 && index < GetNItems()) ? mItems[static_cast<size_t>(index)].get() : nullptr;
}

const char* IPopupMenu::GetItemText(int index) const
{
  const IPopupMenuItem* pItem = GetItem(index);
  return pItem ? pItem->GetText() : "";
}

void IPopupMenu::CheckItemAlone(int index)
{
  for (int i = 0; i < GetNItems(); ++i) mItems[static_cast<size_t>(i)]->SetChecked(i == index);
}

bool IPopupMenu::CheckItem(int index, bool state)
{
  IPopupMenuItem* pItem = GetItem(index);
  if (!pItem) return false;
  pItem->SetChecked(state);
  return true;
}

bool IPopupMenu::IsItemChecked(int index) const
{
  const IPopupMenuItem* pItem = GetItem(index);
  return pItem && pItem->GetChecked();
}
