// What the battle shows beside its own display so that a player can read it: the PAUSE sign, a
// frame and a caption for each level-up choice, and the result line (the results panel's
// heading, placed by hud.cpp). They are nodes of their own, and none of the game's own nodes
// changes for them.
#include "app/plate.h"
#include "app/settings.h"
#include "app/stagelv.h"
#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "battle/captions.h"
#include "engine/texture.h"

namespace {

namespace act = eng::act;

constexpr float kFramePoints = 104;          // a choice's frame across, whatever the choice's scale
constexpr float kCaptionDrop = 70;           // a caption's centre below its choice's centre
constexpr float kCaptionPoints = 20;         // caption text size
constexpr eng::Size kCaptionPlate{150, 30};  // the dark plate under a caption, in points
constexpr float kPauseWordPoints = 48;       // the PAUSE sign's text size
constexpr float kResultPoints = 34;          // the result line's text size
constexpr int kAidOrder = 13;                // over the end buttons and the level-up screen

eng::Label* makeLabel(eng::Node& parent, const std::string& text, float points, int order) {
  eng::Ref<eng::Label> label = eng::Label::create(text, texts::kLabelFont, points);
  label->setOpacity(0);
  parent.addChild(label, order);
  return label.get();
}

// The frame sits behind the choice and the caption, on its dark plate, under it (over it for the
// bolt choice, which stands above the level-up emblem); all are the choice's children, so they
// pop in, swell and vanish with it, and are drawn at one size whatever the choice's own scale.
void placeOnChoice(eng::Sprite* choice, float choiceScale, eng::Sprite* frame, eng::Label* caption,
                   eng::Sprite* plate, bool captionAbove) {
  const eng::Size size = choice->contentSize();
  const eng::Vec2 centre{size.width / 2, size.height / 2};
  frame->setPosition(centre);
  frame->setScale(kFramePoints / (static_cast<float>(frame->contentSize().width) * choiceScale));
  const float drop = (captionAbove ? -kCaptionDrop : kCaptionDrop) / choiceScale;
  // The captions grow with the text size up to 120 %, where the boost and bound plates come
  // next to the body choice between them.
  const float text = std::min(settings::textScale(), 1.2f);
  caption->setPosition({centre.x, centre.y - drop});
  caption->setScale(text / choiceScale);
  plate->setPosition(caption->position());
  plate->setScale(text / choiceScale);
}

}  // namespace

// At the end of ready1, once the choices exist.
void HelloWorld::makeReadingAids() {
  pauseWord = makeLabel(*this, captions::pauseWord(), kPauseWordPoints, kAidOrder);
  pauseWord->setColor({255, 236, 140});
  eng::Ref<eng::Texture> plateTexture = plate::make(280, 84, plate::Style::Panel);
  eng::Ref<eng::Sprite> signPlate = eng::Sprite::createWithTexture(plateTexture.get());
  signPlate->setOpacity(0);
  addChild(signPlate, kAidOrder - 1);
  pausePlate = signPlate.get();
  resultLine = makeLabel(*this, "", kResultPoints, kAidOrder);

  eng::Texture* frameTexture = eng::textures::get("choiceframe.png");
  eng::Sprite* const choices[] = {boostIcon, boltIcon, boundIcon, hpIcon};
  eng::Sprite** const frames[] = {&boostChoiceFrame, &boltChoiceFrame, &boundChoiceFrame,
                                  &hpChoiceFrame};
  eng::Label** const labels[] = {&boostChoiceCaption, &boltChoiceCaption, &boundChoiceCaption,
                                 &hpChoiceCaption};
  eng::Ref<eng::Texture> captionPlate =
      plate::make(static_cast<int>(kCaptionPlate.width), static_cast<int>(kCaptionPlate.height),
                  plate::Style::Panel);
  for (int i = 0; i < 4; ++i) {
    eng::Ref<eng::Sprite> frame = eng::Sprite::createWithTexture(frameTexture);
    choices[i]->addChild(frame, -1);
    *frames[i] = frame.get();
    eng::Ref<eng::Sprite> under = eng::Sprite::createWithTexture(captionPlate.get());
    choices[i]->addChild(under, 0);  // over the choice's picture, which it never reaches
    choicePlates[static_cast<size_t>(i)] = under.get();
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
  placeOnChoice(boostIcon, uiScale, boostChoiceFrame, boostChoiceCaption, choicePlates[0], false);
  placeOnChoice(boltIcon, uiScale, boltChoiceFrame, boltChoiceCaption, choicePlates[1], true);
  placeOnChoice(boundIcon, uiScale, boundChoiceFrame, boundChoiceCaption, choicePlates[2], false);
  placeOnChoice(hpIcon, uiScale * hpIconScale, hpChoiceFrame, hpChoiceCaption, choicePlates[3],
                false);
}

// Below the hero where the camera centres it, or the hero stands higher; high up, under the pause
// button, when the hero stands lower (on the floor at the arena's foot). The hero's picture
// reaches 75 points above and below it, the plate 42.
float HelloWorld::pauseSignY() const {
  const float h = visibleSize.height;
  const float below = 0.33f * h, above = 0.83f * h;
  return playerSprite->y() - cameraY - 75 >= below + 42 ? below : above;
}

// With the pause: the sign on its plate over the frozen arena, off the hero.
void HelloWorld::showPauseWord(bool shown) {
  const float w = visibleSize.width;
  const eng::Vec2 at{0.5f * w + cameraX, pauseSignY() + cameraY};
  const float size = settings::textScale();
  pauseWord->setText(captions::pauseWord());
  pauseWord->setPosition(at);
  pauseWord->setScale(size);
  pauseWord->setOpacity(shown ? opacity::kShown : 0);
  pausePlate->setPosition(at);
  pausePlate->setScale(size, 1);
  pausePlate->setOpacity(shown ? opacity::kShown : 0);
}
