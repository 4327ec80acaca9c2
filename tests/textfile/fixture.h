// A fresh fake file system and a clean pending result for every test of the text-file layer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "textfile/textfile.h"

// The pending result, the handles and the fake platform are shared by the whole process, so SetUp
// puts them back before each test; `file` is a fresh zeroed record.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    pendingIoResult = 0;
    stdInputHandle = fake::stdInput;
    stdOutputHandle = fake::stdOutput;
    stdErrorHandle = fake::stdError;
  }

  // Binds `file` to a new file holding `bytes` and opens it for reading.
  void OpenWith(TextFile& file, const std::string& bytes, const char* name = "C:\\in.txt") {
    // The file has to exist before ResetText opens it. A failed assertion below leaves only this
    // helper, and the calling test goes on.
    fake::PutFile(name, bytes);
    AssignText(file, name);
    ResetText(file);
    ASSERT_EQ(pendingIoResult, 0);
  }

  // What the recorded reads returned, in call order; a wrong request size marks the test as failed
  // but does not stop the list.
  static std::vector<std::uint32_t> ReadResults() {
    std::vector<std::uint32_t> sizes;
    for (const fake::CallRecord& read : fake::CallsOf(fake::Call::readFile)) {
      EXPECT_EQ(read.count, 256u) << "every read asks for one buffer-full";
      sizes.push_back(read.result);
    }
    return sizes;
  }

  // The sizes asked for, not those the writes reported back.
  static std::vector<std::uint32_t> WriteSizes() {
    std::vector<std::uint32_t> sizes;
    for (const fake::CallRecord& write : fake::CallsOf(fake::Call::writeFile)) {
      sizes.push_back(write.count);
    }
    return sizes;
  }

  static ShortText Text(const std::string& bytes) {
    ShortText text{};
    // The length is a single byte, so `bytes` may hold 255 at most.
    text.length = static_cast<std::uint8_t>(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      text.bytes[i] = static_cast<std::uint8_t>(bytes[i]);
    }
    return text;
  }

  static std::string Bytes(const ShortText& text) {
    return std::string(reinterpret_cast<const char*>(text.bytes), text.length);
  }

  TextFile file{};
};
