// The script manager's respawn: the sequence after a death or an arrest,
// made at the failure screen's end, run once a frame and drawn last.
#include "Gameplay/ScriptManager.h"

#include "Gameplay/Revive.h"

ScriptManager::ReviveSlot::~ReviveSlot()
{
    delete sequence;
}

void ScriptManager::respawnFromBustedOrDie(bool busted)
{
    delete m_revive.sequence;
    m_revive.sequence = new Revive(busted);
}

void ScriptManager::finishReviveAnims()
{
    if (m_revive.sequence)
        m_revive.sequence->finishCashLostAnims();
}

void ScriptManager::updateRevive(int ms)
{
    if (m_revive.sequence && m_revive.sequence->update(ms))
    {
        delete m_revive.sequence;
        m_revive.sequence = nullptr;
    }
}

void ScriptManager::drawRevive()
{
    if (m_revive.sequence)
        m_revive.sequence->draw2d();
}

void ScriptManager::dropRevive()
{
    delete m_revive.sequence;
    m_revive.sequence = nullptr;
}
