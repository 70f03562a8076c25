// A directory of small files written by one test and removed after it,
// named after the test so that parallel runs never share one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zendra::test {

class scratch_directory : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::path(::testing::TempDir()) /
                (std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Writes `text` as it stands to `name` below the directory; its path.
    std::string write_file(const std::string& name, const std::string& text) {
        const std::filesystem::path p = root_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string path(const std::string& name) const { return (root_ / name).string(); }

    std::filesystem::path root_;
};

}  // namespace zendra::test
