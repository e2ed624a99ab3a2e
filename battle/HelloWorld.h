// The battle layer: every piece of battle state and every battle step. This header is the map:
// fields are grouped by role, methods under the name of the file that defines them.
//
// Sections:
//   [FIELDS]  arena and view · player · units and shots · touch and camera · level-up and results
//             · particle effects · display · profile copies · textures
//   [METHODS] setup.cpp · sprites.cpp · kinds.cpp · opening.cpp · frame.cpp · waves.cpp
//             · bosses.cpp · camera.cpp · contacts.cpp · attacks.cpp · techniques.cpp · defeat.cpp
//             · kills.cpp · touch.cpp · skills.cpp · closing.cpp · choices.cpp · hud.cpp
//             · dump.cpp
//
// What differs between the enemy and leader kinds is one row each in battle/kinds.h.
//
// Positions are arena points written as fractions of the visible width w and height h
// (480 x 720). The arena spans 3w x 2h; the floor is at 0.15h. Every timed step is an action
// sequence on the layer or on one of its sprites, so pausing the layer pauses the battle.
//
// The phases, the dash, node tags, physics categories, marks and reaches are named in
// battle/rules.h.
#pragma once

#include <array>

#include "app/screen_buttons.h"
#include "battle/hud.h"
#include "battle/kinds.h"
#include "battle/rules.h"
#include "engine/action.h"
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/node.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/texture.h"

class HelloWorld : public eng::Layer, public ButtonScreen {
 public:
  // ==========================================================================================
  // [FIELDS]
  // Display objects are children of the layer, made once by ready1 and never re-parented, so
  // raw pointers to them stay valid for the layer's life. Objects that come and go during play
  // are held by Ref. Textures belong to the texture cache.
  // ==========================================================================================

  // --- arena and view ------------------------------------------------------------------------
  eng::Size visibleSize;  // 480 x 720; basis of every position and distance
  static constexpr float kUiScale = 0.75f;
  float uiScale = kUiScale;              // global scale of sprites, body radii, speeds, fonts
  float scaleSmall = kUiScale * 0.5f;    // final scale of small enemies
  float scaleMedium = kUiScale * 0.75f;  // middle enemies and early leaders
  float scaleLarge = kUiScale * 1.5f;    // the largest enemies
  float scaleFull = kUiScale;            // scale a unit is reset to
  float pursuitGain = 0.5f;              // fraction of a distance given as velocity (chase, shots)
  eng::Texture* backgroundTexture = nullptr;          // arena picture, chosen by stagelv
  eng::Texture* bossBackgroundTexture = nullptr;      // swapped in when a leader enters
  eng::Texture* lastBossBackgroundTexture = nullptr;  // stage 10's last boss; null otherwise
  eng::Sprite* backgroundSprite = nullptr;  // arena background at (1.5w, h); holds the dash timer
  eng::Ref<eng::PhysicsBody> ceilingBody;   // top wall's body; lvup4 takes it out of the world
  eng::Sprite* flashOverlay = nullptr;  // "back2.png" full-screen overlay, opacity 0 between uses
  eng::Ref<eng::TouchListener> touchListener;  // fixed priority 100; removed before leaving
  int battlePhase = phase::kOpening;           // a phase:: value
  int randomPick = 0;                          // scratch for random picks: background, music, kinds

  // --- player --------------------------------------------------------------------------------
  eng::Sprite* playerSprite = nullptr;    // the player, tags::kPlayer; unitArray[0]
  eng::Ref<eng::PhysicsBody> playerBody;  // four-point polygon, player side
  int playerStartHp = 0;                  // (int)(ps + 5000), set by ready1; unitHp[0] at start
  float playerPrevX = 0.0f;               // player position saved by the presentation step;
  float playerPrevY = 0.0f;               //   enemy shots aim at it and bolts start from it
  int attackState = dash::kNone;          // a dash:: value
  int attackPower = 0;                    // charge 1-7 of the latest launch; damage multiplier
  float boostGauge = 0.0f;                // boost picked up (0, 10 ... 70); player body density
  int boostCharges = 0;                   // launches left on the current boost
  float boostSpeedFactor = 0.0f;          // speed factor of the boost tier just picked up
  eng::Ref<eng::Sprite> boostMarker;      // the boost marker placed last by a touch
  int boltActive = 0;                     // 1 while a bolt burst runs
  int boltShotCount = 0;                  // bolts fired in the current burst

  // --- units and shots -----------------------------------------------------------------------
  // unitArray and unitHp are parallel: same length, same order, the player at index 0. Walks go
  // from the last entry to the first so the visited unit may be removed.
  eng::Ref<eng::ObjectArray> unitArray;      // player, then enemies, leaders, boost markers
  eng::Ref<eng::ObjectArray> unitHp;         // eng::Integer hit points (a marker stands for itself)
  eng::Ref<eng::ObjectArray> pendingHits;    // nodes struck by the current contact
  eng::Ref<eng::ObjectArray> magnetShots;    // magnet projectiles in flight
  eng::Ref<eng::ObjectArray> spreadShots;    // projectiles of the spread and all-out attacks
  eng::Ref<eng::ObjectArray> damageLabels;   // floating damage numbers; remove1 clears them
  eng::Ref<eng::ObjectArray> pauseHpLabels;  // hit-point numbers shown while paused; remove2
  int enemiesLeft = 0;                       // enemies still to beat; ready2 sets 20, 0 wins
  int spawnQueue = 0;                        // spawns due in the running chain; ready2 sets 10
  float spawnX = 0.0f;                       // position of the enemy being placed
  float spawnY = 0.0f;
  int spawnCount = 0;            // enemies placed this battle; the 16th is the leader
  int killsSinceSpawn = 0;       // kills since the last batch was queued
  int enemyTick = 0;             // frame counter 0-250 driving ordinary enemies
  int bossTick = 0;              // frame counter 0-250 driving leaders
  int randomVy = 0;              // scratch random value for enemy moves and shots
  int hardContact = 0;           // 1 when the current contact is fast enough to count
  int impactPower = 0;           // strength of the current counting contact
  int expGain = 0;               // experience for the enemy just beaten
  int magnetActive = 0;          // 1 while a magnet technique fires or pulls
  int techRepeat = 0;            // volley counter of an ordinary enemy's technique
  int bossTechRepeat = 0;        // volley counter of a leader's technique
  float attackerDensity = 0.0f;  // attacker's density before enemyattack2 doubles it
  // The same per chain, so that overlapping ordinary and leader attacks each restore (and arm
  // their shots with) their own attacker's density.
  struct ChainDensities {
    float ordinary = 0.0f;
    float leader = 0.0f;
  } chainDensity;

  // --- touch and camera ----------------------------------------------------------------------
  float touchStartX = 0.0f;  // screen point where the current touch began
  float touchStartY = 0.0f;
  float touchEndX = 0.0f;  // screen point where the last touch ended
  float touchEndY = 0.0f;
  float lastTouchX = 0.0f;  // previous move event of the current touch
  float lastTouchY = 0.0f;
  int moveCount = 0;        // move events in the current touch
  float dragLength = 0.0f;  // sum of integer x and y distances moved
  int dragLevel = 0;        // launch charge of the current drag, 0 to 7
  float launchVelX = 0.0f;  // launch velocity computed from the drag
  float launchVelY = 0.0f;
  int lockThisTouch = 0;                  // 1 when this touch locked a target as it began
  int boostTouchDone = 0;                 // 1 when this touch placed or upgraded a marker
  eng::Ref<eng::Label> lastPauseHpLabel;  // the last hit-point label made by a pause
  float cameraX = 0.0f;                   // arena point of the visible area's lower-left corner;
  float cameraY = 0.0f;                   //   touch point + camera = arena point
  float buttonCameraX = 0.0f;             // camera frozen when the end buttons were placed
  float buttonCameraY = 0.0f;
  float chainFromX = 0.0f;  // chain start this frame: the player
  float chainFromY = 0.0f;
  float chainToX = 0.0f;  // chain end this frame: boltSprite
  float chainToY = 0.0f;
  float chainLength = 0.0f;    // chain width; also a level-7 launch's drag length
  float chainAngleRad = 0.0f;  // chain angle, radians
  float chainAngleDeg = 0.0f;  // chain rotation in [0, 360); level-7 launch angle

  // --- level-up and results ------------------------------------------------------------------
  int experience = 0;       // profile experience after the latest kill
  int levelUpsPending = 0;  // level-ups earned this battle, not yet points
  int statPoints = 0;       // points left on the level-up screen
  int clearedStage = 0;     // stagelv at victory, compared with bestStage

  // --- particle effects (made stopped at the screen centre, scale uiScale) -------------------
  eng::ParticleSystem* hitSpark = nullptr;        // "collision.plist": spark at a struck unit
  eng::ParticleSystem* boundParticle = nullptr;   // "bound.plist": bounce effect
  eng::ParticleSystem* boostParticle = nullptr;   // "boost.plist": aura of the boost badge
  eng::ParticleSystem* shieldParticle = nullptr;  // "shield.plist": guard effect
  eng::ParticleSystem* defeatBurst = nullptr;     // "gekiha4s.plist": where an enemy is beaten
  eng::ParticleSystem* gateParticle = nullptr;    // "gate4s.plist": spawn gate
  eng::ParticleSystem* guardAura = nullptr;       // "shield24s.plist": after a successful guard
  eng::ParticleSystem* onParticle = nullptr;      // "on4s.plist": column at the player
  eng::ParticleSystem* boxParticle = nullptr;     // "box.plist": opening and level-up burst
  eng::ParticleSystem* lvupParticle = nullptr;    // "lvup.plist": level-up effect
  eng::ParticleSystem* chargeAura = nullptr;      // "dark.plist": on an enemy starting an attack
  eng::ParticleSystem* deathBurst = nullptr;      // "dead.plist": where the player falls

  // --- display (heads-up display, captions, menus; all start at opacity 0) -------------------
  eng::Sprite* pauseButton = nullptr;  // "pausebutton.png"; shown from the start of play
  eng::Sprite* boostSprite = nullptr;  // "boost.png" badge beside the player; scale 0 at first
  eng::Sprite* boltSprite = nullptr;   // bolt target mark; its opacity is a boltMark:: value
  eng::Sprite* ringSprite = nullptr;   // "bolt1.png" aim ring, visible while aiming
  eng::NineSliceSprite* chainSprite = nullptr;  // "chain2.png" stretched player -> boltSprite
  eng::Sprite* shieldSprite = nullptr;          // "shield.png"; fully opaque at a hit = guarded
  eng::Sprite* boundSprite = nullptr;     // drag-charge indicator, texture = bound tier reached
  eng::Sprite* techBanner = nullptr;      // "waza.png" behind an enemy's technique name
  eng::Sprite* bossTechBanner = nullptr;  // "waza2.png" behind a leader's technique name
  eng::Label* techLabel = nullptr;        // technique name of an enemy's attack
  eng::Label* bossTechLabel = nullptr;    // technique name of a leader's attack
  // "ready1.png" ... "ready8.png": the opening caption, dumped as readySprite1 ... readySprite8
  std::array<eng::Sprite*, 8> readySprites{};
  eng::Sprite* readyBlinkSprite = nullptr;  // "ready9.png": blinking caption of the opening
  eng::Sprite* stageTitleSprite = nullptr;  // "st1.png" ... "st10.png", "stx.png"
  // "expbar.png": experience slots of a kill chain, dumped as comboSlot1 ... comboSlot10
  std::array<eng::Sprite*, 10> comboSlots{};
  // "EXP+%d" texts of the slots, dumped as comboSlotLabel1 ... comboSlotLabel10
  std::array<eng::Label*, 10> comboSlotLabels{};
  eng::Sprite* comboBanner = nullptr;       // "expbar2.png" behind the combo caption
  eng::Label* comboLabel = nullptr;         // "2Combo!" ... "10Combo!"
  eng::Sprite* boostLevelBanner = nullptr;  // "expbar2.png" behind the boost level caption
  eng::Label* boostLevelLabel = nullptr;    // "『強』LV.７"
  eng::Sprite* boltLevelBanner = nullptr;   // "expbar2.png" behind the bolt level caption
  eng::Label* boltLevelLabel = nullptr;     // "『射』LV.７"
  eng::Sprite* boundLevelBanner = nullptr;  // "expbar2.png" behind the bound level caption
  eng::Label* boundLevelLabel = nullptr;    // "『弾』LV.７"
  eng::Sprite* levelUpSprite = nullptr;     // "levelup.png": level-up screen title
  eng::Sprite* boostIcon = nullptr;         // boost choice, tier picture by rl
  eng::Sprite* boltIcon = nullptr;          // bolt choice, tier picture by bl
  eng::Sprite* boundIcon = nullptr;         // bound choice, tier picture by yl
  eng::Sprite* hpIcon = nullptr;      // "hpl.png" hit-point choice, scale uiScale x hpIconScale
  float hpIconScale = 0.0f;           // 0.6 ... 1.2 by pl (ready1, then the body choice)
  eng::Label* pointsLabel = nullptr;  // points left to spend on the level-up screen
  eng::Sprite* lvupLl = nullptr;      // "ll.png" "lv.png" "lu.png" "lp.png" "lbi.png":
  eng::Sprite* lvupLv = nullptr;      //   the level-up caption, left to right
  eng::Sprite* lvupLu = nullptr;
  eng::Sprite* lvupLp = nullptr;
  eng::Sprite* lvupLbi = nullptr;
  // "s" "t" "a" "g" "e" / "c" "ll" "e" "a" "r": the stage-clear caption, two rows of five,
  // dumped as clearLetter1 ... clearLetter10
  std::array<eng::Sprite*, 10> clearLetters{};
  eng::Sprite* stageButton = nullptr;   // "stageb.png" end button: to the stage select
  eng::Sprite* reviewButton = nullptr;  // "reviewb.png" end button: review page
  eng::Sprite* shareButton = nullptr;   // "tweetb.png" end button: share dialog
  eng::Sprite* titleButton = nullptr;   // "titleb.png" end button: to the title screen
  // Reading aids beside the game's own display (reading_aids.cpp).
  eng::Label* pauseWord = nullptr;          // "PAUSE" over the arena while paused
  eng::Sprite* pausePlate = nullptr;        //   and its plate
  eng::Label* resultLine = nullptr;         // the battle's end over the end buttons
  eng::Sprite* boostChoiceFrame = nullptr;  // "choiceframe.png" behind each level-up choice
  eng::Sprite* boltChoiceFrame = nullptr;   //   (children of the choices)
  eng::Sprite* boundChoiceFrame = nullptr;
  eng::Sprite* hpChoiceFrame = nullptr;
  eng::Label* boostChoiceCaption = nullptr;  // each choice's skill and level
  eng::Label* boltChoiceCaption = nullptr;
  eng::Label* boundChoiceCaption = nullptr;
  eng::Label* hpChoiceCaption = nullptr;
  std::array<eng::Sprite*, 4> choicePlates{};  // dark plates under the four captions
  // The heads-up display, the aim guide, the damage numbers and the results panel (hud.cpp).
  Hud hud;

  // --- profile copies (read by init; key, default) -------------------------------------------
  int bestStage = 0;    // "best", 0: highest stage cleared
  int playerLevel = 0;  // "lv", 1: player level
  int rl = 0;           // "rl", 1: boost skill level
  int pl = 0;           // "pl", 1: body (hit-point) level
  int bl = 0;           // "bl", 1: bolt skill level
  int yl = 0;           // "yl", 1: bound skill level
  float rs = 0.0f;      // "rs", 1.0: boost stat (nothing in battle reads it)
  float ps = 0.0f;      // "ps", 0.0: extra hit points
  float bs = 0.0f;      // "bs", 1.0: bolt stat; bolt density = bs + 1
  float ys = 0.0f;      // "ys", 1.0: bound stat; multiplies damage dealt

  // --- textures (loaded by ready1; enemy and leader textures only on the stages using them) --
  // Kinds are never stored: code compares a sprite's texture with these.
  eng::Texture* runTex1 = nullptr;   // player poses: "run1.png" standing right
  eng::Texture* runTex2 = nullptr;   // "run2.png" knocked back, right
  eng::Texture* runTex3 = nullptr;   // "run3.png" level dash, right
  eng::Texture* runTex12 = nullptr;  // "run12.png" standing left
  eng::Texture* runTex22 = nullptr;  // "run22.png" knocked back, left
  eng::Texture* runTex32 = nullptr;  // "run32.png" level dash, left
  eng::Texture* runTex4 = nullptr;   // "run4.png" rising
  eng::Texture* runTex42 = nullptr;  // "run42.png" rising
  eng::Texture* runTex5 = nullptr;   // "run5.png" falling
  eng::Texture* runTex52 = nullptr;  // "run52.png" falling
  // The seven tiers of each skill (index = tier - 1, see skillTier): "bound.png",
  // "bound2.png" ... "bound7.png"; "boost.png", "boost2.png" ... "boost7.png"; "bolt1.png" ...
  // "bolt7.png"
  std::array<eng::Texture*, 7> boundTiers{};
  std::array<eng::Texture*, 7> boostTiers{};
  std::array<eng::Texture*, 7> boltTiers{};
  // Each kind's two pictures (kinds.h), loaded for the kinds the stage's waves bring; the other
  // kinds' stay null. Read through picture() and kindOf().
  std::array<std::array<eng::Texture*, 2>, kinds::kCount> kindPictures{};
  eng::Texture* bombTex = nullptr;   // shots: "bomb.png"
  eng::Texture* bomb2Tex = nullptr;  // "bomb2.png" spread and all-out shots
  eng::Texture* bombrTex = nullptr;  // "bombr.png" shells
  eng::Texture* bombeTex = nullptr;  // "bombe.png" ... "bombe4.png" blades
  eng::Texture* bombe2Tex = nullptr;
  eng::Texture* bombe3Tex = nullptr;
  eng::Texture* bombe4Tex = nullptr;
  eng::Texture* bombhTex = nullptr;  // "bombh.png" magnets
  eng::Texture* boltTex = nullptr;   // "bolt.png" the player's bolt shot

  // ==========================================================================================
  // [METHODS]
  // ==========================================================================================

  // --- setup.cpp: scene and layer factories, the set-up step ---------------------------------
  // A scene with a physics world (gravity (0, -3), speed 20) whose only child is the battle
  // layer; stagelv must be set first.
  static eng::Ref<eng::Scene> createScene();
  // A set-up battle layer, or null when the base layer's set-up fails.
  static eng::Ref<HelloWorld> create();
  HelloWorld();
  ~HelloWorld() override;
  // Reads the profile, preloads sounds, builds the background and walls, binds touch input,
  // schedules ready1 after 1 s. False only when the base layer's set-up fails.
  bool init() override;
  // Runs `step` on the layer after `seconds` (a delay-then-call action on the layer).
  void runAfter(float seconds, void (HelloWorld::*step)());
  // An action that calls `step` on this layer, for use inside sequences on any node.
  eng::Ref<eng::Action> callStep(void (HelloWorld::*step)());

  // --- sprites.cpp: textures, display objects and the player ---------------------------------
  void ready1();
  // Tier 1 below level 10, ... tier 6 below 60, tier 7 at 60 and above.
  static int skillTier(int level);
  // hpIconScale for a body level: 0.6, 0.7 ... 1.2 in the same seven bands.
  static float hpScaleForLevel(int level);
  eng::Texture* boostTierTexture(int level) const;
  eng::Texture* boltTierTexture(int level) const;
  eng::Texture* boundTierTexture(int level) const;

  // --- kinds.cpp: the kinds' pictures -------------------------------------------------------
  // The kind whose picture the unit shows, or null (not a sprite, or no kind's picture).
  const kinds::Facts* kindOf(const eng::Node* unit) const;
  // The kind's picture on that side of the player (kinds::kLeftOfPlayer, kRightOfPlayer); null
  // when the stage did not load the kind.
  eng::Texture* picture(kinds::Kind kind, int side = kinds::kLeftOfPlayer) const;
  // The size the table names: scaleSmall, scaleMedium, scaleLarge or scaleFull.
  float sizeOf(kinds::Size size) const;

  // --- reading_aids.cpp: the pause sign, the choices' frames and captions, the result line ----
  void makeReadingAids();
  void refreshChoiceCaptions();
  void showPauseWord(bool shown);
  // The screen height of the PAUSE sign: in the half of the screen away from the hero.
  float pauseSignY() const;

  // --- opening.cpp: the opening captions and the start of play -------------------------------
  // The opening timeline, in seconds after set-up (init):
  //   1.0   ready1 (sprites.cpp)  textures, display objects, the player dropped in
  //   1.5   ready11      the player has landed; the per-frame step starts
  //   2.5   ready12      the stage title and the eight caption pieces slide in 0.1 s apart
  //                      (readysound1 clicks for each piece), the overlay fades in
  //   3.45  readysound2  the ninth caption appears and blinks for 2 s
  //   5.45  ready13      everything slides out to the right
  //   6.45  ready2       stage music, the camera, the first enemies: play begins
  void ready11();
  void ready12();
  void readysound1();
  void readysound2();
  void ready13();
  void ready2();

  // --- frame.cpp: the per-frame step ---------------------------------------------------------
  void update(float dt) override;

  // --- waves.cpp: the spawn chain and the stage variants -------------------------------------
  void appear();
  void appearlv1();
  void appearlv2();
  void appearlv3();
  void appearlv4();
  void appearlv5();
  void appearlv6();
  void appearlv7();
  void appearlv8();
  void appearlv9();
  void appearlv10();
  void appearlvx();
  void appear2();
  // The kinds a stage's waves bring (its ordinary enemies, fixed line and leaders).
  static kinds::Set stageKinds(int stage);

  // --- bosses.cpp: leader entrances ----------------------------------------------------------
  // The boss flash (stage music stops, 2 s in, `peak`, 2 s out); a leader also restarts
  // bossTick. Run by the spawn that creates a leader and by stage 10's 11th spawn.
  void startBossEntrance(void (HelloWorld::*peak)(), bool leader);
  void appearboss1();
  void appearlastboss();

  // --- camera.cpp: camera offset, player pose, anchoring of the display ----------------------
  void presentFrame();
  // The chain's length and angle (chainLength, chainAngleRad, and chainAngleDeg in [0, 360)) for
  // the way (dx, dy): from the bolt mark to the player, or along a charge-7 drag.
  void measureChain(float dx, float dy);

  // --- contacts.cpp: the contact handler -----------------------------------------------------
  // Called by the physics world when two bodies begin to touch; false drops the contact.
  bool onContactBegin(const eng::Contact& contact);
  // The hard-contact test with one body as the mover: sets impactPower, appends the struck
  // nodes to pendingHits.
  void collectHits(eng::PhysicsBody* moverBody, eng::Node* mover, eng::PhysicsBody* otherBody,
                   eng::Node* other);
  // Resolves pendingHits from its last node to its first, by tag.
  void resolvePendingHits();
  void strikeEnemy(eng::Node* enemy);
  void strikePlayer();
  void burstShot(eng::Node* shot);
  // A floating number at an arena point: green for damage dealt, red for damage taken.
  void showFloatingNumber(eng::Vec2 at, const std::string& text, eng::Color3 colour);

  // --- attacks.cpp: the enemy attack chain (b: the leader twin) ------------------------------
  void enemyattack1();
  void enemyattack2();
  void enemyattack3();
  void enemyattack4();
  void enemyattack5();
  void benemyattack1();
  void benemyattack2();
  void benemyattack3();
  void benemyattack4();
  void benemyattack5();

  // --- techniques.cpp: named enemy techniques ------------------------------------------------
  void enemyattackblack();
  void enemyattackr();
  void enemyattacktarquell();
  void enemyattacke();
  void enemyattackgorlith();
  void enemyattackh();
  void enemyattackvesk();
  void enemyattackh2();
  void benemyattackblack();
  void benemyattackr();
  void benemyattacktarquell();
  void benemyattacke();
  void benemyattackgorlith();
  void benemyattackh();
  void benemyattackvesk();

  // --- defeat.cpp: the player's stagger and defeat, clearing floating labels -----------------
  void damage1();
  void dead1();
  void dead2();
  void remove1();
  void remove2();

  // --- kills.cpp: enemy defeat, kill chains and experience -----------------------------------
  // Called by the contact handler for each enemy whose hit points drop below 1.
  void defeatEnemy(eng::Node* enemy, eng::PhysicsBody* body);

  // --- touch.cpp: the touch handlers (listener at fixed priority 100) -----------------------
  // The listener is there from set-up, a second before ready1 makes the sprites the handlers
  // use, and stays through the opening: touches act only while playing, paused, staggered or
  // over, phases that come after ready1. In the opening a touch is claimed and ignored.
  bool touchesAct() const;
  // The desktop's pause (its keys, and the window losing the focus) takes the pause button's
  // own steps: the battle can be paused while the button would pause it, and resumed as the
  // button resumes it. Each does nothing when the battle is not in that state.
  bool canPause() const;
  void pauseAsButton();
  void resumeAsButton();
  // Leaves for the title as the end buttons' title button does (fade, a new title screen).
  void leaveForTitle();
  bool onTouchBegan(const eng::Touch& touch);
  void onTouchMoved(const eng::Touch& touch);
  void onTouchEnded(const eng::Touch& touch);
  void onTouchCancelled(const eng::Touch& touch);
  // The handlers' reach test: the truncated x and y distances between the touch's arena point
  // (screen point + camera) and the node, summed, below `reach`. The end buttons pass the
  // frozen button camera instead of the live one.
  static bool withinReach(eng::Vec2 touch, eng::Vec2 camera, const eng::Node* node, float reach);

  // --- skills.cpp: launch window and bolt burst ----------------------------------------------
  // Bolts a burst fires at a bolt skill level.
  static int boltBurstSize(int level);
  void attack1();
  void attack2();
  void bolt1();
  void bolt2();

  // --- closing.cpp: the closing timeline -----------------------------------------------------
  // After a victory (T: the last kill):
  //   T+2.0  result1    win music, best stage posted; "STAGE CLEAR" pops in letter by letter
  //                     (lvup15 ticks 0.1 s apart, lvup14 rings on the last letter)
  //   T+4.0  result2    the caption goes; with level-ups earned lvup1, else lvup3
  //          lvup1      the "LEVEL UP" caption (lvup14 on its last piece); lvup2 1.5 s later
  //          lvup2      the level-up screen: points and the four choices; choices.cpp spends the
  //                     points and calls lvup3 0.15 s after the last
  // After a defeat (T: the fatal blow): dead1 at T+1.0, dead2 at T+3.0 (defeat.cpp), then lvup2
  // with points to spend, else lvup3.
  //          lvup3      the battle is over (phase::kOver); lvup4 1 s later
  //          lvup4      the ceiling opens, a living player flies out, the end buttons are placed;
  //                     gameover2 1.5 s later
  //          gameover2  the layer pauses; gameover pops the four end buttons in, 0.1 s apart
  // During play lvup1 also shows the caption when a kill raises the level; lvup2 then keeps the
  // point waiting in levelUpsPending.
  void result1();
  void result2();
  void lvup1();
  void lvup2();
  void lvup3();
  void lvup4();
  void gameover2();
  void gameover();
  void lvup14();
  void lvup15();

  // --- choices.cpp: level-up choices and end buttons -----------------------------------------
  // The first thing a touch ending tries: true when the touch took a level-up choice.
  bool chooseLevelUp(const eng::Touch& touch);
  // A touch going down once the battle is over: the end buttons.
  void pressEndButton(const eng::Touch& touch);
  // The end buttons shown once the battle is over, for the keyboard's focus (none before).
  std::vector<ScreenButton> screenButtons() const override;

  // --- hud.cpp: the heads-up display and the aids beside the battle ------------------------
  // Made at the end of ready1; hudFrame runs every frame from the HUD's own layer.
  void makeHud();
  void hudFrame();
  // The hero's velocity if the drag held now were released at its last point (the launch's own
  // rule, held to the body's speed limit): what the aim guide draws.
  eng::Vec2 launchSpeedNow() const;
  // Told by the contact handler of each blow: dealt to an enemy or taken by the hero (the fatal
  // one last), and by the enemy-defeat step of each kill with its chain and experience.
  void hudBlow(eng::Node* target, long long amount, bool taken);
  void hudBlowTaken(long long amount, bool fatal);
  void hudKill(const eng::Node* enemy, int chain, long long experience);
  // Shakes the picture for a moment (unless the options turn it off), `reach` points at most.
  void hudShake(float reach);
  // With dead1: the beaten hero falls off the screen.
  void hudHeroFalls();
  // With the end buttons: the results panel, Retry and Next.
  void showResults();
  // The stage Next starts, 0 while it is not open.
  int nextStageAfterThis() const;

  // --- dump.cpp: the battle's part of the state dump -----------------------------------------
  // Writes the "battle", "units", "shots" and "nodes" members into the open dump object.
  void dumpState(eng::JsonWriter& out) const override;
  // The screen's name in the dump and the trace.
  const char* sceneName() const override { return "battle"; }

 protected:
  // Bind and unbind the contact handler on the scene's physics world.
  void onEnterScene() override;
  void onExitScene() override;

 private:
  eng::PhysicsWorld* contactWorld_ = nullptr;  // the world whose contacts reach this layer
};
