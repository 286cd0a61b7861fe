// Which thread may call the runtime from a window message: only the game's
// Glide thread, inside none of our entries; and a game that moves Glide to
// another thread at the moment of such a message waits for it, never
// calling the runtime alongside it.

#include <gtest/gtest.h>

#include <windows.h>

#include "game_thread.h"

namespace {

constexpr DWORD kHang = 60000;
constexpr DWORD kChanceToRun = 300;

DWORD WINAPI makeAGameCall(LPVOID)
{
    InGameCall call;
    return 0;
}

DWORD WINAPI claimForAMessage(LPVOID)
{
    bool claimed = claimRuntimeForMessage();
    if (claimed) {
        releaseRuntimeForMessage();
    }
    return claimed ? 1 : 0;
}

DWORD onAnotherThread(LPTHREAD_START_ROUTINE run)
{
    HANDLE thread = CreateThread(nullptr, 0, run, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, kHang), WAIT_OBJECT_0);
    DWORD result = 0;
    GetExitCodeThread(thread, &result);
    CloseHandle(thread);
    return result;
}

TEST(GameThread, OnlyTheGamesGlideThreadInsideNoCallOfOursMayCallTheRuntimeFromAMessage)
{
    { InGameCall call; }  // this thread now drives Glide
    ASSERT_TRUE(claimRuntimeForMessage()) << "the game's own thread, between calls";
    releaseRuntimeForMessage();
    EXPECT_EQ(onAnotherThread(claimForAMessage), 0u) << "another thread";
    {
        InGameCall call;
        EXPECT_FALSE(claimRuntimeForMessage()) << "inside a call of ours";
    }
    onAnotherThread(makeAGameCall);
    EXPECT_FALSE(claimRuntimeForMessage()) << "once the game drives Glide from another thread";
    EXPECT_EQ(onAnotherThread(claimForAMessage), 0u) << "a thread that made a call and ended is not this message's";
    { InGameCall call; }
}

TEST(GameThread, ACallFromAnotherThreadWaitsWhileAMessageHasTheRuntime)
{
    { InGameCall call; }
    ASSERT_TRUE(claimRuntimeForMessage());
    HANDLE caller = CreateThread(nullptr, 0, makeAGameCall, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(caller, kChanceToRun), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the other thread's call went on while the message had the runtime";
    {
        InGameCall nested;  // the game calling Glide from inside that message
    }
    releaseRuntimeForMessage();
    EXPECT_EQ(WaitForSingleObject(caller, kHang), WAIT_OBJECT_0) << "it never went on";
    CloseHandle(caller);
    { InGameCall call; }
}

}  // namespace
