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

// Every row of the quadrant holds its last non-zero cell at its reach, and
// nothing but zeros beyond it.
void expectReachOfRow(const BumpTable& table, int64_t a) {
  const int64_t n = quadrantSide(table.side);
  const int32_t reach = table.reach[a];
  const BumpCell* row = table.quadrant + a * n;
  for (int64_t b = reach + 1; b < n; ++b) ASSERT_EQ(row[b], 0) << "row " << a << " column " << b;
  if (reach >= 0) {
    EXPECT_NE(row[reach], 0) << "row " << a;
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
                       {2048, 4095, 0}, {0, 2048, 0}, {2047, 2047, 5119}, {2049, 2048, 5119}}},
      {1, 4096, 4096, {{2048, 2048, 5120}}},
      {4097, 1, 8192, {{4096, 4096, 10240}, {4096, 0, 0}, {4096, 4095, 10239}, {4096, 2048, 5120},
                       {2048, 4096, 5120}, {0, 4096, 0}, {4096, 6144, 5120}}},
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
    for (const Cell& cell : c.cells) EXPECT_EQ(table.cell(cell.row, cell.column), cell.value) << cell.row << ", " << cell.column;
    for (int64_t i = 0; i < c.side; ++i) {
      ASSERT_EQ(table.cell(0, i), 0) << "row 0, column " << i;
      ASSERT_EQ(table.cell(i, 0), 0) << "row " << i << ", column 0";
    }
    for (int64_t a = 1; a < c.side; a += 37) {
      for (int64_t b = a % 5 + 1; b < c.side; b += 101) ASSERT_EQ(table.cell(a, b), table.cell(b, a)) << a << ", " << b;
    }
    for (int64_t a = 0; a < quadrantSide(c.side); a += 97) expectReachOfRow(table, a);
  }
}

// Small sides, even and odd, on 1, 3 and 8 threads: every cell of the whole
// table read through the quadrant as the plain build has it, every reach
// that of the plain rows, and nothing written past the quadrant.
TEST(BumpTable, QuadrantByRowsMatchesThePlainBuildOnThreads) {
  constexpr int kGuard = 16;
  constexpr BumpCell kGuardCell = 0x5A5A;
  for (const int32_t side : {1, 2, 6, 33, 64, 130}) {
    const std::vector<int32_t> plain = reference::bumpTablePlain(side, 2560);
    const int64_t n = quadrantSide(side), c = side / 2;
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(::testing::Message() << "side " << side << ", " << threads << " threads");
      std::vector<BumpCell> cells(std::size_t(n * n) + 2 * kGuard, kGuardCell);
      std::fill(cells.begin() + kGuard, cells.end() - kGuard, BumpCell{0});
      std::vector<int32_t> reach(std::size_t(n) + 2 * kGuard, 0x5A5A5A5A);
      testsupport::withTeam(threads, [&] { buildBumpTable(cells.data() + kGuard, reach.data() + kGuard, side, 2560); });
      for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(cells[std::size_t(i)], kGuardCell);
        ASSERT_EQ(cells[cells.size() - 1 - std::size_t(i)], kGuardCell);
        ASSERT_EQ(reach[std::size_t(i)], 0x5A5A5A5A);
        ASSERT_EQ(reach[reach.size() - 1 - std::size_t(i)], 0x5A5A5A5A);
      }
      const BumpTable table{side, int32_t(c), cells.data() + kGuard, reach.data() + kGuard};
      for (int64_t row = 0; row < side; ++row) {
        for (int64_t column = 0; column < side; ++column) {
          ASSERT_EQ(table.cell(row, column), plain[std::size_t(row * side + column)]) << row << ", " << column;
        }
      }
      for (int64_t a = 0; a < n; ++a) {
        int32_t farthest = -1;
        for (int64_t b = 0; b < n; ++b) {
          if (plain[std::size_t((c - a) * side + c - b)] != 0) farthest = int32_t(b);
        }
        ASSERT_EQ(table.reach[a], farthest) << "row " << a;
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
      ASSERT_EQ(table->cell(row, column), reference::bumpCellPlain(kSmallTableSide, 2560, row, column))
          << row << ", " << column;
    }
  }
  for (int64_t a = 0; a < quadrantSide(kSmallTableSide); ++a) expectReachOfRow(*table, a);
}

}  // namespace
}  // namespace bubbles
