/*
 * Puts a scripted dialog service in place for each test, calls the free dialog functions, then
 * checks the answers they return and what the service recorded.
 */
#include "platform/DialogService.h"

#include <gtest/gtest.h>

#include "platform/ScriptedDialogService.h"

using namespace platform;

TEST(DialogService, ScriptedAnswersAreUsedInOrderAndEveryBoxIsRecorded) {
  ScopedScriptedDialogs dialogs;
  dialogs->QueueAnswer(MsgResult::No);
  dialogs->QueueAnswer(MsgResult::Cancel);
  EXPECT_FALSE(AskYesNo("続けますか？"));
  EXPECT_FALSE(AskOkCancel("保存しますか？", "確認"));
  // No answer queued: the default button answers.
  EXPECT_TRUE(AskYesNo("もう一度？"));
  ShowError("SYSTEM-ERROR\r\n設定ファイル読込エラー");

  const auto& boxes = dialogs->boxes();
  // Stops the test here on a wrong count, since the indexes up to 3 below would run past the end.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(boxes[1].caption, "確認");
  EXPECT_EQ(boxes[2].answer, MsgResult::Yes);
  EXPECT_EQ(boxes[3].icon, MsgIcon::Error);
  EXPECT_EQ(boxes[3].text, "SYSTEM-ERROR\r\n設定ファイル読込エラー");
}

TEST(DialogService, WaitCursorNestsAndProcessMessagesRunsTheHook) {
  ScopedScriptedDialogs dialogs;
  int ticks = 0;
  dialogs->SetOnProcessMessages([&] { ++ticks; });
  {
    WaitCursor outer;
    WaitCursor inner;
    EXPECT_EQ(dialogs->waitDepth(), 2);
    ProcessMessages();
  }
  // Each cursor gives back its own level at the closing brace, so the depth goes from 2 to 0.
  EXPECT_EQ(dialogs->waitDepth(), 0);
  EXPECT_EQ(ticks, 1);
}
