// sys_posix_test.cpp - the seam as the desktop and handheld programs link it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/sys.h"

// Where the console's menu program is missing, the hand-over returns and the
// program goes on to end normally (here: the child's own exit code 42).
TEST(SysPosix, MenuHandOverReturnsWhenTheMenuIsMissing) {
    if (std::filesystem::exists("/usr/gp2x/gp2xmenu")) GTEST_SKIP() << "this machine has the console's menu";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SysExecMenu();
        _exit(42);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}
