// The entry field's editing state without a window: typing, the selection, the limit, the keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "x11/TextEntryModel.h"

namespace {

TEST(TextEntryModel, EditingCases) {
  // One row of the table: the model is built from start and maxLength, keys acts on it, then text
  // and cursor are compared. The cursor counts the characters before it, so 4 in "3005" is the
  // end.
  struct Case {
    const char* name;
    const char* start;
    int maxLength;
    std::function<void(TextEntryModel&)> keys;
    const char* expected;
    int cursor;
  };
  // Cases without End or Home act on the opening selection, which covers the whole text. In the
  // shift case End drops it, two Left(true) calls move the cursor from 4 to 2 and select "cd", and
  // 'x' replaces that: "abx", cursor 3.
  const Case cases[] = {
      {"the first character replaces the selected text", "300", 8, [](TextEntryModel& m) { m.Insert('7'); }, "7", 1},
      {"Backspace on the selection clears it", "300", 8, [](TextEntryModel& m) { m.Backspace(); }, "", 0},
      {"Right collapses the selection at its end", "300", 8, [](TextEntryModel& m) { m.Right(); m.Insert('5'); }, "3005", 4},
      {"Left collapses it at its start", "300", 8, [](TextEntryModel& m) { m.Left(); m.Insert('1'); }, "1300", 1},
      {"Home and End", "300", 8, [](TextEntryModel& m) { m.End(); m.Home(); m.Delete(); }, "00", 0},
      {"Backspace at the start does nothing", "12", 8, [](TextEntryModel& m) { m.Home(); m.Backspace(); }, "12", 0},
      {"Delete at the end does nothing", "12", 8, [](TextEntryModel& m) { m.End(); m.Delete(); }, "12", 2},
      {"the limit refuses more", "", 3, [](TextEntryModel& m) { for (char c : std::string("12345")) m.Insert(c); }, "123", 3},
      {"a full field still takes a character over the selection", "123", 3, [](TextEntryModel& m) { m.Insert('9'); }, "9", 1},
      {"an opening text longer than the limit is cut", "123456789", 4, [](TextEntryModel&) {}, "1234", 4},
      {"control characters are refused", "", 8, [](TextEntryModel& m) { m.Insert('\n'); m.Insert('\x7f'); m.Insert('a'); }, "a", 1},
      {"shift-extended selection", "abcd", 8, [](TextEntryModel& m) { m.End(); m.Left(true); m.Left(true); m.Insert('x'); }, "abx", 3},
      {"no text", nullptr, 8, [](TextEntryModel& m) { m.Backspace(); m.Left(); m.Insert('1'); }, "1", 1},
  };
  for (const Case& c : cases) {
    // A new model for each row keeps the cases independent of each other and of their order.
    TextEntryModel m(c.start, c.maxLength);
    c.keys(m);
    EXPECT_EQ(m.Text(), c.expected) << c.name;
    EXPECT_EQ(m.Cursor(), c.cursor) << c.name << ": cursor";
  }
}

TEST(TextEntryModel, NeverReadsPastTheLimitOfAnUnterminatedText) {
  // The array ends right after '4', so a search for a terminator would read outside it; the limit
  // of 4 is the only thing that gives the length.
  const char bytes[4] = {'1', '2', '3', '4'};   // no terminator
  TextEntryModel m(bytes, 4);
  EXPECT_EQ(m.Text(), "1234") << "only maxLength bytes are read";
  EXPECT_EQ(m.SelBegin(), 0) << "opens selected";
  EXPECT_EQ(m.SelEnd(), 4) << "opens selected";
}

}  // namespace
