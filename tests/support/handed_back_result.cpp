/*
 * Checks one call's outcome against the place its result kind uses, eax or the x87 stack; for a
 * void call eax may hold anything.
 */
#include "handed_back_result.h"

#include <gtest/gtest.h>

void expectResultHandedBack(const WordCallOutcome& outcome, ResultKind kind, std::uint32_t result)
{
    switch (kind) {
    case ResultKind::Word:
    case ResultKind::HalfWord:
        EXPECT_EQ(outcome.eax, result);
        EXPECT_EQ(outcome.floatsPushed, 0);
        break;
    case ResultKind::Float:
        EXPECT_EQ(outcome.floatsPushed, 1);
        EXPECT_EQ(outcome.floatBits, result);
        break;
    case ResultKind::Void:
        EXPECT_EQ(outcome.floatsPushed, 0);
        break;
    }
}
