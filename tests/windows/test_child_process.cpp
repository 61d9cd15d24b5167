// A child on pipes of its own: its command line gives it exactly its
// arguments, what it sends arrives whole and in order (a flood of it too),
// and how it ended is told: its own exit code, or the one it was killed with.

#include "windows/child_process.h"

#include <shellapi.h>

#include <gtest/gtest.h>

using namespace glintmark::windows;

namespace {

// The helper beside this test program.
std::wstring helper()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"child_echo.exe";
}

// Everything the child sends until its output closes.
std::string everythingFrom(ChildProcess& child)
{
    std::string all;
    char buffer[1 << 16];
    for (int turns = 0; !child.drained() && turns < 10000; ++turns) {
        child.waitForOutput(100);
        all.append(buffer, child.read(buffer, sizeof buffer));
    }
    return all;
}

} // namespace

TEST(ChildCommandLineTest, EachArgumentComesBackAsItWas)
{
    const std::vector<std::wstring> arguments{L"plain",          L"with space", L"",          L"quote\"inside",
                                              L"trailing\\",     L"C:\\a b\\",  L"\\\\\"q\"", L"tab\there",
                                              L"--max-side=100", L"зад 圖片"};
    const std::wstring line = commandLineFor(L"C:\\Program Files\\Glintmark\\glintmark-reader.exe", arguments);
    int count = 0;
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(count, int(arguments.size()) + 1);
    EXPECT_EQ(std::wstring(split[0]), L"C:\\Program Files\\Glintmark\\glintmark-reader.exe");
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(std::wstring(split[i + 1]), arguments[i]) << "argument " << i;
    LocalFree(split);
}

TEST(ChildProcessTest, WhatItSendsArrivesWholeAndItsExitCodeIsTold)
{
    auto started = ChildProcess::start(helper(), {L"echo"});
    ASSERT_TRUE(started) << std::string(started.error().description.begin(), started.error().description.end());
    ChildProcess& child = *started.value();
    std::string sent;
    for (int i = 0; i < 300; ++i)
        sent += "message " + std::to_string(i) + "\n";
    ASSERT_TRUE(child.write(sent.data(), sent.size()));
    child.closeInput();
    EXPECT_EQ(everythingFrom(child), sent);
    EXPECT_EQ(child.exitCode(5000), std::optional<DWORD>(7));
    EXPECT_TRUE(child.ended());
}

TEST(ChildProcessTest, AFloodLargerThanItsPipesArrivesInOrder)
{
    constexpr size_t bytes = (size_t(3) << 20) + 17;
    auto started = ChildProcess::start(helper(), {L"flood", std::to_wstring(bytes)});
    ASSERT_TRUE(started);
    const std::string all = everythingFrom(*started.value());
    ASSERT_EQ(all.size(), bytes);
    for (size_t i = 0; i < bytes; i += 4099)
        ASSERT_EQ(all[i], char(i % 251)) << "byte " << i;
    EXPECT_EQ(started.value()->exitCode(5000), std::optional<DWORD>(0));
}

TEST(ChildProcessTest, AKilledChildEndsWithTheKillCode)
{
    auto started = ChildProcess::start(helper(), {L"wait"});
    ASSERT_TRUE(started);
    ChildProcess& child = *started.value();
    EXPECT_FALSE(child.exitCode(0)); // still reading its input
    child.kill();
    EXPECT_EQ(child.exitCode(5000), std::optional<DWORD>(ChildProcess::killedCode));
    child.waitForOutput(5000);
    EXPECT_TRUE(child.drained());
}

TEST(ChildProcessTest, AProgramThatIsNotThereIsAnError)
{
    auto started = ChildProcess::start(L"C:\\no such folder\\no-such-program.exe", {});
    ASSERT_FALSE(started);
    EXPECT_FALSE(started.error().description.empty());
}
