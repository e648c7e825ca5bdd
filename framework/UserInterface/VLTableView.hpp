#pragma once

#include "framework/Common/Internals/VLTable.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>

// A still picture of one wave table: an accent-coloured background in a thick black
// frame, a thin centre line, and one period of the table's curve across the width,
// its largest magnitude reaching 90 % of the half height. Main thread.
class VLTableView : public UIView {
public:
    // `init(_:frame:)`: the table and its largest magnitude, taken now.
    static std::shared_ptr<VLTableView> create(std::shared_ptr<VLTable> table, const CGRect& frame);

    const std::shared_ptr<VLTable>& table() const noexcept { return table_; }
    double absmax() const noexcept { return absmax_; }

    // Each draw takes the stylist's next accent colour. An empty table draws no curve, a
    // table of zeros a flat one on the centre line.
    void draw(const CGRect& rect) override;

private:
    std::shared_ptr<VLTable> table_;
    double absmax_ = 1;
};
