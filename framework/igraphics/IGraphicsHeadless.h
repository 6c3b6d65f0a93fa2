// The editor's platform when no window layer is set: tests and offscreen tools script it.
#pragma once

#include <string>

#include "igraphics/IGraphicsPlatform.h"

// Answers every menu with a preset choice and records the text entries opened. Nothing is typed by
// itself: a test opens an entry through the editor, reads what was opened, then calls
// IGraphics::CommitTextEntry or CancelTextEntry as a user would.
class IGraphicsHeadless : public IGraphicsPlatform
{
public:
  // The item the next menus answer with; -1 (the default) dismisses them.
  void SetMenuChoice(int itemIdx) { mMenuChoice = itemIdx; }

  int ShowPopupMenu(const IPopupMenu& menu, const IRECT& areaRect) override;
  void OpenTextEntry(const IRECT& rect, const IText& style, const char* text, int maxLength) override;
  void CloseTextEntry() override { mEntryOpen = false; }

  // The menus shown so far, and where the last one was asked for.
  int MenusShown() const { return mMenusShown; }
  const IRECT& LastMenuArea() const { return mLastMenuArea; }

  // The last entry opened: whether it is still open (no commit, cancel or close since), where, in
  // which style, holding which text, limited to how many characters.
  bool EntryOpen() const { return mEntryOpen; }
  int EntriesOpened() const { return mEntriesOpened; }
  const IRECT& EntryRect() const { return mEntryRect; }
  const IText& EntryStyle() const { return mEntryStyle; }
  const std::string& EntryText() const { return mEntryText; }
  int EntryMaxLength() const { return mEntryMaxLength; }

private:
  friend class IGraphics;  // marks the entry closed when it is committed or cancelled
  int mMenuChoice = -1;
  int mMenusShown = 0;
  IRECT mLastMenuArea;
  bool mEntryOpen = false;
  int mEntriesOpened = 0;
  IRECT mEntryRect;
  IText mEntryStyle;
  std::string mEntryText;
  int mEntryMaxLength = 0;
};
