// The bits of a player's flag words, each named once: the ObjectWork flags as
// the player code gives them meaning, the PlayerWork status word, the
// upgrade word and the end-of-frame word. Every module that tests or changes
// one of these bits on a player uses the names here.
#pragma once
#include <cstdint>

// ---- ObjectWork::flags of a player ----
// The land collision sets and clears both ground bits.
constexpr uint16_t kPlayerFlagOnGround = 0x0001;  // standing on the ground after the last move
constexpr uint16_t kPlayerFlagHeld = 0x0002;      // held on the ground: stays with the floor while not rising
// Set by the damage test of the collision pass; read and cleared by the damage
// check. While set the player takes no solid-object contacts.
constexpr uint16_t kPlayerFlagDamaged = 0x0004;        // hit by an attack in this step
constexpr uint16_t kPlayerFlagObjectContact = 0x0008;  // touched a solid object this frame
constexpr uint16_t kPlayerFlagUnderObject = 0x0010;    // a solid object rests on top of the player
constexpr uint16_t kPlayerFlagOnObject = 0x0020;       // resting on top of a solid object
// Also the hero family's rolling-ball pose; the land collision then uses the
// body's own rotation.
constexpr uint16_t kPlayerFlagRotatedBody = 0x0100;    // rotated-body collision (rolling-ball pose)
constexpr uint16_t kPlayerFlagCharged = 0x0200;        // the light-speed attack is charged
constexpr uint16_t kPlayerFlagAttacking = 0x0400;      // attacking (ball or kick): attack level 1
constexpr uint16_t kPlayerFlagCarrying = 0x0800;       // carrying an object in the hands
constexpr uint16_t kPlayerFlagActionRequest = 0x1000;  // an action change was requested this frame
constexpr uint16_t kPlayerFlagAutoRun = 0x2000;        // path auto-run (automatic steering)
constexpr uint16_t kPlayerFlagNoControl = 0x4000;      // stick input is ignored
constexpr uint16_t kPlayerFlagHurt = 0x8000;           // hurt this frame

// Groups of the bits above that are tested or cleared together.
constexpr uint16_t kPlayerFlagsGrounded = kPlayerFlagOnGround | kPlayerFlagHeld;  // 0x0003
constexpr uint16_t kPlayerFlagsFrameContacts =
    kPlayerFlagObjectContact | kPlayerFlagUnderObject | kPlayerFlagOnObject;  // 0x0038, cleared every frame
constexpr uint16_t kPlayerFlagsStepContacts = kPlayerFlagDamaged | kPlayerFlagsFrameContacts;  // 0x003C
constexpr uint16_t kPlayerFlagsBallPose = kPlayerFlagRotatedBody | kPlayerFlagAttacking;       // 0x0500
// What most action setters clear when they switch the action.
constexpr uint16_t kPlayerFlagsActionClear = kPlayerFlagsBallPose | kPlayerFlagAutoRun;  // 0x2500

// ---- PlayerWork::status ----
constexpr uint16_t kPlayerStatusNBarrier = 0x0001;    // normal barrier
constexpr uint16_t kPlayerStatusTBarrier = 0x0002;    // thunder barrier
constexpr uint16_t kPlayerStatusEvent = 0x2000;       // placed for an event
constexpr uint16_t kPlayerStatusMissed = 0x4000;      // missed (down)
constexpr uint16_t kPlayerStatusInvincible = 0x8000;  // invincible

constexpr uint16_t kPlayerStatusBarriers = kPlayerStatusNBarrier | kPlayerStatusTBarrier;  // 0x0003
// Cleared when the player restarts: down, invincible and both barriers.
constexpr uint16_t kPlayerStatusRestartClear =
    kPlayerStatusMissed | kPlayerStatusInvincible | kPlayerStatusBarriers;  // 0xC003

// ---- PlayerWork::upgrades ----
// Set at character set-up from the save data's upgrade flag bytes. Each
// character's last bit is its final upgrade.
// Hero (flag bytes 0-5).
constexpr uint32_t kPlayerUpgradeHeroShoes = 0x1;
constexpr uint32_t kPlayerUpgradeHeroSparkle = 0x2;  // the charged light-speed attack
constexpr uint32_t kPlayerUpgradeHeroWrist = 0x4;    // pulls toward a target
constexpr uint32_t kPlayerUpgradeHeroFlameRing = 0x8;
constexpr uint32_t kPlayerUpgradeHeroRubberUnit = 0x10;
constexpr uint32_t kPlayerUpgradeHeroFinal = 0x20;
// Fox pilot's walker (flag bytes 6-9).
constexpr uint32_t kPlayerUpgradeFoxWalkerBooster = 0x40;        // may hover
constexpr uint32_t kPlayerUpgradeFoxWalkerHyperCannon = 0x80;    // the gun fires the cannon shell
constexpr uint32_t kPlayerUpgradeFoxWalkerLaserBlaster = 0x100;  // homing shots end in a blast
constexpr uint32_t kPlayerUpgradeFoxWalkerFinal = 0x200;
// Digger (flag bytes 10-14).
constexpr uint32_t kPlayerUpgradeDiggerClaws = 0x400;
constexpr uint32_t kPlayerUpgradeDiggerSunglasses = 0x800;
constexpr uint32_t kPlayerUpgradeDiggerGloves = 0x1000;
constexpr uint32_t kPlayerUpgradeDiggerBreathing = 0x2000;  // never counts breaths under water
constexpr uint32_t kPlayerUpgradeDiggerFinal = 0x4000;
// Not granted by any flag byte: homing without an angle limit and at double
// turn, full body strength, and a hit only halves the forward speed.
constexpr uint32_t kPlayerUpgradeSuper = 0x8000;
// Rival (flag bytes 16-19).
constexpr uint32_t kPlayerUpgradeRivalShoes = 0x10000;
constexpr uint32_t kPlayerUpgradeRivalSparkle = 0x20000;
constexpr uint32_t kPlayerUpgradeRivalFlameRing = 0x40000;
constexpr uint32_t kPlayerUpgradeRivalFinal = 0x80000;
// Scientist's walker (flag bytes 20-24).
constexpr uint32_t kPlayerUpgradeScientistWalkerJetEngine = 0x100000;    // may hover
constexpr uint32_t kPlayerUpgradeScientistWalkerBazooka = 0x200000;      // the gun fires the bazooka shell
constexpr uint32_t kPlayerUpgradeScientistWalkerPowerGun = 0x400000;     // homing shots end in a blast
constexpr uint32_t kPlayerUpgradeScientistWalkerExtraShield = 0x800000;  // health gauge 12 instead of 10
constexpr uint32_t kPlayerUpgradeScientistWalkerFinal = 0x1000000;
// Bat (flag bytes 25-28).
constexpr uint32_t kPlayerUpgradeBatNails = 0x2000000;
constexpr uint32_t kPlayerUpgradeBatScope = 0x4000000;
constexpr uint32_t kPlayerUpgradeBatBoots = 0x8000000;
constexpr uint32_t kPlayerUpgradeBatFinal = 0x10000000;

// ---- PlayerWork::frameWord ----
// Cleared at the end of the character's frame, but for this bit: the
// character's node hook recorded its feet (body points 2 and 3) in its last
// body draw, so their positions and directions are current. The footstep and
// footprint tasks require it; a body draw that starts clears it.
constexpr uint32_t kPlayerFootstepFlag = 0x800;
