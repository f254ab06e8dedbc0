#pragma once
#include <functional>
#include <limits>
#include <vector>

namespace velmora::ui {

enum class FlowAlignment { leading, center, trailing };

struct FlowSize {
    double width = 0;
    double height = 0;
    bool operator==(const FlowSize&) const = default;
};

struct FlowElement {
    int index = 0;  // position among the measured items
    FlowSize size;  // the size the item is given
};

struct FlowRow {
    std::vector<FlowElement> elements;
    double width = 0;   // content width including the gaps
    double height = 0;  // tallest element
};

struct FlowPlacement {
    int index = 0;
    double x = 0;
    double y = 0;
    FlowSize size;
};

inline constexpr double kUnboundedWidth = std::numeric_limits<double>::max();

// Measures one item again at a given width; returns its height there.
using FlowHeightAtWidth = std::function<double(int index, double width)>;

// Breaks items into rows left to right; an item wider than the available width is measured
// again at that width and given at most that width. Every row holds at least one item.
std::vector<FlowRow> arrangeFlowRows(const std::vector<FlowSize>& naturalSizes, double availableWidth,
                                     double horizontalSpacing, const FlowHeightAtWidth& heightAtWidth);

// The container's size: the offered width when there is one, else the widest row.
FlowSize flowContainerSize(const std::vector<FlowRow>& rows, double offeredWidth, bool hasOfferedWidth,
                           double verticalSpacing);

// Where each element goes inside bounds of the given width; elements are centred vertically
// in their row and rows are shifted by the alignment when narrower than the bounds.
std::vector<FlowPlacement> placeFlowRows(const std::vector<FlowRow>& rows, double boundsWidth,
                                         double horizontalSpacing, double verticalSpacing,
                                         FlowAlignment alignment);

}  // namespace velmora::ui
