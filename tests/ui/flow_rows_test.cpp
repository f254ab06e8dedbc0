#include "ui/flow_rows.h"

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

std::vector<int> rowLengths(const std::vector<FlowRow>& rows) {
    std::vector<int> lengths;
    for (const auto& row : rows) lengths.push_back(static_cast<int>(row.elements.size()));
    return lengths;
}

struct RowCase {
    const char* name;
    std::vector<FlowSize> sizes;
    double available;
    double spacing;
    std::vector<int> expectedRows;
};

TEST(FlowRows, BreaksRowsAtTheAvailableWidth) {
    const std::vector<RowCase> cases{
        {"empty", {}, 200, 8, {}},
        {"two share a row, the third wraps", {{80, 20}, {80, 20}, {80, 20}}, 200, 8, {2, 1}},
        {"exact fit stays", {{96, 10}, {96, 10}}, 200, 8, {2}},
        {"one over exact fit wraps", {{96, 10}, {97, 10}}, 200, 8, {1, 1}},
        {"no width: one row", {{500, 10}, {700, 10}, {900, 10}}, kUnboundedWidth, 8, {3}},
        {"over-wide first item keeps its row", {{300, 10}, {50, 10}}, 200, 8, {1, 1}},
        {"zero-width item after a full row fits", {{200, 10}, {0, 10}}, 200, 0, {2}},
    };
    for (const auto& c : cases) {
        const auto rows = arrangeFlowRows(c.sizes, c.available, c.spacing, nullptr);
        EXPECT_EQ(rowLengths(rows), c.expectedRows) << c.name;
    }
}

TEST(FlowRows, OverWideItemIsMeasuredAgainAtTheAvailableWidth) {
    std::vector<std::pair<int, double>> remeasured;
    const auto rows = arrangeFlowRows({{40, 10}, {300, 12}, {40, 10}}, 200, 8, [&](int index, double width) {
        remeasured.emplace_back(index, width);
        return 36.0;  // wraps onto three lines at that width
    });
    ASSERT_EQ(remeasured.size(), 1u);
    EXPECT_EQ(remeasured[0], (std::pair<int, double>{1, 200}));
    ASSERT_EQ(rowLengths(rows), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(rows[1].elements[0].size, (FlowSize{200, 36}));
    EXPECT_DOUBLE_EQ(rows[1].height, 36);
}

TEST(FlowRows, ContainerClaimsTheOfferedWidthAndStacksRowHeights) {
    const auto rows = arrangeFlowRows({{80, 20}, {80, 30}, {80, 24}}, 200, 8, nullptr);
    EXPECT_EQ(flowContainerSize(rows, 200, true, 8), (FlowSize{200, 30 + 8 + 24}));
    const auto oneRow = arrangeFlowRows({{80, 20}, {60, 30}}, kUnboundedWidth, 8, nullptr);
    EXPECT_EQ(flowContainerSize(oneRow, 0, false, 8), (FlowSize{148, 30}));
    EXPECT_EQ(flowContainerSize({}, 0, false, 8), (FlowSize{0, 0}));
    EXPECT_EQ(flowContainerSize({}, 320, true, 8), (FlowSize{320, 0}));
}

TEST(FlowRows, PlacementAlignsRowsAndCentresItemsVertically) {
    const auto rows = arrangeFlowRows({{80, 20}, {80, 30}, {80, 24}}, 200, 8, nullptr);
    struct Case {
        FlowAlignment alignment;
        double firstX;
        double secondRowX;
    };
    const std::vector<Case> cases{
        {FlowAlignment::leading, 0, 0},
        {FlowAlignment::center, (200 - 168) * 0.5, (200 - 80) * 0.5},
        {FlowAlignment::trailing, 200 - 168, 200 - 80},
    };
    for (const auto& c : cases) {
        const auto placed = placeFlowRows(rows, 200, 8, 8, c.alignment);
        ASSERT_EQ(placed.size(), 3u);
        EXPECT_DOUBLE_EQ(placed[0].x, c.firstX);
        EXPECT_DOUBLE_EQ(placed[1].x, c.firstX + 88);
        EXPECT_DOUBLE_EQ(placed[2].x, c.secondRowX);
        EXPECT_DOUBLE_EQ(placed[0].y, 5);  // 20 high in a 30 high row
        EXPECT_DOUBLE_EQ(placed[1].y, 0);
        EXPECT_DOUBLE_EQ(placed[2].y, 38);
    }
}

TEST(FlowRows, RowWiderThanBoundsIsNotShifted) {
    const auto rows = arrangeFlowRows({{300, 10}}, 200, 8, nullptr);
    for (auto alignment : {FlowAlignment::center, FlowAlignment::trailing}) {
        EXPECT_DOUBLE_EQ(placeFlowRows(rows, 200, 8, 8, alignment)[0].x, 0);
        EXPECT_DOUBLE_EQ(placeFlowRows(rows, 150, 8, 8, alignment)[0].x, 0);
    }
}

}  // namespace
}  // namespace velmora::ui
