/*
 * Pins a few entries of the text table: language 0 is Russian, held as Windows-1251 bytes and
 * turned into UTF-8 for readable comparison, and language 1 is English.
 */
#include "engine/TextTable.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace corvane {
namespace {

TEST(TextTable, HoldsWindows1251BytesOfBothLanguages) {
  // "Обработать" in Windows-1251.
  EXPECT_EQ(Text(0, TxtProcess), "&\xCE\xE1\xF0\xE0\xE1\xEE\xF2\xE0\xF2\xFC");
  EXPECT_EQ(Text(1, TxtProcess), "&Process");
  EXPECT_EQ(platform::Cp1251ToUtf8(Text(0, TxtNoTag)), "не найден \"TAG\"");
  EXPECT_EQ(Text(1, TxtNoTag), "TAG dont found");
  EXPECT_EQ(platform::Cp1251ToUtf8(Text(0, TxtDirAsAuthor)), " = и&мя каталога");
  EXPECT_EQ(Text(1, TxtReadmeFile), "ReadMeEng.txt");
}

}  // namespace
}  // namespace corvane
