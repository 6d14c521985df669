// The mute switch of a player whose device knows only a volume (the DirectShow
// graph, the DirectSound ring): muting remembers the volume and silences,
// unmuting gives the remembered volume back, and a volume set while muted is
// only remembered, so that the unmute brings it.
#pragma once

class CVolumeMute
{
public:
    bool IsMuted() const { return m_bMuted; }

    // While muted, keeps the volume for the unmute and says so: the device's
    // volume is then left alone.
    bool KeepWhileMuted(int nPercent)
    {
        if (!m_bMuted)
            return false;
        m_nSavedVolume = nPercent;
        return true;
    }

    // Flips the switch of a player with SetVolume(int) and GetVolume().
    template <class Player>
    void Toggle(Player& player)
    {
        if (m_bMuted)
        {
            m_bMuted = false;
            player.SetVolume(m_nSavedVolume);
        }
        else
        {
            m_nSavedVolume = player.GetVolume();
            player.SetVolume(0);
            m_bMuted = true;
        }
    }

private:
    int m_nSavedVolume = 100;
    bool m_bMuted = false;
};
