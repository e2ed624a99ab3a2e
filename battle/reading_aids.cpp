// What the battle shows beside its own display so that a player can read it: the PAUSE sign, a
// frame and a caption for each level-up choice, and the result line over the end buttons. They
// are nodes of their own, and none of the game's own nodes changes for them.
#include "app/stagelv.h"
#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "battle/captions.h"
#include "engine/texture.h"

namespace {

namespace act = eng::act;

constexpr float kFramePoints = 104;     // a choice's frame across, whatever the choice's scale
constexpr float kCaptionDrop = 64;      // a caption's centre below its choice's centre
constexpr float kCaptionPoints = 20;    // caption text size
constexpr float kPauseWordPoints = 60;  // the PAUSE sign's text size
constexpr float kResultPoints = 34;     // the result line's text size
constexpr int kAidOrder = 13;           // over the end buttons and the level-up screen

eng::Label* makeLabel(eng::Node& parent, const std::string& text, float points, int order) {
  eng::Ref<eng::Label> label = eng::Label::create(text, texts::kLabelFont, points);
  label->setOpacity(0);
  parent.addChild(label, order);
  return label.get();
}

// The frame sits behind the choice and the caption under it (over it for the bolt choice, which
// stands above the level-up emblem); both are the choice's children, so they pop in, swell and
// vanish with it, and are drawn at one size whatever the choice's own scale.
void placeOnChoice(eng::Sprite* choice, float choiceScale, eng::Sprite* frame, eng::Label* caption,
                   bool captionAbove) {
  const eng::Size size = choice->contentSize();
  const eng::Vec2 centre{size.width / 2, size.height / 2};
  frame->setPosition(centre);
  frame->setScale(kFramePoints / (static_cast<float>(frame->contentSize().width) * choiceScale));
  const float drop = (captionAbove ? -kCaptionDrop : kCaptionDrop) / choiceScale;
  caption->setPosition({centre.x, centre.y - drop});
  caption->setScale(1 / choiceScale);
}

}  // namespace

// At the end of ready1, once the choices exist.
void HelloWorld::makeReadingAids() {
  pauseWord = makeLabel(*this, captions::pauseWord(), kPauseWordPoints, kAidOrder);
  pauseWord->setColor({255, 236, 140});
  resultLine = makeLabel(*this, "", kResultPoints, kAidOrder);

  eng::Texture* frameTexture = eng::textures::get("choiceframe.png");
  eng::Sprite* const choices[] = {boostIcon, boltIcon, boundIcon, hpIcon};
  eng::Sprite** const frames[] = {&boostChoiceFrame, &boltChoiceFrame, &boundChoiceFrame,
                                  &hpChoiceFrame};
  eng::Label** const labels[] = {&boostChoiceCaption, &boltChoiceCaption, &boundChoiceCaption,
                                 &hpChoiceCaption};
  for (int i = 0; i < 4; ++i) {
    eng::Ref<eng::Sprite> frame = eng::Sprite::createWithTexture(frameTexture);
    choices[i]->addChild(frame, -1);
    *frames[i] = frame.get();
    *labels[i] = makeLabel(*choices[i], "", kCaptionPoints, 1);
    (*labels[i])->setOpacity(opacity::kShown);  // shown whenever its choice is
  }
  refreshChoiceCaptions();
}

// When the level-up screen opens and after each choice: the skills' current levels.
void HelloWorld::refreshChoiceCaptions() {
  using captions::ChoiceSkill;
  boostChoiceCaption->setText(captions::choice(ChoiceSkill::Boost, rl));
  boltChoiceCaption->setText(captions::choice(ChoiceSkill::Bolt, bl));
  boundChoiceCaption->setText(captions::choice(ChoiceSkill::Bound, yl));
  hpChoiceCaption->setText(captions::choice(ChoiceSkill::Body, pl));
  placeOnChoice(boostIcon, uiScale, boostChoiceFrame, boostChoiceCaption, false);
  placeOnChoice(boltIcon, uiScale, boltChoiceFrame, boltChoiceCaption, true);
  placeOnChoice(boundIcon, uiScale, boundChoiceFrame, boundChoiceCaption, false);
  placeOnChoice(hpIcon, uiScale * hpIconScale, hpChoiceFrame, hpChoiceCaption, false);
}

// With the pause: the sign over the frozen arena, below the hero and clear of the captions.
void HelloWorld::showPauseWord(bool shown) {
  const float w = visibleSize.width, h = visibleSize.height;
  pauseWord->setPosition(0.5f * w + cameraX, 0.3f * h + cameraY);
  pauseWord->setOpacity(shown ? opacity::kShown : 0);
}

// With the end buttons: how the battle ended and the level reached, over the stage button.
void HelloWorld::showResultLine() {
  const float w = visibleSize.width, h = visibleSize.height;
  const bool won = playerSprite->opacity() == opacity::kShown;  // a beaten hero has faded out
  resultLine->setText(captions::result(won, stagelv, playerLevel));
  resultLine->setColor(won ? eng::Color3{255, 224, 112} : eng::Color3{255, 120, 104});
  resultLine->setPosition(0.5f * w + buttonCameraX, 0.53f * h + buttonCameraY);
  resultLine->setScale(0);
  resultLine->setOpacity(opacity::kShown);
  resultLine->runAction(act::sequence({act::scaleTo(0.05f, 1.3f), act::scaleTo(0.05f, 1.0f)}));
}
