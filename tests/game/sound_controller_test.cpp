// The sound controller: one per run, the switches of the progress store, tracks and jingles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/menu/settings_pop_up.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks on a null audio device which clips sound on the looping source and on the effects source,
// and how the two stored switches govern them. The loop source carries the music track, while the
// effects source carries jingles as its main sound and clicks as one-shots over it. The settings
// popup flips the same stored switches, so its tests follow a press through to the store, the
// picture and the sound.
class SoundControllerTest : public ShellTest {
 protected:
  // The stored form is inverted: 0 means on and 1 means off.
  void SetSwitches(bool sound, bool music) {
    prefs().SetInt(Constant::kIsSoundOn, sound ? 0 : 1);
    prefs().SetInt(Constant::kIsMusicOn, music ? 0 : 1);
  }
};

TEST_F(SoundControllerTest, TheFirstControllerSurvivesAndALaterCopyGivesWay) {
  SoundController* first = MakeSoundController();
  first->MenuMusicPlay();
  Step();
  EXPECT_EQ(SoundController::Get(), first);
  EXPECT_TRUE(first->object().persistent());

  MakeSoundController("SoundController (gameplay)");
  Step();
  // One step after the copy was made, the instance is still the first controller and the copy can
  // no longer be found by name.
  EXPECT_EQ(SoundController::Get(), first);
  EXPECT_EQ(engine.Find("SoundController (gameplay)"), nullptr);
  // The track started before keeps playing until the gameplay start replaces it.
  EXPECT_THAT(Playing(first->audioLoop.get()), ElementsAre("menu"));
  first->InGamePlay();
  EXPECT_THAT(Playing(first->audioLoop.get()), ElementsAre("ingame"));
}

TEST_F(SoundControllerTest, TheSwitchesGovernClickTracksAndJingles) {
  struct Case {
    bool sound, music;
    int clicks;
    std::vector<std::string> loopAfterMenu, shotsAfterGameOver;
  };
  const Case cases[] = {
      {true, true, 1, {"menu"}, {"failed"}},
      {true, false, 1, {}, {}},              // music off: buttons still click, no jingle
      {false, true, 0, {"menu"}, {"failed"}},  // sound off: music and jingles, no click
      {false, false, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("sound ") + (c.sound ? "on" : "off") + ", music " + (c.music ? "on" : "off"));
    SetSwitches(c.sound, c.music);
    SoundController* s = MakeSoundController();
    // The mixer's history outlives each case's objects, so clicks are counted as a difference.
    int before = ClicksHeard();
    s->ButtonClickPlay();
    EXPECT_EQ(ClicksHeard() - before, c.clicks);
    s->MenuMusicPlay();
    EXPECT_EQ(Playing(s->audioLoop.get()), c.loopAfterMenu);
    s->StopOtherMusic();
    s->GameOverPlay();
    EXPECT_EQ(Playing(s->audioPlayOneShoot.get()), c.shotsAfterGameOver);
    // With music off the track never started, so an empty loop would prove nothing about the
    // jingle.
    if (c.music) {
      EXPECT_THAT(Playing(s->audioLoop.get()), IsEmpty()) << "a jingle stops the track";
    }
    // Removes this case's controller; otherwise the next one would count as a later copy and give
    // way to it.
    engine.DestroyAllObjects();
    Step();
  }
}

TEST_F(SoundControllerTest, AClickDuringAJingleLayersOverIt) {
  SoundController* s = MakeSoundController();
  s->LevelClearClickPlay();
  Step(10);
  s->ButtonClickPlay();
  // The jingle is the source's main sound and the click, marked by the star, a one-shot, so
  // neither replaces the other.
  EXPECT_THAT(Playing(s->audioPlayOneShoot.get()), ElementsAre("clear", "click*"));
  // The menu track cuts the jingle short.
  s->MenuMusicPlay();
  EXPECT_THAT(Playing(s->audioPlayOneShoot.get()), IsEmpty());
  EXPECT_THAT(Playing(s->audioLoop.get()), ElementsAre("menu"));
}

TEST_F(SoundControllerTest, TheSettingsMusicSwitchStopsAndRestartsTheMenuTrack) {
  SoundController* s = MakeSoundController();
  fl::SceneObject* popupObject = Make("Settings", nullptr, false);
  auto* popup = popupObject->AddComponent<SettingsPopUp>();
  // The first picture stands for on, the second for off.
  popup->btnImgList = {Picture("switch_on"), Picture("switch_off")};
  popup->soundImg = Make("Sound", popupObject)->AddComponent<fl::Image>();
  popup->musicImg = Make("Music", popupObject)->AddComponent<fl::Image>();
  popupObject->SetActive(true);
  EXPECT_EQ(PictureOf(popup->musicImg.get()), "switch_on");

  s->MenuMusicPlay();
  // Moves the track away from its start, so that the position of 0 checked below tells a restart
  // from a resume.
  StepSeconds(0.5f);
  popup->MusicBtnClick();
  EXPECT_EQ(prefs().GetInt(Constant::kIsMusicOn), 1);
  EXPECT_THAT(Playing(s->audioLoop.get()), IsEmpty());
  EXPECT_EQ(PictureOf(popup->musicImg.get()), "switch_off");

  popup->MusicBtnClick();
  EXPECT_EQ(prefs().GetInt(Constant::kIsMusicOn), 0);
  EXPECT_THAT(Playing(s->audioLoop.get()), ElementsAre("menu"));
  EXPECT_FLOAT_EQ(s->audioLoop->time(), 0) << "restarted from its beginning";
  EXPECT_EQ(PictureOf(popup->musicImg.get()), "switch_on");
}

TEST_F(SoundControllerTest, TheSoundSwitchClicksOnlyWhenSoundWasOn) {
  MakeSoundController();
  fl::SceneObject* popupObject = Make("Settings", nullptr, false);
  auto* popup = popupObject->AddComponent<SettingsPopUp>();
  popup->btnImgList = {Picture("switch_on"), Picture("switch_off")};
  popup->soundImg = Make("Sound", popupObject)->AddComponent<fl::Image>();
  popupObject->SetActive(true);

  popup->SoundBtnClick();  // on -> off: the click is heard first
  EXPECT_EQ(ClicksHeard(), 1);
  EXPECT_EQ(prefs().GetInt(Constant::kIsSoundOn), 1);
  EXPECT_EQ(PictureOf(popup->soundImg.get()), "switch_off");
  // The switch's value before the press decides the click. It is off here, so the count stays at 1
  // although the press turns sound on.
  popup->SoundBtnClick();  // off -> on: silent
  EXPECT_EQ(ClicksHeard(), 1);
  EXPECT_EQ(prefs().GetInt(Constant::kIsSoundOn), 0);
  EXPECT_EQ(PictureOf(popup->soundImg.get()), "switch_on");
}

TEST_F(SoundControllerTest, AStoredSwitchOtherThanZeroReadsAsOff) {
  // A value of 2 reads as off, and the press below stores 0 and not some value worked out from 2.
  prefs().SetInt(Constant::kIsSoundOn, 2);
  fl::SceneObject* popupObject = Make("Settings", nullptr, false);
  auto* popup = popupObject->AddComponent<SettingsPopUp>();
  popup->btnImgList = {Picture("switch_on"), Picture("switch_off")};
  popup->soundImg = Make("Sound", popupObject)->AddComponent<fl::Image>();
  popupObject->SetActive(true);
  EXPECT_EQ(PictureOf(popup->soundImg.get()), "switch_off");
  popup->SoundBtnClick();  // no sound controller: the switch still works
  EXPECT_EQ(prefs().GetInt(Constant::kIsSoundOn), 0);
  EXPECT_EQ(PictureOf(popup->soundImg.get()), "switch_on");
}

}  // namespace
}  // namespace shell_test
