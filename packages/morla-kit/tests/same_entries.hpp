#pragma once
// Two scans' entries compared field by field, the coverage's index included.
#include <vector>

#include <gtest/gtest.h>

#include "morla_kit/fonts.hpp"

inline void expect_same_entries(const std::vector<morla_kit::fonts::ScanEntry>& got,
                                const std::vector<morla_kit::fonts::ScanEntry>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].path, want[i].path);
        EXPECT_EQ(got[i].index, want[i].index);
        EXPECT_EQ(got[i].info.family, want[i].info.family);
        EXPECT_EQ(got[i].info.variant, want[i].info.variant);
        EXPECT_EQ(got[i].info.flags, want[i].info.flags);
        EXPECT_EQ(got[i].info.axes, want[i].info.axes);
        EXPECT_EQ(got[i].info.coverage.runs(), want[i].info.coverage.runs());
        // The coverage's index is rebuilt, not only its runs.
        for (std::uint32_t c : {0x20u, 0x41u, 0x2211u, 0x1D400u})
            EXPECT_EQ(got[i].info.coverage.contains(c), want[i].info.coverage.contains(c));
    }
}
