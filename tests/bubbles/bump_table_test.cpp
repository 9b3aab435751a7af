// The bump table: the cells the lens profile is known by at both sides, the
// side each frame size gets, and the build by rows with its mirror symmetry
// against the plain build column by column.

#include <gtest/gtest.h>

#include <vector>

#include "effects/bubbles/bump_table.h"
#include "tests/bubbles/reference.h"
#include "tests/bubbles/support.h"
#include "tests/support/team.h"

namespace bubbles {
namespace {

struct Cell {
  int64_t row, column;
  int32_t value;
};

// The reach of every row holds its last non-zero cell: cells beyond it are
// 0 on both sides of the centre column, the one at it is not.
void expectReachOfRow(const BumpTable& table, int64_t row) {
  const int64_t c = table.side / 2;
  const int32_t reach = table.reach[row];
  const BumpCell* cells = table.cells + row * table.side;
  for (int64_t column = 0; column < table.side; ++column) {
    if (std::abs(column - c) > reach) {
      ASSERT_EQ(cells[column], 0) << "row " << row << " column " << column;
    }
  }
  if (reach >= 0) {
    EXPECT_NE(cells[c + reach], 0) << "row " << row;
    EXPECT_NE(cells[c - reach], 0) << "row " << row;
  }
}

// 4096 x 1 takes the table of side 4096, 4097 x 1 (or 1 x 4097) that of
// 8192, with their cells; instances of one side share one table.
TEST(BumpTable, EachFrameSizeGetsItsSideWithItsCells) {
  struct Case {
    int32_t w, h;
    int32_t side;
    std::vector<Cell> cells;
  };
  const Case cases[] = {
      {4096, 1, 4096, {{2048, 2048, 5120}, {2048, 0, 0}, {2048, 2047, 5119}, {2048, 1024, 2560}, {1024, 2048, 2560},
                       {2048, 4095, 0}, {0, 2048, 0}, {2047, 2047, 5119}}},
      {1, 4096, 4096, {{2048, 2048, 5120}}},
      {4097, 1, 8192, {{4096, 4096, 10240}, {4096, 0, 0}, {4096, 4095, 10239}, {4096, 2048, 5120},
                       {2048, 4096, 5120}, {0, 4096, 0}}},
      {1, 4097, 8192, {{4096, 4096, 10240}}},
  };
  const BumpTable* seen[2] = {nullptr, nullptr};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    testing::Instance instance(c.w, c.h, 4);
    ASSERT_TRUE(instance.ok());
    const BubblesState& state = instance.state();
    EXPECT_EQ(state.tableSide, c.side);
    EXPECT_EQ(frameQuantities(c.w, c.h).tableSide, c.side);
    ASSERT_NE(state.bumpTable, nullptr);
    const BumpTable& table = *state.bumpTable;
    ASSERT_EQ(table.side, c.side);
    const BumpTable*& first = seen[c.side == 4096 ? 0 : 1];
    if (first == nullptr) first = &table;
    EXPECT_EQ(&table, first);
    for (const Cell& cell : c.cells) {
      EXPECT_EQ(table.cells[cell.row * c.side + cell.column], cell.value) << cell.row << ", " << cell.column;
    }
    for (int64_t i = 0; i < c.side; ++i) {
      ASSERT_EQ(table.cells[i], 0) << "row 0, column " << i;
      ASSERT_EQ(table.cells[i * c.side], 0) << "row " << i << ", column 0";
    }
    for (int64_t a = 1; a < c.side; a += 37) {
      for (int64_t b = a % 5 + 1; b < c.side; b += 101) {
        ASSERT_EQ(table.cells[a * c.side + b], table.cells[b * c.side + a]) << a << ", " << b;
      }
    }
    for (int64_t row : {int64_t{0}, int64_t{1}, int64_t{c.side / 4}, int64_t{c.side / 2}, int64_t{c.side - 1}}) {
      expectReachOfRow(table, row);
    }
  }
}

// Small sides, even and odd, on 1, 3 and 8 threads: every cell and every
// reach as the plain build has them, and nothing written past the table.
TEST(BumpTable, BuildByRowsMatchesThePlainBuildOnThreads) {
  constexpr int kGuard = 16;
  constexpr BumpCell kGuardCell = 0x5A5A;
  for (const int32_t side : {1, 2, 6, 33, 64, 130}) {
    const std::vector<int32_t> plain = reference::bumpTablePlain(side, 2560);
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(::testing::Message() << "side " << side << ", " << threads << " threads");
      std::vector<BumpCell> cells(std::size_t(side) * side + 2 * kGuard, kGuardCell);
      std::fill(cells.begin() + kGuard, cells.end() - kGuard, BumpCell{0});
      std::vector<int32_t> reach(std::size_t(side) + 2 * kGuard, 0x5A5A5A5A);
      testsupport::withTeam(threads, [&] { buildBumpTable(cells.data() + kGuard, reach.data() + kGuard, side, 2560); });
      for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(cells[std::size_t(i)], kGuardCell);
        ASSERT_EQ(cells[cells.size() - 1 - std::size_t(i)], kGuardCell);
        ASSERT_EQ(reach[std::size_t(i)], 0x5A5A5A5A);
        ASSERT_EQ(reach[reach.size() - 1 - std::size_t(i)], 0x5A5A5A5A);
      }
      for (int64_t row = 0; row < side; ++row) {
        int32_t farthest = -1;
        for (int64_t column = 0; column < side; ++column) {
          const int32_t expected = plain[std::size_t(row * side + column)];
          ASSERT_EQ(cells[std::size_t(kGuard + row * side + column)], expected) << row << ", " << column;
          if (expected != 0) farthest = std::max<int32_t>(farthest, int32_t(std::abs(column - side / 2)));
        }
        ASSERT_EQ(reach[std::size_t(kGuard + row)], farthest) << "row " << row;
      }
    }
  }
}

// The library's table of side 4096 against the plain cells, on every
// seventh row and the rows about the centre and the edges.
TEST(BumpTable, LibraryTableMatchesThePlainCells) {
  const BumpTable* table = bumpTable(kSmallTableSide);
  ASSERT_NE(table, nullptr);
  std::vector<int64_t> rows = {1, 2, 2046, 2047, 2048, 2049, 2050, 4094, 4095};
  for (int64_t row = 0; row < kSmallTableSide; row += 7) rows.push_back(row);
  for (const int64_t row : rows) {
    for (int64_t column = 0; column < kSmallTableSide; ++column) {
      ASSERT_EQ(table->cells[row * kSmallTableSide + column],
                reference::bumpCellPlain(kSmallTableSide, 2560, row, column))
          << row << ", " << column;
    }
    expectReachOfRow(*table, row);
  }
}

}  // namespace
}  // namespace bubbles
