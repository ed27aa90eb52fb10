// The respawn after a death or an arrest: the player's losses are taken
// (cash, and after a death the weapons and the armour), the death or arrest
// cut-scene script is waited for, then the loss shows with an animation, a
// counter and a message; after an arrest the player may keep the weapons
// for a bribe. The script manager makes one for each failure that ends in a
// respawn, advances it once a frame, draws it last and deletes it once its
// update reports the end.
#pragma once

#include "Gameplay/WeaponManager.h"

class AnimObject;
class Cash;

class Revive
{
public:
    enum State
    {
        //! The start (the constructor moves on to the wait at once).
        STATE_START = 0,
        //! Waiting for the death or arrest cut-scene script.
        STATE_WAIT_CUTSCENE = 2,
        //! The loss animation, its message, the closing animation.
        STATE_SHOW_LOSS = 3,
        //! The opening script runs: the player keeps nothing.
        STATE_OPENING = 4
    };
    enum
    {
        //! The cash lost after a death; after an arrest the base and the
        //! step per wanted level.
        DEATH_LOSS = 200,
        ARREST_LOSS = 50,
        ARREST_LOSS_PER_LEVEL = 50,
        //! The scripts by number: the opening, the arrest and the death
        //! cut-scenes.
        SCRIPT_OPENING = 0,
        SCRIPT_ARREST = 8,
        SCRIPT_DEATH = 9,
        //! The HUD bank's animations: the loss (with its companion) and the
        //! closing one.
        ANIM_LOSS = 12,
        ANIM_LOSS_COMPANION = 13,
        ANIM_CLOSE = 14,
        //! The loss message, its time and its text field.
        TEXT_ARREST_LOSS = 12382,
        TEXT_DEATH_LOSS = 12379,
        MESSAGE_MS = 2000,
        MESSAGE_FIELD = 9,
        //! Where the counter of the amount lost stands.
        COUNTER_X = 8,
        COUNTER_Y = 152
    };

    //! Takes the loss from the player and waits for the cut-scene.
    explicit Revive(bool busted);
    ~Revive();
    Revive(const Revive&) = delete;
    Revive& operator=(const Revive&) = delete;

    //! One frame; true once the sequence is over.
    bool update(int ms);
    //! The animations and the counter while the loss shows.
    void draw2d();
    //! The loss message ends at the next update (the player leaves through
    //! the missions menu).
    void finishCashLostAnims() { m_messageTimer = 0; }

    int getState() const { return m_state; }
    bool isBusted() const { return m_busted; }
    int getMessageTimer() const { return m_messageTimer; }
    //! The amount lost, as the counter shows it.
    int getLoss() const;
    const AnimObject* getFirstAnim() const { return m_first; }
    const AnimObject* getSecondAnim() const { return m_second; }
    const Cash* getCounter() const { return m_counter; }

    //! The weapon shop's articles, which price keeping the weapons after an
    //! arrest; none (the offer is free, so never made) until the shop's data
    //! gives them. Borrowed.
    static void setBribeArticles(const WeaponManager::ShopArticle* articles, int count);
    static const WeaponManager::ShopArticle* getBribeArticles() { return s_bribeArticles; }
    static int getBribeArticleCount() { return s_bribeArticleCount; }

private:
    //! Weapons locked unless kept for a bribe; true.
    bool finish();
    bool updateLoss();

    int m_state = STATE_START;
    AnimObject* m_first = nullptr;
    AnimObject* m_second = nullptr;
    bool m_busted;
    int m_messageTimer = 0;
    Cash* m_counter = nullptr;
    //! The loss message was given (an animation the bank lacks is over at
    //! once: the message still comes).
    bool m_lossShown = false;

    static const WeaponManager::ShopArticle* s_bribeArticles;
    static int s_bribeArticleCount;
};
