// Sorting a list view is the model's: rows move whole (cells, tick, selection, key), a
// second sort on the same column reverses, text compares without regard to case.
#include <gtest/gtest.h>

#include "ui/form.h"

namespace bt {
namespace {

ListItem Row(std::string name, std::string path, std::string key, bool ticked = false) {
  ListItem item;
  item.cells = {std::move(name), std::move(path)};
  item.key = std::move(key);
  item.ticked = ticked;
  return item;
}

std::vector<std::string> Keys(const Control& list) {
  std::vector<std::string> out;
  for (const ListItem& i : list.items) out.push_back(i.key);
  return out;
}

using Keys_ = std::vector<std::string>;

TEST(ListSort, CompareCellsIgnoresCaseAndPutsPrefixesFirst) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"apple", "Banana", -1}, {"Banana", "apple", 1}, {"ABC", "abc", 0},    {"abc", "abcd", -1},
      {"", "a", -1},           {"COM+ Event", "Computer", -1},               {"Item 10", "Item 9", -1},
      {"z", "Z", 0},           {"RUNDLL32", "C:\\Program", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareCells(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(ListSort, ASecondClickReversesAndEachRowKeepsItsTickAndKey) {
  Control list;
  list.kind = ControlKind::ListView;
  list.items = {Row("beta", "2", "B", true), Row("Alpha", "3", "A"), Row("gamma", "1", "G")};
  list.listIndex = 0;  // beta
  EXPECT_FALSE(SortedAsShown(list));

  SortItems(list, 0);
  EXPECT_EQ(Keys(list), (Keys_{"A", "B", "G"}));
  EXPECT_EQ(list.sortColumn, 0);
  EXPECT_FALSE(list.sortDescending);
  EXPECT_TRUE(list.items[1].ticked);
  EXPECT_EQ(list.listIndex, 1);
  EXPECT_TRUE(SortedAsShown(list));

  SortItems(list, 0);
  EXPECT_EQ(Keys(list), (Keys_{"G", "B", "A"}));
  EXPECT_TRUE(list.sortDescending);
  EXPECT_TRUE(list.items[1].ticked);
  EXPECT_EQ(list.listIndex, 1);

  // Another column starts ascending again.
  SortItems(list, 1);
  EXPECT_EQ(Keys(list), (Keys_{"G", "B", "A"}));
  EXPECT_FALSE(list.sortDescending);
  SortItems(list, 1);
  EXPECT_EQ(Keys(list), (Keys_{"A", "B", "G"}));

  // Rows the page lists afresh are not in the sort's order any more.
  list.items.push_back(Row("delta", "9", "D"));
  EXPECT_FALSE(SortedAsShown(list));
}

TEST(ListSort, EqualTextsKeepTheirOrderAndMissingCellsSortFirst) {
  Control list;
  list.items = {Row("same", "x", "1"), Row("Same", "y", "2"), Row("SAME", "z", "3")};
  ListItem bare;
  bare.key = "0";
  list.items.push_back(bare);
  SortItems(list, 0);
  EXPECT_EQ(Keys(list), (Keys_{"0", "1", "2", "3"}));
  SortItems(list, 0);
  EXPECT_EQ(Keys(list), (Keys_{"1", "2", "3", "0"}));
  SortItems(list, -1);  // no column: nothing happens
  EXPECT_EQ(Keys(list), (Keys_{"1", "2", "3", "0"}));
}

}  // namespace
}  // namespace bt
